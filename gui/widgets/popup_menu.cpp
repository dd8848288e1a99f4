/*
 * Fills a popup window with buttons and turns a press on one into signals carrying its ID. The
 * item forms end in add_menu_item(), which puts a button into item_box and connects it to
 * item_pressed() or item_toggled(). item_box lies inside root_box and is null when it could not be
 * made, so adding and lookups check it first. Signal handlers may destroy the menu, so a LifeWatch
 * scope is opened before the first signal and asked before the menu is used again.
 */
#include "gui/widgets/popup_menu.h"

#include "gui/base/skin.h"
#include "gui/containers/box_container.h"
#include "gui/widgets/button.h"
#include "gui/widgets/separator.h"

namespace GUI {

enum {
	ITEM_SPACING = 1, // between the items of a new menu; clear() leaves the skin's
};

// ---- Filling ----

int PopUpMenu::take_id(int p_id) {
	// Counted in 32 bits unsigned: after the largest id the next one wraps
	// to the smallest, never into undefined behaviour.
	next_id = int(Uint32(p_id) + 1u);
	// An explicit 7 makes the next automatic ID 8. take_id(next_id) hands out the current value,
	// since the parameter is a copy made before the step.
	return p_id;
}

// The callers run take_id() while passing the arguments, so an ID is used up even when no item
// comes of it.
MenuButton *PopUpMenu::add_menu_item(const String &p_text, BitmapID p_icon, bool p_check, int p_id, void *p_userdata, int p_shortcut, bool p_shortcut_active) {
	if (!item_box)
		return nullptr;
	MenuButton *item = pool_new(MenuButton(p_text, p_icon, p_check));
	if (!item)
		return nullptr;
	// An item the box did not take has no owner yet, so it is deleted here.
	if (!item_box->add_frame(item, 0)) {
		pool_delete(item);
		return nullptr;
	}
	item->set_id(p_id);
	item->set_userdata(p_userdata);
	item->set_shurtcut(p_shortcut, p_shortcut_active);
	item->check_minimum_size();
	item->update();
	item_box->adjust_minimum_size();
	// Just one of the two signals is connected, so a choice hides the menu and announces itself
	// once.
	if (p_check)
		item->item_toggled_signal.connect(Method2<MenuButton *, bool>(this, &PopUpMenu::item_toggled));
	else
		item->item_pressed_signal.connect(Method1<MenuButton *>(this, &PopUpMenu::item_pressed));
	return item;
}

void PopUpMenu::add_item(const String &p_text, int p_id, void *p_userdata, int p_shortcut, bool p_shortcut_active) {
	add_menu_item(p_text, INVALID_BITMAP_ID, false, take_id(p_id), p_userdata, p_shortcut, p_shortcut_active);
}

void PopUpMenu::add_item(const String &p_text, void *p_userdata, int p_shortcut, bool p_shortcut_active) {
	// Passing next_id both uses the automatic ID and moves it on.
	add_menu_item(p_text, INVALID_BITMAP_ID, false, take_id(next_id), p_userdata, p_shortcut, p_shortcut_active);
}

void PopUpMenu::add_item(BitmapID p_icon, const String &p_text, int p_id, void *p_userdata, int p_shortcut, bool p_shortcut_active) {
	add_menu_item(p_text, p_icon, false, take_id(p_id), p_userdata, p_shortcut, p_shortcut_active);
}

void PopUpMenu::add_item(BitmapID p_icon, const String &p_text, void *p_userdata, int p_shortcut, bool p_shortcut_active) {
	add_menu_item(p_text, p_icon, false, take_id(next_id), p_userdata, p_shortcut, p_shortcut_active);
}

void PopUpMenu::add_item(const String &p_text, const Method &p_method, int p_shortcut, bool p_shortcut_active) {
	// The forms without an icon pass INVALID_BITMAP_ID, and those without a shortcut pass 0 and
	// false, so they share one path.
	add_item(INVALID_BITMAP_ID, p_text, p_method, p_shortcut, p_shortcut_active);
}

void PopUpMenu::add_item(BitmapID p_icon, const String &p_text, const Method &p_method, int p_shortcut, bool p_shortcut_active) {
	MenuButton *item = add_menu_item(p_text, p_icon, false, take_id(next_id), nullptr, p_shortcut, p_shortcut_active);
	// The method goes on the button's own signal, separate from the menu's, and the item carries
	// no userdata. A refused item leaves nothing to connect.
	if (item)
		item->pressed_signal.connect(p_method);
}

void PopUpMenu::add_item(const String &p_text, int p_id, void *p_userdata) {
	add_item(p_text, p_id, p_userdata, 0, false);
}

void PopUpMenu::add_item(const String &p_text, void *p_userdata) {
	add_item(p_text, p_userdata, 0, false);
}

void PopUpMenu::add_item(BitmapID p_icon, const String &p_text, int p_id, void *p_userdata) {
	add_item(p_icon, p_text, p_id, p_userdata, 0, false);
}

void PopUpMenu::add_item(BitmapID p_icon, const String &p_text, void *p_userdata) {
	add_item(p_icon, p_text, p_userdata, 0, false);
}

void PopUpMenu::add_item(const String &p_text, const Method &p_method) {
	add_item(INVALID_BITMAP_ID, p_text, p_method, 0, false);
}

void PopUpMenu::add_item(BitmapID p_icon, const String &p_text, const Method &p_method) {
	add_item(p_icon, p_text, p_method, 0, false);
}

void PopUpMenu::add_check_item(const String &p_text, int p_id, bool p_checked, void *p_userdata) {
	add_check_item(INVALID_BITMAP_ID, p_text, p_id, p_checked, p_userdata);
}

void PopUpMenu::add_check_item(const String &p_text, bool p_checked, void *p_userdata) {
	// next_id goes on as if it were explicit; the form called last steps it through take_id().
	add_check_item(INVALID_BITMAP_ID, p_text, next_id, p_checked, p_userdata);
}

void PopUpMenu::add_check_item(BitmapID p_icon, const String &p_text, int p_id, bool p_checked, void *p_userdata) {
	MenuButton *item = add_menu_item(p_text, p_icon, true, take_id(p_id), p_userdata, 0, false);
	if (item)
		item->set_checked(p_checked);
}

void PopUpMenu::add_check_item(BitmapID p_icon, const String &p_text, bool p_checked, void *p_userdata) {
	add_check_item(p_icon, p_text, next_id, p_checked, p_userdata);
}

void PopUpMenu::add_check_item(const String &p_text, const Method1<bool> &p_method, bool p_checked) {
	add_check_item(INVALID_BITMAP_ID, p_text, p_method, p_checked);
}

void PopUpMenu::add_check_item(BitmapID p_icon, const String &p_text, const Method1<bool> &p_method, bool p_checked) {
	MenuButton *item = add_menu_item(p_text, p_icon, true, take_id(next_id), nullptr, 0, false);
	if (!item)
		return;
	// The starting state is set before p_method is connected, so setting it cannot reach the
	// method.
	item->set_checked(p_checked);
	item->toggled_signal.connect(p_method);
}

void PopUpMenu::add_separator() {
	if (!item_box)
		return;
	HSeparator *separator = pool_new(HSeparator);
	// As with items, a separator the box did not take is deleted here.
	if (separator && !item_box->add_frame(separator, 0))
		pool_delete(separator);
}

void PopUpMenu::clear() {
	if (!root_box)
		return;
	if (item_box)
		pool_delete(item_box); // its items go with it, and it leaves the root box
	// A fresh box replaces the old one in the same member. If it cannot be made or placed, the
	// member ends up null, and adding and lookups then do nothing.
	item_box = pool_new(VBoxContainer);
	if (item_box && !root_box->add_frame(item_box, 0)) {
		pool_delete(item_box);
		item_box = nullptr;
	}
	// The constructor's PartsOnExit is long gone by now, so the replacement box is marked as the
	// menu's own part here.
	if (item_box)
		item_box->make_part();
	// A request below the minimum, so that the window gives up the room its former items took.
	set_size(Point(1, 1));
	next_id = 0;
}

// ---- Showing ----

void PopUpMenu::open() {
	show();
	// show() focused the first item; a menu opens with none.
	if (get_focused_child())
		set_focus(nullptr);
}

void PopUpMenu::popup() {
	// The handlers run before the menu shows, so they can fill it; one that destroys it ends the
	// call here.
	LifeWatch::Scope alive(life);
	pre_show_signal.call();
	if (!alive.is_dead())
		open();
}

void PopUpMenu::popup(const Point &p_pos) {
	LifeWatch::Scope alive(life);
	pre_show_signal.call();
	if (alive.is_dead())
		return;
	// Placed after the handlers have run, when their items are in, and before the menu appears.
	set_pos(p_pos);
	open();
}

// ---- Choosing ----

void PopUpMenu::item_pressed(MenuButton *p_item) {
	// Read first: a handler may clear the menu, and the item with it.
	int id = p_item->get_id();
	void *userdata = p_item->get_userdata();
	LifeWatch::Scope alive(life);
	// Hidden before the signals, so a handler that opens this menu again does not see it closed
	// afterwards.
	hide();
	selected_id_userdata_signal.call(id, userdata);
	// The first signal's handlers may have destroyed the menu, and the second signal is a member
	// of it.
	if (!alive.is_dead())
		selected_id_signal.call(id);
}

void PopUpMenu::item_toggled(MenuButton *p_item, bool p_checked) {
	// Same order as in item_pressed(): ID and userdata are read while the item surely exists, then
	// the menu hides, then both signals go out with the new state.
	int id = p_item->get_id();
	void *userdata = p_item->get_userdata();
	LifeWatch::Scope alive(life);
	hide();
	checked_id_userdata_signal.call(id, p_checked, userdata);
	if (!alive.is_dead())
		checked_id_signal.call(id, p_checked);
}

// ---- Lookups ----

MenuButton *PopUpMenu::find_item(int p_id) {
	if (!item_box)
		return nullptr;
	// From the head: the item added last comes first.
	for (Container::ChildIterator it = item_box->first_child(); it.frame; it = item_box->next_child(it)) {
		// Separators share the box, and casting one to MenuButton would be undefined. The name
		// must match exactly, so a type that reports another name is passed over.
		if (it.frame->get_type() != "MenuButton")
			continue;
		MenuButton *item = static_cast<MenuButton *>(it.frame);
		if (item->get_id() == p_id)
			return item;
	}
	return nullptr;
}

bool PopUpMenu::is_item_checked(int p_id) {
	// With an ID used twice, this and the other lookups answer for the item added last.
	MenuButton *item = find_item(p_id);
	return item ? item->is_checked() : false;
}

String PopUpMenu::get_item_text(int p_id) {
	MenuButton *item = find_item(p_id);
	// Returned by value, so the text stays valid after the item is gone.
	return item ? item->get_text() : String();
}

BitmapID PopUpMenu::get_item_icon(int p_id) {
	MenuButton *item = find_item(p_id);
	return item ? item->get_icon() : INVALID_BITMAP_ID;
}

void *PopUpMenu::get_item_userdata(int p_id) {
	MenuButton *item = find_item(p_id);
	return item ? item->get_userdata() : nullptr;
}

bool PopUpMenu::has_ID(int p_id) {
	return find_item(p_id) != nullptr;
}

// ---- Life ----

void PopUpMenu::copy_background() {
	// A menu under a window without root or skin keeps the plain popup
	// background; a missing root was reported when the root box came in.
	Skin *skin = get_root() ? get_skin() : nullptr;
	if (root_box && skin)
		root_box->set_stylebox_override(skin->get_stylebox(SB_POPUP_MENU_BG));
}

void PopUpMenu::skin_changed() {
	// The override came from the skin in force when it was set, so a new skin needs it set again.
	copy_background();
}

PopUpMenu::PopUpMenu(Window *p_parent) :
		Window(p_parent, MODE_POPUP, SIZE_NORMAL) {
	// The items added later are the menu's users' to delete; these two boxes
	// are its own.
	PartsOnExit<Window> parts(this);
	root_box = pool_new(VBoxContainer);
	// Without a root box item_box stays null too, and the menu remains an empty window that
	// ignores added items.
	if (!root_box)
		return;
	set_root_frame(root_box);
	item_box = pool_new(VBoxContainer);
	if (item_box && !root_box->add_frame(item_box, 0)) {
		pool_delete(item_box);
		item_box = nullptr;
	}
	// Set just for this first box; the one clear() makes is left without it.
	if (item_box)
		item_box->set_separation(ITEM_SPACING);
	// Comes after the root box is stored, because copy_background() does nothing without one.
	copy_background();
}

PopUpMenu::~PopUpMenu() {
}

} // namespace GUI
