// Container: a frame that owns child frames and places them. It keeps one
// Element per child with the rectangle it gave the child, in content
// coordinates (inside its style box's margins), and passes drawing, hit
// tests, window and skin changes and focus searches down to the children.
// A layout container supplies only its minimum size from the children
// (get_minimum_size_internal) and the placing of them (resize_internal),
// plus, where it keeps per-child data, its own Element type.
//
// The element list runs from head to tail; a child added the ordinary way
// goes to the head, so the tail holds the oldest child. The direction of
// each walk is part of the behaviour:
//   drawing         head -> tail   (the oldest child ends up on top)
//   hit tests       tail -> head   (the child drawn last is hit first)
//   Tab order       tail -> head   (the order of adding)
//   layout order    tail -> head   (the order of adding)
// Hidden children get no drawing, no hits, no focus and no rectangle.
//
// Children are deleted with the container (they come from pool_new).
#pragma once

#include "gui/base/frame.h"

#include "types/gone_notice.h"

namespace GUI {

class Container : public Frame {
public:
	struct Element {
		Rect rect; // the child's place in content coordinates, set by resize_internal
		Frame *frame = nullptr;
		Element *next = nullptr; // towards the tail
		Element *prev = nullptr; // towards the head
		Container *holder = nullptr; // the container that lists it and frees it

		void set_rect(const Rect &p_rect) { rect = p_rect; }
		// A script holds the element add_frame gave it: its value dies here.
		virtual ~Element() { notify_object_gone(this, "GUI::Container::Element"); }
	};

	// A step of the walk over the children from head to tail; both null past
	// the end.
	struct ChildIterator {
		Element *element = nullptr;
		Frame *frame = nullptr;
	};

private:
	StyleBox own_stylebox; // MODE_NONE: the skin's box is used
	Element *element_list = nullptr; // head
	Element *element_tail = nullptr;
	Point minimum_size;
	Point size_cache; // the size last laid out

	// The content's offset from the container's corner: the style box's left
	// and top margins.
	Point get_content_offset();
	Point get_stylebox_min_size();
	// The next frame of the Tab chain after p_from (the first with null),
	// or the previous one; passed up to the parent past the last child.
	Frame *step_focus(Frame *p_from, bool p_next);

protected:
	// The element of p_frame; null when it is not a child.
	Element *find_element(Frame *p_frame) const;
	// Adds p_frame at the head (at the tail with p_at_tail) and attaches it
	// to the window. Null, with a report, for a frame that has a parent, is
	// a window's root frame, is here already, or holds this container.
	Element *add_frame(Frame *p_frame, bool p_at_tail = false);
	Element *get_element_list() const { return element_list; }
	Element *get_element_tail() const { return element_tail; }
	// The container's own style box, or the skin's for its place: a child
	// container, the root frame of a popup, or any other root frame.
	const StyleBox &get_stylebox();
	// Called by remove_frame once a child has left the list, with the place
	// it had counted from the tail (the order of adding); nothing by default.
	// The child is on its way to its end. A container being deleted hears
	// nothing: its own override has gone by then.
	virtual void child_removed(int p_place) {}

public:
	// A window connects its set_size to its root frame's signal; nothing in
	// the toolkit emits it.
	Signal<Method1<const Point &>> top_size_adjust_signal;

	void check_minimum_size() override;
	void set_minimum_size(const Point &p_size) override;
	// Outside a window: the stored size alone. Inside: the content's minimum
	// plus the style box margins, never below the stored size.
	Point get_minimum_size() override;
	Frame *get_child_at_pos(const Point &p_pos, const Point &p_size, Point *r_local) override;
	void draw_tree(const Point &p_global_pos, const Point &p_size, const Rect &p_exposed) override;
	void resize_tree(const Point &p_new_size) override;
	// The style box over the whole container.
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override {}
	void mouse_doubleclick(const Point &p_pos, int p_modifier_mask) override {}
	void mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask) override {}
	bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask) override { return false; }
	void skin_changed() override;
	Frame *next_in_focus(Frame *p_from) override;
	Frame *prev_in_focus(Frame *p_from) override;
	void set_window(Window *p_window) override;
	String get_type() override;
	Frame *find_closest_focusable_to(const Point &p_pos, int p_direction, int &r_best) override;
	~Container() override;

	// The content's minimum size, without the style box margins.
	virtual Point get_minimum_size_internal() = 0;
	// Sets every child's element rectangle inside (0,0)-p_size and lays the
	// child out at the rectangle's size.
	virtual void resize_internal(const Point &p_size) = 0;
	virtual Element *create_new_element();

	// Called by a child's destructor.
	void remove_frame(Frame *p_frame);
	bool is_child(Frame *p_frame) const;
	// Every frame under this one becomes a part of the widget that made them
	// (Frame::make_part): what a composite widget's constructor made.
	void make_tree_parts();
	// The visible child's place (its rectangle moved by the content offset)
	// and size; (0,0) for a hidden or unknown frame.
	Point get_child_pos(Frame *p_frame);
	Point get_child_size(Frame *p_frame);
	ChildIterator first_child() const;
	ChildIterator next_child(const ChildIterator &p_iterator) const;
	// Copies the box, custom method included; MODE_NONE goes back to the skin.
	void set_stylebox_override(const StyleBox &p_style);

	Container();
};

} // namespace GUI
