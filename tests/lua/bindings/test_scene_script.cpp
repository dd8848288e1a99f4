#include <gtest/gtest.h>

#include "scene/main/scene_main_loop.h"
#include "scene/nodes/node.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/render/support/indexing_renderer.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

#include <tolua++.h>

// The node tree from scripts: the node types, their signals, the script
// subclasses and the scene main loop's tree and camera.

class SceneScriptTest : public SceneLoopTest {
protected:
	// A loop whose root is a scene node named "root", as `loop` and `root`.
	void make_scene() {
		ASSERT_EQ(run("loop = SceneMainLoop:new()\n"
					  "root = SceneNode()\n"
					  "root:set_name('root')\n"
					  "loop:set_scene_tree(root)\n"),
				OK);
	}

	// Closes the state, as the program's end does, and gives what it printed.
	std::string output_of_close() {
		testing::internal::CaptureStdout();
		lua_close(L);
		L = nullptr;
		return testing::internal::GetCapturedStdout();
	}
};

TEST_F(SceneScriptTest, ConstantsAndSignalTypesAreTheEngines) {
	make_scene();
	expect_cases({
			{ "enter", "", "Node.EVENT_ENTER_SCENE", "4" },
			{ "exit", "", "Node.EVENT_EXIT_SCENE", "5" },
			{ "callbacks", "", "Node.CALLBACK_FLAG_ALL", "56" },
			{ "modes", "", "Node.MODE_FLAG_ALL", "7" },
			{ "global", "", "Node.MATRIX_MODE_GLOBAL", "1" },
			{ "event", "n = DummyNode()", "tolua.type(n.event_signal)", "Signal<Method1<Node::EventType> >" },
			{ "process", "n = DummyNode()", "tolua.type(n.process_signal)", "Signal<Method2<Uint32,float> >" },
			{ "draw", "n = MeshNode()", "tolua.type(n.about_to_draw_signal)", "Signal<Method>" },
			{ "enter signal", "", "tolua.type(loop.node_enter_scene_signal)", "Signal<Method1<IRef<Node> > >" },
			{ "exit signal", "", "tolua.type(loop.node_exit_scene_signal)", "Signal<Method1<IRef<Node> > >" },
	});
}

TEST_F(SceneScriptTest, ScriptsBuildAndWalkTheTree) {
	ASSERT_EQ(run("a = DummyNode() a:set_name('a')\n"
				  "b = CameraNode() b:set_name('b')\n"
				  "c = SkeletonNode() c:set_name('c')\n"
				  "refused = a:add_child(b)\n"
				  "b:add_child(c)\n"),
			OK);
	expect_cases({
			{ "attached", "", "refused", "false" },
			{ "count", "", "a:get_child_count()", "1" },
			{ "by name", "", "a:get_child('b') == b", "true" },
			{ "by index", "", "a:get_child_by_index(0) == b", "true" },
			{ "out of range", "", "a:get_child_by_index(1)", "nil" },
			{ "parent", "", "c:get_parent() == b", "true" },
			{ "parent type", "", "tolua.type(c:get_parent())", "CameraNode" },
			{ "path", "", "a:get_node('b/c') == c", "true" },
			{ "up", "", "c:get_node('../..') == a", "true" },
			{ "node path", "", "Node:get_node_path(c)", "/a/b/c" },
			{ "node path to", "", "Node:get_node_path(c, a)", "/b/c" },
			{ "node path with to", "", "Node:get_node_path(c, a, true)", "/a/b/c" },
			{ "has", "", "b:has_child('c')", "true" },
			{ "take by name", "t = a:take_child('b')", "t == b and a:get_child_count() == 0 and b:get_parent() == nil", "true" },
			{ "take by node", "a:add_child(b) t = a:take_child(b)", "t == b and a:get_child_count()", "0" },
			{ "take a stranger", "", "a:take_child(c)", "nil" },
			{ "bad name kept", "a:set_name('x/y')", "a:get_name()", "a" },
	});
}

