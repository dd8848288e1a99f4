/*
 * Checks methods on their own, without a signal: equality, receiver lookup, calls, copying and
 * clearing, and what happens when the pool refuses memory. A test points a method at a small
 * receiver, calls it, and compares what the receiver noted down. A plain method takes no pool
 * block while a bound one owns an adapter block, so blocks() before and after shows whether
 * adapters are cloned and freed. A test that refuses allocations must switch the refusal off again
 * before it binds anything that should work.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/report_recorder.h"
#include "tests/types/signals/signal_test_support.h"
#include "types/signals/method.h"

namespace {

struct Receiver : SignalTarget {
	std::vector<std::string> log;
	void on_a(int p_v) { log.push_back("a" + std::to_string(p_v)); }
	void on_b(int p_v) { log.push_back("b" + std::to_string(p_v)); }
	void on_pair(int p_v, int p_datum) { log.push_back("pair" + std::to_string(p_v) + "/" + std::to_string(p_datum)); }
};

// A receiver whose SignalTarget is not its first base and whose handler is
// virtual: the stored member pointer must carry both the this-adjustment and
// the virtual dispatch.
struct Left {
	int filler = 1;
	virtual ~Left() {}
	virtual void on_left(int) {}
};
// SignalTarget comes after the polymorphic Left, so converting a Mixed pointer to it moves the
// address.
struct Mixed : Left, SignalTarget {
	std::vector<int> got;
	virtual void handle(int p_v) { got.push_back(p_v); }
};
struct MixedOverride : Mixed {
	// The sign tells which override ran: 4 is stored as -4.
	void handle(int p_v) override { got.push_back(-p_v); }
};

// Inherits its handler from a base class.
struct DerivedReceiver : Receiver {};

class MethodTest : public SignalPoolTest {};

} // namespace

// Plain methods are equal when object and member both match. A bound method is expected to equal
// nothing, not even its copy, and each pair is tried both ways round because either side may be
// the bound one.
TEST_F(MethodTest, EqualityTable) {
	Receiver r1, r2;
	DerivedReceiver d;
	Mixed mixed;
	Method2<int, int> pair(&r1, &Receiver::on_pair);
	Method1<int> bound(pair, 5);
	Method1<int> bound_copy = bound;

	struct Case {
		const char *what;
		Method1<int> a, b;
		bool equal;
	};
	const Case cases[] = {
		{ "same object, same member", Method1<int>(&r1, &Receiver::on_a), Method1<int>(&r1, &Receiver::on_a), true },
		{ "same object, other member", Method1<int>(&r1, &Receiver::on_a), Method1<int>(&r1, &Receiver::on_b), false },
		{ "other object, same member", Method1<int>(&r1, &Receiver::on_a), Method1<int>(&r2, &Receiver::on_a), false },
		{ "member of a base class", Method1<int>(&d, &Receiver::on_a), Method1<int>(&d, &DerivedReceiver::on_a), true },
		{ "virtual member, second base", Method1<int>(&mixed, &Mixed::handle), Method1<int>(&mixed, &Mixed::handle), true },
		{ "virtual and plain member", Method1<int>(&mixed, &Mixed::handle), Method1<int>(&mixed, &Mixed::on_left), false },
		{ "bound and its copy", bound, bound_copy, false },
		{ "bound and plain", bound, Method1<int>(&r1, &Receiver::on_a), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.a == c.b, c.equal);
		EXPECT_EQ(c.b == c.a, c.equal);
	}
	// Not even the very same bound method equals itself.
	EXPECT_FALSE(bound == bound);
}

// A null pointer stays null when converted to its base, so there is no receiver to report.
TEST_F(MethodTest, NullObjectHasNoReceiver) {
	Method1<int> m(static_cast<Receiver *>(nullptr), &Receiver::on_a);
	EXPECT_EQ(m.get_target(), nullptr);
	EXPECT_EQ(m.get_instance(), nullptr);
	// Bound over it, the receiver is still none.
	Method1<int> bound(Method2<int, int>(static_cast<Receiver *>(nullptr), &Receiver::on_pair), 1);
	EXPECT_TRUE(bound.is_bound());
	EXPECT_EQ(bound.get_instance(), nullptr);
}

// Calls before a target is set or after clear() must do nothing, so of the calls with 1, 2, 3 and
// 4 just the 2 reaches the log.
TEST_F(MethodTest, EmptyAndClearedMethodsCallNothing) {
	Receiver r;
	Method1<int> empty;
	empty.call(1);
	EXPECT_TRUE(empty.is_empty());

	Method1<int> plain(&r, &Receiver::on_a);
	plain.call(2);
	plain.clear();
	plain.call(3);
	EXPECT_TRUE(plain.is_empty());
	EXPECT_EQ(plain.get_instance(), nullptr);

	int before = blocks();
	Method1<int> bound(Method2<int, int>(&r, &Receiver::on_pair), 7);
	EXPECT_EQ(blocks(), before + 1);
	bound.clear();
	EXPECT_EQ(blocks(), before);
	bound.call(4);
	EXPECT_EQ(r.log, std::vector<std::string>({ "a2" }));
}

// over is called through Mixed::handle and still runs its override, so virtual dispatch survives
// being stored.
TEST_F(MethodTest, CallsReachTheRightObjectAndOverride) {
	Mixed mixed;
	MixedOverride over;
	Method1<int>(&mixed, &Mixed::handle).call(3);
	Method1<int>(&over, &Mixed::handle).call(4);
	EXPECT_EQ(mixed.got, std::vector<int>({ 3 }));
	EXPECT_EQ(over.got, std::vector<int>({ -4 }));
	// The receiver is the SignalTarget inside the object, not its address.
	Method1<int> m(&mixed, &Mixed::handle);
	EXPECT_EQ(m.get_target(), static_cast<SignalTarget *>(&mixed));
	EXPECT_NE(static_cast<void *>(m.get_target()), static_cast<void *>(&mixed));
}

TEST_F(MethodTest, AssignmentBetweenPlainAndBound) {
	Receiver r;
	int base = blocks();
	Method1<int> plain(&r, &Receiver::on_a);
	Method1<int> bound(Method2<int, int>(&r, &Receiver::on_pair), 7);
	ASSERT_EQ(blocks(), base + 1);

	// Bound onto plain: the adapter is cloned, the trampoline goes.
	Method1<int> target_of_bound = plain;
	target_of_bound = bound;
	EXPECT_TRUE(target_of_bound.is_bound());
	// bound's adapter and its clone; a shared adapter would leave the count at base + 1.
	EXPECT_EQ(blocks(), base + 2);
	target_of_bound.call(1);
	EXPECT_EQ(r.log, std::vector<std::string>({ "pair1/7" }));

	// Plain onto bound: the bound one's adapter is freed.
	target_of_bound = plain;
	EXPECT_FALSE(target_of_bound.is_bound());
	EXPECT_EQ(blocks(), base + 1);
	target_of_bound.call(2);
	EXPECT_EQ(target_of_bound, plain);

	// Clearing a copy of a bound method leaves the source callable.
	{
		Method1<int> copy(bound);
		// Frees the clone that copy owns and leaves bound's adapter alone.
		copy.clear();
	}
	bound.call(3);
	EXPECT_EQ(r.log, std::vector<std::string>({ "pair1/7", "a2", "pair3/7" }));

	// Assigning a bound method to itself keeps its adapter.
	Method1<int> &alias = bound;
	// The alias is the same object. Freeing the old adapter before cloning the new one would
	// destroy the very adapter to be cloned.
	bound = alias;
	bound.call(4);
	EXPECT_EQ(r.log.back(), "pair4/7");
	EXPECT_EQ(blocks(), base + 1);
}

TEST_F(MethodTest, EveryArityPassesItsArgumentsInOrder) {
	struct All : SignalTarget {
		std::string got;
		void m0() { got = "0"; }
		void m1(int a) { got = std::to_string(a); }
		void m2(int a, bool b) { got = std::to_string(a) + (b ? "t" : "f"); }
		// The float and the double are cut to whole numbers: 1.5f, 2.5 and 7 give 127.
		void m3(float a, double b, int *c) { got = std::to_string(int(a)) + std::to_string(int(b)) + std::to_string(*c); }
		void m4(int a, int b, int c, int d) { got = std::to_string(a * 1000 + b * 100 + c * 10 + d); }
		void m5(unsigned long a, unsigned long b, bool c, bool d, int e) {
			got = std::to_string(a) + "," + std::to_string(b) + (c ? "t" : "f") + (d ? "t" : "f") + std::to_string(e);
		}
		void m6(int a, int b, int c, int d, int e, int f) { got = std::to_string(a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f); }
	} all;
	int seven = 7;
	Method(&all, &All::m0).call();
	EXPECT_EQ(all.got, "0");
	Method1<int>(&all, &All::m1).call(-3);
	EXPECT_EQ(all.got, "-3");
	Method2<int, bool>(&all, &All::m2).call(4, false);
	EXPECT_EQ(all.got, "4f");
	Method3<float, double, int *>(&all, &All::m3).call(1.5f, 2.5, &seven);
	EXPECT_EQ(all.got, "127");
	Method4<int, int, int, int>(&all, &All::m4).call(1, 2, 3, 4);
	EXPECT_EQ(all.got, "1234");
	// 4000000000 does not fit a signed 32-bit integer, so passing it through an int on the way
	// would show.
	Method5<unsigned long, unsigned long, bool, bool, int>(&all, &All::m5).call(4000000000ul, 5, true, false, -1);
	EXPECT_EQ(all.got, "4000000000,5tf-1");
	Method6<int, int, int, int, int, int>(&all, &All::m6).call(1, 1, 1, 1, 1, 1);
	EXPECT_EQ(all.got, "21");
}

// References must reach the handler as references: 21 * 2 has to land in the caller's out, and the
// address of in must be the one seen. A copy on the way would break either check.
TEST_F(MethodTest, ReferenceParametersArePassedThrough) {
	struct Writer : SignalTarget {
		const int *seen = nullptr;
		void fill(int &p_out, const int &p_in) {
			seen = &p_in;
			p_out = p_in * 2;
		}
	} w;
	int out = 0;
	const int in = 21;
	Method2<int &, const int &>(&w, &Writer::fill).call(out, in);
	EXPECT_EQ(out, 42);
	EXPECT_EQ(w.seen, &in);
}

TEST_F(MethodTest, BoundSetOnFailingPoolLeavesAnEmptyMethod) {
	Receiver r;
	ReportRecorder recorder;
	Method2<int, int> pair(&r, &Receiver::on_pair);

	fail_after(0);
	Method1<int> bound(pair, 1);
	EXPECT_TRUE(bound.is_empty());
	EXPECT_EQ(bound.get_instance(), nullptr);
	// source below needs its adapter, so the refusal has to end here.
	stop_failing();

	// A copy whose adapter clone the pool refuses is empty as well, and the
	// source keeps working.
	Method1<int> source(pair, 2);
	ASSERT_TRUE(source.is_bound());
	fail_after(0);
	Method1<int> copy(source);
	stop_failing();
	// Empty rather than half made: copy has no adapter to call or free, so copy.call(9) leaves no
	// trace in the log.
	EXPECT_TRUE(copy.is_empty());
	EXPECT_EQ(copy.get_instance(), nullptr);
	copy.call(9);
	source.call(3);
	EXPECT_EQ(r.log, std::vector<std::string>({ "pair3/2" }));
}

TEST_F(MethodTest, StringArgumentsKeepTheCallersReferenceCount) {
	struct Reader : SignalTarget {
		const String::CharType *by_value = nullptr;
		const String *by_ref = nullptr;
		void take(String p_text) { by_value = p_text.c_str(); }
		void look(const String &p_text) { by_ref = &p_text; }
	} r;
	String text("hello");
	String probe = text; // the probe tells a shared block from one held alone
	// This check writes to probe and so gives it a block of its own. text then holds the first
	// block alone, which is why base is taken afterwards.
	EXPECT_FALSE(holds_block_alone(probe));
	int base = blocks();
	Method1<String>(&r, &Reader::take).call(text);
	EXPECT_EQ(r.by_value, text.c_str()); // a shared copy, not a new block
	Method1<const String &>(&r, &Reader::look).call(text);
	EXPECT_EQ(r.by_ref, &text);
	EXPECT_EQ(blocks(), base);
	// Any reference left over from the two calls would make the check's write copy the block.
	EXPECT_TRUE(holds_block_alone(text));
}
