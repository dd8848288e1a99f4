// ListBox: a List beside a vertical scroll bar, both in one horizontal box.
// The list expands and scrolls through the bar's range, which it shares: the
// bar shows how far the list is scrolled and scrolls it when dragged.
#pragma once

#include "gui/containers/box_container.h"

namespace GUI {

class List;
class VScrollBar;

class ListBox : public HBoxContainer {
	List *list = nullptr; // null when the pool refused it
	VScrollBar *scroll_bar = nullptr;

public:
	List *get_list() const;

	ListBox();
	~ListBox() override;
};

} // namespace GUI
