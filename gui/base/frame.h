// Frame: the base of every element of the toolkit - widgets, containers and
// the root frame of a window. A frame knows its parent container and its
// window, answers skin lookups through its own remapping tables, carries its
// tooltip and cursor, and tells its window what changed: minimum sizes (so a
// layout pass runs), dirty areas (so they are redrawn), focus and deletion.
//
// What must stay true:
// - a frame is in at most one window; it takes the skin of that window's root
//   when it is attached and keeps it;
// - hiding is inherited: a frame under a hidden ancestor is never marked
//   dirty, whatever its own flag says;
// - a frame belongs to its parent container, which deletes it with
//   pool_delete, so every frame is made with pool_new. Its destructor takes
//   it out of its parent and clears every reference its window holds to it.
//
// The virtual operations are in their fixed slot order (the script
// interface's generated subclass relies on it); the pure ones are supplied by
// Widget and Container. update() is overloaded with the non-virtual
// update(bool, Rect): a subclass that overrides update() writes
// `using Frame::update;` to keep the other form visible.
#pragma once

#include "gui/base/style_box.h"
#include "gui/base/types.h"
#include "types/gone_notice.h"
#include "types/signals/signals.h"
#include "types/string/rstring.h"

namespace GUI {

class Container;
class Painter;
class Skin;
class Window;

enum FocusMode {
	FOCUS_NONE = 0, // never takes the focus
	FOCUS_CLICK = 1, // takes it when clicked, is not in the Tab chain
	FOCUS_ALL = 2, // clicks, Tab and the arrow keys
};

enum MouseButton {
	BUTTON_LEFT = 1,
	BUTTON_MIDDLE = 2,
	BUTTON_RIGHT = 3,
	BUTTON_WHEEL_UP = 4,
	BUTTON_WHEEL_DOWN = 5,
};

// Bit 1 << (button - 1) of a button mask.
enum MouseButtonMask {
	BUTTON_MASK_LEFT = 1,
	BUTTON_MASK_MIDDLE = 2,
	BUTTON_MASK_RIGHT = 4,
};

class Frame : public SignalTarget {
	friend class Window; // marks its root frame
	// One remapping: wherever the frame asks for `style`, it reads
	// `with_style` instead. Lists are pushed at the front, so the newest
	// remapping of an index is found first.
	struct StyleOverride {
		int style;
		int with_style;
		StyleOverride *next;
	};

	enum OverrideKind {
		OVERRIDE_STYLEBOX,
		OVERRIDE_FONT,
		OVERRIDE_BITMAP,
		OVERRIDE_CONSTANT,
		OVERRIDE_COLOR,
		OVERRIDE_MAX,
	};

	bool fill_vertical = true;
	bool fill_horizontal = true;
	Container *parent = nullptr; // set by the container that holds the frame
	Window *window = nullptr;
	int focus_mode = FOCUS_NONE;
	bool visible = true;
	bool destroying = false; // its destruction has begun
	bool root_of_window = false; // a window took it as its root frame
	bool part = false; // see make_part
	bool clipping = false; // the parent clips the frame to its rectangle while drawing it
	bool bg_on_updates = true;
	Skin *skin = nullptr; // the window root's, taken when attached
	Point size_cache; // the size last given to resize_tree
	String tooltip;
	BitmapID cursor = INVALID_BITMAP_ID; // none of its own
	Point cursor_hotspot;
	StyleOverride *overrides[OVERRIDE_MAX] = {};
	int loose_walk_depth = 0; // LooseWalkScopes alive over its tree while it is the top, nested
	GoneWatchList gone_watches; // holders that do not own the frame (a collection waiting for a walk)

	void add_override(OverrideKind p_kind, int p_style, int p_with_style);
	// One remapping step: the replacement is not looked up again.
	int remap(OverrideKind p_kind, int p_index) const;

	// The frame at the top of this one's tree, by the parent links.
	Frame *get_tree_top();
	const Frame *get_tree_top() const;
	// Whether the frame's window holds its tree: the top is that window's
	// root frame.
	bool is_held_by_window();
	// A window given to a frame outside the window's tree would end without
	// the frame hearing of it: the frame watches such a window, and forgets
	// it (loose_window_ended) when it ends.
	void watch_loose_window();
	void loose_window_ended();
	GoneWatch<Window> loose_window;

