#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/base/skin.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/range.h"
#include "gui/widgets/spin_box.h"
#include "gui/widgets/up_down.h"
#include "os/keyboard.h"
#include "tests/gui/support/gui_test_text.h"
#include "tests/gui/support/text_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

using namespace GUI;

// A spin box that writes its three notifications into a log.
class NoisySpinBox : public SpinBox {
	void write(const std::string &p_line) {
		if (log)
			log->push_back(p_line);
	}

public:
	Lines *log = nullptr;

	void range_changed() override { write("range_changed"); }
	void value_changed(double p_value) override {
		char text[32];
		snprintf(text, sizeof(text), "value_changed %g", p_value);
		write(text);
	}
	void range_ptr_changed() override { write("range_ptr_changed"); }
};

// A range that says when it is deleted.
class TrackedRange : public Range {
public:
	bool *deleted = nullptr;
	~TrackedRange() override {
		if (deleted)
			*deleted = true;
	}
};

class SpinBoxTest : public TextWidgetTest {
protected:
	NoisySpinBox *spin = nullptr;
	LineEdit *other = nullptr; // where Tab takes the focus

	void SetUp() override {
		TextWidgetTest::SetUp();
		spin = make<NoisySpinBox>();
		spin->log = &events;
		put(spin, Rect(10, 10, 100, 0));
		other = put(make<LineEdit>(), Rect(10, 60, 80, 0));
		edit()->get_focus();
		settle();
	}

	LineEdit *edit() { return spin->get_line_edit(); }
	std::string text() { return utf8_of(edit()->get_text()); }
	// The arrows: the spin box's newest child.
	UpDown *arrows() { return static_cast<UpDown *>(spin->first_child().frame); }
	// A left click on the upper or the lower arrow, through the root.
	void click_arrow(bool p_up, int p_button = BUTTON_LEFT) {
		Point at = arrows()->get_global_pos() + Point(5, p_up ? 2 : arrows()->get_size_cache().y - 3);
		root->mouse_button(at, p_button, true, 0);
		root->mouse_button(at, p_button, false, 0);
	}
	// Replaces the line edit's text by typing.
	void retype(const char *p_text) {
		edit()->select_all();
		type(p_text);
	}
};

TEST_F(SpinBoxTest, ANewSpinBoxShowsTheValueOfTheRangeItOwns) {
	EXPECT_EQ(text(), "0");
	RangeBase *range = spin->get_range();
	ASSERT_NE(range, nullptr);
	EXPECT_EQ(range->get_min(), 0);
	EXPECT_EQ(range->get_max(), 100);
	EXPECT_EQ(arrows()->get_range(), range);
	EXPECT_EQ(utf8_of(arrows()->get_type()), "UpDown");
	// The line edit reads its least width from the spin box's own constant.
	EXPECT_EQ(edit()->get_minimum_size().x, 35);
	EXPECT_EQ(other->get_minimum_size().x, 70);
	skin->set_constant(C_SPINBOX_LINE_EDIT_MIN_WIDTH, 50);
	EXPECT_EQ(edit()->get_minimum_size().x, 50);
	// The line edit takes the spare width; the arrows keep their own.
	EXPECT_EQ(arrows()->get_size_cache().x, 14);
	EXPECT_EQ(edit()->get_size_cache().x, 100 - 14 - 2 /* the default separation */);
}

