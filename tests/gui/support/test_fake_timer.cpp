#include <gtest/gtest.h>

#include "tests/gui/support/fake_timer.h"
#include "tests/support/pool_fixture.h"

// Counts its ticks; may stop a timer (its own or another) from a tick.
struct Ticker : public SignalTarget {
	FakeTimer *timer = nullptr;
	int ticks = 0;
	GUI::TimerID stop = GUI::INVALID_TIMER_ID;
	void tick() {
		ticks++;
		if (stop != GUI::INVALID_TIMER_ID)
			timer->remove_timer(stop);
	}
};

class FakeTimerTest : public PoolTest {};

TEST_F(FakeTimerTest, TimersFireForEveryWholeIntervalAndKeepTheRest) {
	FakeTimer timer;
	Ticker a;
	Ticker b;
	EXPECT_EQ(timer.create_timer(Method(&a, &Ticker::tick), 100), 0);
	EXPECT_EQ(timer.create_timer(Method(&b, &Ticker::tick), 30), 1);
	timer.advance(250);
	EXPECT_EQ(a.ticks, 2);
	EXPECT_EQ(b.ticks, 8);
	timer.advance(60); // a had 50 left
	EXPECT_EQ(a.ticks, 3);
	EXPECT_EQ(timer.get_tick_ms(), 310u);
	timer.change_timer_interval(0, 10); // after its next firing
	timer.advance(90);
	EXPECT_EQ(a.ticks, 4);
	timer.advance(20);
	EXPECT_EQ(a.ticks, 6);
	EXPECT_EQ(timer.get_interval(0), 10);
	EXPECT_EQ(timer.get_interval(7), -1);
}

TEST_F(FakeTimerTest, ARemovedTimerFiresNoMore) {
	FakeTimer timer;
	Ticker a;
	a.timer = &timer;
	a.stop = 0;
	timer.create_timer(Method(&a, &Ticker::tick), 10);
	timer.advance(100);
	EXPECT_EQ(a.ticks, 1); // it removed itself at its first tick
	EXPECT_FALSE(timer.is_active(0));
	EXPECT_EQ(timer.removed, std::vector<GUI::TimerID>({ 0 }));
	timer.refuse = true;
	EXPECT_EQ(timer.create_timer(Method(&a, &Ticker::tick), 10), GUI::INVALID_TIMER_ID);
	EXPECT_EQ(timer.active_count(), 0);
}
