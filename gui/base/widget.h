// Widget: a leaf frame that draws itself and answers a minimum size. A
// widget's minimum size is the one set on it, raised to what its content
// needs (get_minimum_size_internal) while it is in a window; it is recomputed
// at every call, so a widget whose content changes calls check_minimum_size
// and nothing else. Input does nothing until a subclass handles it.
#pragma once

#include "gui/base/frame.h"

namespace GUI {

class Timer;

class Widget : public Frame {
	Point minimum_size;

public:
	void set_minimum_size(const Point &p_size) override;
	Point get_minimum_size() override;
	void resize(const Point &p_new_size) override {}
	void draw_tree(const Point &p_global_pos, const Point &p_size, const Rect &p_exposed) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override {}
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override {}
	void mouse_doubleclick(const Point &p_pos, int p_modifier_mask) override {}
	void mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask) override {}
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) override { return false; }
	// A widget is judged as a candidate by its parent, never searched itself.
	Frame *find_closest_focusable_to(const Point &p_pos, int p_direction, int &r_best) override { return nullptr; }

	// What the content needs; (0,0) here.
	virtual Point get_minimum_size_internal();

	// The window root's services; null outside a window (and reported as
	// "No root" when the window has none).
	using Frame::get_painter;
	Timer *get_timer() const;
};

} // namespace GUI
