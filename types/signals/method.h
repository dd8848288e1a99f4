// A method object names one receiver of a signal: a member function of one
// object, held so that a signal can store, copy, compare and call it without
// knowing the receiver's class. Method takes no parameter, MethodN takes N.
//
// A method is always in one of three states:
//  - empty: no trampoline, no adapter (default, after clear); calling it does
//    nothing and it has no receiver;
//  - plain: the object (`instance`), the member-function pointer (`member`),
//    the object as a SignalTarget (`target`) and a trampoline, a free function
//    made for the receiver's class that calls the member on the object;
//  - bound: it owns one adapter (bind.h) that calls a method with one more
//    parameter, appending a stored datum. Copying a bound method clones the
//    adapter; clearing or destroying it destroys and frees the adapter.
//
// Equality (the duplicate test of Signal::connect and Signal::disconnect by
// method) holds between two plain methods of the same object and member
// function. A bound method equals no method, not even a copy of itself.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

#include "os/memory.h"
#include "types/signals/signal_target.h"

// The parameter list of a method type; Signal takes its emission's
// parameters from it.
template <class... P>
struct MethodParams {};

// Keeps a datum parameter out of template argument deduction, so the datum's
// type comes from the bound method alone (a literal 0 or nullptr then
// converts instead of clashing).
template <class T>
struct MethodDatum {
	typedef T Type;
};

enum { METHOD_MEMBER_SIZE = 16 };

// What a trampoline gets: the object and its member-function pointer.
// `member` is zero-filled before the pointer is copied in, so two methods of
// one object and member function have identical bytes here and equality can
// compare the whole array.
struct MethodInstance {
	void *instance = nullptr;
	alignas(void *) Uint8 member[METHOD_MEMBER_SIZE] = {};
};

namespace method_layout {
struct Incomplete;
struct Left {
	virtual ~Left() {}
	void f() {}
};
struct Right {
	void g() {}
};
struct Multiple : Left, Right {};
struct Virtual : virtual Left {};
} // namespace method_layout

// Every kind of member-function pointer the compiler makes must fit in
// `member`: plain, virtual, multiple and virtual inheritance, and members of
// classes it has not seen defined.
static_assert(sizeof(void (method_layout::Incomplete::*)()) <= METHOD_MEMBER_SIZE, "member too small");
static_assert(sizeof(void (method_layout::Multiple::*)()) <= METHOD_MEMBER_SIZE, "member too small");
static_assert(sizeof(void (method_layout::Virtual::*)()) <= METHOD_MEMBER_SIZE, "member too small");
static_assert(sizeof(void (method_layout::Left::*)(int, float)) <= METHOD_MEMBER_SIZE, "member too small");

// The adapter interface a bound method owns; P are the owning method's
// parameters. The adapter never frees its own memory: its owner calls the
// destructor and then gives the block back to the static pool.
template <class... P>
class MethodBind {
public:
	// The receiver of the bound call, looked up through every stacked adapter.
	virtual SignalTarget *get_instance() const = 0;
	// Calls the inner method with P... followed by a copy of the datum.
	virtual void call(P... p_args) = 0;
	// A new adapter of the same kind from the static pool, or null when the
	// pool gave nothing.
	virtual MethodBind *clone() const = 0;
	virtual ~MethodBind() {}
};

typedef MethodBind<> Bind0to1_Base;
template <class P1>
using Bind1to2_Base = MethodBind<P1>;
template <class P1, class P2>
using Bind2to3_Base = MethodBind<P1, P2>;
template <class P1, class P2, class P3>
using Bind3to4_Base = MethodBind<P1, P2, P3>;
template <class P1, class P2, class P3, class P4, class P5>
using Bind5to6_Base = MethodBind<P1, P2, P3, P4, P5>;

template <class P1>
class Bind0to1;
template <class P1, class P2>
class Bind1to2;
template <class P1, class P2, class P3>
class Bind2to3;
template <class P1, class P2, class P3, class P4>
class Bind3to4;
template <class P1, class P2, class P3, class P4, class P5, class P6>
class Bind5to6;

class Method;
template <class P1>
class Method1;
template <class P1, class P2>
class Method2;
template <class P1, class P2, class P3>
class Method3;
template <class P1, class P2, class P3, class P4>
class Method4;
template <class P1, class P2, class P3, class P4, class P5>
class Method5;
template <class P1, class P2, class P3, class P4, class P5, class P6>
class Method6;

