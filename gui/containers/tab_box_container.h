// TabBoxContainer: the page stack of a tab box. It is a StackContainer whose
// background is the skin's SB_TABBOX instead of SB_CONTAINER, so the pages
// sit in a frame that joins the tab bar above them.
#pragma once

#include "gui/containers/stack_container.h"

namespace GUI {

class TabBoxContainer : public StackContainer {
public:
	const StyleBox &stylebox(int p_index) override;
};

} // namespace GUI
