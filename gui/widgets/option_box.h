// OptionBox and MenuBox: the two buttons that drop a pop-up menu down (see
// DropDownButton).
//
// OptionBox is a selector: it shows the text and icon of the item chosen
// last (an item without icon shows the skin's default button icon) and
// announces the choice with selected_signal. MenuBox opens a menu of
// commands, at least 100 pixels high: its own text never changes and it
// announces the item chosen with item_selected_signal. Either box hides its
// menu after the announcement, unless a handler destroyed the box.
#pragma once

#include "gui/widgets/drop_down_button.h"

namespace GUI {

class OptionBox : public DropDownButton {
	int selected = 0; // the ID chosen last

	void choose(int p_id);

public:
	Signal<Method1<int>> selected_signal;

	// Shows the item with that ID as the choice, without announcing it: an
	// item of the menu, or before there is a menu, the first recorded item.
	// An ID no item has changes nothing.
	void select(int p_id);
	int get_selected() const;

	String get_type() override;

	OptionBox(const String &p_text, BitmapID p_bitmap_id);
};

class MenuBox : public DropDownButton {
	void choose(int p_id);

public:
	Signal<Method1<int>> item_selected_signal;

	String get_type() override;

	MenuBox(const String &p_text, BitmapID p_bitmap_id);
};

} // namespace GUI
