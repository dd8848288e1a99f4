/*
 * Keeps a linked record of menu additions and builds the pop-up from it. Each addition goes
 * through record, which feeds the live menu and the list; make_menu, reached from placement and
 * from a click, replays that list through the same add_to_menu, so both routes treat an item
 * alike. The look comes from Button, asked for the kind's entries. Handlers of the signals may
 * destroy the button, so pressed and announce look at life before they touch a member again.
 */
#include "gui/widgets/drop_down_button.h"

#include "gui/base/skin.h"
#include "gui/widgets/popup_menu.h"

namespace GUI {

// ---- Filling ----

void DropDownButton::defer(DeferredAdd *p_add) {
	// The tail makes adding at the end one step and keeps the order the replay depends on. The
	// list owns the node from here.
	if (deferred_tail)
		deferred_tail->next = p_add;
	else
		deferred = p_add;
	deferred_tail = p_add;
}

void DropDownButton::free_deferred() {
	while (deferred) {
		DeferredAdd *next = deferred->next;
		pool_delete(deferred);
		deferred = next;
	}
	// Left set, the tail would have the next defer write into a freed node.
	deferred_tail = nullptr;
}

const DropDownButton::DeferredAdd *DropDownButton::find_deferred(int p_id) const {
	for (const DeferredAdd *add = deferred; add; add = add->next) {
		// A separator also carries id -1, so without this test a search for -1 could return one.
		if (!add->separator && add->id == p_id)
			return add;
	}
	return nullptr;
}

void DropDownButton::add_item(const String &p_text, int p_id, int p_shortcut, bool p_shortcut_active) {
	add_item(INVALID_BITMAP_ID, p_text, p_id, p_shortcut, p_shortcut_active);
}

void DropDownButton::add_item(BitmapID p_icon, const String &p_text, int p_id, int p_shortcut, bool p_shortcut_active) {
	DeferredAdd add;
	add.text = p_text;
	add.id = p_id;
	add.icon = p_icon;
	add.shortcut = p_shortcut;
	add.shortcut_active = p_shortcut_active;
	record(add);
}

void DropDownButton::add_separator() {
	DeferredAdd add;
	add.separator = true;
	record(add);
}

void DropDownButton::record(const DeferredAdd &p_add) {
	if (menu)
		add_to_menu(p_add);
	// A record the pool refused (it has reported) leaves the item out of
	// later menus only.
	DeferredAdd *kept = pool_new(DeferredAdd);
	if (!kept)
		return;
	*kept = p_add;
	defer(kept);
}

void DropDownButton::add_to_menu(const DeferredAdd &p_add) {
	// An id of -1 picks the overloads without an ID, which leave the numbering to the menu; passed
	// on, it would be taken as the item's ID.
	if (p_add.separator)
		menu->add_separator();
	else if (p_add.icon == INVALID_BITMAP_ID && p_add.id == -1)
		menu->add_item(p_add.text, nullptr, p_add.shortcut, p_add.shortcut_active);
	else if (p_add.icon == INVALID_BITMAP_ID)
		menu->add_item(p_add.text, p_add.id, nullptr, p_add.shortcut, p_add.shortcut_active);
	else if (p_add.id == -1)
		menu->add_item(p_add.icon, p_add.text, nullptr, p_add.shortcut, p_add.shortcut_active);
	else
		menu->add_item(p_add.icon, p_add.text, p_add.id, nullptr, p_add.shortcut, p_add.shortcut_active);
}

void DropDownButton::clear() {
	// Both are emptied together: a record left behind would bring the old items back in the next
	// menu.
	if (menu)
		menu->clear();
	free_deferred();
}

// ---- The look: the button's algorithm over the kind's entries ----

const StyleBox &DropDownButton::stylebox(int p_index) {
	return Button::stylebox(translate_button_stylebox(p_index, skin_kind));
}

FontID DropDownButton::font(int p_index) {
	return Button::font(skin_kind == BUTTON_SKIN_OPTION_BOX ? FONT_OPTIONBOX : FONT_MENUBOX);
}

BitmapID DropDownButton::bitmap(int p_index) {
	return Button::bitmap(translate_button_bitmap(p_index, skin_kind));
}

int DropDownButton::constant(int p_index) {
	// No check box and a text at the left, whatever the skin says.
	if (p_index == C_BUTTON_HAS_CHECKBOX || p_index == C_BUTTON_LABEL_ALIGN_CENTER || p_index == C_BUTTON_CHECKBOX_SIZE)
		return 0;
	return Button::constant(translate_button_constant(p_index, skin_kind));
}

const Color &DropDownButton::color(int p_index) {
	return Button::color(translate_button_color(p_index, skin_kind));
}

// ---- The menu ----

void DropDownButton::make_menu() {
	if (menu || !get_window())
		return;
	menu = pool_new(PopUpMenu(get_window()));
	if (!menu)
		return; // the record waits on
	menu->make_part();
	// choice has to be set by now, which is why the box's constructor does it, before any
	// placement.
	menu->selected_id_signal.connect(choice);
	// Automatic IDs come out as they did: the record starts at the last
	// clear, as the menu's count does.
	for (const DeferredAdd *add = deferred; add; add = add->next)
		add_to_menu(*add);
}

void DropDownButton::set_in_window() {
	// Once: another menu for each placement would leave the older ones behind.
	make_menu();
}

void DropDownButton::announce(Signal<Method1<int>> &p_signal, int p_id) {
	LifeWatch::Scope alive(life);
	p_signal.call(p_id);
	// Tested again after the call, as a handler may have ended the window that held the menu.
	if (!alive.is_dead() && menu)
		menu->hide();
}

void DropDownButton::resize(const Point &p_new_size) {
	width = p_new_size.x;
	height = p_new_size.y;
}

void DropDownButton::pressed() {
	LifeWatch::Scope alive(life);
	pre_show_signal.call();
	if (alive.is_dead())
		return;
	// Made again here if the earlier menu went with its window; without a window there is still
	// none, and the click opens nothing.
	make_menu();
	if (!menu)
		return;
	menu->set_size(Point(width, menu_height));
	// A button at (10, 20) that is 24 high opens its menu at (10, 44).
	menu->popup(get_global_pos() + Point(0, height));
}

DropDownButton::DropDownButton(const String &p_text, BitmapID p_icon, ButtonSkinKind p_kind, int p_menu_height) :
		Button(p_text, p_icon),
		skin_kind(p_kind),
		menu_height(p_menu_height) {
}

DropDownButton::~DropDownButton() {
	if (menu)
		pool_delete(menu.get());
	free_deferred();
}

} // namespace GUI
