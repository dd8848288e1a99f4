// TabBar: a row of tab headers standing on the bar's bottom edge, one of
// them current (drawn raised, so it rises above the others). A press on a
// header or the Left and Right keys change the current tab, announced before
// (with the old index) and after (with the new one); a tab box raises the
// page of the same index.
//
// Tabs are counted by index whether they are visible or not; a hidden tab
// takes no room and cannot be chosen. The current index is only a number:
// it is not checked against the tabs, and adding a tab at the front leaves
// it as it was, so it then names the neighbouring tab. Presses are mapped
// with the places where the tabs were last drawn: a tab not drawn yet
// cannot be pressed.
#pragma once

#include "gui/base/life_watch.h"
#include "gui/base/widget.h"

namespace GUI {

class TabBar : public Widget {
	struct Tab {
		String text;
		Tab *next = nullptr;
		int x = 0; // the left edge at which it was last drawn
		bool drawn = false; // x holds a place
		bool visible = true;
	};

	Tab *tabs = nullptr; // in display order
	Tab *last_tab = nullptr;
	int tab_count = 0;
	int current_tab = 0; // any number; not checked against the tabs
	LifeWatch life; // over the announcement before a change, whose handlers may destroy the bar

	Tab *get_tab(int p_index) const;
	const StyleBox &get_tab_stylebox(int p_index);
	// A header's width: its text and its box's margins.
	int get_tab_width(Painter *p_painter, const Tab *p_tab, int p_index);
	// The visible headers side by side, separators between them.
	int get_tabs_width(Painter *p_painter);

public:
	Signal<Method1<int>> pre_tab_changed_signal; // the old index, before the change
	Signal<Method1<int>> tab_changed_signal; // the new index, after it

	int get_selected_tab() const;
	// Without signals.
	void set_tab(int p_index);
	// Any index is taken; the current one again changes nothing.
	void select_tab(int p_index);
	// Hidden tabs included.
	int get_tab_count() const;
	// At the front when p_front is set or there is no tab yet, else last.
	void add_tab(const String &p_text, bool p_front = false);
	// Without signals. The current index follows its tab when a tab before
	// it goes; when the current tab itself goes, it names the next one (the
	// last when it was the last).
	void remove_tab(int p_index);
	void set_tab_visible(int p_index, bool p_visible);
	bool is_tab_visible(int p_index);

	String get_type() override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) override;
	Point get_minimum_size_internal() override;

	TabBar();
	~TabBar() override;
};

} // namespace GUI
