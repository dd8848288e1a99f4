// What the root window keeps for the whole window tree. Shared by the window
// core (window.cpp) and the input dispatch (window_dispatch.cpp) alone.
#pragma once

#include "gui/base/timer.h"
#include "gui/base/window.h"

namespace GUI {

class Label;

// One shown modal or popup window; the list runs from the top of the stack.
struct ModalStack {
	ModalStack *next = nullptr;
	Window *window = nullptr;
};

// One dirty rectangle in root coordinates. No two entries of the list
// overlap or touch.
struct UpdateRectList {
	Rect rect;
	UpdateRectList *next = nullptr;
};

struct RootWindowData {
	Skin *skin = nullptr; // not owned
	ModalStack *modal_stack = nullptr; // the top entry
	Painter *painter = nullptr; // not owned
	Timer *timer = nullptr; // not owned; may be null
	UpdateRectList *update_rects = nullptr;
	bool update_list_locked = false; // while check_for_updates draws the list
	Window *tooltip_window = nullptr; // a child of the root, owned by it
	Label *tooltip_label = nullptr; // in the tooltip window
	TimerID tooltip_timer = INVALID_TIMER_ID; // 250 ms ticks
	Frame *tooltip_frame = nullptr; // whose tooltip is showing
	int tooltip_ticks = 0; // since the mouse last moved
	Point last_mouse_pos; // root coordinates
	bool stop_event = true; // set by stop_event to end a bubbling walk
};

// A frame an event is being delivered to, watched while its handler runs:
// the frame's death clears `frame`, its window's death sets `window_dead`,
// and the dispatch then stops without touching either.
struct FrameWatch {
	Frame *frame = nullptr;
	bool window_dead = false;
	FrameWatch *outer = nullptr;
};

// Holds a watch on a window's list (its `watches`) from construction until
// release() or the end of the scope, however the dispatch is left: a Lua
// error in a script's handler unwinds through it. The watch must be the
// list's innermost when it is released. A window that died meanwhile took
// its list with it: nothing is touched then.
class FrameWatchScope {
	FrameWatch *&list;
	FrameWatch &watch;
	bool held = true;

public:
// The list keeps the address of the watch, a local of the dispatch, only
// while the scope holds it: release() takes it off again, or the window is
// gone. gcc sees the address stored and cannot see that, and would warn
// wherever a scope is opened.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
	FrameWatchScope(FrameWatch *&p_list, FrameWatch &p_watch) :
			list(p_list), watch(p_watch) {
		watch.outer = list;
		list = &watch;
	}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
	void release() {
		if (held && !watch.window_dead)
			list = watch.outer;
		held = false;
	}
	~FrameWatchScope() { release(); }
	FrameWatchScope(const FrameWatchScope &) = delete;
	FrameWatchScope &operator=(const FrameWatchScope &) = delete;
};

} // namespace GUI
