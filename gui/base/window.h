// Window: a node of the toolkit's window tree. One root window per display
// holds the three services the toolkit reaches the engine through - a
// Painter, a Timer and a Skin, all owned by the caller - and what is global
// to the tree: the stack of open modal and popup windows, the active window,
// the dirty rectangles, the tooltip and the last mouse position. Every other
// window (dialogs, menus, the tooltip) is a child of the root or of another
// window, placed relative to its parent. Each window holds at most one root
// frame, a Container that fills it.
//
// Once per frame the script forwards input to the root (key, mouse_button,
// mouse_motion, mouse_doubleclick; see window_dispatch.cpp) and calls the
// root's check_for_updates:
//
//   check_for_updates
//     update_cursor (the cursor follows layout under a still mouse)
//     update_signal (then disconnected), frame_signal
//     process_resizes       each visible window with a pending layout:
//                           at most two rounds of resize_tree
//     for each dirty rect   redraw_rect: the root frame's draw_tree and the
//                           child windows', then the painter's
//                           update_screen_rect
//
// Frames ask for layout (check_minimum_size) and mark areas dirty (update);
// nothing is laid out or drawn until the next check_for_updates. The dirty
// list never holds two rectangles that overlap or touch, and it is locked
// while it is drawn: an update from drawing code is refused and reported.
//
// A window owns its root frame and its child windows; child windows and
// frames are made with pool_new, since their owner deletes them with
// pool_delete. Main thread only.
#pragma once

#include "gui/base/types.h"
#include "types/gone_notice.h"
#include "types/signals/signals.h"

namespace GUI {

class Container;
class Frame;
class Painter;
class Skin;
class Timer;
struct FrameWatch;
struct RootWindowData;

class Window : public SignalTarget {
public:
	enum Mode {
		MODE_NORMAL = 0,
		MODE_MODAL = 1, // takes every press while on top of the modal stack
		MODE_POPUP = 2, // closed by a press outside it
	};

	enum SizeMode {
		SIZE_NORMAL = 0, // kept on the display
		SIZE_CENTER = 1, // its minimum size, centred on the display
		SIZE_TOPLEVEL_CENTER = 2, // three quarters of the display, centred
	};

private:
	RootWindowData *root_data = nullptr; // the root's alone; owned
	Container *root_frame = nullptr; // owned
	Frame *hover_frame = nullptr; // under the mouse
	Frame *focus_frame = nullptr; // gets the keys
	Frame *grab_frame = nullptr; // holds the mouse while a button is down on it
	int grab_button_mask = 0; // buttons 1-3 held on the grab frame
	Point grab_offset; // window position minus frame-local position at grab time
	bool visible = true;
	Point pos; // relative to the parent
	Point size;
	int size_mode = SIZE_NORMAL;
	int mode = MODE_NORMAL;
	Window *parent = nullptr;
	Frame *pending_resize_frame = nullptr; // where a pending layout starts; null: the root frame
	bool tree_size_changed = true; // a layout pass is pending
	Window *first_child = nullptr; // bottom of the stacking order
	Window *next_sibling = nullptr;
	Window *active_window = nullptr; // the root's alone: gets keys, motion and releases
	Window *root = nullptr; // the root points to itself; null for a window made without parent
	bool no_local_updates = false;
	bool no_stretch_root_frames = false;
	bool destroying = false; // the destructor has begun
	bool part = false; // see make_part
	FrameWatch *watches = nullptr; // frames whose handlers are running, innermost first
	int tree_walk_depth = 0; // TreeWalkScopes alive over it, nested
	int hit_test_depth = 0; // of those, the ones over a search for the frame under the mouse
	GoneWatchList gone_watches; // holders that do not own the window (a script timer)

	Window(const Window &) = delete;
	Window &operator=(const Window &) = delete;

	RootWindowData *get_root_data() const;
	void add_update_rect(const Rect &p_rect);
	void apply_size_mode();
	void remove_from_modal_stack();
	void unlink_from_parent();
	void process_resizes();
	void redraw_rect(const Rect &p_rect);
	Window *get_window_at_pos(const Point &p_pos);
	Frame *get_frame_at_pos(const Point &p_pos, Point *r_local);
	// The frame of its tree under p_pos (its own coordinates), or null. The
	// root frame's search is a walk of the tree (a script's override may run
	// in it), and a frame the search gives that is not in this window (an
	// override's answer) is reported and taken as none: the window keeps and
	// calls only frames that tell it of their end.
	Frame *find_frame_at(const Point &p_pos, Point *r_local);
	void tooltip_timeout();
	// Moves the focus to p_frame with focus_leave/update on the old one and
	// focus_enter/update on the new one. A focus handler may destroy either
	// frame or this window: what died is left alone. False when a handler
	// destroyed this window.
	bool move_focus(Frame *p_frame);
	// Hands p_frame and its parents the event (p_deliver(frame)) until one
	// calls stop_event. False when a handler destroyed its frame (and
	// perhaps this window): the caller must then return at once.
	template <class F>
	bool bubble(Frame *p_frame, const F &p_deliver);
	// The mouse_button steps after the root's forwarding.
	void mouse_button_local(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask);
	// Emits popup_cancel_signal and hides the window when a handler left it
	// on top of the modal stack. False when a handler moved it off the top.
	bool cancel_popup();

public:
	Signal<Method> popup_cancel_signal; // a popup was closed from outside
	// A key nobody used: (unicode, key code, pressed, echo, modifier mask).
	Signal<Method5<unsigned long, unsigned long, bool, bool, int>> key_unhandled_signal;
	Signal<Method> skin_changed_signal;
	Signal<Method> update_signal; // one-shot: disconnected after each check_for_updates
	Signal<Method> frame_signal; // every check_for_updates

