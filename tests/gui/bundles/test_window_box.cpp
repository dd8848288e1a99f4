/*
 * Builds window decorations on a test root, sends them mouse input or draws them, and compares
 * positions, drawn text and dirty rectangles with worked-out values. The dialog helper lays a
 * frame out inside a modal window; rectangles read afterwards are relative to that window, so a
 * click point needs the window's position added. Skin values are set before the widget that reads
 * them is laid out or drawn. Pending layout is settled before a dirty-rectangle check, so that
 * earlier work does not show up in it.
 */
#include <gtest/gtest.h>

#include "gui/base/skin.h"
#include "gui/bundles/margin_group.h"
#include "gui/bundles/window_box.h"
#include "gui/widgets/window_button.h"
#include "gui/widgets/window_top.h"
#include "tests/gui/support/widget_fixture.h"
#include "tests/support/test_text.h"

using namespace GUI;

class DecorationTest : public WidgetTest {
protected:
	// A modal dialog at (20,20) whose root frame is p_frame, shown and laid
	// out.
	Window *dialog(Container *p_frame) {
		Window *w = make<Window>(root, Window::MODE_MODAL, Window::SIZE_NORMAL);
		w->set_root_frame(p_frame);
		w->set_pos(Point(20, 20));
		w->set_size(Point(120, 60));
		w->show();
		// Layout has to be finished here, since the tests read cached sizes and positions right
		// after this returns.
		settle();
		return w;
	}
	// The frames a container holds, in the order they were added.
	static std::vector<Frame *> children(Container *p_box) {
		std::vector<Frame *> result;
		for (Container::ChildIterator it = p_box->first_child(); it.frame; it = p_box->next_child(it))
			result.insert(result.begin(), it.frame);
		return result;
	}
	// Where a frame sits in its window.
	static Rect place(Frame *p_frame) { return Rect(p_frame->get_global_pos(), p_frame->get_size_cache()); }
};

TEST_F(DecorationTest, DraggingTheTitleWithTheLeftButtonMovesTheWindowByTheMotion) {
	WindowBox *frame = make<WindowBox>("Title", false);
	Window *w = dialog(frame);
	// The title's rectangle is relative to the window while mouse input is in root coordinates,
	// hence the sum; (5,5) lands inside the title.
	Point top = w->get_global_pos() + place(frame->get_window_top()).pos + Point(5, 5);
	root->mouse_button(top, BUTTON_LEFT, true, 0);
	// The window moves by the relative motion, not to the pointer: (20,20) plus (7,-3) is (27,17).
	root->mouse_motion(top + Point(7, -3), Point(7, -3), BUTTON_MASK_LEFT);
	EXPECT_EQ(w->get_pos(), Point(27, 17));
	// Holding a second button does not stop the drag; another (2,0) gives (29,17).
	root->mouse_motion(top + Point(9, -3), Point(2, 0), BUTTON_MASK_LEFT | BUTTON_MASK_RIGHT);
	EXPECT_EQ(w->get_pos(), Point(29, 17));
	root->mouse_button(top + Point(9, -3), BUTTON_LEFT, false, 0);
	// After the left button's release, motion with the right button or with none held must leave
	// the window alone.
	root->mouse_motion(top + Point(20, 20), Point(11, 23), BUTTON_MASK_RIGHT);
	root->mouse_motion(top, Point(-20, -20), 0);
	EXPECT_EQ(w->get_pos(), Point(29, 17));
}

TEST_F(DecorationTest, TheTitleIsCentredOnItsBoxAndMeasuredByIt) {
	skin->set_stylebox(SB_WINDOWTOP, StyleBox(3, Color(1, 1, 1), Color(1, 1, 1), Color(1, 1, 1), false));
	WindowTop *top = put(make<WindowTop>("Hi"), Rect(0, 0, 50, 0));
	// The height is two margins of 3 plus a 16 pixel line, 22 in all; the text's width is not
	// asked for.
	EXPECT_EQ(top->get_minimum_size(), Point(0, 6 + 16));
	// x the box's left margin; baseline: top margin, ascent, half the spare 11.
	EXPECT_EQ(texts_of(drawn(top, Point(50, 33))), Lines({ "(3,20) Hi (255,255,255)" }));
	settle();
	// The title was placed with height 0 but got its minimum of 22. That whole rectangle becomes
	// dirty, and at this height there is no spare to halve, so the baseline is 3 + 12 = 15.
	top->set_text("Other");
	EXPECT_EQ(texts_of(drawn(top, Point(50, 22))), Lines({ "(3,15) Other (255,255,255)" }));
	EXPECT_EQ(dirty_rects(), Lines({ "(0,0,50,22)" }));
	// A title outside a window reports an empty minimum, although the same class asked for 22
	// pixels above.
	WindowTop *alone = make<WindowTop>("x");
	EXPECT_EQ(alone->get_minimum_size(), Point());
	pool_delete(alone);
}

