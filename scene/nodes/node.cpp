#include "scene/nodes/node.h"

#include "os/memory.h"

namespace {

// A node's children as they were when a walk reached it, each held by a
// handle: handlers that run during the walk may change the list, or drop
// every other handle on a child, and the walk still has what it started
// from. Few nodes have many children, so the first few live in place.
class ChildSnapshot {
	enum {
		IN_PLACE = 4,
	};

	IRef<Node> in_place[IN_PLACE];
	IRef<Node> *held = in_place;
	int count = 0;

public:
	// False when the pool could not hold the copy: nothing is held then.
	bool take(const List<IRef<Node>> &p_children) {
		int n = p_children.size();
		if (n > IN_PLACE) {
			held = pool_new_array(IRef<Node>, Uint32(n));
			if (!held) {
				held = in_place;
				return false;
			}
		}
		for (const List<IRef<Node>>::Iterator *link = p_children.begin(); link; link = link->next())
			held[count++] = link->get();
		return true;
	}

	int size() const { return count; }
	Node *get(int p_index) const { return held[p_index].ptr(); }

	ChildSnapshot() {}
	ChildSnapshot(const ChildSnapshot &) = delete;
	ChildSnapshot &operator=(const ChildSnapshot &) = delete;
	~ChildSnapshot() {
		if (held != in_place)
			pool_delete_array(held);
	}
};

} // namespace

String Node::get_type_static() {
	return "Node";
}

String Node::get_type() const {
	return get_type_static();
}

bool Node::is_type(const String &p_type) const {
	return p_type == get_type_static() || IAPI_Layer::is_type(p_type);
}

IObjShared *Node::get_slot() const {
	return WeakRef<Node>(const_cast<Node *>(this)).get_shared();
}

IRef<Node> Node::self_ref() const {
	return WeakRef<Node>(const_cast<Node *>(this)).get();
}

/* The tree */

bool Node::add_child(IRef<Node> p_child) {
	Node *child = p_child.ptr(); // a null handle reports here
	if (!child)
		return true;
	// p_child holds the child for the whole call.
	return attach(child);
}

bool Node::attach(Node *p_child) {
	FAIL_IF_V(!p_child->get_parent().is_null(), true);
	FAIL_IF_V(p_child==this, true);
	FAIL_IF_V(p_child->get_name().find("/")>=0, true);
	// This node's topmost ancestor passes every check above, and as a child
	// it would close a loop that every walk of the tree would run forever.
	FAIL_IF_V(p_child->is_ancestor_of(this), true);
	// The child's parent link is a weak handle, which needs this node's slot.
	IObjShared *shared = get_slot();
	FAIL_IF_V(!shared, true);
	// The child's handlers run below, and one may drop the last other
	// handle on this node (or delete it from a script): it lives to the end.
	IRef<Node> keep = self_ref();

	if (p_child->name.empty())
		p_child->set_name("Node");
	String unique = child_names.unique(p_child->name);
	if (unique != p_child->name)
		p_child->set_name(unique);

	ChildLink *link = children.push_back(IRef<Node>(p_child));
	FAIL_IF_V(!link, true);
	child_names.add(p_child->name, p_child);
	index_cursor = nullptr;
	p_child->parent = WeakRef<Node>(this);
	p_child->parent_link = link;

	p_child->invalidate_global_matrix();
	// A handler of the matrix event may already have taken the child away.
	if (has_child_node(p_child))
		p_child->set_inside_scene(inside_scene);
	return false;
}

void Node::remove_child(IRef<Node> p_child) {
	take_child(p_child);
}

String Node::get_name() const {
	return name;
}

IRef<Node> Node::take_child(IRef<Node> p_child) {
	if (p_child.is_null() || !has_child_node(p_child.ptr()))
		return IRef<Node>();
	Node *child = p_child.ptr();
	child_names.remove(child->name);
	children.erase(child->parent_link);
	index_cursor = nullptr;
	child->parent_link = nullptr;
	child->parent = WeakRef<Node>();
	child->owner = WeakRef<Node>();
	child->set_inside_scene(false);
	return p_child;
}

IRef<Node> Node::take_child(String p_name) {
	Node *child = step(p_name);
	FAIL_IF_V(!child, IRef<Node>());
	return take_child(IRef<Node>(child));
}

bool Node::has_child(String p_name) const {
	return child_names.has(p_name);
}

