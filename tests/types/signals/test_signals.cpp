#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/report_recorder.h"
#include "tests/types/signals/signal_test_support.h"
#include "types/signals/signals.h"

namespace {

struct Listener : SignalTarget {
	std::vector<std::string> log;
	void on_none() { log.push_back("none"); }
	void on_int(int p_v) { log.push_back("int" + std::to_string(p_v)); }
	void on_other(int p_v) { log.push_back("other" + std::to_string(p_v)); }
	void on_pair(int p_v, int p_datum) { log.push_back("pair" + std::to_string(p_v) + "/" + std::to_string(p_datum)); }
	void add_one(int &p_v) { p_v++; }
	// Set, the next on_raise disconnects it and raises.
	Signal<Method1<int>> *disconnect_from = nullptr;
	int disconnect_id = -1;
	void on_raise(int p_v) {
		log.push_back("raise" + std::to_string(p_v));
		if (disconnect_from)
			disconnect_from->disconnect(disconnect_id);
		disconnect_from = nullptr;
		throw std::runtime_error("raised by a receiver");
	}
};

class SignalTest : public SignalPoolTest {};

} // namespace

TEST_F(SignalTest, IdsComeFromOneCounterForEverySignalType) {
	Listener l;
	Signal<Method1<int>> ints;
	Signal<Method> plain;
	int a = ints.connect(Method1<int>(&l, &Listener::on_int));
	int b = plain.connect(Method(&l, &Listener::on_none));
	EXPECT_EQ(ints.connect(Method1<int>(&l, &Listener::on_int)), -1); // uses no id
	int c = ints.connect(Method1<int>(&l, &Listener::on_other));
	ASSERT_GE(a, 0);
	EXPECT_EQ(b, a + 1);
	EXPECT_EQ(c, a + 2);
}

TEST_F(SignalTest, EmissionAllocatesNothing) {
	Listener l;
	Signal<Method1<int>> sig;
	sig.connect(Method1<int>(&l, &Listener::on_int));
	sig.connect(Method1<int>(Method2<int, int>(&l, &Listener::on_pair), 2));
	int before = pool->allocations;
	sig.call(1);
	sig.call(2);
	EXPECT_EQ(pool->allocations, before);
	EXPECT_EQ(l.log.size(), 4u);
}

TEST_F(SignalTest, ReferenceParametersReachEveryReceiver) {
	Listener l1, l2;
	Signal<Method1<int &>> sig;
	sig.connect(Method1<int &>(&l1, &Listener::add_one));
	sig.connect(Method1<int &>(&l2, &Listener::add_one));
	int v = 40;
	sig.call(v);
	EXPECT_EQ(v, 42);
}

// A receiver that raises (as a script override's Lua error does, up to the
// script that catches it) ends the emission as a return would: what it
// disconnected goes at once, the signal emits again from its first
// receiver, and it is destroyed later without the warning of a signal
// destroyed while it emits.
TEST_F(SignalTest, AReceiverThatRaisesEndsTheEmissionAsAReturnWould) {
	Listener first, raiser;
	ReportRecorder recorder;
	{
		Signal<Method1<int>> sig;
		sig.connect(Method1<int>(&first, &Listener::on_int));
		int raising = sig.connect(Method1<int>(&raiser, &Listener::on_raise));
		raiser.disconnect_from = &sig;
		raiser.disconnect_id = raising;
		EXPECT_THROW(sig.call(1), std::runtime_error);
		EXPECT_EQ(sig.get_connection_count(), 1);
		sig.call(2);
		EXPECT_EQ(first.log, (std::vector<std::string>{ "int1", "int2" }));
		EXPECT_EQ(raiser.log, (std::vector<std::string>{ "raise1" }));
	}
	EXPECT_EQ(recorder.messages(), std::vector<std::string>());
}

TEST_F(SignalTest, DisconnectingByIdReportsUnknownIds) {
	Listener l;
	Signal<Method1<int>> sig;
	int a = sig.connect(Method1<int>(&l, &Listener::on_int));
	int b = sig.connect(Method1<int>(&l, &Listener::on_other));
	ReportRecorder recorder;

	sig.disconnect(a);
	EXPECT_TRUE(recorder.messages().empty());
	sig.disconnect(a); // already purged: the signal is idle
	sig.disconnect(b + 1000); // never existed
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({ "Invalid connection count.", "Invalid connection count." }));

	EXPECT_EQ(sig.get_connection_count(), 1);
	EXPECT_EQ(l.get_connection_count(&sig), 1);
	sig.call(5);
	EXPECT_EQ(l.log, std::vector<std::string>({ "other5" }));
}

