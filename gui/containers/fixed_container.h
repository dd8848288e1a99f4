// FixedContainer: each child at the position and size the program gives it,
// grown to the child's minimum size where the given size is smaller. Its
// minimum size reaches the far corner of every child, hidden ones included.
#pragma once

#include "gui/base/container.h"

namespace GUI {

class FixedContainer : public Container {
	struct FixedElement : public Element {
		Point pos;
		Point size;
	};

	// The size the child gets: the stored one, raised to its minimum.
	static Point get_effective_size(FixedElement *p_element);

public:
	// Null, with a report, when the frame cannot be added.
	Element *add_frame(Frame *p_frame, const Point &p_pos = Point(), const Point &p_size = Point());
	// An unknown frame changes nothing.
	void set_child_pos(Frame *p_frame, const Point &p_pos);
	void set_child_size(Frame *p_frame, const Point &p_size);
	// The stored values, (0,0) for an unknown frame. These hide the
	// container's placed positions and sizes by name only: the frame tree
	// keeps reading those through Container.
	Point get_child_pos(Frame *p_frame);
	Point get_child_size(Frame *p_frame);

	Point get_minimum_size_internal() override;
	void resize_internal(const Point &p_size) override;
	Element *create_new_element() override;
};

} // namespace GUI
