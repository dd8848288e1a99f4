// Test support for pop-up menus and the boxes that drop them down.
//
// MenuTest is a WidgetTest whose `ears` write signals into `events`. A
// menu's items and separators are read back in the order they show, top to
// bottom (entries()), and an item is found by ID the way the menu finds it
// (item()). click() presses and releases the left button at the middle of a
// frame of any window, through the root, as a user would.
#pragma once

#include <string>

#include "gui/base/container.h"
#include "gui/widgets/button.h"
#include "gui/widgets/popup_menu.h"
#include "tests/gui/support/signal_ears.h"
#include "tests/gui/support/widget_fixture.h"
#include "tests/support/test_text.h"

class MenuTest : public WidgetTest {
protected:
	SignalEars ears;

	void SetUp() override {
		WidgetTest::SetUp();
		ears.log = &events;
	}
	void TearDown() override {
		ears.clear();
		WidgetTest::TearDown();
	}

	// The menu's item box: the one child of its root box.
	static GUI::Container *item_box(GUI::PopUpMenu *p_menu) {
		GUI::Container *root_box = p_menu->get_root_frame();
		return root_box ? static_cast<GUI::Container *>(root_box->first_child().frame) : nullptr;
	}
	// Top to bottom: "text #ID" for an item ("text #ID [x]" for a checked
	// check item, "[ ]" for an unchecked one), "--" for a separator.
	static Lines entries(GUI::PopUpMenu *p_menu) {
		Lines result;
		GUI::Container *box = item_box(p_menu);
		for (GUI::Container::ChildIterator it = box->first_child(); it.frame; it = box->next_child(it)) {
			std::string line = "--";
			if (utf8_of(it.frame->get_type()) == "MenuButton") {
				GUI::MenuButton *item = static_cast<GUI::MenuButton *>(it.frame);
				line = utf8_of(item->get_text()) + " #" + std::to_string(item->get_id());
				if (item->get_has_check())
					line += item->is_checked() ? " [x]" : " [ ]";
			}
			result.insert(result.begin(), line);
		}
		return result;
	}
	// The item added last with that ID; null when none.
	static GUI::MenuButton *item(GUI::PopUpMenu *p_menu, int p_id) {
		GUI::Container *box = item_box(p_menu);
		for (GUI::Container::ChildIterator it = box->first_child(); it.frame; it = box->next_child(it)) {
			if (utf8_of(it.frame->get_type()) != "MenuButton")
				continue;
			GUI::MenuButton *item = static_cast<GUI::MenuButton *>(it.frame);
			if (item->get_id() == p_id)
				return item;
		}
		return nullptr;
	}
	// Where a frame of any window is, in root coordinates.
	static GUI::Rect place(GUI::Frame *p_frame) {
		return GUI::Rect(p_frame->get_window()->get_global_pos() + p_frame->get_global_pos(), p_frame->get_size_cache());
	}
	void click(GUI::Frame *p_frame) {
		GUI::Rect r = place(p_frame);
		GUI::Point middle = r.pos + GUI::Point(r.size.x / 2, r.size.y / 2);
		press(middle);
		release(middle);
	}
};
