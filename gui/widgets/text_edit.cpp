/*
 * Edits text held as rows, with a cursor given by row and column, and keeps that cursor in view.
 * Keys, presses and pastes end in small steps that change the rows, move the cursor and announce
 * the change; a step returns false once a handler has destroyed the area, and its caller must then
 * return without touching a member. Cursor moves go through adjust_view, which scrolls and writes
 * the range, and the range's answer comes back through value_changed. During a paste of several
 * rows the rest of the cursor's row waits in paste_tail until restore_paste_tail puts it back.
 */
#include "gui/widgets/text_edit.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "os/keyboard.h"

namespace GUI {

int TextEdit::get_line_count() const {
	int count = lines.size();
	return count > 0 ? count : 1;
}

int TextEdit::get_line_height(Painter *p_painter) {
	// In 64 bits: the spacing is the skin's, which a script may set to
	// anything. A font of height 0 and no spacing would leave nothing to
	// divide by.
	Sint64 height = Sint64(p_painter->get_font_height(font(FONT_TEXT_EDIT))) + constant(C_TEXT_EDIT_LINE_SPACING);
	return height > 0 ? saturate(height) : 1;
}

int TextEdit::get_visible_lines(Painter *p_painter) {
	if (!p_painter)
		return 0;
	// Only whole rows count: 95 pixels of room at a row height of 20 give 4.
	int room = size.y - p_painter->get_stylebox_min_size(stylebox(SB_TEXT_EDIT)).y;
	// An area smaller than its own box shows no line, never a negative count.
	return room > 0 ? room / get_line_height(p_painter) : 0;
}

int TextEdit::column_to_pixels(Painter *p_painter, const String &p_line, int p_column) {
	if (!p_painter)
		return 0;
	FontID edit_font = font(FONT_TEXT_EDIT);
	Sint64 pixels = 0;
	for (int i = 0; i < p_column && i < p_line.length(); i++)
		pixels += get_char_advance(p_painter, edit_font, p_line[i]);
	return saturate(pixels);
}

int TextEdit::pixels_to_column(Painter *p_painter, const String &p_line, int p_x) {
	FontID edit_font = font(FONT_TEXT_EDIT);
	Sint64 pixels = 0;
	int length = p_line.length();
	for (int i = 0; i < length; i++) {
		// Gives the first column whose left edge is at or past p_x. With advances of 10, x 14
		// gives column 2, so a press inside a character puts the cursor behind it.
		if (pixels >= p_x)
			return i;
		if (p_painter)
			pixels += get_char_advance(p_painter, edit_font, p_line[i]);
	}
	return length;
}

Sint64 TextEdit::get_total_length() const {
	// Each row break counts as one character: rows of 2 and 3 make 6. The text paste has set aside
	// counts as well, since it will be put back.
	Sint64 total = lines.get_char_count() + get_line_count() - 1;
	if (paste_tail_set)
		total += paste_tail.length();
	return total;
}

String TextEdit::cut_to_room(const String &p_text) const {
	if (max_chars < 1)
		return p_text;
	// With a limit of 10 and 8 in use, "hello" is cut to "he". The room is negative when the limit
	// was lowered below the present length, and then nothing is let in.
	Sint64 room = max_chars - get_total_length();
	if (p_text.length() <= room)
		return p_text;
	return p_text.left(room > 0 ? int(room) : 0);
}

void TextEdit::fit_cursor() {
	int count = get_line_count();
	if (row >= count)
		row = count - 1;
	if (row < 0)
		row = 0;
	int length = lines.get(row).length();
	if (column > length)
		column = length;
	if (column < 0)
		column = 0;
}

bool TextEdit::move_to_col(int p_col) {
	int length = lines.get(row).length();
	column = p_col < 0 ? 0 : (p_col > length ? length : p_col);
	// cursor_x remembers the pixel place for later row moves, which leave it alone, so going
	// through a short row and on does not lose the place.
	cursor_x = column_to_pixels(get_painter(), lines.get(row), column);
	return adjust_view();
}

bool TextEdit::move_to_row(int p_row) {
	// adjust_view writes the range, whose answer may ask for a row move again; the guard makes
	// that inner call do nothing.
	if (row_guard)
		return true;
	row_guard = true;
	int count = get_line_count();
	row = p_row < 0 ? 0 : (p_row >= count ? count - 1 : p_row);
	column = pixels_to_column(get_painter(), lines.get(row), cursor_x);
	// The area is gone here, so the guard is not reset.
	if (!adjust_view())
		return false;
	row_guard = false;
	return true;
}

bool TextEdit::adjust_view() {
	if (row < first_visible_line)
		first_visible_line = row;
	Painter *painter = get_painter(); // reports a window without root
	if (!painter)
		return true;
	int visible = get_visible_lines(painter);
	// The cursor's row becomes the last one shown: with 10 rows visible from 0, row 12 makes row 3
	// the first.
	if (Sint64(row) >= Sint64(first_visible_line) + visible)
		first_visible_line = row - visible + 1;

	int cx = column_to_pixels(painter, lines.get(row), column);
	int least_width = painter->get_stylebox_min_size(stylebox(SB_TEXT_EDIT)).x;
	if (Sint64(size.x) + h_scroll - least_width < cx)
		h_scroll = saturate(Sint64(cx) + least_width - size.x);
	if (cx < h_scroll)
		h_scroll = cx;

	update();
	RangeBase *range = get_range();
	if (!range)
		return true;
	// The range answers each write with its signals, and value_changed
	// comes back here: see there for how that ends. A handler of them may
	// also destroy the area, or the range.
	LifeWatch::Scope alive(life);
	GoneWatch<RangeBase> range_alive(range);
	range_sync_depth++;
	// The value goes last, when the range already has the new row count and page. The early
	// returns leave range_sync_depth alone, because it went with the area.
	range->set_max(get_line_count());
	if (alive.is_dead())
		return false;
	if (range_alive)
		range->set_page(visible);
	if (alive.is_dead())
		return false;
	if (range_alive)
		range->set_value(first_visible_line);
	if (alive.is_dead())
		return false;
	range_sync_depth--;
	return true;
}

bool TextEdit::emit_changed() {
	LifeWatch::Scope alive(life);
	text_changed_signal.call();
	return !alive.is_dead();
}

bool TextEdit::newline_step(bool *r_done) {
	if (r_done)
		*r_done = false;
	if (max_chars >= 1 && get_total_length() >= max_chars)
		return true;
	String line = lines.take(row);
	String rest = line.substr(column, line.length() - column);
	String kept = line.left(column);
	lines.set(row, kept);
	if (!lines.insert(row + 1, rest)) {
		lines.set(row, line); // the pool refused the row: nothing changes
		return true;
	}
	// move_to_row picks the column from cursor_x, so the cursor must be sent to column 0
	// separately.
	if (!move_to_row(row + 1) || !move_to_col(0))
		return false;
	if (r_done)
		*r_done = true;
	return emit_changed();
}

bool TextEdit::wrap_row() {
	// A refused row break would only have moved the cursor.
	if (max_chars >= 1 && get_total_length() >= max_chars)
		return true;
	restore_paste_tail();
	const String line = lines.get(row);
	int length = line.length();
	int space = length - 1;
	// The last space is the break: "one two three" breaks at 7, and the space that would open the
	// new row is erased below, which leaves "three". A row without a space is split in the middle,
	// 8 characters at 4.
	while (space >= 0 && line[space] != ' ')
		space--;
	if (!move_to_col(space >= 0 ? space : length / 2))
		return false;
	bool done = false;
	if (!newline_step(&done))
		return false;
	if (!done)
		return true;
	if (space >= 0) {
		String moved = lines.take(row);
		if (moved.length() > 0 && moved[0] == ' ')
			moved.erase(0, 1);
		lines.set(row, moved);
	}
	return move_to_col(lines.get(row).length());
}

bool TextEdit::insert_step(const String &p_text) {
	String text = cut_to_room(p_text);
	// The row is measured before the text goes in, so a row that has grown too wide is broken by
	// the next insertion, not by the one that widened it.
	Painter *painter = wrap ? get_painter() : nullptr;
	if (painter) {
		FontID edit_font = font(FONT_TEXT_EDIT);
		Sint64 width = painter->get_font_string_width(edit_font, lines.get(row));
		if (paste_tail_set) {
			if (paste_tail_width < 0)
				paste_tail_width = painter->get_font_string_width(edit_font, paste_tail);
			width += paste_tail_width;
		}
		Sint64 room = Sint64(size.x) - painter->get_stylebox_min_size(stylebox(SB_TEXT_EDIT)).x;
		if (width > room && !wrap_row())
			return false;
	}
	String line = lines.take(row);
	line.insert(column, text);
	lines.set(row, line);
	fit_cursor(); // a pool that could not grow the row has emptied it
	if (!move_to_col(column + text.length()))
		return false;
	return emit_changed();
}

bool TextEdit::backspace_step() {
	if (column > 0) {
		String line = lines.take(row);
		if (column <= line.length())
			line.erase(column - 1, 1);
		lines.set(row, line);
		if (!move_to_col(column - 1))
			return false;
	} else if (row == 0) {
		return true;
	} else {
		int joined = row - 1;
		// The cursor goes to the end of the upper row before the rows are joined, while that
		// length still marks the seam: "ab" and "cd" give "abcd" with the cursor at 2.
		if (!move_to_row(joined) || !move_to_col(lines.get(joined).length()))
			return false;
		String line = lines.take(joined);
		line += lines.get(joined + 1);
		lines.set(joined, line);
		lines.remove(joined + 1);
		fit_cursor();
	}
	return emit_changed();
}

// Deleting forward is stepping over the character and then a backspace; at a row's end, the
// backspace from the start of the next row joins the two.
bool TextEdit::delete_step() {
	int length = lines.get(row).length();
	if (column < length) {
		if (!move_to_col(column + 1))
			return false;
	} else if (row >= get_line_count() - 1) {
		return true;
	} else {
		// The column never passes the row's end, so the row needs no
		// padding up to it.
		if (!move_to_row(row + 1) || !move_to_col(0))
			return false;
	}
	return backspace_step();
}

void TextEdit::restore_paste_tail() {
	if (!paste_tail_set)
		return;
	// The tail joins the row the cursor is in, so this has to run before the row changes. The
	// column stays in front of it.
	String line = lines.take(row);
	line += paste_tail;
	lines.set(row, line);
	paste_tail_set = false;
	paste_tail = String();
	paste_tail_width = -1;
}

void TextEdit::delete_char() {
}

void TextEdit::delete_line() {
}

void TextEdit::set_text(const String &p_text) {
	clear();
	if (!paste(p_text))
		return;
	// Pasting leaves the cursor and the view at the end of the text, so both are put back to the
	// start.
	cursor_x = 0;
	column = 0;
	row = 0;
	h_scroll = 0;
	first_visible_line = 0;
	if (get_range())
		get_range()->set_value(0);
}

String TextEdit::get_text() {
	restore_paste_tail();
	String text;
	int count = lines.size();
	for (int i = 0; i < count; i++) {
		text += lines.get(i);
		// The last row gets its break too, so rows "a" and "b" give four characters. An empty
		// store reads as one empty row.
		text += String::CharType('\n');
	}
	return count ? text : String("\n");
}

String TextEdit::get_line(int p_line) {
	restore_paste_tail();
	FAIL_INDEX_V(p_line, lines.size(), String());
	return lines.get(p_line);
}

void TextEdit::set_line_spacing(int p_spacing) {
}

int TextEdit::get_line_spacing() const {
	return 0;
}

void TextEdit::set_col(int p_col) {
	restore_paste_tail();
	move_to_col(p_col);
}

void TextEdit::set_row(int p_row) {
	restore_paste_tail();
	move_to_row(p_row);
}

int TextEdit::get_col() const {
	return column;
}

int TextEdit::get_row() const {
	return row;
}

void TextEdit::set_readonly(bool p_readonly) {
	// key asks this before it edits; set_text and append_at_cursor still write.
	readonly = p_readonly;
}

void TextEdit::set_max_chars(int p_max) {
	max_chars = p_max;
}

void TextEdit::set_wrap(bool p_wrap) {
	wrap = p_wrap;
}

void TextEdit::append_at_cursor(const String &p_text) {
	paste(p_text);
}

bool TextEdit::paste(const String &p_text) {
	restore_paste_tail(); // a handler's paste inside a paste
	String text = cut_to_room(p_text);
	text.replace("\r", String());

	int breaks = 0;
	for (int i = 0; i < text.length(); i++) {
		if (text[i] == '\n')
			breaks++;
	}
	if (breaks == 0)
		return insert_step(text);

	// Each row break would otherwise move the rest of the row down one row,
	// and each piece be inserted in front of it.
	String line = lines.take(row);
	// With "x", a break and "y" pasted at column 2 of "abcd", "cd" waits here; the rows become
	// "abx" and "y", and "cd" then follows the "y", with the cursor between them.
	paste_tail = line.substr(column, line.length() - column);
	paste_tail_set = !paste_tail.empty();
	lines.set(row, line.left(column));

	int start = 0;
	// There is one piece more than there are breaks. Each step announces itself, so two pieces and
	// their break signal text_changed three times when no row wraps.
	for (int piece = 0; piece <= breaks; piece++) {
		int end = text.find("\n", start);
		if (end < 0)
			end = text.length();
		if (piece > 0 && !newline_step())
			return false;
		if (!insert_step(text.substr(start, end - start)))
			return false;
		start = end + 1;
	}
	restore_paste_tail();
	return true;
}

void TextEdit::clear() {
	paste_tail_set = false;
	paste_tail = String();
	paste_tail_width = -1;
	lines.clear();
	lines.insert(0, String());
	cursor_x = 0;
	column = 0;
	row = 0;
	h_scroll = 0;
	first_visible_line = 0;
	update();
}

void TextEdit::resize(const Point &p_new_size) {
	size = p_new_size;
	adjust_view();
}

void TextEdit::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter)
		return;
	restore_paste_tail();
	const StyleBox &box = stylebox(SB_TEXT_EDIT);
	painter->draw_stylebox(box, Point(), size);

	FontID edit_font = font(FONT_TEXT_EDIT);
	int line_height = get_line_height(painter);
	int ascent = painter->get_font_ascent(edit_font);
	int spacing = constant(C_TEXT_EDIT_LINE_SPACING);
	int left = painter->get_stylebox_margin(box, MARGIN_LEFT);
	int right_edge = size.x - painter->get_stylebox_margin(box, MARGIN_RIGHT);
	const Color &font_color = color(COLOR_TEXT_EDIT_FONT);
	const Color &cursor_color = color(COLOR_TEXT_EDIT_CURSOR);
	int visible = get_visible_lines(painter);
	int count = get_line_count();

	for (int v = 0; v < visible && Sint64(first_visible_line) + v < count; v++) {
		int index = first_visible_line + v;
		const String &line = lines.get(index);
		int y = saturate(spacing / 2 + Sint64(line_height) * v);
		// x starts off to the left by the scroll, and a character that begins before the margin is
		// skipped whole: margin 5, scroll 12 and advances of 10 give -7, 3 and 13, so the third is
		// the first one drawn.
		int x = left - h_scroll;
		int length = line.length();
		for (int i = 0; i < length; i++) {
			int w = get_char_advance(painter, edit_font, line[i]);
			if (x < left) {
				x += w;
				continue;
			}
			if (x + w >= right_edge)
				break;
			// A character above 255 is drawn with the glyph of its low byte.
			painter->draw_text(edit_font, Point(x, saturate(Sint64(y) + ascent)), String(String::CharType(line[i] & 0xFF)), font_color);
			if (index == row && i == column)
				painter->draw_fill_rect(Point(x, y), Point(1, line_height), cursor_color);
			x += w;
		}
		if (index == row && column == length)
			painter->draw_fill_rect(Point(x, y), Point(1, line_height), cursor_color);
	}
}

