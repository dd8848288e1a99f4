/*
 * Two drop-down buttons that differ in what a chosen ID does. The constructors put their own
 * choose() into choice; OptionBox selects the ID before it announces it, so handlers find the new
 * text and get_selected() in place, while MenuBox just announces.
 */
#include "gui/widgets/option_box.h"

#include "gui/widgets/popup_menu.h"

namespace GUI {

enum {
	MENU_BOX_MENU_HEIGHT = 100, // a menu of commands opens at least this high
};

void OptionBox::select(int p_id) {
	PopUpMenu *menu = get_menu();
	if (menu) {
		if (!menu->has_ID(p_id))
			return;
		selected = p_id;
		set_text(menu->get_item_text(p_id));
		set_icon(menu->get_item_icon(p_id));
		return;
	}
	// Without a menu the recorded items stand in for it, so a choice can be shown before one
	// exists.
	const DeferredAdd *add = find_deferred(p_id);
	if (!add)
		return;
	selected = p_id;
	set_text(add->text);
	set_icon(add->icon);
}

int OptionBox::get_selected() const {
	return selected;
}

void OptionBox::choose(int p_id) {
	select(p_id);
	announce(selected_signal, p_id);
}

String OptionBox::get_type() {
	return "OptionBox";
}

OptionBox::OptionBox(const String &p_text, BitmapID p_bitmap_id) :
		DropDownButton(p_text, p_bitmap_id, BUTTON_SKIN_OPTION_BOX, 0) {
	choice = Method1<int>(this, &OptionBox::choose);
}

void MenuBox::choose(int p_id) {
	announce(item_selected_signal, p_id);
}

String MenuBox::get_type() {
	return "MenuBox";
}

MenuBox::MenuBox(const String &p_text, BitmapID p_bitmap_id) :
		DropDownButton(p_text, p_bitmap_id, BUTTON_SKIN_MENU_BOX, MENU_BOX_MENU_HEIGHT) {
	choice = Method1<int>(this, &MenuBox::choose);
}

} // namespace GUI
