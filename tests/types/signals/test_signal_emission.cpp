// Emission while receivers change the signal under it: each case connects a
// few receivers, lets some of them act when they are called with a given
// value, emits, and compares the calls, the connection ids, the reports and
// what is left connected. Everything lives in the static pool, so the
// sanitizer build sees any record read after it was freed. Every case runs
// twice: alone, and in a crowd of silent receivers connected around it, so
// that the signal finds its records through its id index.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/report_recorder.h"
#include "tests/types/signals/signal_test_support.h"
#include "types/signals/signals.h"

namespace {

const char *const CLEAR_WARNING = " DO NOT CLEAR A SIGNAL IN THE MIDDLE OF A CALL() ";
const char *const DELETE_WARNING = " DO NOT DELETE A SIGNAL IN THE MIDDLE OF A CALL() ";

enum Action {
	CONNECT, // connect the handler named by arg; logs "+<arg><id relative to the first>"
	DISCONNECT, // by the id arg's handler got
	DISCONNECT_TWICE, // the same, twice
	DISCONNECT_METHOD, // by method
	EMIT, // nested emission of value + 10
	CLEAR, // clear the signal
	DESTROY_OWNER, // destroy the object the signal belongs to
	DESTROY, // destroy the receiver named by arg's letter
	CLEAR_CONNECTIONS, // arg's receiver drops all its connections
	COUNT, // logs "#<records in the signal>"
};

// When handler `who` is called with `on`, do `what`.
struct Step {
	const char *who;
	int on;
	Action what;
	const char *arg;
};

struct Harness;

// A silent receiver of the crowd.
struct Filler : SignalTarget {
	int calls = 0;
	void on_emit(int p_v) { calls++; }
};

// Owns the signal, and may be one of its receivers too (handler "O").
struct Owner : SignalTarget {
	Harness *harness;
	Signal<Method1<int>> signal;
	void on_emit(int p_v);
};

// Handler names: "A" is on_emit of receiver A, "A'" its on_second, "A*" its
// on_bound reached through an adapter holding the datum 7.
struct Actor : SignalTarget {
	Harness *harness;
	char name;

	// Nothing of the actor is read after the harness has run the steps: a
	// step may have destroyed it.
	void on_emit(int p_v);
	void on_second(int p_v);
	void on_bound(int p_v, int p_datum);
};

struct Harness {
	Owner *owner = nullptr;
	Actor *actors[4] = {}; // A to D; null once destroyed
	std::vector<Step> steps;
	std::vector<std::string> log;
	std::vector<std::string> datum_errors;
	std::map<std::string, int> ids;
	int first_id = -1;
	int crowd = 0; // silent receivers connected around the case's own
	int crowd_ids_from = -1; // the ids the crowd took after the case's receivers
	int crowd_ids = 0; // are left out of the logged ids

	Actor *actor(const std::string &p_token) { return actors[p_token[0] - 'A']; }

	Method1<int> method_of(const std::string &p_token) {
		if (p_token == "O")
			return Method1<int>(owner, &Owner::on_emit);
		Actor *a = actor(p_token);
		if (p_token.size() > 1 && p_token[1] == '\'')
			return Method1<int>(a, &Actor::on_second);
		if (p_token.size() > 1 && p_token[1] == '*')
			return Method1<int>(Method2<int, int>(a, &Actor::on_bound), 7);
		return Method1<int>(a, &Actor::on_emit);
	}

	void connect(const std::string &p_token) {
		int id = owner->signal.connect(method_of(p_token));
		if (first_id < 0 && id >= 0)
			first_id = id;
		if (id >= 0)
			ids[p_token] = id;
		int skipped = crowd_ids_from >= 0 && id >= crowd_ids_from ? crowd_ids : 0;
		log.push_back("+" + p_token + std::to_string(id < 0 ? -1 : id - first_id - skipped));
	}