TEST_F(SceneScriptTest, MatricesAndFlagsReachTheNode) {
	ASSERT_EQ(run("a = DummyNode() b = DummyNode() a:add_child(b)\n"
				  "m = Matrix4() m:set_translation(Vector3(1, 2, 3))\n"
				  "a:set_local_matrix(m) b:set_local_matrix(m)\n"),
			OK);
	expect_cases({
			{ "global", "", "b:get_global_matrix():get_translation().z", "6" },
			{ "local", "", "b:get_local_matrix():get_translation().z", "3" },
			{ "global mode keeps place", "b:set_matrix_mode(Node.MATRIX_MODE_GLOBAL)",
					"b:get_matrix_mode() .. ' ' .. b:get_global_matrix():get_translation().z", "1 6" },
			{ "no pose", "", "b:has_pose_matrix()", "false" },
			{ "pose", "b:set_pose_matrix(m)", "b:has_pose_matrix() and b:get_pose_matrix():get_translation().x", "1" },
			{ "flags", "b:set_process_flags(Node.MODE_FLAG_GAME + Node.CALLBACK_FLAG_PHYSICS)", "b:get_process_flags()", "17" },
			{ "callback mode", "b:set_process_callback_mode(Node.CALLBACK_FLAG_POST)",
					"b:get_process_flags() .. ' ' .. b:get_process_callback_mode()", "33 32" },
	});
}

// A handler connected from a script hears the node enter and leave, and the
// loop's signal hands over the very userdata the script holds.
TEST_F(SceneScriptTest, SceneSignalsReachScriptHandlers) {
	make_scene();
	ASSERT_EQ(run("log = {}\n"
				  "o = {}\n"
				  "n = DummyNode()\n"
				  "n.event_signal:connect(o, function(self, e) table.insert(log, (self == o and 'o ' or '? ') .. e) end)\n"
				  "loop.node_enter_scene_signal:connect(o, function(self, node) entered = node end)\n"
				  "loop.node_exit_scene_signal:connect(o, function(self, node) left = node end)\n"
				  "root:add_child(n)\n"
				  "inside = n:is_inside_scene_tree()\n"
				  "root:remove_child(n)\n"),
			OK);
	expect_cases({
			{ "events", "", "table.concat(log, ',')", "o 0,o 4,o 5" },
			{ "inside", "", "inside", "true" },
			{ "entered is n", "", "rawequal(entered, n)", "true" },
			{ "left is n", "", "rawequal(left, n)", "true" },
			{ "outside", "", "n:is_inside_scene_tree()", "false" },
			{ "tree", "", "rawequal(loop:get_scene_tree(), root)", "true" },
			{ "tree type", "", "tolua.type(loop:get_scene_tree())", "SceneNode" },
			{ "physics", "", "tolua.type(loop:get_physics())", "Physics" },
	});
}

TEST_F(SceneScriptTest, TheLoopKeepsItsCurrentCamera) {
	make_scene();
	ASSERT_EQ(run("cam = CameraNode() root:add_child(cam) cam:set_as_current()\n"), OK);
	EXPECT_EQ(eval("rawequal(loop:get_current_camera(), cam)"), "true");
	ASSERT_EQ(run("other = CameraNode() root:add_child(other) loop:set_current_camera(other)\n"), OK);
	EXPECT_EQ(eval("rawequal(loop:get_current_camera(), other)"), "true");
	ASSERT_EQ(run("m = Matrix4() m:set_translation(Vector3(0, 0, 7)) other:set_projection_matrix(m)\n"), OK);
	EXPECT_EQ(eval("other:get_projection_matrix():get_translation().z"), "7");
}

