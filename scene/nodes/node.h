// Node: the base of every scene node. A node has a name, unique among its
// siblings and never holding "/", an ordered list of children it owns
// through strong handles, and weak links to its parent and its owner (the
// scene node that saves it). The main loop's root and everything below it
// is inside the scene.
//
// Entering or leaving the scene (set_inside_scene, from add_child, take_child
// and the main loop) walks the subtree children first:
//   flag set -> each child, in list order, enters or leaves in turn
//   -> EVENT_ENTER_SCENE / EVENT_EXIT_SCENE on event_signal
//   -> the loop's node_enter_scene_signal / node_exit_scene_signal
//   -> the process connections are updated
// so a node's handlers already see its children inside.
//
// Process: while inside the scene with process flags, the node is connected
// to the loop's frame, physics and post signals (callback bits 8, 16, 32);
// each call emits process_signal(bit, delta) when the loop's mode word and
// the node's flags share a bit.
//
// Transforms (node_transform.cpp): the stored matrix is the local transform
// (MATRIX_MODE_LOCAL) or the global one (MATRIX_MODE_GLOBAL); a pose, when
// not the identity, applies in the node's own space first. Global matrices
// are cached; any change marks the subtree dirty and emits
// EVENT_MATRIX_CHANGED once per node, deepest first. The reflective
// properties are in node_properties.cpp.
//
// Every walk holds handles on the nodes it visits (the node itself, and its
// children as they were when the walk reached it), and every emission of a
// node's own signals holds a handle on the node, so a handler may take any
// node out of the tree, its own included, while the walk goes on: a child
// that left meanwhile is skipped, and a node turned around by a handler
// stops its own part of the walk (the nested call did it). The loop is
// looked up through its singleton each time and never kept: without a loop,
// nodes still move in and out of the scene and emit their own events, and
// simply connect to nothing.
//
// Held through IRef from creation: a node without a handle slot has no
// link to give a child, so add_child on it is refused.
//
// Costs stay flat however many children a node has: names are found through
// NodeNames, a child knows its own entry in its parent's list, and the
// process connections are dropped by id.
//
// The virtual slots after IAPI's keep their order (add_child, remove_child,
// get_name): scripts derive from the class.
#pragma once

#include "scene/main/scene_main_loop.h"
#include "scene/nodes/node_names.h"
#include "types/iapi/iapi_layer.h"
#include "types/math/matrix4.h"

class Node : public IAPI_Layer {
public:
	enum EventType {
		EVENT_MATRIX_CHANGED = 0, // its global transform may have changed
		EVENT_DELETED = 1, // never emitted by Node itself
		EVENT_OWNER_CHANGED = 2,
		EVENT_CONFIGURE = 3, // never emitted by Node itself
		EVENT_ENTER_SCENE = 4,
		EVENT_EXIT_SCENE = 5,
	};

	enum {
		MODE_FLAG_GAME = SceneMainLoop::MODE_FLAG_GAME,
		MODE_FLAG_PAUSE = SceneMainLoop::MODE_FLAG_PAUSE,
		MODE_FLAG_EDITOR = SceneMainLoop::MODE_FLAG_EDITOR,
		MODE_FLAG_ALL = 7,
		CALLBACK_FLAG_NORMAL = 8, // the loop's frame_process_signal
		CALLBACK_FLAG_PHYSICS = 16, // its physics_process_signal
		CALLBACK_FLAG_POST = 32, // its post_frame_process_signal
		CALLBACK_FLAG_ALL = 56,
	};

	enum {
		MATRIX_MODE_LOCAL = 0,
		MATRIX_MODE_GLOBAL = 1,
	};

private:
	typedef List<IRef<Node>>::Iterator ChildLink;

	String name;
	int matrix_mode = MATRIX_MODE_LOCAL;
	Matrix4 matrix; // the local or, by mode, the global transform
	Matrix4 pose_matrix;
	WeakRef<Node> parent; // set by add_child, cleared by take_child
	WeakRef<Node> owner; // a scene node, set by set_owner
	int process_flags = 0; // MODE_FLAG_* and CALLBACK_FLAG_* bits
	Matrix4 cached_matrix; // local mode: the global matrix; global mode: the local one
	bool matrix_dirty = true;
	bool pose_enabled = false; // the pose is not the identity
	bool inside_scene = false;
	List<IRef<Node>> children; // in insertion order

