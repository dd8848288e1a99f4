#include "gui/bundles/tab_box.h"

#include "gui/base/skin.h"
#include "gui/containers/tab_box_container.h"
#include "gui/widgets/tab_bar.h"

namespace GUI {

void TabBox::apply_separation() {
	set_separation(constant(C_TABBOX_SEPARATION));
}

void TabBox::page_removed(int p_index) {
	if (!tab_bar || !pages)
		return;
	bool shown = p_index == tab_bar->get_selected_tab();
	tab_bar->remove_tab(p_index);
	if (shown)
		pages->raise(tab_bar->get_selected_tab());
}

void TabBox::add_frame(const String &p_name, Frame *p_frame, bool p_front) {
	if (!tab_bar || !pages)
		return;
	// The page first, so that a refused one leaves no tab behind; the stack
	// hides the other pages or the new one, as the tab's place asks.
	if (!pages->add_frame(p_frame, p_front))
		return;
	tab_bar->add_tab(p_name, p_front);
}

void TabBox::raise(int p_index) {
	if (!tab_bar || !pages)
		return;
	if (p_index != tab_bar->get_selected_tab()) {
		// The bar's tab_changed_signal runs handlers, which may free the box.
		GoneWatch<Frame> alive(this);
		tab_bar->select_tab(p_index);
		if (!alive)
			return;
	}
	pages->raise(p_index);
}

void TabBox::raise_frame(Frame *p_frame) {
	if (pages)
		pages->raise_frame(p_frame);
}

TabBar *TabBox::get_tabs() const {
	return tab_bar;
}

void TabBox::set_in_window() {
	apply_separation();
}

void TabBox::skin_changed() {
	apply_separation();
	VBoxContainer::skin_changed();
}

TabBox::TabBox() :
		tab_bar(pool_new(TabBar)),
		pages(pool_new(TabBoxContainer)) {
	PartsOnExit<Container> parts(this);
	if (!tab_bar || !pages) {
		// Half a tab box is none: the pool has reported.
		if (tab_bar)
			pool_delete(tab_bar);
		if (pages)
			pool_delete(pages);
		tab_bar = nullptr;
		pages = nullptr;
		return;
	}
	VBoxContainer::add_frame(tab_bar, 0);
	VBoxContainer::add_frame(pages, 1);
	tab_bar->tab_changed_signal.connect(Method1<int>(pages, &StackContainer::raise));
	pages->page_removed_signal.connect(Method1<int>(this, &TabBox::page_removed));
}

} // namespace GUI
