// PopUpMenu: a popup window listing items - plain items, check items and
// separators - top to bottom in the order they were added. The caller fills
// it (often from pre_show_signal), opens it with popup, and learns the
// choice from signals carrying the item's ID, and in a second signal the
// caller's userdata pointer. Option boxes, menu boxes and combo boxes drop
// one down.
//
// Every item is a MenuButton, so clicks, hover, Tab, the arrows and Space
// behave as for buttons in a popup window: a press outside or Escape cancels
// the menu (popup_cancel_signal), and a choice hides it before anything is
// announced:
//
//   item click -> MenuButton::pressed() -> item_pressed_signal -> the menu:
//     hide, selected_id_userdata_signal(ID, userdata), selected_id_signal(ID)
//   then the item's pressed_signal, with the methods the method forms connected
//   (check items: the same through item_toggled_signal, with the new state)
//
// IDs need not be unique: a lookup by ID finds the item added last. Items
// added without an ID take the one after the last ID given. A handler of
// the choice signals may clear or destroy the menu: the choice ends at once.
//
// The forms that take an icon take it first: an int icon and an int ID would
// otherwise give two forms the same parameters.
#pragma once

#include "gui/base/life_watch.h"
#include "gui/base/window.h"

namespace GUI {

class MenuButton;
class VBoxContainer;

class PopUpMenu : public Window {
	VBoxContainer *item_box = nullptr; // in the root box; null when the pool refused it
	VBoxContainer *root_box = nullptr; // the root frame
	int next_id = 0; // for the next item added without an ID
	LifeWatch life; // over each announcement of a choice

	// Makes the item, puts it last and gives it its fields; null when the
	// pool refused it.
	MenuButton *add_menu_item(const String &p_text, BitmapID p_icon, bool p_check, int p_id, void *p_userdata, int p_shortcut, bool p_shortcut_active);
	int take_id(int p_id);
	void copy_background();
	MenuButton *find_item(int p_id);
	void item_pressed(MenuButton *p_item);
	void item_toggled(MenuButton *p_item, bool p_checked);
	// Shows the menu with no item focused.
	void open();

public:
	Signal<Method2<int, void *>> selected_id_userdata_signal;
	Signal<Method3<int, bool, void *>> checked_id_userdata_signal;
	Signal<Method1<int>> selected_id_signal;
	Signal<Method2<int, bool>> checked_id_signal;
	Signal<Method> pre_show_signal; // popup is about to show the menu

	// With an explicit ID, or with the next automatic one.
	void add_item(const String &p_text, int p_id, void *p_userdata, int p_shortcut, bool p_shortcut_active);
	void add_item(const String &p_text, void *p_userdata, int p_shortcut, bool p_shortcut_active);
	void add_item(BitmapID p_icon, const String &p_text, int p_id, void *p_userdata, int p_shortcut, bool p_shortcut_active);
	void add_item(BitmapID p_icon, const String &p_text, void *p_userdata, int p_shortcut, bool p_shortcut_active);
	// p_method runs on the item's pressed_signal, after the menu's signals.
	void add_item(const String &p_text, const Method &p_method, int p_shortcut, bool p_shortcut_active);
	void add_item(BitmapID p_icon, const String &p_text, const Method &p_method, int p_shortcut, bool p_shortcut_active);
	// The same without a shortcut.
	void add_item(const String &p_text, int p_id, void *p_userdata);
	void add_item(const String &p_text, void *p_userdata);
	void add_item(BitmapID p_icon, const String &p_text, int p_id, void *p_userdata);
	void add_item(BitmapID p_icon, const String &p_text, void *p_userdata);
	void add_item(const String &p_text, const Method &p_method);
	void add_item(BitmapID p_icon, const String &p_text, const Method &p_method);

	// Items that toggle, starting checked or not; p_method runs with the
	// new state on the item's toggled_signal, after the menu's signals.
	void add_check_item(const String &p_text, int p_id, bool p_checked, void *p_userdata);
	void add_check_item(const String &p_text, bool p_checked, void *p_userdata);
	void add_check_item(BitmapID p_icon, const String &p_text, int p_id, bool p_checked, void *p_userdata);
	void add_check_item(BitmapID p_icon, const String &p_text, bool p_checked, void *p_userdata);
	void add_check_item(const String &p_text, const Method1<bool> &p_method, bool p_checked);
	void add_check_item(BitmapID p_icon, const String &p_text, const Method1<bool> &p_method, bool p_checked);

	void add_separator();
	// Destroys every item and separator; the window shrinks to its empty
	// minimum, the spacing goes back to the skin's and IDs start at 0 again.
	void clear();

	// Announce, then show: also on a visible menu, whose handlers may
	// refill it. No item has the focus afterwards.
	void popup();
	// At p_pos in the parent window, pushed onto the display if it would
	// stick out.
	void popup(const Point &p_pos);

	// For an ID no item has: false, "", -1 and null.
	bool is_item_checked(int p_id);
	String get_item_text(int p_id);
	// The item's icon, else the skin's default button icon, else -1.
	BitmapID get_item_icon(int p_id);
	void *get_item_userdata(int p_id);
	bool has_ID(int p_id);

	// Takes the skin's menu background again; the items are left alone.
	void skin_changed() override;

	// A hidden popup of p_parent. Without a skin to copy the background from
	// (or a root to reach one), the root box keeps the popup background.
	explicit PopUpMenu(Window *p_parent);
	~PopUpMenu() override;
};

} // namespace GUI
