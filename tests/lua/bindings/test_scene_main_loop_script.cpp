#include <gtest/gtest.h>

#include "os/keyboard.h"
#include "scene/main/scene_main_loop.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/support/report_recorder.h"

#include <string>

// Main loops written in Lua: a class derived from the script subclass
// Lua__SceneMainLoop fills in the hooks, and the engine's own iteration,
// draw and the rest call into them.

class SceneLoopScriptTest : public SceneLoopTest {
protected:
	static InputEvent key(int p_key) {
		InputEvent event;
		event.type = InputEvent::KEY;
		event.key.scancode = Uint16(p_key);
		event.key.pressed = true;
		return event;
	}
};

TEST_F(SceneLoopScriptTest, TheEngineLoopCallsTheScriptsHooks) {
	ASSERT_EQ(run("class('TestLoop', Lua__SceneMainLoop)\n"
				  "log = {}\n"
				  "function TestLoop:init_user() table.insert(log, 'init') end\n"
				  "function TestLoop:event_user(e)\n"
				  "	table.insert(log, 'event ' .. e.type .. ' ' .. e.key.scancode .. ' ' .. tostring(e.key.pressed))\n"
				  "end\n"
				  "function TestLoop:iteration_user(t)\n"
				  "	table.insert(log, string.format('iteration %.4f', t))\n"
				  "	return #log > 4\n"
				  "end\n"
				  "function TestLoop:draw_user() table.insert(log, 'draw') end\n"
				  "function TestLoop:request_quit_user() table.insert(log, 'quit') end\n"
				  "function TestLoop:finish_user() table.insert(log, 'finish') end\n"
				  "loop = TestLoop:new()\n"),
			OK);
	ASSERT_NE(SceneMainLoop::get_singleton(), nullptr);

	// Called from Lua, as the frame loop runs inside the main script.
	ASSERT_EQ(run("loop:init()\n"
				  "e = InputEvent() e.type = InputEvent.KEY e.key.scancode = KEY_a e.key.pressed = true\n"
				  "loop:event(e)\n"
				  "answers = { loop:iteration(0.01) }\n" // no step due: no hook
				  "table.insert(answers, loop:iteration(0.03))\n"
				  "loop:draw()\n"
				  "loop:request_quit()\n"
				  "table.insert(answers, loop:iteration(0.04))\n"
				  "loop:finish()\n"),
			OK);
	EXPECT_EQ(eval("tostring(answers[1]) .. tostring(answers[2]) .. tostring(answers[3])"), "falsefalsetrue");
	EXPECT_EQ(eval("table.concat(log, ', ')"), "init, event 1 46 true, iteration 0.0333, draw, quit, iteration 0.0333, finish");

	// The base calls reach the engine's own hooks, which do nothing.
	EXPECT_EQ(eval("loop:SceneMainLoop__iteration_user(1)"), "false");
	EXPECT_EQ(run("loop:SceneMainLoop__draw_user() loop:SceneMainLoop__event_user(InputEvent())"), OK);
}

TEST_F(SceneLoopScriptTest, ScriptsDriveTheLoopThroughItsBoundOperations) {
	ASSERT_EQ(run("class('CountingLoop', Lua__SceneMainLoop)\n"
				  "function CountingLoop:iteration_user(t) self.steps = (self.steps or 0) + 1 return true end\n"
				  "loop = CountingLoop:new()\n"
				  "frames = {}\n"
				  "holder = { on_frame = function(self, t) table.insert(frames, string.format('%.4f', t)) end }\n"
				  "loop.frame_process_signal:connect(holder, 'on_frame')\n"
				  "loop:set_process_flags(1)\n"
				  "quiet = loop:iteration(0.01)\n"
				  "ended = loop:iteration(0.1)\n"),
			OK);
	EXPECT_EQ(eval("quiet"), "false");
	EXPECT_EQ(eval("ended"), "true");
	EXPECT_EQ(eval("loop.steps"), "1");
	EXPECT_EQ(eval("table.concat(frames, ',')"), "0.1000");
	EXPECT_EQ(eval("loop:get_process_flags()"), "1");
	EXPECT_EQ(eval("SceneMainLoop:get_singleton() ~= nil"), "true");
	EXPECT_EQ(SceneMainLoop::get_singleton()->get_process_flags(), 1);
}

// The script that made its loop deletes it: the loop's __finalize__ still
// reaches the loop, its Lua fields and its engine members, nothing raises,
// and the loop gives up the singleton.
TEST_F(SceneLoopScriptTest, ALoopDeletedByItsScriptIsFinalizedWhole) {
	ASSERT_EQ(run("class('ClosingLoop', Lua__SceneMainLoop)\n"
				  "function ClosingLoop:__finalize__() closed = self.name .. ' ' .. self:get_process_flags() end\n"
				  "loop = ClosingLoop:new()\n"
				  "loop.name = 'main'\n"
				  "loop:set_process_flags(1)\n"),
			OK);
	EXPECT_EQ(output_of("loop:delete()"), "");
	EXPECT_EQ(eval("closed"), "main 1");
	EXPECT_EQ(SceneMainLoop::get_singleton(), nullptr);
}

