/*
 * Keeps a position and a size for each child and lays it out from these and its minimum size. The
 * setters only store values and ask for a new check; the rectangle itself is written in
 * resize_internal(). The minimum size and the layout share one helper for a child's size, so they
 * agree on how far it reaches.
 */
#include "gui/containers/fixed_container.h"

namespace GUI {

Point FixedContainer::get_effective_size(FixedElement *p_element) {
	Point m = p_element->frame->get_minimum_size();
	return Point(m.x > p_element->size.x ? m.x : p_element->size.x, m.y > p_element->size.y ? m.y : p_element->size.y);
}

Container::Element *FixedContainer::add_frame(Frame *p_frame, const Point &p_pos, const Point &p_size) {
	Element *e = Container::add_frame(p_frame);
	if (!e)
		return nullptr;
	// The cast holds because create_new_element() makes each element of this container a
	// FixedElement.
	FixedElement *fe = static_cast<FixedElement *>(e);
	fe->pos = p_pos;
	fe->size = p_size;
	return e;
}

void FixedContainer::set_child_pos(Frame *p_frame, const Point &p_pos) {
	FixedElement *fe = static_cast<FixedElement *>(find_element(p_frame));
	if (!fe)
		return;
	fe->pos = p_pos;
	check_minimum_size();
	update();
}

void FixedContainer::set_child_size(Frame *p_frame, const Point &p_size) {
	FixedElement *fe = static_cast<FixedElement *>(find_element(p_frame));
	if (!fe)
		return;
	fe->size = p_size;
	check_minimum_size();
	update();
}

Point FixedContainer::get_child_pos(Frame *p_frame) {
	FixedElement *fe = static_cast<FixedElement *>(find_element(p_frame));
	return fe ? fe->pos : Point();
}

Point FixedContainer::get_child_size(Frame *p_frame) {
	FixedElement *fe = static_cast<FixedElement *>(find_element(p_frame));
	return fe ? fe->size : Point();
}

Point FixedContainer::get_minimum_size_internal() {
	Point size;
	for (Element *e = get_element_tail(); e; e = e->prev) {
		FixedElement *fe = static_cast<FixedElement *>(e);
		Point effective = get_effective_size(fe);
		// A child at (10, 5) stored as 20 by 20 with a minimum of 30 by 8 counts as 30 by 20 and
		// ends at (40, 25).
		Point end(saturate(Sint64(fe->pos.x) + effective.x), saturate(Sint64(fe->pos.y) + effective.y));
		if (end.x > size.x)
			size.x = end.x;
		if (end.y > size.y)
			size.y = end.y;
	}
	return size;
}

// p_size is not used: a smaller container neither moves nor shrinks the children.
void FixedContainer::resize_internal(const Point &p_size) {
	for (Element *e = get_element_tail(); e; e = e->prev) {
		FixedElement *fe = static_cast<FixedElement *>(e);
		Point size = get_effective_size(fe);
		e->rect = Rect(fe->pos, size);
		e->frame->resize_tree(size);
	}
}

Container::Element *FixedContainer::create_new_element() {
	return pool_new(FixedElement);
}

} // namespace GUI
