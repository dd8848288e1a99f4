#include "gui/base/style_box.h"

namespace GUI {

StyleBox::StyleBox(int p_margin, const Color &p_upleft, const Color &p_downright) {
	mode = MODE_FLAT;
	flat.margin = p_margin;
	flat.border_upleft = p_upleft;
	flat.border_downright = p_downright;
	for (int &m : margins)
		m = p_margin;
	// An outline: the focus rectangles are drawn over the widget's own box.
	draw_center = false;
}

StyleBox::StyleBox(int p_margin, const Color &p_center, const Color &p_upleft, const Color &p_downright, bool p_blend) {
	mode = MODE_FLAT;
	flat.margin = p_margin;
	flat.center = p_center;
	flat.border_upleft = p_upleft;
	flat.border_downright = p_downright;
	flat.blend = p_blend;
	for (int &m : margins)
		m = p_margin;
}

} // namespace GUI
