#include "scene/nodes/scene_node.h"

#include "lua/script_path.h"
#include "os/memory.h"
#include "types/iapi/iapi_persist.h"
#include "types/vector.h"

static const char *const CHILDS_PREFIX = "_childs_/";

String SceneNode::get_type_static() {
	return "SceneNode";
}

String SceneNode::get_type() const {
	return get_type_static();
}

bool SceneNode::is_type(const String &p_type) const {
	return p_type == get_type_static() || Node::is_type(p_type);
}

IRef<IAPI> SceneNode::self_handle() {
	return IRef<IAPI>(WeakRef<SceneNode>(this).get());
}

/* Creation */

// A node the creator made, in its first handle; a node no slot took is
// nobody else's.
static IAPIRef handle_of(SceneNode *p_node) {
	IAPIRef handle(p_node);
	if (p_node && handle.is_null())
		pool_delete(p_node);
	return handle;
}

IAPIRef SceneNode::IAPI_DEFAULT_INSTANCE_FUNC(const String &p_type, const Table<String, Variant> &p_params) {
	const Variant *from = p_params.getptr("instance_from");
	if (!from)
		return handle_of(pool_new(SceneNode));

	ObjID id = from->get_int();
	SceneNode *node = pool_new(SceneNode(false));
	IAPIRef handle = handle_of(node);
	FAIL_IF_V(handle.is_null(), IRef<IAPI>());
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	FAIL_IF_V(!persist, IRef<IAPI>());
	node->filling_from_instance = true;
	IAPIRef ref = persist->load(id, handle);
	node->filling_from_instance = false;
	FAIL_IF_V(ref.is_null(), IRef<IAPI>());
	node->instance = true;
	return handle;
}

/* The script */

void SceneNode::set_script(IRef<Script> p_script) {
	// The old instance is finalized before the new one is made, so the
	// owner's userdata never carries two instances' fields at once.
	script_instance = IRef<ScriptInstance>();
	script = p_script;
	if (p_script.is_null())
		return;
	IRef<ScriptInstance> made = p_script->instance(self_handle());
	ScriptInstance *script_instance = made.is_null() ? nullptr : made.ptr();
	FAIL_IF(!script_instance);
	this->script_instance = made;
	script_instance->construct();
}

void SceneNode::set_script_file(const String &p_path) {
	FAIL_IF(!is_safe_script_path(p_path));
	const String &fname = p_path;
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	FAIL_IF(!persist);
	IRef<Script> made = persist->instance_type("ScriptLua", Table<String, Variant>());
	Script *script = made.is_null() ? nullptr : made.ptr();
	FAIL_IF(!script);
	FAIL_IF(script->load(fname) != OK);
	set_script(made);
}

int SceneNode::get_instanced_from_ID() const {
	FAIL_IF_V(!instance, -1);
	return IAPI::get_ID();
}

ObjID SceneNode::get_ID() const {
	return instance ? ObjID(OBJ_INVALID_ID) : IAPI::get_ID();
}

/* Owned nodes */

// Whether the object database can make p_node again from its stored type.
// Without a registry there is nothing to ask, and every node counts.
static bool is_loadable(const Node *p_node) {
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	if (!persist)
		return true;
	String type = p_node->persist_as();
	List<String> types;
	persist->get_suppliers(type, &types);
	for (const List<String>::Iterator *I = types.begin(); I; I = I->next()) {
		if (I->get() == type)
			return true;
	}
	return false;
}

void SceneNode::collect_owned_nodes(List<OwnedNode> *p_list) {
	// An explicit stack rather than a call per level: however deep a stored
	// tree is, the walk needs no more than the heap.
	struct Frame {
		Node *node;
		String path;
		int next; // the next child to visit
	};
	Vector<Frame> stack;
	stack.push_back(Frame{ this, String(), 0 });
	while (stack.size() > 0) {
		Frame &top = stack[stack.size() - 1];
		if (top.next >= top.node->get_child_count()) {
			stack.resize(stack.size() - 1);
			continue;
		}
		IRef<Node> child = top.node->get_child_by_index(top.next++);
		if (child.is_null())
			continue;
		String path = top.path.empty() ? child->get_name() : top.path + "/" + child->get_name();
		// Most nodes have no owner: a null handle is no failure here.
		IRef<Node> owner = child->get_owner();
		if (!owner.is_null() && owner.ptr() == this) {
			// A node of a type the database cannot make again would be
			// stored, but its record would make the whole scene fail to
			// load: it is left out, with the owned nodes below it, which
			// could not be placed without it.
			if (!is_loadable(child.ptr())) {
				String text = "owned node \"" + path + "\" left out of the stored scene: its type \"" + child->persist_as() + "\" cannot be loaded again";
				REPORT(text.utf8().get_data());
				continue;
			}
			p_list->push_back(OwnedNode{ child, path });
		}
		// top may move as the stack grows.
		stack.push_back(Frame{ child.ptr(), path, 0 });
	}
}