// A loop driven by hand is deleted from a hook that its own iteration runs:
// the iteration goes on with the loop's queue, signals and world once the
// hook returns, so the delete is refused with a report, the iteration ends
// whole, the loop iterates again, and a delete after the iteration frees it.
TEST_F(SceneLoopScriptTest, ALoopDeletedFromItsOwnIterationStaysUntilTheIterationEnds) {
	ASSERT_EQ(run("class('WreckingLoop', Lua__SceneMainLoop)\n"
				  "function WreckingLoop:wreck(hook)\n"
				  "	if hook ~= target then return end\n"
				  "	wrecks = wrecks + 1\n"
				  "	self:delete()\n"
				  "	after = self:get_process_flags()\n"
				  "end\n"
				  "function WreckingLoop:event_user(e) self:wreck('event_user') end\n"
				  "function WreckingLoop:iteration_user(t) self:wreck('iteration_user') return false end\n"
				  "holder = {\n"
				  "	frame = function(h, t) loop:wreck('frame_process_signal') end,\n"
				  "	physics = function(h, t) loop:wreck('physics_process_signal') end,\n"
				  "	post = function(h, t) loop:wreck('post_frame_process_signal') end,\n"
				  "}\n"
				  "class('WreckingBody', Lua__RigidBody)\n"
				  "function WreckingBody:notify_contact(other, point, normal) loop:wreck('notify_contact') end\n"),
			OK);
	const char *hooks[] = { "event_user", "frame_process_signal", "physics_process_signal", "post_frame_process_signal", "iteration_user", "notify_contact" };
	for (const char *hook : hooks) {
		SCOPED_TRACE(hook);
		ReportRecorder recorder;
		ASSERT_EQ(run(std::string("target = '") + hook + "' wrecks = 0 after = nil\n" +
					  "loop = WreckingLoop:new()\n"
					  "loop:set_process_flags(1)\n"
					  "loop.frame_process_signal:connect(holder, 'frame')\n"
					  "loop.physics_process_signal:connect(holder, 'physics')\n"
					  "loop.post_frame_process_signal:connect(holder, 'post')\n"
					  "floor = StaticBody(SphereVolume(1))\n"
					  "rock = WreckingBody:new(SphereVolume(1), 1)\n"
					  "m = Matrix4() m:set_translation(Vector3(0, 1.5, 0)) rock:set_transform(m)\n"
					  "loop:get_physics():register_body(floor)\n"
					  "loop:get_physics():register_body(rock)\n"
					  "loop:event(InputEvent())\n"
					  "loop:iteration(1 / 30 + 0.001)\n"
					  "loop:event(InputEvent())\n"
					  "loop:iteration(1 / 30 + 0.001)\n"),
				OK);
		// Every hook asks in both iterations, but the rock only touches the
		// floor once.
		size_t wrecks = std::stoul(eval("wrecks"));
		EXPECT_EQ(wrecks, std::string(hook) == "notify_contact" ? 1u : 2u);
		EXPECT_EQ(eval("after"), "1");
		EXPECT_EQ(recorder.count(), wrecks) << ::testing::PrintToString(recorder.messages());
		EXPECT_TRUE(recorder.has("delete of a main loop in the middle of its own iteration: the loop stays")) << ::testing::PrintToString(recorder.messages());
		ASSERT_NE(SceneMainLoop::get_singleton(), nullptr);
		ASSERT_EQ(run("rock:delete() rock = nil floor = nil loop:delete() loop = nil collectgarbage()"), OK);
		EXPECT_EQ(SceneMainLoop::get_singleton(), nullptr);
		EXPECT_EQ(recorder.count(), wrecks) << ::testing::PrintToString(recorder.messages());
	}
}

TEST_F(SceneLoopScriptTest, APlainSceneMainLoopNeverCallsItsLuaMethods) {
	// Only the script subclass routes hooks into Lua: a class derived from
	// the engine class itself gets its fields, and the engine's hooks.
	ASSERT_EQ(run("class('PlainLoop', SceneMainLoop)\n"
				  "function PlainLoop:iteration_user(t) ran = true return true end\n"
				  "loop = PlainLoop:new()\n"
				  "loop.name = 'plain'\n"
				  "answer = loop:iteration(1.0)\n"),
			OK);
	EXPECT_EQ(eval("answer"), "false");
	EXPECT_EQ(eval("ran"), "nil");
	EXPECT_EQ(eval("loop.name"), "plain");
}

TEST_F(SceneLoopScriptTest, InputRecordsAndKeyNamesReachScripts) {
	expect_cases({
		{ "a new record is cleared", "e = InputEvent()\n", "e.type .. ',' .. e.key.scancode .. ',' .. tostring(e.mouse_button.doubleclick)", "0,0,false" },
		{ "its members are written in place", "e = InputEvent() e.type = InputEvent.MOUSE_BUTTON e.mouse_button.x = -5\n",
				"e.type .. ',' .. e.mouse_button.x", "3,-5" },
		{ "modifiers compare by their four flags",
				"a = InputModifierStatus() b = InputModifierStatus() b.shift = true\n", "tostring(a == b) .. ',' .. tostring(a == InputModifierStatus())", "false,true" },
		{ "key names carry their modifiers", "",
				"Keyboard:get_code_name(KEY_DELETE + KEY_MASK_META + KEY_MASK_ALT)", "Alt + Meta + Delete" },
		{ "a translator maps codes back to keys", "t = KeycodeTranslator() t:add_code(7, KEY_F1)\n", "t:get_code(7)", "195" },
		{ "a video mode's aspect", "m = VideoMode(800, 600)\n", "string.format('%.3f,%s,%s', m:get_aspect(), tostring(m.fullscreen), tostring(m.resizable))",
				"1.333,false,true" },
		{ "without a window driver there is no main object", "made = Main:create()\n", "tostring(made)", "nil" },
	});
}
