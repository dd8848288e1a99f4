// Widgets in a skin whose every constant sits at one of the int's edges, as
// a script may set them (Skin::set_constant takes any int; a theme's are
// bounded at load). Each widget is measured, drawn pressed and released,
// clicked and given keys; its places and sizes are worked out past the
// int's range and held at its edges, never overflowing, which the sanitizer
// build watches.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/base/skin.h"
#include "gui/widgets/arrow_button.h"
#include "gui/widgets/button.h"
#include "gui/widgets/scroll_bar.h"
#include "gui/widgets/separator.h"
#include "os/keyboard.h"
#include "tests/gui/support/widget_fixture.h"

using namespace GUI;

namespace {

class SkinEdgeTest : public WidgetTest {
protected:
	void set_every_constant(int p_value) {
		for (int i = 0; i < skin->get_constant_count(); i++)
			skin->set_constant(i, p_value);
	}
	// p_frame measured, drawn at a few sizes, clicked where it lies and
	// given the keys that move or press it.
	void exercise(Frame *p_frame) {
		p_frame->get_minimum_size();
		for (const Point &size : { Point(0, 0), Point(30, 20), Point(200, 100) })
			drawn(p_frame, size);
		put(p_frame, Rect(10, 10, 30, 20));
		root->set_focus(p_frame);
		for (const Point &at : { Point(12, 12), Point(25, 20), Point(38, 28) }) {
			press(at);
			drawn(p_frame, Point(30, 20));
			move(at + Point(3, 3));
			release(at);
		}
		for (int code : { KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_SPACE, KEY_RETURN })
			tap(code);
		drawn(p_frame, p_frame->get_size_cache());
	}
};

TEST_F(SkinEdgeTest, WidgetsHoldTheSkinsConstantsAtTheIntsEdges) {
	struct Case {
		const char *name;
		std::function<Frame *()> make_widget;
	};
	const Case cases[] = {
		{ "button", [this] { return make<Button>(String("Go"), INVALID_BITMAP_ID); } },
		{ "button with its shortcut", [this] {
			 Button *button = make<Button>(String("&Go"), INVALID_BITMAP_ID);
			 button->set_shurtcut(KEY_g);
			 return button;
		 } },
		{ "arrow button", [this] { return make<ArrowButton>(UP); } },
		{ "horizontal separator", [this] { return make<HSeparator>(); } },
		{ "vertical separator", [this] { return make<VSeparator>(); } },
		{ "scroll bar", [this] {
			 HScrollBar *bar = make<HScrollBar>();
			 bar->get_range()->config(0, 100, 50, 1);
			 bar->get_range()->set_page(10);
			 return bar;
		 } },
	};
	for (int value : { INT32_MIN, INT32_MAX }) {
		set_every_constant(value);
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.name) + " " + std::to_string(value));
			Frame *widget = c.make_widget();
			exercise(widget);
			pool_delete(widget);
		}
	}
}

} // namespace