// The child of p_parent whose own name is p_name. Node lookups read ".",
// ".." and "~" as the node, its parent and its owner, but here they are
// names like any other: a node may be called so, and a path of owned
// nodes only ever goes down.
static IRef<Node> child_named(const Node *p_parent, const String &p_name) {
	if (p_name != "." && p_name != ".." && p_name != "~")
		return p_parent->get_child(p_name);
	for (int i = 0; i < p_parent->get_child_count(); i++) {
		IRef<Node> child = p_parent->get_child_by_index(i);
		if (!child.is_null() && child->get_name() == p_name)
			return child;
	}
	return IRef<Node>();
}

IRef<Node> SceneNode::get_owned_node(const String &p_rel) {
	IRef<Node> node = WeakRef<Node>(this).get();
	int from = 0;
	while (!node.is_null() && from <= p_rel.length()) {
		int slash = p_rel.find("/", from);
		int end = slash < 0 ? p_rel.length() : slash;
		node = child_named(node.ptr(), p_rel.substr(from, end - from));
		if (slash < 0)
			break;
		from = slash + 1;
	}
	return node;
}

void SceneNode::set_owned_node(const String &p_rel, const Variant &p_value) {
	IRef<Node> node = p_value.get_IOBJ();
	FAIL_IF(node.is_null());
	// Stored paths are outside input. Read name by name, they only lead
	// down from this node: nothing is ever built outside the scene.
	int slash = p_rel.find_last("/");
	IRef<Node> parent_node = slash < 0 ? IRef<Node>(WeakRef<Node>(this).get()) : get_owned_node(p_rel.left(slash));
	FAIL_IF(parent_node.is_null());
	// A refused node (one that has a parent already, this node, one of its
	// ancestors) is not made this scene's either.
	if (parent_node->add_child(node))
		return;
	node->set_owner(WeakRef<Node>(this).get());
}

/* Presave */

namespace {

// One presave walk. Each unsaved object is visited once, so resources that
// hold each other end the walk.
class PresaveWalk {
	IAPI_Persist *persist;
	Table<const IAPI *, bool> visited;

public:
	void mark(const IAPI *p_object) { visited.set(p_object, true); }
	void presave(IAPI *p_object, const String &p_prefix);

	explicit PresaveWalk(IAPI_Persist *p_persist) :
			persist(p_persist) {}
};

} // namespace

void PresaveWalk::presave(IAPI *p_object, const String &p_prefix) {
	List<IAPI::PropertyInfo> properties;
	p_object->get_property_list(&properties);
	const List<Variant> no_params;
	for (List<IAPI::PropertyInfo>::Iterator *I = properties.begin(); I; I = I->next()) {
		const IAPI::PropertyInfo &info = I->get();
		if (info.type != Variant::IOBJ)
			continue;
		Variant value = p_object->get(info.path);
		if (value.get_type() != Variant::IOBJ)
			continue;
		IRef<IAPI> iapi = value.get_IOBJ();
		CONTINUE_IF(iapi.is_null());
		String path = p_prefix + "/" + info.path;
		if (iapi->get_ID() == OBJ_INVALID_ID) {
			if (visited.has(iapi.ptr()))
				continue;
			mark(iapi.ptr());
			presave(iapi.ptr(), path);
			// Most objects answer nothing: they need no presave.
			Variant needs = iapi->call("needs_presave", no_params);
			if (needs.get_type() == Variant::NIL || !needs.get_bool())
				continue;
			iapi->call("make_local_files", no_params);
			if (iapi->get_ID() != OBJ_INVALID_ID)
				continue;
			Error err = persist->save(path, iapi);
			CONTINUE_IF(err);
		} else {
			Error err = persist->save("", iapi);
			CONTINUE_IF(err);
		}
	}
}

void SceneNode::presave_owned_shared_data(String p_path) {
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	FAIL_IF(!persist);
	List<OwnedNode> owned;
	collect_owned_nodes(&owned);
	PresaveWalk walk(persist);
	walk.mark(this);
	for (List<OwnedNode>::Iterator *I = owned.begin(); I; I = I->next())
		walk.mark(I->get().node.ptr());
	for (List<OwnedNode>::Iterator *I = owned.begin(); I; I = I->next())
		walk.presave(I->get().node.ptr(), p_path);
}

