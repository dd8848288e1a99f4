/*
 * Checks a colour picker from the outside: what it shows when new, what set_color does to its
 * sliders, swatch and alpha, and what a slider does to the colour. The fixture builds a picker in
 * the root, records its colour signal in the shared events list as "changed" and lets the layout
 * settle. The tests then find the picker's parts by walking its children, move them by value or by
 * mouse, and compare colour, alpha and events, where an empty list of events stands for silence.
 */
#include <gtest/gtest.h>

#include <string>

#include "gui/bundles/color_picker.h"
#include "gui/containers/grid_container.h"
#include "gui/widgets/label.h"
#include "gui/widgets/slider.h"
#include "tests/gui/support/signal_ears.h"
#include "tests/gui/support/widget_fixture.h"
#include "tests/support/test_text.h"

using namespace GUI;

class ColorPickerTest : public WidgetTest {
protected:
	SignalEars ears;

	void SetUp() override {
		WidgetTest::SetUp();
		// The ears need their log before picker() connects a signal to them.
		ears.log = &events;
		root->set_size(Point(400, 300));
	}
	void TearDown() override {
		ears.clear();
		WidgetTest::TearDown();
	}

	ColorPicker *picker(bool p_with_alpha) {
		ColorPicker *picker = put(make<ColorPicker>(p_with_alpha), Rect(0, 0, 300, 0));
		ears.listen(picker->color_changed_signal, "changed");
		settle();
		return picker;
	}
	// The grid is known by its type name, which reads "Container", so a second child of that type
	// would make the result depend on the order of the children. Null if there is none; rows_of
	// and slider_of need one.
	static GridContainer *grid_of(ColorPicker *p_picker) {
		for (Container::ChildIterator it = p_picker->first_child(); it.frame; it = p_picker->next_child(it)) {
			if (utf8_of(it.frame->get_type()) == "Container")
				return static_cast<GridContainer *>(it.frame);
		}
		return nullptr;
	}
	static ColorPicker::ColorShow *swatch_of(ColorPicker *p_picker) {
		for (Container::ChildIterator it = p_picker->first_child(); it.frame; it = p_picker->next_child(it)) {
			// The first child that is not the grid is taken for the swatch, which holds as long as
			// the picker has just these two.
			if (it.frame != grid_of(p_picker))
				return static_cast<ColorPicker::ColorShow *>(it.frame);
		}
		return nullptr;
	}
	// The grid's rows in the order added: "R slider", ...
	static Lines rows_of(ColorPicker *p_picker) {
		GridContainer *grid = grid_of(p_picker);
		Lines cells;
		for (Container::ChildIterator it = grid->first_child(); it.frame; it = grid->next_child(it)) {
			std::string type = utf8_of(it.frame->get_type());
			// The walk meets the newest child first, so putting each cell in front of the others
			// restores the order in which they were added.
			cells.insert(cells.begin(), type == "Label" ? utf8_of(static_cast<Label *>(it.frame)->get_text()) : "slider");
		}
		Lines rows;
		for (size_t i = 0; i + 1 < cells.size(); i += 2)
			rows.push_back(cells[i] + " " + cells[i + 1]);
		return rows;
	}
	// The slider of row p_row.
	static HSlider *slider_of(ColorPicker *p_picker, int p_row) {
		GridContainer *grid = grid_of(p_picker);
		std::vector<Frame *> cells;
		for (Container::ChildIterator it = grid->first_child(); it.frame; it = grid->next_child(it))
			cells.insert(cells.begin(), it.frame);
		// A row is a label followed by its slider, so the slider of row 2 is cell 2 * 2 + 1 = 5.
		return static_cast<HSlider *>(cells[2 * p_row + 1]);
	}
	static int value_of(ColorPicker *p_picker, int p_row) { return int(slider_of(p_picker, p_row)->get_range()->get()); }
};