TEST_F(SpinBoxTest, TypedNumbersGoThroughTheRange) {
	struct Case {
		const char *name;
		double step;
		double start;
		const char *typed;
		bool by_tab; // else Enter
		const char *text;
		double value;
		Lines events;
	};
	const Case cases[] = {
		{ "a whole number", 1, 0, "42", false, "42", 42, { "value_changed 42" } },
		{ "decimals as the step has", 0.5, 0, "3", false, "3.0", 3, { "value_changed 3" } },
		{ "rounded to the step", 1, 0, "2.5", false, "3", 3, { "value_changed 3" } },
		{ "clamped to the maximum", 1, 0, "500", false, "100", 100, { "value_changed 100" } },
		{ "clamped to the minimum", 1, 5, "-7", false, "0", 0, { "value_changed 0" } },
		{ "the focus leaving commits like Enter", 1, 0, "42", true, "42", 42, { "value_changed 42" } },
		// Read as String::to_double reads: digits count, anything else is skipped.
		{ "not a number reads 0", 1, 5, "abc", false, "0", 0, { "value_changed 0" } },
		{ "an exponent's digits run on", 1, 5, "1e3", false, "13", 13, { "value_changed 13" } },
		// The range reports no change, so the typed text stays.
		{ "the value again", 1, 5, "5.0", false, "5.0", 5, {} },
		{ "clamped onto the value", 1, 100, "250", false, "250", 100, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		spin->get_range()->set_step(c.step);
		spin->get_range()->set(c.start);
		edit()->set_text(String::num(c.start));
		edit()->get_focus();
		events.clear();
		retype(c.typed);
		if (c.by_tab) {
			hit(stroke(KEY_TAB));
			EXPECT_TRUE(other->has_focus());
		} else
			hit(stroke(KEY_RETURN));
		EXPECT_EQ(text(), c.text);
		EXPECT_EQ(spin->get_range()->get(), c.value);
		EXPECT_EQ(events, c.events);
	}
}

TEST_F(SpinBoxTest, TheArrowsStepTheRangeAndTheTextFollows) {
	struct Case {
		bool up;
		int button;
		const char *text;
	};
	const Case cases[] = {
		{ true, BUTTON_LEFT, "1" },
		{ true, BUTTON_LEFT, "2" },
		{ false, BUTTON_LEFT, "1" },
		{ true, BUTTON_RIGHT, "100" }, // to the end
		{ false, BUTTON_RIGHT, "0" },
		{ false, BUTTON_LEFT, "0" }, // nothing below the minimum
	};
	Lines heard;
	for (const Case &c : cases) {
		click_arrow(c.up, c.button);
		EXPECT_EQ(text(), c.text);
		heard.push_back(std::string("value_changed ") + c.text);
	}
	heard.pop_back(); // the last click changed nothing
	EXPECT_EQ(events, heard);

	// Limits and step changes are heard too; they rewrite no text.
	events.clear();
	spin->get_range()->set_step(0.25);
	EXPECT_EQ(events, Lines({ "range_changed" }));
	EXPECT_EQ(text(), "0");
	click_arrow(true);
	EXPECT_EQ(text(), "0.25");
}

TEST_F(SpinBoxTest, AnotherRangeTakesTheOldOnesPlace) {
	bool deleted = false;
	TrackedRange *shared = pool_new(TrackedRange);
	shared->deleted = &deleted;
	shared->set(7);
	RangeBase *first = spin->get_range();
	first->set(3);
	events.clear();

	spin->set_range(shared, false);
	EXPECT_EQ(spin->get_range(), shared);
	EXPECT_EQ(arrows()->get_range(), shared);
	EXPECT_EQ(events, Lines({ "range_ptr_changed" }));
	EXPECT_EQ(text(), "3"); // until the next value change
	click_arrow(true);
	EXPECT_EQ(shared->get(), 8);
	EXPECT_EQ(text(), "8");
	retype("20");
	hit(stroke(KEY_RETURN));
	EXPECT_EQ(shared->get(), 20);

	pool_delete(spin);
	EXPECT_FALSE(deleted);
	EXPECT_EQ(shared->get(), 20);
	pool_delete(shared);
	EXPECT_TRUE(deleted);
}

TEST_F(SpinBoxTest, AnOwnedRangeGoesWhenReplacedOrWithTheSpinBox) {
	// Outside a window, so that nothing but the ranges comes and goes.
	SpinBox *loose = pool_new(SpinBox);
	bool deleted = false;
	TrackedRange *owned = pool_new(TrackedRange);
	owned->deleted = &deleted;
	int blocks = static_pool->get_block_count();
	loose->set_range(owned, true);
	EXPECT_EQ(static_pool->get_block_count(), blocks - 1); // the spin box's first range
	pool_delete(loose);
	EXPECT_TRUE(deleted);
}

TEST_F(SpinBoxTest, TheRangeItHasAlreadyOrNoRangeChangesNothing) {
	RangeBase *own = spin->get_range();
	own->set(4);
	struct Case {
		const char *name;
		RangeBase *range;
		bool own;
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		{ "its own range, given as shared", own, false, {} },
		{ "its own range, given as owned", own, true, {} },
		{ "no range", nullptr, false, { "Condition ' !p_range ' failed." } },
		{ "no range, to own", nullptr, true, { "Condition ' !p_range ' failed." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		events.clear();
		spin->set_range(c.range, c.own);
		EXPECT_EQ(recorder.messages(), c.reports);
		EXPECT_EQ(spin->get_range(), own);
		EXPECT_EQ(arrows()->get_range(), own);
		EXPECT_EQ(events, Lines());
	}
	// Still in use, and still followed.
	click_arrow(true);
	EXPECT_EQ(own->get(), 5);
	EXPECT_EQ(text(), "5");
	// The same shared range twice is attached once.
	Range shared;
	spin->set_range(&shared, false);
	events.clear();
	spin->set_range(&shared, false);
	EXPECT_EQ(events, Lines());
	shared.set(9);
	EXPECT_EQ(text(), "9");
	EXPECT_EQ(events, Lines({ "value_changed 9" }));
	pool_delete(spin);
}

TEST_F(SpinBoxTest, PrefixAndSuffixAreKeptOutOfTheText) {
	spin->set_preffix("$");
	spin->set_suffix(" kg");
	click_arrow(true);
	EXPECT_EQ(text(), "1");
	retype("12");
	hit(stroke(KEY_RETURN));
	EXPECT_EQ(spin->get_range()->get(), 12);
}
