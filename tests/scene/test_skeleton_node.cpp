// SkeletonNode: its Skeleton resource, the children bound to bones, its
// properties (stored and loaded), its debug display, and what it does
// without a renderer.
#include <gtest/gtest.h>

#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "tests/render/support/scene_stand_ins.h"
#include "tests/scene/skeletal_test_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"

class SkeletonNodeTest : public SkeletalTest {};

static Matrix4 turned(const Vector3 &p_at, float p_angle) {
	Matrix4 m;
	m.load_rotate(Vector3(0, 0, 1), p_angle);
	m.set_translation(p_at);
	return m;
}

TEST_F(SkeletonNodeTest, TheResourceIsMadeByTheFirstPassAndSizedByTheBones) {
	IRef<SkeletonNode> node = pool_new(SkeletonNode);
	EXPECT_EQ(node->get_process_flags(), 39);
	EXPECT_TRUE(node->get_skeleton().is_null());
	EXPECT_TRUE(node->is_type("SkeletonNode") && node->is_type("Node"));
	EXPECT_EQ(utf8_of(node->get_type()), "SkeletonNode");

	node->process();
	ASSERT_FALSE(node->get_skeleton().is_null());
	EXPECT_EQ(node->get_skeleton()->get_bone_count(), 0);
	EXPECT_EQ(renderer->names(), Lines{ "create_skeleton" });

	// A new count replaces the resource; the pass after a change sizes it.
	IRef<Skeleton> first = node->get_skeleton();
	node->set_bone_count(3);
	EXPECT_NE(node->get_skeleton().ptr(), first.ptr());
	EXPECT_EQ(node->get_skeleton()->get_bone_count(), 0);
	const Matrix4 R = turned(Vector3(1, 2, 3), 0.5f);
	const Matrix4 A = turned(Vector3(0, 4, 0), -0.25f);
	EXPECT_EQ(node->add_bone(0, "root", R, -1), 0);
	EXPECT_EQ(node->add_bone(1, "arm", A, 0), 1);
	node->process();
	EXPECT_EQ(node->get_skeleton()->get_bone_count(), 3);

	// Each bone sends final x rest global inverse: the identity at rest.
	const Matrix4 P = turned(Vector3(0, 0, 1), 1.0f);
	node->set_bone_pose(1, P);
	node->process();
	Skeleton *skeleton = node->get_skeleton().ptr();
	EXPECT_TRUE(near(skeleton->get_bone_matrix(0), Matrix4()));
	EXPECT_TRUE(near(skeleton->get_bone_matrix(1), R * A * P * (R * A).inverse()));

	// Nothing changed: nothing is sent.
	skeleton->set_bone_matrix(0, translated(Vector3(9, 9, 9)));
	node->process();
	EXPECT_TRUE(near(skeleton->get_bone_matrix(0), translated(Vector3(9, 9, 9))));

	// A disabled bone shows its rest, at the first pass something else causes.
	node->set_bone_enabled(1, false);
	node->process();
	EXPECT_TRUE(near(skeleton->get_bone_matrix(1), R * A * P * (R * A).inverse()));
	node->set_bone_pose(0, Matrix4());
	node->process();
	EXPECT_TRUE(near(skeleton->get_bone_matrix(1), Matrix4()));
	EXPECT_TRUE(near(skeleton->get_bone_matrix(0), Matrix4()));
}

// A new count replaces the resource with an empty one, which skinned meshes
// draw with from then on: the next pass sizes and fills it even when nothing
// else changed.
TEST_F(SkeletonNodeTest, ANewCountAloneIsSentAtTheNextPass) {
	IRef<SkeletonNode> node = make_skeleton("skel", { { "hip", -1 }, { "hand", 0 } });
	node->set_bone_pose(1, translated(Vector3(3, 0, 0)));
	node->process();
	for (int count : { 2, 3 }) {
		SCOPED_TRACE(count);
		node->set_bone_count(count);
		node->process();
		ASSERT_EQ(node->get_skeleton()->get_bone_count(), count);
		EXPECT_TRUE(near(node->get_skeleton()->get_bone_matrix(1), translated(Vector3(3, 0, 0))));
	}
}

