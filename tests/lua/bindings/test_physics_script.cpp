#include <gtest/gtest.h>

#include "collision/sphere_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "physics/physics.h"
#include "scene/main/scene_main_loop.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/support/report_recorder.h"

#include <tolua++.h>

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

TEST_F(PhysicsScriptTest, ConvexPolygonVolumesFromEveryConstructor) {
	ReportRecorder recorder;
	expect_cases({
			{ "box", "v = ConvexPolygonVolume(Vector3(1, 2, 3))",
					"v:get_vertex_count() .. ' ' .. v:get_face_count() .. ' ' .. v:get_edge_count() .. ' ' .. tostring(v:is_valid())", "8 6 12 true" },
			{ "box bounds", "v = ConvexPolygonVolume(Vector3(1, 2, 3))", "v:compute_AABB(Matrix4()).size.y", "4" },
			{ "prism", "v = ConvexPolygonVolume(6, 1, 2)", "v:get_vertex_count() .. ' ' .. v:get_face_count() .. ' ' .. v:get_volume_type()", "12 8 1" },
			// Three numbers are the prism's, which is tried first: the
			// latitude/longitude form never answers them.
			{ "three integers", "v = ConvexPolygonVolume(4, 1, 1)", "v:get_face_count() .. ' ' .. tostring(v:is_valid())", "6 true" },
			{ "counts", "n = DVector_int_() n:push_back(3) n:push_back(3) n:push_back(4) v = ConvexPolygonVolume(3, n, 5, 6)",
					"v:get_face_count() .. ' ' .. v:get_face_index_count(2) .. ' ' .. v:get_edge_count() .. ' ' .. v:get_vertex_count()", "3 4 5 6" },
			{ "vertex", "v = ConvexPolygonVolume(Vector3(1, 1, 1)) v:set_vertex(0, Vector3(5, 0, 0))", "v:get_vertex(0).x", "5" },
			{ "edge", "v = ConvexPolygonVolume(Vector3(1, 1, 1)) v:set_edge_v1(0, 7)", "v:get_edge_v1(0)", "7" },
			{ "face plane", "v = ConvexPolygonVolume(Vector3(1, 1, 1))", "v:get_face_plane(0).normal:length()", "1" },
			{ "by type", "t = Table_String_Variant_() v = ConvexPolygonVolume:IAPI_DEFAULT_INSTANCE_FUNC('ConvexPolygonVolume', t)", "v", "nil" },
	});
}

// A script hands one plane, whatever count it names: the volume is built
// from that one, which bounds nothing, and no plane is read beyond it.
TEST_F(PhysicsScriptTest, APlaneVolumeReadsOnlyThePlaneItIsGiven) {
	ReportRecorder recorder;
	ASSERT_EQ(run("v = ConvexPolygonVolume(Plane(Vector3(0, 1, 0), 1), 6)"), OK);
	EXPECT_EQ(eval("v:is_valid()"), "false");
	ASSERT_EQ(run("v = ConvexPolygonVolume(Plane(Vector3(0, 1, 0), 1), -2)"), OK);
	EXPECT_EQ(eval("v:get_face_count()"), "0");
}

// Engine code reaches a Lua volume's overrides: a body's box is its
// volume's.
TEST_F(PhysicsScriptTest, ABodyAsksItsLuaVolume) {
	ASSERT_EQ(run("class('Blob', Lua__SphereVolume)\n"
				  "function Blob:compute_AABB(t)\n"
				  "	asked = (asked or 0) + 1\n"
				  "	local box = self:SphereVolume__compute_AABB(t)\n"
				  "	box.size = box.size * 2\n"
				  "	return box\n"
				  "end\n"
				  "blob = Blob:new(1)\n"
				  "b = StaticBody(blob)\n"),
			OK);
	expect_cases({
			{ "box", "", "b:get_aabb().size.x", "4" },
			{ "asked", "", "asked", "1" },
			{ "own radius", "", "blob:get_radius() .. ' ' .. blob:get_volume_type()", "1 0" },
	});
	ASSERT_EQ(run("class('Hollow', Lua__Volume) hollow = Hollow:new()"), OK);
	EXPECT_EQ(raised("return hollow:get_center(Matrix4())"), "pure-virtual method Volume::get_center not implemented.");
	ASSERT_EQ(run("hollow:delete()"), OK);
}