	Frame(const Frame &) = delete;
	Frame &operator=(const Frame &) = delete;

protected:
	// The window root's painter; null outside a window, and then also
	// reported when the window has no root.
	Painter *get_painter() const;

public:
	// Emitted by the destructor, after the parent has let the frame go and
	// before the window forgets it. A handler may delete the window, the
	// parent or anything else; a delete of the frame itself is refused.
	Signal<Method> deleted_signal;

	// From the start of its destruction on: a delete of it must be refused.
	bool is_being_destroyed() const { return destroying; }

	// A part of the widget that made it (a spin box's line edit, a dialog's
	// button, a slider's own range): the widget keeps a pointer to it and
	// frees it with itself, so nothing else may free it first (a script's
	// delete of it is refused).
	void make_part() { part = true; }
	bool is_part() const { return part; }

	// What a destructor that can run handlers (deleted_signal here, the
	// children's destruction in Container, a script subclass's finalizer)
	// does first: the frame is marked as being destroyed, so a script's
	// delete of it is refused; it leaves its parent and its window's root,
	// so that a handler deleting either does not delete it a second time.
	// Only the first call acts.
	void begin_destruction();

	// Over the part of a destruction that runs handlers: one of them may end
	// the frame's window. check() then makes the frame, and the children it
	// still holds, forget the window, so that nothing reads it any more.
	class WindowWatch {
		Frame *frame;
		GoneWatch<Window> watch;

	public:
		explicit WindowWatch(Frame *p_frame);
		~WindowWatch() { check(); }
		// True when the window went: the frame has forgotten it.
		bool check();
	};

	// Over a container's walk of its children (see Window::TreeWalkScope)
	// when the container is in no window: the walk counts on the top of the
	// container's tree, for an override it calls may delete any frame of
	// that tree, and the walk goes on with them once it returns. A container
	// in a window leaves the count to the window.
	class LooseWalkScope {
		Frame *top = nullptr;

		LooseWalkScope(const LooseWalkScope &) = delete;
		LooseWalkScope &operator=(const LooseWalkScope &) = delete;

	public:
		explicit LooseWalkScope(Frame *p_frame) {
			if (p_frame->window)
				return;
			top = p_frame->get_tree_top();
			top->loose_walk_depth++;
		}
		// Also on the way out of a script error that unwinds through the walk.
		~LooseWalkScope() {
			if (top)
				top->loose_walk_depth--;
		}
	};
	// Whether a walk of the frame's tree that no window counts is going on.
	bool is_in_loose_walk() const;
	// Whether the frame is the top of such a walk's tree: it may not join
	// another tree meanwhile, whose delete would free it under the walk.
	bool is_loose_walk_top() const { return loose_walk_depth > 0; }
	// Whether a container lists the frame or a window took it as its root:
	// that holder frees it.
	bool is_held() const { return parent || root_of_window; }
	// The watches turn null as the frame's destruction begins.
	GoneWatchList &get_gone_watches() { return gone_watches; }

