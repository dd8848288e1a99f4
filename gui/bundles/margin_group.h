// MarginGroup: a labelled group of controls. The label sits on a row of its
// own, and below it the content box, indented by a spacer
// C_MARGIN_GROUP_SPACER_SIZE wide, takes the frames given to add_frame and
// the spare height. The toolkit's input dialogs write their prompt into the
// label with set_label_text.
#pragma once

#include "gui/containers/box_container.h"

namespace GUI {

class Label;
class Widget;

class MarginGroup : public VBoxContainer {
	Widget *spacer = nullptr;
	VBoxContainer *content = nullptr;
	HBoxContainer *label_row = nullptr;
	Label *label = nullptr;

public:
	// Into the content box, with that stretch ratio.
	void add_frame(Frame *p_frame, int p_stretch_ratio = 0);
	HBoxContainer *get_label_hb() const;
	// The label's own set_text: the text it shows already changes nothing.
	void set_label_text(const String &p_text);

	void set_in_window() override;

	explicit MarginGroup(const String &p_label);
	~MarginGroup() override;
};

} // namespace GUI