	void run(const Step &p_step, int p_value) {
		std::string arg = p_step.arg ? p_step.arg : "";
		switch (p_step.what) {
			case CONNECT:
				connect(arg);
				break;
			case DISCONNECT:
				owner->signal.disconnect(ids[arg]);
				break;
			case DISCONNECT_TWICE:
				owner->signal.disconnect(ids[arg]);
				owner->signal.disconnect(ids[arg]);
				break;
			case DISCONNECT_METHOD:
				owner->signal.disconnect(method_of(arg));
				break;
			case EMIT:
				owner->signal.call(p_value + 10);
				break;
			case CLEAR:
				owner->signal.clear();
				break;
			case DESTROY_OWNER:
				pool_delete(owner);
				owner = nullptr;
				break;
			case DESTROY:
				pool_delete(actor(arg));
				actors[arg[0] - 'A'] = nullptr;
				break;
			case CLEAR_CONNECTIONS:
				actor(arg)->clear_connections();
				break;
			case COUNT:
				log.push_back("#" + std::to_string(owner->signal.get_connection_count() - crowd));
				break;
		}
	}

	void called(const std::string &p_token, int p_value) {
		log.push_back(p_token + std::to_string(p_value));
		for (const Step &s : steps) {
			if (p_token == s.who && p_value == s.on)
				run(s, p_value);
		}
	}

	std::string joined_log() const {
		std::string text;
		for (const std::string &entry : log)
			text += (text.empty() ? "" : " ") + entry;
		return text;
	}
};

void Owner::on_emit(int p_v) {
	Harness *h = harness;
	h->called("O", p_v);
}

void Actor::on_emit(int p_v) {
	Harness *h = harness;
	h->called(std::string(1, name), p_v);
}

void Actor::on_second(int p_v) {
	Harness *h = harness;
	h->called(std::string(1, name) + "'", p_v);
}

void Actor::on_bound(int p_v, int p_datum) {
	Harness *h = harness;
	if (p_datum != 7)
		h->datum_errors.push_back(std::string(1, name) + " got datum " + std::to_string(p_datum));
	h->called(std::string(1, name) + "*", p_v);
}

struct Case {
	const char *what;
	std::vector<const char *> connected; // in this order, before emitting
	std::vector<Step> steps;
	int emissions; // of the values 1, 2, ... while the owner lives
	const char *log;
	std::vector<std::string> reports;
	int live; // connections left; -1: the owner was destroyed
};

class SignalEmission : public SignalPoolTest {
protected:
	void run_cases(const std::vector<Case> &p_cases) {
		for (int crowd : { 0, 40 }) {
			SCOPED_TRACE(crowd ? "in a crowd" : "alone");
			for (const Case &c : p_cases)
				run_case(c, crowd);
		}
	}

	void run_case(const Case &c, int p_crowd) {
		{
			SCOPED_TRACE(c.what);
			int base_blocks = blocks();
			Harness h;
			h.crowd = p_crowd;
			h.owner = pool_new(Owner);
			h.owner->harness = &h;
			for (int i = 0; i < 4; i++) {
				h.actors[i] = pool_new(Actor);
				h.actors[i]->harness = &h;
				h.actors[i]->name = char('A' + i);
			}
			h.steps = c.steps;
			// Half of the crowd before the case's receivers, half after.
			std::vector<Filler> fillers(static_cast<size_t>(p_crowd));
			auto connect_fillers = [&](int p_from, int p_to) {
				for (int i = p_from; i < p_to; i++) {
					int id = h.owner->signal.connect(Method1<int>(&fillers[i], &Filler::on_emit));
					ASSERT_GE(id, 0);
					if (i == p_from && p_from > 0)
						h.crowd_ids_from = id;
				}
			};
			connect_fillers(0, p_crowd / 2);
			ReportRecorder recorder;
			for (const char *token : c.connected)
				h.connect(token);
			connect_fillers(p_crowd / 2, p_crowd);
			h.crowd_ids = p_crowd - p_crowd / 2;
			for (int v = 1; v <= c.emissions && h.owner; v++)
				h.owner->signal.call(v);

			EXPECT_EQ(h.joined_log(), c.log);
			EXPECT_EQ(recorder.messages(), c.reports);
			EXPECT_TRUE(h.datum_errors.empty());
			if (h.owner) {
				// Every record is live again, and the receivers' back-reference
				// counts add up to exactly those records.
				// A case that clears the signal clears the crowd with it.
				bool clears = false;
				for (const Step &s : c.steps)
					clears = clears || s.what == CLEAR;
				int crowd_left = clears ? 0 : p_crowd;
				EXPECT_EQ(h.owner->signal.get_connection_count() - crowd_left, c.live);
				for (const Filler &f : fillers) {
					EXPECT_EQ(f.get_connection_count(&h.owner->signal), clears ? 0 : 1);
				}
				int refs = 0;
				for (Actor *a : h.actors) {
					if (a)
						refs += a->get_connection_count(&h.owner->signal);
				}
				EXPECT_EQ(refs, c.live);
				pool_delete(h.owner);
			} else {
				EXPECT_EQ(c.live, -1);
				for (Actor *a : h.actors) {
					if (a) {
						EXPECT_EQ(a->get_signal_count(), 0);
					}
				}
				for (const Filler &f : fillers) {
					EXPECT_EQ(f.get_signal_count(), 0);
				}
			}
			for (Actor *a : h.actors) {
				if (a)
					pool_delete(a);
			}
			EXPECT_EQ(blocks(), base_blocks) << "records left allocated";
		}
	}
};

} // namespace