// More bones than the resource can hold (the OpenGL skeleton takes up to
// 4095): the resource refuses the count once a pass, keeps what it had, and
// is sent only the bones it holds, so an animated skeleton prints one line a
// pass rather than one for every bone.
TEST_F(SkeletonNodeTest, BonesTheResourceRefusesAreNotSent) {
	IRef<SkeletonNode> node = pool_new(SkeletonNode);
	node->set_bone_count(2);
	node->process();
	ASSERT_EQ(node->get_skeleton()->get_bone_count(), 2);

	node->set_bone_count(5000);
	ReportRecorder recorder;
	node->process();
	node->set_bone_pose(4999, translated(Vector3(1, 0, 0)));
	node->process();
	const std::string refused = "Condition ' p_bone_count<=0 || p_bone_count >0xFFF ' failed.";
	EXPECT_EQ(recorder.messages(), (Lines{ refused, refused }));
	EXPECT_EQ(node->get_skeleton()->get_bone_count(), 0);
	EXPECT_EQ(node->get_bone_count(), 5000);
	// The bones are still computed.
	EXPECT_TRUE(near(node->get_bone_final(4999), translated(Vector3(1, 0, 0))));
}

TEST_F(SkeletonNodeTest, BoundChildrenFollowTheirBones) {
	IRef<Node> root = make("root");
	root->set_local_matrix(translated(Vector3(10, 0, 0)));
	IRef<SkeletonNode> skel = make_skeleton("skel", { { "hip", -1 }, { "hand", 0 } });
	ASSERT_FALSE(root->add_child(skel));
	IRef<Node> sword = add(skel, "sword");
	sword->set_local_matrix(translated(Vector3(0, 0, 5)));
	const Matrix4 P = turned(Vector3(), 0.5f);
	skel->set_bone_pose(1, P);

	skel->bind_child_to_bone(sword, 1);
	skel->process();
	Matrix4 final = translated(Vector3(0, 1, 0)) * translated(Vector3(0, 1, 0)) * P;
	EXPECT_TRUE(near(sword->get_pose_matrix(), final));
	EXPECT_TRUE(near(sword->get_global_matrix(), translated(Vector3(10, 0, 0)) * translated(Vector3(0, 0, 5)) * final));
	EXPECT_TRUE(near(skel->get_bone_final(1), translated(Vector3(10, 0, 0)) * final));

	// By names, the same.
	IRef<Node> shield = add(skel, "shield");
	skel->bind_child_to_bone("shield", "hip");
	skel->process();
	EXPECT_TRUE(near(shield->get_pose_matrix(), translated(Vector3(0, 1, 0))));

	ReportRecorder recorder;
	IRef<Node> stranger = make("stranger");
	skel->bind_child_to_bone(stranger, 0);
	skel->bind_child_to_bone("nobody", "hip");
	skel->bind_child_to_bone("sword", "tail");
	skel->bind_child_to_bone(sword, 2);
	skel->bind_child_to_bone(IRef<Node>(), 0);
	EXPECT_TRUE(near(skel->get_bone_final(5), Matrix4()));
	EXPECT_EQ(recorder.messages(), (Lines{
											   "Condition ' !has_child(p_child->get_name()) ' failed.",
											   "Condition ' !node ' failed.",
											   "Condition ' bone == -1 ' failed.",
											   "Index p_bone out of size (bones.size()).",
											   "Condition ' p_child.is_null() ' failed.",
											   "Index p_bone out of size (bones.size()).",
									   }));
}