// A volume written wholly in Lua, a ball of radius 0.5, answers the
// collision tests through its further results (its interval, its support
// count) and its support point written in place: a rigid body made of it
// dropped on a floor comes to rest on it, on a plane and on a box alike.
TEST_F(PhysicsScriptTest, ABodyOfALuaVolumeRestsOnTheFloor) {
	ASSERT_EQ(run("class('LuaBall', Lua__Volume)\n"
				  "function LuaBall:get_volume_type() return Volume.SPHERE end\n"
				  "function LuaBall:project_range(axis, t, min, max)\n"
				  "	local middle = axis:dot(t:get_translation())\n"
				  "	return middle - 0.5, middle + 0.5\n"
				  "end\n"
				  "function LuaBall:get_support(axis, t, points, count, max)\n"
				  "	points:set(t:get_translation() + axis:get_normalized() * 0.5)\n"
				  "	return 1\n"
				  "end\n"
				  "function LuaBall:intersect_segment() return false end\n"
				  "function LuaBall:get_local_inertia(mass) local i = 0.1 * mass return Vector3(i, i, i) end\n"
				  "function LuaBall:compute_AABB(t) return Rect3(t:get_translation() - Vector3(0.5, 0.5, 0.5), Vector3(1, 1, 1)) end\n"
				  "function LuaBall:get_center(t) return t:get_translation() end\n"),
			OK);
	struct Case {
		const char *name;
		const char *floor; // its top at height 0
	};
	const Case cases[] = {
		{ "a plane", "StaticBody(PlaneVolume(Plane(Vector3(0, 1, 0), 0)))" },
		{ "a box", "StaticBody(ConvexPolygonVolume(Vector3(10, 1, 10))) floor:teleport(at(0, -1, 0))" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		ASSERT_EQ(run(std::string("target = Physics(10)\n"
								  "target:get_world_settings():set_gravity(Vector3(0, -10, 0))\n"
								  "floor = ") +
							  c.floor + "\n"
										"rock = RigidBody(LuaBall:new(), 1)\n"
										"rock:set_transform(at(0, 2, 0))\n"
										"target:register_body(floor)\n"
										"target:register_body(rock)\n"
										"for i = 1, 90 do target:process(1 / 30) end\n"
										"height = rock:get_transform():get_translation().y\n"
										"speed = rock:get_linear_velocity():length()\n"
										"target:delete() target = nil\n"),
				OK);
		double height = std::stod(eval("height"));
		EXPECT_GT(height, 0.4);
		EXPECT_LT(height, 0.6);
		EXPECT_LT(std::stod(eval("speed")), 0.5);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{});
	}
}

