// Bind adapters: each turns a method that takes one parameter more than a
// signal emits into a receiver of that signal. It stores one datum (an
// integer, a pointer it does not own, or a script slot) and appends a copy of
// it to every call.
//
// An adapter belongs to exactly one bound method, which makes it, clones it
// and destroys it (method.h); it never changes after construction. It owns
// its inner method and, through it, any adapter that method holds, so a
// clone is deep along the chain of adapters and shallow for the datums (a
// shared datum's copies share what it shares).
//
// Stacked adapters: the inner method may itself be bound. For a handler
// H(v, item, column) on a signal emitting v, the outer adapter (datum item)
// calls its inner method with (v, item); that one is bound to an adapter
// (datum column) that calls the plain method with (v, item, column). The
// datums follow the signal's values, the outermost adapter's datum first.
#pragma once

#include "types/signals/method.h"

template <class P1>
class Bind0to1 : public Bind0to1_Base {
	P1 data1;
	Method1<P1> method;

public:
	SignalTarget *get_instance() const override { return method.get_instance(); }
	// The inner method takes the datum by value: it gets its own copy,
	// released when the call returns.
	void call() override { method.call(data1); }
	Bind0to1_Base *clone() const override { return pool_new(Bind0to1<P1>(method,data1)); }

	Bind0to1(const Method1<P1> &p_method1, P1 p_data1) :
			data1(p_data1) { method = p_method1; }
};

template <class P1, class P2>
class Bind1to2 : public Bind1to2_Base<P1> {
	P2 data;
	Method2<P1, P2> method;

public:
	SignalTarget *get_instance() const override { return method.get_instance(); }
	void call(P1 p1) override { method.call(std::forward<P1>(p1), data); }
	Bind1to2_Base<P1> *clone() const override { return pool_new((Bind1to2<P1,P2>)(method, data)); }

	Bind1to2(const Method2<P1, P2> &p_method, P2 p_data) :
			data(p_data) { method = p_method; }
};

template <class P1, class P2, class P3>
class Bind2to3 : public Bind2to3_Base<P1, P2> {
	P3 data;
	Method3<P1, P2, P3> method;

public:
	SignalTarget *get_instance() const override { return method.get_instance(); }
	void call(P1 p1, P2 p2) override { method.call(std::forward<P1>(p1), std::forward<P2>(p2), data); }
	Bind2to3_Base<P1, P2> *clone() const override { return pool_new((Bind2to3<P1,P2,P3>)(method, data)); }

	Bind2to3(const Method3<P1, P2, P3> &p_method, P3 p_data) :
			data(p_data) { method = p_method; }
};

template <class P1, class P2, class P3, class P4>
class Bind3to4 : public Bind3to4_Base<P1, P2, P3> {
	P4 data;
	Method4<P1, P2, P3, P4> method;

public:
	SignalTarget *get_instance() const override { return method.get_instance(); }
	void call(P1 p1, P2 p2, P3 p3) override { method.call(std::forward<P1>(p1), std::forward<P2>(p2), std::forward<P3>(p3), data); }
	Bind3to4_Base<P1, P2, P3> *clone() const override { return pool_new((Bind3to4<P1,P2,P3,P4>)(method, data)); }

	Bind3to4(const Method4<P1, P2, P3, P4> &p_method, P4 p_data) :
			data(p_data) { method = p_method; }
};

// The inner Method6 can never be bound, so the receiver is its target.
template <class P1, class P2, class P3, class P4, class P5, class P6>
class Bind5to6 : public Bind5to6_Base<P1, P2, P3, P4, P5> {
	P6 data;
	Method6<P1, P2, P3, P4, P5, P6> method;

public:
	SignalTarget *get_instance() const override { return method.get_target(); }
	void call(P1 p1, P2 p2, P3 p3, P4 p4, P5 p5) override { method.call(std::forward<P1>(p1), std::forward<P2>(p2), std::forward<P3>(p3), std::forward<P4>(p4), std::forward<P5>(p5), data); }
	Bind5to6_Base<P1, P2, P3, P4, P5> *clone() const override { return pool_new((Bind5to6<P1,P2,P3,P4,P5,P6>)(method, data)); }

	Bind5to6(const Method6<P1, P2, P3, P4, P5, P6> &p_method, P6 p_data) :
			data(p_data) { method = p_method; }
};
