// Which window and which frame an input event reaches.
//
// The host calls the root window's key, mouse_button, mouse_motion and
// mouse_doubleclick. While the root's active window is another window, the
// root hands the event to it (in its coordinates); a press first decides
// which window becomes active:
//
//   press at p   H = the window under p
//     modal stack top T:  a popup that is not H is cancelled and hidden,
//                         and the next top is looked at; a modal window or
//                         the hit popup becomes active and gets the press
//     stack empty:        H becomes active (after a motion to H when popups
//                         closed) and gets the press; no H: the root keeps it
//
// Inside a window a mouse event goes to the grab frame while one holds the
// mouse (the first of buttons 1-3 pressed on a frame grabs it until all of
// them are up), else to the frame under the mouse; it then bubbles to every
// parent, each given the position local to the first frame, until a handler
// calls stop_event. A left press moves the focus to the pressed frame. Keys
// go to the focus frame; one it does not use may move the focus (Tab,
// Shift+Tab, the arrows) or close a popup (Escape), and then - the arrows
// and Escape included - is announced by key_unhandled_signal.
//
// A handler may destroy its own frame or window (a close button): each
// delivery is watched, and the dispatch stops at once when its frame died.
#include "gui/base/window.h"

#include "gui/base/container.h"
#include "gui/base/painter.h"
#include "gui/base/window_private.h"
#include "os/keyboard.h"

namespace GUI {

enum {
	// Squared distances the arrow-key search starts from: Left looks ten
	// times as far as the others.
	ARROW_SEARCH_RANGE = 9999999,
	ARROW_SEARCH_RANGE_LEFT = 99999999,
};

template <class F>
bool Window::bubble(Frame *p_frame, const F &p_deliver) {
	RootWindowData *data = get_root_data();
	FrameWatch watch;
	FrameWatchScope watching(watches, watch);
	if (data)
		data->stop_event = false;
	for (Frame *frame = p_frame; frame; frame = frame->get_parent()) {
		watch.frame = frame;
		p_deliver(frame);
		if (watch.window_dead || !watch.frame)
			return false;
		if (data && data->stop_event)
			break;
	}
	return true;
}

bool Window::cancel_popup() {
	RootWindowData *data = get_root_data();
	// A handler may close or destroy the popup itself, or the whole tree
	// with the root's data: the watch tells, and then nothing of either is
	// touched.
	FrameWatch watch;
	FrameWatchScope watching(watches, watch);
	popup_cancel_signal.call();
	if (watch.window_dead)
		return false;
	watching.release();
	if (!data || !data->modal_stack || data->modal_stack->window != this)
		return false;
	// Hiding tells the focused frame (a line edit's lost_focus_signal),
	// whose handlers may free this window too.
	GoneWatch<Window> alive(this);
	hide();
	return bool(alive);
}

void Window::mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	RootWindowData *data = get_root_data();
	if (parent || !data || !active_window || active_window == this) {
		mouse_button_local(p_pos, p_button, p_pressed, p_modifier_mask);
		return;
	}

	if (!p_pressed) {
		active_window->mouse_button(p_pos - active_window->get_global_pos(), p_button, false, p_modifier_mask);
		return;
	}
	Window *hit = get_window_at_pos(p_pos);
	bool closed = false;
	// The cancel handlers of the popups may destroy any window, this root
	// included: the root is watched, and the window under the mouse is
	// looked up again once popups closed.
	FrameWatch root_watch;
	FrameWatchScope watching_root(watches, root_watch);
	while (data->modal_stack) {
		Window *top = data->modal_stack->window;
		if (top->mode == MODE_POPUP && top != hit) {
			top->cancel_popup();
			if (root_watch.window_dead)
				return;
			closed = true;
			hit = get_window_at_pos(p_pos);
			continue;
		}
		watching_root.release();
		active_window = top;
		top->mouse_button(p_pos - top->get_global_pos(), p_button, p_pressed, p_modifier_mask);
		return;
	}
	watching_root.release();
	if (!hit) {
		mouse_button_local(p_pos, p_button, p_pressed, p_modifier_mask);
		return;
	}
	active_window = hit;
	Point local = p_pos - hit->get_global_pos();
	// The window under the mouse was not told where the mouse went while a
	// popup had the events. Its handlers (a hover) may destroy it.
	if (closed) {
		FrameWatch hit_watch;
		FrameWatchScope watching_hit(hit->watches, hit_watch);
		hit->mouse_motion(local, Point(), 0);
		if (hit_watch.window_dead)
			return;
	}
	hit->mouse_button(local, p_button, p_pressed, p_modifier_mask);
}