TEST_F(SignalTest, DisconnectingByMethod) {
	Listener l1, l2;
	Signal<Method1<int>> sig;
	sig.connect(Method1<int>(&l1, &Listener::on_int));
	sig.connect(Method1<int>(&l2, &Listener::on_int));
	ReportRecorder recorder;
	sig.disconnect(Method1<int>(&l1, &Listener::on_other)); // matches nothing: silent
	sig.disconnect(Method1<int>(&l1, &Listener::on_int));
	EXPECT_TRUE(recorder.messages().empty());
	EXPECT_EQ(l1.get_signal_count(), 0);
	sig.call(1);
	EXPECT_TRUE(l1.log.empty());
	EXPECT_EQ(l2.log, std::vector<std::string>({ "int1" }));
	// Disconnected, the same plain method can be connected again.
	EXPECT_GE(sig.connect(Method1<int>(&l1, &Listener::on_int)), 0);
}

TEST_F(SignalTest, IdleClearDropsEveryBackReference) {
	Listener l1, l2;
	int base = blocks();
	Signal<Method1<int>> sig;
	sig.connect(Method1<int>(&l1, &Listener::on_int));
	sig.connect(Method1<int>(&l1, &Listener::on_other));
	sig.connect(Method1<int>(Method2<int, int>(&l2, &Listener::on_pair), 3));
	ReportRecorder recorder;
	sig.clear();
	EXPECT_TRUE(recorder.messages().empty());
	EXPECT_EQ(sig.get_connection_count(), 0);
	EXPECT_EQ(l1.get_signal_count(), 0);
	EXPECT_EQ(l2.get_signal_count(), 0);
	EXPECT_EQ(blocks(), base);
	sig.call(1);
	EXPECT_TRUE(l1.log.empty() && l2.log.empty());
}

TEST_F(SignalTest, MethodsWithoutReceiverAreRefused) {
	Listener l;
	Signal<Method1<int>> sig;
	int before = sig.connect(Method1<int>(&l, &Listener::on_int));
	ReportRecorder recorder;
	Method1<int> cleared(&l, &Listener::on_other);
	cleared.clear();
	const Method1<int> methods[] = {
		Method1<int>(static_cast<Listener *>(nullptr), &Listener::on_int),
		Method1<int>(Method2<int, int>(static_cast<Listener *>(nullptr), &Listener::on_pair), 1),
		Method1<int>(),
		cleared,
	};
	for (const Method1<int> &m : methods)
		EXPECT_EQ(sig.connect(m), -1);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>(4, "Condition ' !target ' failed. returned: -1"));
	EXPECT_EQ(sig.get_connection_count(), 1);
	// No id was used.
	EXPECT_EQ(sig.connect(Method1<int>(&l, &Listener::on_other)), before + 1);
}

