// DropDownButton: what OptionBox and MenuBox share - a button that opens a
// pop-up menu just below itself, its left edge on the button's, at least as
// wide as the button.
//
// The menu is a child window of the button's window, so it is made when the
// button first gets a window, once; a later placement keeps it. Every item
// and separator added since the last clear is recorded, and the record is
// replayed, in order, into each menu the button makes: the first one, and
// another when the window holding the menu ended and freed it (the button
// had left that window's tree of frames), made at the next placement or
// click. Once there is a menu, additions go to it as well.
//
// A click announces pre_show_signal before the menu is sized and opened
// (whose own pre_show_signal follows), so a handler may refill it. The
// button reads its look from the skin entries of its kind (SB_OPTIONBOX_*,
// SB_MENUBOX_*, ...), without a check box and with the text at the left.
#pragma once

#include "gui/base/life_watch.h"
#include "gui/widgets/button.h"
#include "gui/widgets/button_skin.h"
#include "gui/widgets/popup_menu.h"

namespace GUI {

class PopUpMenu;

class DropDownButton : public Button {
public:
	// One addition since the last clear.
	struct DeferredAdd {
		DeferredAdd *next = nullptr;
		String text;
		int id = -1; // -1: an automatic ID
		BitmapID icon = INVALID_BITMAP_ID;
		bool separator = false; // nothing else counts then
		int shortcut = 0;
		bool shortcut_active = false;
	};

private:
	ButtonSkinKind skin_kind;
	int menu_height; // the least height the menu opens at
	// Owned; made by the first set_in_window as a child window of the
	// button's window, which frees it when it ends before the button does
	// (the button was outside its tree of frames); the watch then forgets it.
	GoneWatch<PopUpMenu> menu;
	int width = 0; // the size last given to resize
	int height = 0;
	DeferredAdd *deferred = nullptr; // in the order of adding
	DeferredAdd *deferred_tail = nullptr;
	LifeWatch life; // over each click and each choice

	void defer(DeferredAdd *p_add);
	void free_deferred();
	// Adds to the menu, when there is one, and to the record.
	void record(const DeferredAdd &p_add);
	void add_to_menu(const DeferredAdd &p_add);
	// A menu in the button's window, filled from the record, unless there
	// is one or the button has no window.
	void make_menu();

protected:
	// The box's handler of the menu's selected_id_signal, called with the ID
	// of each item chosen, after the menu has hidden itself. Set by the
	// box's constructor.
	Method1<int> choice;

	PopUpMenu *get_menu() const { return menu; }
	// Emits p_signal with the chosen ID, then hides the menu, unless a
	// handler destroyed the box.
	void announce(Signal<Method1<int>> &p_signal, int p_id);
	// The first recorded item (never a separator) with that ID; null when
	// none. What the box shows without a menu.
	const DeferredAdd *find_deferred(int p_id) const;
	DropDownButton(const String &p_text, BitmapID p_icon, ButtonSkinKind p_kind, int p_menu_height);

public:
	Signal<Method> pre_show_signal; // a click is about to open the menu

	// With p_id -1 the item takes the menu's next automatic ID.
	void add_item(const String &p_text, int p_id = -1, int p_shortcut = 0, bool p_shortcut_active = true);
	void add_item(BitmapID p_icon, const String &p_text = String(), int p_id = -1, int p_shortcut = 0, bool p_shortcut_active = true);
	void add_separator();
	// Empties the menu and the recorded additions; the button's own text and
	// icon stay.
	void clear();

	const StyleBox &stylebox(int p_index) override;
	// Every font asked for is the kind's.
	FontID font(int p_index) override;
	BitmapID bitmap(int p_index) override;
	int constant(int p_index) override;
	const Color &color(int p_index) override;
	void set_in_window() override;
	void resize(const Point &p_new_size) override;
	void pressed() override;

	~DropDownButton() override;
};

} // namespace GUI