TEST_F(SignalEmission, Scenarios) {
	run_cases({
			{ "emission follows connection order; ids run on", { "A", "B", "C" }, {}, 2,
					"+A0 +B1 +C2 A1 B1 C1 A2 B2 C2", {}, 3 },
			{ "a connection made during an emission waits for the next one", { "A", "B" },
					{ { "A", 1, CONNECT, "C" } }, 2,
					"+A0 +B1 A1 +C2 B1 A2 B2 C2", {}, 3 },
			{ "a nested emission skips a connection the outer one made", { "A", "B" },
					{ { "A", 1, CONNECT, "C" }, { "B", 1, EMIT, nullptr } }, 2,
					"+A0 +B1 A1 +C2 B1 A11 B11 A2 B2 C2", {}, 3 },
			{ "the rest of the outer emission skips one a nested emission made", { "A", "B" },
					{ { "A", 1, EMIT, nullptr }, { "A", 11, CONNECT, "C" } }, 2,
					"+A0 +B1 A1 A11 +C2 B11 B1 A2 B2 C2", {}, 3 },
			{ "a receiver disconnects itself", { "A", "B", "C" },
					{ { "B", 1, DISCONNECT, "B" } }, 2,
					"+A0 +B1 +C2 A1 B1 C1 A2 C2", {}, 2 },
			{ "a receiver disconnects a later one by id", { "A", "B", "C" },
					{ { "A", 1, DISCONNECT, "C" } }, 2,
					"+A0 +B1 +C2 A1 B1 A2 B2", {}, 2 },
			{ "a receiver disconnects a later one by method", { "A", "B", "C" },
					{ { "A", 1, DISCONNECT_METHOD, "C" } }, 2,
					"+A0 +B1 +C2 A1 B1 A2 B2", {}, 2 },
			{ "disconnecting one id twice during an emission is silent", { "A", "B", "C" },
					{ { "A", 1, DISCONNECT_TWICE, "B" } }, 2,
					"+A0 +B1 +C2 A1 C1 A2 C2", {}, 2 },
			{ "a nested emission sees the marks; the purge waits for depth 0", { "A", "B", "C" },
					{ { "A", 1, EMIT, nullptr }, { "B", 11, DISCONNECT, "C" }, { "B", 1, COUNT, nullptr } }, 2,
					"+A0 +B1 +C2 A1 A11 B11 B1 #3 A2 B2", {}, 2 },
			{ "a duplicate is refused without an id; once marked, it connects anew", { "A", "B", "C" },
					{ { "A", 1, CONNECT, "B" }, { "A", 1, DISCONNECT, "B" }, { "A", 1, CONNECT, "B" } }, 2,
					"+A0 +B1 +C2 A1 +B-1 +B3 C1 A2 C2 B2", {}, 3 },
			{ "one bound method connected twice is called twice", { "A*", "A*" }, {}, 1,
					"+A*0 +A*1 A*1 A*1", {}, 2 },
	});
}

