/*
 * Maps the range's unit value to a place on the free track, which is what margins and grabber
 * leave of the length, and maps drags back through that same free track. A vertical slider counts
 * from the bottom both ways, so its value grows upwards. A left press only records where the drag
 * starts; motion sets the value, and the release ends the drag. The grabber is a square style box
 * when the skin's size constant is above 0, otherwise a bitmap.
 */
#include "gui/widgets/slider.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"

namespace GUI {

const StyleBox &Slider::track_stylebox() {
	return stylebox(orientation == HORIZONTAL ? SB_SLIDER_NORMAL_H : SB_SLIDER_NORMAL_V);
}

BitmapID Slider::grabber_bitmap() {
	return bitmap(orientation == HORIZONTAL ? BITMAP_SLIDER_GRABBER_H : BITMAP_SLIDER_GRABBER_V);
}

// Chooses between constant and bitmap by the same test as draw, so the room kept free matches the
// grabber drawn; with neither, it is 0.
int Slider::get_grabber_size(Painter *p_painter, const RangeTrack &p_track) {
	int side = constant(C_SLIDER_GRABBER_SIZE);
	if (side > 0)
		return side;
	BitmapID grabber = grabber_bitmap();
	return grabber >= 0 ? p_track.along(p_painter->get_bitmap_size(grabber)) : 0;
}

int Slider::get_free_track(Painter *p_painter, const RangeTrack &p_track) {
	// A length of 200, margins of 10 and a grabber of 16 leave 174. A slider too small for its
	// grabber gets 0 or less, which callers must rule out before dividing.
	return p_track.length - p_track.margins - get_grabber_size(p_painter, p_track);
}

// Margins are not taken off: a drag uses only the difference of two fractions, in which a fixed
// offset cancels out. p_free_track must not be 0.
double Slider::pointer_fraction(const Point &p_pos, int p_free_track) const {
	// Counted from the bottom when vertical, where the minimum sits.
	if (orientation == HORIZONTAL)
		return double(p_pos.x) / p_free_track;
	return double(size.y - p_pos.y) / p_free_track;
}

void Slider::resize(const Point &p_new_size) {
	size = p_new_size;
}

void Slider::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter)
		return;
	painter->draw_stylebox(track_stylebox(), Point(), p_size);
	RangeBase *range = get_range();
	if (!range)
		return;
	if (has_focus())
		painter->draw_stylebox(stylebox(SB_SLIDER_FOCUS), Point(), p_size);

	RangeTrack track(painter, track_stylebox(), orientation, size);
	int free_track = get_free_track(painter, track);
	int place = 0;
	if (free_track > 0) {
		int offset = range_to_pixels(range->get_unit_value() * free_track);
		// On a free track of 174, a unit value of 0.25 gives an offset of 43, truncated from 43.5;
		// a vertical grabber then sits 174 - 43 = 131 below the lead margin.
		place = orientation == HORIZONTAL ? offset : free_track - offset;
	}
	Point at = track.make_point(track.lead + place, track.cross_lead);
	int side = constant(C_SLIDER_GRABBER_SIZE);
	if (side > 0) {
		painter->draw_stylebox(stylebox(orientation == HORIZONTAL ? SB_SLIDER_GRABBER_H : SB_SLIDER_GRABBER_V), at, Point(side, side));
	} else {
		BitmapID grabber = grabber_bitmap();
		if (grabber >= 0)
			painter->draw_bitmap(grabber, at, Color(255, 255, 255));
	}
}

void Slider::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	RangeBase *range = get_range();
	Painter *painter = get_painter();
	if (!range || !painter)
		return;
	if (!p_pressed) {
		if (p_button == BUTTON_LEFT)
			drag.dragging = false;
		return;
	}
	switch (p_button) {
		case BUTTON_WHEEL_UP:
			range->step_increment();
			break;
		case BUTTON_WHEEL_DOWN:
			range->step_decrement();
			break;
		case BUTTON_LEFT: {
			RangeTrack track(painter, track_stylebox(), orientation, size);
			int free_track = get_free_track(painter, track);
			if (free_track <= 0)
				break; // the pointer's fraction of no track has no value
			// A press anywhere on the slider starts a drag, on the grabber or not, and the value
			// stays put until the pointer moves.
			drag.start(pointer_fraction(p_pos, free_track), range);
			break;
		}
	}
}

void Slider::mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask) {
	RangeBase *range = get_range();
	Painter *painter = get_painter();
	if (!drag.dragging || !range || !painter)
		return;
	RangeTrack track(painter, track_stylebox(), orientation, size);
	int free_track = get_free_track(painter, track);
	if (free_track <= 0)
		return; // shrunk under the drag
	double unit = drag.unit_at(pointer_fraction(p_pos, free_track));
	if (unit < 0)
		unit = 0;
	// Exactly 1 matters: set_unit_value then asks for max itself, without rounding it to the step
	// first.
	if (unit > 1)
		unit = 1;
	if (unit != range->get_unit_value())
		range->set_unit_value(unit);
}

bool Slider::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) {
	return step_by_key(orientation, p_scancode, p_pressed);
}

Point Slider::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter)
		return Point();
	Point minimum = painter->get_stylebox_min_size(track_stylebox());
	int side = constant(C_SLIDER_GRABBER_SIZE);
	if (side >= 1) {
		// Added on both axes, so a track minimum of 8 by 8 and a side of 16 ask for 24 by 24 in
		// either orientation.
		minimum += Point(side, side);
	} else {
		BitmapID grabber = grabber_bitmap();
		if (grabber >= 0)
			minimum += painter->get_bitmap_size(grabber);
	}
	return minimum;
}

Slider::Slider(int p_orientation) :
		orientation(p_orientation) {
	if (p_orientation == HORIZONTAL)
		set_fill_vertical(false);
	else
		set_fill_horizontal(false);
	// Set for each slider, where a scroll bar consults a shared default.
	set_focus_mode(FOCUS_ALL);
}

} // namespace GUI
