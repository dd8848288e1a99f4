// TabBoxContainer: the page stack of a tab box. It is a StackContainer whose
// background is the skin's SB_TABBOX instead of SB_CONTAINER, so the pages
// sit in a frame that joins the tab bar above them. It tells the tab box of
// each page that leaves it, whose tab goes with it.
#pragma once

#include "gui/containers/stack_container.h"

namespace GUI {

class TabBoxContainer : public StackContainer {
protected:
	void child_removed(int p_place) override;

public:
	// The index the page had, emitted once it is off the stack (while the
	// page itself is being deleted).
	Signal<Method1<int>> page_removed_signal;

	const StyleBox &stylebox(int p_index) override;
};

} // namespace GUI
