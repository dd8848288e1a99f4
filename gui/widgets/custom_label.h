// CustomLabel: a Label whose text font is chosen per label - a painter font
// id, or an index into the skin's font table - instead of the skin's label
// font. Only the label font is replaced; every other lookup is the frame's.
// Choosing a font requests neither a redraw nor a new minimum size: set it
// before the label is shown.
#pragma once

#include "gui/widgets/label.h"

namespace GUI {

class CustomLabel : public Label {
	int skin_font = -1; // index into the skin's font table; -1 for none
	FontID font_id = INVALID_FONT_ID; // wins over skin_font

public:
	CustomLabel(const String &p_text, int p_align = ALIGN_LEFT);
	CustomLabel(int p_skin_font, const String &p_text, int p_align = ALIGN_LEFT);

	FontID font(int p_index) override;

	void set_font(FontID p_font);
	FontID get_font() const;
	void set_skin_font(int p_skin_font);
	int get_skin_font() const;
};

} // namespace GUI