// Each case refuses one allocation of a connect: the receiver's
// back-reference record, the connection record, or the clone of a bound
// method's adapter.
TEST_F(SignalTest, ConnectOnFailingPool) {
	struct Case {
		const char *what;
		bool bound;
		bool already_connected; // the receiver already has a record for the signal
		int refuse; // allocation of the connect to refuse, from 0
		const char *report;
	};
	const Case cases[] = {
		{ "back-reference record", false, false, 0, "Condition ' !registered ' failed. returned: -1" },
		{ "connection record", false, false, 1, "Condition ' !c ' failed. returned: -1" },
		{ "connection record, record already there", false, true, 0, "Condition ' !c ' failed. returned: -1" },
		{ "adapter clone", true, false, 2, "Condition ' !c ' failed. returned: -1" },
		{ "adapter clone, record already there", true, true, 1, "Condition ' !c ' failed. returned: -1" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Listener l;
		int base = blocks();
		{
			Signal<Method1<int>> sig;
			int first = c.already_connected ? sig.connect(Method1<int>(&l, &Listener::on_other)) : -1;
			Method1<int> m = c.bound ? Method1<int>(Method2<int, int>(&l, &Listener::on_pair), 4) : Method1<int>(&l, &Listener::on_int);
			int records = sig.get_connection_count();
			int refs = l.get_connection_count(&sig);
			int blocks_before = blocks();

			ReportRecorder recorder;
			fail_after(c.refuse);
			EXPECT_EQ(sig.connect(m), -1);
			stop_failing();
			EXPECT_EQ(recorder.messages(), std::vector<std::string>({ c.report }));
			EXPECT_EQ(sig.get_connection_count(), records);
			EXPECT_EQ(l.get_connection_count(&sig), refs);
			EXPECT_EQ(blocks(), blocks_before);

			// The refused connect took no id, and the method connects now.
			int id = sig.connect(m);
			EXPECT_GE(id, 0);
			if (c.already_connected) {
				EXPECT_EQ(id, first + 1);
			}
			sig.call(1);
			EXPECT_EQ(l.log.back(), c.bound ? "pair1/4" : "int1");
		}
		EXPECT_EQ(l.get_signal_count(), 0);
		EXPECT_EQ(blocks(), base);
	}
}

// Scenes connect thousands of receivers to one signal; whatever order they
// leave in, the others keep theirs, and every record and back-reference
// goes with its connection. 40 receivers put the signal well past the size
// where it finds records through its id index.
TEST_F(SignalTest, ManyReceiversLeaveInAnyOrder) {
	const int N = 40;
	struct Case {
		const char *what;
		std::vector<int> order; // receivers, by index, in the order they leave
	};
	std::vector<int> forward, backward, alternate, middle_out;
	for (int i = 0; i < N; i++) {
		forward.push_back(i);
		backward.push_back(N - 1 - i);
		alternate.push_back(i % 2 ? N - 1 - i / 2 : i / 2);
		middle_out.push_back(i % 2 ? N / 2 + i / 2 + 1 : N / 2 - i / 2);
	}
	middle_out.pop_back(); // the walk outwards ends past the last receiver and never reaches 0,
	middle_out.push_back(0); // which leaves last
	const Case cases[] = {
		{ "first to last", forward },
		{ "last to first", backward },
		{ "both ends inwards", alternate },
		{ "middle outwards", middle_out },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		int base = blocks();
		std::vector<Listener> listeners(static_cast<size_t>(N));
		Signal<Method1<int>> sig;
		std::vector<int> ids;
		for (Listener &l : listeners)
			ids.push_back(sig.connect(Method1<int>(&l, &Listener::on_int)));
		std::vector<bool> connected(static_cast<size_t>(N), true);
		ReportRecorder recorder;
		for (size_t step = 0; step < c.order.size(); step++) {
			int leaving = c.order[step];
			// Every other one leaves by method, the rest by id.
			if (step % 2)
				sig.disconnect(Method1<int>(&listeners[leaving], &Listener::on_int));
			else
				sig.disconnect(ids[leaving]);
			connected[leaving] = false;
			EXPECT_EQ(listeners[leaving].get_signal_count(), 0);

			sig.call(int(step));
			int remaining = 0;
			for (int i = 0; i < N; i++) {
				size_t calls = listeners[i].log.size();
				EXPECT_EQ(calls, connected[i] ? step + 1 : size_t(std::find(c.order.begin(), c.order.end(), i) - c.order.begin())) << "receiver " << i;
				remaining += connected[i];
			}
			EXPECT_EQ(sig.get_connection_count(), remaining);

			// Halfway, the ids gone stay gone, and one that left can come back.
			if (step == c.order.size() / 2) {
				EXPECT_TRUE(recorder.messages().empty());
				sig.disconnect(ids[c.order[0]]);
				sig.disconnect(ids[c.order[step]]);
				EXPECT_EQ(recorder.messages(), std::vector<std::string>(2, "Invalid connection count."));
				recorder.clear();
				EXPECT_EQ(sig.connect(Method1<int>(&listeners[c.order.back()], &Listener::on_int)), -1);
				Listener back;
				int id = sig.connect(Method1<int>(&back, &Listener::on_int));
				sig.call(-1);
				EXPECT_EQ(back.log, std::vector<std::string>({ "int-1" }));
				sig.disconnect(id);
				EXPECT_EQ(back.get_signal_count(), 0);
				for (int i = 0; i < N; i++) {
					if (connected[i])
						listeners[i].log.pop_back();
				}
			}
		}
		EXPECT_TRUE(recorder.messages().empty());
		sig.clear();
		EXPECT_EQ(blocks(), base);
	}
}

// The id index is an allocation like any other: refused, the signal finds
// its records by walking them, and never asks again.
TEST_F(SignalTest, AnIndexThePoolRefusesLeavesTheSignalWorking) {
	const int N = 40;
	int base = blocks();
	std::vector<Listener> listeners(static_cast<size_t>(N));
	{
		Signal<Method1<int>> sig;
		std::vector<int> ids;
		for (int i = 0; i < N; i++) {
			// The 17th connect makes the index after its back-reference and
			// connection records.
			if (i == 16)
				fail_after(2);
			ids.push_back(sig.connect(Method1<int>(&listeners[i], &Listener::on_int)));
			stop_failing();
			ASSERT_GE(ids.back(), 0);
		}
		int blocks_connected = blocks();
		ReportRecorder recorder;
		sig.disconnect(ids[30]);
		sig.disconnect(Method1<int>(&listeners[3], &Listener::on_int));
		EXPECT_EQ(sig.connect(Method1<int>(&listeners[5], &Listener::on_int)), -1);
		sig.call(1);
		EXPECT_TRUE(recorder.messages().empty());
		EXPECT_EQ(sig.get_connection_count(), N - 2);
		EXPECT_TRUE(listeners[30].log.empty() && listeners[3].log.empty());
		EXPECT_EQ(listeners[39].log, std::vector<std::string>({ "int1" }));
		EXPECT_EQ(blocks(), blocks_connected - 4); // two records and two back-references
	}
	EXPECT_EQ(blocks(), base);
}
