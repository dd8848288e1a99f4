/*
 * Turns keys, clicks and wheel notches into a position and a first row to show, and draws the rows
 * that fit between the skin's margins. The measures are not kept: get_geometry works them out from
 * the last resize and the skin, and drawing, hit tests and scrolling share its result. Input
 * changes the selection through set_selected, while move_to adds the scrolling for keyboard moves.
 * Helpers that signal return false once a handler has destroyed the list, and their callers must
 * then leave without touching a member. edit_index ties the popup to one item: start_editing sets
 * it, inserts and erases shift it, and end_editing puts it back to -1.
 */
#include "gui/widgets/list.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/range_track.h"
#include "os/keyboard.h"

namespace GUI {

enum {
	WHEEL_ROWS = 4, // rows one wheel notch scrolls
	SEARCH_TIMEOUT_MS = 1500, // a pause this long starts the search over
	MAX_NUMBER_DIGITS = 32,
};

// Folds "a" to "z" by subtracting 32, so "b" (98) becomes "B" (66). Any other character, accented
// letters included, comes back unchanged and so matches only itself.
static String::CharType fold_case(String::CharType p_char) {
	return p_char >= 'a' && p_char <= 'z' ? String::CharType(p_char - ('a' - 'A')) : p_char;
}

// Whether p_text, without the blanks and control characters at its ends,
// begins with p_prefix, "a"-"z" matching "A"-"Z".
static bool begins_with_nocase(const String &p_text, const String &p_prefix) {
	const String::CharType *text = p_text.c_str();
	const String::CharType *prefix = p_prefix.c_str();
	int begin = 0;
	int end = p_text.length();
	// The ends are skipped by moving two indexes, without copying the text: "  Apple " gives begin
	// 2 and end 7. A text of blanks alone ends with begin equal to end.
	while (begin < end && text[begin] <= 32)
		begin++;
	while (end > begin && text[end - 1] <= 32)
		end--;
	int count = p_prefix.length();
	// An empty prefix matches nothing. The length test also keeps the loop below from reading past
	// the trimmed text.
	if (count == 0 || end - begin < count)
		return false;
	for (int i = 0; i < count; i++) {
		if (fold_case(text[begin + i]) != fold_case(prefix[i]))
			return false;
	}
	return true;
}

// ---- Measures ----

List::Geometry List::get_geometry() {
	// Without a window or a painter the measures stay at their zero defaults, so callers see no
	// rows and get_row_at answers -1.
	Geometry g;
	Painter *painter = get_window() ? get_painter() : nullptr;
	if (!painter)
		return g;
	const StyleBox &box = stylebox(SB_LIST_NORMAL);
	g.margin_left = painter->get_stylebox_margin(box, MARGIN_LEFT);
	g.margin_top = painter->get_stylebox_margin(box, MARGIN_TOP);
	g.margin_right = painter->get_stylebox_margin(box, MARGIN_RIGHT);
	g.margin_bottom = painter->get_stylebox_margin(box, MARGIN_BOTTOM);
	// In 64 bits: the spacing and the margins are the skin's, which a script
	// may set to anything.
	int row_height = saturate(Sint64(painter->get_font_height(font(FONT_LIST))) + constant(C_LIST_SPACING));
	// A skin that makes rows of no height shows none: nothing is divided by it.
	g.row_height = row_height > 0 ? row_height : 0;
	// Only whole rows count: a height of 200 with margins of 5 and 5 leaves 190, which at 18 a row
	// gives 10 rows and 10 unused pixels. A box smaller than its margins leaves negative room and
	// gives 0 rows.
	int room = saturate(Sint64(size.y) - g.margin_top - g.margin_bottom);
	g.visible_rows = g.row_height > 0 && room > 0 ? room / g.row_height : 0;
	g.inner_width = saturate(Sint64(size.x) - g.margin_left - g.margin_right);
	return g;
}

int List::get_row_at(const Geometry &p_geometry, int p_y) const {
	int from_top = p_y - p_geometry.margin_top;
	// The sign is tested before dividing because integer division rounds towards zero: -5 / 18 is
	// 0, and a press in the top margin would hit the first row. The result has no upper bound, so
	// callers that need a visible row compare it with visible_rows.
	if (p_geometry.row_height <= 0 || from_top < 0)
		return -1;
	return from_top / p_geometry.row_height;
}

String List::get_shown_text(int p_index) const {
	if (number_elements < 0)
		return items.get_text(p_index);
	// The sum is made in 64 bits so that a large first number cannot overflow. With a first number
	// of 5 and at least 3 digits, the item at index 3 is drawn as "008", a blank and its text.
	String number = String::num(double(Sint64(number_elements) + p_index));
	while (number.length() < number_min_integers)
		number = "0" + number;
	return number + " " + items.get_text(p_index);
}

// In single mode this is -1 while nothing is selected, so Down then goes to item 0 and Up does
// nothing.
int List::get_position() const {
	return multi_mode ? cursor : items.get_selected_index(0);
}

// ---- Scrolling ----

bool List::set_scroll(int p_scroll) {
	scroll = p_scroll;
	RangeBase *range = get_range();
	if (!range)
		return true;
	// The watch must be in place before the range is set, since the handlers run inside that call.
	LifeWatch::Scope alive(life);
	range->set(p_scroll);
	if (alive.is_dead())
		return false;
	// What the range kept wins, also when it kept its old value and so
	// said nothing.
	range = get_range();
	// The range is fetched again because a handler may have given the list another one. If it was
	// asked for row 9 and kept 6, scroll ends as 6.
	if (range)
		scroll = range_to_pixels(range->get());
	return true;
}

// Scrolls no further than needed: with 10 rows shown from row 0, position 12 makes row 3 the
// first. The test against the top comes second and so wins when no row fits: position 12 first
// gives 13, then 12.
bool List::ensure_visible(const Geometry &p_geometry, int p_pos) {
	if (Sint64(p_pos) >= Sint64(scroll) + p_geometry.visible_rows) {
		if (!set_scroll(saturate(Sint64(p_pos) - p_geometry.visible_rows + 1)))
			return false;
	}
	if (p_pos < scroll)
		return set_scroll(p_pos);
	return true;
}

// Takes the row over without writing to the range, which would signal again.
void List::value_changed(double p_value) {
	scroll = range_to_pixels(p_value);
}

// Prepares a newly given range: its limits, page and step are set before the list's own first row
// is written into it.
void List::range_ptr_changed() {
	RangeBase *range = get_range();
	if (!range)
		return;
	// Each setter signals: a handler may destroy the list, or the range.
	LifeWatch::Scope alive(life);
	GoneWatch<RangeBase> range_alive(range);
	range->set_min(0);
	if (alive.is_dead() || !range_alive)
		return;
	range->set_max(items.size());
	if (alive.is_dead() || !range_alive)
		return;
	range->set_page(get_geometry().visible_rows);
	if (alive.is_dead() || !range_alive)
		return;
	range->set_step(1);
	// Only the list's survival matters here, as set_scroll fetches the range itself.
	if (!alive.is_dead())
		set_scroll(scroll);
}

void List::resize(const Point &p_new_size) {
	// The size is stored first because get_geometry computes the page from it. Setting the page
	// comes last, as its handlers may destroy the list.
	size = p_new_size;
	RangeBase *range = get_range();
	if (range)
		range->set_page(get_geometry().visible_rows);
}

// ---- Emissions ----

bool List::emit(Signal<Method> &p_signal) {
	LifeWatch::Scope alive(life);
	p_signal.call();
	return !alive.is_dead();
}

bool List::emit(Signal<Method1<int>> &p_signal, int p_value) {
	LifeWatch::Scope alive(life);
	p_signal.call(p_value);
	return !alive.is_dead();
}

// ---- Items ----

int List::get_size() const {
	return items.size();
}

void List::add_string(const String &p_string, int p_at) {
	int count = items.size();
	// An index outside 0..count is turned into count, so the insertion place is always valid. As
	// it is never negative, the test below leaves an edit_index of -1 alone.
	int at = p_at < 0 || p_at > count ? count : p_at;
	items.insert(at, p_string);
	if (edit_index >= at)
		edit_index++; // the edit follows its item
	update();
	// The range is told last: its handlers may destroy the list, and nothing is touched after
	// them.
	if (get_range())
		get_range()->set_max(items.size());
}

void List::add_sorted_string(const String &p_string) {
	int at = items.get_sorted_place(p_string);
	items.insert(at, p_string);
	if (edit_index >= at)
		edit_index++; // the edit follows its item
	update();
	if (get_range())
		get_range()->set_max(items.size());
}

String List::get_string(int p_index) const {
	FAIL_INDEX_V(p_index, items.size(), String());
	return items.get_text(p_index);
}

void List::set_string(int p_index, const String &p_string) {
	FAIL_INDEX(p_index, items.size());
	items.set_text(p_index, p_string);
	update();
}

int List::find_string_index(const String &p_string) const {
	return items.find(p_string);
}

void List::erase(int p_index) {
	FAIL_INDEX(p_index, items.size());
	items.remove(p_index);
	// The cursor stops at 0, also when the last remaining item goes.
	if (p_index <= cursor && cursor > 0)
		cursor--;
	// Erasing item 3 while item 5 is edited makes the edit write to index 4, where that item now
	// lies. An edit of the erased item has nowhere to write and is closed.
	if (p_index == edit_index)
		end_editing();
	else if (p_index < edit_index)
		edit_index--;
	update();
	if (get_range())
		get_range()->set_max(items.size());
}

void List::clear() {
	// The list's own state is emptied before the range is touched, so handlers of the range
	// already see an empty list. The selection goes without a selection signal.
	items.clear();
	end_editing();
	cursor = 0;
	scroll = 0;
	update();
	RangeBase *range = get_range();
	if (!range)
		return;
	LifeWatch::Scope alive(life);
	GoneWatch<RangeBase> range_alive(range);
	range->set(0);
	if (!alive.is_dead() && range_alive)
		range->set_max(0);
}

// ---- Selection ----

bool List::set_selected(int p_index, bool p_selected, bool p_clear) {
	bool found = p_index >= 0 && p_index < items.size();
	if (!p_selected) {
		if (!found)
			return true;
		// The item is changed before the emission so that handlers read the new selection.
		items.set_selected(p_index, false);
		update();
		return emit(selection_changed_signal);
	}
	// This runs before the item is selected, so in single mode no handler called from here sees
	// two selected items.
	if (!multi_mode || p_clear)
		items.deselect_all_but(p_index);
	if (found) {
		items.set_selected(p_index, true);
		if (!emit(selected_signal, p_index))
			return false;
	}
	// In multi mode this follows selected_signal, and it is also sent when the index names no
	// item, since p_clear may have emptied the selection.
	if (multi_mode && !emit(selection_changed_signal))
		return false;
	update();
	return true;
}

// Passes no p_clear, so in multi mode the other items keep their state.
bool List::toggle(int p_index) {
	return set_selected(p_index, !items.is_selected(p_index), false);
}

void List::select(int p_index, bool p_clear) {
	set_selected(p_index, true, p_clear);
}

void List::unselect(int p_index) {
	FAIL_INDEX(p_index, items.size());
	set_selected(p_index, false, false);
}

bool List::is_selected(int p_index) const {
	FAIL_INDEX_V(p_index, items.size(), false);
	return items.is_selected(p_index);
}

int List::get_selection_size() const {
	return items.get_selected_count();
}

int List::get_selected(int p_which) const {
	return items.get_selected_index(p_which);
}

String List::get_selected_string(int p_which) const {
	return items.get_text(items.get_selected_index(p_which));
}

void List::set_multi_mode(bool p_enable) {
	multi_mode = p_enable;
	update();
}

// Unlike move_to, this emits no cursor_changed_signal in multi mode, and in single mode it does
// not scroll.
void List::set_cursor_pos(int p_pos) {
	if (!multi_mode) {
		if (set_selected(p_pos, true, false))
			update();
		return;
	}
	if (p_pos < 0 || p_pos >= items.size())
		return;
	cursor = p_pos;
	if (ensure_visible(get_geometry(), p_pos))
		update();
}

// ---- Settings ----

void List::set_editable(bool p_editable) {
	editable = p_editable;
}

void List::set_cursor_hint(bool p_enable) {
	cursor_hint = p_enable;
	update();
}

void List::set_incremental_search(bool p_enable) {
	incremental_search = p_enable;
}

void List::set_number_elements(int p_first) {
	number_elements = p_first;
}

void List::set_number_min_integers(int p_digits) {
	if (p_digits >= 0 && p_digits <= MAX_NUMBER_DIGITS)
		number_min_integers = p_digits;
}

void List::set_max_string_length(int p_length) {
	if (p_length <= 0)
		return;
	max_string_length = p_length;
	// A negative limit in the line edit cannot be replaced, so it is left alone. edit_committed
	// cuts the text to max_string_length in any case.
	if (editor && editor->get_max_length() >= 0)
		editor->set_max_length(p_length);
}

int List::get_max_string_length() const {
	return max_string_length;
}

// With 10 rows of 18 and margins of 5 and 5 this gives 190. Outside a window all measures are 0,
// and so is the result.
int List::get_min_total_height() {
	Geometry g = get_geometry();
	return saturate(Sint64(g.margin_top) + g.margin_bottom + Sint64(items.size()) * g.row_height);
}

// ---- Drawing ----

void List::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter)
		return;
	painter->draw_stylebox(stylebox(SB_LIST_NORMAL), Point(), p_size);
	if (!get_range())
		return;
	bool focused = has_focus();
	if (focused)
		painter->draw_stylebox(stylebox(SB_LIST_FOCUS), Point(), p_size);

	Geometry g = get_geometry();
	FontID list_font = font(FONT_LIST);
	// In 64 bits, held to the int's range where drawn: the spacing and the
	// margin are the skin's, which a script may set to anything.
	Sint64 ascent = painter->get_font_ascent(list_font);
	Sint64 spacing = constant(C_LIST_SPACING);
	Sint64 hmargin = constant(C_LIST_HMARGIN);
	int text_x = saturate(g.margin_left + hmargin);
	int text_width = saturate(g.inner_width - 2 * hmargin);
	if (text_width < 0)
		text_width = 0; // a negative width would draw the whole text
	// The walk starts at the first row shown, so items above it are not drawn, and it stops at the
	// first row that would not fit whole.
	for (ListItems::Walk walk(items, scroll); walk.valid(); walk.next()) {
		int index = walk.get_index();
		Sint64 row = Sint64(index) - scroll;
		if (row >= g.visible_rows)
			break;
		// With a top margin of 5 and rows of 18, the third row shown starts at 41. Its text
		// baseline is then the ascent plus half the spacing below that.
		int y = saturate(g.margin_top + row * g.row_height);
		Color text_color = color(COLOR_LIST_FONT);
		if (walk.is_selected()) {
			painter->draw_stylebox(stylebox(SB_LIST_SELECTED), Point(g.margin_left, y), Point(g.inner_width, g.row_height));
			text_color = color(COLOR_LIST_FONT_SELECTED);
		}
		painter->draw_text(list_font, Point(text_x, saturate(y + ascent + spacing / 2)), get_shown_text(index), text_color, text_width);
		// Multi mode boxes the keyboard cursor, and only with focus. Single mode boxes the row
		// under the mouse, when the hint is on.
		bool boxed = multi_mode ? focused && index == cursor : cursor_hint && index == hint_pos;
		if (boxed)
			painter->draw_stylebox(stylebox(SB_LIST_CURSOR), Point(text_x, saturate(y + spacing / 2)), Point(text_width, saturate(g.row_height - spacing)));
	}
}