TEST_F(SceneScriptTest, NodeTypesKeepWhatScriptsSet) {
	expect_cases({
			{ "mass", "r = RigidBodyNode() r:set_mass(3) r:set_friction(0.5) r:set_bounce(0.25)",
					"r:get_mass() .. ' ' .. r:get_friction() .. ' ' .. r:get_bounce()", "3 0.5 0.25" },
			{ "no volume", "r = RigidBodyNode()", "r:get_volume()", "nil" },
			{ "collision", "c = CollisionNode() c:set_friction(0.75) c:set_bounce(0.125)",
					"c:get_friction() .. ' ' .. c:get_bounce()", "0.75 0.125" },
			{ "no static body", "c = CollisionNode()", "c:get_static_body()", "nil" },
			{ "bones", "s = SkeletonNode() s:set_bone_count(2) s:set_bone_name(1, 'arm') s:set_bone_parent(1, 0)",
					"s:get_bone_count() .. ' ' .. s:get_bone_id('arm') .. ' ' .. s:get_bone_parent(1) .. ' ' .. s:get_bone_name(1)",
					"2 1 0 arm" },
			{ "bone enabled", "s = SkeletonNode() s:set_bone_count(1) s:set_bone_enabled(0, false)", "s:is_bone_enabled(0)", "false" },
			{ "time scale", "a = AnimationNode() a:set_time_scale(2)", "a:get_time_scale() .. ' ' .. tostring(a:is_active())", "2 false" },
			{ "no animations", "a = AnimationNode()", "a:get_animation_set()", "nil" },
			{ "visible", "m = MeshNode() m:set_visible(false)", "m:is_visible()", "false" },
			{ "no mesh", "m = MeshNode()", "m:get_mesh()", "nil" },
			{ "geometry", "m = MeshNode()", "tolua.type(m:get_visible_geometry())", "DVector<Face3>" },
			{ "instance", "s = SceneNode(true)", "s:is_scene_instance()", "true" },
			{ "no script", "s = SceneNode()", "s:get_script()", "nil" },
			{ "is a node", "s = SceneNode()", "s:get_type() .. ' ' .. tostring(s:is_type('Node'))", "SceneNode true" },
	});
}

TEST_F(SceneScriptTest, AnimationsAreBuiltAndReadFromScripts) {
	ASSERT_EQ(run("a = Animation()\n"
				  "walk = a:add_track('walk')\n"
				  "a:set_length(2) a:set_loop(true)\n"
				  "a:add_location_key(walk, 0, Vector3(0, 0, 0))\n"
				  "a:add_location_key(walk, 1, Vector3(2, 0, 0))\n"
				  "a:add_value_key(walk, 0.5, 'speed', Variant(3))\n"
				  "state = Animation.TrackState()\n"
				  "err = a:get_track_state(walk, 0.5, state)\n"
				  "vstate = Animation.ValueTrackState()\n"
				  "verr = a:get_value_track_state(walk, 1, 1, vstate)\n"
				  "set = AnimationSet()\n"
				  "set:add_animation('run', a)\n"
				  "set:add_blend_time('run', '*', 0.25)\n"),
			OK);
	expect_cases({
			{ "track", "", "walk .. ' ' .. a:get_track_count() .. ' ' .. a:get_track_name(0) .. ' ' .. a:get_track_index('walk')", "0 1 walk 0" },
			{ "loop", "", "tostring(a:has_loop()) .. ' ' .. a:get_length()", "true 2" },
			{ "state", "", "err .. ' ' .. tostring(state.has_location) .. ' ' .. state.location.x", "0 true 1" },
			{ "value frames", "", "a:get_value_frames_count(walk) .. ' ' .. a:get_value_offset(walk, 0)", "1 0.5" },
			{ "value", "", "a:get_value_frame(walk, 0).name .. ' ' .. a:get_value_frame(walk, 0).value:get_int()", "speed 3" },
			{ "value state", "", "verr .. ' ' .. tostring(vstate.has_frames) .. ' ' .. vstate.start_frame .. ' ' .. vstate.end_frame", "0 true 0 1" },
			{ "bad track", "", "a:get_track_state(7, 0, state)", "25" },
			{ "in the set", "", "rawequal(set:get_animation('run'), a)", "true" },
			{ "blend", "", "set:get_blend_time('run', 'idle')", "0.25" },
			{ "removed", "set:remove_animation('run')", "set:get_animation('run')", "nil" },
			{ "by property", "", "a:get('length'):get_real()", "2" },
	});
}

// A Lua node that refuses children named "bad" and passes the rest on to
// the node's own add_child. Like every script subclass it gets its handle
// slot, and runs its init, when it first goes to a handle (here its parent).
TEST_F(SceneScriptTest, ALuaNodeOverridesTheTreeOperations) {
	ASSERT_EQ(run("class('Picky', Lua__Node)\n"
				  "function Picky:add_child(c)\n"
				  "	if c:get_name() == 'bad' then return true end\n"
				  "	return self:Node__add_child(c)\n"
				  "end\n"
				  "function Picky:get_name() return 'picky' end\n"
				  "function Picky:init() inits = (inits or 0) + 1 end\n"
				  "p = Picky:new()\n"
				  "holder = DummyNode() holder:add_child(p)\n"
				  "good = DummyNode() good:set_name('good')\n"
				  "bad = DummyNode() bad:set_name('bad')\n"
				  "r1 = p:add_child(good) r2 = p:add_child(bad)\n"),
			OK);
	expect_cases({
			{ "results", "", "tostring(r1) .. ' ' .. tostring(r2)", "false true" },
			{ "kept", "", "p:get_child_count()", "1" },
			{ "path uses the override", "", "Node:get_node_path(good, holder)", "/picky/good" },
			{ "its first handle ran its init", "", "inits", "1" },
			{ "base name given by the holder", "", "p:Node__get_name()", "Node" },
	});
}

