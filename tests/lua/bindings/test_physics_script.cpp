#include <gtest/gtest.h>

#include "collision/sphere_volume.h"
#include "physics/physics.h"
#include "scene/main/scene_main_loop.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/support/report_recorder.h"

// Volumes, the physics world and its bodies from scripts, in the world of a
// real scene main loop.

class PhysicsScriptTest : public SceneLoopTest {
protected:
	void SetUp() override {
		SceneLoopTest::SetUp();
		// A static sphere of radius 1 at the origin in the loop's world.
		ASSERT_EQ(run("loop = SceneMainLoop:new()\n"
					  "world = loop:get_physics()\n"
					  "ball = StaticBody(SphereVolume(1))\n"
					  "world:register_body(ball)\n"
					  "function at(x, y, z) local m = Matrix4() m:set_translation(Vector3(x, y, z)) return m end\n"),
				OK);
	}
};

TEST_F(PhysicsScriptTest, VolumesAnswerTheirQueries) {
	expect_cases({
			{ "constants", "", "Volume.SUPPORT_TYPE_CIRCLE .. ' ' .. Volume.TRIANGLE_MESH .. ' ' .. Volume.MAX_SUPPORTS", "-1 6 32" },
			{ "world constants", "", "Physics.DEFAULT_MAX_ITERATIONS .. ' ' .. PhysicsBody.FLAGS_ALL .. ' ' .. PhysicsBody.FLAG_INFLUENCE", "10 -1 8" },
			{ "radius", "s = SphereVolume(2)", "s:get_radius() .. ' ' .. s:get_volume_type()", "2 0" },
			{ "set radius", "s = SphereVolume(2) s:set_radius(3)", "s:compute_AABB(Matrix4()).size.x", "6" },
			{ "pill", "p = PillVolume(4, 1)", "p:get_height() .. ' ' .. p:get_radius() .. ' ' .. p:get_volume_type()", "4 1 4" },
			{ "range", "s = SphereVolume(2)", "select(2, s:project_range(Vector3(1, 0, 0), at(5, 0, 0), 0, 0))", "7" },
			{ "plane", "pl = PlaneVolume(Plane(Vector3(0, 1, 0), 2))", "pl:get_plane().d .. ' ' .. pl:get_volume_type()", "2 2" },
			{ "mesh", "t = TriangleMeshVolume()", "tostring(t:is_concave()) .. ' ' .. t:get_volume_type()", "true 6" },
			{ "ellipsoid", "e = EllipsoidVolume(Vector3(1, 2, 3))", "e:compute_AABB(Matrix4()).size.z", "6" },
			{ "made by type", "t = Table_String_Variant_() t:set('radius', Variant(2.5)) v = SphereVolume:IAPI_DEFAULT_INSTANCE_FUNC('SphereVolume', t)",
					"v:get_type() .. ' ' .. v:get_radius()", "SphereVolume 2.5" },
			{ "refused by type", "v = SphereVolume:IAPI_DEFAULT_INSTANCE_FUNC('SphereVolume', Table_String_Variant_())", "v", "nil" },
			{ "gravity", "world:get_world_settings():set_gravity(Vector3(0, -2, 0))", "world:get_world_settings():get_gravity().y", "-2" },
	});
}

// A script's one Vector3 has room for one support point, whatever maximum
// the script names.
TEST_F(PhysicsScriptTest, ASupportQueryWritesOnePointAtMost) {
	ASSERT_EQ(run("c = Vector3(9, 9, 9) guard = Vector3(7, 7, 7)\n"
				  "count = select(1, SphereVolume(1):get_support(Vector3(0, 1, 0), Matrix4(), c, 0, 100))\n"),
			OK);
	EXPECT_EQ(eval("c.y .. ' ' .. guard.x"), "1 7");
}

