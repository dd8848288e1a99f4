/*
 * Checks how scene nodes list, rebuild, store and reload the nodes they own, how they save
 * resources ahead of a scene, and how a main loop takes and releases its root. The fixture puts an
 * SQLite database in a temporary directory behind the persist object, so saves, loads and
 * instancing in the tests go through real records. Trees are built with small helpers, then
 * compared as text such as "level(a(b))", as property lines, or as logged calls. Expected failures
 * are compared by their report text, so a reworded condition in the code under test breaks these
 * tests too.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "scene/nodes/dummy_node.h"
#include "scene/nodes/scene_node.h"
#include "tests/scene/node_test_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"
#include "types/iapi/iapi_persist.h"

using Lines = std::vector<std::string>;

namespace {

// A resource as textures, meshes and sounds are to a scene: it answers
// "needs_presave" as told and logs what it is asked into `calls`, and it may
// hold another object ("inner").
class TestResource : public IAPI_Layer {
	void _set(const String &p_path, const Variant &p_value) {
		if (p_path == "inner")
			inner = p_value.get_IOBJ();
	}
	// An empty inner leaves r_value as it was passed in, although _list still names the property.
	// That differs from ResourceNode, whose mesh can hand out a variant holding an empty object
	// reference.
	void _get(const String &p_path, Variant &r_value) {
		if (p_path == "inner" && !inner.is_null())
			r_value = inner;
	}
	void _list(List<PropertyInfo> *p_list) { p_list->push_back(PropertyInfo(Variant::IOBJ, "inner")); }
	void _call(const String &p_method, const List<Variant> &p_params, Variant &r_result) {
		// Logged before the method name is looked at, so calls this class does not answer, such as
		// make_local_files, show up in the log as well.
		calls->push_back(name + " " + utf8_of(p_method));
		if (p_method == "needs_presave")
			r_result = needs_presave;
	}

public:
	std::string name;
	bool needs_presave = true;
	IObjRef inner;
	// Borrowed from the test and written through on each call, so the Lines must outlive the
	// resource. The tests declare it before the objects that hold resources.
	Lines *calls;

	String get_type() const override { return "TestResource"; }
	bool is_type(const String &p_type) const override { return p_type == "TestResource" || IAPI_Layer::is_type(p_type); }

	TestResource(const std::string &p_name, Lines *p_calls) :
			name(p_name), calls(p_calls) {
		// The four handlers are reached only through these signals; without a connection the
		// matching property or method access would never get to this class.
		set_signal.connect(Method2<const String &, const Variant &>(this, &TestResource::_set));
		get_signal.connect(Method2<const String &, Variant &>(this, &TestResource::_get));
		get_property_list_signal.connect(Method1<List<PropertyInfo> *>(this, &TestResource::_list));
		call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &TestResource::_call));
	}
};

// A node that uses resources, as a mesh node does: "mesh" and "sound".
class ResourceNode : public Node {
	void _get(const String &p_path, Variant &r_value) {
		if (p_path == "mesh")
			r_value = mesh;
		else if (p_path == "sound")
			r_value = sound;
	}
	void _list(List<PropertyInfo> *p_list) {
		p_list->push_back(PropertyInfo(Variant::IOBJ, "mesh"));
		p_list->push_back(PropertyInfo(Variant::IOBJ, "sound"));
	}

public:
	Variant mesh;
	Variant sound;

	ResourceNode() {
		get_signal.connect(Method2<const String &, Variant &>(this, &ResourceNode::_get));
		get_property_list_signal.connect(Method1<List<PropertyInfo> *>(this, &ResourceNode::_list));
	}
};

// The parameters are ignored: a plain Node needs nothing to be built, and its name and place in
// the tree come afterwards.
IAPIRef make_node(const String &, const Table<String, Variant> &) {
	return IAPIRef(pool_new(Node));
}

} // namespace

// Scene nodes with an SQLite object database where "Node" and "SceneNode"
// are registered.
class SceneNodeTest : public NodeTest {
protected:
	TempDir dir;
	// Null until SetUp makes them. If a step in SetUp fails, TearDown still runs, and deleting a
	// null pointer does nothing.
	SQL_Client *client = nullptr;
	IAPI_DB_SQL *db = nullptr;

	void SetUp() override {
		NodeTest::SetUp();
		// These two registrations decide what can be loaded again. The test with DummyNode depends
		// on that type staying out of this list.
		persist->register_type("Node", make_node);
		persist->register_type("SceneNode", SceneNode::IAPI_DEFAULT_INSTANCE_FUNC);
		client = new SQL_Client_SQLite(String::from_utf8((dir / "objects.db").c_str()));
		db = new IAPI_DB_SQL(client);
		ASSERT_EQ(db->create_schema(IAPI_DB_SQL::SCHEMA_SQLITE), OK);
		persist->set_db(db);
	}
	void TearDown() override {
		// Taken apart in the reverse order of SetUp: persist lets go of the database before it is
		// deleted, and the database goes before the client it was built on. The directory is a
		// member, so it outlives both.
		persist->set_db(nullptr);
		delete db;
		delete client;
		NodeTest::TearDown();
	}

	static IRef<SceneNode> make_scene(const char *p_name) {
		IRef<SceneNode> scene = pool_new(SceneNode);
		scene->set_name(p_name);
		return scene;
	}
	// p_name under p_parent, owned by p_owner.
	static IRef<Node> owned(const IRef<Node> &p_parent, const char *p_name, const IRef<Node> &p_owner) {
		IRef<Node> node = add(p_parent, p_name);
		node->set_owner(p_owner);
		return node;
	}
	// The paths and usages of the properties after Node's seven.
	static Lines scene_properties(IAPI *p_scene) {
		List<IAPI::PropertyInfo> list;
		p_scene->get_property_list(&list);
		Lines lines;
		int index = 0;
		for (const List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next(), index++) {
			// Index 7 is the eighth entry. If the number of properties listed by Node changes,
			// this number must change with it, or the expected lists below shift. The lines kept
			// have the form path, type number, usage flags.
			if (index >= 7)
				lines.push_back(utf8_of(I->get().path) + " " + std::to_string(I->get().type) + " " + std::to_string(I->get().usage_flags));
		}
		return lines;
	}
	static std::string owner_of(const IRef<Node> &p_node) { return name_of(p_node->get_owner()); }
};

TEST_F(SceneNodeTest, OwnedNodesAreItsPropertiesParentsFirst) {
	IRef<SceneNode> scene = make_scene("scene");
	IRef<Node> a = owned(scene, "a", scene);
	owned(a, "b", scene);
	add(a, "loose"); // owned by nobody: not the scene's to store
	IRef<SceneNode> inner = make_scene("inner");
	a->add_child(inner);
	inner->set_owner(scene);
	IRef<Node> d = owned(inner, "d", inner);
	// The node e belongs to scene although its parent d belongs to inner. The listing must
	// therefore walk through d without naming it, which gives "_childs_/a/inner/d/e" but no line
	// for "_childs_/a/inner/d".
	owned(d, "e", scene);

	{
		// The nodes owned by nobody ("loose") are passed over without a report.
		ReportRecorder listing;
		EXPECT_EQ(scene_properties(scene.ptr()), (Lines{
														 "_childs_/a 100 2",
														 "_childs_/a/b 100 2",
														 "_childs_/a/inner 100 2",
														 "_childs_/a/inner/d/e 100 2",
														 "script 100 7",
												 }));
		EXPECT_EQ(listing.messages(), Lines{});
	}
	// The same subtree seen from inner: d is its own, while e has another owner and is left to the
	// outer scene.
	EXPECT_EQ(scene_properties(inner.ptr()), (Lines{ "_childs_/d 100 2", "script 100 7" }));
	EXPECT_EQ(scene->get("_childs_/a/inner/d/e").get_IOBJ().ptr(), d->get_child("e").ptr());
	EXPECT_TRUE(scene->get("_childs_/a/nothing").get_IOBJ().is_null());
	IAPI::PropertyHint hint = scene->get_property_hint("script");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_IOBJ_TYPE);
	EXPECT_EQ(utf8_of(hint.hint), "Script");

	// Set in list order on an empty scene, the properties rebuild the tree.
	IRef<SceneNode> rebuilt = make_scene("rebuilt");
	ReportRecorder recorder;
	// The parent has to be set first. With the two calls swapped, "a" would not be there yet when
	// "a/b" looks for its parent, as in the missing parent case of the next test but one.
	rebuilt->set("_childs_/a", IObjRef(make("a")));
	rebuilt->set("_childs_/a/b", IObjRef(make("b")));
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_EQ(tree(rebuilt), "rebuilt(a(b))");
	EXPECT_EQ(owner_of(rebuilt->get_node("a")), "rebuilt");
	EXPECT_EQ(owner_of(rebuilt->get_node("a/b")), "rebuilt");
}

TEST_F(SceneNodeTest, AnInstanceIsListedAsTheSceneItComesFrom) {
	IRef<SceneNode> scene = make_scene("scene");
	owned(scene, "a", scene);
	{
		ReportRecorder recorder;
		EXPECT_EQ(scene->get_instanced_from_ID(), -1);
		EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !instance ' failed. returned: -1" });
	}
	scene->set_scene_instance(true);
	EXPECT_TRUE(scene->is_scene_instance());
	EXPECT_EQ(scene->get_ID(), -1);
	// The node "a" is still owned by the scene, yet it is not listed: once the scene is marked as
	// an instance, a single instance_from entry stands in for its children.
	EXPECT_EQ(scene_properties(scene.ptr()), (Lines{ "instance_from 2 32", "script 100 7" }));
}

TEST_F(SceneNodeTest, StoredChildPathsBuildNothingOutsideTheScene) {
	struct Case {
		const char *name;
		const char *path;
		const char *value; // "new", "int", "resource", "scene", "root", "a" (a node with a parent)
		Lines reports;
	};
	// The reports show which check stops a path. The scene has a parent, so giving it to itself
	// fails on that check; root has none, so only the ancestor check can refuse it. The number 5
	// gives two reports, one for the failed conversion and one for the empty node that results.
	// The last four paths look for children literally named "..", "~" or nothing, and find none.
	const Case cases[] = {
		{ "missing parent", "_childs_/x/y", "new", { "Condition ' parent_node.is_null() ' failed." } },
		{ "no object", "_childs_/x", "int", { "Condition ' _type!=IOBJ ' failed. returned: IObjRef()", "Condition ' node.is_null() ' failed." } },
		{ "no node", "_childs_/x", "resource", { "Invalid Type Assignment (safe cast failed)", "Condition ' node.is_null() ' failed." } },
		{ "the scene itself", "_childs_/x", "scene", { "Condition ' !p_child->get_parent().is_null() ' failed. returned: true" } },
		{ "an ancestor", "_childs_/a/x", "root", { "Condition ' p_child->is_ancestor_of(this) ' failed. returned: true" } },
		{ "a node with a parent", "_childs_/x", "a", { "Condition ' !p_child->get_parent().is_null() ' failed. returned: true" } },
		{ "up and out", "_childs_/../x", "new", { "Condition ' parent_node.is_null() ' failed." } },
		{ "up twice", "_childs_/a/../../x", "new", { "Condition ' parent_node.is_null() ' failed." } },
		{ "to the owner", "_childs_/~/x", "new", { "Condition ' parent_node.is_null() ' failed." } },
		{ "from the top", "_childs_//elsewhere/x", "new", { "Condition ' parent_node.is_null() ' failed." } },
	};
	Lines calls;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A fresh tree for each case, so a node wrongly added by one path cannot hide or cause a
		// failure in the next.
		IRef<Node> root = make("root");
		IRef<SceneNode> scene = make_scene("scene");
		root->add_child(scene);
		IRef<Node> a = owned(scene, "a", scene);
		IRef<Node> elsewhere = add(root, "elsewhere");
		std::string value = c.value;
		Variant given;
		if (value == "new")
			given = IObjRef(make("x"));
		else if (value == "int")
			given = 5;
		else if (value == "resource")
			given = IObjRef(pool_new(TestResource("r", &calls)));
		else if (value == "scene")
			given = IObjRef(scene);
		else if (value == "root")
			given = IObjRef(root);
		else
			given = IObjRef(a);

		// Started after the tree and the value are built, so it holds just what the set call
		// reports.
		ReportRecorder recorder;
		scene->set(c.path, given);
		EXPECT_EQ(recorder.messages(), c.reports);
		EXPECT_EQ(tree(root), "root(scene(a),elsewhere)");
		// In the cases that pass root or the scene itself, an owner assigned in spite of the
		// refused add would show up here, though the tree text would not change.
		EXPECT_EQ(root->get_owner().is_null(), true);
		EXPECT_EQ(scene->get_owner().is_null(), true);
	}

	// Names that paths elsewhere read as steps are only names here: a scene
	// node stores and rebuilds nodes called so, and nothing else.
	{
		IRef<SceneNode> scene = make_scene("scene");
		IRef<Node> up = owned(scene, "..", scene);
		owned(up, "~", scene);
		owned(scene, ".", scene);
		EXPECT_EQ(scene_properties(scene.ptr()), (Lines{ "_childs_/.. 100 2", "_childs_/../~ 100 2", "_childs_/. 100 2", "script 100 7" }));
		EXPECT_EQ(scene->get("_childs_/..").get_IOBJ().ptr(), up.ptr());
		// Fetched by index, so the check does not rely on a lookup that might read "~" as a step
		// instead of a name.
		EXPECT_EQ(scene->get("_childs_/../~").get_IOBJ().ptr(), up->get_child_by_index(0).ptr());
		IRef<SceneNode> rebuilt = make_scene("rebuilt");
		ReportRecorder recorder;
		for (const char *path : { "_childs_/..", "_childs_/../~", "_childs_/." }) {
			IRef<Node> node = make("x");
			// The node takes the last step of its path as its name: "_childs_/../~" gives "~",
			// placed under the ".." that the path before it added.
			node->set_name(String(path).right(String(path).find_last("/")));
			rebuilt->set(path, IObjRef(node));
		}
		EXPECT_EQ(recorder.messages(), Lines{});
		EXPECT_EQ(tree(rebuilt), "rebuilt(..(~),.)");
	}

	// A long path whose parents are missing is one report.
	std::string deep = "_childs_";
	for (int i = 0; i < 2000; i++)
		deep += "/a";
	IRef<SceneNode> scene = make_scene("scene");
	// Of the 2000 steps only the first exists, so the search for the parent gets past "a" and then
	// fails. It must end in a single report, not one for each missing level.
	owned(scene, "a", scene);
	ReportRecorder recorder;
	scene->set(String::from_utf8(deep.c_str()), IObjRef(make("x")));
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' parent_node.is_null() ' failed." });
	EXPECT_EQ(tree(scene), "scene(a)");
}

TEST_F(SceneNodeTest, AStoredSceneComesBackWithItsTreeAndOwners) {
	{
		IRef<SceneNode> scene = make_scene("level");
		IRef<Node> a = owned(scene, "a", scene);
		owned(a, "b", scene);
		ASSERT_EQ(persist->save("level", scene), OK);
	}
	ReportRecorder recorder;
	// The scope above has ended, so the test no longer holds the saved scene and compares what
	// load returns by names and owners, not by pointer.
	IRef<SceneNode> loaded = persist->load(String("level"));
	ASSERT_FALSE(loaded.is_null());
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_EQ(tree(loaded), "level(a(b))");
	EXPECT_EQ(owner_of(loaded->get_node("a")), "level");
	EXPECT_EQ(owner_of(loaded->get_node("a/b")), "level");
	EXPECT_FALSE(loaded->is_scene_instance());
}

TEST_F(SceneNodeTest, AnOwnedNodeTheDatabaseCannotMakeIsLeftOutOfTheStoredScene) {
	// "DummyNode" is not registered here: stored, its record would make the
	// whole scene fail to load. It is left out with what it holds, and the
	// rest of the scene comes back.
	{
		IRef<SceneNode> scene = make_scene("level");
		owned(scene, "a", scene);
		IRef<Node> odd = make<DummyNode>("odd");
		scene->add_child(odd);
		odd->set_owner(scene);
		owned(odd, "inside", scene);
		owned(scene, "b", scene);
		ReportRecorder recorder;
		// The node "inside" is a plain Node, which could be loaded, but its parent "odd" will not
		// exist after loading. It is dropped along with it and gets no report of its own.
		EXPECT_EQ(scene_properties(scene.ptr()), (Lines{ "_childs_/a 100 2", "_childs_/b 100 2", "script 100 7" }));
		EXPECT_EQ(recorder.messages(), Lines{ "owned node \"odd\" left out of the stored scene: its type \"DummyNode\" cannot be loaded again" });
		ASSERT_EQ(persist->save("level", scene), OK);
	}
	ReportRecorder recorder;
	IRef<SceneNode> loaded = persist->load(String("level"));
	ASSERT_FALSE(loaded.is_null());
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_EQ(tree(loaded), "level(a,b)");
}

TEST_F(SceneNodeTest, AnInstanceIsFilledFromTheStoredScene) {
	ObjID id;
	{
		IRef<SceneNode> scene = make_scene("door");
		IRef<Node> frame = owned(scene, "frame", scene);
		owned(frame, "hinge", scene);
		ASSERT_EQ(persist->save("door", scene), OK);
		id = scene->get_ID();
	}
	Table<String, Variant> params;
	params.set("instance_from", id);
	// The new node has two identities to keep apart: get_instanced_from_ID names the stored scene
	// it was filled from, while its own get_ID stays -1 because the instance itself was not saved.
	IRef<SceneNode> instance = persist->instance_type("SceneNode", params);
	ASSERT_FALSE(instance.is_null());
	EXPECT_EQ(tree(instance), "door(frame(hinge))");
	EXPECT_TRUE(instance->is_scene_instance());
	EXPECT_EQ(instance->get_instanced_from_ID(), id);
	EXPECT_EQ(instance->get_ID(), -1);
	EXPECT_EQ(instance->get("instance_from").get_int(), id);

	// Instanced into a scene, it is stored as a reference and comes back
	// filled from the stored scene again.
	{
		IRef<SceneNode> house = make_scene("house");
		house->add_child(instance);
		instance->set_owner(house);
		// Renamed so that the reload can tell the two sources apart: the name "front_door" must
		// come from the house record, and the children from the door scene.
		instance->set_name("front_door");
		ASSERT_EQ(persist->save("house", house), OK);
	}
	instance = IRef<SceneNode>();
	IRef<SceneNode> house = persist->load(String("house"));
	ASSERT_FALSE(house.is_null());
	EXPECT_EQ(tree(house), "house(front_door(frame(hinge)))");
	IRef<SceneNode> door = house->get_node("front_door");
	ASSERT_FALSE(door.is_null());
	EXPECT_TRUE(door->is_scene_instance());
	EXPECT_EQ(door->get_instanced_from_ID(), id);
	EXPECT_EQ(owner_of(door), "house");
	// The frame belongs to the instance and not to the house, which is why the house lists the
	// door alone and leaves its contents to the door's own record.
	EXPECT_EQ(owner_of(door->get_node("frame")), "front_door");

	ReportRecorder recorder;
	params.set("instance_from", 999);
	EXPECT_TRUE(persist->instance_type("SceneNode", params).is_null());
	ASSERT_FALSE(recorder.messages().empty());
	// Only the last report is compared, as the failed lookup of 999 may be reported on the way up
	// before this one.
	EXPECT_EQ(recorder.messages().back(), "Condition ' ref.is_null() ' failed. returned: IRef<IAPI>()");
}

TEST_F(SceneNodeTest, PresaveSavesTheResourcesTheDatabaseNeedsFirst) {
	Lines calls;
	IRef<SceneNode> scene = make_scene("scene");
	IRef<ResourceNode> a = pool_new(ResourceNode);
	a->set_name("a");
	scene->add_child(a);
	a->set_owner(scene);
	IRef<ResourceNode> b = pool_new(ResourceNode);
	b->set_name("b");
	a->add_child(b);
	b->set_owner(scene);

	IRef<TestResource> mesh = pool_new(TestResource("mesh", &calls));
	IRef<TestResource> texture = pool_new(TestResource("texture", &calls));
	mesh->inner = IObjRef(texture);
	IRef<TestResource> stored = pool_new(TestResource("stored", &calls));
	stored->needs_presave = false;
	// Saving gives this resource an ID before the walk starts. It is then passed over without even
	// being asked, so "stored" is absent from the expected calls. The resource "kept" has no ID,
	// is asked, answers no and stays unsaved.
	ASSERT_EQ(persist->save("sounds/stored", stored), OK);
	IRef<TestResource> kept = pool_new(TestResource("kept", &calls));
	kept->needs_presave = false;
	a->mesh = IObjRef(mesh);
	a->sound = IObjRef(stored);
	b->mesh = IObjRef(); // an object property with no object
	b->sound = IObjRef(kept);

	ReportRecorder recorder;
	scene->presave_owned_shared_data("levels/one");
	// What the texture needs is done before the mesh that holds it.
	EXPECT_EQ(calls, (Lines{
							 "texture needs_presave",
							 "texture make_local_files",
							 "mesh needs_presave",
							 "mesh make_local_files",
							 "kept needs_presave",
					 }));
	// b's empty mesh is reported, and the walk goes on to its sound. (Saving
	// a resource without an inner object reports that property as nil.)
	Lines messages = recorder.messages();
	EXPECT_EQ(std::count(messages.begin(), messages.end(), "Condition ' iapi.is_null() ' failed. Continuing..:"), 1);
	// Paths grow from the prefix by property name: "levels/one" plus "mesh", then plus "inner" for
	// the object the mesh holds. The name of the node is not part of them.
	EXPECT_EQ(db->get_ID("levels/one/mesh/inner"), texture->get_ID());
	EXPECT_EQ(db->get_ID("levels/one/mesh"), mesh->get_ID());
	EXPECT_NE(mesh->get_ID(), -1);
	EXPECT_EQ(db->get_ID("sounds/stored"), stored->get_ID());
	EXPECT_EQ(kept->get_ID(), -1);
}

TEST_F(SceneNodeTest, ResourcesThatHoldEachOtherAreVisitedOnce) {
	Lines calls;
	IRef<SceneNode> scene = make_scene("scene");
	IRef<ResourceNode> a = pool_new(ResourceNode);
	scene->add_child(a);
	a->set_owner(scene);
	IRef<TestResource> first = pool_new(TestResource("first", &calls));
	IRef<TestResource> second = pool_new(TestResource("second", &calls));
	first->needs_presave = false;
	second->needs_presave = false;
	first->inner = IObjRef(second);
	second->inner = IObjRef(first);
	a->mesh = IObjRef(first);
	a->sound = IObjRef(first);

	scene->presave_owned_shared_data("p");
	// The walk enters first, goes down to second, and finds first again, already visited. So
	// second is asked, then first. The node's sound is first once more and adds no call.
	EXPECT_EQ(calls, (Lines{ "second needs_presave", "first needs_presave" }));
	// The cycle holds both: break it so they can go.
	first->inner = IObjRef();
}

TEST_F(SceneNodeTest, TheLoopsRootEntersAndLeavesWithItsTree) {
	RecordingLoop loop;
	IRef<SceneNode> root = make_scene("root");
	IRef<Node> a = add(root, "a");
	a->set_process_flags(Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_PHYSICS);
	loop.set_process_flags(Node::MODE_FLAG_GAME);
	TreeLog log;
	log.watch_tree(root.ptr());
	log.watch_loop(&loop);

	loop.set_scene_tree(root);
	EXPECT_EQ(log.take(), (Lines{ "enter a", "loop enter a", "enter root", "loop enter root" }));
	EXPECT_EQ(loop.get_scene_tree().ptr(), root.ptr());
	// One and a half steps of time make one step due, so the node's physics callback has a chance
	// to run. The same call after the root is removed has a step due again, so an empty log there
	// means the node is no longer called, not that no time had passed.
	loop.iteration(1.5f / 30.0f);
	EXPECT_FALSE(log.take().empty());

	// Setting the root that is already installed must not send it out and back in.
	loop.set_scene_tree(root);
	EXPECT_EQ(log.take(), Lines{});

	loop.set_scene_tree(IRef<SceneNode>());
	EXPECT_EQ(log.take(), (Lines{ "exit a", "loop exit a", "exit root", "loop exit root" }));
	EXPECT_FALSE(root->is_inside_scene_tree());
	EXPECT_TRUE(loop.get_scene_tree().is_null());
	loop.iteration(1.5f / 30.0f);
	EXPECT_EQ(log.take(), Lines{});

	// A new root takes the old one's place: the old leaves first.
	IRef<SceneNode> other = make_scene("other");
	log.watch(other.ptr());
	loop.set_scene_tree(root);
	// Drops the lines from root entering, so that the next check sees the swap alone.
	log.take();
	loop.set_scene_tree(other);
	EXPECT_EQ(log.take(), (Lines{ "exit a", "loop exit a", "exit root", "loop exit root", "enter other", "loop enter other" }));
}

TEST_F(SceneNodeTest, AGoingLoopReleasesItsRootInsideTheScene) {
	WeakRef<SceneNode> weak_root;
	{
		RecordingLoop loop;
		IRef<SceneNode> root = make_scene("root");
		IRef<Node> a = add(root, "a");
		a->set_process_flags(Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_ALL);
		loop.set_scene_tree(root);
		weak_root = WeakRef<SceneNode>(root);
		TreeLog log;
		log.watch_tree(root.ptr());
		// With both local references gone, the loop's own reference is what keeps the tree alive,
		// as the weak reference shows. The loop then goes with its root still installed, and the
		// weak reference must turn null after the scope.
		root = IRef<SceneNode>();
		a = IRef<Node>();
		EXPECT_FALSE(weak_root.is_null());
	}
	EXPECT_TRUE(weak_root.is_null());
}
