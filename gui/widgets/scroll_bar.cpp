/*
 * Turns a range into a grabber on a track, and pointer positions back into values. Drawing, left
 * presses and drags each rebuild the track's measures from the size that resize stored, so a
 * change of skin or range needs no layout step. A left press on the grabber starts the drag,
 * motion reads it and the release ends it. Input writes to the range alone; the redraw follows
 * from the range's signal in RangeOwner.
 */
#include "gui/widgets/scroll_bar.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"

namespace GUI {

bool ScrollBar::focus_by_default = true;

void ScrollBar::set_can_focus_by_default(bool p_enable) {
	focus_by_default = p_enable;
}

const StyleBox &ScrollBar::track_stylebox() {
	return stylebox(orientation == HORIZONTAL ? SB_SCROLLBAR_NORMAL_H : SB_SCROLLBAR_NORMAL_V);
}

const StyleBox &ScrollBar::grabber_stylebox() {
	return stylebox(orientation == HORIZONTAL ? SB_SCROLLBAR_GRABBER_H : SB_SCROLLBAR_GRABBER_V);
}

// Needs a range, which callers check for. From 0 to 100 with a page of 25, a value of 50 and a
// free track of 200, the grabber is 50 long at offset 100.
ScrollBar::Grabber ScrollBar::get_grabber(Painter *p_painter, const RangeTrack &p_track) {
	RangeBase *range = get_range();
	Grabber grabber;
	grabber.free_track = p_track.length - p_track.margins;
	double span = range->get_max() - range->get_min();
	// The page's share would divide by zero here. The unit value is 0 in this case too, so the
	// offset is 0.
	if (span == 0) {
		grabber.length = 1;
	} else {
		grabber.length = range_to_pixels(range->get_page() / span * grabber.free_track);
		if (grabber.length > grabber.free_track)
			grabber.length = grabber.free_track;
		int least = constant(C_SCROLLBAR_GRABBER_SIZE);
		if (least <= 0)
			least = p_track.along(p_painter->get_stylebox_min_size(grabber_stylebox(), false));
		// Applied after the cap, so the least size wins: a free track of 10 and a least size of 16
		// give a grabber of 16, longer than its track.
		if (grabber.length < least)
			grabber.length = least;
	}
	// From the widget's edge: the lead margin is not part of it.
	grabber.offset = range_to_pixels(range->get_unit_value() * grabber.free_track);
	return grabber;
}

double ScrollBar::pointer_fraction(int p_along, int p_free_track) const {
	// With no free track both the press and the motion count as 0, so a drag asks for the unit
	// value it started from.
	return p_free_track == 0 ? 0 : double(p_along) / p_free_track;
}

void ScrollBar::resize(const Point &p_new_size) {
	size = p_new_size;
}

void ScrollBar::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter)
		return;
	painter->draw_stylebox(track_stylebox(), Point(), p_size);
	if (!get_range())
		return;
	if (has_focus())
		painter->draw_stylebox(stylebox(SB_SCROLLBAR_FOCUS), Point(), p_size);

	// Measured from the stored size, as the hit tests are, while the track and focus boxes above
	// fill p_size.
	RangeTrack track(painter, track_stylebox(), orientation, size);
	Grabber grabber = get_grabber(painter, track);
	// One pixel longer than the length hit tests use. In 64 bits, held to
	// the int's range: the grabber's least size is the skin's, which a
	// script may set to anything.
	Rect rect(track.make_point(saturate(Sint64(track.lead) + grabber.offset), track.cross_lead),
			track.make_point(saturate(Sint64(grabber.length) + 1), saturate(Sint64(track.thickness) - track.cross_margins)));
	painter->draw_stylebox(grabber_stylebox(), rect.pos, rect.size);

	BitmapID grip = bitmap(orientation == HORIZONTAL ? BITMAP_SCROLLBAR_GRIP_H : BITMAP_SCROLLBAR_GRIP_V);
	if (grip != INVALID_BITMAP_ID) {
		Point grip_size = painter->get_bitmap_size(grip);
		// A grip larger than the grabber gives a negative offset and sticks out evenly on both
		// sides.
		painter->draw_bitmap(grip, rect.pos + Point(saturate((Sint64(rect.size.x) - grip_size.x) / 2), saturate((Sint64(rect.size.y) - grip_size.y) / 2)), Color(255, 255, 255));
	}
}

