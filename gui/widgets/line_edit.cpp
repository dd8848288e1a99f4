/*
 * Edits one line of text by key and mouse and draws the stretch of it that starts at window_pos.
 * Edits change text first and then bring the indices back inside it: fit_selection trims the
 * selection, set_cursor_pos clamps the cursor and scrolls the view after it. A selection runs from
 * selection_anchor, its fixed end, to the cursor, and select_to_cursor puts the two in order.
 * undo_text holds a single earlier text. Edits by key announce text_changed_signal as their last
 * step, since a handler may destroy the field; set_text, clear and append_at_cursor announce
 * nothing themselves.
 */
#include "gui/widgets/line_edit.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "os/keyboard.h"

namespace GUI {

void LineEdit::clear_selection() {
	// The anchor is reset too, so a caller starting a new selection sets it after this call, as
	// mouse_button does.
	selection_begin = 0;
	selection_end = 0;
	selection_anchor = 0;
	selection_enabled = false;
	selection_creating = false;
	shift_held = false;
	update();
}

void LineEdit::delete_selection() {
	if (selection_enabled) {
		undo_text = text;
		text.erase(selection_begin, selection_end - selection_begin);
		if (cursor_pos > text.length())
			cursor_pos = text.length();
		if (cursor_pos < window_pos)
			window_pos = cursor_pos;
	}
	clear_selection();
}

void LineEdit::select_to_cursor() {
	// With the anchor at 5 and the cursor at 2 the selection is 2 to 5, end excluded; with both at
	// 5 it is empty and switched off.
	selection_begin = selection_anchor < cursor_pos ? selection_anchor : cursor_pos;
	selection_end = selection_anchor < cursor_pos ? cursor_pos : selection_anchor;
	selection_enabled = selection_begin != selection_end;
}

// For use after the text may have shrunk: a selection of 2 to 6 in a text now 4 long becomes 2 to
// 4, and in one 2 long it is empty and goes off.
void LineEdit::fit_selection() {
	int length = text.length();
	if (selection_begin > length)
		selection_begin = length;
	if (selection_end > length)
		selection_end = length;
	if (selection_anchor > length)
		selection_anchor = length;
	selection_enabled = selection_enabled && selection_begin != selection_end;
}

void LineEdit::place_cursor_at(int p_x) {
	Painter *painter = get_window() ? get_painter() : nullptr;
	FontID edit_font = font(FONT_LINE_EDIT);
	Sint64 right = painter ? painter->get_stylebox_margin(stylebox(SB_LINE_EDIT_NORMAL), MARGIN_LEFT) : 0;
	right += constant(C_LINE_EDIT_MARGIN);
	int length = text.length();
	// A point right of the last character leaves the cursor at the end. The walk does not stop at
	// the visible edge, so dragging past it on the right scrolls the view through set_cursor_pos.
	int pos = length;
	for (int i = window_pos; i < length; i++) {
		int w = get_char_advance(painter, edit_font, text[i]);
		right += w;
		if (right > p_x) {
			// The nearer edge wins: for a character from 20 to 30, a click at 27 is 3 from the
			// right edge, under half of 10, and goes after it; a click at 22 goes before it.
			pos = right - p_x < w / 2 ? i + 1 : i;
			break;
		}
	}
	set_cursor_pos(pos);
}

void LineEdit::select_all() {
	if (text.empty())
		return;
	// The cursor stays where it is, so the view does not scroll.
	selection_begin = 0;
	selection_end = text.length();
	selection_enabled = true;
	update();
}

// Removes the character before the cursor. It does not record undo_text; key does that before
// calling.
void LineEdit::delete_char() {
	if (text.empty() || cursor_pos == 0)
		return;
	text.erase(cursor_pos - 1, 1);
	fit_selection();
	set_cursor_pos(cursor_pos - 1);
	text_changed_signal.call(text);
}

void LineEdit::set_text(const String &p_text) {
	// Emptying first means a text longer than max_length leaves the field empty rather than with
	// its old text.
	clear();
	append_at_cursor(p_text);
	update();
	cursor_pos = 0;
	window_pos = 0;
}

String LineEdit::get_text() const {
	return text;
}

void LineEdit::set_cursor_pos(int p_pos) {
	int length = text.length();
	cursor_pos = p_pos < 0 ? 0 : (p_pos > length ? length : p_pos);
	Painter *painter = get_window() ? get_painter() : nullptr; // reports a window without root
	if (!painter) {
		// Nothing can be measured yet; the resize handler calls again with the same cursor and so
		// works out the scroll once there is a painter.
		window_pos = cursor_pos;
		return;
	}
	if (window_pos > length)
		window_pos = length;
	if (cursor_pos < window_pos) {
		window_pos = cursor_pos;
	} else if (cursor_pos > window_pos) {
		const StyleBox &box = stylebox(SB_LINE_EDIT_NORMAL);
		Sint64 available = Sint64(size.x) - 2 * Sint64(constant(C_LINE_EDIT_MARGIN)) - painter->get_stylebox_margin(box, MARGIN_LEFT) -
				painter->get_stylebox_margin(box, MARGIN_RIGHT);
		if (available < 0)
			return;
		// Scroll on until what lies between the window position and the
		// cursor leaves a pixel for the cursor itself.
		FontID edit_font = font(FONT_LINE_EDIT);
		Sint64 width = 0;
		for (int i = window_pos; i < cursor_pos; i++)
			width += get_char_advance(painter, edit_font, text[i]);
		// With 50 pixels available, characters 10 wide and the cursor 5 characters on, the width
		// of 50 is too much: one character scrolls off and 40 remain.
		while (width >= available && window_pos < length) {
			width -= get_char_advance(painter, edit_font, text[window_pos]);
			window_pos++;
		}
	}
	update();
}

int LineEdit::get_cursor_pos() const {
	return cursor_pos;
}

void LineEdit::set_max_length(int p_length) {
	if (max_length < 0)
		return;
	max_length = p_length;
}

int LineEdit::get_max_length() const {
	return max_length;
}

void LineEdit::append_at_cursor(const String &p_text) {
	// An insertion that does not fit is refused whole, never cut: with a limit of 5, adding 3
	// characters to 3 does nothing. A limit below 1 is no limit.
	if (max_length >= 1 && Sint64(text.length()) + p_text.length() > max_length)
		return;
	undo_text = text;
	text.insert(cursor_pos, p_text);
	// A pool that cannot grow the text leaves it empty: the indices follow.
	fit_selection();
	set_cursor_pos(cursor_pos + p_text.length());
}

void LineEdit::clear() {
	cursor_pos = 0;
	window_pos = 0;
	// Dropped as well, so that an undo cannot bring back the text from before the clear.
	undo_text = String();
	text = String();
	// A selection left behind would name characters that are gone.
	clear_selection();
}

void LineEdit::set_editable(bool p_editable) {
	// Holds off only edits by key: set_text still works, which is how a ComboBox shows its choice
	// in a read-only field.
	editable = p_editable;
}

void LineEdit::resize(const Point &p_new_size) {
	size = p_new_size;
	// The cursor has not moved, but a narrower field may no longer show it.
	set_cursor_pos(cursor_pos);
}

void LineEdit::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter)
		return;
	const StyleBox &box = stylebox(SB_LINE_EDIT_NORMAL);
	painter->draw_stylebox(box, Point(), p_size);
	bool focused = has_focus();
	if (focused)
		painter->draw_stylebox(stylebox(SB_LINE_EDIT_FOCUS), Point(), p_size);

	// Places are worked out in 64 bits and held to the int's range where
	// they are drawn: the margin is the skin's, which a script may set to
	// anything.
	FontID edit_font = font(FONT_LINE_EDIT);
	Sint64 margin = constant(C_LINE_EDIT_MARGIN);
	Sint64 left = painter->get_stylebox_margin(box, MARGIN_LEFT);
	Sint64 top = painter->get_stylebox_margin(box, MARGIN_TOP);
	Sint64 area_x = left + margin;
	Sint64 area_width = p_size.x - left - painter->get_stylebox_margin(box, MARGIN_RIGHT) - 2 * margin;
	int inner_height = saturate(p_size.y - top - painter->get_stylebox_margin(box, MARGIN_BOTTOM) - 2 * margin);
	int font_height = painter->get_font_height(edit_font);
	int y = saturate(top + margin + (Sint64(inner_height) - font_height) / 2);
	int baseline = saturate(Sint64(y) + painter->get_font_ascent(edit_font));
	const Color &cursor_color = color(COLOR_LINE_EDIT_CURSOR);
	const String star("*");
	int star_width = password ? get_char_advance(painter, edit_font, '*') : 0;

	Sint64 x = area_x;
	int length = text.length();
	int i = window_pos;
	for (; i < length; i++) {
		String::CharType c = text[i];
		int w = password ? star_width : get_char_advance(painter, edit_font, c);
		// A character that would fit only in part is not drawn, and ends the line.
		if (x - area_x + w > area_width)
			break;
		bool selected = selection_enabled && i >= selection_begin && i < selection_end;
		if (selected)
			painter->draw_fill_rect(Point(saturate(x), y), Point(w, inner_height), color(COLOR_LINE_EDIT_SELECTION));
		// A character above 255 is drawn with the glyph of its low byte.
		painter->draw_text(edit_font, Point(saturate(x), baseline), password ? star : String(String::CharType(c & 0xFF)),
				color(selected ? COLOR_LINE_EDIT_FONT_SELECTED : COLOR_LINE_EDIT_FONT));
		if (i == cursor_pos && focused)
			painter->draw_fill_rect(Point(saturate(x), y), Point(1, inner_height), cursor_color);
		x += w;
	}
	// The loop draws the cursor in front of a character it has drawn; this one covers the cursor
	// at the end of the text, or before the first character left out.
	if (i == cursor_pos && focused)
		painter->draw_fill_rect(Point(saturate(x), y), Point(1, inner_height), cursor_color);
}

