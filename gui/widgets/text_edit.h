// TextEdit: the multi-line text area. It holds rows of text with a cursor
// (a row and a column), scrolls vertically through the range it owns - a
// scroll bar given the same range moves with it - and sideways by pixels so
// that the cursor stays in view. It has no selection. Optionally it is
// read-only, limits the number of characters (each row break counts as
// one) and wraps a row while typing once it is wider than the area.
//
// Every edit is made of steps - insert text, break the row, backspace,
// delete - and each step that changes the text emits text_changed_signal
// once. The cursor keeps a pixel column (cursor x) when it moves up and
// down, so it comes back to where it was after crossing a short row.
//
// What must stay true: there is always at least one row; the row lies in
// 0..row count - 1 and the column in 0..the row's length; the first visible
// line is the owned range's value whenever the view is adjusted.
//
// A paste of many rows into the middle of a long row does not carry the
// rest of that row from row to row: the rest is set aside while the rows
// are inserted and put back at the end, with the same result. Handlers of
// text_changed_signal that run meanwhile see the text without that rest;
// anything they call on the area (get_text included) puts it back first.
//
// A handler may destroy the area: the edit in progress ends at once.
#pragma once

#include "gui/base/life_watch.h"
#include "gui/widgets/range_owner.h"
#include "gui/widgets/text_lines.h"

namespace GUI {

class TextEdit : public RangeOwner {
	int cursor_x = 0; // pixels: the column's place, kept across rows
	int column = 0; // 0..the row's length
	int row = 0; // 0..row count - 1
	int h_scroll = 0; // pixels, never negative
	int first_visible_line = 0;
	int max_chars = 0; // below 1: no limit
	bool readonly = false;
	Point size; // as last resized
	TextLines lines; // at least one row, but for a pool that refused the first
	bool row_guard = false; // set_row is running
	bool wrap = false;
	// While the view writes the range, what the range reports back.
	int range_sync_depth = 0;
	// The part of the cursor's row after the cursor, set aside during a
	// paste; its width in pixels once measured, else -1.
	bool paste_tail_set = false;
	String paste_tail;
	Sint64 paste_tail_width = -1;
	LifeWatch life; // over each emission of text_changed_signal and each write of the range

	int get_line_count() const;
	// The font's height plus the spacing, at least 1 however the font and
	// the skin are set.
	int get_line_height(Painter *p_painter);
	int get_visible_lines(Painter *p_painter);
	// The pixels before column p_column of p_line.
	int column_to_pixels(Painter *p_painter, const String &p_line, int p_column);
	// The first column at which the pixels before it reach p_x; the length
	// when they never do.
	int pixels_to_column(Painter *p_painter, const String &p_line, int p_x);
	// Characters, with one for each row break.
	Sint64 get_total_length() const;
	// p_text cut to what the limit leaves room for.
	String cut_to_room(const String &p_text) const;

	// Each writes the range, whose handlers may destroy the area: false
	// when they did, and the caller then touches nothing of it.
	bool move_to_col(int p_col);
	bool move_to_row(int p_row);
	bool adjust_view();
	// Emits text_changed_signal; false when a handler destroyed the area.
	bool emit_changed();
	// The editing steps; each emits when it changes the text, and returns
	// false when the area did not survive it.
	bool insert_step(const String &p_text);
	bool wrap_row();
	bool newline_step(bool *r_done = nullptr);
	bool backspace_step();
	bool delete_step();
	// append_at_cursor; false when the area did not survive it.
	bool paste(const String &p_text);
	// Puts the part set aside by a paste back in its row.
	void restore_paste_tail();
	// The cursor back inside the text after rows were removed.
	void fit_cursor();

public:
	Signal<Method> text_changed_signal;

	// Kept for scripts; they do nothing.
	void delete_char();
	void delete_line();
	// Replaces the text, the cursor and view at the start.
	void set_text(const String &p_text);
	// Every row followed by a line feed.
	String get_text();
	// The row, or an empty text outside 0..row count - 1.
	String get_line(int p_line);
	// Ignored: the spacing is the skin's. Always 0.
	void set_line_spacing(int p_spacing);
	int get_line_spacing() const;
	// Clamped to the row.
	void set_col(int p_col);
	// Clamped to the rows; the column follows the cursor's pixel column.
	void set_row(int p_row);
	int get_col() const;
	int get_row() const;
	void set_readonly(bool p_readonly);
	// Below 1 means no limit.
	void set_max_chars(int p_max);
	void set_wrap(bool p_wrap);
	// Inserts at the cursor, cut to the limit; "\r" is dropped and "\n"
	// breaks the row.
	void append_at_cursor(const String &p_text);
	// One empty row, silently.
	void clear();

	void resize(const Point &p_new_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) override;
	void value_changed(double p_value) override;
	Point get_minimum_size_internal() override;

	TextEdit();
	~TextEdit() override;
};

} // namespace GUI
