// ButtonGroup: radio buttons. The buttons of a group are toggle buttons, and
// whichever is clicked becomes the only pressed one; the group announces the
// index of the new current button (its place in the order of add_button).
//
// The group is no frame and owns no button: it keeps one ButtonList entry per
// button, which listens to the button's clicks and to its destruction. A
// button destroyed while grouped takes its entry with it, silently, as
// remove would: the later buttons move down one place.
//
// A click runs, in this order: the button flips its state, its pressed hook
// and pressed_signal, which reaches the group: every toggle button of the
// group is set (the clicked one pressed) and current_button_changed_signal
// is emitted; then the button's toggled hook and toggled_signal(true).
#pragma once

#include "gui/base/life_watch.h"
#include "types/signals/signals.h"

namespace GUI {

class BaseButton;

class ButtonGroup : public SignalTarget {
public:
	class ButtonList : public SignalTarget {
		friend class ButtonGroup;

		ButtonGroup *group;

		void button_deleted();

	public:
		ButtonList *next = nullptr; // null at the end
		BaseButton *button; // not owned
		Signal<Method1<ButtonList *>> activated_signal;

		// Emits activated_signal with this entry.
		void activated();

		ButtonList(ButtonGroup *p_group, BaseButton *p_button);
	};

private:
	ButtonList *first = nullptr; // owned, in the order of add_button
	bool updating = false; // set_current is running: nested calls are ignored
	LifeWatch life; // over the announcement, whose handlers may destroy the group

	void activation(ButtonList *p_entry);
	// Unlinks and frees the entry; nothing is emitted.
	void drop(ButtonList *p_entry);

	ButtonGroup(const ButtonGroup &) = delete;
	ButtonGroup &operator=(const ButtonGroup &) = delete;

public:
	Signal<Method1<int>> current_button_changed_signal;

	// Appends the button in toggle mode; the first one added is pressed.
	// Emits nothing. A button added twice has two entries.
	void add_button(BaseButton *p_button);
	// Every entry of the button goes; its state stays. Emits nothing.
	void remove(BaseButton *p_button);
	// Every entry goes, head first; the buttons keep their states.
	void clear();
	// Presses the toggle button at p_index, releases the others and
	// announces p_index, which may name no button (then every one is
	// released). Nested calls, from the announcement, are ignored.
	void set_current(int p_index);
	// The first pressed button's index; -1 when none is.
	int get_current() const;

	ButtonGroup() {}
	~ButtonGroup();
};

} // namespace GUI
