#include "gui/containers/box_container.h"

#include "gui/base/skin.h"

namespace GUI {

int BoxContainer::get_separation_value() {
	return separation < 0 ? constant(C_BOX_CONTAINER_DEFAULT_SEPARATION) : separation;
}

Container::Element *BoxContainer::add_frame(Frame *p_frame, int p_stretch_ratio) {
	Element *e = Container::add_frame(p_frame);
	if (!e)
		return nullptr;
	static_cast<BoxElement *>(e)->stretch_ratio = p_stretch_ratio;
	check_minimum_size();
	return e;
}

void BoxContainer::set_separation(int p_separation) {
	separation = p_separation;
}

int BoxContainer::get_separation() const {
	return separation;
}

Point BoxContainer::get_minimum_size_internal() {
	int gap = get_separation_value();
	Sint64 along = 0; // children of a long text each may reach the int's edge
	int across = 0;
	bool first = true;
	for (Element *e = get_element_tail(); e; e = e->prev) {
		if (!e->frame->is_visible())
			continue;
		Point m = e->frame->get_minimum_size();
		along += Sint64(vertical ? m.y : m.x) + (first ? 0 : gap);
		int m_across = vertical ? m.x : m.y;
		if (m_across > across)
			across = m_across;
		first = false;
	}
	return vertical ? Point(across, saturate(along)) : Point(saturate(along), across);
}

void BoxContainer::resize_internal(const Point &p_size) {
	if (!get_element_list())
		return;
	int gap = get_separation_value();
	int length = vertical ? p_size.y : p_size.x;
	int width = vertical ? p_size.x : p_size.y;

	int visible_count = 0;
	Sint64 total_min = 0;
	Sint64 ratio_sum = 0;
	Sint64 expanding_min = 0;
	for (Element *e = get_element_tail(); e; e = e->prev) {
		if (!e->frame->is_visible())
			continue;
		BoxElement *be = static_cast<BoxElement *>(e);
		Point m = e->frame->get_minimum_size();
		be->min_along = vertical ? m.y : m.x;
		be->min_across = vertical ? m.x : m.y;
		be->expanding = be->stretch_ratio > 0;
		total_min += be->min_along;
		if (be->expanding) {
			ratio_sum += be->stretch_ratio;
			expanding_min += be->min_along;
		}
		visible_count++;
	}
	Sint64 gaps = visible_count > 1 ? Sint64(gap) * (visible_count - 1) : 0;
	Sint64 available = length - gaps;

	// What the expanding children share: their own minimums plus what no
	// child needs. Too little for the minimums keeps the last layout.
	Sint64 stretch = expanding_min + (available - total_min);
	if (stretch < 0)
		return;

	// A child whose share falls below its minimum stops expanding and keeps
	// its minimum; the others share what is left, looked at afresh.
	bool demoted = true;
	while (ratio_sum > 0 && demoted) {
		demoted = false;
		for (Element *e = get_element_list(); e; e = e->next) {
			BoxElement *be = static_cast<BoxElement *>(e);
			if (!e->frame->is_visible() || !be->expanding)
				continue;
			if ((stretch * be->stretch_ratio) / ratio_sum < be->min_along) {
				be->expanding = false;
				ratio_sum -= be->stretch_ratio;
				stretch -= be->min_along;
				demoted = true;
				break;
			}
		}
	}
	if (stretch < 0) {
		GUI_REPORT("Negative stretchable space");
		return;
	}

	// The rounding remainder of the shares goes to the first child.
	Sint64 leftover = 0;
	if (ratio_sum > 0) {
		Sint64 used = gaps;
		for (Element *e = get_element_tail(); e; e = e->prev) {
			BoxElement *be = static_cast<BoxElement *>(e);
			if (e->frame->is_visible())
				used += be->expanding ? (stretch * be->stretch_ratio) / ratio_sum : be->min_along;
		}
		leftover = length - used;
	}

	Sint64 pos = 0;
	bool first_placed = false;
	for (Element *e = get_element_tail(); e; e = e->prev) {
		BoxElement *be = static_cast<BoxElement *>(e);
		if (e == get_element_tail() && !e->frame->is_visible())
			pos += leftover; // the first child's share stays empty
		if (!e->frame->is_visible())
			continue;
		// A child's resize may run handlers that show an expanding child this
		// pass did not count: it keeps its last minimum until the next one.
		Sint64 slot = be->expanding && ratio_sum > 0 ? (stretch * be->stretch_ratio) / ratio_sum : be->min_along;
		if (e == get_element_tail())
			slot += leftover;
		if (first_placed)
			pos += gap;
		first_placed = true;

		Sint64 offset = 0;
		Sint64 child_length = slot;
		bool fills = vertical ? e->frame->can_fill_vertical() : e->frame->can_fill_horizontal();
		if (!fills) {
			child_length = be->min_along;
			offset = (slot - child_length) / 2;
		}
		Rect rect = vertical ? Rect(0, int(pos + offset), width, int(child_length)) : Rect(int(pos + offset), 0, int(child_length), width);
		e->rect = rect;
		e->frame->resize_tree(rect.size);
		pos += slot;
	}
}

Container::Element *BoxContainer::create_new_element() {
	return pool_new(BoxElement);
}

BoxContainer::BoxContainer(bool p_vertical) :
		vertical(p_vertical) {
}

} // namespace GUI