TEST_F(ColorPickerTest, ANewPickerIsOpaqueBlackWithARowPerChannel) {
	struct Case {
		bool with_alpha;
		Lines rows;
	};
	for (const Case &c : { Case{ false, { "R slider", "G slider", "B slider" } },
				 Case{ true, { "R slider", "G slider", "B slider", "A slider" } } }) {
		ColorPicker *p = picker(c.with_alpha);
		EXPECT_EQ(p->get_color(), Color(0, 0, 0));
		EXPECT_EQ(p->get_alpha(), 255);
		EXPECT_EQ(rows_of(p), c.rows);
		RangeBase *red = slider_of(p, 0)->get_range();
		EXPECT_EQ(red->get_min(), 0);
		EXPECT_EQ(red->get_max(), 255);
		EXPECT_EQ(red->get_step(), 1);
		if (c.with_alpha) {
			EXPECT_EQ(value_of(p, 3), 255);
		}
		EXPECT_GE(swatch_of(p)->get_size_cache().x, 50);
		EXPECT_GE(slider_of(p, 0)->get_size_cache().x, 100);
	}
	EXPECT_EQ(events, Lines());
}

TEST_F(ColorPickerTest, SetColorMovesTheSlidersSilently) {
	ColorPicker *p = picker(true);
	p->set_color(Color(255, 0, 0));
	EXPECT_EQ(value_of(p, 0), 255);
	EXPECT_EQ(p->get_color(), Color(255, 0, 0));
	ColorPicker::ColorShow *swatch = swatch_of(p);
	EXPECT_EQ(drawn(swatch, swatch->get_size_cache()),
			Lines({ "draw_fill_rect (0,0) " + to_text(swatch->get_size_cache()) + " (255,0,0)" }));
	EXPECT_NE(dirty_rects(), Lines());

	// An alpha outside 0..255, the default one included, keeps the alpha.
	p->set_color(Color(1, 2, 3), 128);
	p->set_color(Color(4, 5, 6));
	EXPECT_EQ(p->get_alpha(), 128);
	p->set_color(Color(4, 5, 6), 300);
	EXPECT_EQ(p->get_alpha(), 128);
	EXPECT_EQ(value_of(p, 3), 128);
	EXPECT_EQ(value_of(p, 2), 6);
	EXPECT_EQ(events, Lines());
}

TEST_F(ColorPickerTest, MovingASliderChangesTheColourAndTells) {
	ColorPicker *p = picker(false);
	p->set_color(Color(10, 20, 30), 77);
	slider_of(p, 1)->get_range()->set(128);
	EXPECT_EQ(p->get_color(), Color(10, 128, 30));
	EXPECT_EQ(events, Lines({ "changed" }));

	// A drag: one announcement for each value the slider takes.
	events.clear();
	HSlider *blue = slider_of(p, 2);
	int changes = 0;
	struct Counter : public SignalTarget {
		int *count;
		void heard(double) { (*count)++; }
	} counter;
	counter.count = &changes;
	blue->get_range()->value_changed_signal.connect(Method1<double>(&counter, &Counter::heard));
	Point middle = blue->get_global_pos() + Point(blue->get_size_cache().x / 2, blue->get_size_cache().y / 2);
	press(middle);
	move(middle + Point(10, 0));
	move(middle + Point(20, 0));
	// A move to the same point. The counter hears just what the slider announces, so the picker is
	// held to the same number whether or not this move counts.
	move(middle + Point(20, 0));
	release(middle + Point(20, 0));
	// Without this, a drag that moved nothing would pass the next check too, as zero copies of
	// "changed" equal an empty list.
	EXPECT_GT(changes, 0);
	EXPECT_EQ(events, Lines(size_t(changes), "changed"));
	EXPECT_EQ(p->get_color().b, value_of(p, 2));
	EXPECT_EQ(p->get_alpha(), 77); // no alpha slider: the alpha set earlier stays
}