// The face query's callback is the engine's: a Lua volume passes it on to
// another volume, whose faces reach the caller.
TEST_F(PhysicsScriptTest, ALuaVolumePassesTheFaceCallbackOn) {
	struct Collector : public SignalTarget {
		std::vector<Face3> faces;
		void face(const Face3 &p_face, const Vector3 &) { faces.push_back(p_face); }
	} collector;
	DVector<Face3> faces;
	faces.push_back(Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)));
	faces.push_back(Face3(Vector3(50, 0, 0), Vector3(51, 0, 0), Vector3(50, 0, 1)));
	IRef<TriangleMeshVolume> inner = pool_new(TriangleMeshVolume(faces));
	Method2<const Face3 &, const Vector3 &> callback(&collector, &Collector::face);
	tolua_pushusertype(L, inner.ptr(), "TriangleMeshVolume");
	lua_setglobal(L, "inner");
	tolua_pushusertype(L, &callback, "Method2<const Face3&,const Vector3&>");
	lua_setglobal(L, "cb");

	ASSERT_EQ(run("class('Shell', Lua__Volume)\n"
				  "function Shell:intersect_AABB_with_faces(t, box, f) calls = (calls or 0) + 1 inner:intersect_AABB_with_faces(t, box, f) end\n"
				  "shell = Shell:new()\n"
				  "Volume.intersect_AABB_with_faces(shell, Matrix4(), Rect3(Vector3(-1, -1, -1), Vector3(2, 2, 2)), cb)\n"
				  "shell:Volume__intersect_AABB_with_faces(Matrix4(), Rect3(Vector3(-1, -1, -1), Vector3(2, 2, 2)), cb)\n"),
			OK);
	EXPECT_EQ(eval("calls"), "1");
	// The first face alone meets the box; the base call gives none.
	ASSERT_EQ(collector.faces.size(), 1u);
	EXPECT_EQ(collector.faces[0].vertex[1], Vector3(1, 0, 0));
	EXPECT_EQ(raised("Volume.intersect_AABB_with_faces(shell, Matrix4(), Rect3(), function() end)"),
			"error in function 'intersect_AABB_with_faces'.\n     argument #4 is 'function'; 'Method2<const Face3&,const Vector3&>' expected.\n");
	ASSERT_EQ(run("shell:delete()"), OK);
}

// Each volume, body and the Ogg Vorbis stream registers the functions of
// its row in its own table, those its base has too among them: the class's
// own check its object.
TEST_F(PhysicsScriptTest, EveryClassHasTheFunctionsOfItsRow) {
	const std::pair<const char *, const char *> rows[] = {
		{ "SphereVolume", "IAPI_DEFAULT_INSTANCE_FUNC set get get_property_list get_volume_type project_range get_support get_radius set_radius intersect_segment get_local_inertia compute_AABB get_center" },
		{ "PillVolume", "IAPI_DEFAULT_INSTANCE_FUNC set get get_property_list get_volume_type project_range get_support intersect_segment get_local_inertia compute_AABB get_center get_height get_radius" },
		{ "EllipsoidVolume", "IAPI_DEFAULT_INSTANCE_FUNC set get get_property_list get_volume_type project_range get_support intersect_segment get_local_inertia compute_AABB get_center" },
		{ "ConvexPolygonVolume", "IAPI_DEFAULT_INSTANCE_FUNC set get get_property_list call get_volume_type project_range get_support get_local_inertia compute_AABB get_center get_face_count get_face_plane get_face_index_count get_face_index set_face_index get_edge_count get_edge_v1 get_edge_v2 get_edge_normal set_edge_v1 set_edge_v2 get_vertex_count get_vertex set_vertex is_geometry_convex is_geometry_closed is_valid intersect_segment" },
		{ "PlaneVolume", "IAPI_DEFAULT_INSTANCE_FUNC set get get_property_list get_volume_type project_range get_support intersect_segment get_plane set_plane get_local_inertia compute_AABB get_center" },
		{ "TriangleMeshVolume", "IAPI_DEFAULT_INSTANCE_FUNC set get get_property_list is_concave get_volume_type project_range get_support intersect_segment get_local_inertia compute_AABB get_center intersect_AABB_with_faces" },
		{ "StaticBody", "get_friction get_bounce get_inv_mass get_inv_inertia_tensor get_transform set_transform get_volume get_aabb get_linear_velocity get_angular_velocity apply_impulse is_collidable set_collidable can_process set_extra_flags get_flags is_pure_collision collide_volume integrate_forces integrate_velocities set_friction set_bounce get_owner set_owner teleport" },
		{ "RigidBody", "get_friction get_bounce get_inv_mass get_inv_inertia_tensor get_transform set_transform get_volume get_aabb get_linear_velocity get_angular_velocity apply_impulse get_flags is_pure_collision collide_volume integrate_forces integrate_velocities set_mass set_friction set_bounce set_owner get_owner" },
		{ "CharacterBody", "get_friction get_bounce get_inv_mass get_inv_inertia_tensor get_transform set_transform get_volume get_aabb get_linear_velocity get_angular_velocity notify_friction_request apply_impulse has_kinetic_friction notify_contact is_collidable set_collidable get_flags set_influence is_influence is_pure_collision collide_volume integrate_forces integrate_velocities set_mass set_walk_max_velocity set_target_dir get_target_dir set_jump is_jump set_hover set_gravity_factor get_gravity_factor is_on_floor is_going_up set_walk_accel set_walk_damp set_turn_speed set_jump_impulse set_jump_damp set_jump_accel_dump set_facing_vector get_facing_vector get_walk_velocity get_max_walk_velocity get_walk_accel get_walk_damp get_turn_speed get_jump_impulse get_jump_damp get_owner set_owner spin reset_velocity is_cb" },
		{ "AudioStreamOGGVorbis", "set get get_property_hint get_property_list get_status set_status get_name set_volume get_volume get_length get_pos seek get_BPM get_BPM_sync get_repeats load_stream clear_stream poll" },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.first);
		EXPECT_EQ(eval(std::string("(function(missing) for name in string.gmatch('") + row.second + "', '%S+') do\n"
						   "	if type(rawget(" + row.first + ", name)) ~= 'function' then missing = missing .. ' ' .. name end\n"
						   "end return missing end)('')"),
				"");
	}
	EXPECT_EQ(raised("return SphereVolume.get_center(PillVolume(1, 1), Matrix4())"),
			"error in function 'get_center'.\n     argument #1 is 'PillVolume'; 'SphereVolume' expected.\n");
	EXPECT_EQ(eval("StaticBody(SphereVolume(1)):get_aabb().size.x"), "2");
	// The plane volume and its script subclass have no delete: Lua frees the
	// ones it owns.
	EXPECT_EQ(eval("rawget(PlaneVolume, 'delete') == nil and rawget(Lua__PlaneVolume, 'delete') == nil"), "true");
	EXPECT_EQ(eval("type(rawget(SphereVolume, 'delete')) .. ' ' .. type(rawget(Lua__SphereVolume, 'delete'))"), "function function");
}