// A Lua node's predelete runs as its last handle goes. When the program
// ends, closing the state frees its parent, whose list of children lets go
// of the node in the parent's destructor, where a raised error would end the
// program: the error is printed and the state closes.
TEST_F(SceneScriptTest, ALuaNodeWhosePredeleteRaisesGoesWithItsParent) {
	ASSERT_EQ(run("class('Raiser', Lua__Node)\n"
				  "function Raiser:predelete() print('predelete ran') error('predelete failed') end\n"
				  "holder = DummyNode() holder:add_child(Raiser:new())\n"),
			OK);
	std::string output = output_of_close();
	EXPECT_EQ(count_of(output, "predelete ran"), 1) << output;
	EXPECT_NE(output.find("predelete failed"), std::string::npos) << output;
	EXPECT_NE(output.find("stack traceback:"), std::string::npos) << output;
}

// Lua objects that engine objects hold are finalized as the state closes,
// after Lua may have collected their signal handlers: the finalizers run
// and nothing raises.
TEST_F(SceneScriptTest, LuaObjectsTheEngineHoldsCloseQuietly) {
	ASSERT_EQ(run("class('Tell', Lua__Node)\n"
				  "function Tell:predelete() print('predelete ran') end\n"
				  "class('Clip', Lua__Animation)\n"
				  "function Clip:__finalize__() print('clip finalized') end\n"
				  "holder = DummyNode() holder:add_child(Tell:new())\n"
				  "set = AnimationSet() set:add_animation('a', Clip:new())\n"),
			OK);
	std::string output = output_of_close();
	EXPECT_EQ(count_of(output, "predelete ran"), 1) << output;
	EXPECT_EQ(count_of(output, "clip finalized"), 1) << output;
	EXPECT_EQ(output.find("deleted object"), std::string::npos) << output;
	EXPECT_EQ(output.find("stack traceback:"), std::string::npos) << output;
}

// Lua class nodes that a parent held and then let go: once the script
// drops them too, a full collection destroys them (each finalized once, its
// fields whole), as many as were made; and `delete` frees one the parent
// let go of as it frees one nothing held.
TEST_F(SceneScriptTest, LuaNodesTheEngineLetGoOfAreFreed) {
	ASSERT_EQ(run("class('Bullet', Lua__Node)\n"
				  "function Bullet:__parent_args__() end\n"
				  "function Bullet:__init__(n) self.n = n end\n"
				  "function Bullet:__finalize__() gone = gone + 1 sum = sum + self.n end\n"
				  "function full_collect() for i = 1, 8 do collectgarbage('collect') end end\n"
				  "gone, sum = 0, 0\n"
				  "holder = DummyNode()\n"),
			OK);
	struct Case {
		const char *name;
		const char *spawn_and_drop;
		const char *want; // gone, sum after a full collection
	};
	const Case cases[] = {
		{ "removed from the parent",
				"for i = 1, 1000 do local b = Bullet:new(i) holder:add_child(b) holder:remove_child(b) end", "1000 500500" },
		{ "the parent freed",
				"local p = DummyNode() for i = 1, 10 do p:add_child(Bullet:new(i)) end p = nil", "10 55" },
		{ "kept by the script after removal, then dropped",
				"kept = Bullet:new(7) holder:add_child(kept) holder:remove_child(kept) full_collect()\n"
				"assert(gone == 0 and kept.n == 7) kept = nil",
				"1 7" },
		{ "deleted after removal",
				"local b = Bullet:new(3) holder:add_child(b) holder:remove_child(b) b:delete()\n"
				"assert(gone == 1) dead = b",
				"1 3" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run("gone, sum = 0, 0"), OK);
		ReportRecorder recorder;
		ASSERT_EQ(run(std::string(c.spawn_and_drop) + "\nfull_collect()"), OK);
		EXPECT_EQ(eval("gone .. ' ' .. sum"), c.want);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{});
	}
	EXPECT_EQ(error_of("return dead.n"), "[string \"chunk\"]:2: attempt to use 'n' of a deleted object (Lua__Node)");
	// At the end, one the script keeps after its parent let go of it and one
	// a parent still holds: both finalized once, in whatever order Lua
	// collects the values, with nothing reported.
	ASSERT_EQ(run("gone, sum = 0, 0\n"
				  "loose = Bullet:new(1) holder:add_child(loose) holder:remove_child(loose)\n"
				  "holder:add_child(Bullet:new(2))\n"
				  "function Bullet:__finalize__() print('finalized ' .. self.n) end\n"),
			OK);
	ReportRecorder recorder;
	std::string output = output_of_close();
	EXPECT_EQ(count_of(output, "finalized 1"), 1) << output;
	EXPECT_EQ(count_of(output, "finalized 2"), 1) << output;
	EXPECT_EQ(output.find("stack traceback:"), std::string::npos) << output;
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{});
}

