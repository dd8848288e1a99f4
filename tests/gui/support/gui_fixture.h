// Test support: a root window to drive, and frames that say what reaches
// them.
//
// GuiTest (a PoolTest) makes a RecordingPainter (640 x 480), a FakeTimer, the
// default Skin and a root Window over them, and destroys them in the right
// order. Frames come from pool_new (their owners delete them); make<T>(...)
// is the short form. A test builds a tree, gives the root its root frame and
// a size, calls settle() (one check_for_updates, then the painter log is
// cleared), and then drives the root as the host would:
//
//   GUI::FixedContainer *box = fixed_root(GUI::Point(100, 100));
//   Probe<GUI::Widget> *a = probe<GUI::Widget>("a");
//   box->add_frame(a, GUI::Point(10, 10), GUI::Point(20, 20));
//   settle();
//   root->mouse_button(GUI::Point(15, 15), GUI::BUTTON_LEFT, true, 0);
//   EXPECT_EQ(events, Lines({ "a mouse_button (5,5) 1 1 0", ... }));
//   a->update();
//   EXPECT_EQ(dirty_rects(), Lines({ "(10,10,20,20)" }));
//
// Probe<T> (T any frame class) writes one line per event or hook into the
// shared `events` log - "<name> <event> <arguments>" - and then runs its
// `hook` with the event's name, where a test can react (stop the event,
// destroy the frame, ...).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/containers/fixed_container.h"
#include "tests/gui/support/fake_timer.h"
#include "tests/gui/support/recording_painter.h"
#include "tests/support/pool_fixture.h"

typedef std::vector<std::string> Lines;

template <class T>
class Probe : public T {
	void record(const std::string &p_event, const std::string &p_args = std::string()) {
		if (log)
			log->push_back(name + " " + p_event + (p_args.empty() ? "" : " " + p_args));
		// A copy: the hook may destroy this frame, and with it the member.
		std::function<void(const std::string &)> call = hook;
		if (call)
			call(p_event);
	}

public:
	Lines *log = nullptr;
	std::string name;
	bool use_keys = false; // what key() answers
	std::function<void(const std::string &p_event)> hook;

	using T::update;

	void mouse_button(const GUI::Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override {
		record("mouse_button", GUI::to_text(p_pos) + " " + std::to_string(p_button) + " " + std::to_string(p_pressed) + " " + std::to_string(p_modifier_mask));
	}
	void mouse_doubleclick(const GUI::Point &p_pos, int p_modifier_mask) override {
		record("mouse_doubleclick", GUI::to_text(p_pos) + " " + std::to_string(p_modifier_mask));
	}
	void mouse_motion(const GUI::Point &p_pos, const GUI::Point &p_motion, int p_button_mask) override {
		record("mouse_motion", GUI::to_text(p_pos) + " " + GUI::to_text(p_motion) + " " + std::to_string(p_button_mask));
	}
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) override {
		record("key", std::to_string(p_unicode) + " " + std::to_string(p_scancode) + " " + std::to_string(p_pressed) + " " + std::to_string(p_repeat) + " " + std::to_string(p_modifier_mask));
		return use_keys;
	}
	void mouse_enter() override { record("mouse_enter"); }
	void mouse_leave() override { record("mouse_leave"); }
	void focus_enter() override { record("focus_enter"); }
	void focus_leave() override { record("focus_leave"); }
	void window_hid() override { record("window_hid"); }
	void skin_changed() override {
		record("skin_changed");
		T::skin_changed();
	}
	void update() override {
		record("update");
		T::update();
	}
	void draw(const GUI::Point &p_pos, const GUI::Point &p_size, const GUI::Rect &p_exposed) override {
		record("draw", GUI::to_text(p_pos) + " " + GUI::to_text(p_size) + " " + GUI::to_text(p_exposed));
		T::draw(p_pos, p_size, p_exposed);
	}

	template <class... A>
	explicit Probe(A &&...p_args) :
			T(std::forward<A>(p_args)...) {}
};

class GuiTest : public PoolTest {
protected:
	RecordingPainter *painter = nullptr;
	FakeTimer *timer = nullptr;
	GUI::Skin *skin = nullptr;
	GUI::Window *root = nullptr;
	Lines events; // what the probes heard

	void SetUp() override;
	void TearDown() override;
	// The painter the root draws into; a fixture may bring a subclass.
	virtual RecordingPainter *make_painter();

	template <class T, class... A>
	T *make(A &&...p_args) {
		return pool_new(T(std::forward<A>(p_args)...));
	}

	// A probe writing into `events`, made with T's constructor arguments.
	template <class T, class... A>
	Probe<T> *probe(const std::string &p_name, A &&...p_args) {
		Probe<T> *frame = pool_new(Probe<T>(std::forward<A>(p_args)...));
		frame->log = &events;
		frame->name = p_name;
		return frame;
	}

	// One check_for_updates (layout and drawing), then a clean painter log
	// and event log.
	void settle();
	// A fixed container as the root's root frame, the root sized p_size:
	// frames added to it sit exactly where they are put.
	GUI::FixedContainer *fixed_root(const GUI::Point &p_size);
	// The rectangles the next check_for_updates redraws, from the head of
	// the dirty list.
	Lines dirty_rects();
};
