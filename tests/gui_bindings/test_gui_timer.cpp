// GUI_Timer on a clock the test moves: catch-up firing, the table's limits,
// the reports of bad ids, and callbacks that change the table.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui_bindings/gui_timer.h"
#include "os/memory.h"
#include "os/time.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

typedef std::vector<std::string> Lines;

// A Time that stands still until the test moves it.
class ManualTime : public Time {
public:
	Uint64 usec = 0;

	void delay_usec(unsigned int p_usec) override {}
	Uint64 get_ticks_usec() override { return usec; }
	void advance_ms(Uint64 p_ms) { usec += p_ms * 1000; }
};

// A receiver that logs its name per firing and may act then.
class Tick : public SignalTarget {
public:
	std::string name;
	std::vector<std::string> *log = nullptr;
	std::function<void()> then;

	void fire() {
		log->push_back(name);
		if (then)
			then();
	}
	Method method() { return Method(this, &Tick::fire); }
};

class GUITimerTest : public PoolTest {
protected:
	ManualTime *time = nullptr;
	GUI_Timer *timer = nullptr;
	std::vector<std::string> fired;
	std::vector<Tick *> ticks;

	void SetUp() override {
		PoolTest::SetUp();
		time = new ManualTime;
		time->usec = 5000000; // the clock does not start at 0
		timer = pool_new(GUI_Timer);
	}
	void TearDown() override {
		pool_delete(timer);
		for (Tick *t : ticks)
			delete t;
		delete time;
		PoolTest::TearDown();
	}

	Tick *tick(const std::string &p_name) {
		Tick *t = new Tick;
		t->name = p_name;
		t->log = &fired;
		ticks.push_back(t);
		return t;
	}
	GUI::TimerID start(const std::string &p_name, int p_interval) {
		return timer->create_timer(tick(p_name)->method(), p_interval);
	}
	// Moves the clock and polls; the names fired by that poll.
	Lines poll_after(Uint64 p_ms) {
		fired.clear();
		time->advance_ms(p_ms);
		timer->poll();
		return fired;
	}
};

} // namespace

TEST_F(GUITimerTest, ATimerFiresForEveryWholeIntervalAndKeepsTheRest) {
	EXPECT_EQ(timer->get_tick_ms(), 5000u);
	GUI::TimerID id = start("a", 100);
	EXPECT_EQ(id, 0);
	EXPECT_EQ(timer->get_interval(id), 100);
	EXPECT_EQ(poll_after(99), Lines());
	EXPECT_EQ(poll_after(1), Lines({ "a" }));
	EXPECT_EQ(poll_after(250), Lines({ "a", "a" })); // 50 ms left
	EXPECT_EQ(poll_after(60), Lines({ "a" }));
	// Two polls in one millisecond: the second finds no time passed.
	time->usec += 999;
	EXPECT_EQ(poll_after(0), Lines());
}

TEST_F(GUITimerTest, TimersFireInTheOrderOfTheActiveList) {
	start("a", 30);
	start("b", 20);
	start("c", 50);
	EXPECT_EQ(poll_after(60), Lines({ "a", "a", "b", "b", "b", "c" }));
	EXPECT_EQ(poll_after(0), Lines());
}

TEST_F(GUITimerTest, TheClockWrapsAt32Bits) {
	// A tick 5 ms before the 32-bit millisecond count wraps.
	time->usec = (Uint64(0x100000000) - 5) * 1000;
	GUI_Timer *late = pool_new(GUI_Timer);
	late->create_timer(tick("a")->method(), 4);
	time->advance_ms(10); // the tick reads 5 now
	EXPECT_EQ(late->get_tick_ms(), 5u);
	late->poll();
	EXPECT_EQ(fired, Lines({ "a", "a" }));
	pool_delete(late);
}

TEST_F(GUITimerTest, TheTableHoldsMaxTimers) {
	Tick *t = tick("t");
	for (int i = 0; i < GUI_Timer::MAX_TIMERS; i++)
		ASSERT_EQ(timer->create_timer(t->method(), 1000), i);
	EXPECT_EQ(timer->create_timer(t->method(), 1000), GUI::INVALID_TIMER_ID);
	// A removed timer's entry is the next one given out.
	timer->remove_timer(700);
	EXPECT_EQ(timer->create_timer(t->method(), 1000), 700);
}

