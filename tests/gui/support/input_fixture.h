// Test support for the composite input widgets and the dialogs: a MenuTest
// (signal ears, click() on a frame of any window) that also types through
// the root window, and finds a part of a frame tree by its kind.
// InputPoolTest builds a widget again and again with the pool refusing one
// allocation more each time, and uses what it got.
//
//   Button *ok = find_frame<Button>(dialog->get_root_frame(), [](Button *b) { return b->get_text() == "Ok"; });
//   click(ok);
#pragma once

#include <functional>
#include <vector>

#include "gui/base/container.h"
#include "tests/gui/support/menu_fixture.h"
#include "tests/gui/support/text_fixture.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

#if defined(__SANITIZE_ADDRESS__)
#define INPUT_TEST_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define INPUT_TEST_LEAK_CHECKS 1
#endif
#endif
#ifdef INPUT_TEST_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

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

// An InputTest whose static pool refuses on demand.
class InputPoolTest : public WithFailingStaticPool<InputTest> {
protected:

	// Runs p_build with the pool refusing its first allocation and every
	// later one, then from its second on, and so on until p_build is refused
	// nothing; each time p_use (which deletes it) gets what was built (null
	// when the first allocation was refused) with the pool giving again.
	// The reports of the refusals are kept quiet. Returns the runs.
	//
	// What p_build allocates is not leak-checked: a frame whose place in its
	// container the pool refused belongs to nobody and is lost, all over the
	// toolkit. What these runs look for is a crash or a freed block used.
	template <class T>
	int refuse_each(const std::function<T *()> &p_build, const std::function<void(T *)> &p_use) {
		ReportRecorder quiet;
		for (int n = 0;; n++) {
			int from = failing->allocations;
			failing->fail_from = from + n;
			T *built = nullptr;
			{
#ifdef INPUT_TEST_LEAK_CHECKS
				__lsan::ScopedDisabler unchecked;
#endif
				built = p_build();
			}
			failing->fail_from = -1;
			bool whole = failing->allocations - from <= n;
			p_use(built);
			if (whole)
				return n + 1;
		}
	}
};
