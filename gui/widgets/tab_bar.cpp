/*
 * Keeps a linked list of tab headers, lays the visible ones out from left to right and turns
 * presses and the Left and Right keys into a new current index. Both inputs go through select_tab,
 * which signals around the change, while set_tab and remove_tab change the index without a signal.
 * Drawing records the left edge of the visible headers, and a press is matched against those
 * edges. Minimum size, drawing and matching share one width calculation, so they agree while font
 * and boxes stay the same.
 */
#include "gui/widgets/tab_bar.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "os/keyboard.h"

namespace GUI {

TabBar::Tab *TabBar::get_tab(int p_index) const {
	if (p_index < 0)
		return nullptr;
	Tab *tab = tabs;
	for (int i = 0; tab && i < p_index; i++)
		tab = tab->next;
	return tab;
}

const StyleBox &TabBar::get_tab_stylebox(int p_index) {
	return stylebox(p_index == current_tab ? SB_TABBAR_RAISED : SB_TABBAR_TAB);
}

int TabBar::get_selected_tab() const {
	return current_tab;
}

void TabBar::set_tab(int p_index) {
	current_tab = p_index;
	update();
}

void TabBar::select_tab(int p_index) {
	if (p_index == current_tab)
		return;
	LifeWatch::Scope alive(life);
	pre_tab_changed_signal.call(current_tab);
	if (alive.is_dead())
		return; // a handler destroyed the bar
	current_tab = p_index;
	update(); // before the announcement, whose handlers may do anything
	// No member is touched after this call, so alive needs no second look.
	tab_changed_signal.call(p_index);
}

int TabBar::get_tab_count() const {
	return tab_count;
}

void TabBar::add_tab(const String &p_text, bool p_front) {
	Tab *tab = pool_new(Tab);
	if (!tab)
		return; // the pool has reported
	tab->text = p_text;
	if (p_front || !tabs) {
		// An empty list takes this branch even without p_front, so the other branch can rely on
		// last_tab.
		tab->next = tabs;
		tabs = tab;
		if (!last_tab)
			last_tab = tab;
	} else {
		last_tab->next = tab;
		last_tab = tab;
	}
	tab_count++;
	check_minimum_size();
	update();
}

void TabBar::remove_tab(int p_index) {
	Tab *tab = get_tab(p_index);
	if (!tab) {
		GUI_REPORT("INVALID TAB");
		return;
	}
	Tab *before = p_index > 0 ? get_tab(p_index - 1) : nullptr;
	if (before)
		before->next = tab->next;
	else
		tabs = tab->next;
	if (last_tab == tab)
		last_tab = before;
	pool_delete(tab);
	tab_count--;
	// tab_count is already the new count here. With three tabs and the last one (2) current,
	// removing it gives 2 == 2 and the index drops to 1; removing tab 1 while it is current leaves
	// 1, now the next tab. Index 0 stays 0 when the only tab goes.
	if (p_index < current_tab || (p_index == current_tab && current_tab == tab_count && current_tab > 0))
		current_tab--;
	check_minimum_size();
	update();
}

void TabBar::set_tab_visible(int p_index, bool p_visible) {
	Tab *tab = get_tab(p_index);
	if (!tab) {
		GUI_REPORT("INVALID TAB");
		return;
	}
	tab->visible = p_visible;
	update();
}

bool TabBar::is_tab_visible(int p_index) {
	Tab *tab = get_tab(p_index);
	if (!tab) {
		GUI_REPORT("INVALID TAB");
		return false;
	}
	return tab->visible;
}

String TabBar::get_type() {
	return "TabBar";
}

// Widths are summed in 64 bits and held to the int's range: a tab's text
// may be as wide as an int holds, and its box and the other tabs come on
// top of it.
int TabBar::get_tab_width(Painter *p_painter, const Tab *p_tab, int p_index) {
	return saturate(Sint64(p_painter->get_font_string_width(font(FONT_TABBAR), p_tab->text)) + p_painter->get_stylebox_min_size(get_tab_stylebox(p_index)).x);
}

int TabBar::get_tabs_width(Painter *p_painter) {
	int separator = constant(C_TABBAR_TAB_SEPARATOR);
	Sint64 width = 0;
	bool first = true;
	int i = 0;
	// i counts hidden tabs too, since the index decides which box a header gets. Visible widths of
	// 40, 50 and 60 with a separator of 4 add up to 158.
	for (Tab *tab = tabs; tab; tab = tab->next, i++) {
		if (!tab->visible)
			continue;
		if (!first)
			width += separator;
		first = false;
		width += get_tab_width(p_painter, tab, i);
	}
	return saturate(width);
}

Point TabBar::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter)
		return Point();
	Point minimum(saturate(Sint64(painter->get_stylebox_min_size(stylebox(SB_TABBAR_LEFT)).x) +
						  painter->get_stylebox_min_size(stylebox(SB_TABBAR_RIGHT)).x + get_tabs_width(painter)),
			0);
	// The taller of the two boxes counts, so making another tab current does not change the height
	// needed.
	if (tabs) {
		int raised = painter->get_stylebox_min_size(stylebox(SB_TABBAR_RAISED)).y;
		int plain = painter->get_stylebox_min_size(stylebox(SB_TABBAR_TAB)).y;
		minimum.y = (raised > plain ? raised : plain) + painter->get_font_height(font(FONT_TABBAR));
	}
	return minimum;
}