void TextEdit::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	if (!p_pressed)
		return;
	restore_paste_tail();
	RangeBase *range = get_range();
	LifeWatch::Scope alive(life); // the wheel moves the range, whose handlers may destroy the area
	switch (p_button) {
		case BUTTON_WHEEL_UP:
			if (range)
				range->step_decrement();
			if (alive.is_dead())
				return;
			break;
		case BUTTON_WHEEL_DOWN:
			if (range)
				range->step_increment();
			if (alive.is_dead())
				return;
			break;
		case BUTTON_LEFT: {
			Painter *painter = get_painter();
			if (!painter)
				return;
			const StyleBox &box = stylebox(SB_TEXT_EDIT);
			int r = (p_pos.y - painter->get_stylebox_margin(box, MARGIN_TOP)) / get_line_height(painter);
			if (r < 0 || r >= get_visible_lines(painter))
				return;
			int line = saturate(Sint64(first_visible_line) + r);
			int x = saturate(Sint64(p_pos.x) + h_scroll - painter->get_stylebox_margin(box, MARGIN_LEFT));
			// The column is worked out before any move, because move_to_row may scroll sideways
			// and so change what x refers to.
			int col = pixels_to_column(painter, lines.get(line), x);
			if (!move_to_row(line) || !move_to_col(col))
				return;
			break;
		}
	}
	update();
}