// A Lua class node made inside a coroutine belongs to the state, not to the
// coroutine: once the coroutine has ended and Lua has collected it, the
// engine's calls of the node's overrides run on the state's own stack, and
// the node is freed with its Lua value once the parent and the script let
// go of it.
TEST_F(SceneScriptTest, ALuaNodeMadeInACoroutineOutlivesTheCoroutine) {
	ASSERT_EQ(run("class('Guard', Lua__Node)\n"
				  "function Guard:get_name() return (coroutine.running() and 'coroutine ' or 'state ') .. self.hp end\n"
				  "function Guard:__finalize__() gone = gone + 1 end\n"
				  "gone = 0\n"
				  "holder = DummyNode()\n"
				  "co = coroutine.create(function() local g = Guard:new() g.hp = 5 holder:add_child(g) coroutine.yield() end)\n"
				  "coroutine.resume(co)\n"
				  "co = nil\n"
				  "for i = 1, 8 do collectgarbage('collect') end\n"),
			OK);
	lua_getglobal(L, "holder");
	Node *holder = static_cast<Node *>(tolua_tousertype(L, -1, nullptr));
	lua_pop(L, 1);
	ASSERT_NE(holder, nullptr);
	IRef<Node> guard = holder->get_child_by_index(0);
	ASSERT_FALSE(guard.is_null());
	EXPECT_EQ(utf8_of(guard->get_name()), "state 5");
	guard = IRef<Node>();
	ReportRecorder recorder;
	ASSERT_EQ(run("holder:remove_child(holder:get_child_by_index(0))\n"
				  "for i = 1, 8 do collectgarbage('collect') end\n"),
			OK);
	EXPECT_EQ(eval("gone"), "1");
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{});
}

// A Lua class node the engine holds keeps its Lua value while the script
// has dropped it: its fields and overrides stay through full collections,
// and the script gets the same value back from the parent. Held again after
// the script dropped it, it is kept again.
TEST_F(SceneScriptTest, ALuaNodeTheEngineHoldsKeepsItsLuaValue) {
	ASSERT_EQ(run("class('Enemy', Lua__Node)\n"
				  "function Enemy:get_name() return 'enemy ' .. self.hp end\n"
				  "function Enemy:__finalize__() gone = (gone or 0) + 1 end\n"
				  "function full_collect() for i = 1, 8 do collectgarbage('collect') end end\n"
				  "holder = DummyNode() other = DummyNode()\n"
				  "do local e = Enemy:new() e.hp = 5 holder:add_child(e) end\n"
				  "full_collect()\n"),
			OK);
	expect_cases({
			{ "fields kept", "", "holder:get_child_by_index(0).hp", "5" },
			{ "override still called", "", "holder:get_child_by_index(0):get_name()", "enemy 5" },
			{ "the same value back", "a = holder:get_child_by_index(0) full_collect()", "rawequal(a, holder:get_child_by_index(0))", "true" },
			{ "moved to another parent by a value the script then drops",
					"a = nil do local e = holder:get_child_by_index(0) holder:remove_child(e) other:add_child(e) end full_collect()",
					"tostring(gone) .. ' ' .. other:get_child_by_index(0).hp", "nil 5" },
			{ "delete refused while held", "e = other:get_child_by_index(0) e:delete()", "e.hp", "5" },
			{ "freed once let go", "other:remove_child(e) e = nil full_collect()", "gone .. ' ' .. other:get_child_count()", "1 0" },
	});
}

