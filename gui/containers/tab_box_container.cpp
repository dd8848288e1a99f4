#include "gui/containers/tab_box_container.h"

#include "gui/base/skin.h"

namespace GUI {

const StyleBox &TabBoxContainer::stylebox(int p_index) {
	return StackContainer::stylebox(p_index == SB_CONTAINER ? SB_TABBOX : p_index);
}

} // namespace GUI