// A body's contact hook deletes the world that is stepping it: the world is
// in the middle of its own step, so the delete is refused with a report,
// the step ends on a whole world and the world stays usable. Its bodies and
// results are those of a step nobody interrupted.
TEST_F(PhysicsScriptTest, AWorldDeletedFromItsOwnStepStaysUntilTheStepEnds) {
	ReportRecorder recorder;
	ASSERT_EQ(run("class('Wrecker', Lua__RigidBody)\n"
				  "function Wrecker:notify_contact(other, point, normal) touched = (touched or 0) + 1 target:delete() end\n"
				  "target = Physics(10)\n"
				  "floor = StaticBody(SphereVolume(1))\n"
				  "rock = Wrecker:new(SphereVolume(1), 1)\n"
				  "rock:set_transform(at(0, 1.5, 0))\n"
				  "target:register_body(floor)\n"
				  "target:register_body(rock)\n"
				  "target:process(1 / 30)\n"
				  "target:process(1 / 30)\n"),
			OK);
	EXPECT_NE(eval("touched"), "nil");
	EXPECT_TRUE(recorder.has("delete of a physics world in the middle of its own step: the world stays")) << ::testing::PrintToString(recorder.messages());
	// Still whole: it steps again and deletes once its step is over.
	ASSERT_EQ(run("target:process(1 / 30)\n"
				  "s = target:intersect_volume_and_fetch_separation(SphereVolume(1), at(0, -1.5, 0), Vector3())\n"
				  "hit = s.y ~= 0\n"
				  "target:delete() target = nil rock:delete()\n"),
			OK);
	EXPECT_EQ(eval("hit"), "true");
}