	ChildLink *parent_link = nullptr; // this node's entry in its parent's children, while it has one
	NodeNames child_names; // the children by name
	// The last entry get_child_by_index reached, so that walking the
	// children by index costs one step per index; any change forgets it.
	mutable const ChildLink *index_cursor = nullptr;
	mutable int index_cursor_at = -1;
	// This node's connections to the current loop's process signals, -1
	// for none; meaningful only while this node holds a connection of
	// that signal (a loop that went took them with it).
	int frame_connection = -1;
	int physics_connection = -1;
	int post_connection = -1;

	// The child named p_name, or this node, its parent or its owner for
	// ".", ".." and "~"; null when there is none.
	Node *step(const String &p_name) const;
	Node *topmost() const;
	// add_child's checks and work, on a child its handle holds.
	bool attach(Node *p_child);
	// p_node is one of this node's children now.
	bool has_child_node(const Node *p_node) const { return p_node->parent_link && p_node->parent.ptr() == this; }

	// p_visit on each child, as the children were when the walk began and
	// skipping any that left meanwhile, while p_go_on() holds.
	template <class Visit, class GoOn>
	void walk_children(Visit p_visit, GoOn p_go_on);
	void emit_event(EventType p_event);
	void disconnect_process(SceneMainLoop *p_loop);
	void frame_process(float p_delta);
	void physics_process(float p_delta);
	void post_process(float p_delta);
	void emit_process(Uint32 p_callback, float p_delta);

	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, PropertyHint &r_hint);

protected:
	// The node's handle slot, or null for a node no handle ever took.
	IObjShared *get_slot() const;
	// A handle on this node when it has a slot, else null: a walk holds it,
	// and it is never made by registering the node.
	IRef<Node> self_ref() const;

public:
	Signal<Method1<EventType>> event_signal;
	Signal<Method2<Uint32, float>> process_signal; // (callback bit, delta)

	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// False when p_child was attached, true when it was refused (reported).
	virtual bool add_child(IRef<Node> p_child);
	virtual void remove_child(IRef<Node> p_child);
	virtual String get_name() const;

	// p_child, detached from this node and out of the scene; null, without
	// a report, when it is not a child of this node.
	IRef<Node> take_child(IRef<Node> p_child);
	IRef<Node> take_child(String p_name);
	bool has_child(String p_name) const;
	IRef<Node> get_child(String p_name) const;
	IRef<Node> get_parent() const;
	int get_child_count() const;
	// Null, without a report, outside 0..count-1.
	IRef<Node> get_child_by_index(int p_index) const;
	// Steps through children, ".", ".." and "~"; a leading "/" starts at the
	// topmost ancestor. Null when a step finds nothing, without a report.
	IRef<Node> get_node(String p_path) const;
	// "/name" of each node from p_node up to p_to (which is left out unless
	// p_include_to) or the topmost ancestor.
	static String get_node_path(IRef<Node> p_node, IRef<Node> p_to = IRef<Node>(), bool p_include_to = false);
	// Refused (reported) with a "/"; kept silently when a sibling has it.
	void set_name(String p_name);
	// True when p_node is below this node.
	bool is_ancestor_of(const Node *p_node) const;

	// p_owner must be a scene node.
	void set_owner(IRef<Node> p_owner);
	IRef<Node> get_owner() const;
	bool has_valid_owner() const;
	bool inside_owner_scene() const;
	bool is_inside_scene_tree() const { return inside_scene; }

	void set_process_flags(int p_flags);
	int get_process_flags() const { return process_flags; }
	// Replaces the callback bits only.
	void set_process_callback_mode(int p_mode);
	int get_process_callback_mode() const { return process_flags & CALLBACK_FLAG_ALL; }

	// Enters or leaves the scene with the whole subtree (the main loop's
	// root and the tree operations call it).
	void set_inside_scene(bool p_inside);
	// Connects the callbacks the flags ask for while inside the scene;
	// subclass constructors call it after setting their flags.
	void update_process_connections();

	Matrix4 get_local_matrix();
	void set_local_matrix(const Matrix4 &p_matrix);
	Matrix4 get_global_matrix();
	void set_global_matrix(const Matrix4 &p_matrix);
	// Keeps the global placement; a mode other than the two is refused.
	void set_matrix_mode(int p_mode);
	int get_matrix_mode() const { return matrix_mode; }
	void set_pose_matrix(const Matrix4 &p_matrix);
	const Matrix4 &get_pose_matrix() const { return pose_matrix; }
	bool has_pose_matrix() const { return pose_enabled; }
	// Marks the subtree dirty and emits EVENT_MATRIX_CHANGED, deepest first.
	void invalidate_global_matrix();

	Node();
	// Releases the children; emits nothing and does not leave the scene.
	~Node() override;
};
