/*
 * Checks the bookkeeping a SignalTarget keeps about the signals it is connected to. The receiver
 * holds one record per signal with a count of its connections, and the tests compare that count
 * with the signal's own after disconnecting, clearing, copying or destroying. Receivers and
 * signals that must die in the middle of a test come from pool_new and go through pool_delete; the
 * rest live on the stack.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/report_recorder.h"
#include "tests/types/signals/signal_test_support.h"
#include "types/signals/signals.h"

namespace {

// The count lives outside the listener, in an int of the test, so it can still be read once the
// listener is destroyed.
struct Listener : SignalTarget {
	int *calls;
	explicit Listener(int *p_calls) :
			calls(p_calls) {}
	void on_a(int) { (*calls)++; }
	void on_b(int) { (*calls)++; }
};

class SignalTargetTest : public SignalPoolTest {};

} // namespace

TEST_F(SignalTargetTest, OneCountedRecordPerSignal) {
	int calls = 0;
	Signal<Method1<int>> sig;
	Listener *l = pool_new(Listener(&calls));
	int a = sig.connect(Method1<int>(l, &Listener::on_a));
	sig.connect(Method1<int>(l, &Listener::on_b));
	EXPECT_EQ(l->get_signal_count(), 1);
	EXPECT_EQ(l->get_connection_count(&sig), 2);

	EXPECT_EQ(sig.connect(Method1<int>(l, &Listener::on_b)), -1); // refused: no change
	EXPECT_EQ(l->get_connection_count(&sig), 2);

	sig.disconnect(a);
	EXPECT_EQ(l->get_connection_count(&sig), 1);

	// Destroying the receiver disconnects what is left.
	pool_delete(l);
	EXPECT_EQ(sig.get_connection_count(), 0);
	// With the receiver gone, neither method may run: a connection left behind would call into a
	// freed object.
	sig.call(1);
	EXPECT_EQ(calls, 0);
}

TEST_F(SignalTargetTest, OneReceiverOnTwoSignals) {
	int calls = 0;
	Signal<Method1<int>> s1, s2;
	Listener *l = pool_new(Listener(&calls));
	s1.connect(Method1<int>(l, &Listener::on_a));
	s2.connect(Method1<int>(l, &Listener::on_a));
	EXPECT_EQ(l->get_signal_count(), 2);
	pool_delete(l);
	EXPECT_EQ(s1.get_connection_count(), 0);
	EXPECT_EQ(s2.get_connection_count(), 0);
}

TEST_F(SignalTargetTest, SignalDestroyedFirst) {
	int calls = 0;
	// Taken before both pool objects are made, so the last check shows that the listener, the
	// signal and the records between them were all given back, although other is still alive by
	// then.
	int base = blocks();
	Listener *l = pool_new(Listener(&calls));
	Signal<Method1<int>> *sig = pool_new(Signal<Method1<int>>);
	Signal<Method1<int>> other;
	sig->connect(Method1<int>(l, &Listener::on_a));
	other.connect(Method1<int>(l, &Listener::on_a));
	pool_delete(sig);
	EXPECT_EQ(l->get_signal_count(), 1);
	EXPECT_EQ(l->get_connection_count(&other), 1);
	// The receiver's death touches only the live signal.
	pool_delete(l);
	EXPECT_EQ(other.get_connection_count(), 0);
	EXPECT_EQ(blocks(), base);
}

TEST_F(SignalTargetTest, ClearConnectionsAndReconnect) {
	int calls = 0;
	Listener l(&calls);
	Signal<Method1<int>> s1, s2;
	s1.connect(Method1<int>(&l, &Listener::on_a));
	s1.connect(Method1<int>(&l, &Listener::on_b));
	s2.connect(Method1<int>(&l, &Listener::on_a));
	l.clear_connections();
	EXPECT_EQ(l.get_signal_count(), 0);
	EXPECT_EQ(s1.get_connection_count(), 0);
	EXPECT_EQ(s2.get_connection_count(), 0);
	ReportRecorder recorder;
	l.clear_connections(); // nothing left to do
	EXPECT_TRUE(recorder.messages().empty());

	// A duplicate is refused with -1, so an id from 0 up shows that clearing really removed on_a.
	EXPECT_GE(s1.connect(Method1<int>(&l, &Listener::on_a)), 0);
	EXPECT_EQ(l.get_connection_count(&s1), 1);
	s1.call(0);
	EXPECT_EQ(calls, 1);
}

// disconnect_target may be called by others than a dying receiver; the
// receiver's count must still match what the signal holds.
TEST_F(SignalTargetTest, DisconnectTargetOfALiveReceiver) {
	int calls = 0;
	// Both listeners add to the same int, so the final 1 comes from other alone; l's two
	// connections would have made it 3.
	Listener l(&calls), other(&calls);
	Signal<Method1<int>> sig;
	sig.connect(Method1<int>(&l, &Listener::on_a));
	sig.connect(Method1<int>(&l, &Listener::on_b));
	sig.connect(Method1<int>(&other, &Listener::on_a));
	sig.disconnect_target(&l);
	EXPECT_EQ(l.get_signal_count(), 0);
	EXPECT_EQ(other.get_connection_count(&sig), 1);
	EXPECT_EQ(sig.get_connection_count(), 1);
	sig.call(0);
	EXPECT_EQ(calls, 1);
}

// A copy of a receiver is a new receiver: it shares none of the original's
// connections, and its death leaves them alone.
TEST_F(SignalTargetTest, CopiesStartUnconnected) {
	int calls = 0;
	Listener l(&calls);
	Signal<Method1<int>> sig;
	sig.connect(Method1<int>(&l, &Listener::on_a));
	{
		Listener copy(l);
		EXPECT_EQ(copy.get_signal_count(), 0);
		Listener assigned(&calls);
		sig.connect(Method1<int>(&assigned, &Listener::on_a));
		// Assignment leaves both sides' connections alone: assigned keeps its one until the scope
		// ends, and sig is then left with l's.
		assigned = l;
		EXPECT_EQ(assigned.get_connection_count(&sig), 1); // its own, kept
	}
	EXPECT_EQ(l.get_connection_count(&sig), 1);
	EXPECT_EQ(sig.get_connection_count(), 1);
	sig.call(0);
	EXPECT_EQ(calls, 1);
}