// What every method type shares; P are its parameters.
template <class... P>
class MethodCore {
public:
	typedef MethodParams<P...> Params;
	typedef MethodBind<P...> Bind;
	typedef void (*Trampoline)(const MethodInstance *, P...);

protected:
	Trampoline trampoline = nullptr; // null when empty or bound
	MethodInstance data;
	SignalTarget *target = nullptr; // `instance` as its SignalTarget base
	Bind *bind = nullptr; // owned; null when plain or empty

	void free_bind() {
		if (!bind)
			return;
		pool_delete(bind); // the adapter's own destructor, then its block
		bind = nullptr;
	}

	// One trampoline per (receiver class, parameter list). By-value arguments
	// arrive as this function's own copies, and the member gets them moved.
	template <class T, class C>
	static void trampoline_for(const MethodInstance *p_data, P... p_args) {
		typedef void (C::*Member)(P...);
		Member member;
		memcpy(&member, p_data->member, sizeof(member));
		(static_cast<T *>(p_data->instance)->*member)(std::forward<P>(p_args)...);
	}

	void copy_from(const MethodCore &p_other) {
		free_bind();
		if (p_other.bind) {
			bind = p_other.bind->clone();
			trampoline = nullptr;
			// A clone the pool could not give leaves this method empty, and
			// an empty method has no receiver.
			target = bind ? p_other.target : nullptr;
			return;
		}
		trampoline = p_other.trampoline;
		data = p_other.data;
		target = p_other.target;
	}

public:
	// A plain method of p_instance's member p_member. The member may belong
	// to a base class of T; the receiver must be a SignalTarget.
	template <class T, class C>
	void set(T *p_instance, void (C::*p_member)(P...)) {
		static_assert(std::is_base_of<SignalTarget, T>::value, "a receiver derives from SignalTarget");
		static_assert(sizeof(p_member) <= METHOD_MEMBER_SIZE, "member too small");
		free_bind();
		data.instance = p_instance;
		memset(data.member, 0, sizeof(data.member));
		memcpy(data.member, &p_member, sizeof(p_member));
		trampoline = &trampoline_for<T, C>;
		target = p_instance ? static_cast<SignalTarget *>(p_instance) : nullptr;
	}

	// Back to empty: no trampoline, no adapter, no receiver.
	void clear() {
		trampoline = nullptr;
		free_bind();
		data = MethodInstance();
		target = nullptr;
	}

	bool is_bound() const { return bind != nullptr; }
	bool is_empty() const { return !bind && !trampoline; }
	// The receiver a plain method was set from (null for a null object).
	SignalTarget *get_target() const { return target; }

	// The receiver a signal registers the connection under: a bound method
	// looks through its adapters down to the plain method at the bottom.
	SignalTarget *get_instance() const {
		if (bind)
			return bind->get_instance();
		return target;
	}

	// By-value arguments are this call's own copies: they are handed on
	// (moved where the type can move), references pass through.
	void call(P... p_args) const {
		if (bind)
			bind->call(std::forward<P>(p_args)...);
		else if (trampoline)
			trampoline(&data, std::forward<P>(p_args)...);
	}

	static bool same_method(const MethodInstance &p_a, const MethodInstance &p_b) {
		return p_a.instance == p_b.instance && memcmp(p_a.member, p_b.member, sizeof(p_a.member)) == 0;
	}

	bool operator==(const MethodCore &p_other) const {
		return !bind && !p_other.bind && same_method(data, p_other.data);
	}
	bool operator!=(const MethodCore &p_other) const { return !(*this == p_other); }

	MethodCore &operator=(const MethodCore &p_other) {
		if (this != &p_other)
			copy_from(p_other);
		return *this;
	}

	MethodCore() {}
	MethodCore(const MethodCore &p_other) { copy_from(p_other); }
	~MethodCore() { clear(); }
};

// No parameter; bound through Bind0to1 from a Method1.
class Method : public MethodCore<> {
public:
	using MethodCore<>::set;

	template <class P1>
	void set(const Method1<P1> &p_method1, typename MethodDatum<P1>::Type p_data1);

	Method() {}
	template <class T, class C>
	Method(T *p_instance, void (C::*p_member)()) { set(p_instance, p_member); }
	template <class P1>
	Method(const Method1<P1> &p_method1, typename MethodDatum<P1>::Type p_data1) { set(p_method1, p_data1); }
};

template <class P1>
class Method1 : public MethodCore<P1> {
public:
	using MethodCore<P1>::set;

	template <class TBind>
	void set(const Method2<P1, TBind> &p_method, typename MethodDatum<TBind>::Type p_data);

	Method1() {}
	template <class T, class C>
	Method1(T *p_instance, void (C::*p_member)(P1)) { set(p_instance, p_member); }
	template <class TBind>
	Method1(const Method2<P1, TBind> &p_method, typename MethodDatum<TBind>::Type p_data) { set(p_method, p_data); }
};