TEST_F(PhysicsScriptTest, BodiesKeepWhatScriptsSet) {
	expect_cases({
			{ "static", "b = StaticBody(SphereVolume(1)) b:set_friction(0.5) b:set_bounce(0.25) b:teleport(at(1, 2, 3))",
					"b:get_friction() .. ' ' .. b:get_bounce() .. ' ' .. b:get_transform():get_translation().y .. ' ' .. b:get_inv_mass()",
					"0.5 0.25 2 0" },
			{ "static flags", "b = StaticBody(SphereVolume(1))", "b:get_flags()", "1" },
			{ "collidable", "b = StaticBody(SphereVolume(1)) b:set_collidable(false)", "b:is_collidable()", "false" },
			{ "rigid", "r = RigidBody(SphereVolume(1), 2)", "r:get_inv_mass() .. ' ' .. tolua.type(r:get_volume())", "0.5 SphereVolume" },
			{ "owner", "r = RigidBody(SphereVolume(1), 2) d = IAPIData() r:set_owner(d)", "rawequal(r:get_owner(), d)", "true" },
			{ "signal", "r = RigidBody(SphereVolume(1), 2)", "tolua.type(r.transform_changed)", "Signal<Method>" },
			{ "character", "c = CharacterBody(SphereVolume(1), 4) c:set_walk_accel(3) c:set_walk_damp(0.5) c:set_target_dir(Vector3(1, 0, 0))",
					"c:get_walk_accel() .. ' ' .. c:get_walk_damp() .. ' ' .. c:get_target_dir().x .. ' ' .. tostring(c:is_cb())", "3 0.5 1 true" },
			{ "character influence", "c = CharacterBody(SphereVolume(1), 4) c:set_influence(true)", "c:is_influence()", "true" },
	});
}

TEST_F(PhysicsScriptTest, ABodyRemovedFromTheWorldIsNoLongerFound) {
	ASSERT_EQ(run("before = world:intersect_volume_and_fetch_separation(SphereVolume(1), at(0, 1.5, 0), Vector3())\n"
				  "world:remove_body(ball)\n"
				  "after = world:intersect_volume_and_fetch_separation(SphereVolume(1), at(0, 1.5, 0), Vector3())\n"),
			OK);
	EXPECT_EQ(eval("before.x ~= 0 or before.y ~= 0 or before.z ~= 0"), "true");
	EXPECT_EQ(eval("after.x .. ' ' .. after.y .. ' ' .. after.z"), "0 0 0");
}

TEST_F(PhysicsScriptTest, SeparationIsTheSumOfTheContacts) {
	// Far from every body: nothing, as a vector Lua owns.
	ASSERT_EQ(run("far = world:intersect_volume_and_fetch_separation(SphereVolume(1), at(0, 50, 0), Vector3())"), OK);
	EXPECT_EQ(eval("far.x .. ' ' .. far.y .. ' ' .. far.z"), "0 0 0");
	EXPECT_EQ(eval("tolua.type(far)"), "Vector3");

	ASSERT_EQ(run("near = world:intersect_volume_and_fetch_separation(SphereVolume(1), at(0, 1.5, 0), Vector3())"), OK);
	Physics *world = SceneMainLoop::get_singleton()->get_physics();
	Matrix4 transform;
	transform.set_translation(Vector3(0, 1.5, 0));
	BroadPhase::ContactData contacts[32];
	int count = 0;
	world->intersect_volume_and_fetch_contacts(IRef<Volume>(pool_new(SphereVolume(1))), transform, Vector3(), contacts, &count, 32);
	ASSERT_GT(count, 0);
	Vector3 sum;
	for (int i = 0; i < count; i++)
		sum += contacts[i].separation;
	EXPECT_GT(sum.length(), 0.1f);
	EXPECT_EQ(eval("near.y"), eval(std::to_string(sum.y)));
	EXPECT_EQ(eval("near.x .. ' ' .. near.z"), eval(std::to_string(sum.x) + " .. ' ' .. " + std::to_string(sum.z)));
}

TEST_F(PhysicsScriptTest, SeparationRefusesWhatIsNoVolume) {
	ReportRecorder recorder;
	ASSERT_EQ(run("none = world:intersect_volume_and_fetch_separation(IAPIData(), at(0, 1.5, 0), Vector3())"), OK);
	EXPECT_EQ(eval("none.x .. ' ' .. none.y .. ' ' .. none.z"), "0 0 0");
	EXPECT_TRUE(recorder.has("Invalid Type Assignment (safe cast failed)"));

	EXPECT_EQ(raised("Physics.intersect_volume_and_fetch_separation(nil, SphereVolume(1), Matrix4(), Vector3())"),
			"invalid 'self' in function 'Physics_intersect_volume_and_fetch_separation'");
	EXPECT_EQ(raised("world:intersect_volume_and_fetch_separation(SphereVolume(1), Vector3(), Vector3())"),
			"error in function 'intersect_volume_and_fetch_separation'.\n     argument #3 is 'Vector3'; 'const Matrix4' expected.\n");
	EXPECT_EQ(raised("world:intersect_volume_and_fetch_separation(SphereVolume(1), Matrix4(), Vector3(), 1, 2)"),
			"error in function 'intersect_volume_and_fetch_separation'.\n     argument #6 is 'number'; '[no object]' expected.\n");
}
