// List: a scrollable column of text items with single or multiple
// selection, an optional number before every item, keyboard moves, type-ahead
// search and in-place editing in a small popup line edit.
//
// It is a RangeOwner: the range counts the items (max), its value is the
// first row shown and its page the rows that fit, so a scroll bar given the
// same range scrolls the list. The list writes the first row into the range
// and takes back what the range keeps, so a value the range clamps wins.
//
// Selection: in single mode selecting an item deselects every other one and
// emits selected_signal; in multi mode items are added to the selection and
// selection_changed_signal follows every change. The keyboard moves the
// first selected item in single mode and a separate cursor in multi mode.
//
// Typing characters searches: the first item whose text, without blanks at
// its ends, begins with what was typed (letters without regard to case) is
// selected, and each key typed within 1.5 s of the last match extends the
// prefix. A search key is never reported as used, so it goes on to the
// window. The search timer dies with the list.
//
// The editor popup is made on the first placement in a window and deleted
// with the list (or with that window, when it ends first: the next
// placement makes another); an editable list opens it over a row on Enter or on a click
// on a selected item, and Enter in it writes the text back. The edit follows
// its item when items are added or erased before it; an erase of the item
// itself or a clear ends it, with no write and no signal.
//
// Without a range the list draws its background only and ignores input.
// A signal handler may destroy the list: what emitted stops at once.
#pragma once

#include "gui/base/life_watch.h"
#include "gui/base/timer.h"
#include "gui/base/window.h"
#include "gui/containers/box_container.h"
#include "gui/widgets/list_items.h"
#include "gui/widgets/range_owner.h"

namespace GUI {

class LineEdit;
class Window;

// The editor popup's root frame: a vertical box with nothing of its own.
class VBC : public VBoxContainer {};

class List : public RangeOwner {
	// The measures every operation works with, from the skin.
	struct Geometry {
		int margin_left = 0;
		int margin_top = 0;
		int margin_right = 0;
		int margin_bottom = 0;
		int row_height = 0; // 0 outside a window
		int visible_rows = 0; // whole rows that fit, never negative
		int inner_width = 0; // between the side margins
	};

	int cursor = 0; // multi mode's keyboard cursor; may lie past the last item
	int scroll = 0; // the first row shown
	ListItems items;
	bool multi_mode = false;
	Point size; // as last resized
	bool editable = false;
	bool cursor_hint = false;
	int hint_pos = -1; // the row under the mouse, with cursor_hint
	int number_elements = -1; // below 0: no numbers; else the first item's number
	int number_min_integers = 0; // numbers are padded with "0" to this many digits
	int max_string_length = 128;
	// Owned; a child window of the list's window, which frees it when it
	// ends before the list does (the list was outside its tree):
	// editor_window_gone then forgets it and its line edit.
	GoneWatch<Window> editor_window{ nullptr, Method(this, &List::editor_window_gone) };
	LineEdit *editor = nullptr; // in editor_window
	int edit_index = -1; // the item the editor writes to; -1 while no edit is open
	bool incremental_search = true;
	TimerID search_timer = INVALID_TIMER_ID;
	Timer *search_timer_owner = nullptr; // the timer search_timer runs on, kept should the list leave its window
	String search_string;
	LifeWatch life; // over every emission

	Geometry get_geometry();
	// The row under a local y; -1 for none.
	int get_row_at(const Geometry &p_geometry, int p_y) const;
	// The item's text as drawn: its number first when numbering is on.
	String get_shown_text(int p_index) const;
	// Both move the range, whose handlers may destroy the list: false when
	// they did, and the caller then touches nothing of it.
	bool set_scroll(int p_scroll);
	bool ensure_visible(const Geometry &p_geometry, int p_pos);
	// The keyboard's position: the cursor in multi mode, the first selected
	// item in single mode.
	int get_position() const;
	// Moves the position to p_pos; a move towards the end scrolls when it
	// leaves the rows shown below, one towards the start when it leaves them
	// above. False when a handler destroyed the list.
	bool move_to(int p_pos, bool p_towards_end);
	// True when the list survived the emission.
	bool emit(Signal<Method> &p_signal);
	bool emit(Signal<Method1<int>> &p_signal, int p_value);
	bool set_selected(int p_index, bool p_selected, bool p_clear);
	bool toggle(int p_index);
	void search(String::CharType p_char);
	void search_timeout();
	void start_editing(int p_index);
	void edit_committed(String p_text);
	void editor_window_gone();
	// Hides the editor: what was typed is dropped and no signal follows.
	void end_editing();

protected:
	// The editor popup and its line edit; null before the first placement.
	Window *get_editor_window() const { return editor_window; }
	LineEdit *get_editor() const { return editor; }

public:
	Signal<Method1<int>> cursor_changed_signal; // multi mode's cursor moved
	Signal<Method1<int>> selected_signal;
	Signal<Method1<int>> activated_signal; // Enter or a double click
	Signal<Method2<int, String>> item_edited_signal; // after an edit: index, new text
	Signal<Method> selection_changed_signal; // multi mode
	Signal<Method> enter_pressed; // Enter, when not editing

	int get_size() const;
	// p_at 0 (or an empty list) puts it first, p_at k > 0 before the item
	// now at k, so that it gets index k; a negative p_at or one past the
	// end appends it.
	void add_string(const String &p_string, int p_at = -1);
	// Before the first item that compares greater without regard to case:
	// equal texts keep their order, the new one after them.
	void add_sorted_string(const String &p_string);
	// Empty for an index without an item.
	String get_string(int p_index) const;
	void set_string(int p_index, const String &p_string);
	// The first item of exactly that text; -1 when none.
	int find_string_index(const String &p_string) const;
	// No signal; a cursor at or after the item moves up with it. An edit
	// of the item ends.
	void erase(int p_index);
	void clear();

	// In single mode (or with p_clear) every other item is deselected.
	void select(int p_index, bool p_clear = false);
	void unselect(int p_index);
	bool is_selected(int p_index) const;
	int get_selection_size() const;
	// The index of the p_which-th selected item; -1 when none.
	int get_selected(int p_which = 0) const;
	String get_selected_string(int p_which = 0) const;
	void set_multi_mode(bool p_enable);
	// Multi mode: the cursor, scrolled into view (an index without an
	// item changes nothing). Single mode: selects the item.
	void set_cursor_pos(int p_pos);

	void set_editable(bool p_editable);
	void set_cursor_hint(bool p_enable);
	void set_incremental_search(bool p_enable);
	// Below 0 turns numbering off.
	void set_number_elements(int p_first);
	// 0..32; other values are ignored.
	void set_number_min_integers(int p_digits);
	// Above 0; other values are ignored. The editor takes it too.
	void set_max_string_length(int p_length);
	int get_max_string_length() const;
	// The height that shows every item.
	int get_min_total_height();

	void set_in_window() override;
	void resize(const Point &p_new_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	void mouse_doubleclick(const Point &p_pos, int p_modifier_mask) override;
	void mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) override;
	String get_type() override;
	Point get_minimum_size_internal() override;
	void value_changed(double p_value) override;
	void range_ptr_changed() override;

	List();
	~List() override;
};

} // namespace GUI