template <class P1, class P2>
class Method2 : public MethodCore<P1, P2> {
public:
	using MethodCore<P1, P2>::set;

	template <class TBind>
	void set(const Method3<P1, P2, TBind> &p_method, typename MethodDatum<TBind>::Type p_data);

	Method2() {}
	template <class T, class C>
	Method2(T *p_instance, void (C::*p_member)(P1, P2)) { set(p_instance, p_member); }
	template <class TBind>
	Method2(const Method3<P1, P2, TBind> &p_method, typename MethodDatum<TBind>::Type p_data) { set(p_method, p_data); }
};

template <class P1, class P2, class P3>
class Method3 : public MethodCore<P1, P2, P3> {
public:
	using MethodCore<P1, P2, P3>::set;

	template <class TBind>
	void set(const Method4<P1, P2, P3, TBind> &p_method, typename MethodDatum<TBind>::Type p_data);

	Method3() {}
	template <class T, class C>
	Method3(T *p_instance, void (C::*p_member)(P1, P2, P3)) { set(p_instance, p_member); }
	template <class TBind>
	Method3(const Method4<P1, P2, P3, TBind> &p_method, typename MethodDatum<TBind>::Type p_data) { set(p_method, p_data); }
};

// Only the inner method of a three-parameter adapter: there is no adapter for
// four signal parameters, so it is never bound itself.
template <class P1, class P2, class P3, class P4>
class Method4 : public MethodCore<P1, P2, P3, P4> {
public:
	Method4() {}
	template <class T, class C>
	Method4(T *p_instance, void (C::*p_member)(P1, P2, P3, P4)) { this->set(p_instance, p_member); }
};

template <class P1, class P2, class P3, class P4, class P5>
class Method5 : public MethodCore<P1, P2, P3, P4, P5> {
public:
	using MethodCore<P1, P2, P3, P4, P5>::set;

	template <class TBind>
	void set(const Method6<P1, P2, P3, P4, P5, TBind> &p_method, typename MethodDatum<TBind>::Type p_data);

	Method5() {}
	template <class T, class C>
	Method5(T *p_instance, void (C::*p_member)(P1, P2, P3, P4, P5)) { set(p_instance, p_member); }
	template <class TBind>
	Method5(const Method6<P1, P2, P3, P4, P5, TBind> &p_method, typename MethodDatum<TBind>::Type p_data) { set(p_method, p_data); }
};

// Only the inner method of the five-parameter adapter; never bound.
template <class P1, class P2, class P3, class P4, class P5, class P6>
class Method6 : public MethodCore<P1, P2, P3, P4, P5, P6> {
public:
	Method6() {}
	template <class T, class C>
	Method6(T *p_instance, void (C::*p_member)(P1, P2, P3, P4, P5, P6)) { this->set(p_instance, p_member); }
};

// The binding forms need the adapters, which need the methods above.
#include "types/signals/bind.h"

// Each makes the adapter from (method, datum): the adapter copies the method
// (cloning that method's own adapter, if any) and the datum. When the pool
// gives nothing the method stays empty.

template <class P1>
void Method::set(const Method1<P1> &p_method1, typename MethodDatum<P1>::Type p_data1) {
	clear();
	bind = pool_new(Bind0to1<P1>(p_method1,p_data1));
}

template <class P1>
template <class TBind>
void Method1<P1>::set(const Method2<P1, TBind> &p_method, typename MethodDatum<TBind>::Type p_data) {
	this->clear();
	this->bind = pool_new((Bind1to2<P1, TBind>)(p_method, p_data));
}

template <class P1, class P2>
template <class TBind>
void Method2<P1, P2>::set(const Method3<P1, P2, TBind> &p_method, typename MethodDatum<TBind>::Type p_data) {
	this->clear();
	this->bind = pool_new((Bind2to3<P1,P2, TBind>)(p_method, p_data));
}

template <class P1, class P2, class P3>
template <class TBind>
void Method3<P1, P2, P3>::set(const Method4<P1, P2, P3, TBind> &p_method, typename MethodDatum<TBind>::Type p_data) {
	this->clear();
	this->bind = pool_new((Bind3to4<P1,P2,P3, TBind>)(p_method, p_data));
}

template <class P1, class P2, class P3, class P4, class P5>
template <class TBind>
void Method5<P1, P2, P3, P4, P5>::set(const Method6<P1, P2, P3, P4, P5, TBind> &p_method, typename MethodDatum<TBind>::Type p_data) {
	this->clear();
	this->bind = pool_new((Bind5to6<P1,P2,P3,P4,P5, TBind>)(p_method, p_data));
}