bool TextEdit::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) {
	if (!p_pressed)
		return false;
	restore_paste_tail();
	// The results of the steps can be dropped here, since nothing of the area is touched after
	// them. A read-only area still takes the editing keys.
	switch (p_scancode) {
		case KEY_BACKSPACE:
			if (!readonly)
				backspace_step();
			return true;
		case KEY_RETURN:
			if (!readonly)
				newline_step();
			return true;
		case KEY_DELETE:
			if (!readonly)
				delete_step();
			return true;
		case KEY_UP:
		case KEY_DOWN:
			move_to_row(p_scancode == KEY_UP ? row - 1 : row + 1);
			return true;
		case KEY_LEFT:
		case KEY_RIGHT:
			move_to_col(p_scancode == KEY_LEFT ? column - 1 : column + 1);
			return true;
		case KEY_HOME:
			move_to_col(0);
			return true;
		case KEY_END:
			move_to_col(lines.get(row).length());
			return true;
		case KEY_PAGEUP:
		case KEY_PAGEDOWN: {
			Sint64 page = get_visible_lines(get_painter());
			move_to_row(saturate(p_scancode == KEY_PAGEUP ? row - page : row + page));
			return true;
		}
	}
	if (p_unicode < 32)
		return false;
	if (!readonly)
		insert_step(String(String::CharType(p_unicode & 0xFF)));
	return true;
}