// ---- Input ----

void List::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	RangeBase *range = get_range();
	if (!p_pressed || !range)
		return;
	if (p_button == BUTTON_WHEEL_UP || p_button == BUTTON_WHEEL_DOWN) {
		// The list ends its work here because a handler of the range may have destroyed it.
		range->set(range->get() + (p_button == BUTTON_WHEEL_UP ? -WHEEL_ROWS : WHEEL_ROWS));
		return;
	}
	if (p_button != BUTTON_LEFT)
		return;
	Geometry g = get_geometry();
	int row = get_row_at(g, p_pos.y);
	if (row < 0 || row >= g.visible_rows)
		return;
	int index = saturate(Sint64(scroll) + row);
	// The order of the cases matters: Ctrl in multi mode toggles even a selected item of an
	// editable list, where a plain click would open the editor.
	if (multi_mode && (p_modifier_mask & KEY_MASK_CTRL)) {
		if (!toggle(index))
			return;
	} else if (editable && items.is_selected(index)) {
		start_editing(index);
	} else if (!set_selected(index, true, true)) {
		return;
	}
	// Reached only while the list lives. Single mode records the row too, so switching to multi
	// mode later starts from the last click.
	cursor = index;
	if (multi_mode)
		emit(cursor_changed_signal, index);
}