// The body a world registers answers is_pure_collision and get_volume,
// which a Lua class may override: an answer that deletes the world is
// refused with a report and the registration goes on; an answer that
// deletes the body itself leaves nothing registered, and the world steps
// on without it.
TEST_F(PhysicsScriptTest, ARegistrationOutlivesWhatTheBodysAnswersDelete) {
	struct Case {
		const char *name;
		const char *answer; // run in the body's get_volume or is_pure_collision
		const char *refusal; // the report, if any
		const char *registered; // the world's query at the body's place
	};
	const Case cases[] = {
		{ "the world", "target:delete()", "delete of a physics world while it asks its bodies: the world stays", "true" },
		{ "the body", "self:delete() rock = nil", nullptr, "false" },
	};
	const char *slots[] = { "get_volume", "is_pure_collision" };
	for (const Case &c : cases) {
		for (const char *slot : slots) {
			SCOPED_TRACE(::testing::Message() << c.name << " in " << slot);
			ReportRecorder recorder;
			// A class of its own for each case: a class made again keeps the
			// overrides it had.
			std::string name = std::string("Answerer_") + slot + "_" + (c.refusal ? "world" : "body");
			ASSERT_EQ(run("class('" + name + "', Lua__RigidBody)\n"
						  "function " + name + ":" + slot + "() if armed then armed = false " + c.answer + " end\n"
						  "	if rock then return self:RigidBody__" + slot + "() end end\n"
						  "target = Physics(10)\n"
						  "floor = StaticBody(SphereVolume(1))\n"
						  "target:register_body(floor)\n"
						  "rock = " + name + ":new(SphereVolume(1), 1)\n"
						  "rock:set_transform(at(0, 1.5, 0))\n"
						  "armed = true\n"
						  "target:register_body(rock)\n"
						  "for i = 1, 3 do target:process(1 / 30) end\n"),
					OK);
			EXPECT_EQ(eval("armed"), "false");
			if (c.refusal)
				EXPECT_TRUE(recorder.has(c.refusal)) << ::testing::PrintToString(recorder.messages());
			else
				EXPECT_TRUE(recorder.messages().empty()) << ::testing::PrintToString(recorder.messages());
			EXPECT_EQ(eval("target:intersect_volume_and_fetch_separation(SphereVolume(0.1), at(0, 1.5, 0), Vector3()):length() > 0"), c.registered);
			ASSERT_EQ(run("target:delete() target = nil if rock then rock:delete() rock = nil end"), OK);
		}
	}
}

// A Lua error raised out of a body's box while the world registers it
// reaches the script, and the body is not registered: it can be registered
// again, and is then met.
TEST_F(PhysicsScriptTest, ABoxThatRaisesLeavesTheBodyUnregistered) {
	ReportRecorder recorder;
	ASSERT_EQ(run("class('Raiser', Lua__RigidBody)\n"
				  "function Raiser:get_aabb() if armed then armed = false error('no box') end return self:RigidBody__get_aabb() end\n"
				  "target = Physics(10)\n"
				  "rock = Raiser:new(SphereVolume(1), 1)\n"
				  "rock:set_transform(at(0, 1.5, 0))\n"
				  "armed = true\n"
				  "ok, message = pcall(target.register_body, target, rock)\n"
				  "target:process(1 / 30)\n"),
			OK);
	EXPECT_EQ(eval("ok"), "false");
	EXPECT_NE(eval("message").find("no box"), std::string::npos) << eval("message");
	EXPECT_EQ(eval("target:intersect_volume_and_fetch_separation(SphereVolume(0.1), at(0, 1.5, 0), Vector3()):length() > 0"), "false");
	ASSERT_EQ(run("target:register_body(rock) target:process(1 / 30)"), OK);
	EXPECT_TRUE(recorder.messages().empty()) << ::testing::PrintToString(recorder.messages());
	EXPECT_EQ(eval("target:intersect_volume_and_fetch_separation(SphereVolume(0.1), at(0, 1.5, 0), Vector3()):length() > 0"), "true");
	ASSERT_EQ(run("target:delete() target = nil rock:delete() rock = nil"), OK);
}