TEST_F(GUITimerTest, BadIdsAreReported) {
	GUI::TimerID id = start("a", 100);
	timer->remove_timer(id);
	struct Case {
		GUI::TimerID id;
		const char *get_report;
		const char *change_report;
	};
	const Case cases[] = {
		{ 5000, "Index p_timer out of size (MAX_TIMERS).", "Index p_timer out of size (MAX_TIMERS)." },
		{ -1, "Index p_timer out of size (MAX_TIMERS).", "Index p_timer out of size (MAX_TIMERS)." },
		{ id, "Condition ' !timers[p_timer].active ' failed. returned: -1", "Condition ' !timers[p_timer].active ' failed." },
		{ 17, "Condition ' !timers[p_timer].active ' failed. returned: -1", "Condition ' !timers[p_timer].active ' failed." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.id);
		ReportRecorder recorder;
		EXPECT_EQ(timer->get_interval(c.id), -1);
		timer->change_timer_interval(c.id, 10);
		EXPECT_EQ(recorder.messages(), Lines({ c.get_report, c.change_report }));
		// Removing an unknown timer is silent.
		recorder.clear();
		timer->remove_timer(c.id);
		EXPECT_EQ(recorder.count(), 0u);
	}
	EXPECT_EQ(poll_after(1000), Lines());
}

TEST_F(GUITimerTest, ANewIntervalCountsFromTheNextFiring) {
	GUI::TimerID id = start("a", 100);
	EXPECT_EQ(poll_after(40), Lines());
	timer->change_timer_interval(id, 10);
	EXPECT_EQ(timer->get_interval(id), 10);
	EXPECT_EQ(poll_after(59), Lines()); // still 1 ms left of the old interval
	EXPECT_EQ(poll_after(1), Lines({ "a" }));
	EXPECT_EQ(poll_after(25), Lines({ "a", "a" }));
}

// An interval below 1 ms would fire without end in one poll: it counts as
// 1 ms, so firing stays bounded by the elapsed time.
TEST_F(GUITimerTest, IntervalsBelowOneMillisecondCountAsOne) {
	GUI::TimerID zero = start("zero", 0);
	GUI::TimerID negative = start("negative", -50);
	EXPECT_EQ(timer->get_interval(zero), 1);
	EXPECT_EQ(timer->get_interval(negative), 1);
	EXPECT_EQ(poll_after(3), Lines({ "zero", "zero", "zero", "negative", "negative", "negative" }));

	GUI::TimerID changed = start("changed", 5);
	timer->change_timer_interval(changed, 0);
	EXPECT_EQ(timer->get_interval(changed), 1);
	timer->remove_timer(zero);
	timer->remove_timer(negative);
	EXPECT_EQ(poll_after(7), Lines({ "changed", "changed", "changed" })); // 5, then 6 and 7
}

// The timer last in the list takes the place of one that removes itself
// and waits for the next poll; the removed one gives up the rest of what it
// was owed in this poll.
TEST_F(GUITimerTest, ATimerRemovedByItsCallbackIsReplacedByTheLastOne) {
	GUI::TimerID a = start("a", 10);
	start("b", 10);
	start("c", 10);
	ticks[0]->then = [&]() { timer->remove_timer(a); };
	EXPECT_EQ(poll_after(25), Lines({ "a", "b", "b" }));
	// c was not visited: its first 10 ms start now.
	EXPECT_EQ(poll_after(10), Lines({ "c", "b" }));
}