void List::mouse_doubleclick(const Point &p_pos, int p_modifier_mask) {
	if (!get_range())
		return;
	Geometry g = get_geometry();
	int row = get_row_at(g, p_pos.y);
	if (row < 0 || row >= g.visible_rows)
		return;
	emit(activated_signal, saturate(Sint64(scroll) + row));
}

void List::mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask) {
	if (!cursor_hint || !get_range())
		return;
	int row = get_row_at(get_geometry(), p_pos.y);
	if (row < 0)
		return;
	int pos = saturate(Sint64(scroll) + row);
	// Motion within one row asks for no redraw.
	if (pos == hint_pos)
		return;
	hint_pos = pos;
	update();
}

// Sets the position first, then scrolls by the least amount: with 10 rows shown from row 0, a move
// to 10 makes row 1 the first, and End in a list of 50 makes it row 40.
bool List::move_to(int p_pos, bool p_towards_end) {
	Geometry g = get_geometry();
	if (multi_mode) {
		cursor = p_pos;
		if (!emit(cursor_changed_signal, p_pos))
			return false;
	} else if (!set_selected(p_pos, true, false)) {
		return false;
	}
	if (p_towards_end) {
		if (Sint64(p_pos) >= Sint64(scroll) + g.visible_rows && !set_scroll(saturate(Sint64(p_pos) - g.visible_rows + 1)))
			return false;
	} else if (p_pos < scroll && !set_scroll(p_pos)) {
		return false;
	}
	update();
	return true;
}

