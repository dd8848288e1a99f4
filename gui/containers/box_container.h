// Box containers stack their children along one axis - HBoxContainer left
// to right, VBoxContainer top to bottom - in the order they were added, and
// give every child the whole length across. A child added with a stretch
// ratio above 0 expands: the length the children do not need is shared
// among the expanding ones by their ratios, and one whose share would fall
// below its minimum keeps its minimum instead. The rounding remainder goes
// to the first child; without expanding children the spare length stays
// after the last one. Hidden children take no space and no separation.
#pragma once

#include "gui/base/container.h"

namespace GUI {

class BoxContainer : public Container {
	// A child's ratio and what the last layout measured of it.
	struct BoxElement : public Element {
		int stretch_ratio = 0; // above 0: expands with that weight
		bool expanding = false;
		int min_along = 0; // minimum length along the axis
		int min_across = 0;
	};

	bool vertical;
	int separation = -1; // below 0: the skin's C_BOX_CONTAINER_DEFAULT_SEPARATION

	int get_separation_value();

public:
	// Appends p_frame; null, with a report, when it cannot be added.
	Element *add_frame(Frame *p_frame, int p_stretch_ratio = 0);
	// The gap between children; takes effect at the next layout pass.
	void set_separation(int p_separation);
	int get_separation() const;

	Point get_minimum_size_internal() override;
	void resize_internal(const Point &p_size) override;
	Element *create_new_element() override;

	explicit BoxContainer(bool p_vertical);
};

class HBoxContainer : public BoxContainer {
public:
	HBoxContainer() :
			BoxContainer(false) {}
};

class VBoxContainer : public BoxContainer {
public:
	VBoxContainer() :
			BoxContainer(true) {}
};

} // namespace GUI