// A handler that runs while a Lua class node takes a child (the child's
// matrix event) and deletes that node: the node is busy with the child until
// add_child returns, so the delete is refused as for any node a handle
// holds, and the node keeps its child.
TEST_F(SceneScriptTest, ALuaNodeDeletedByAHandlerOfItsOwnAddChildStays) {
	ASSERT_EQ(run("class('Box', Lua__Node)\n"
				  "box = Box:new() box.hp = 3\n"
				  // held once and let go: only its own value holds it now
				  "holder = DummyNode() holder:add_child(box) holder:remove_child(box)\n"
				  "child = DummyNode()\n"
				  "child.event_signal:connect({}, function(self, e) if armed then box:delete() end end)\n"),
			OK);
	ReportRecorder recorder;
	ASSERT_EQ(run("armed = true refused = box:add_child(child) armed = false"), OK);
	EXPECT_EQ(eval("tostring(refused) .. ' ' .. box.hp .. ' ' .. box:get_child_count()"), "false 3 1");
	EXPECT_EQ(eval("rawequal(child:get_parent(), box)"), "true");
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "delete of an object that handles hold: the last handle deletes it" });
	// Once add_child has returned, the node is the script's to delete again.
	ASSERT_EQ(run("box:delete()"), OK);
	EXPECT_EQ(error_of("return box.hp"), "[string \"chunk\"]:2: attempt to use 'hp' of a deleted object (Lua__Node)");
	EXPECT_EQ(eval("tostring(child:get_parent())"), "nil");
}

TEST_F(SceneScriptTest, ALuaVisualNodeKeepsTheNodesGeometry) {
	// Made with new and then held by its parent, whose handle frees it.
	ASSERT_EQ(run("class('Shape', Lua__VisualNode)\n"
				  "s = Shape:new()\n"
				  "holder = DummyNode() holder:add_child(s)\n"),
			OK);
	EXPECT_EQ(eval("tolua.type(s:VisualNode__get_visible_geometry())"), "DVector<Face3>");
}

TEST_F(SceneScriptTest, BadCallsRaiseAndChangeNothing) {
	make_scene();
	ASSERT_EQ(run("n = DummyNode() n:set_name('n') c = CameraNode()"), OK);
	EXPECT_EQ(raised("n:add_child(3)"), "error in function 'add_child'.\n     argument #2 is 'number'; 'IRef<IObj>' expected.\n");
	EXPECT_EQ(raised("Node.get_name(nil)"), "invalid 'self' in function 'get_name'");
	EXPECT_EQ(raised("n:set_name('a', 'b')"), "error in function 'set_name'.\n     argument #3 is 'string'; '[no object]' expected.\n");
	EXPECT_EQ(raised("c:set_projection_matrix(Vector3())"),
			"error in function 'set_projection_matrix'.\n     argument #2 is 'Vector3'; 'const Matrix4' expected.\n");
	EXPECT_EQ(raised("loop:set_scene_tree('root')"),
			"error in function 'set_scene_tree'.\n     argument #2 is 'string'; 'IRef<IObj>' expected.\n");
	EXPECT_EQ(raised("n:get_child_by_index('x')"),
			"error in function 'get_child_by_index'.\n     argument #2 is 'string'; 'number' expected.\n");
	EXPECT_EQ(eval("n:get_name() .. ' ' .. n:get_child_count()"), "n 0");
	EXPECT_EQ(eval("rawequal(loop:get_scene_tree(), root)"), "true");
}