void ScrollBar::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	RangeBase *range = get_range();
	Painter *painter = get_painter();
	if (!range || !painter)
		return;
	if (!p_pressed) {
		if (p_button == BUTTON_LEFT)
			drag.dragging = false;
		return;
	}
	// The wheel scrolls a vertical bar down, a horizontal one left.
	double quarter_page = range->get_page() * 0.25;
	double wheel_sign = orientation == HORIZONTAL ? -1 : 1;
	switch (p_button) {
		case BUTTON_WHEEL_UP:
			// With a page of 40 this moves by 10: wheel up lowers a vertical bar's value and
			// raises a horizontal one's.
			range->set(range->get() - wheel_sign * quarter_page);
			break;
		case BUTTON_WHEEL_DOWN:
			range->set(range->get() + wheel_sign * quarter_page);
			break;
		case BUTTON_LEFT: {
			RangeTrack track(painter, track_stylebox(), orientation, size);
			Grabber grabber = get_grabber(painter, track);
			int at = track.along(p_pos);
			// For an offset of 100 and a length of 50, presses from 100 to 150 take the grabber,
			// both ends included; 99 pages back and 151 pages forward.
			if (at < grabber.offset) {
				range->set(range->get() - range->get_page());
			} else if (at > Sint64(grabber.offset) + grabber.length) {
				range->set(range->get() + range->get_page());
			} else {
				drag.start(pointer_fraction(at, grabber.free_track), range);
			}
			break;
		}
	}
}

void ScrollBar::mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask) {
	RangeBase *range = get_range();
	Painter *painter = get_painter();
	if (!drag.dragging || !range || !painter)
		return;
	RangeTrack track(painter, track_stylebox(), orientation, size);
	// Pressed at 110 on a free track of 200 with a unit value of 0.5, then moved to 130: 0.65 -
	// 0.55 + 0.5 = 0.6, which asks for 60 between 0 and 100.
	double unit = drag.unit_at(pointer_fraction(track.along(p_pos), track.length - track.margins));
	double min = range->get_min();
	double max = range->get_max();
	double value = min + unit * (max - min);
	if (value < min)
		value = min;
	// A page larger than the range puts this limit below min; Range::set then lifts the value back
	// to min.
	if (value > max - range->get_page())
		value = max - range->get_page();
	// A pointer held past the end asks for the same value again, and this skips the call. Nothing
	// follows set, since its handlers may free the range or the widget.
	if (value != range->get())
		range->set(value);
}

bool ScrollBar::key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) {
	return step_by_key(orientation, p_scancode, p_pressed);
}

Point ScrollBar::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter)
		return Point();
	const StyleBox &track_box = track_stylebox();
	Point track_min = painter->get_stylebox_min_size(track_box);
	// An empty size will do, as only the margins and the orientation are used here.
	RangeTrack track(painter, track_box, orientation, Point());
	int grabber_size = constant(C_SCROLLBAR_GRABBER_SIZE);
	// Across the bar: the grabber inside the track's margins. With the size
	// constant the track's margins across count twice.
	int thickness = grabber_size > 0 ? saturate(Sint64(grabber_size) + track.cross_margins)
									 : track.across(painter->get_stylebox_min_size(grabber_stylebox(), true));
	// The thickness goes to the height of a horizontal bar and the width of a vertical one; along
	// the bar the track box's minimum is all that is asked for.
	return track_min + track.make_point(0, thickness);
}

String ScrollBar::get_type() {
	return "ScrollBar";
}

ScrollBar::ScrollBar(int p_orientation) :
		orientation(p_orientation) {
	if (p_orientation == HORIZONTAL)
		set_fill_vertical(false);
	else
		set_fill_horizontal(false);
	if (focus_by_default)
		set_focus_mode(FOCUS_ALL);
}

} // namespace GUI