/* Reflective handlers */

void SceneNode::_set(const String &p_path, const Variant &p_value) {
	if (p_path == "script") {
		if (filling_from_instance)
			return;
		if (p_value.get_type() == Variant::IOBJ)
			set_script(IRef<Script>(p_value.get_IOBJ()));
		else
			set_script(IRef<Script>());
		return;
	}
	if (p_path.find(CHILDS_PREFIX) == 0) {
		set_owned_node(p_path.right(p_path.find("/")), p_value);
		return;
	}
	if (!filling_from_instance && !script_instance.is_null())
		script_instance->set(p_path, p_value);
}

void SceneNode::_get(const String &p_path, Variant &r_value) {
	if (p_path == "script") {
		r_value = IObjRef(script);
		return;
	}
	if (p_path == "instance_from") {
		r_value = int(IAPI::get_ID());
		return;
	}
	if (p_path.find(CHILDS_PREFIX) == 0) {
		r_value = IObjRef(get_owned_node(p_path.right(p_path.find("/"))));
		return;
	}
	if (script_instance.is_null())
		return;
	Variant answer = script_instance->get(p_path);
	if (answer.get_type() != Variant::NIL)
		r_value = answer;
}

void SceneNode::_get_property_list(List<PropertyInfo> *p_list) {
	if (instance) {
		p_list->push_back(PropertyInfo(Variant::INT, "instance_from", PropertyInfo::USAGE_CREATION_PARAM));
	} else {
		List<OwnedNode> owned;
		collect_owned_nodes(&owned);
		for (List<OwnedNode>::Iterator *I = owned.begin(); I; I = I->next())
			p_list->push_back(PropertyInfo(Variant::IOBJ, CHILDS_PREFIX + I->get().path, PropertyInfo::USAGE_DATABASE));
	}
	p_list->push_back(PropertyInfo(Variant::IOBJ, "script"));
	if (!script_instance.is_null())
		script_instance->get_property_list(p_list);
}

void SceneNode::_get_property_hint(const String &p_path, PropertyHint &r_hint) {
	if (p_path == "script") {
		r_hint = PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Script");
		return;
	}
	if (script_instance.is_null())
		return;
	PropertyHint hint = script_instance->get_property_hint(p_path);
	if (hint.type != PropertyHint::HINT_NONE)
		r_hint = hint;
}

void SceneNode::_call(const String &p_method, const List<Variant> &p_params, Variant &r_result) {
	if (p_method == "set_script") {
		FAIL_IF(p_params.size() == 0);
		String fname = p_params[0].get_string();
		FAIL_IF(fname == "");
		set_script_file(fname);
		return;
	}
	if (!script_instance.is_null())
		r_result = script_instance->call(p_method, p_params);
}

void SceneNode::_get_method_list(List<MethodInfo> *p_list) {
	MethodInfo set_script_method("set_script");
	set_script_method.parameters.push_back(MethodInfo::ParamInfo(Variant::STRING, "file", PropertyHint(PropertyHint::HINT_FILE, "*.lua")));
	p_list->push_back(set_script_method);
	if (!script_instance.is_null())
		script_instance->get_method_list(p_list);
}

void SceneNode::_event(EventType p_event) {
	if (script_instance.is_null())
		return;
	List<Variant> params;
	params.push_back(int(p_event));
	script_instance->call("scene_event", params);
}

void SceneNode::_process(Uint32 p_callback, float p_delta) {
	if (script_instance.is_null())
		return;
	List<Variant> params;
	params.push_back(int(p_callback));
	params.push_back(p_delta);
	script_instance->call("scene_process", params);
}

/* Life */

SceneNode::SceneNode(bool p_instance) :
		instance(p_instance) {
	set_signal.connect(Method2<const String &, const Variant &>(this, &SceneNode::_set));
	get_signal.connect(Method2<const String &, Variant &>(this, &SceneNode::_get));
	get_property_list_signal.connect(Method1<List<PropertyInfo> *>(this, &SceneNode::_get_property_list));
	get_property_hint_signal.connect(Method2<const String &, PropertyHint &>(this, &SceneNode::_get_property_hint));
	call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &SceneNode::_call));
	get_method_list_signal.connect(Method1<List<MethodInfo> *>(this, &SceneNode::_get_method_list));
	event_signal.connect(Method1<EventType>(this, &SceneNode::_event));
	process_signal.connect(Method2<Uint32, float>(this, &SceneNode::_process));
}

SceneNode::~SceneNode() {
	script_instance = IRef<ScriptInstance>();
	script = IRef<Script>();
}