void TextEdit::value_changed(double p_value) {
	int count = get_line_count();
	int line = 0;
	// Compared as a double before the cast, which is undefined for values outside the int's range.
	// Of 5 rows, 7 gives row 4 and 2.6 gives row 2.
	if (p_value >= count)
		line = count - 1;
	else if (p_value > 0)
		line = int(p_value);
	// While the view writes the range, the range may answer with its own
	// value: the one written, rounded to its step (nothing to follow), or a
	// clamped one, which the view follows once. Nothing deeper is followed,
	// so a range whose step can never hold the line does not recurse.
	if (range_sync_depth > 0 && (line == first_visible_line || range_sync_depth > 1)) {
		update();
		return;
	}
	restore_paste_tail(); // the cursor may move to another row
	first_visible_line = line;
	int visible = get_visible_lines(get_painter());
	bool alive = true;
	// The cursor is pulled into the new view; otherwise adjust_view would scroll back to it. With
	// 10 rows shown from 20, row 5 becomes 20 and row 40 becomes 29.
	if (row < first_visible_line)
		alive = move_to_row(first_visible_line);
	else if (Sint64(row) >= Sint64(first_visible_line) + visible)
		alive = move_to_row(saturate(Sint64(first_visible_line) + visible - 1));
	if (alive && adjust_view())
		update();
}

Point TextEdit::get_minimum_size_internal() {
	Painter *painter = get_painter();
	return painter ? painter->get_stylebox_min_size(stylebox(SB_TEXT_EDIT)) : Point();
}

TextEdit::TextEdit() {
	set_focus_mode(FOCUS_ALL);
	clear();
}

TextEdit::~TextEdit() {
}

} // namespace GUI
