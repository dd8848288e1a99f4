/*
 * Stacks a label row over an indented body and sends frames added from outside into the body's
 * inner box. The constructor makes the parts, and the methods that use a part test it for null
 * first, so a group missing one still works.
 */
#include "gui/bundles/margin_group.h"

#include "gui/base/skin.h"
#include "gui/widgets/label.h"

namespace GUI {

void MarginGroup::add_frame(Frame *p_frame, int p_stretch_ratio) {
	if (!content)
		return;
	content->add_frame(p_frame, p_stretch_ratio);
	content->check_minimum_size();
}

HBoxContainer *MarginGroup::get_label_hb() const {
	return label_row;
}

void MarginGroup::set_label_text(const String &p_text) {
	if (label)
		label->set_text(p_text);
}

void MarginGroup::set_in_window() {
	if (spacer && get_window())
		spacer->set_minimum_size(Point(constant(C_MARGIN_GROUP_SPACER_SIZE), 0));
}

MarginGroup::MarginGroup(const String &p_label) {
	PartsOnExit<Container> parts(this);
	// A part the pool refuses is left out (the pool has reported).
	label_row = pool_new(HBoxContainer);
	if (label_row) {
		// Both rows go in through VBoxContainer::add_frame, since the group's own add_frame
		// targets content, which is still null here, and would drop them.
		VBoxContainer::add_frame(label_row, 0);
		label = pool_new(Label(p_label));
		if (label)
			label_row->add_frame(label, 0);
	}
	HBoxContainer *body = pool_new(HBoxContainer);
	if (!body)
		return;
	VBoxContainer::add_frame(body, 1);
	spacer = pool_new(Widget);
	if (spacer)
		body->add_frame(spacer, 0);
	content = pool_new(VBoxContainer);
	if (content)
		body->add_frame(content, 1);
}

MarginGroup::~MarginGroup() {
}

} // namespace GUI
