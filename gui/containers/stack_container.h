// StackContainer: every child over the same area, one shown at a time, like
// the pages of a tab box. Children are numbered from 0 in the order they
// were added, except that a child added raised becomes 0 and pushes the
// others up by one. Hidden children keep their last rectangles.
#pragma once

#include "gui/base/container.h"

namespace GUI {

class StackContainer : public Container {
public:
	// The index of the child raised; -1 from raise_frame when no child
	// matched.
	Signal<Method1<int>> child_raised_signal;

	// p_raise: the frame becomes index 0 and the only one shown. Otherwise it
	// becomes the last index, hidden unless the stack was empty. Null, with a
	// report and nothing hidden, when the frame cannot be added.
	Element *add_frame(Frame *p_frame, bool p_raise = false);
	// Shows child p_index and hides the others; an index that matches no
	// child hides them all and emits nothing.
	void raise(int p_index);
	// The same by frame; a stranger hides them all and emits -1.
	void raise_frame(Frame *p_frame);

	Point get_minimum_size_internal() override;
	void resize_internal(const Point &p_size) override;
};

} // namespace GUI