void LineEdit::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	if (p_button != BUTTON_LEFT)
		return;
	if (!p_pressed) {
		// A press inside an existing selection keeps it and starts no new one; the release then
		// drops it here.
		if (!selection_creating)
			clear_selection();
		selection_creating = false;
		return;
	}
	place_cursor_at(p_pos.x);
	if (!selection_enabled || cursor_pos < selection_begin || cursor_pos > selection_end) {
		clear_selection();
		selection_anchor = cursor_pos;
		selection_creating = true;
	}
	update();
	// Last, after the field's own state is settled: in a ComboBox this call opens the popup.
	if (!editable)
		non_editable_clicked_signal.call();
}

void LineEdit::mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask) {
	if (!(p_button_mask & BUTTON_MASK_LEFT) || !selection_creating)
		return;
	place_cursor_at(p_pos.x);
	select_to_cursor();
}

bool LineEdit::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) {
	if (!p_pressed)
		return false;
	// Shift is taken out so that Shift+Left still matches KEY_LEFT; other modifiers stay in and
	// make it a different code.
	unsigned long code = p_scancode | (unsigned long)(p_modifier_mask & ~KEY_MASK_SHIFT);
	bool shift = (p_modifier_mask & KEY_MASK_SHIFT) != 0;
	// The signal a key ends with, emitted after everything else so that its
	// handlers may do anything to the field, destroying it included.
	Signal<Method1<String>> *announce = nullptr;

	switch (code) {
		case KEY_RETURN:
			text_enter_signal.call(text);
			return true;
		case KEY_BACKSPACE:
		case KEY_DELETE:
			if (!editable)
				break;
			undo_text = text;
			delete_selection();
			if (code == KEY_DELETE) {
				if (cursor_pos >= text.length())
					break;
				// Delete is a step right and then a removal backwards: in "abc" with the cursor at
				// 1, it moves to 2, "b" goes and the cursor is back at 1.
				set_cursor_pos(cursor_pos + 1);
			}
			// Set before delete_char, which ends with the signal; for the same reason this case
			// returns without passing the common end below.
			shift_held = shift;
			update();
			delete_char();
			return true;
		case KEY_LEFT:
		case KEY_RIGHT:
		case KEY_HOME:
		case KEY_END: {
			// While shift_held stays set the anchor is kept: from 2, Shift+Right twice selects 2
			// to 3, then 2 to 4.
			if (!shift)
				clear_selection();
			else if (!shift_held)
				selection_anchor = cursor_pos;
			int to = code == KEY_LEFT ? cursor_pos - 1 : code == KEY_RIGHT ? cursor_pos + 1 : code == KEY_HOME ? 0 : text.length();
			set_cursor_pos(to);
			if (shift)
				select_to_cursor();
			break;
		}
		case KEY_c | KEY_MASK_CTRL:
			break;
		case KEY_k | KEY_MASK_CTRL:
		case KEY_u | KEY_MASK_CTRL:
			if (!editable)
				break;
			clear_selection();
			undo_text = text;
			// In "abcdef" with the cursor at 2, Ctrl+K leaves "ab" and the cursor at its end,
			// while Ctrl+U leaves "cdef" and has to move the cursor to 0.
			if (code == (KEY_k | KEY_MASK_CTRL)) {
				text = text.left(cursor_pos);
			} else {
				text = text.substr(cursor_pos, text.length() - cursor_pos);
				set_cursor_pos(0);
			}
			announce = &text_changed_signal;
			break;
		case KEY_v | KEY_MASK_CTRL:
		case KEY_y | KEY_MASK_CTRL:
			if (editable)
				announce = &text_changed_signal;
			break;
		case KEY_x | KEY_MASK_CTRL:
			if (editable && selection_enabled) {
				undo_text = text;
				delete_selection();
			}
			break;
		case KEY_z | KEY_MASK_CTRL:
			if (editable) {
				text = undo_text;
				// The restored text may be shorter than the one it replaces, so selection and
				// cursor are clamped to it.
				fit_selection();
				set_cursor_pos(cursor_pos);
			}
			announce = &text_changed_signal;
			break;
		default:
			// Ctrl+Delete misses the KEY_DELETE case because of its modifier; this keeps it from
			// being typed as a character.
			if (p_unicode < 32 || (p_scancode & KEY_CODE_MASK) == KEY_DELETE)
				return false;
			if (!editable)
				break;
			delete_selection();
			// The full 16-bit code is kept, whatever the glyph drawn for it.
			append_at_cursor(String(String::CharType(p_unicode)));
			announce = &text_changed_signal;
			break;
	}
	shift_held = shift;
	update();
	if (announce)
		announce->call(text);
	return true;
}