TEST_F(SkeletonNodeTest, ABindingThatCannotBeFollowedStopsTheChildrenAfterItAtEveryPass) {
	IRef<SkeletonNode> skel = make_skeleton("skel", { { "hip", -1 }, { "hand", 0 } });
	IRef<Node> first = add(skel, "first");
	IRef<Node> gone = add(skel, "gone");
	IRef<Node> last = add(skel, "last");
	skel->bind_child_to_bone(first, 0);
	skel->bind_child_to_bone(gone, 1);
	skel->bind_child_to_bone(last, 1);
	skel->take_child(gone);
	gone.unref();

	ReportRecorder recorder;
	skel->set_bone_pose(1, turned(Vector3(), 1));
	skel->process();
	skel->process();
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' bound_childs[i].child.is_null() ' failed.", "Condition ' bound_childs[i].child.is_null() ' failed." }));
	EXPECT_TRUE(near(first->get_pose_matrix(), translated(Vector3(0, 1, 0))));
	EXPECT_TRUE(last->get_pose_matrix().is_identity());
	// The bones were still computed and sent.
	EXPECT_TRUE(near(skel->get_skeleton()->get_bone_matrix(1), translated(Vector3(0, 2, 0)) * turned(Vector3(), 1) * translated(Vector3(0, -2, 0))));

	// A bone the list lost stops the pass the same way.
	recorder.clear();
	IRef<SkeletonNode> short_skel = make_skeleton("short", { { "hip", -1 }, { "hand", 0 } });
	IRef<Node> held = add(short_skel, "held");
	short_skel->bind_child_to_bone(held, 1);
	short_skel->set_bone_count(1);
	short_skel->process();
	short_skel->process();
	EXPECT_EQ(recorder.messages(), (Lines{ "Index bone out of size (bone_count).", "Index bone out of size (bone_count)." }));
}

// A handler of a bound child that changes the skeleton while the pass
// moves the child: the change is not taken for part of that pass.
TEST_F(SkeletonNodeTest, AChangeMadeWhileChildrenMoveShowsAtTheNextPass) {
	IRef<SkeletonNode> skel = make_skeleton("skel", { { "hip", -1 } });
	IRef<Node> held = add(skel, "held");
	skel->bind_child_to_bone(held, 0);
	const Matrix4 P = translated(Vector3(0, 0, 7));
	TreeLog log;
	log.watch(held.ptr());
	bool once = true;
	log.on_line = [&](const std::string &p_line) {
		if (p_line == "matrix held" && once) {
			once = false;
			skel->set_bone_pose(0, P);
		}
	};
	skel->process();
	EXPECT_TRUE(near(held->get_pose_matrix(), translated(Vector3(0, 1, 0))));
	skel->process();
	EXPECT_TRUE(near(held->get_pose_matrix(), translated(Vector3(0, 1, 0)) * P));
	EXPECT_TRUE(near(skel->get_skeleton()->get_bone_matrix(0), translated(Vector3(0, 1, 0)) * P * translated(Vector3(0, -1, 0))));
}

TEST_F(SkeletonNodeTest, WithoutARendererBonesAndChildrenStillMove) {
	go_headless();
	IRef<SkeletonNode> skel = make_skeleton("skel", { { "hip", -1 } });
	IRef<Node> held = add(skel, "held");
	skel->bind_child_to_bone(held, 0);
	skel->process();
	EXPECT_TRUE(skel->get_skeleton().is_null());
	EXPECT_TRUE(near(held->get_pose_matrix(), translated(Vector3(0, 1, 0))));

	ReportRecorder recorder;
	skel->set("display", true);
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !Renderer::get_singleton() ' failed." });
	EXPECT_TRUE(skel->get("display").get_bool());
}