// The keys handled in the switch count as used even when nothing moves, such as Up on the first
// item.
bool List::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) {
	if (!p_pressed || !get_range())
		return false;
	int count = items.size();
	int pos = get_position();
	int page = get_geometry().visible_rows;
	switch (p_scancode) {
		case KEY_UP:
			if (pos > 0)
				move_to(pos - 1, false);
			return true;
		case KEY_DOWN:
			if (pos < count - 1)
				move_to(pos + 1, true);
			return true;
		case KEY_HOME:
			if (set_scroll(0))
				move_to(0, false);
			return true;
		case KEY_END:
			move_to(count - 1, true);
			return true;
		case KEY_PAGEUP: {
			// Page Up moves half a page and Page Down a whole one: from item 10 with 8 rows shown
			// they lead to 6 and 18, held to the first and last item.
			int to = pos - page / 2;
			move_to(to > 0 ? to : 0, false);
			return true;
		}
		case KEY_PAGEDOWN: {
			Sint64 to = Sint64(pos) + page;
			move_to(to < count - 1 ? int(to) : count - 1, true);
			return true;
		}
		case KEY_SPACE:
			if (multi_mode)
				toggle(cursor);
			return true;
		case KEY_RETURN:
			if (editable) {
				start_editing(pos);
				// start_editing opens nothing when no item is at the position, so the popup's
				// visibility is tested before the text is selected.
				if (editor && editor_window && editor_window->is_visible())
					editor->select_all();
				return true;
			}
			// With nothing selected in multi mode, Enter first selects the item at the cursor, so
			// that handlers of the signals below find a selection.
			if (multi_mode && items.get_selected_count() == 0 && !set_selected(cursor, true, false))
				return true;
			// The position is read after the handlers of enter_pressed have run, so a move they
			// make is the one reported.
			if (emit(enter_pressed))
				emit(activated_signal, get_position());
			return true;
	}
	if (p_unicode && incremental_search && get_window() && get_timer())
		search(String::CharType(p_unicode));
	// The search may have destroyed the list through a handler, so no member is used here.
	return false;
}

