/*
 * Shows one child by hiding the others, with visibility as the only record of which is raised.
 * Size and layout then look at visible children alone, so the minimum follows the shown page and
 * can change with a raise.
 */
#include "gui/containers/stack_container.h"

namespace GUI {

Container::Element *StackContainer::add_frame(Frame *p_frame, bool p_raise) {
	// A frame that will be refused changes nothing, here or in its own tree.
	if (!p_frame || p_frame->Frame::get_parent() || is_child(p_frame))
		return Container::add_frame(p_frame);
	if (get_element_list()) {
		// raise(-1) matches no child, so it hides them all without a signal before the new one
		// goes in.
		if (p_raise)
			raise(-1);
		else
			p_frame->hide();
	}
	return Container::add_frame(p_frame, p_raise);
}

void StackContainer::raise(int p_index) {
	bool matched = false;
	int index = 0;
	for (Element *e = get_element_tail(); e; e = e->prev, index++) {
		if (index == p_index) {
			e->frame->show();
			matched = true;
		} else {
			e->frame->hide();
		}
	}
	// Emitted after the loop, so a handler finds the visibility of every child settled.
	if (matched)
		child_raised_signal.call(p_index);
}

void StackContainer::raise_frame(Frame *p_frame) {
	int raised = -1;
	int index = 0;
	for (Element *e = get_element_tail(); e; e = e->prev, index++) {
		if (e->frame == p_frame) {
			e->frame->show();
			raised = index;
		} else {
			e->frame->hide();
		}
	}
	child_raised_signal.call(raised);
}

Point StackContainer::get_minimum_size_internal() {
	Point size;
	for (Element *e = get_element_tail(); e; e = e->prev) {
		if (!e->frame->is_visible())
			continue;
		Point m = e->frame->get_minimum_size();
		if (m.x > size.x)
			size.x = m.x;
		if (m.y > size.y)
			size.y = m.y;
	}
	return size;
}

void StackContainer::resize_internal(const Point &p_size) {
	for (Element *e = get_element_tail(); e; e = e->prev) {
		if (!e->frame->is_visible())
			continue;
		e->rect = Rect(Point(), p_size);
		e->frame->resize_tree(p_size);
	}
}

} // namespace GUI