	/* 0 */ virtual void root_frame_set(Container *p_frame);
	/* 1 */ virtual void skin_changed();
	/* 2 */ virtual ~Window();

	// Where a GoneWatch<Window> goes: its holder learns of the window's end
	// while the window is still whole.
	GoneWatchList &get_gone_watches() { return gone_watches; }

	// From the start of its destruction on: a delete of it must be refused.
	bool is_being_destroyed() const { return destroying; }

	// A part of the widget that made it (a combo box's or a list's pop-up,
	// a tree's editor): the widget keeps a pointer to it and frees it with
	// itself, so nothing else may free it first (a script's delete of it is
	// refused).
	void make_part() { part = true; }
	bool is_part() const { return part; }
	// The root frame and every frame under it become parts of the window
	// (Frame::make_part): what a dialog's constructor made.
	void make_tree_parts();
	// Whether a window inside it (a child, or a child's child) is being
	// destroyed: a delete of this one must then wait, for that destruction
	// goes on with its parents.
	bool is_destroying_a_child() const;
	// In the middle of laying its tree out, drawing it or searching it for
	// the frame under the mouse: an override the walk calls may ask, and the
	// walk goes on with the window and every frame of its tree once the
	// override returns, so a delete of any of them must then wait.
	bool is_walking_tree() const { return tree_walk_depth > 0; }
	// Whether every walk it is in is a search for the frame under the mouse.
	bool is_only_hit_testing() const { return tree_walk_depth == hit_test_depth; }
	// Whether it or a window inside it (a child, or a child's child) is
	// walking its tree: a delete of this one would take that window along.
	bool is_walking_tree_within() const;
	// Whether every walk is_walking_tree_within finds is a search for the
	// frame under the mouse (no layout or drawing among them).
	bool is_only_hit_testing_within() const;
	// Over a walk of the window's tree that calls the frames' overridable
	// methods: the layout (minimum sizes, resize_tree, resize: the window's
	// set_size and layout pass) and the drawing (draw_tree, draw: the
	// window's redraw), the search for the frame under the mouse
	// (get_child_at_pos: p_hit_test), and a container's own walks, which a
	// script may also call. The window walks its tree while one lives. A
	// null window (a frame outside any) counts nothing.
	class TreeWalkScope {
		Window *window;
		bool hit_test;

		TreeWalkScope(const TreeWalkScope &) = delete;
		TreeWalkScope &operator=(const TreeWalkScope &) = delete;

	public:
		explicit TreeWalkScope(Window *p_window, bool p_hit_test = false) :
				window(p_window), hit_test(p_hit_test) {
			if (!window)
				return;
			window->tree_walk_depth++;
			if (hit_test)
				window->hit_test_depth++;
		}
		// Also on the way out of a script error that unwinds through the walk.
		~TreeWalkScope() {
			if (!window)
				return;
			window->tree_walk_depth--;
			if (hit_test)
				window->hit_test_depth--;
		}
	};
	// A root frame whose destruction began: the window no longer holds it,
	// and so does not delete it again if a handler deletes the window.
	void root_frame_leaving(Frame *p_frame);

	void set_no_local_updates(bool p_no_updates);
	void set_no_stretch_root_frames(bool p_no_stretch);

	// Marks p_rect (window coordinates) dirty on the root's list.
	void update(const Rect &p_rect);
	// Asks the painter to present the screen.
	void update();
	void set_tree_size_changed();
	// Asks for a layout pass from the root frame, whatever p_frame is.
	void frame_request_resize(Frame *p_frame);

	Painter *get_painter() const;
	Timer *get_timer() const;
	Skin *get_skin() const;

	// Once: a window that has a root frame keeps it.
	void set_root_frame(Container *p_frame);
	Container *get_root_frame() const;
	Window *get_root() const;
	Window *get_parent() const;

	void set_pos(const Point &p_pos);
	// Relative to the parent.
	Point get_pos() const;
	// Never below the root frame's minimum size; a 0 asks for the minimum.
	void set_size(const Point &p_size);
	Point get_size() const;
	Point get_global_pos() const;

	// Draws p_rect (or the whole window when it has no area) at once,
	// outside the dirty list.
	void redraw_all(const Rect &p_rect = Rect());
	void check_for_updates();
	// To the top of its siblings.
	void raise();
	void show();
	void hide();
	bool is_visible() const;
	int get_mode() const;

	// Input, in this window's coordinates; see window_dispatch.cpp.
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask);
	void mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask);
	void mouse_doubleclick(const Point &p_pos, int p_modifier_mask);
	void key(unsigned long p_unicode, unsigned long p_key_code, bool p_pressed, bool p_echo, int p_modifier_mask);
	// Ends the bubbling of the mouse event being delivered once the handler
	// that calls it returns.
	void stop_event();
	// p_pos in root coordinates; acts on the root alone.
	void update_cursor(const Point &p_pos, bool p_moved);

	Frame *get_focused_child() const;
	// Ignored for a frame of another window (or of none); null leaves the
	// window without focus. The frame's focus mode is not consulted.
	void set_focus(Frame *p_frame);
	void clear_focus();
	void frame_hide_notify(Frame *p_frame);
	// A frame's destructor's notice: forgets p_frame wherever the window
	// (and the root) points to it. Refused, with a report, for a frame that
	// is not being destroyed.
	void frame_deleted_notify(Frame *p_frame);

	// The root window. p_timer may be null: there is no tooltip then.
	Window(Painter *p_painter, Timer *p_timer, Skin *p_skin);
	// A child window of p_parent, below its older siblings until raised;
	// MODE_MODAL and MODE_POPUP windows start hidden.
	Window(Window *p_parent, int p_mode, int p_size_mode);
};

} // namespace GUI
