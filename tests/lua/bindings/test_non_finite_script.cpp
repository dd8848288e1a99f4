/*
 * Feeds NaN and infinity from Lua into the nodes and volumes of a running scene and checks the
 * report and the state left behind. SetUp builds one scene with known finite values and steps it
 * once. The rows of the case table then run in order against that same scene, so what one row
 * changes is still there for the next.
 */
#include <gtest/gtest.h>

#include "scene/main/scene_main_loop.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/render/support/indexing_renderer.h"
#include "tests/support/report_recorder.h"

// Values that are not finite numbers, given by scripts: each is refused at
// the call with one report that names the script's line, the old value
// stays, and the frames and steps after the call report nothing.

class NonFiniteScriptTest : public SceneLoopTest {
protected:
	IndexingRenderer *renderer = nullptr;

	void SetUp() override {
		SceneLoopTest::SetUp();
		renderer = new IndexingRenderer;
		// In Lua 0/0 is NaN and 1/0 is infinity. Matrix4 takes such numbers, so bad and huge can
		// be built here and refused later by the nodes. Fractions such as 0.25 and 0.125 are exact
		// in binary, which lets the rows compare with ==.
		ASSERT_EQ(run("loop = SceneMainLoop:new()\n"
					  "root = SceneNode()\n"
					  "loop:set_scene_tree(root)\n"
					  "placed = Matrix4() placed:set_translation(Vector3(1, 2, 3))\n"
					  "mesh = MeshNode() root:add_child(mesh) mesh:set_local_matrix(placed)\n"
					  "ball = RigidBodyNode() ball:set_volume(SphereVolume(0.5)) ball:set_mass(2)\n"
					  "ball:set_bounce(0.25) ball:set_friction(0.5) root:add_child(ball)\n"
					  "floor = CollisionNode() floor:set_volume(ConvexPolygonVolume(Vector3(4, 1, 4)))\n"
					  "floor:set_friction(0.75) floor:set_bounce(0.125) root:add_child(floor)\n"
					  "bones = SkeletonNode() bones:set_bone_count(1) root:add_child(bones)\n"
					  "bad = Matrix4() bad:set_translation(Vector3(0/0, 0, 0))\n"
					  "huge = Matrix4() huge:set(0, 0, 1/0)\n"
					  "loop:iteration(1 / 30 + 0.001)\n"),
				OK);
	}
	// The nodes go with the loop and the state, before the renderer whose
	// indexer holds their spatial objects.
	void TearDown() override {
		// Google Test calls TearDown even after a fatal failure in SetUp, so the loop or the state
		// may not exist yet.
		if (SceneMainLoop::get_singleton())
			pool_delete(SceneMainLoop::get_singleton());
		if (L)
			lua_close(L);
		// Cleared so that the base TearDown does not find a closed state.
		L = nullptr;
		delete renderer;
		SceneLoopTest::TearDown();
	}
};

