#include "gui/bundles/list_box.h"

#include "gui/widgets/list.h"
#include "gui/widgets/scroll_bar.h"

namespace GUI {

List *ListBox::get_list() const {
	return list;
}

ListBox::ListBox() {
	PartsOnExit<Container> parts(this);
	// A part the pool refuses is left out (the pool has reported).
	list = pool_new(List);
	if (list)
		add_frame(list, 1);
	scroll_bar = pool_new(VScrollBar);
	if (!scroll_bar)
		return;
	add_frame(scroll_bar, 0);
	// The list gives up its own range and sets the bar's up for itself.
	if (list)
		list->set_range(scroll_bar->get_range(), false);
}

ListBox::~ListBox() {
	// The bar owns the range and goes first (the newest child is deleted
	// first): the list lets go of it before.
	if (list)
		list->set_range(nullptr);
}

} // namespace GUI