Node *Node::step(const String &p_name) const {
	if (p_name == ".")
		return const_cast<Node *>(this);
	if (p_name == "..")
		return parent.ptr();
	if (p_name == "~")
		return owner.ptr();
	return child_names.find(p_name);
}

IRef<Node> Node::get_child(String p_name) const {
	return IRef<Node>(step(p_name));
}

IRef<Node> Node::get_parent() const {
	return parent.get();
}

int Node::get_child_count() const {
	return children.size();
}

IRef<Node> Node::get_child_by_index(int p_index) const {
	if (p_index < 0 || p_index >= children.size())
		return IRef<Node>();
	const ChildLink *link = children.begin();
	int at = 0;
	if (index_cursor && index_cursor_at <= p_index) {
		link = index_cursor;
		at = index_cursor_at;
	}
	for (; at < p_index; at++)
		link = link->next();
	index_cursor = link;
	index_cursor_at = at;
	return link->get();
}

Node *Node::topmost() const {
	const Node *node = this;
	for (Node *up = node->parent.ptr(); up; up = up->parent.ptr())
		node = up;
	return const_cast<Node *>(node);
}

IRef<Node> Node::get_node(String p_path) const {
	// A loop over the path, not a call per step: a path of many thousand
	// steps needs no stack.
	const Node *node = this;
	int length = p_path.length();
	int from = 0;
	while (from < length) {
		if (p_path[from] == '/') {
			node = node->topmost();
			from++;
			continue;
		}
		int slash = p_path.find("/", from);
		int end = slash < 0 ? length : slash;
		node = node->step(p_path.substr(from, end - from));
		if (!node || slash < 0)
			break;
		from = slash + 1;
	}
	return IRef<Node>(const_cast<Node *>(node));
}

String Node::get_node_path(IRef<Node> p_node, IRef<Node> p_to, bool p_include_to) {
	// The names from p_node up, then joined from the top: prepending each
	// name to the whole path would copy it once per level.
	List<String> names;
	const Node *to = p_to.is_null() ? nullptr : p_to.ptr();
	for (const Node *node = p_node.is_null() ? nullptr : p_node.ptr(); node; node = node->parent.ptr()) {
		if (node == to && !p_include_to)
			break;
		names.push_front(node->get_name());
		if (node == to)
			break;
	}
	String path;
	for (const List<String>::Iterator *name = names.begin(); name; name = name->next())
		path += String("/") + name->get();
	return path;
}

void Node::set_name(String p_name) {
	FAIL_IF(p_name.find("/")>=0);
	Node *up = parent.ptr();
	if (up && up->has_child_node(this)) {
		if (up->has_child(p_name))
			return;
		up->child_names.remove(name);
		up->child_names.add(p_name, this);
	}
	name = p_name;
}

bool Node::is_ancestor_of(const Node *p_node) const {
	if (!p_node)
		return false;
	for (const Node *up = p_node->parent.ptr(); up; up = up->parent.ptr()) {
		if (up == this)
			return true;
	}
	return false;
}

void Node::set_owner(IRef<Node> p_owner) {
	if (!p_owner.ptr()) // a null handle reports here; the owner is kept
		return;
	FAIL_IF(!p_owner->is_type("SceneNode"));
	owner = WeakRef<Node>(p_owner);
	emit_event(EVENT_OWNER_CHANGED);
}

IRef<Node> Node::get_owner() const {
	return owner.get();
}

bool Node::has_valid_owner() const {
	const Node *o = owner.ptr();
	return o && o->is_ancestor_of(this);
}

bool Node::inside_owner_scene() const {
	const Node *o = owner.ptr();
	if (!o)
		return false;
	for (const Node *up = parent.ptr(); up; up = up->parent.ptr()) {
		if (up == o)
			return true;
		if (up->owner.ptr() != o)
			return false;
	}
	return false;
}

/* Walks of the subtree */

template <class Visit, class GoOn>
void Node::walk_children(Visit p_visit, GoOn p_go_on) {
	ChildSnapshot snapshot;
	if (snapshot.take(children)) {
		for (int i = 0; i < snapshot.size() && p_go_on(); i++) {
			Node *child = snapshot.get(i);
			if (has_child_node(child))
				p_visit(child);
		}
		return;
	}
	// No memory for the copy: walk the list itself, as far as it stays
	// whole (a child that left takes its place in the list with it).
	ChildLink *link = children.begin();
	while (link && p_go_on()) {
		IRef<Node> child = link->get();
		p_visit(child.ptr());
		link = has_child_node(child.ptr()) ? child->parent_link->next() : nullptr;
	}
}

