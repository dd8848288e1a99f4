/*
 * Keeps a set of toggle buttons exclusive through a linked list with one listening entry per
 * button. A click travels from the button's pressed_signal through its entry to activation, which
 * turns the entry into an index for set_current; that sets all the states and announces the index.
 * The current button is not stored but read back from the buttons.
 */
#include "gui/widgets/button_group.h"

#include "gui/widgets/base_button.h"

namespace GUI {

void ButtonGroup::ButtonList::activated() {
	activated_signal.call(this);
}

// drop frees this very entry, so nothing may follow the call.
void ButtonGroup::ButtonList::button_deleted() {
	// The entry goes while the button's deleted_signal emits; the signal
	// skips a receiver that dies under it.
	group->drop(this);
}

ButtonGroup::ButtonList::ButtonList(ButtonGroup *p_group, BaseButton *p_button) :
		group(p_group),
		button(p_button) {
}

void ButtonGroup::activation(ButtonList *p_entry) {
	if (updating)
		return;
	int index = 0;
	ButtonList *entry = first;
	for (; entry && entry != p_entry; entry = entry->next)
		index++;
	// Clicking the current button flips it off first; this presses it again, so a click cannot
	// leave the group without a choice.
	set_current(entry ? index : -1);
}

void ButtonGroup::drop(ButtonList *p_entry) {
	for (ButtonList **link = &first; *link; link = &(*link)->next) {
		if (*link == p_entry) {
			*link = p_entry->next;
			pool_delete(p_entry);
			return;
		}
	}
}

void ButtonGroup::add_button(BaseButton *p_button) {
	FAIL_IF(!p_button);
	ButtonList *entry = pool_new(ButtonList(this, p_button));
	if (!entry)
		return;
	p_button->pressed_signal.connect(Method(entry, &ButtonList::activated));
	p_button->deleted_signal.connect(Method(entry, &ButtonList::button_deleted));
	entry->activated_signal.connect(Method1<ButtonList *>(this, &ButtonGroup::activation));
	// Must come before set_pressed below, which does nothing outside toggle mode.
	p_button->set_toggle_mode(true);

	ButtonList **link = &first;
	while (*link)
		link = &(*link)->next;
	*link = entry;
	if (entry == first) {
		p_button->set_pressed(true);
		p_button->update();
	}
}

void ButtonGroup::remove(BaseButton *p_button) {
	ButtonList **link = &first;
	while (*link) {
		ButtonList *entry = *link;
		if (entry->button != p_button) {
			link = &entry->next;
			continue;
		}
		*link = entry->next;
		// The link stays put, as it already leads to the next entry; the search goes on for
		// duplicates.
		pool_delete(entry); // its connections go with it
	}
}

void ButtonGroup::clear() {
	while (first) {
		ButtonList *entry = first;
		first = entry->next;
		pool_delete(entry);
	}
}

void ButtonGroup::set_current(int p_index) {
	if (updating)
		return;
	updating = true;
	int i = 0;
	for (ButtonList *entry = first; entry; entry = entry->next, i++) {
		BaseButton *button = entry->button;
		if (!button->is_toggle_mode())
			continue; // still counted
		// An index outside the list, such as -1, matches no entry and releases them all.
		button->set_pressed(i == p_index);
		button->update();
	}
	LifeWatch::Scope alive(life);
	current_button_changed_signal.call(p_index);
	// If a handler destroyed the group, the flag is gone with it and must not be written.
	if (!alive.is_dead())
		updating = false;
}

int ButtonGroup::get_current() const {
	int i = 0;
	for (ButtonList *entry = first; entry; entry = entry->next, i++) {
		if (entry->button->is_pressed())
			return i;
	}
	return -1;
}

ButtonGroup::~ButtonGroup() {
	clear();
}

} // namespace GUI