void Window::mouse_button_local(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) {
	if (!root_frame)
		return;
	Frame *frame;
	Point local;
	if (grab_frame) {
		// A grab frame being destroyed (the event comes from its
		// deleted_signal handlers) has lost its own parts: its drag ends
		// with it.
		if (grab_frame->is_being_destroyed())
			return;
		frame = grab_frame;
		local = p_pos - grab_offset;
	} else {
		frame = find_frame_at(p_pos, &local);
	}
	if (!frame)
		return;

	if (p_button >= BUTTON_LEFT && p_button <= BUTTON_RIGHT) {
		int bit = 1 << (p_button - 1);
		if (p_pressed) {
			grab_button_mask |= bit;
			if (!grab_frame) {
				grab_frame = frame;
				grab_offset = p_pos - local;
			}
			if (p_button == BUTTON_LEFT && frame != focus_frame && frame->get_focus_mode() != FOCUS_NONE && frame->get_window() == this) {
				// A focus handler may destroy the frame or this window:
				// the press then goes no further.
				FrameWatch clicked;
				clicked.frame = frame;
				FrameWatchScope watching_clicked(watches, clicked);
				if (!move_focus(frame) || !clicked.frame)
					return;
			}
		} else {
			grab_button_mask &= ~bit;
			if (grab_button_mask == 0 && frame == grab_frame) {
				// The grab ends: the frame under the mouse, kept from its
				// enter while the grab held, is entered now.
				if (!bubble(frame, [&](Frame *p_to) { p_to->mouse_button(local, p_button, false, p_modifier_mask); }))
					return;
				if (hover_frame && hover_frame != grab_frame)
					hover_frame->mouse_enter();
				grab_frame = nullptr;
				return;
			}
		}
	}
	// The wheel neither grabs nor focuses.
	if (!bubble(frame, [&](Frame *p_to) { p_to->mouse_button(local, p_button, p_pressed, p_modifier_mask); }))
		return;
	if (root)
		root->update_cursor(get_global_pos() + p_pos, true);
}

void Window::mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask) {
	update_cursor(p_pos, true);
	RootWindowData *data = get_root_data();
	if (!parent && data && active_window && active_window != this) {
		active_window->mouse_motion(p_pos - active_window->get_global_pos(), p_motion, p_button_mask);
		return;
	}
	if (!root_frame)
		return;
	Point local;
	Frame *hit = find_frame_at(p_pos, &local);
	if (hit != hover_frame) {
		// While a grab holds, only the grab frame hears of entering and
		// leaving.
		if (hover_frame && (!grab_frame || hover_frame == grab_frame))
			hover_frame->mouse_leave();
		if (hit && (!grab_frame || hit == grab_frame))
			hit->mouse_enter();
		hover_frame = hit;
	}
	Frame *target = hit;
	if (grab_frame) {
		target = grab_frame;
		local = p_pos - grab_offset;
	}
	if (target && !target->is_being_destroyed())
		bubble(target, [&](Frame *p_to) { p_to->mouse_motion(local, p_motion, p_button_mask); });
}

void Window::mouse_doubleclick(const Point &p_pos, int p_modifier_mask) {
	RootWindowData *data = get_root_data();
	if (!parent && data && active_window && active_window != this) {
		active_window->mouse_doubleclick(p_pos - active_window->get_global_pos(), p_modifier_mask);
		return;
	}
	if (!root_frame)
		return;
	// The frame under the mouse alone: no grab, no bubbling.
	Point local;
	Frame *hit = find_frame_at(p_pos, &local);
	if (hit)
		hit->mouse_doubleclick(local, p_modifier_mask);
}

