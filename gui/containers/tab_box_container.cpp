/*
 * Swaps one style box index for the page background and passes each removed page's index on as a
 * signal.
 */
#include "gui/containers/tab_box_container.h"

#include "gui/base/skin.h"

namespace GUI {

const StyleBox &TabBoxContainer::stylebox(int p_index) {
	return StackContainer::stylebox(p_index == SB_CONTAINER ? SB_TABBOX : p_index);
}

void TabBoxContainer::child_removed(int p_place) {
	page_removed_signal.call(p_place);
}

} // namespace GUI