TEST_F(SignalEmission, Hazards) {
	run_cases({
			{ "a receiver clears the emitting signal", { "A", "B", "C" },
					{ { "B", 1, CLEAR, nullptr } }, 2,
					"+A0 +B1 +C2 A1 B1", { CLEAR_WARNING }, 0 },
			{ "a receiver clears it in a nested emission", { "A", "B" },
					{ { "A", 1, EMIT, nullptr }, { "A", 11, CLEAR, nullptr } }, 2,
					"+A0 +B1 A1 A11", { CLEAR_WARNING }, 0 },
			{ "a receiver destroys the signal's owner", { "A", "B", "C" },
					{ { "B", 1, DESTROY_OWNER, nullptr } }, 2,
					"+A0 +B1 +C2 A1 B1", { DELETE_WARNING, CLEAR_WARNING }, -1 },
			{ "it does so in a nested emission", { "A", "B", "C" },
					{ { "A", 1, EMIT, nullptr }, { "B", 11, DESTROY_OWNER, nullptr } }, 2,
					"+A0 +B1 +C2 A1 A11 B11", { DELETE_WARNING, CLEAR_WARNING }, -1 },
			{ "the owner, a receiver of its own signal, destroys itself", { "A", "O", "B" },
					{ { "O", 1, DESTROY_OWNER, nullptr } }, 2,
					"+A0 +O1 +B2 A1 O1", { DELETE_WARNING, CLEAR_WARNING }, -1 },
			{ "a receiver destroys the owner in a nested emission the owner began", { "O", "A" },
					{ { "O", 1, EMIT, nullptr }, { "A", 11, DESTROY_OWNER, nullptr } }, 2,
					"+O0 +A1 O1 O11 A11", { DELETE_WARNING, CLEAR_WARNING }, -1 },
			{ "a bound receiver destroys the owner while its adapter runs", { "A", "B*", "C" },
					{ { "B*", 1, DESTROY_OWNER, nullptr } }, 2,
					"+A0 +B*1 +C2 A1 B*1", { DELETE_WARNING, CLEAR_WARNING }, -1 },
			{ "the owner dies with a fresh connection", { "A", "B" },
					{ { "A", 1, CONNECT, "C" }, { "B", 1, DESTROY_OWNER, nullptr } }, 2,
					"+A0 +B1 A1 +C2 B1", { DELETE_WARNING, CLEAR_WARNING }, -1 },
			{ "the signal is cleared, then its owner destroyed, in one emission", { "A", "B" },
					{ { "A", 1, CLEAR, nullptr }, { "A", 1, DESTROY_OWNER, nullptr } }, 2,
					"+A0 +B1 A1", { CLEAR_WARNING, DELETE_WARNING, CLEAR_WARNING }, -1 },
			{ "a receiver destroys one still to be called", { "A", "B", "C" },
					{ { "A", 1, DESTROY, "C" } }, 2,
					"+A0 +B1 +C2 A1 B1 A2 B2", {}, 2 },
			{ "a receiver destroys a bound one still to be called", { "A", "C*" },
					{ { "A", 1, DESTROY, "C" } }, 2,
					"+A0 +C*1 A1 A2", {}, 1 },
			{ "a receiver destroys one, then the owner", { "A", "B", "C" },
					{ { "A", 1, DESTROY, "C" }, { "B", 1, DESTROY_OWNER, nullptr } }, 2,
					"+A0 +B1 +C2 A1 B1", { DELETE_WARNING, CLEAR_WARNING }, -1 },
			{ "a receiver destroys itself; its other connection is skipped", { "A", "A'", "B" },
					{ { "A", 1, DESTROY, "A" } }, 2,
					"+A0 +A'1 +B2 A1 B1 B2", {}, 1 },
			{ "it does so in a nested emission", { "A", "A'", "B" },
					{ { "A", 1, EMIT, nullptr }, { "A", 11, DESTROY, "A" } }, 2,
					"+A0 +A'1 +B2 A1 A11 B11 B1 B2", {}, 1 },
			{ "a bound receiver destroys itself", { "A*", "B" },
					{ { "A*", 1, DESTROY, "A" } }, 2,
					"+A*0 +B1 A*1 B1 B2", {}, 1 },
			{ "a receiver drops its connections and reconnects during the emission", { "A", "A'", "B" },
					{ { "A", 1, CLEAR_CONNECTIONS, "A" }, { "A", 1, CONNECT, "A" } }, 2,
					"+A0 +A'1 +B2 A1 +A3 B1 B2 A2", {}, 2 },
	});
}