void TabBar::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter)
		return;
	const StyleBox &left_box = stylebox(SB_TABBAR_LEFT);
	// Centred, the row starts at half the room left over: a bar 200 wide with 120 of tabs starts
	// at 40. Otherwise it starts right after the left box.
	Sint64 x = constant(C_TABBAR_CENTERED) ? (Sint64(p_size.x) - get_tabs_width(painter)) / 2 : painter->get_stylebox_min_size(left_box).x;
	painter->draw_stylebox(left_box, Point(), Point(saturate(x), p_size.y));

	FontID tab_font = font(FONT_TABBAR);
	int font_height = painter->get_font_height(tab_font);
	int ascent = painter->get_font_ascent(tab_font);
	int separator = constant(C_TABBAR_TAB_SEPARATOR);
	bool focused = has_focus();
	bool first = true;
	int i = 0;
	for (Tab *tab = tabs; tab; tab = tab->next, i++) {
		if (!tab->visible)
			continue;
		if (!first)
			x += separator;
		first = false;
		const StyleBox &box = get_tab_stylebox(i);
		Point tab_size(get_tab_width(painter, tab, i), painter->get_stylebox_min_size(box).y + font_height);
		Point tab_pos(saturate(x), p_size.y - tab_size.y);
		painter->draw_stylebox(box, tab_pos, tab_size);
		if (focused && i == current_tab)
			painter->draw_stylebox(stylebox(SB_TABBAR_FOCUS), tab_pos, tab_size);
		Point text_pos(saturate(Sint64(tab_pos.x) + painter->get_stylebox_margin(box, MARGIN_LEFT)),
				tab_pos.y + painter->get_stylebox_margin(box, MARGIN_TOP) + ascent);
		painter->draw_text(tab_font, text_pos, tab->text, color(i == current_tab ? COLOR_TABBAR_FONT_RAISED : COLOR_TABBAR_FONT));
		tab->x = tab_pos.x;
		tab->drawn = true;
		x += tab_size.x;
	}
	painter->draw_stylebox(stylebox(SB_TABBAR_RIGHT), Point(saturate(x), 0), Point(saturate(p_size.x - x), p_size.y));
}

void TabBar::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	if (!p_pressed)
		return;
	Painter *painter = get_painter();
	if (!painter)
		return;
	int i = 0;
	for (Tab *tab = tabs; tab; tab = tab->next, i++) {
		if (!tab->visible || !tab->drawn)
			continue;
		// The right edge is excluded: a header at 40 that is 50 wide takes 40 to 89. The loop must
		// end after select_tab, whose handlers may have destroyed the list.
		if (p_pos.x >= tab->x && p_pos.x < Sint64(tab->x) + get_tab_width(painter, tab, i)) {
			select_tab(i);
			return;
		}
	}
}

bool TabBar::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) {
	if (!p_pressed)
		return false;
	if (p_scancode != KEY_LEFT && p_scancode != KEY_RIGHT)
		return false;
	// The nearest visible tab on that side of the current one, which need
	// not be a tab itself.
	int found = -1;
	int i = 0;
	for (Tab *tab = tabs; tab; tab = tab->next, i++) {
		if (!tab->visible)
			continue;
		// Going right, the first match is the nearest; going left, a later match is nearer, so
		// that walk goes on. With tab 1 hidden and 2 current, Left finds 0.
		if (p_scancode == KEY_RIGHT && i > current_tab) {
			found = i;
			break;
		}
		if (p_scancode == KEY_LEFT && i < current_tab)
			found = i;
	}
	if (found >= 0)
		select_tab(found);
	// The key counts as used even at the end of the row, where there is no tab to go to.
	return true;
}

TabBar::TabBar() {
	set_focus_mode(FOCUS_ALL);
}

TabBar::~TabBar() {
	while (tabs) {
		Tab *next = tabs->next;
		pool_delete(tabs);
		tabs = next;
	}
}

} // namespace GUI
