// Slider: a range shown as a grabber of fixed size on a track - the skin's
// grabber box, or its grabber bitmap when the size constant is 0 - placed by
// the unit value, the minimum at the left or at the bottom. A left press
// anywhere takes the grabber (the press alone changes nothing) and dragging
// moves it relative to where it was taken, through the unit value, so the
// step rounding applies; the wheel steps up and down; the arrow keys along
// the slider step, Home and End go to the ends. HSlider and VSlider fix the
// orientation.
//
// A slider too short to hold its grabber has no free track to drag along:
// it ignores drags and draws its grabber at the track's start.
#pragma once

#include "gui/widgets/range_owner.h"
#include "gui/widgets/range_track.h"

namespace GUI {

class Slider : public RangeOwner {
	int orientation;
	Point size; // as last resized
	RangeDrag drag;

	const StyleBox &track_stylebox();
	BitmapID grabber_bitmap();
	// The grabber's side along the axis.
	int get_grabber_size(Painter *p_painter, const RangeTrack &p_track);
	// What is left of the track for the grabber to move along; 0 or less
	// when the grabber fills it.
	int get_free_track(Painter *p_painter, const RangeTrack &p_track);
	double pointer_fraction(const Point &p_pos, int p_free_track) const;

public:
	void resize(const Point &p_new_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	void mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask) override;
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) override;
	Point get_minimum_size_internal() override;

	explicit Slider(int p_orientation);
};

class HSlider : public Slider {
public:
	HSlider() :
			Slider(HORIZONTAL) {}
};

class VSlider : public Slider {
public:
	VSlider() :
			Slider(VERTICAL) {}
};

} // namespace GUI