// ---- Type-ahead search ----

void List::search(String::CharType p_char) {
	search_string += p_char;
	int found = -1;
	// The search starts at the first item for each key, so a longer prefix can keep the current
	// match: "b" and then "e" stay on "Beta" if it is the first match for both.
	for (ListItems::Walk walk(items, 0); walk.valid(); walk.next()) {
		if (begins_with_nocase(walk.get_text(), search_string)) {
			found = walk.get_index();
			break;
		}
	}
	// The character that failed is dropped with the prefix and does not begin a new search. The
	// next key does, and the position stays where it was.
	if (found < 0) {
		search_string = String();
		return;
	}
	// The old timer is removed through the one that created it, as the list may be in another
	// window by now.
	if (search_timer != INVALID_TIMER_ID)
		search_timer_owner->remove_timer(search_timer);
	search_timer_owner = get_timer();
	search_timer = search_timer_owner->create_timer(Method(this, &List::search_timeout), SEARCH_TIMEOUT_MS);
	// The new timer is stored before the selection signals: should a handler destroy the list, the
	// destructor finds the timer and removes it. In multi mode the search moves the cursor without
	// selecting or signalling.
	if (multi_mode) {
		cursor = found;
		update();
	} else if (!set_selected(found, true, false)) {
		return;
	}
	ensure_visible(get_geometry(), get_position());
}