void Window::key(unsigned long p_unicode, unsigned long p_key_code, bool p_pressed, bool p_echo, int p_modifier_mask) {
	RootWindowData *data = get_root_data();
	if (!parent && data && active_window && active_window != this) {
		active_window->key(p_unicode, p_key_code, p_pressed, p_echo, p_modifier_mask);
		return;
	}
	bool shift = (p_modifier_mask & KEY_MASK_SHIFT) != 0;

	// A focus frame being destroyed (the key comes from its deleted_signal
	// handlers) has lost its own parts: the key goes on as unused.
	if (focus_frame && !focus_frame->is_being_destroyed()) {
		Frame *focus = focus_frame;
		FrameWatch watch;
		watch.frame = focus;
		FrameWatchScope watching(watches, watch);
		bool used = focus->key(p_unicode, p_key_code, p_pressed, p_echo, p_modifier_mask);
		if (watch.window_dead)
			return;
		watching.release();
		if (used || !watch.frame)
			return;

		if (p_pressed && p_key_code == KEY_TAB && focus->get_parent()) {
			Container *parent_frame = focus->get_parent();
			Frame *next = shift ? parent_frame->prev_in_focus(focus) : parent_frame->next_in_focus(focus);
			if (next)
				move_focus(next);
			return; // a Tab is never announced
		}
		if (p_pressed && (p_key_code == KEY_UP || p_key_code == KEY_DOWN || p_key_code == KEY_LEFT || p_key_code == KEY_RIGHT)) {
			// The search starts from the focused frame's edge on the side it
			// looks at; an edge past the int range (a script may place a
			// frame anywhere) is held at its end rather than wrapped round to
			// the other side.
			Point from = focus->get_global_pos();
			int direction = UP;
			int best = ARROW_SEARCH_RANGE;
			switch (p_key_code) {
				case KEY_RIGHT:
					from.x = saturate(Sint64(from.x) + focus->get_size_cache().x);
					direction = RIGHT;
					break;
				case KEY_DOWN:
					from.y = saturate(Sint64(from.y) + focus->get_size_cache().y);
					direction = DOWN;
					break;
				case KEY_LEFT:
					direction = LEFT;
					best = ARROW_SEARCH_RANGE_LEFT;
					break;
			}
			Frame *next = root_frame ? root_frame->find_closest_focusable_to(from, direction, best) : nullptr;
			// A focus handler may destroy this window: nothing is announced then.
			if (next && !move_focus(next))
				return;
		}
	} else if (p_pressed && p_key_code == KEY_TAB) {
		Frame *first = nullptr;
		if (root_frame)
			first = shift ? root_frame->prev_in_focus(nullptr) : root_frame->next_in_focus(nullptr);
		if (first)
			move_focus(first);
		return;
	}

	if (p_pressed && p_key_code == KEY_ESCAPE && parent && mode == MODE_POPUP && data && data->modal_stack &&
			data->modal_stack->window == this) {
		if (!cancel_popup())
			return;
	}
	key_unhandled_signal.call(p_unicode, p_key_code, p_pressed, p_echo, p_modifier_mask);
}

void Window::stop_event() {
	RootWindowData *data = get_root_data();
	if (data)
		data->stop_event = true;
}

void Window::update_cursor(const Point &p_pos, bool p_moved) {
	if (parent || !root_data)
		return;
	Point local;
	Frame *frame = get_frame_at_pos(p_pos, &local);
	if (root_data->painter) {
		Point hotspot;
		BitmapID cursor = frame ? frame->get_cursor(local, &hotspot) : INVALID_BITMAP_ID;
		root_data->painter->set_cursor_bitmap(cursor, hotspot);
	}
	Window *tooltip = root_data->tooltip_window;
	if (tooltip && tooltip->visible) {
		if (frame != root_data->tooltip_frame) {
			tooltip->hide();
			root_data->tooltip_ticks = 0;
		}
	} else if (p_moved) {
		root_data->tooltip_ticks = 0;
	}
	root_data->last_mouse_pos = p_pos;
}

} // namespace GUI