TEST_F(DecorationTest, AWindowButtonShowsItsSkinBitmapOrItsLetter) {
	BitmapID picture = painter->create_bitmap(Point(6, 4), MODE_PIXMAP, false);
	// The cases use -1 and 0 for "no bitmap", so a real one must have a positive id to be told
	// apart from them.
	ASSERT_GT(picture, 0);
	struct Case {
		int mode;
		int skin_bitmap;
		BitmapID given;
		const char *letter; // null: the bitmap is drawn
	};
	const Case cases[] = {
		{ WindowButton::MODE_CLOSE, BITMAP_WINDOWBUTTON_CLOSE, -1, "X" },
		{ WindowButton::MODE_CLOSE, BITMAP_WINDOWBUTTON_CLOSE, 0, "X" },
		{ WindowButton::MODE_CLOSE, BITMAP_WINDOWBUTTON_CLOSE, picture, nullptr },
		{ WindowButton::MODE_FULL, BITMAP_WINDOWBUTTON_MAXIMIZE, -1, "^" },
		{ WindowButton::MODE_FULL, BITMAP_WINDOWBUTTON_MAXIMIZE, 0, "^" },
		{ WindowButton::MODE_FULL, BITMAP_WINDOWBUTTON_MAXIMIZE, picture, nullptr },
		{ WindowButton::MODE_MIN, BITMAP_WINDOWBUTTON_MINIMIZE, -1, "_" },
		{ WindowButton::MODE_MIN, BITMAP_WINDOWBUTTON_MINIMIZE, 0, "_" },
		{ WindowButton::MODE_MIN, BITMAP_WINDOWBUTTON_MINIMIZE, picture, nullptr },
	};
	const StyleBox &normal = skin->get_stylebox(SB_WINDOWBUTTON_NORMAL);
	// The expected sizes and positions are derived from the skin in use, so they hold whatever
	// margins its stylebox has.
	Point margins = painter->get_stylebox_min_size(normal);
	Point offset = painter->get_stylebox_offset(normal);
	int displacement = skin->get_constant(C_WINDOWBUTTON_DISPLACEMENT);
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.given));
		skin->set_bitmap(c.skin_bitmap, c.given);
		WindowButton *button = put(make<WindowButton>(c.mode), Rect(0, 0, 0, 0));
		EXPECT_EQ(button->get_focus_mode(), FOCUS_NONE);
		// A letter needs an 8 by 16 cell; a bitmap needs its own size, 6 by 4.
		Point content = c.letter ? Point(8, 16) : Point(6, 4); // 'X' of the test font, or the bitmap
		EXPECT_EQ(button->get_minimum_size(), margins + content + Point(displacement, displacement));
		Point size(30, 20);
		Lines calls = drawn(button, size);
		// What remains of the button for its content. A bitmap is centred in it, while a letter
		// starts at the offset with its baseline 12 lower.
		Point area = size - margins - Point(displacement, displacement);
		if (c.letter) {
			EXPECT_EQ(texts_of(calls), Lines({ to_text(offset + Point(0, 12)) + " " + c.letter + " (0,0,0)" }));
			EXPECT_EQ(painter->calls_to("draw_bitmap").size(), 0u);
		} else {
			EXPECT_EQ(texts_of(calls), Lines());
			Point at = offset + Point((area.x - 6) / 2, (area.y - 4) / 2);
			EXPECT_EQ(painter->calls_to("draw_bitmap"), Lines({ std::to_string(picture) + " " + to_text(at) + " (255,255,255)" }));
		}
		// Empties the skin's slot again so that the picture does not carry over into later
		// buttons.
		skin->set_bitmap(c.skin_bitmap, -1);
		pool_delete(button);
	}
}