TEST_F(SkeletonNodeTest, PropertiesListEveryBoneAndCheckTheirPaths) {
	IRef<SkeletonNode> skel = make_skeleton("skel", { { "hip", -1 }, { "hand", 0 } });
	List<IAPI::PropertyInfo> list;
	skel->get_property_list(&list);
	Lines paths;
	for (const List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next()) {
		paths.push_back(utf8_of(I->get().path));
		// Node's seven lead, with their own usages.
		if (paths.size() > 7) {
			EXPECT_EQ(I->get().usage_flags, Uint32(IAPI::PropertyInfo::USAGE_DEFAULT)) << paths.back();
		}
	}
	Lines want = { "name", "process_flags", "matrix/global_mode", "matrix/global", "matrix/pose", "matrix/position", "matrix/local", "bone_count" };
	for (const char *bone : { "0", "1" }) {
		for (const char *variable : { "name", "pose", "rest", "parent_idx", "on" })
			want.push_back(std::string("bones[") + bone + "]/" + variable);
	}
	want.push_back("display");
	EXPECT_EQ(paths, want);

	IAPI::PropertyHint hint = skel->get_property_hint("bones[1]/parent_idx");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_RANGE);
	EXPECT_EQ(utf8_of(hint.hint), "-1,256");
	EXPECT_EQ(skel->get_property_hint("bones[1]/rest").type, IAPI::PropertyHint::HINT_NONE);

	EXPECT_EQ(skel->get("bone_count").get_int(), 2);
	EXPECT_EQ(utf8_of(skel->get("bones[1]/name").get_string()), "hand");
	EXPECT_EQ(skel->get("bones[1]/parent_idx").get_int(), 0);
	EXPECT_TRUE(near(skel->get("bones[1]/rest").get_matrix4(), translated(Vector3(0, 1, 0))));
	skel->set("bones[1]/on", false);
	EXPECT_FALSE(skel->is_bone_enabled(1));
	skel->set("bones[0]/name", "pelvis");
	EXPECT_EQ(skel->get_bone_id("pelvis"), 0);

	struct Case {
		const char *path;
		Variant value;
		const char *report; // "" for none
	};
	const Case cases[] = {
		{ "bones[1/name", "x", "Condition ' closepos==-1 ' failed." },
		{ "bones[1]/", "x", "Condition ' var.empty() ' failed." },
		{ "bones[1]", "x", "Condition ' var.empty() ' failed." },
		{ "bones[7]/pose", Matrix4(), "Index bone out of size (get_bone_count())." },
		{ "bones[-1]/name", "x", "Index bone out of size (get_bone_count())." },
		{ "bones[99999999999999]/name", "x", "Index bone out of size (get_bone_count())." },
		{ "bones[]/name", "x", "" }, // the index reads as 0
		{ "bones[1]/colour", "x", "" },
		{ "bones[1]/parent_idx", 1, "Condition ' p_parent >= p_bone ' failed." },
		{ "bones[0]/parent_idx", 5, "Index p_parent out of size (bones.size())." },
		{ "bone_count", -1, "Condition ' p_count<0 ' failed." },
		{ "bone_count", 0x7FFFFFFF, "Condition ' !ptrnew ' failed. returned: ERR_OUT_OF_MEMORY" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		ReportRecorder recorder;
		skel->set(c.path, c.value);
		skel->get(c.path);
		Lines want_reports;
		if (*c.report) {
			want_reports.push_back(c.report);
			if (std::string(c.path) != "bone_count" && std::string(c.report).find("p_parent") == std::string::npos)
				want_reports.push_back(c.report); // the get too
		}
		EXPECT_EQ(recorder.messages(), want_reports);
	}
	EXPECT_EQ(skel->get_bone_count(), 2);
	EXPECT_EQ(skel->get_bone_parent(1), 0);
}

