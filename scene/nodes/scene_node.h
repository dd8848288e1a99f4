// SceneNode: the node that makes a subtree a scene, a unit that is stored in
// the object database, loaded, instanced into other scenes and driven by a
// script.
//
// Storing: the nodes a scene node owns (its owner link, set on them) are
// its properties "_childs_/" + their path below it, object values listed
// parents first, so a load that sets the properties in list order rebuilds
// the subtree top down. A node owned by another scene node is left to that
// one, but the walk goes on below it. The paths are read name by name, so
// they only lead down (".", ".." and "~" are names here like any other); a
// value whose parent path leads nowhere is refused with a report.
//
// Instancing: the creator given "instance_from" makes a scene instance,
// filled from that stored scene; an instance lists "instance_from" in
// place of its nodes, so it is stored as a reference to the scene, and its
// get_ID() is -1, so it is never stored as an object of its own. While it
// is being filled the stored scene's "script" and script properties are
// ignored: the instance's script comes from the instancing scene's data.
//
// Scripts: the node may carry a script (a "ScriptLua" resource); the
// script's instance for this node then answers every property path, method
// call, node event ("scene_event") and process callback ("scene_process")
// that reaches the node:
//   set(path)  -> Node's paths, "script", "_childs_/...", then the script's _set
//   get(path)  -> the same; the script's answer wins when it is not nil
//   call(name) -> "set_script" here, anything else the script's _call
// A script file named through the call "set_script" comes from stored data
// or an editor, so it must pass the script-path check.
#pragma once

#include "lua/script.h"
#include "scene/nodes/node.h"

class SceneNode : public Node {
	bool filling_from_instance = false; // while the creator loads the instanced scene into this node
	IRef<Script> script;
	IRef<ScriptInstance> script_instance; // the script's instance for this node
	bool instance; // made from a stored scene

	struct OwnedNode {
		IRef<Node> node;
		String path; // below this node: "a", "a/b"
	};
	// The nodes this scene node owns, depth first, children in order, each
	// before its own children. One whose type the object database cannot
	// make again is left out with everything below it, and reported.
	void collect_owned_nodes(List<OwnedNode> *p_list);
	// The node at p_rel below this one, name by name ("a/b"); null when a
	// step finds no child of that name.
	IRef<Node> get_owned_node(const String &p_rel);
	// The "_childs_/" property: p_node under its parent path, owned here.
	void set_owned_node(const String &p_rel, const Variant &p_value);
	// The call "set_script": a new "ScriptLua" loaded from p_path.
	void set_script_file(const String &p_path);
	// A handle on this node, null when none holds it.
	IRef<IAPI> self_handle();

	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, PropertyHint &r_hint);
	void _call(const String &p_method, const List<Variant> &p_params, Variant &r_result);
	void _get_method_list(List<MethodInfo> *p_list);
	void _event(EventType p_event);
	void _process(Uint32 p_callback, float p_delta);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// The creator of the persistent type "SceneNode": with "instance_from",
	// a scene instance filled from that stored scene (null, reported, when
	// it cannot be loaded); else a plain scene node.
	static IAPIRef IAPI_DEFAULT_INSTANCE_FUNC(const String &p_type, const Table<String, Variant> &p_params);

	// Replaces the script; its instance for this node is made and
	// constructed. Null removes the script, and its instance is finalized.
	void set_script(IRef<Script> p_script);
	IRef<Script> get_script() const { return script; }

	void set_scene_instance(bool p_instance) { instance = p_instance; }
	bool is_scene_instance() const { return instance; }
	// The stored scene an instance was made from; -1, reported, for a scene
	// node that is no instance.
	int get_instanced_from_ID() const;
	// -1 for a scene instance, else the stored object's id.
	ObjID get_ID() const override;

	// Saves the resources that the owned nodes' object properties hold and
	// that the database needs first: an unsaved one that answers
	// "needs_presave" with true makes its local files and is saved under
	// p_path + "/" + the property path; one stored already is saved again
	// in place. Objects the resources hold are visited before them, each
	// object once.
	void presave_owned_shared_data(String p_path);

	explicit SceneNode(bool p_instance = false);
	// Releases the script's instance, then the script.
	~SceneNode() override;
};
