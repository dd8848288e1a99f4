// A stored scene coming back: the scene node's creator gets the creation
// parameters of the stored object, then the stored properties go through
// set, exactly as the object database loads it. Its owned nodes arrive as
// "_childs_/" + path properties whose values are objects travelling inside
// the data (plain nodes and scene nodes, which may hold their own).
//
// Input: the stored-object form of stored_object_input.h (the kind byte is
// not used).
//
// Promises: no crash, no leak; nothing is built outside the scene (it sits
// under a parent of its own, which keeps exactly one child); every owned
// node the scene lists lies below it and is what its path names; the
// presave walk over whatever was built ends.
#include "scene/nodes/scene_node.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stored_object_input.h"
#include "types/iapi/iapi_persist.h"

static IAPIRef make_node(const String &, const Table<String, Variant> &) {
	Node *node = pool_new(Node);
	IAPIRef handle(node);
	if (node && handle.is_null())
		pool_delete(node);
	return handle;
}

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	// The handles' slot owner and the types stored scenes hold; never
	// destroyed, like the pools. No database: an instanced scene's load
	// fails, as for an id that is not stored.
	IAPI_Persist *persist = pool_new(IAPI_Persist(nullptr));
	persist->register_type("Node", make_node);
	persist->register_type("SceneNode", SceneNode::IAPI_DEFAULT_INSTANCE_FUNC);
	return 0;
}

static void check_listing(SceneNode *p_scene) {
	List<IAPI::PropertyInfo> list;
	p_scene->get_property_list(&list);
	for (const List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next()) {
		const String &path = I->get().path;
		Variant value = p_scene->get(path);
		if (path.find("_childs_/") != 0)
			continue;
		IRef<Node> node = value.get_IOBJ();
		FUZZ_CHECK(!node.is_null());
		FUZZ_CHECK(p_scene->is_ancestor_of(node.ptr()));
		FUZZ_CHECK(node->get_owner().ptr() == p_scene);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	StoredObjectInput input;
	if (!input.read(p_data, p_size))
		return 0;
	{
		IRef<Node> outside = make_node("Node", Table<String, Variant>());
		outside->set_name("outside");
		IRef<SceneNode> scene = SceneNode::IAPI_DEFAULT_INSTANCE_FUNC("SceneNode", input.params);
		if (scene.is_null())
			return 0;
		FUZZ_CHECK(!outside->add_child(scene));
		input.read_properties(scene.ptr());
		FUZZ_CHECK(outside->get_child_count() == 1);
		FUZZ_CHECK(outside->get_child_by_index(0).ptr() == scene.ptr());
		FUZZ_CHECK(outside->get_owner().is_null());
		check_listing(scene.ptr());
		scene->presave_owned_shared_data("fuzz");
	}
	return 0;
}
