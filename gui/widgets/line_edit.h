// LineEdit: the one-line text field. It shows its text scrolled sideways so
// that the cursor stays in view, edits it from the keyboard (with Shift
// selecting, Ctrl+k/u cutting to either end and Ctrl+z taking back the last
// step) and the mouse (a press places the cursor, a drag selects), can draw
// every character as "*" for passwords, and tells its users through four
// signals. There is no clipboard: Ctrl+c does nothing, Ctrl+v and Ctrl+y
// only announce the unchanged text, Ctrl+x deletes the selection.
//
// What must stay true, whatever the text does: the cursor, the window
// position and every selection index lie in 0..length, and a selection is
// enabled exactly when its begin and end differ. The undo text holds one
// step: each editing step that records it overwrites it, and undoing does
// not swap it back.
//
// Characters are stored with their full 16-bit code, measured with the
// font's width of that code, and drawn with the glyph of its low 8 bits.
// A password field draws "*" glyphs but maps clicks and scrolls with the
// real characters' widths.
//
// A signal handler may destroy the field: each handler runs as the last
// step of what emits it.
#pragma once

#include "gui/base/widget.h"

namespace GUI {

class LineEdit : public Widget {
	Point size; // as last resized; its width drives scrolling
	bool editable = true;
	bool password;
	String undo_text; // the text before the last editing step
	String text;
	int cursor_pos = 0; // 0..length
	int window_pos = 0; // the first character shown, 0..length
	int max_length = 0; // below 1: no limit
	int selection_begin = 0; // the selected characters are begin..end - 1
	int selection_end = 0;
	int selection_anchor = 0; // the fixed end of a selection being made
	bool selection_enabled = false;
	bool selection_creating = false; // a mouse selection is being dragged
	bool shift_held = false; // the last handled key carried Shift

	// Removes the selected characters (recording the undo text) when there
	// are any, then clears the selection either way.
	void delete_selection();
	void clear_selection();
	// The selection between the anchor and the cursor.
	void select_to_cursor();
	// Pulls every selection index back into the text after it shrank.
	void fit_selection();
	// The cursor for a pointer at p_x, through set_cursor_pos.
	void place_cursor_at(int p_x);

public:
	Signal<Method1<String>> text_changed_signal;
	Signal<Method1<String>> text_enter_signal; // Enter, read-only fields too
	Signal<Method> lost_focus_signal; // the focus left, or the window hid
	Signal<Method> non_editable_clicked_signal; // a press on a read-only field

	// Selects the whole text when there is any.
	void select_all();
	// Removes the character before the cursor and announces the new text;
	// nothing at the start.
	void delete_char();
	// Replaces the text silently, cursor and view at the start. A text
	// longer than the limit is refused whole, leaving the field empty.
	void set_text(const String &p_text);
	String get_text() const;
	// Clamped to the text; scrolls so that the cursor is in view.
	void set_cursor_pos(int p_pos);
	int get_cursor_pos() const;
	// Below 1 means no limit. Once the limit is negative it stays so.
	void set_max_length(int p_length);
	int get_max_length() const;
	// Inserts at the cursor, which moves past the insertion, and records
	// the undo text. Refused whole (silently) when the text would pass the
	// limit. Announces nothing.
	void append_at_cursor(const String &p_text);
	// Empties the text, the undo text and the selection, silently.
	void clear();
	void set_editable(bool p_editable);

	void resize(const Point &p_new_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	void mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) override;
	void focus_leave() override;
	void window_hid() override;
	Point get_minimum_size_internal() override;

	LineEdit(const String &p_text = String(), bool p_pass = false);
};

} // namespace GUI
