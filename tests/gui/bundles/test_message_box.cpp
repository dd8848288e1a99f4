/*
 * Checks what a message box draws, how its size and place follow its text, which frame gets the
 * focus and what closes it. SetUp makes one centred box that the tests share; those needing a
 * fresh or differently placed box make their own. Drawn text is read back from the recording
 * painter after a forced redraw, and expected positions are worked out for a 640 by 480 root.
 */
#include <gtest/gtest.h>

#include "gui/base/skin.h"
#include "gui/bundles/message_box.h"
#include "gui/bundles/window_box.h"
#include "gui/containers/box_container.h"
#include "gui/widgets/button.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/window_top.h"
#include "os/keyboard.h"
#include "tests/gui/support/widget_fixture.h"
#include "tests/support/test_text.h"

using namespace GUI;

class MessageBoxTest : public WidgetTest {
protected:
	MessageBox *box = nullptr;

	void SetUp() override {
		WidgetTest::SetUp();
		box = make<MessageBox>(root);
	}
	// The texts the box draws, in order.
	Lines texts() {
		// Drops earlier calls, so the result holds one full redraw and no text twice.
		painter->calls.clear();
		box->redraw_all();
		Lines result;
		for (const std::string &text : texts_of(painter->texts())) {
			// Cuts off the first and last words of the painter's line and keeps what lies between,
			// so a message with spaces in it stays whole.
			size_t from = text.find(' ') + 1;
			result.push_back(text.substr(from, text.rfind(' ') - from));
		}
		return result;
	}
	// For a size of 200 by 100 this gives (220, 190).
	Point centred(const Point &p_size) { return Point((640 - p_size.x) / 2, (480 - p_size.y) / 2); }
	Point minimum() { return box->get_root_frame()->get_minimum_size(); }
};

TEST_F(MessageBoxTest, ItShowsItsMessageUnderItsTitleWithAnOkButton) {
	EXPECT_FALSE(box->is_visible());
	EXPECT_EQ(box->get_mode(), Window::MODE_POPUP);
	EXPECT_EQ(box->get_root_frame(), box->get_window_box());
	EXPECT_EQ(utf8_of(box->get_ok_button()->get_text()), "OK");
	box->show("Saved.");
	settle();
	EXPECT_TRUE(box->is_visible());
	// Drawn bottom up: a container draws its newest child first.
	EXPECT_EQ(texts(), Lines({ "OK", "Saved.", "X", "!!" }));
	box->hide();
	box->show("Again.");
	EXPECT_EQ(texts(), Lines({ "OK", "Again.", "X", "!!" }));

	// The custom box sits above the message and takes the spare height.
	Frame *custom = box->get_custom_vb();
	EXPECT_EQ(custom->get_parent()->get_parent(), box->get_window_box());
	EXPECT_LT(custom->get_global_pos().y, box->get_ok_button()->get_global_pos().y);
}

TEST_F(MessageBoxTest, ACentredBoxShownAgainTakesTheSizeOfItsNewText) {
	box->show("A rather long message");
	settle();
	Point long_size = box->get_size();
	EXPECT_EQ(long_size, minimum());
	EXPECT_EQ(box->get_pos(), centred(long_size));
	box->hide();
	// The size and place are read without a settle(), so a hidden box must already have shrunk and
	// been centred again when show() returns.
	box->show("Short");
	Point short_size = box->get_size();
	EXPECT_LT(short_size.x, long_size.x);
	EXPECT_EQ(short_size, minimum());
	EXPECT_EQ(box->get_pos(), centred(short_size));
}

TEST_F(MessageBoxTest, AShownBoxGrowsForALongerTextAndNeverMoves) {
	box->show("Medium text");
	settle();
	Point pos = box->get_pos();
	Point size = box->get_size();
	// A shorter text needs less room than the box has, so a visible box keeps its size.
	box->show("A");
	settle();
	EXPECT_EQ(box->get_pos(), pos);
	EXPECT_EQ(box->get_size(), size);
	// This text needs more than the box has, so it grows to the new minimum. Its corner stays put,
	// which means that it is no longer centred.
	box->show("A message far longer than before");
	settle();
	EXPECT_EQ(box->get_pos(), pos);
	EXPECT_EQ(box->get_size(), minimum());
	EXPECT_GT(box->get_size().x, size.x);
}

TEST_F(MessageBoxTest, TheOkButtonHasTheFocusSoSpaceClosesTheBox) {
	box->show("Done.");
	settle();
	EXPECT_EQ(box->get_focused_child(), box->get_ok_button());
	tap(KEY_SPACE);
	EXPECT_FALSE(box->is_visible());

	// A focusable frame added ahead of the button takes the focus instead.
	MessageBox *asking = make<MessageBox>(root);
	LineEdit *field = make<LineEdit>("", false);
	// Goes in before show(), and the focus is read right after it.
	asking->get_custom_vb()->add_frame(field, 0);
	asking->show("Name?");
	EXPECT_EQ(asking->get_focused_child(), field);
}

TEST_F(MessageBoxTest, EscapeTheCloseButtonAndAPressOutsideCloseIt) {
	enum Way {
		ESCAPE,
		CLOSE_BUTTON,
		OUTSIDE,
	};
	// The same box is opened again for each way, so closing it one way must leave it fit to be
	// shown for the next.
	for (Way way : { ESCAPE, CLOSE_BUTTON, OUTSIDE }) {
		SCOPED_TRACE(way);
		box->show("Closing.");
		settle();
		ASSERT_TRUE(box->is_visible());
		if (way == ESCAPE) {
			tap(KEY_ESCAPE);
		} else {
			Point at(1, 1);
			if (way == CLOSE_BUTTON) {
				Container *row = box->get_window_box()->get_top_hb();
				Frame *close = row->first_child().frame; // added last
				// The button's position counts from the box's corner, so the box's own is added,
				// plus 2 to land inside the button. A box at (200, 180) with the button at (90, 4)
				// is pressed at (292, 186).
				at = box->get_global_pos() + close->get_global_pos() + Point(2, 2);
			}
			press(at);
			release(at);
		}
		EXPECT_FALSE(box->is_visible());
	}
}

TEST_F(MessageBoxTest, ANonCentredBoxStaysWhereItIsPut) {
	MessageBox *placed = make<MessageBox>(root, Window::SIZE_NORMAL);
	placed->set_pos(Point(30, 40));
	placed->show("Here.");
	settle();
	EXPECT_EQ(placed->get_pos(), Point(30, 40));
	// Only the placing differs from a centred box; the size still comes from the content.
	EXPECT_EQ(placed->get_size(), placed->get_root_frame()->get_minimum_size());
}