TEST_F(SceneScriptTest, PrimitiveRecordsHaveBoundedArrays) {
	ASSERT_EQ(run("p = PrimitiveListNode.Primitive()\n"
				  "p.uvs[7] = 0.5\n"
				  "p.vertices[0].x = 3\n"
				  "p.points = 1\n"),
			OK);
	expect_cases({
			{ "uv", "", "p.uvs[7]", "0.5" },
			{ "own vertex", "", "p.vertices[0].x", "3" },
			{ "colour", "p.colors[3] = Color(1, 2, 3, 4)", "p.colors[3].g", "2" },
			{ "no texture", "", "p.texture", "nil" },
	});
	for (const char *code : { "return p.uvs[8]", "return p.vertices[4]", "p.normals[-1] = Vector3()" }) {
		SCOPED_TRACE(code);
		EXPECT_EQ(raised(code), "array indexing out of range.");
	}
	EXPECT_EQ(raised("return p.vertices['a']"), "invalid type in array indexing.\n     value is 'string'; 'number' expected.\n");
	EXPECT_EQ(raised("p.vertices[1] = 7"), "invalid type in variable assignment.\n     value is 'number'; 'Vector3' expected.\n");
	EXPECT_EQ(eval("p.vertices[1].x"), "0");

	ASSERT_EQ(run("list = PrimitiveListNode()\n"
				  "list:add_primitive(p) list:add_primitive(p)\n"
				  "geometry = list:get_local_AABB()\n"
				  "list:clear_primitive_list()\n"),
			OK);
	EXPECT_EQ(eval("geometry.pos.x"), "3");
	EXPECT_EQ(eval("list:get_local_AABB().size.x"), "0");
}

// A Lua class on the FPS rig takes over its step and still moves the
// camera through the rig's own; an init it defines is never called.
TEST_F(SceneScriptTest, ALuaCameraRigStepsThroughTheRigsOwnProcess) {
	make_scene();
	ASSERT_EQ(run("class('Rig', Lua__CameraFPSNode)\n"
				  "steps = 0 frames = 0\n"
				  "function Rig:process(d) steps = steps + 1 self:CameraFPSNode__process(d) end\n"
				  "function Rig:init() init_called = true end\n"
				  "rig = Rig:new()\n"
				  "root:add_child(rig)\n"
				  "cam = rig:get_camera()\n"
				  "loop.frame_process_signal:connect({}, function() frames = frames + 1 end)\n"
				  "loop:set_process_flags(Node.MODE_FLAG_GAME)\n"),
			OK);
	SceneMainLoop::get_singleton()->iteration(0.1f);
	ASSERT_EQ(run("before = cam:get_global_matrix():get_translation() rig:set_speed(100) rig:rotate(0, 1.5)"), OK);
	SceneMainLoop::get_singleton()->iteration(0.1f);
	SceneMainLoop::get_singleton()->iteration(0.1f);
	expect_cases({
			{ "stepped once per frame", "", "frames > 0 and steps == frames", "true" },
			{ "no init", "", "init_called", "nil" },
			{ "camera", "", "tolua.type(cam)", "CameraNode" },
			{ "moved", "after = cam:get_global_matrix():get_translation()", "(after - before):length() > 0.5", "true" },
	});
}

TEST_F(SceneScriptTest, RigsRoomsAndSplinesKeepWhatScriptsSet) {
	expect_cases({
			{ "follow", "f = CameraFollowNode() f:set_max_distance(9) f:set_min_distance(2) f:set_up_vector(Vector3(0, 0, 1))",
					"f:get_max_distance() .. ' ' .. f:get_min_distance() .. ' ' .. f:get_up_vector().z", "9 2 1" },
			{ "follow camera", "f = CameraFollowNode()", "tolua.type(f:get_camera())", "CameraNode" },
			{ "fps", "r = CameraFPSNode() r:set_speed(3) r:set_max_distance(10) r:set_distance(4)",
					"r:get_speed() .. ' ' .. r:get_distance()", "3 4" },
			{ "room", "room = RoomNode()", "room:get_type() .. ' ' .. tostring(room:is_type('VisualNode'))", "RoomNode true" },
			{ "spline", "s = SplineNode()", "tolua.type(s:get_spline())", "Spline" },
	});
}

// The scene fixture with a renderer whose indexer draws what the current
// camera sees, made before any node enters the scene. It goes after the
// loop and the state, whose nodes leave its indexer, and before the slot
// owner, which holds the resources it made.
class SceneDrawScriptTest : public SceneScriptTest {
protected:
	IndexingRenderer *renderer = nullptr;

	void SetUp() override {
		SceneScriptTest::SetUp();
		renderer = new IndexingRenderer;
	}
	void TearDown() override {
		if (SceneMainLoop::get_singleton())
			pool_delete(SceneMainLoop::get_singleton());
		lua_close(L);
		L = nullptr;
		delete renderer;
		SceneScriptTest::TearDown();
	}
	int primitives_of(int p_points) const {
		std::string call = "render_primitive(" + std::to_string(p_points) + ",";
		int count = 0;
		for (const std::string &c : renderer->calls)
			count += c.compare(0, call.size(), call) == 0;
		return count;
	}
};