void Node::emit_event(EventType p_event) {
	IRef<Node> keep = self_ref();
	event_signal.call(p_event);
}

void Node::set_inside_scene(bool p_inside) {
	if (inside_scene == p_inside)
		return;
	IRef<Node> keep = self_ref();
	inside_scene = p_inside;

	walk_children([p_inside](Node *p_child) { p_child->set_inside_scene(p_inside); }, [this, p_inside]() { return inside_scene == p_inside; });

	// A handler below may have turned this node around; that call did the rest.
	if (inside_scene != p_inside)
		return;
	emit_event(p_inside ? EVENT_ENTER_SCENE : EVENT_EXIT_SCENE);
	if (inside_scene != p_inside)
		return;
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	if (loop) {
		if (p_inside)
			loop->node_enter_scene_signal.call(keep);
		else
			loop->node_exit_scene_signal.call(keep);
	}
	if (inside_scene != p_inside)
		return;
	update_process_connections();
}

void Node::invalidate_global_matrix() {
	IRef<Node> keep = self_ref();
	matrix_dirty = true;

	walk_children([](Node *p_child) { p_child->invalidate_global_matrix(); }, []() { return true; });
	emit_event(EVENT_MATRIX_CHANGED);
}

/* Process */

void Node::set_process_flags(int p_flags) {
	process_flags = p_flags;
	update_process_connections();
}

void Node::set_process_callback_mode(int p_mode) {
	process_flags = (p_mode & CALLBACK_FLAG_ALL) | (process_flags & MODE_FLAG_ALL);
	update_process_connections();
}

// Drops one connection of this node's to a loop signal, by its id. The
// count tells whether the signal still holds it: a signal that was cleared
// or destroyed (with its loop) gave the back-reference up with it.
template <class S>
static void drop_connection(S &p_signal, int p_id, const SignalTarget *p_node) {
	if (p_id >= 0 && p_node->get_connection_count(&p_signal) > 0)
		p_signal.disconnect(p_id);
}

void Node::disconnect_process(SceneMainLoop *p_loop) {
	if (p_loop) {
		drop_connection(p_loop->frame_process_signal, frame_connection, this);
		drop_connection(p_loop->physics_process_signal, physics_connection, this);
		drop_connection(p_loop->post_frame_process_signal, post_connection, this);
	}
	frame_connection = -1;
	physics_connection = -1;
	post_connection = -1;
}

void Node::update_process_connections() {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	disconnect_process(loop);
	if (!loop || !process_flags || !inside_scene)
		return;
	if (process_flags & CALLBACK_FLAG_NORMAL)
		frame_connection = loop->frame_process_signal.connect(Method1<float>(this, &Node::frame_process));
	if (process_flags & CALLBACK_FLAG_PHYSICS)
		physics_connection = loop->physics_process_signal.connect(Method1<float>(this, &Node::physics_process));
	if (process_flags & CALLBACK_FLAG_POST)
		post_connection = loop->post_frame_process_signal.connect(Method1<float>(this, &Node::post_process));
}

void Node::frame_process(float p_delta) {
	emit_process(CALLBACK_FLAG_NORMAL, p_delta);
}

void Node::physics_process(float p_delta) {
	emit_process(CALLBACK_FLAG_PHYSICS, p_delta);
}

void Node::post_process(float p_delta) {
	emit_process(CALLBACK_FLAG_POST, p_delta);
}

void Node::emit_process(Uint32 p_callback, float p_delta) {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	if (!loop || !(loop->get_process_flags() & process_flags))
		return;
	IRef<Node> keep = self_ref();
	process_signal.call(p_callback, p_delta);
}

/* Life */

Node::Node() {
	set_signal.connect(Method2<const String &, const Variant &>(this, &Node::_set));
	get_signal.connect(Method2<const String &, Variant &>(this, &Node::_get));
	get_property_list_signal.connect(Method1<List<PropertyInfo> *>(this, &Node::_get_property_list));
	get_property_hint_signal.connect(Method2<const String &, PropertyHint &>(this, &Node::_get_property_hint));
}

Node::~Node() {
	// Subclasses' handlers of the node's own events are gone already.
	event_signal.disconnect_target(this);
	// A child that outlives this node keeps no link into the list.
	for (ChildLink *link = children.begin(); link; link = link->next())
		link->get()->parent_link = nullptr;
	child_names.clear();
	children.clear();
}
