#include <gtest/gtest.h>

#include "lua/lua_manager.h"
#include "scene/main/scene_main_loop.h"
#include "tests/fuzz/quiet_audio_server.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/render/support/indexing_renderer.h"
#include "tests/support/report_recorder.h"

#include <tolua++.h>

// A script's delete of an object that the engine or another object owns is
// refused with one report and frees nothing: the script goes on using the
// object and its owner, and the game ends cleanly (under the sanitizers, no
// freed memory is ever touched). What a script made is still its to delete.

namespace {

class EngineOwnedDeleteTest : public SceneLoopTest {
protected:
	IndexingRenderer *renderer = nullptr;
	LuaManager *manager = nullptr;
	QuietAudioServer *audio = nullptr; // the engine's, with no device

	void SetUp() override {
		SceneLoopTest::SetUp();
		renderer = new IndexingRenderer;
		manager = new LuaManager;
		audio = new QuietAudioServer;
		ASSERT_EQ(run("loop = SceneMainLoop:new()\n"
					  "world = loop:get_physics()\n"
					  "root = SceneNode()\n"
					  "loop:set_scene_tree(root)\n"),
				OK);
	}
	// The game ends as start-up ends it: the loop with its world and scene,
	// the script's values, then the engine's services.
	void TearDown() override {
		if (SceneMainLoop::get_singleton())
			pool_delete(SceneMainLoop::get_singleton());
		if (L)
			lua_close(L);
		L = nullptr;
		delete audio;
		delete manager;
		delete renderer;
		SceneLoopTest::TearDown();
	}

