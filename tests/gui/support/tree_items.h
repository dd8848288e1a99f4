// Test support for trees: items made with their first text, and every
// signal of an item written into a log.
#pragma once

#include <string>

#include "gui/widgets/tree.h"
#include "tests/gui/support/signal_ears.h"

// A new item of p_tree below p_parent (the root when null), first text p_text.
inline GUI::TreeItem *add_item(GUI::Tree *p_tree, GUI::TreeItem *p_parent, const char *p_text) {
	GUI::TreeItem *item = p_tree->create_item(p_parent);
	item->set_text(0, p_text);
	return item;
}

// The item's signals as "<name> <signal> <values>": "a selected 1". The
// changed_signal, which every setter emits, only when p_changed.
inline void hear_item(SignalEars &p_ears, GUI::TreeItem *p_item, const std::string &p_name, bool p_changed) {
	p_ears.listen(p_item->double_click_signal, p_name + " double_click");
	p_ears.listen(p_item->selected_signal, p_name + " selected");
	p_ears.listen(p_item->deselected_signal, p_name + " deselected");
	if (p_changed)
		p_ears.listen(p_item->changed_signal, p_name + " changed");
	p_ears.listen(p_item->edited_signal, p_name + " edited");
	p_ears.listen(p_item->custom_popup_signal, p_name + " custom_popup");
	p_ears.listen(p_item->collapsed_signal, p_name + " collapsed");
}