TEST_F(DecorationTest, OnlyTheCloseButtonHidesItsWindow) {
	struct Watcher : public SignalTarget {
		int presses = 0;
		void pressed() { presses++; }
	};
	for (int mode : { WindowButton::MODE_CLOSE, WindowButton::MODE_FULL, WindowButton::MODE_MIN }) {
		SCOPED_TRACE(mode);
		HBoxContainer *row = make<HBoxContainer>();
		WindowButton *button = make<WindowButton>(mode);
		row->add_frame(button, 1);
		// Declared inside the loop so that each mode counts from zero; it outlives the window
		// deleted at the end of the pass.
		Watcher watcher;
		button->pressed_signal.connect(Method(&watcher, &Watcher::pressed));
		Window *w = dialog(row);
		Point middle = w->get_global_pos() + place(button).pos + Point(2, 2);
		press(middle);
		release(middle);
		// The signal fires once for a press and release in every mode; the modes differ in what
		// happens to the window.
		EXPECT_EQ(watcher.presses, 1);
		EXPECT_EQ(w->is_visible(), mode != WindowButton::MODE_CLOSE);
		pool_delete(w);
	}
}

TEST_F(DecorationTest, AWindowBoxStacksTitleSpacerAndContent) {
	skin->set_constant(C_WINDOWBOX_SPACER, 7);
	for (bool close : { false, true }) {
		SCOPED_TRACE(close);
		WindowBox *frame = make<WindowBox>("Title", close);
		Widget *inside = make<Widget>();
		inside->set_minimum_size(Point(30, 12));
		frame->add_frame(inside, 1);
		Window *w = dialog(frame);

		std::vector<Frame *> row = children(frame->get_top_hb());
		// An assertion rather than an expectation, because the rows below are indexed by position.
		ASSERT_EQ(row.size(), close ? 2u : 1u);
		EXPECT_EQ(row[0], frame->get_window_top());
		if (close) {
			EXPECT_EQ(utf8_of(row[1]->get_type()), "Base Button");
		}
		std::vector<Frame *> parts = children(frame);
		ASSERT_EQ(parts.size(), 3u);
		EXPECT_EQ(parts[0], frame->get_top_hb());
		EXPECT_EQ(place(parts[1]).size.y, 7); // the spacer
		int gap = skin->get_constant(C_BOX_CONTAINER_DEFAULT_SEPARATION);
		Rect title = place(parts[0]);
		// The box's separation counts on both sides of the spacer, so the content starts a gap, 7
		// pixels and another gap below the title row.
		EXPECT_EQ(place(parts[2]).pos.y, title.pos.y + title.size.y + gap + 7 + gap);
		// A frame added to the window box ends up in its third part, not directly in the box.
		EXPECT_EQ(inside->get_parent(), parts[2]);
		EXPECT_EQ(place(inside).size.y, w->get_size().y - place(inside).pos.y); // the content takes the spare height
		// Without the button the title takes the whole row.
		EXPECT_EQ(place(frame->get_window_top()).size.x + (close ? gap + place(row[1]).size.x : 0), title.size.x);
		pool_delete(w);
	}
}

TEST_F(DecorationTest, AMarginGroupIndentsItsControlsBelowTheLabel) {
	skin->set_constant(C_MARGIN_GROUP_SPACER_SIZE, 12);
	MarginGroup *group = make<MarginGroup>("Name");
	Widget *control = make<Widget>();
	control->set_minimum_size(Point(40, 10));
	group->add_frame(control);
	put(group, Rect(0, 0, 150, 60));
	int gap = skin->get_constant(C_BOX_CONTAINER_DEFAULT_SEPARATION);
	Rect label_row = place(group->get_label_hb());
	Rect control_at = place(control);
	// The indent is the spacer's 12 pixels plus the separation between spacer and control; the
	// vertical start is one separation under the label row.
	EXPECT_EQ(control_at.pos, Point(12 + gap, label_row.pos.y + label_row.size.y + gap));
	// The control is 40 wide at least but stretches over all the width that the indent leaves of
	// 150.
	EXPECT_EQ(control_at.size.x, 150 - 12 - gap);
	EXPECT_EQ(texts_of(drawn(children(group->get_label_hb())[0], Point(100, 20))), Lines({ "(3,15) Name (0,0,0)" }));

	// Clears the dirt left by placing and drawing, so that what follows comes from the label
	// change alone.
	settle();
	group->set_label_text("Name");
	EXPECT_EQ(dirty_rects(), Lines()); // neither a redraw nor a layout
	group->set_label_text("Another name");
	EXPECT_FALSE(dirty_rects().empty());
	EXPECT_EQ(texts_of(drawn(children(group->get_label_hb())[0], Point(100, 20))), Lines({ "(3,15) Another name (0,0,0)" }));
}
