/*
 * Checks what passes between a scene node and the Lua script attached to it: properties, methods,
 * tree events, fixed-step processing and saving. The test scripts append to a global events table,
 * and take_events returns and empties that log, so an expectation covers only what happened since
 * the previous call. Reports from the engine are caught by a ReportRecorder, which must exist
 * before the call under test. Scenes come from the persistence layer, which the fixture connects
 * to an SQLite file in a temporary folder.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "physics/broad_phase_basic.h"
#include "scene/main/scene_main_loop.h"
#include "scene/nodes/scene_node.h"
#include "tests/lua/bindings/script_object_test_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"
#include "types/iapi/iapi_persist.h"
#include "types/performance_metrics.h"

using Lines = std::vector<std::string>;

// A door: logs its construction, finalization, what it is set and called,
// and keeps one property of its own, "speed".
static const char *const door_script =
		"class('Door')\n"
		"function Door:__init__() self.speed = 1; table.insert(_G.events, 'init') end\n"
		"function Door:__finalize__() table.insert(_G.events, 'finalize') end\n"
		"function Door:_set(path, value)\n"
		"  table.insert(_G.events, 'set ' .. path)\n"
		"  if path == 'speed' then self.speed = value end\n"
		"end\n"
		"function Door:_get(path) if path == 'speed' then return self.speed end end\n"
		"function Door:_get_property_list(list) list:push_back(IAPI.PropertyInfo(Variant.REAL, 'speed')) end\n"
		"function Door:_get_property_hint(path)\n"
		"  if path == 'speed' then return IAPI.PropertyHint(IAPI.PropertyHint.HINT_RANGE, '0,10') end\n"
		"end\n"
		"function Door:_get_method_list(list) list:push_back(IAPI.MethodInfo('open')) end\n"
		"function Door:_call(name, ...)\n"
		"  local text = name\n"
		"  for i = 1, select('#', ...) do text = text .. ' ' .. tostring((select(i, ...))) end\n"
		"  if name ~= 'scene_event' or ... ~= 0 then table.insert(_G.events, text) end\n"
		"  if name == 'open' then return 'opened' end\n"
		"end\n"
		"return Door\n";

// Ignores both arguments: the nodes below a stored scene need only an empty Node to be filled in.
static IAPIRef make_node(const String &, const Table<String, Variant> &) {
	return IAPIRef(pool_new(Node));
}

// Scene nodes with scripts, "Node" and "SceneNode" registered, an SQLite
// object database and a scene main loop.
class SceneNodeScriptTest : public ScriptObjectTest {
protected:
	TempDir dir;
	// The fixture owns both raw pointers; db works through client, so client has to outlive it.
	SQL_Client *client = nullptr;
	IAPI_DB_SQL *db = nullptr;

	// The base goes first because persist and res are used right after it. The schema is created
	// before persist gets the database, so no save or load can meet a file without tables.
	void SetUp() override {
		ScriptObjectTest::SetUp();
		BroadPhaseBasic::register_driver();
		persist->register_type("Node", make_node);
		persist->register_type("SceneNode", SceneNode::IAPI_DEFAULT_INSTANCE_FUNC);
		client = new SQL_Client_SQLite(String::from_utf8((dir / "objects.db").c_str()));
		db = new IAPI_DB_SQL(client);
		ASSERT_EQ(db->create_schema(IAPI_DB_SQL::SCHEMA_SQLITE), OK);
		persist->set_db(db);
		res.write_file("door.lua", door_script);
	}
	// Takes things down in reverse: persist lets go of the database before it is deleted, db goes
	// before the client it was built on, and the base comes last. The broad phase's create_func
	// and the metrics are static and would otherwise carry over into later tests.
	void TearDown() override {
		persist->set_db(nullptr);
		delete db;
		delete client;
		BroadPhase::create_func = nullptr;
		PerformanceMetrics::reset_for_tests();
		ScriptObjectTest::TearDown();
	}

	IRef<SceneNode> new_scene(const char *p_name) {
		IRef<SceneNode> scene = persist->instance_type("SceneNode");
		scene->set_name(p_name);
		return scene;
	}
	// Copies the braced values into the engine's List, so a test can write a call's parameters
	// inline.
	static Variant call(const IRef<SceneNode> &p_scene, const char *p_method, std::initializer_list<Variant> p_params) {
		List<Variant> params;
		for (const Variant &v : p_params)
			params.push_back(v);
		return p_scene->call(p_method, params);
	}
};

TEST_F(SceneNodeScriptTest, TheSetScriptCallAttachesAndConstructsTheScript) {
	IRef<SceneNode> scene = new_scene("scene");
	ReportRecorder recorder;
	call(scene, "set_script", { "door.lua" });
	EXPECT_EQ(recorder.messages(), Lines{});
	ASSERT_FALSE(scene->get_script().is_null());
	EXPECT_EQ(utf8_of(scene->get_script()->get_file()), "door.lua");
	EXPECT_EQ(scene->get("script").get_IOBJ().ptr(), scene->get_script().ptr());
	EXPECT_EQ(take_events(), "init");

	// What the scene node does not know, its script answers.
	scene->set("speed", 4);
	EXPECT_EQ(take_events(), "set speed");
	// The integer 4 went through the door's _set into self.speed and comes back through _get as a
	// real.
	EXPECT_EQ(scene->get("speed").get_real(), 4.0);
	EXPECT_EQ(utf8_of(call(scene, "open", { 1, true }).get_string()), "opened");
	EXPECT_EQ(take_events(), "open 1 true");
	EXPECT_EQ(scene->get_property_hint("speed").type, IAPI::PropertyHint::HINT_RANGE);
	List<IAPI::PropertyInfo> properties;
	scene->get_property_list(&properties);
	// Counted from the end, so the check does not depend on how many properties the node lists
	// itself: its own "script" comes last among them, and the script's list is appended after it.
	EXPECT_EQ(utf8_of(properties[properties.size() - 2].path), "script");
	EXPECT_EQ(utf8_of(properties[properties.size() - 1].path), "speed");
	List<IAPI::MethodInfo> methods;
	scene->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 2);
	EXPECT_EQ(utf8_of(methods[0].name), "set_script");
	ASSERT_EQ(methods[0].parameters.size(), 1);
	EXPECT_EQ(utf8_of(methods[0].parameters[0].name), "file");
	EXPECT_EQ(methods[0].parameters[0].type, Variant::STRING);
	EXPECT_EQ(methods[0].parameters[0].hint.type, IAPI::PropertyHint::HINT_FILE);
	EXPECT_EQ(utf8_of(methods[0].parameters[0].hint.hint), "*.lua");
	EXPECT_EQ(utf8_of(methods[1].name), "open");
	EXPECT_EQ(recorder.messages(), Lines{});

	// Anything but an object as "script" removes it.
	scene->set("script", 5);
	EXPECT_TRUE(scene->get_script().is_null());
	// Removing the script finalizes its instance at once, with no garbage collection needed.
	EXPECT_EQ(take_events(), "finalize");
	EXPECT_EQ(scene->get("speed").get_type(), Variant::NIL);
	EXPECT_EQ(call(scene, "open", {}).get_type(), Variant::NIL);
	EXPECT_EQ(take_events(), "");
}

TEST_F(SceneNodeScriptTest, TheSetScriptCallRefusesWhatIsNoScriptOfTheGame) {
	res.write_file("broken.lua", "error('broken door')\n");
	struct Case {
		const char *name;
		std::vector<Variant> params;
		const char *report; // the last one
	};
	const Case cases[] = {
		{ "no parameter", {}, "Condition ' p_params.size() == 0 ' failed." },
		{ "an empty name", { "" }, "Condition ' fname == \"\" ' failed." },
		{ "an absolute path", { "/etc/x.lua" }, "Condition ' !is_safe_script_path(p_path) ' failed." },
		{ "a drive", { "C:/x.lua" }, "Condition ' !is_safe_script_path(p_path) ' failed." },
		{ "up a folder", { "../x.lua" }, "Condition ' !is_safe_script_path(p_path) ' failed." },
		{ "up from the resources", { "res://../x.lua" }, "Condition ' !is_safe_script_path(p_path) ' failed." },
		{ "another scheme", { "http://h/x.lua" }, "Condition ' !is_safe_script_path(p_path) ' failed." },
		{ "a script that raises", { "broken.lua" }, "Condition ' script->load(fname) != OK ' failed." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A fresh scene for each case, so a script attached by mistake in one cannot affect the
		// next.
		IRef<SceneNode> scene = new_scene("scene");
		List<Variant> params;
		for (const Variant &v : c.params)
			params.push_back(v);
		ReportRecorder recorder;
		// Keeps whatever the refused call prints out of the test's output.
		testing::internal::CaptureStdout();
		scene->call("set_script", params);
		testing::internal::GetCapturedStdout();
		// Must stop the test here: back() on an empty vector is undefined.
		ASSERT_FALSE(recorder.messages().empty());
		// A failure may be reported at several levels, so only the last report is compared.
		EXPECT_EQ(recorder.messages().back(), c.report);
		EXPECT_TRUE(scene->get_script().is_null());
	}
	EXPECT_EQ(take_events(), "");

	// The game's own code attaches whatever script it loaded.
	res.write_file("own.lua", "class('Own')\nfunction Own:__init__() table.insert(_G.events, 'own') end\nreturn Own\n");
	IRef<ScriptLua> own = new_script();
	// Loaded by its path on disk and handed over as an object, so the name check of the set_script
	// call plays no part.
	ASSERT_EQ(own->load(String::from_utf8((res / "own.lua").c_str())), OK);
	IRef<SceneNode> scene = new_scene("scene");
	scene->set_script(own);
	EXPECT_EQ(take_events(), "own");
}

TEST_F(SceneNodeScriptTest, TheScriptHearsTheNodesEventsAndProcess) {
	SceneMainLoop loop;
	loop.set_process_flags(Node::MODE_FLAG_GAME);
	IRef<SceneNode> scene = new_scene("scene");
	call(scene, "set_script", { "door.lua" });
	scene->set_process_flags(Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_PHYSICS);
	// Drops the "init" logged when the script was attached.
	take_events();

	loop.set_scene_tree(scene);
	// The door leaves scene_event 0 out of its log, so only event 4 shows here.
	EXPECT_EQ(take_events(), "scene_event 4");
	const float step = 1.0f / 30.0f;
	// Two and a half steps' worth of time: two whole steps run, hence two identical entries below.
	loop.iteration(step * 2.5f);
	char number[64];
	// Seventeen digits carry the float step, widened to double, into Lua exactly; Lua's own
	// tostring then formats it just as the door's _call does.
	snprintf(number, sizeof(number), "%.17g", double(step));
	std::string one = "scene_process 16 " + eval(std::string("tostring(") + number + ")");
	EXPECT_EQ(take_events(), one + "," + one);

	loop.set_scene_tree(IRef<SceneNode>());
	EXPECT_EQ(take_events(), "scene_event 5");
	// Enough time for at least two more steps, yet the detached scene's script hears none of them.
	loop.iteration(step * 2.5f);
	EXPECT_EQ(take_events(), "");
}

TEST_F(SceneNodeScriptTest, AStoredSceneComesBackWithItsScript) {
	{
		IRef<SceneNode> scene = new_scene("level");
		IRef<Node> a = pool_new(Node);
		a->set_name("a");
		scene->add_child(a);
		// The owner is the scene for both nodes, although b's parent is a; the checks after
		// loading tell the two relations apart.
		a->set_owner(scene);
		IRef<Node> b = pool_new(Node);
		b->set_name("b");
		a->add_child(b);
		b->set_owner(scene);
		call(scene, "set_script", { "door.lua" });
		scene->set("speed", 7);
		testing::internal::CaptureStdout();
		ASSERT_EQ(persist->save("level", scene), OK);
		testing::internal::GetCapturedStdout();
	}
	// Drops the events from building the scene. The finalize is still to come: it follows the
	// collection, not the end of the block that held the scene.
	take_events();
	collect();
	EXPECT_EQ(take_events(), "finalize");

	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	IRef<SceneNode> loaded = persist->load(String("level"));
	testing::internal::GetCapturedStdout();
	ASSERT_FALSE(loaded.is_null());
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_EQ(loaded->get_child_count(), 1);
	IRef<Node> b = loaded->get_node("a/b");
	ASSERT_FALSE(b.is_null());
	EXPECT_EQ(b->get_owner().ptr(), loaded.ptr());
	EXPECT_EQ(loaded->get_node("a")->get_owner().ptr(), loaded.ptr());
	ASSERT_FALSE(loaded->get_script().is_null());
	EXPECT_EQ(utf8_of(loaded->get_script()->get_file()), "door.lua");
	// The order matters: the script has to be attached before "speed" is restored, since without
	// it the node has nothing that takes that property.
	EXPECT_EQ(take_events(), "init,set speed");
	EXPECT_EQ(loaded->get("speed").get_real(), 7.0);

	// An instance of it takes its tree, not its script: that comes from
	// the instancing scene's own data.
	Table<String, Variant> params;
	params.set("instance_from", loaded->get_ID());
	testing::internal::CaptureStdout();
	IRef<SceneNode> instance = persist->instance_type("SceneNode", params);
	testing::internal::GetCapturedStdout();
	ASSERT_FALSE(instance.is_null());
	EXPECT_TRUE(instance->get_script().is_null());
	EXPECT_EQ(instance->get_node("a/b").is_null(), false);
	EXPECT_EQ(take_events(), "");
}

// A script may take itself off its node while the node calls it: its
// instance lives to the end of that call, and goes right after it.
TEST_F(SceneNodeScriptTest, AScriptThatTakesItselfOffItsNodeOutlivesTheCall) {
	// Variant(0) is no object, so setting it as "script" removes the script. The code then goes on
	// using self, and "left" is logged after the removal, so "left leave,finalize" proves that the
	// instance was still whole until its call returned.
	res.write_file("leaver.lua",
			"class('Leaver')\n"
			"function Leaver:__finalize__() table.insert(_G.events, 'finalize') end\n"
			"function Leaver:_call(name, ...)\n"
			"  if name == 'leave' or name == 'scene_process' then\n"
			"    self:set('script', Variant(0))\n"
			"    table.insert(_G.events, 'left ' .. name)\n"
			"    self.after = true\n"
			"    return 'gone'\n"
			"  end\n"
			"end\n"
			"function Leaver:_get(path) if path == 'leaving' then self:set('script', Variant(0)) return 'now' end end\n"
			"return Leaver\n");
	ReportRecorder recorder;

	IRef<SceneNode> scene = new_scene("scene");
	call(scene, "set_script", { "leaver.lua" });
	ASSERT_FALSE(scene->get_script().is_null());
	EXPECT_EQ(utf8_of(call(scene, "leave", {}).get_string()), "gone");
	EXPECT_TRUE(scene->get_script().is_null());
	EXPECT_EQ(take_events(), "left leave,finalize");

	call(scene, "set_script", { "leaver.lua" });
	// The same through _get, which logs nothing itself, so only the finalize appears.
	EXPECT_EQ(utf8_of(scene->get("leaving").get_string()), "now");
	EXPECT_TRUE(scene->get_script().is_null());
	EXPECT_EQ(take_events(), "finalize");

	SceneMainLoop loop;
	loop.set_process_flags(Node::MODE_FLAG_GAME);
	call(scene, "set_script", { "leaver.lua" });
	scene->set_process_flags(Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_PHYSICS);
	// Entering the tree does not disturb the script: its _call acts only on "leave" and
	// "scene_process".
	loop.set_scene_tree(scene);
	// Exactly one step, so the script is called once and removes itself while the loop is
	// processing the node.
	loop.iteration(1.0f / 30.0f);
	EXPECT_TRUE(scene->get_script().is_null());
	EXPECT_EQ(take_events(), "left scene_process,finalize");
	loop.set_scene_tree(IRef<SceneNode>());
	EXPECT_EQ(recorder.messages(), Lines{});
}
