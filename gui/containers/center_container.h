// CenterContainer: one child, centred at its minimum size, or stretched over
// the whole width (expand_h) or height (expand_v). The root window's tooltip
// is a label in one.
#pragma once

#include "gui/base/container.h"

namespace GUI {

class CenterContainer : public Container {
	bool expand_h = false;
	bool expand_v = false;

public:
	// Refused, with a report, when the container has its child already.
	void set_frame(Frame *p_frame);
	void set_expand_h(bool p_expand);
	void set_expand_v(bool p_expand);
	bool has_expand_h() const;
	bool has_expand_v() const;

	Point get_minimum_size_internal() override;
	void resize_internal(const Point &p_size) override;
};

} // namespace GUI