void LineEdit::focus_leave() {
	lost_focus_signal.call();
}

// To the handlers, a hidden window is the same as focus moving away.
void LineEdit::window_hid() {
	lost_focus_signal.call();
}

Point LineEdit::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter)
		return Point();
	// In 64 bits: the margin is the skin's, which a script may set to
	// anything.
	const StyleBox &box = stylebox(SB_LINE_EDIT_NORMAL);
	Sint64 margin = constant(C_LINE_EDIT_MARGIN);
	Sint64 width = Sint64(painter->get_stylebox_margin(box, MARGIN_LEFT)) + painter->get_stylebox_margin(box, MARGIN_RIGHT) + 2 * margin;
	Sint64 least_width = constant(C_LINE_EDIT_MIN_WIDTH);
	// The text itself does not count: with 12 pixels of margins and a skin minimum of 40, the
	// width is 40 however long the text.
	if (width < least_width)
		width = least_width;
	Sint64 height = Sint64(painter->get_stylebox_margin(box, MARGIN_TOP)) + painter->get_stylebox_margin(box, MARGIN_BOTTOM) +
			painter->get_font_height(font(FONT_LINE_EDIT)) + 2 * margin;
	return Point(saturate(width), saturate(height));
}

LineEdit::LineEdit(const String &p_text, bool p_pass) :
		password(p_pass),
		text(p_text) {
	set_focus_mode(FOCUS_ALL);
	set_fill_vertical(false);
}

} // namespace GUI
