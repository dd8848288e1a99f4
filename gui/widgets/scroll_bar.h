// ScrollBar: a range shown as a grabber on a track, as long as the page is a
// part of the whole range (never shorter than the skin's grabber size), at
// the place of the value. A press on the track before or after the grabber
// moves a page; a press on the grabber drags it, relative to where it was
// taken, so it keeps its offset from the pointer; the wheel moves a quarter
// page; the arrow keys along the bar step, Home and End go to the ends.
//
// It is usually given the range of the widget it scrolls (set_range), so
// that both move together. HScrollBar and VScrollBar fix the orientation.
#pragma once

#include "gui/widgets/range_owner.h"
#include "gui/widgets/range_track.h"

namespace GUI {

class ScrollBar : public RangeOwner {
	static bool focus_by_default; // for bars made from now on

	int orientation;
	Point size; // as last resized
	RangeDrag drag;

	// The free track (F), the grabber's hit-tested length (G) and its offset
	// from the widget's edge (O).
	struct Grabber {
		int free_track;
		int length;
		int offset;
	};
	Grabber get_grabber(Painter *p_painter, const RangeTrack &p_track);
	const StyleBox &track_stylebox();
	const StyleBox &grabber_stylebox();
	double pointer_fraction(int p_along, int p_free_track) const;

public:
	// Whether scroll bars made from now on take the focus (FOCUS_ALL) or keep
	// the frame's default.
	static void set_can_focus_by_default(bool p_enable);

	void resize(const Point &p_new_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	void mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) override;
	Point get_minimum_size_internal() override;
	String get_type() override;

	explicit ScrollBar(int p_orientation);
};

class HScrollBar : public ScrollBar {
public:
	HScrollBar() :
			ScrollBar(HORIZONTAL) {}
};

class VScrollBar : public ScrollBar {
public:
	VScrollBar() :
			ScrollBar(VERTICAL) {}
};

} // namespace GUI