// Forgets the timer along with the prefix, so that neither the next search nor the destructor
// removes it a second time.
void List::search_timeout() {
	search_string = String();
	if (search_timer != INVALID_TIMER_ID)
		search_timer_owner->remove_timer(search_timer);
	search_timer = INVALID_TIMER_ID;
}

// ---- Editing ----

void List::set_in_window() {
	// Once: a popup for each placement would leave the older ones behind.
	if (editor_window || !get_window())
		return;
	Window *popup = pool_new(Window(get_window(), Window::MODE_POPUP, Window::SIZE_NORMAL));
	if (!popup)
		return; // the pool has reported
	VBC *box = pool_new(VBC);
	// The popup is not yet held by editor_window here, so it has to be deleted by hand.
	if (!box) {
		pool_delete(popup);
		return;
	}
	PartsOnExit<Window> parts(popup);
	popup->make_part();
	popup->set_root_frame(box);
	box->set_stylebox_override(stylebox(SB_LIST_EDITOR_BG));
	editor_window = popup;
	editor = pool_new(LineEdit(String(), false));
	// The popup stays without a line edit, and start_editing, which needs both, then opens
	// nothing.
	if (!editor)
		return;
	box->add_frame(editor, 1);
	editor->get_focus();
	if (editor->get_max_length() >= 0)
		editor->set_max_length(max_string_length);
}

// The line edit ended with its window, so the pointer must not outlive it. With edit_index at -1,
// a later erase or insert has no edit to follow.
void List::editor_window_gone() {
	editor = nullptr;
	edit_index = -1;
}

void List::start_editing(int p_index) {
	// Only an item can be edited: an editor over no row would announce an
	// index that names nothing.
	if (!editor_window || !editor || p_index < 0 || p_index >= items.size())
		return;
	Geometry g = get_geometry();
	editor_window->set_size(Point(g.inner_width, g.row_height));
	// The height is read back because the window may not keep the size it was asked for. The
	// difference is split to centre it: a window 24 high over a row of 18 starts 3 pixels above
	// the row.
	int height = editor_window->get_size().y;
	Sint64 row_y = g.margin_top + (Sint64(p_index) - scroll) * g.row_height;
	Point at = get_global_pos() + Point(g.margin_left, saturate(row_y - (height - g.row_height) / 2));
	editor_window->set_pos(at);
	editor->set_text(items.get_text(p_index));
	editor_window->show();
	editor->text_enter_signal.connect(Method1<String>(this, &List::edit_committed));
	edit_index = p_index;
}

void List::edit_committed(String p_text) {
	// Enter in the popup while no edit is open changes nothing.
	if (!editor_window || edit_index < 0)
		return;
	String text = p_text.left(max_string_length);
	// Copied because end_editing resets edit_index. The popup is closed and the item written
	// before the signal, which comes last since its handler may destroy the list.
	int index = edit_index;
	set_string(index, text);
	end_editing();
	item_edited_signal.call(index, text);
}

// Also called by erase and clear when no popup exists yet, hence the test.
void List::end_editing() {
	edit_index = -1;
	if (editor_window)
		editor_window->hide();
}

// ---- Frame ----

String List::get_type() {
	return "List";
}

// Covers the box alone, so a list may be made smaller than its items need; get_min_total_height
// gives the full height.
Point List::get_minimum_size_internal() {
	Painter *painter = get_painter();
	return painter ? painter->get_stylebox_min_size(stylebox(SB_LIST_NORMAL)) : Point();
}

List::List() {
	set_focus_mode(FOCUS_ALL);
	// The range starts as that of an empty list and grows through set_max as items are added.
	RangeBase *range = get_range();
	if (!range)
		return;
	range->set_min(0);
	range->set_max(0);
	range->set_step(1);
	range->set(0);
}

List::~List() {
	// A pending search would call into freed memory, also after the list
	// left the window whose timer runs it.
	if (search_timer != INVALID_TIMER_ID)
		search_timer_owner->remove_timer(search_timer);
	// Null when the window that owned the popup ended first, so it is not deleted twice.
	if (editor_window)
		pool_delete(editor_window.get());
}

} // namespace GUI
