/*
 * Finds the font a label's text is drawn with: a painter font that was set comes first, then an
 * entry of the skin's table, then whatever Label answers.
 */
#include "gui/widgets/custom_label.h"

#include "gui/base/skin.h"
#include "gui/base/window.h"

namespace GUI {

FontID CustomLabel::font(int p_index) {
	if (p_index == FONT_LABEL) {
		if (font_id != INVALID_FONT_ID)
			return font_id;
		// Without a window there is no skin to read, and the lookup falls through to Label. Only
		// -1 means no index: -2 gives font 0.
		Skin *skin = skin_font != -1 && get_window() ? get_window()->get_skin() : nullptr;
		if (skin)
			return skin_font >= 0 && skin_font < skin->get_font_count() ? skin->get_font(skin_font) : 0; // font 0 outside the table
	}
	return Label::font(p_index);
}

void CustomLabel::set_font(FontID p_font) {
	font_id = p_font;
}

FontID CustomLabel::get_font() const {
	return font_id;
}

void CustomLabel::set_skin_font(int p_skin_font) {
	skin_font = p_skin_font;
}

int CustomLabel::get_skin_font() const {
	return skin_font;
}

CustomLabel::CustomLabel(const String &p_text, int p_align) :
		Label(p_text, p_align) {
}

CustomLabel::CustomLabel(int p_skin_font, const String &p_text, int p_align) :
		Label(p_text, p_align),
		skin_font(p_skin_font) {
}

} // namespace GUI