TEST_F(SkeletonNodeTest, AStoredNodeComesBackWithItsBones) {
	persist->register_type("SkeletonNode", +[](const String &, const Table<String, Variant> &) -> IAPIRef { return IAPIRef(pool_new(SkeletonNode)); });
	TempDir dir;
	SQL_Client_SQLite client(String::from_utf8((dir / "objects.db").c_str()));
	IAPI_DB_SQL db(&client);
	ASSERT_EQ(db.create_schema(IAPI_DB_SQL::SCHEMA_SQLITE), OK);
	persist->set_db(&db);

	const Matrix4 R = turned(Vector3(1, 2, 3), 0.5f);
	const Matrix4 A = turned(Vector3(0, 4, 0), -0.25f);
	const Matrix4 H = turned(Vector3(0, 0, 2), 1.5f);
	{
		IRef<SkeletonNode> skel = pool_new(SkeletonNode);
		skel->set_bone_count(3);
		skel->add_bone(0, "root", R, -1);
		skel->add_bone(1, "arm", A, 0);
		skel->add_bone(2, "hand", H, 1);
		skel->set_bone_pose(1, turned(Vector3(5, 0, 0), 2));
		skel->set_bone_enabled(2, false);
		ASSERT_EQ(persist->save("skel", skel), OK);
	}
	{
		ReportRecorder recorder;
		IRef<SkeletonNode> loaded = persist->load(String("skel"));
		ASSERT_FALSE(loaded.is_null());
		EXPECT_EQ(recorder.count(), 0u);
		ASSERT_EQ(loaded->get_bone_count(), 3);
		EXPECT_EQ(utf8_of(loaded->get_bone_name(2)), "hand");
		EXPECT_EQ(loaded->get_bone_parent(2), 1);
		EXPECT_EQ(loaded->get_bone_parent(0), -1);
		EXPECT_TRUE(near(loaded->get_bone_rest(1), A));
		EXPECT_TRUE(near(loaded->get_bone_pose(1), turned(Vector3(5, 0, 0), 2)));
		EXPECT_FALSE(loaded->is_bone_enabled(2));
		EXPECT_TRUE(loaded->is_bone_enabled(1));
		// The rest global inverses follow the loaded rests: at rest, every
		// skinning matrix is the identity.
		loaded->set_bone_pose(1, Matrix4());
			loaded->process();
		for (int i = 0; i < 3; i++)
			EXPECT_TRUE(near(loaded->get_skeleton()->get_bone_matrix(i), Matrix4())) << i;
	}
	persist->set_db(nullptr);
}

// An indexer that remembers the objects it made.
class KeepingIndexer : public DefaultIndexer {
public:
	std::vector<SpatialObject *> made;
	SpatialObject *create_spatial_object() override {
		made.push_back(DefaultIndexer::create_spatial_object());
		return made.back();
	}
};

TEST_F(SkeletonNodeTest, TheDebugDisplayLeavesAGoneIndexerAlone) {
	pool_delete(renderer->indexer);
	KeepingIndexer *first = pool_new(KeepingIndexer);
	renderer->indexer = first;
	IRef<Node> root = make("root");
	IRef<SkeletonNode> skel = make_skeleton("skel", { { "hip", -1 } });
	ASSERT_FALSE(root->add_child(skel));
	root->set_inside_scene(true);
	skel->set("display", true);
	ASSERT_EQ(objects_crossed(Vector3(-5, 0, 0), Vector3(5, 0, 0)), 1);

	// The indexer goes (the test takes the object out first, so that any
	// later touch of it is a use after free); the next one is made first,
	// so that it cannot take the address of the one that goes. Moves and
	// leaving the scene touch nothing of the old.
	DefaultIndexer *next = pool_new(DefaultIndexer);
	ASSERT_EQ(first->made.size(), 1u);
	first->remove_spatial_object(first->made[0]);
	pool_delete(first);
	renderer->indexer = next;
	root->set_local_matrix(translated(Vector3(0, 3, 0)));
	root->set_inside_scene(false);

	// On again: a new object in the new indexer.
	root->set_inside_scene(true);
	EXPECT_EQ(objects_crossed(Vector3(-5, 3, 0), Vector3(5, 3, 0)), 0);
	skel->set("display", true);
	EXPECT_EQ(objects_crossed(Vector3(-5, 3, 0), Vector3(5, 3, 0)), 1);
	skel->set("display", false);
	EXPECT_EQ(objects_crossed(Vector3(-5, 3, 0), Vector3(5, 3, 0)), 0);
	root->set_inside_scene(false);
}