TEST_F(NonFiniteScriptTest, RefusedAtTheCallWithOneReportNamingTheScriptLine) {
	struct Case {
		const char *name;
		const char *call; // run as line 2 of its chunk
		const char *message;
		const char *kept; // an expression that must be true afterwards
	};
	// Row order matters: setting a NaN radius must leave 0.5, and only the row after it swaps in a
	// new volume, whose radius is 1. Where a row compares a getter with itself, the check fails
	// only for NaN, so it needs no particular old value. The friction condition is written as
	// !(p_friction>=0) because any comparison with NaN is false; it catches -1/0 as well.
	const Case cases[] = {
		{ "NaN translation", "mesh:set_local_matrix(bad)", "Condition ' !is_finite(p_matrix) ' failed.",
				"mesh:get_local_matrix():get_translation().y == 2" },
		{ "infinite global matrix", "mesh:set_global_matrix(huge)", "Condition ' !is_finite(p_matrix) ' failed.",
				"mesh:get_global_matrix():get_translation().z == 3" },
		{ "NaN pose", "mesh:set_pose_matrix(bad)", "Condition ' !is_finite(p_matrix) ' failed.",
				"mesh:get_pose_matrix():get_translation().x == 0" },
		{ "NaN body placement", "ball:set_local_matrix(bad)", "Condition ' !is_finite(p_matrix) ' failed.",
				"ball:get_local_matrix():get_translation().x == ball:get_local_matrix():get_translation().x" },
		{ "NaN mass", "ball:set_mass(0/0)", "Condition ' !is_finite(p_mass) ' failed.", "ball:get_mass() == 2" },
		{ "infinite bounce", "ball:set_bounce(1/0)", "Condition ' !is_finite(p_bounce) ' failed.", "ball:get_bounce() == 0.25" },
		{ "NaN friction", "ball:set_friction(0/0)", "Condition ' !(p_friction>=0) || !is_finite(p_friction) ' failed.", "ball:get_friction() == 0.5" },
		{ "static friction", "floor:set_friction(-1/0)", "Condition ' !(p_friction>=0) || !is_finite(p_friction) ' failed.", "floor:get_friction() == 0.75" },
		{ "static bounce", "floor:set_bounce(0/0)", "Condition ' !is_finite(p_bounce) ' failed.", "floor:get_bounce() == 0.125" },
		{ "NaN radius set", "tolua.cast(ball:get_volume(), 'SphereVolume'):set_radius(0/0)", "Condition ' !std::isfinite(p_radius) ' failed.",
				"tolua.cast(ball:get_volume(), 'SphereVolume'):get_radius() == 0.5" },
		// A new volume has no old value: it takes the unit one.
		{ "NaN radius made", "ball:set_volume(SphereVolume(0/0))", "Condition ' !is_finite(p_radius) ' failed.",
				"tolua.cast(ball:get_volume(), 'SphereVolume'):get_radius() == 1" },
		{ "NaN pill", "ball:set_volume(PillVolume(1, 0/0))", "Condition ' !is_finite(p_height) || !is_finite(p_radius) ' failed.",
				"tolua.cast(ball:get_volume(), 'PillVolume'):get_radius() == 1" },
		{ "NaN bone pose", "bones:set_bone_pose(0, bad)", "Condition ' !is_finite(p_pose) ' failed.",
				"bones:get_bone_pose(0):get_translation().x == 0" },
		// A camera rig would place its camera nowhere at every frame.
		{ "follow rig distance", "follow = CameraFollowNode() follow:set_max_distance(0/0)", "Condition ' !is_finite(p_distance) ' failed.",
				"follow:get_max_distance() == follow:get_max_distance()" },
		{ "first-person turn", "fps = CameraFPSNode() fps:rotate(0, 1/0)", "Condition ' !is_finite(p_pitch) || !is_finite(p_yaw) ' failed.", "true" },
		{ "NaN camera projection", "cam = CameraNode() cam:set_projection_matrix(bad)", "Condition ' !is_finite(p_matrix) ' failed.",
				"cam:get_projection_matrix():get(0, 0) == cam:get_projection_matrix():get(0, 0)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		ASSERT_EQ(run(std::string("local here = 1\n") + c.call + "\n"
					  "for i = 1, 4 do loop:iteration(1 / 30 + 0.001) end\n"),
				OK);
		// Fatal on purpose, since the next lines read reports[0]; a failure here also skips the
		// remaining rows.
		ASSERT_EQ(recorder.count(), 1u) << ::testing::PrintToString(recorder.messages());
		EXPECT_EQ(recorder.reports[0].message, c.message);
		EXPECT_EQ(recorder.reports[0].origin, "  called from chunk:2");
		// Objects a row creates, such as follow and cam, are globals, so this separate chunk can
		// still reach them.
		EXPECT_EQ(eval(c.kept), "true");
	}
}