// A Lua class on the particle node watches its drawing and draws the
// particles through the node's own draw, when the current camera renders.
TEST_F(SceneDrawScriptTest, ALuaParticleNodeDrawsThroughTheNodesOwnDraw) {
	make_scene();
	ASSERT_EQ(run("class('Sparks', Lua__ParticleSystemNode)\n"
				  "drawn = 0\n"
				  "function Sparks:draw(data)\n"
				  "	drawn = drawn + 1 data_type = tolua.type(data)\n"
				  "	self:ParticleSystemNode__draw(data)\n"
				  "end\n"
				  "sparks = Sparks:new()\n"
				  "root:add_child(sparks)\n"
				  "sparks:_set('systems/0/life', Variant(0))\n"
				  "sparks:_process_callback(0.5)\n"
				  "cam = CameraNode()\n"
				  "root:add_child(cam)\n"
				  "m = Matrix4() m:set_lookat(Vector3(0, 0, 20), Vector3(0, 0, 0), Vector3(0, 1, 0))\n"
				  "cam:set_global_matrix(m)\n"
				  "cam:set_as_current()\n"),
			OK);
	EXPECT_EQ(eval("rawequal(loop:get_current_camera(), cam)"), "true");
	renderer->calls.clear();
	ASSERT_EQ(run("cam:render()"), OK);
	expect_cases({
			{ "drawn once", "", "drawn", "1" },
			{ "data", "", "data_type", "const SpatialRenderData" },
	});
	// Ten a second for half a second, each a quad.
	EXPECT_EQ(primitives_of(4), 5);
}

TEST_F(SceneScriptTest, AParticleNodeKeepsWhatScriptsSet) {
	ASSERT_EQ(run("p = ParticleSystemNode()\n"
				  "p:_set('max_particles', Variant(12))\n"
				  "p:_set('descriptors_number', Variant(2))\n"
				  "p:_set('systems/1/speed_max', Variant(7.5))\n"
				  "max = Variant() p:_get('max_particles', max)\n"
				  "speed = Variant() p:_get('systems/1/speed_max', speed)\n"
				  "missing = Variant() p:_get('systems/5/speed_max', missing)\n"
				  "list = List_IAPI__PropertyInfo_() p:_get_property_list(list)\n"
				  "hint = IAPI.PropertyHint() p:_get_property_hint('systems/0/texture', hint)\n"),
			OK);
	expect_cases({
			{ "pool", "", "max:get_int()", "12" },
			{ "descriptor", "", "speed:get_real()", "7.5" },
			{ "no such descriptor", "", "missing:get_type()", "0" },
			{ "listed", "", "list:size() > 2", "true" },
			{ "static volume", "", "p:get_static_volume().size:length()", "0" },
			{ "records", "", "tolua.type(Particle) .. ' ' .. tolua.type(ParticleSystem) .. ' ' .. tolua.type(ParticleSetting)",
					"class Particle class ParticleSystem class ParticleSetting" },
	});
	EXPECT_EQ(raised("p:_set(3)"), "error in function '_set'.\n     argument #3 is '[no object]'; 'const Variant' expected.\n");
	EXPECT_EQ(raised("ParticleSystemNode._process_callback(nil, 1)"), "invalid 'self' in function '_process_callback'");
}

// The importer answers nil for what it cannot read and refuses what is no
// path.
TEST_F(SceneScriptTest, TheImporterReadsOnlyDocumentsAtPaths) {
	expect_cases({
			{ "no animation", "", "Collada:import_animation('/nonexistent/walk.dae')", "nil" },
			{ "no scene", "", "Collada:import_scene('/nonexistent/room.dae')", "nil" },
			{ "no scene below a root", "r = SceneNode()", "Collada:import_scene('/nonexistent/room.dae', r)", "nil" },
	});
	EXPECT_EQ(raised("Collada:import_animation({})"), "error in function 'import_animation'.\n     argument #2 is 'table'; 'string' expected.\n");
	// The overload without a root is tried last, and answers.
	EXPECT_EQ(raised("Collada:import_scene('a.dae', 3)"), "error in function 'import_scene'.\n     argument #3 is 'number'; '[no object]' expected.\n");
}