	// Each case gets an object that another object owns into `x`, whose
	// delete must be refused with `report` alone; then `use` uses it and
	// its owner, and must set `ok` to true.
	struct Case {
		const char *name;
		const char *get;
		const char *use;
		const char *report;
	};
	void run_cases(std::initializer_list<Case> p_cases);
};

TEST_F(EngineOwnedDeleteTest, ADeleteOfWhatTheEngineOwnsIsRefused) {
	run_cases({
		{ "a world's settings", "x = world:get_world_settings()",
				"x:set_gravity(Vector3(0, -1, 0)) world:process(0.01) ok = world:get_world_settings():get_gravity().y == -1",
				"delete of a physics world's own settings: they go with the world" },
		{ "the settings of a script's world", "w = Physics(10) x = w:get_world_settings()",
				"x:set_gravity(Vector3(0, -2, 0)) w:process(0.01) ok = x:get_gravity().y == -2 w:delete()",
				"delete of a physics world's own settings: they go with the world" },
		{ "a map's floor", "m = Corvelle.Map(2, 2, 2, 4, 4) x = m:get_floor(1)",
				"x:set_cell(1, 1, Corvelle.Cell()) m:set_map_size(1, 3, 3) ok = m:get_floor(0):get_column_count() == 3",
				"delete of a floor of a map: it goes with the map" },
		{ "a rigid body node's body, found by a query",
				"n = RigidBodyNode() n:set_volume(ConvexPolygonVolume(Vector3(1, 1, 1))) root:add_child(n)"
				" x = world:intersect_segment(Vector3(0, 5, 0), Vector3(0, -5, 0), Vector3(), Vector3())",
				"world:process(0.01) ok = rawequal(world:intersect_segment(Vector3(0, 5, 0), Vector3(0, -5, 0), Vector3(), Vector3()), x)"
				" root:remove_child(n)",
				"delete of the body of a node: it goes with the node" },
		{ "a map's collision body, found by a query",
				"data = Corvelle.MapData() m = Corvelle.Map(2, 2, 2, 4, 4)"
				" local t = Corvelle.FloorThemeModel() t.volume = ConvexPolygonVolume(Vector3(1, 1, 1))"
				" local c = Corvelle.Cell() c.floor_theme = data:add_floor(t) m:get_floor(0):set_cell(1, 1, c)"
				" shown = Corvelle.MapRender(m, data) root:add_child(shown)"
				" x = world:intersect_segment(Vector3(3, 3.5, 3), Vector3(3, 0.5, 3), Vector3(), Vector3())",
				"world:process(0.01) ok = rawequal(world:intersect_segment(Vector3(3, 3.5, 3), Vector3(3, 0.5, 3), Vector3(), Vector3()), x)"
				" root:remove_child(shown) data:delete()",
				"delete of the body of a node: it goes with the node" },
		{ "the engine's audio server", "x = AudioServer:get_singleton()",
				"x:set_sfx_volume(0.5) ok = x:get_sfx_volume() == 0.5 and rawequal(AudioServer:get_singleton(), x)",
				"delete of the engine's audio server: the server stays" },
		{ "the engine's static pool", "x = MemoryPoolStatic:get_singleton()",
				"ok = x:get_alloc_count() >= 0 and x:get_total_mem_used() >= 0 and rawequal(MemoryPoolStatic:get_singleton(), x)",
				"delete of the engine's static memory pool: the pool stays" },
		{ "the engine's object registry", "x = IAPI_Persist:get_singleton()",
				"ok = x:instance_type('IAPIData') ~= nil and rawequal(IAPI_Persist:get_singleton(), x)",
				"delete of the engine's object registry: the registry stays" },
		{ "the engine's factory of script types", "x = LuaIAPIFactory:get_singleton()",
				"ok = rawequal(LuaIAPIFactory:get_singleton(), x)",
				"delete of the engine's factory of script types: the factory stays" },
	});
}

// A value handed out by reference lives inside its holder: its delete is
// refused, and the holder keeps it.
TEST_F(EngineOwnedDeleteTest, ADeleteOfAValueInsideAnotherObjectIsRefused) {
	const char *inside = "delete of a value that belongs to another object: it goes with its holder";
	run_cases({
		{ "a spline node's spline", "sn = SplineNode() x = sn:get_spline()",
				"x:add_point(Vector3(1, 2, 3)) ok = sn:get_spline():get_point_count() == 1 sn:delete()", inside },
		{ "a table's value", "t = Table_String_Variant_() t:set('a', Variant(7)) x = t:get('a')",
				"ok = x:get_int() == 7 and t:getptr('a'):get_int() == 7 t:clear()", inside },
		{ "a list's element", "l = List_Variant_() l:push_back(Variant(5)) x = l:begin():get()",
				"ok = x:get_int() == 5 and l[0]:get_int() == 5 l:erase(l:begin())", inside },
		{ "a pair's value", "p = Table_String_Variant_.Pair('a', Variant(3)) x = p.data",
				"ok = x:get_int() == 3 and p.data:get_int() == 3", inside },
	});
}

// What the script made of the same classes is still the script's to delete,
// made with new or owned by Lua.
TEST_F(EngineOwnedDeleteTest, WhatAScriptMadeIsStillDeleted) {
	const char *made[] = {
		"PhysicsWorldSettings:new()",
		"PhysicsWorldSettings()",
		"Corvelle.Floor:new(2, 2)",
		"Corvelle.Floor(2, 2)",
		"RigidBody(SphereVolume(1), 1)",
		"StaticBody(SphereVolume(1))",
		"IAPI_Persist:new()",
		"Spline:new()",
		"Spline()",
		"Variant:new(4)",
		"Variant(4)",
		"Quat:new()",
		"List_Variant_:new()",
		"Table_String_Variant_()",
	};
	for (const char *m : made) {
		SCOPED_TRACE(m);
		ReportRecorder recorder;
		ASSERT_EQ(run(std::string("y = ") + m), OK);
		std::string type = eval("tolua.type(y)");
		recorder.clear();
		ASSERT_EQ(run("y:delete()"), OK);
		EXPECT_EQ(recorder.count(), 0u) << ::testing::PrintToString(recorder.messages());
		EXPECT_EQ(eval("tolua.type(y)"), type + " (deleted object)");
	}
}

void EngineOwnedDeleteTest::run_cases(std::initializer_list<Case> p_cases) {
	for (const Case &c : p_cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string("ok = false ") + c.get), OK);
		ASSERT_NE(eval("x"), "nil");
		{
			ReportRecorder recorder;
			ASSERT_EQ(run("x:delete()"), OK);
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		}
		ASSERT_EQ(run(c.use), OK);
		EXPECT_EQ(eval("ok"), "true");
	}
}

} // namespace
