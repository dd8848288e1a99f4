/*
 * Checks how a Range clamps, rounds, places by unit and prints its value, then how a RangeOwner
 * follows a range, owns or shares it and hides by it. The range tests listen with a RangeSpy,
 * whose log shows the order of signals and also catches one that must not come. The owner tests
 * write hooks and redraw requests into one shared log, so the calls of two owners appear in
 * sequence. Logs are cleared after set-up steps, so an expected list holds just the calls under
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "gui/widgets/range_owner.h"
#include "tests/gui/support/widget_fixture.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

using namespace GUI;

// "70", "3.3".
static std::string num(double p_value) {
	char text[32];
	snprintf(text, sizeof(text), "%g", p_value);
	return text;
}

// Writes a range's signals into a log: "value 70", "range".
struct RangeSpy : public SignalTarget {
	Lines log;

	void value(double p_value) { log.push_back("value " + num(p_value)); }
	void range() { log.push_back("range"); }
	void watch(RangeBase *p_range) {
		p_range->value_changed_signal.connect(Method1<double>(this, &RangeSpy::value));
		p_range->range_changed_signal.connect(Method(this, &RangeSpy::range));
	}
};

// A range that says when it is gone.
struct WatchedRange : public Range {
	// Has to be set before the range dies and to outlive it: the destructor writes through it
	// without a null check.
	bool *gone = nullptr;
	~WatchedRange() override { *gone = true; }
};

class RangeTest : public PoolTest {
protected:
	Range *range = nullptr;
	RangeSpy spy;

	void SetUp() override {
		PoolTest::SetUp();
		range = new Range;
		spy.watch(range);
	}
	void TearDown() override {
		delete range;
		spy.clear_connections();
		PoolTest::TearDown();
	}
};

TEST_F(RangeTest, ANewRangeRunsFromZeroToAHundred) {
	EXPECT_EQ(range->get_min(), 0);
	EXPECT_EQ(range->get_max(), 100);
	EXPECT_EQ(range->get(), 0);
	EXPECT_EQ(range->get_step(), 1);
	EXPECT_EQ(range->get_page(), 0);
	EXPECT_EQ(utf8_of(range->get_as_text()), "0");
}

// The upper limit max - page is applied first and min second, so min wins when they cross: a page
// of 20 on 0..10 gives -10, then 0. The clamped value is compared with the current one before
// rounding, so 150 at 100 stays silent while 4.4 at 4 announces 4 again. Rounding comes last: 10
// at step 4 is 2.5 steps, so 3, and 12 ends up past max.
TEST_F(RangeTest, SetClampsBeforeItRounds) {
	struct Case {
		const char *what;
		double min, max, step, page, from, to;
		double stored;
		Lines heard;
	};
	const Case cases[] = {
		{ "past max", 0, 100, 1, 0, 0, 150, 100, { "value 100" } },
		{ "past max again", 0, 100, 1, 0, 100, 150, 100, {} },
		{ "below min, already there", 0, 100, 1, 0, 0, -5, 0, {} },
		{ "past max - page", 0, 100, 1, 20, 0, 100, 80, { "value 80" } },
		{ "rounds past max", 0, 10, 4, 0, 0, 10, 12, { "value 12" } },
		{ "rounds back to the value", 0, 100, 2, 0, 4, 4.4, 4, { "value 4" } },
		{ "rounds half up from 0, not from min", 1, 100, 2, 0, 2, 5, 6, { "value 6" } },
		{ "continuous", 0, 100, 0, 0, 0, 3.3, 3.3, { "value 3.3" } },
		{ "a page larger than the range", 0, 10, 1, 20, 0, 5, 0, {} },
		{ "min above max", 10, 0, 1, 0, 10, 5, 10, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		range->set_min(c.min);
		range->set_max(c.max);
		range->set_step(c.step);
		range->set_page(c.page);
		range->set(c.from);
		ASSERT_EQ(range->get(), c.from);
		spy.log.clear();
		range->set(c.to);
		EXPECT_EQ(range->get(), c.stored);
		EXPECT_EQ(spy.log, c.heard);
		// min goes down first: with a row's min of 1 and step of 2 still in force, set(0) would be
		// clamped to 1 and rounded up to 2.
		range->set_min(0);
		range->set(0);
	}
}

TEST_F(RangeTest, NotANumberIsRefusedAndTheValueStays) {
	const double nan = std::nan("");
	range->set(40);
	spy.log.clear();
	ReportRecorder recorder;
	range->set(nan);
	range->set_unit_value(nan);
	// config applies its bounds and step before the value is refused, so it still sends three
	// range signals, though none of those numbers changes here.
	range->config(0, 100, nan, 1);
	EXPECT_EQ(range->get(), 40);
	EXPECT_EQ(recorder.messages(), Lines(3, "Condition ' std::isnan(p_value) ' failed."));
	EXPECT_EQ(spy.log, Lines({ "range", "range", "range" })); // config's bounds, no value
	// Infinities are bounds, as any other number past them.
	range->set(INFINITY);
	EXPECT_EQ(range->get(), 100);
	range->set(-INFINITY);
	EXPECT_EQ(range->get(), 0);
}

// With a page of 30 the limit falls to 100 - 30 = 70, and the value is moved there before the
// range signal, so a listener of that signal reads a value that already fits the page.
TEST_F(RangeTest, ANewPageMovesTheValueBeforeItIsAnnounced) {
	range->set_page(20);
	range->set(100);
	EXPECT_EQ(range->get(), 80);
	spy.log.clear();
	range->set_page(30);
	EXPECT_EQ(range->get(), 70);
	EXPECT_EQ(spy.log, Lines({ "value 70", "range" }));
	spy.log.clear();
	range->set_max(50); // bounds never move the value
	range->set_min(60);
	range->set_step(3);
	EXPECT_EQ(range->get(), 70);
	EXPECT_EQ(spy.log, Lines({ "range", "range", "range" }));
}

// The value goes in last, under the new step: 5 / 2 = 2.5 steps, rounded up to 3, so 6. Under the
// old step of 1 it would have stayed 5.
TEST_F(RangeTest, ConfigPlacesTheValueWithTheNewBoundsAndStep) {
	range->config(0, 10, 5, 2);
	EXPECT_EQ(range->get(), 6); // 5 rounds half up
	EXPECT_EQ(spy.log, Lines({ "range", "range", "range", "value 6" }));
	range->step_increment();
	EXPECT_EQ(range->get(), 8);
	range->step_decrement();
	range->step_decrement();
	EXPECT_EQ(range->get(), 4);
	range->set_value(7);
	EXPECT_EQ(range->get(), 8); // another name for set
}

TEST_F(RangeTest, TheUnitValueIsTheValuesPlaceBetweenMinAndMax) {
	struct Case {
		double min, max, step, page, unit;
		double stored;
	};
	const Case cases[] = {
		{ 0, 100, 1, 10, 1.0, 90 }, // exactly 1 asks for max, which the page brings down
		{ 10, 20, 1, 0, 0.5, 15 },
		{ 0, 10, 4, 0, 0.5, 4 }, // 5 rounded to the step
		{ 0, 10, 0, 0, 0.25, 2.5 },
		{ 0, 10, 1, 0, 1.5, 10 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.unit);
		range->set(0);
		range->config(c.min, c.max, c.min, c.step);
		range->set_page(c.page);
		range->set_unit_value(c.unit);
		EXPECT_EQ(range->get(), c.stored);
	}
	range->config(0, 10, 5, 1);
	EXPECT_EQ(range->get_unit_value(), 0.5);
	// The value is still 5, since bounds do not move it, and the span becomes 0; 5 / 0 would be
	// infinite, so the answer is a fixed 0.
	range->set_max(0);
	range->set_min(0);
	EXPECT_EQ(range->get_unit_value(), 0); // min = max
}

TEST_F(RangeTest, TheTextHasAsManyDecimalsAsTheStep) {
	struct Case {
		double step;
		double value;
		const char *text;
	};
	const Case cases[] = {
		{ 1, 42, "42" },
		{ 0.25, 0.5, "0.50" },
		{ 0.5, 1.5, "1.5" },
		{ 0.3, 0.9, "0.9000" }, // 0.3 has no exact binary form: the cap of 4
		{ 0.1, 0.5, "0.5000" },
		{ 1.5, 3, "3.0" },
		{ 2.5, 5, "5.0" },
		{ 0, 3.75, "3" }, // continuous: the integer part
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		range->set_step(c.step);
		range->set(c.value);
		EXPECT_EQ(utf8_of(range->get_as_text()), c.text);
		range->set(0);
	}
}

// Writes an owner's hooks and redraw requests into the shared log.
class OwnerProbe : public RangeOwner {
public:
	Lines *log = nullptr;

	using Frame::update;
	void update() override {
		log->push_back("update");
		RangeOwner::update();
	}
	void range_changed() override { log->push_back("range_changed()"); }
	void value_changed(double p_value) override { log->push_back("value_changed(" + num(p_value) + ")"); }
	void range_ptr_changed() override { log->push_back("range_ptr_changed()"); }
};

class RangeOwnerTest : public WidgetTest {
protected:
	// The log is set before the widget is placed, because the probe's hooks write through it
	// unchecked, and cleared after.
	OwnerProbe *owner(bool p_in_box = true) {
		OwnerProbe *o = make<OwnerProbe>();
		o->log = &events;
		if (p_in_box)
			put(o, Rect(10, 10, 20, 20));
		events.clear();
		return o;
	}
	WatchedRange *watched(bool *r_gone) {
		WatchedRange *r = make<WatchedRange>();
		r->gone = r_gone;
		return r;
	}
};

TEST_F(RangeOwnerTest, AnOwnerHearsEveryChangeOfItsRange) {
	OwnerProbe *o = owner();
	RangeBase *r = o->get_range();
	ASSERT_NE(r, nullptr);
	r->set(5);
	r->set_max(50);
	EXPECT_EQ(events, Lines({ "value_changed(5)", "update", "range_changed()", "update" }));
}

TEST_F(RangeOwnerTest, AnInstalledRangeIsFollowedAndTheOldOneForgotten) {
	bool shared_gone = false;
	WatchedRange *shared = watched(&shared_gone);
	OwnerProbe *loose = owner(false);
	// Counted once shared and loose exist, so the drop by one block is the range that loose had
	// made for itself.
	int blocks = static_pool->get_block_count();
	loose->set_range(shared);
	EXPECT_EQ(static_pool->get_block_count(), blocks - 1); // its own range went
	EXPECT_EQ(events, Lines()); // in no container: no redraw, no hook

	OwnerProbe *o = owner();
	o->set_range(shared);
	EXPECT_EQ(o->get_range(), shared);
	EXPECT_EQ(events, Lines({ "update", "range_ptr_changed()" }));
	events.clear();
	shared->set(3);
	EXPECT_EQ(events, Lines({ "value_changed(3)", "update", "value_changed(3)", "update" }));
	Range other;
	o->set_range(&other);
	events.clear();
	shared->set(4); // heard by the loose owner alone
	EXPECT_EQ(events, Lines({ "value_changed(4)", "update" }));

	pool_delete(o);
	pool_delete(loose);
	EXPECT_FALSE(shared_gone); // shared ranges outlive their owners
	pool_delete(shared);
	EXPECT_TRUE(shared_gone);
}

TEST_F(RangeOwnerTest, AnOwnedRangeGoesWithItsOwner) {
	bool gone = false;
	OwnerProbe *o = owner();
	o->set_range(watched(&gone), true);
	pool_delete(o);
	EXPECT_TRUE(gone);

	gone = false;
	o = owner();
	o->set_range(watched(&gone), true);
	o->set_range(nullptr, true); // replaced: deleted; nothing to own
	EXPECT_TRUE(gone);
	EXPECT_EQ(o->get_range(), nullptr);
	gone = false;
	bool other_gone = false;
	WatchedRange *other = watched(&other_gone);
	// The true passed along with nullptr must not stick: if it did, deleting o would delete other
	// as well.
	o->set_range(other); // shared, though nothing is owned now
	pool_delete(o);
	EXPECT_FALSE(other_gone);
	pool_delete(other);
}

// Installing the same range has to stop before the old one is deleted, or the owner would keep a
// pointer to a dead object. The new ownership flag is ignored too, as the false of the second
// round shows at the end.
TEST_F(RangeOwnerTest, TheInstalledRangeAgainChangesNothing) {
	bool gone = false;
	OwnerProbe *o = owner();
	WatchedRange *r = watched(&gone);
	o->set_range(r, true);
	events.clear();
	for (bool own : { true, false }) {
		o->set_range(r, own);
		EXPECT_FALSE(gone);
		EXPECT_EQ(o->get_range(), r);
	}
	EXPECT_EQ(events, Lines());
	r->set(9); // still followed, once
	EXPECT_EQ(events, Lines({ "value_changed(9)", "update" }));
	pool_delete(o);
	EXPECT_TRUE(gone); // still owned
}

// With auto hide on, a change of bounds or page tests max - min <= page again: 150 - 0 > 100 shows
// the owner, 150 - 150 hides it.
TEST_F(RangeOwnerTest, AutoHideHidesAnOwnerWithNothingToScroll) {
	OwnerProbe *o = owner();
	RangeBase *r = o->get_range();
	o->set_auto_hide(true);
	EXPECT_FALSE(o->is_visible()); // at once, whatever the range says
	r->set_page(10);
	EXPECT_TRUE(o->is_visible()); // 100 - 0 > 10
	r->set_page(100);
	EXPECT_FALSE(o->is_visible()); // max - min <= page
	r->set_max(150);
	EXPECT_TRUE(o->is_visible());
	r->set_min(150);
	EXPECT_FALSE(o->is_visible());
	o->set_auto_hide(false);
	EXPECT_TRUE(o->is_visible());
	r->set_min(0);
	r->set_min(150);
	EXPECT_TRUE(o->is_visible()); // no longer hidden by the range

	Range full;
	full.set_page(100);
	o->set_auto_hide(true);
	o->set_range(&full); // tested as it is installed
	EXPECT_FALSE(o->is_visible());
	// full ends with this body while the owner lives on, so the owner has to let go of it first.
	o->set_range(nullptr);
}

class RangeOwnerPoolTest : public FailingPoolTest {};

TEST_F(RangeOwnerPoolTest, AnOwnerWhoseRangeThePoolRefusesHasNone) {
	pool->fail_from = pool->allocations; // the range is the first allocation
	RangeOwner *o = new RangeOwner;
	EXPECT_EQ(o->get_range(), nullptr);
	o->set_auto_hide(true); // nothing to test against
	o->set_range(nullptr, true);
	EXPECT_EQ(o->get_range(), nullptr);
	delete o;
}