// A world's queries ask its bodies (their flags among the rest), which a
// Lua class may override: an answer that deletes the world is refused with
// a report, the query ends on a whole world, and the world is deleted
// afterwards.
TEST_F(PhysicsScriptTest, AWorldDeletedByABodysAnswerToAQueryStaysUntilTheQueryEnds) {
	const char *queries[] = {
		"target:intersect_segment(Vector3(0, 5, 0), Vector3(0, -5, 0), Vector3(), Vector3())",
		"target:intersect_volume_and_fetch_separation(SphereVolume(1), at(0, 1.5, 0), Vector3())",
	};
	ASSERT_EQ(run("class('Flagger', Lua__RigidBody)\n"
				  "function Flagger:get_flags() if armed then armed = false target:delete() end return self:RigidBody__get_flags() end\n"),
			OK);
	for (const char *query : queries) {
		SCOPED_TRACE(query);
		ReportRecorder recorder;
		ASSERT_EQ(run(std::string("target = Physics(10)\n"
								  "rock = Flagger:new(SphereVolume(1), 1)\n"
								  "target:register_body(rock)\n"
								  "armed = true\n") +
							  query + "\n"),
				OK);
		EXPECT_EQ(eval("armed"), "false");
		EXPECT_TRUE(recorder.has("delete of a physics world while it asks its bodies: the world stays")) << ::testing::PrintToString(recorder.messages());
		ASSERT_EQ(run("target:process(1 / 30) target:delete() target = nil rock:delete() rock = nil"), OK);
	}
}

// A body's contact hook raises a Lua error in the middle of a step: the
// error reaches the script that stepped the world, and the world steps
// again afterwards, as a world whose step ended, rather than refusing every
// later step as one nested in a step still running.
TEST_F(PhysicsScriptTest, AWorldStepsAgainAfterAHookRaisedThroughItsStep) {
	ReportRecorder recorder;
	ASSERT_EQ(run("class('Faulty', Lua__RigidBody)\n"
				  "function Faulty:notify_contact(other, point, normal) if raising then error('hook fault') end touched = (touched or 0) + 1 end\n"
				  "target = Physics(10)\n"
				  "floor = StaticBody(SphereVolume(1))\n"
				  "rock = Faulty:new(SphereVolume(1), 1)\n"
				  "rock:set_transform(at(0, 1.5, 0))\n"
				  "target:register_body(floor)\n"
				  "target:register_body(rock)\n"
				  "raising = true\n"
				  "for i = 1, 10 do\n"
				  "	ok, message = pcall(target.process, target, 1 / 30)\n"
				  "	if not ok then break end\n"
				  "end\n"
				  "raising = false\n"),
			OK);
	EXPECT_EQ(eval("ok"), "false");
	EXPECT_NE(eval("message").find("hook fault"), std::string::npos) << eval("message");
	ASSERT_EQ(run("for i = 1, 3 do target:process(1 / 30) end"), OK);
	EXPECT_NE(eval("touched"), "nil");
	EXPECT_TRUE(recorder.messages().empty()) << ::testing::PrintToString(recorder.messages());
	ASSERT_EQ(run("target:delete() target = nil rock:delete()"), OK);
	EXPECT_TRUE(recorder.messages().empty()) << ::testing::PrintToString(recorder.messages());
}