TEST_F(SkeletonNodeTest, TheDebugDisplayDrawsEveryBoneInsideTheScene) {
	RecordingLoop loop;
	IRef<Node> root = make("root");
	root->set_local_matrix(translated(Vector3(10, 0, 0)));
	IRef<SkeletonNode> skel = make_skeleton("skel", { { "hip", -1 }, { "hand", 0 } });
	ASSERT_FALSE(root->add_child(skel));
	root->set_inside_scene(true);

	const Vector3 from(0, 0, 0), to(20, 0, 0);
	skel->set("display", true);
	skel->set("display", true);
	EXPECT_TRUE(skel->get("display").get_bool());
	EXPECT_EQ(objects_crossed(from, to), 1);
	// The box is (-1, -1, -1) + (2, 2, 2) placed by the node's global.
	EXPECT_EQ(objects_crossed(Vector3(9, 0.9f, 0), Vector3(11, 0.9f, 0)), 1);
	EXPECT_EQ(objects_crossed(Vector3(9, 1.1f, 0), Vector3(11, 1.1f, 0)), 0);
	EXPECT_EQ(objects_crossed(Vector3(7.9f, 0, -5), Vector3(7.9f, 0, 5)), 0);
	root->set_local_matrix(translated(Vector3(0, 0, -20)));
	EXPECT_EQ(objects_crossed(Vector3(0, 0, -25), Vector3(0, 0, -15)), 1);

	// Drawing: the node's global, the material, four lines per bone.
	skel->process();
	renderer->calls.clear();
	CameraStandIn camera;
	camera.projection.set_projection(90, 1, 1, 100);
	camera.render();
	Lines names = renderer->names();
	Lines primitives;
	for (const std::string &call : renderer->calls) {
		if (call.compare(0, 17, "render_primitive(") == 0)
			primitives.push_back(call);
	}
	ASSERT_EQ(primitives.size(), 8u);
	const char *colors = "[(255, 100, 255, 255) (255, 100, 255, 255)]";
	EXPECT_EQ(primitives[0], std::string("render_primitive(2, [(0, 1, 0) (0, 1, 0)], null, null, ") + colors + ", null)");
	EXPECT_EQ(primitives[4], std::string("render_primitive(2, [(0, 2, 0) (0, 1, 0)], null, null, ") + colors + ", null)");
	EXPECT_EQ(primitives[5], std::string("render_primitive(2, [(0.02, 2, 0) (-0.02, 2, 0)], null, null, ") + colors + ", null)");
	ASSERT_EQ(made_materials().size(), 1u);
	IRef<Material> material = made_materials()[0];
	EXPECT_TRUE(material->get("flags/visible").get_bool());
	EXPECT_TRUE(material->get("flags/double_sided").get_bool());
	EXPECT_FALSE(material->get("flags/invert_normals").get_bool());
	EXPECT_FALSE(material->get("flags/shaded").get_bool());
	EXPECT_FALSE(material->get("flags/draw_z").get_bool());
	EXPECT_FALSE(material->get("flags/test_z").get_bool());
	EXPECT_FALSE(material->get("flags/wireframe").get_bool());
	EXPECT_EQ(material->get("layer").get_int(), 1);
	EXPECT_EQ(material->get("vars/transparency").get_real(), 0.0);
	EXPECT_EQ(material->get("vars/shininess").get_real(), 0.0);
	EXPECT_EQ(material->get("vars/line_thickness").get_real(), 1.0);
	bool world_set = false;
	for (const std::string &call : renderer->calls)
		world_set = world_set || call == "render_set_matrix(2, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 -20 1])";
	EXPECT_TRUE(world_set);

	// Outside the scene: the empty box; inside again: placed again.
	root->set_inside_scene(false);
	EXPECT_EQ(objects_crossed(Vector3(0, 0, -25), Vector3(0, 0, -15)), 0);
	root->set_local_matrix(translated(Vector3(0, 0, -30)));
	EXPECT_EQ(objects_crossed(Vector3(0, 0, -35), Vector3(0, 0, -25)), 0);
	root->set_inside_scene(true);
	EXPECT_EQ(objects_crossed(Vector3(0, 0, -35), Vector3(0, 0, -25)), 1);

	// Off removes it; on again makes a new one; the node's end removes that
	// (a destroyed node does not leave the scene first).
	skel->set("display", false);
	EXPECT_EQ(objects_crossed(Vector3(0, 0, -35), Vector3(0, 0, -25)), 0);
	skel->set("display", true);
	EXPECT_EQ(objects_crossed(Vector3(0, 0, -35), Vector3(0, 0, -25)), 1);
	skel.unref();
	root.unref();
	EXPECT_EQ(objects_crossed(Vector3(0, 0, -35), Vector3(0, 0, -25)), 0);
}
