/*
 * Holds at most one child: its minimum size goes up as the container's own, and each resize turns
 * that same minimum into the child's rectangle.
 */
#include "gui/containers/center_container.h"

namespace GUI {

void CenterContainer::set_frame(Frame *p_frame) {
	if (get_element_list()) {
		GUI_REPORT("Only ONE child allowed into CenterContainers...");
		return;
	}
	if (Container::add_frame(p_frame))
		check_minimum_size();
}

void CenterContainer::set_expand_h(bool p_expand) {
	expand_h = p_expand;
	adjust_minimum_size();
}

void CenterContainer::set_expand_v(bool p_expand) {
	expand_v = p_expand;
	adjust_minimum_size();
}

bool CenterContainer::has_expand_h() const {
	return expand_h;
}

bool CenterContainer::has_expand_v() const {
	return expand_v;
}

Point CenterContainer::get_minimum_size_internal() {
	Element *child = get_element_list();
	return child ? child->frame->get_minimum_size() : Point();
}

void CenterContainer::resize_internal(const Point &p_size) {
	Element *child = get_element_list();
	if (!child)
		return;
	Point m = child->frame->get_minimum_size();
	// A 100 by 40 area and a 30 by 20 child give the offset (35, 10). Where the child is larger
	// than the area the offset turns negative, so the child sticks out on both sides.
	Rect rect((p_size.x - m.x) / 2, (p_size.y - m.y) / 2, m.x, m.y);
	if (expand_h) {
		rect.pos.x = 0;
		rect.size.x = p_size.x;
	}
	if (expand_v) {
		rect.pos.y = 0;
		rect.size.y = p_size.y;
	}
	child->rect = rect;
	child->frame->resize_tree(rect.size);
}

} // namespace GUI