// A script's timer deleted by its own handler takes its receiver with it:
// the catch-up that remained must not call into the freed receiver (the
// sanitizer tree sees the read).
TEST_F(GUITimerTest, ACallbackThatFreesItsReceiverIsNotCalledAgain) {
	struct Owner : SignalTarget {
		GUI_Timer *service = nullptr;
		GUI::TimerID id = GUI::INVALID_TIMER_ID;
		int *firings = nullptr;
		void fire() {
			++*firings;
			service->remove_timer(id);
			delete this;
		}
	};
	int firings = 0;
	Owner *owner = new Owner;
	owner->service = timer;
	owner->firings = &firings;
	owner->id = timer->create_timer(Method(owner, &Owner::fire), 10);
	start("other", 10);
	// Five intervals were owed; the first removed the timer. The last in
	// the list took its place and waits for the next poll.
	EXPECT_EQ(poll_after(50), Lines());
	EXPECT_EQ(firings, 1);
	EXPECT_EQ(poll_after(10), Lines({ "other" }));
	EXPECT_EQ(firings, 1);
}

TEST_F(GUITimerTest, CallbacksMayRemoveAndCreateTimers) {
	start("a", 10);
	GUI::TimerID b = start("b", 10);
	// a stops b, which is not visited afterwards in this poll.
	ticks[0]->then = [&]() { timer->remove_timer(b); };
	EXPECT_EQ(poll_after(20), Lines({ "a", "a" }));

	// a makes a new timer: it counts from the next poll on.
	Tick *late = tick("late");
	ticks[0]->then = [&]() {
		timer->create_timer(late->method(), 5);
		ticks[0]->then = nullptr;
	};
	EXPECT_EQ(poll_after(30), Lines({ "a", "a", "a" }));
	EXPECT_EQ(poll_after(10), Lines({ "a", "late", "late" }));
}

// A timer that stops itself and starts a new one in the same entry: the new
// one owes nothing for the time before it existed.
TEST_F(GUITimerTest, ARestartedTimerStartsCountingAfresh) {
	Tick *first = tick("a");
	Tick *next = tick("next");
	GUI::TimerID a = timer->create_timer(first->method(), 10);
	first->then = [&]() {
		timer->remove_timer(a);
		EXPECT_EQ(timer->create_timer(next->method(), 10), a);
	};
	EXPECT_EQ(poll_after(100), Lines({ "a" }));
	EXPECT_EQ(poll_after(20), Lines({ "next", "next" }));
}

// The service itself goes in a callback: the script's handler tore the GUI
// down, and the postponed end of its timer service came with the window's.
// The poll ends there: nothing more fires, and nothing reads the freed
// table (the sanitizer tree sees the read).
TEST_F(GUITimerTest, AServiceFreedByACallbackEndsItsPoll) {
	start("a", 10);
	start("b", 10);
	ticks[0]->then = [&]() {
		pool_delete(timer);
		timer = nullptr;
	};
	EXPECT_EQ(poll_after(30), Lines({ "a" }));
	EXPECT_EQ(timer, nullptr);
	timer = pool_new(GUI_Timer); // for TearDown
}

// A callback that polls again (a script waiting for something in a loop of
// its own): time already counted by the outer poll is not counted twice, so
// the callback is not called again from inside itself, and the inner poll
// fires only what the time passed since the outer poll began.
TEST_F(GUITimerTest, APollFromACallbackCountsNoTimeTwice) {
	start("a", 10);
	start("b", 10);
	int depth = 0;
	ticks[0]->then = [&]() {
		ASSERT_LT(++depth, 3) << "the callback was called from inside itself";
		timer->poll();
		--depth;
	};
	EXPECT_EQ(poll_after(20), Lines({ "a", "a", "b", "b" }));
	// Time moves while the callback waits: the inner poll fires what is due.
	ticks[0]->then = [&]() {
		ticks[0]->then = nullptr;
		time->advance_ms(10);
		timer->poll();
	};
	EXPECT_EQ(poll_after(10), Lines({ "a", "a", "b", "b" }));
}

TEST_F(PoolTest, WithoutATimeServiceTheTickIsZero) {
	ReportRecorder recorder;
	GUI_Timer *timer = pool_new(GUI_Timer);
	EXPECT_EQ(timer->get_tick_ms(), 0u);
	EXPECT_EQ(recorder.messages(), Lines({ "Condition ' !time ' failed. returned: 0", "Condition ' !time ' failed. returned: 0" }));
	pool_delete(timer);
}