// The scene's main loop owns its world and steps it every frame: a script
// may use it, but never delete it, inside a step or outside one.
TEST_F(PhysicsScriptTest, TheMainLoopsWorldIsNotDeletedByScripts) {
	ReportRecorder recorder;
	ASSERT_EQ(run("loop:get_physics():delete()"), OK);
	EXPECT_TRUE(recorder.has("delete of the physics world that the main loop owns: the world stays")) << ::testing::PrintToString(recorder.messages());
	ASSERT_EQ(run("loop:set_process_flags(1) loop:iteration(0.1)"), OK);
	EXPECT_EQ(eval("loop:get_physics():intersect_volume_and_fetch_separation(SphereVolume(1), at(0, 1.5, 0), Vector3()).y ~= 0"), "true");
	EXPECT_EQ(eval("world == loop:get_physics()"), "true");
}

// A Lua world hears of a body leaving it as the body is destroyed. Its
// remove_body may raise or never call the world's own removal: the error is
// printed, the program goes on, and the world forgets the body all the same,
// so its later steps never reach the body that is gone.
TEST_F(PhysicsScriptTest, ABodyLeavesALuaWorldWhateverItsRemoveBodyDoes) {
	struct Case {
		const char *name;
		const char *remove_body;
		bool printed;
	};
	const Case cases[] = {
		{ "raising", "function W:remove_body(b) removed = removed + 1 error('cannot remove') end\n", true },
		{ "without the world's own", "function W:remove_body(b) removed = removed + 1 end\n", false },
		{ "calling the world's own", "function W:remove_body(b) removed = removed + 1 self:Physics__remove_body(b) end\n", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string("class('W', Lua__Physics)\n") + c.remove_body +
							  "removed = 0\n"
							  "target = W:new(10)\n"
							  "floor = StaticBody(SphereVolume(1))\n"
							  "rock = RigidBody(SphereVolume(1), 1)\n"
							  "rock:set_transform(at(5, 0, 0))\n"
							  "target:register_body(floor)\n"
							  "target:register_body(rock)\n"
							  "target:process(1 / 30)\n"
							  "function at_rock() return target:intersect_volume_and_fetch_separation(SphereVolume(1), at(5, 0, 0), Vector3()):length() end\n"),
				OK);
		ASSERT_EQ(eval("at_rock() > 0"), "true");
		ReportRecorder recorder;
		Error code = ERR_BUG;
		std::string output = run_output("rock:delete() rock = nil", &code);
		ASSERT_EQ(code, OK);
		EXPECT_EQ(eval("removed"), "1");
		EXPECT_EQ(output.find("cannot remove") != std::string::npos, c.printed) << output;
		EXPECT_EQ(output.find("stack traceback:") != std::string::npos, c.printed) << output;
		ASSERT_EQ(run("for i = 1, 3 do target:process(1 / 30) end"), OK);
		EXPECT_EQ(eval("at_rock()"), "0");
		EXPECT_TRUE(recorder.messages().empty()) << ::testing::PrintToString(recorder.messages());
		ASSERT_EQ(run("target:delete() target = nil floor = nil collectgarbage()"), OK);
	}
}