	/* 0 */ virtual const StyleBox &stylebox(int p_index);
	/* 1 */ virtual FontID font(int p_index);
	/* 2 */ virtual BitmapID bitmap(int p_index);
	/* 3 */ virtual int constant(int p_index);
	/* 4 */ virtual const Color &color(int p_index);
	// Runs each time set_window stores a window or clears it.
	/* 5 */ virtual void set_in_window();
	// The frame's minimum size may have changed: the request climbs to the
	// root frame, which asks its window for a layout pass.
	/* 6 */ virtual void check_minimum_size();
	/* 7 */ virtual BitmapID get_cursor(const Point &p_pos, Point *r_hotspot);
	/* 8 */ virtual void set_cursor(BitmapID p_bitmap, const Point &p_hotspot);
	/* 9 */ virtual String get_tooltip(const Point &p_pos);
	/* 10 */ virtual void adjust_minimum_size();
	/* 11 */ virtual void update();
	/* 12 */ virtual void set_minimum_size(const Point &p_size) = 0;
	/* 13 */ virtual Point get_minimum_size() = 0;
	/* 14 */ virtual void resize(const Point &p_new_size);
	// The frame under p_pos (local), writing the position local to it.
	/* 15 */ virtual Frame *get_child_at_pos(const Point &p_pos, const Point &p_size, Point *r_local);
	/* 16 */ virtual void draw_tree(const Point &p_global_pos, const Point &p_size, const Rect &p_exposed) = 0;
	/* 17 */ virtual void resize_tree(const Point &p_new_size);
	// p_pos is the frame's place in its window; drawing itself is in local
	// coordinates, (0,0) at the frame's corner.
	/* 18 */ virtual void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) = 0;
	/* 19 */ virtual void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) = 0;
	/* 20 */ virtual void mouse_doubleclick(const Point &p_pos, int p_modifier_mask) = 0;
	/* 21 */ virtual void mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask) = 0;
	// True when the key was used. p_scancode is the engine key code.
	/* 22 */ virtual bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) = 0;
	/* 23 */ virtual void mouse_enter();
	/* 24 */ virtual void mouse_leave();
	/* 25 */ virtual void focus_enter();
	/* 26 */ virtual void focus_leave();
	/* 27 */ virtual void window_hid();
	/* 28 */ virtual void skin_changed();
	// The frame's place in its window.
	/* 29 */ virtual Point get_global_pos();
	// The Tab chain: the frame itself when its mode is FOCUS_ALL.
	/* 30 */ virtual Frame *next_in_focus(Frame *p_from);
	/* 31 */ virtual Frame *prev_in_focus(Frame *p_from);
	// Ignored when p_window is not null and the frame has a window already;
	// a frame leaves its window only through null, which a frame in the
	// tree of its window's root frame is refused (with a report) until the
	// window ends. The frame reads the skin of its window's root, and none
	// out of a window. A frame given a window outside the window's tree
	// forgets it when the window ends.
	/* 32 */ virtual void set_window(Window *p_window);
	// The container that lists the frame (add_frame), which the frame leaves
	// only when it ends: any other parent is reported and refused.
	/* 33 */ virtual void set_parent(Container *p_parent);
	/* 34 */ virtual Container *get_parent();
	/* 35 */ virtual String get_type();
	// The arrow-key search; r_best is the smallest squared distance found so
	// far, shared by the whole search.
	/* 36 */ virtual Frame *find_closest_focusable_to(const Point &p_pos, int p_direction, int &r_best) = 0;
	/* 37 */ virtual ~Frame();

	// From now on the frame reads entry p_with_style wherever it reads
	// p_style. Should the pool fail, nothing is added and the list stays.
	void add_stylebox_override(int p_style, int p_with_style);
	void add_font_override(int p_style, int p_with_style);
	void add_bitmap_override(int p_style, int p_with_style);
	void add_constant_override(int p_style, int p_with_style);
	void add_color_override(int p_style, int p_with_style);

	void set_tooltip(const String &p_tooltip);

	// Marks p_rect (local) dirty when p_only_rect is set and it has area,
	// else the whole frame; nothing under a hidden ancestor or outside a
	// window.
	void update(bool p_only_rect, const Rect &p_rect = Rect());

	void set_fill_vertical(bool p_fill = true);
	void set_fill_horizontal(bool p_fill = true);
	bool can_fill_vertical() const;
	bool can_fill_horizontal() const;

	int get_focus_mode() const;
	void set_focus_mode(int p_mode);
	bool has_focus() const;
	// Asks the window for the focus, unless the frame is outside a window or
	// never takes the focus.
	void get_focus();

	void set_clipping(bool p_clipping);
	bool is_clipping() const;
	void set_bg_on_updates(bool p_bg);
	bool has_bg_on_updates() const;

	Point get_size_cache() const;
	// The size the parent assigned; (0,0) without a parent or while hidden.
	Point get_assigned_size();
	Window *get_window() const;

	void show();
	void hide();
	bool is_visible() const;

	// True when this frame is p_other or one of its ancestors.
	bool is_far_parent_of(Frame *p_other);

	Frame();
};

// Declared first in a composite widget's constructor: on the way out, by
// whatever return, every frame then under the widget (a container's
// children, a window's root frame) becomes a part of it (make_tree_parts).
template <class T>
class PartsOnExit {
	T *widget;

public:
	explicit PartsOnExit(T *p_widget) :
			widget(p_widget) {}
	~PartsOnExit() { widget->make_tree_parts(); }

	PartsOnExit(const PartsOnExit &) = delete;
	PartsOnExit &operator=(const PartsOnExit &) = delete;
};

} // namespace GUI
