// Test support for the composite input widgets and the dialogs: a MenuTest
// (signal ears, click() on a frame of any window) that also types through
// the root window, and finds a part of a frame tree by its kind.
//
//   Button *ok = find_frame<Button>(dialog->get_root_frame(), [](Button *b) { return b->get_text() == "Ok"; });
//   click(ok);
#pragma once

#include <functional>
#include <vector>

#include "gui/base/container.h"
#include "tests/gui/support/menu_fixture.h"
#include "tests/gui/support/text_fixture.h"

class InputTest : public MenuTest {
protected:
	void SetUp() override {
		MenuTest::SetUp();
		root->set_size(GUI::Point(640, 480));
	}

	// Press and release, through the root.
	void hit(const Keystroke &p_key) {
		root->key(p_key.unicode, p_key.code, true, false, p_key.mask);
		root->key(p_key.unicode, p_key.code, false, false, p_key.mask);
	}
	void type(const char *p_text) {
		for (const Keystroke &key : typed(p_text))
			hit(key);
	}

	// The first frame of kind T under p_top (p_top included), oldest
	// children first, that p_match accepts; null when none.
	template <class T>
	static T *find_frame(GUI::Frame *p_top, const std::function<bool(T *)> &p_match = nullptr) {
		if (!p_top)
			return nullptr;
		T *frame = dynamic_cast<T *>(p_top);
		if (frame && (!p_match || p_match(frame)))
			return frame;
		GUI::Container *container = dynamic_cast<GUI::Container *>(p_top);
		if (!container)
			return nullptr;
		// The list runs newest first: walk it from its far end.
		std::vector<GUI::Frame *> children;
		for (GUI::Container::ChildIterator it = container->first_child(); it.frame; it = container->next_child(it))
			children.insert(children.begin(), it.frame);
		for (GUI::Frame *child : children) {
			T *found = find_frame<T>(child, p_match);
			if (found)
				return found;
		}
		return nullptr;
	}
};
