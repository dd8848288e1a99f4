// TabBox: a tab bar above a stack of pages, one page per tab, of which only
// the page of the current tab is shown. Choosing a tab (a press or the
// arrow keys on the bar, or raise) raises the page of the same index, since
// the bar's tab_changed_signal drives the stack's raise.
//
// The first page added stays shown; later pages start hidden, unless added
// in front, which shows the new page and puts its tab first. A page that
// leaves (is deleted) takes its tab with it; when it was the page shown, the
// page of the tab now current is shown, without the tab bar's signals.
#pragma once

#include "gui/containers/box_container.h"

namespace GUI {

class TabBar;
class TabBoxContainer;

class TabBox : public VBoxContainer {
	TabBar *tab_bar; // owned as a child; null only when the pool refused it
	TabBoxContainer *pages; // likewise

	void apply_separation();
	void page_removed(int p_index);

public:
	// A frame the page stack refuses (null, or held elsewhere) gets no tab.
	void add_frame(const String &p_name, Frame *p_frame, bool p_front = false);
	// Another index than the current one goes through the tab bar, with its
	// two signals; the page stack is raised in any case.
	void raise(int p_index);
	// Raises the page alone: the tab bar keeps its tab.
	void raise_frame(Frame *p_frame);
	TabBar *get_tabs() const;

	void set_in_window() override;
	void skin_changed() override;

	TabBox();
};

} // namespace GUI