// A Lua world's remove_body that reads the body leaving it, as the body is
// destroyed: the body is whole when the world hears of it, whatever its
// class, and answers as that class does (a Lua class's own overrides
// included).
TEST_F(PhysicsScriptTest, ALuaWorldReadsTheBodyThatLeavesItAsItIsDestroyed) {
	ASSERT_EQ(run("class('W', Lua__Physics)\n"
				  "function W:remove_body(b)\n"
				  "  heard = string.format('%g %g %s', b:get_transform():get_translation().x, b:get_inv_mass(), tostring(b:get_volume() ~= nil))\n"
				  "  return self:Physics__remove_body(b)\n"
				  "end\n"
				  "class('Pebble', Lua__RigidBody)\n"
				  "function Pebble:get_transform() return self:RigidBody__get_transform() end\n"
				  "target = W:new(2)\n"),
			OK);
	struct Case {
		const char *name;
		const char *made;
		const char *heard;
	};
	const Case cases[] = {
		{ "a rigid body", "RigidBody(SphereVolume(1), 2)", "3 0.5 true" },
		{ "a static body", "StaticBody(SphereVolume(1))", "3 0 true" },
		{ "a character", "CharacterBody(SphereVolume(1), 4)", "3 0.25 true" },
		{ "a Lua class's body", "Pebble:new(SphereVolume(1), 2)", "3 0.5 true" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string("heard = nil\n"
								  "body = ") +
							  c.made + "\n"
									   "body:set_transform(at(3, 0, 0))\n"
									   "target:register_body(body)\n"
									   "target:process(1 / 30)\n"),
				OK);
		ReportRecorder recorder;
		Error code = ERR_BUG;
		std::string output = run_output("body:delete() body = nil", &code);
		ASSERT_EQ(code, OK);
		EXPECT_EQ(eval("heard"), c.heard) << output;
		EXPECT_EQ(output.find("stack traceback:"), std::string::npos) << output;
		EXPECT_TRUE(recorder.messages().empty()) << ::testing::PrintToString(recorder.messages());
	}
	ASSERT_EQ(run("target:delete() target = nil collectgarbage()"), OK);
}

// A world or body that its owner frees while a script still holds it: the
// collision node's body on a new volume or on none, the main loop's world
// with the loop. The script's value dies, and a use of it raises
// instead of reaching freed memory.
TEST_F(PhysicsScriptTest, ABodyOrWorldItsOwnerFreedIsDead) {
	struct Case {
		const char *name;
		const char *script;
		const char *use;
		const char *want;
	};
	const Case cases[] = {
		{ "the node takes a new volume", "n = CollisionNode() n:set_volume(SphereVolume(1)) held = n:get_static_body() n:set_volume(SphereVolume(2))",
				"return held:get_friction()", "attempt to use 'get_friction' of a deleted object (StaticBody)" },
		{ "the node loses its volume", "n = CollisionNode() n:set_volume(SphereVolume(1)) held = n:get_static_body() n:set_volume(nil)",
				"held:teleport(at(0, 1, 0))", "attempt to use 'teleport' of a deleted object (StaticBody)" },
		// Last: the fixture's loop goes.
		{ "the loop goes", "held = loop:get_physics() loop:delete()",
				"held:process(1 / 30)", "attempt to use 'process' of a deleted object (Physics)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(c.script), OK);
		EXPECT_EQ(raised(c.use), c.want);
		ASSERT_EQ(run("held = nil collectgarbage()"), OK);
	}
}

// The collision node makes and frees its body: a script that reaches the
// body through the node may use it but not delete it. The node keeps its
// body, which still stops what falls on it, and frees it once.
TEST_F(PhysicsScriptTest, ACollisionNodesBodyIsNotDeletedByScripts) {
	ReportRecorder recorder;
	ASSERT_EQ(run("target = Physics(10)\n"
				  "n = CollisionNode() n:set_volume(SphereVolume(1))\n"
				  "b = n:get_static_body() b:delete()\n"
				  "target:register_body(b)\n"
				  "s = target:intersect_volume_and_fetch_separation(SphereVolume(1), at(0, 1.5, 0), Vector3())\n"
				  "hit = s.y ~= 0\n"
				  "target:remove_body(b)\n"),
			OK);
	EXPECT_TRUE(recorder.has("delete of the body of a collision node: it goes with the node")) << ::testing::PrintToString(recorder.messages());
	EXPECT_EQ(eval("hit"), "true");
	EXPECT_EQ(eval("rawequal(b, n:get_static_body())"), "true");
	ASSERT_EQ(run("n:set_volume(SphereVolume(2)) n:delete() target:delete()"), OK);
	// A body a script made is the script's to delete.
	ASSERT_EQ(run("own = StaticBody(SphereVolume(1)) own:delete()"), OK);
	EXPECT_EQ(eval("tolua.type(own)"), "StaticBody (deleted object)");
}
