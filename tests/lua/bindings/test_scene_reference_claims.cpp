#include <gtest/gtest.h>

#include "game/map_data.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/node.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/render/support/indexing_renderer.h"
#include "tests/support/report_recorder.h"

#include <tolua++.h>

// What the script reference (the /// descriptions in the scene, physics,
// audio, render and game packages) tells an author about the classes the
// guide and the demo use, checked from Lua: which value of a bool or Error
// result means refusal, the units of angles, times and sizes, and who frees
// what a call hands out. A statement here that fails means the reference
// and the engine disagree: mend whichever is wrong.

namespace {

class SceneReferenceClaimsTest : public SceneLoopTest {
protected:
	IndexingRenderer *renderer = nullptr;

	void SetUp() override {
		SceneLoopTest::SetUp();
		renderer = new IndexingRenderer;
	}
	// The script's nodes and resources point at the renderer's indexer:
	// the loop and the state go first.
	void TearDown() override {
		if (SceneMainLoop::get_singleton())
			pool_delete(SceneMainLoop::get_singleton());
		if (L)
			lua_close(L);
		L = nullptr;
		delete renderer;
		SceneLoopTest::TearDown();
	}
	// The node behind the script's global p_name, held weakly: it tells
	// whether the node still lives once Lua let go of it.
	WeakRef<Node> weak_global(const char *p_name) {
		lua_getglobal(L, p_name);
		Node *node = static_cast<Node *>(tolua_tousertype(L, -1, nullptr));
		lua_pop(L, 1);
		return WeakRef<Node>(node);
	}
};

// Node:add_child answers false when it attaches and true when it refuses,
// with a report; a refused child stays where it was.
TEST_F(SceneReferenceClaimsTest, AddChildAnswersFalseOnSuccessAndTrueOnRefusal) {
	ASSERT_EQ(run("a = DummyNode() a:set_name('a')\n"
				  "b = DummyNode() b:set_name('b')\n"
				  "c = DummyNode() c:set_name('c')\n"
				  "attached = a:add_child(b)\n"
				  "b:add_child(c)\n"),
			OK);
	EXPECT_EQ(eval("attached"), "false");
	struct Case {
		const char *name;
		const char *call;
	};
	const Case refusals[] = {
		{ "itself", "a:add_child(a)" },
		{ "a child that has a parent", "a:add_child(c)" },
		{ "an ancestor", "c:add_child(a)" },
	};
	for (const Case &refusal : refusals) {
		SCOPED_TRACE(refusal.name);
		ReportRecorder recorder;
		EXPECT_EQ(eval(refusal.call), "true");
		EXPECT_GE(recorder.count(), 1u);
	}
	expect_cases({
			{ "nothing moved", "", "a:get_child_count() .. ' ' .. b:get_child_count() .. ' ' .. tostring(c:get_parent() == b)", "1 1 true" },
			{ "a taken name is kept silently", "d = DummyNode() d:set_name('d') b:add_child(d) d:set_name('c')", "d:get_name()", "d" },
			{ "past the last child", "", "a:get_child_by_index(1)", "nil" },
	});
}

// A node belongs to the handles: its parent keeps it without Lua, a script's
// delete of it is refused, and take_child hands it back for the caller to
// keep; it goes once nothing holds it.
TEST_F(SceneReferenceClaimsTest, NodesBelongToTheirHandles) {
	ASSERT_EQ(run("parent = DummyNode()\n"
				  "child = DummyNode() child:set_name('kept')\n"
				  "parent:add_child(child)\n"),
			OK);
	WeakRef<Node> child = weak_global("child");
	ASSERT_FALSE(child.is_null());

	{
		ReportRecorder recorder;
		ASSERT_EQ(run("child:delete()"), OK);
		EXPECT_TRUE(recorder.has("delete of an object that handles hold: the last handle deletes it")) << ::testing::PrintToString(recorder.messages());
	}
	EXPECT_EQ(eval("child:get_name()"), "kept");

	ASSERT_EQ(run("child = nil for i = 1, 4 do collectgarbage() end"), OK);
	EXPECT_FALSE(child.is_null()) << "the parent holds its child";

	ASSERT_EQ(run("taken = parent:take_child('kept')"), OK);
	EXPECT_EQ(eval("taken:get_parent()"), "nil");
	EXPECT_FALSE(child.is_null()) << "the caller holds what take_child handed back";
	ASSERT_EQ(run("taken = nil for i = 1, 4 do collectgarbage() end"), OK);
	EXPECT_TRUE(child.is_null()) << "nothing holds the taken child any more";
}

// The loop steps in fixed steps of 1/30 s: physics_process_signal carries
// the step, the frame signals and iteration_user the whole time of the
// frame's steps, in seconds. Its world is the loop's: a delete is refused.
TEST_F(SceneReferenceClaimsTest, TheLoopsTimesAreSecondsInStepsOfAThirtieth) {
	ASSERT_EQ(run("class('TimedLoop', Lua__SceneMainLoop)\n"
				  "function TimedLoop:iteration_user(t) self.told = t return false end\n"
				  "loop = TimedLoop:new()\n"
				  "loop:set_process_flags(Node.MODE_FLAG_GAME)\n"
				  "watch = {}\n"
				  "steps, frame, post = {}, nil, nil\n"
				  "function watch:on_step(t) table.insert(steps, t) end\n"
				  "function watch:on_frame(t) frame = t end\n"
				  "function watch:on_post(t) post = t end\n"
				  "loop.physics_process_signal:connect(watch, 'on_step')\n"
				  "loop.frame_process_signal:connect(watch, 'on_frame')\n"
				  "loop.post_frame_process_signal:connect(watch, 'on_post')\n"
				  "loop:iteration(0.1 + 0.001)\n"),
			OK);
	expect_cases({
			{ "three steps", "", "#steps", "3" },
			{ "each a thirtieth", "", "string.format('%.5f', steps[1])", "0.03333" },
			{ "the frame's whole time", "", "string.format('%.4f %.4f %.4f', frame, post, loop.told)", "0.1000 0.1000 0.1000" },
	});
	ReportRecorder recorder;
	ASSERT_EQ(run("loop:get_physics():delete()"), OK);
	EXPECT_GE(recorder.count(), 1u);
	EXPECT_EQ(eval("loop:get_physics() ~= nil"), "true");
}

// Angles: a camera's default projection is 60 degrees, a follow rig turns by
// radians, a map item by quarter turns.
TEST_F(SceneReferenceClaimsTest, AnglesAreInTheReferencesUnits) {
	ASSERT_EQ(run("function near(a, b) return math.abs(a - b) < 0.001 end\n"
				  "cam = CameraNode()\n"
				  "want = Matrix4() want:set_projection(60, 4 / 3, 0.1, 100)\n"
				  "got = cam:get_projection_matrix()\n"
				  "same = true\n"
				  "for c = 0, 3 do for r = 0, 3 do same = same and near(got:get(c, r), want:get(c, r)) end end\n"
				  "rig = CameraFollowNode()\n"
				  "rig:process(0)\n"
				  "before = rig:get_camera():get_global_matrix():get_translation()\n"
				  "rig:rotate(math.pi / 2)\n"
				  "rig:process(0)\n"
				  "after = rig:get_camera():get_global_matrix():get_translation()\n"
				  "m = Corvelle.Map(2, 3, 1, 4, 5)\n"
				  "turned = m:get_position_for_item(0, 1, 2, 1)\n"
				  "quarter = Matrix4() quarter:rotate_y(math.pi / 2)\n"
				  "x_axis = turned:transform_copy(Vector3(1, 0, 0)) - turned:get_translation()\n"
				  "want_x = quarter:transform_copy(Vector3(1, 0, 0))\n"),
			OK);
	expect_cases({
			{ "60 degrees by default", "", "same", "true" },
			{ "the follow point starts at the minimum distance", "", "string.format('%.2f %.2f', before.x, before.z)", "0.00 4.00" },
			{ "a quarter turn in radians", "", "string.format('%.2f %.2f', after.x, math.abs(after.z))", "4.00 0.00" },
			{ "the cell's origin", "o = turned:get_translation()", "o.x .. ' ' .. o.y .. ' ' .. o.z", "4.5 0 7.5" },
			{ "orientation 1 is a quarter turn", "", "tostring(near(x_axis.x, want_x.x) and near(x_axis.z, want_x.z))", "true" },
			{ "about +y", "", "string.format('%.2f', math.abs(x_axis.z))", "1.00" },
	});
}

// ConvexPolygonVolume(Vector3) is the box of those half widths; one plane
// from a script bounds nothing; sizes the reference gives for the others.
TEST_F(SceneReferenceClaimsTest, VolumesHaveTheSizesTheReferenceGives) {
	expect_cases({
			{ "box extent", "box = ConvexPolygonVolume(Vector3(1, 2, 3)) b = box:compute_AABB(Matrix4())",
					"b.pos.x .. ' ' .. b.pos.y .. ' ' .. b.pos.z .. ' ' .. b.size.x .. ' ' .. b.size.y .. ' ' .. b.size.z", "-1 -2 -3 2 4 6" },
			{ "box elements", "", "box:get_vertex_count() .. ' ' .. box:get_face_count() .. ' ' .. box:get_edge_count() .. ' ' .. tostring(box:is_valid())",
					"8 6 12 true" },
			{ "pill height", "p = PillVolume(2, 0.5)", "string.format('%.1f', p:compute_AABB(Matrix4()).size.y)", "3.4" },
			{ "plane box spans the world", "pl = PlaneVolume()", "pl:compute_AABB(Matrix4()).size.x", "20000000000" },
	});
	{
		ReportRecorder recorder;
		ASSERT_EQ(run("one = ConvexPolygonVolume(Plane(Vector3(0, 1, 0), 1), 1)"), OK);
		EXPECT_GE(recorder.count(), 1u);
		EXPECT_EQ(eval("one:is_valid()"), "false");
	}
	{
		ReportRecorder recorder;
		ASSERT_EQ(run("s = SphereVolume(2) s:set_radius(0)"), OK);
		EXPECT_GE(recorder.count(), 1u);
		EXPECT_EQ(eval("s:get_radius()"), "2");
	}
}

// The world's gravity, the mass rule, a refused step, and a collision
// node's body, which the node frees.
TEST_F(SceneReferenceClaimsTest, BodiesAndWorldsAnswerAsDescribed) {
	ASSERT_EQ(run("loop = SceneMainLoop:new()\n"
				  "world = loop:get_physics()\n"
				  "g = world:get_world_settings():get_gravity()\n"
				  "immovable = RigidBody(SphereVolume(1), -1)\n"
				  "tiny = RigidBody(SphereVolume(1), 0)\n"
				  "heavy = RigidBody(SphereVolume(1), 2)\n"
				  "wall = CollisionNode()\n"),
			OK);
	expect_cases({
			{ "gravity", "", "g.x .. ' ' .. string.format('%.1f', g.y) .. ' ' .. g.z", "0 -9.8 0" },
			{ "below 0 is immovable", "", "immovable:get_inv_mass()", "0" },
			{ "0 counts as a millionth", "", "string.format('%.0f', tiny:get_inv_mass())", "1000000" },
			{ "one over the mass", "", "heavy:get_inv_mass()", "0.5" },
			{ "no body without a volume", "", "wall:get_static_body()", "nil" },
			{ "a body with one", "wall:set_volume(SphereVolume(1))", "wall:get_static_body():get_inv_mass()", "0" },
	});
	struct Case {
		const char *name;
		const char *code;
	};
	const Case refusals[] = {
		{ "a step of 0 s", "world:process(0)" },
		{ "a negative step", "world:process(-1)" },
		{ "deleting the node's body", "wall:get_static_body():delete()" },
	};
	for (const Case &refusal : refusals) {
		SCOPED_TRACE(refusal.name);
		ReportRecorder recorder;
		ASSERT_EQ(run(refusal.code), OK);
		EXPECT_GE(recorder.count(), 1u);
	}
	EXPECT_EQ(eval("wall:get_static_body():get_friction()"), "1");
}

// Render resources: a light's defaults (degrees), a surface laid out once,
// a mesh node's bounds following its mesh at once.
TEST_F(SceneReferenceClaimsTest, RenderResourcesKeepTheReferencesRules) {
	ASSERT_EQ(run("r = Renderer:get_singleton()\n"
				  "light = r:create_light()\n"
				  "s = r:create_surface()\n"
				  "s:create(Surface.PRIMITIVE_TRIANGLES, Surface.FORMAT_ARRAY_VERTEX, 0, 3)\n"),
			OK);
	expect_cases({
			{ "directional by default", "", "light:get_mode() == Light.MODE_DIRECTIONAL", "true" },
			{ "spot angle in degrees", "", "light:get_spot_angle() .. ' ' .. light:get_range()", "45 1" },
			{ "laid out", "", "s:get_array_len() .. ' ' .. s:get_format()", "3 1" },
	});
	{
		ReportRecorder recorder;
		ASSERT_EQ(run("s:create(Surface.PRIMITIVE_TRIANGLES, Surface.FORMAT_ARRAY_VERTEX, 0, 6)"), OK);
		EXPECT_GE(recorder.count(), 1u) << "a surface is created once";
		EXPECT_EQ(eval("s:get_array_len()"), "3");
	}
	{
		ReportRecorder recorder;
		ASSERT_EQ(run("sphere = r:make_sphere(0, 4)"), OK);
		EXPECT_GE(recorder.count(), 1u);
		EXPECT_EQ(eval("sphere"), "nil");
	}
	ASSERT_EQ(run("ball = r:make_sphere(4, 4)\n"
				  "node = MeshNode()\n"
				  "node:set_mesh(ball)\n"
				  "box, want = node:get_local_AABB(), ball:get_AABB()\n"),
			OK);
	EXPECT_EQ(eval("tostring(box.size.x > 0 and box.size.x == want.size.x and box.pos.y == want.pos.y)"), "true");
	EXPECT_EQ(eval("rawequal(node:get_mesh(), ball)"), "true");
}

// The Ogg stream's placeholders and a sample's refused load.
TEST_F(SceneReferenceClaimsTest, AudioAnswersTheReferencesValues) {
	ReportRecorder recorder;
	expect_cases({
			{ "ogg placeholders", "o = AudioStreamOGGVorbis()",
					"o:get_length() .. ' ' .. o:get_pos() .. ' ' .. o:get_BPM() .. ' ' .. o:seek(5) .. ' ' .. o:get_volume() .. ' [' .. o:get_name() .. ']'",
					"0 -1 -1 0 1 []" },
			{ "starts stopped", "", "o:get_status() == AudioStream.STOP", "true" },
			{ "a sample no loader takes", "a = AudioSample() err = a:load('/no/such/sound.wav')", "err == ERR_FILE_CANT_OPEN", "true" },
			{ "nothing held", "", "tostring(a:is_loaded()) .. ' ' .. a:get_sample_ID()", "false -1" },
	});
}

// The game module: the MapData is Lua's when the script made it, a map's
// get_name is its type's, and a floor of more than 255 columns is refused.
TEST_F(SceneReferenceClaimsTest, TheGameModuleKeepsItsOwnership) {
	{
		ReportRecorder recorder; // no floor LOD texture in this tree
		ASSERT_EQ(run("data = Corvelle.MapData()"), OK);
	}
	EXPECT_EQ(eval("rawequal(Corvelle.MapData:get_singleton(), data)"), "true");
	{
		ReportRecorder recorder;
		EXPECT_EQ(eval("data:get_floor(7).floor_type .. ' ' .. tostring(data:get_floor(7).model)"), "0 nil");
		EXPECT_GE(recorder.count(), 1u);
	}
	ASSERT_EQ(run("data = nil for i = 1, 4 do collectgarbage() end"), OK);
	EXPECT_EQ(Corvelle::MapData::get_singleton(), nullptr) << "Lua freed the MapData it made";
	EXPECT_EQ(eval("Corvelle.MapData:get_singleton()"), "nil");

	EXPECT_EQ(eval("Corvelle.Map(2, 2, 1, 3, 3):get_name()"), "Map");
	ReportRecorder recorder;
	ASSERT_EQ(run("wide = Corvelle.Map(2, 2, 1, 256, 3)"), OK);
	EXPECT_GE(recorder.count(), 1u);
	EXPECT_EQ(eval("wide:get_floor(0):get_column_count() .. ' ' .. wide:get_floor(0):get_row_count()"), "0 0");
}

} // namespace
