// Script values whose engine object went, whoever freed it (a script's
// delete, Lua collecting what it owned, a container, a window, the last
// handle) and in whatever order: each use raises a script error naming the
// value's type, never a read of freed memory; holders of a plain pointer to
// such an object report and refuse from then on.
#include <gtest/gtest.h>

#include <algorithm>

#include "fileio/iapi_data.h"
#include "game/map_data.h"
#include "lua/bindings/gui_signal_timer.h"
#include "tests/gui/support/gui_test_text.h"
#include "tests/lua/bindings/gui_script_test_support.h"
#include "tests/support/report_recorder.h"
#include "types/iapi/iref.h"

#include <tolua++.h>

namespace {

// The GUI fixture's painter, fake timer service and skin are also the
// script's (`painter`, `timer`, `skin`), so that a script can make and
// delete a root window of its own.
class DeadReferenceTest : public GuiScriptTest {
protected:
	void SetUp() override {
		GuiScriptTest::SetUp();
		tolua_pushusertype(L, timer, "GUI::Timer");
		lua_setglobal(L, "timer");
		tolua_pushusertype(L, skin, "GUI::Skin");
		lua_setglobal(L, "skin");
	}

	struct UseCase {
		const char *name;
		const char *script; // sets up and frees; must not raise
		const char *use; // must raise `want`
		const char *want;
	};
	void expect_raised(std::initializer_list<UseCase> p_cases) {
		for (const UseCase &c : p_cases) {
			SCOPED_TRACE(c.name);
			ASSERT_EQ(run(c.script), OK);
			EXPECT_EQ(raised(c.use), c.want);
			// Lua lets go of everything the case made, dead values too.
			ASSERT_EQ(run("collectgarbage('collect')"), OK);
		}
	}
};

// A root window of the script's own (`w`) with a box (`box`) as its root
// frame and a button (`b`) in the box.
const char window_with_button[] = "w = GUI.Window:new(painter, timer, skin)\n"
								  "box = GUI.VBoxContainer:new()\n"
								  "w:set_root_frame(box)\n"
								  "b = GUI.Button:new('x')\n"
								  "box:add_frame(b)\n";

TEST_F(DeadReferenceTest, FramesFreedByTheirHoldersAreDead) {
	std::string build = window_with_button;
	expect_raised({
			{ "the window goes", (build + "w:delete()").c_str(), "b:set_text('y')", "attempt to use 'set_text' of a deleted object (GUI::Button)" },
			{ "the container goes", (build + "box:delete() w:delete()").c_str(), "return b:get_text()", "attempt to use 'get_text' of a deleted object (GUI::Button)" },
			{ "the container, then the window", (build + "box:delete() w:delete()").c_str(), "return box:get_minimum_size()",
					"attempt to use 'get_minimum_size' of a deleted object (GUI::VBoxContainer)" },
			{ "the child, then its container", (build + "b:delete() box:delete() w:delete()").c_str(), "return b:get_text()",
					"attempt to use 'get_text' of a deleted object (GUI::Button)" },
			{ "the window itself", (build + "w:delete()").c_str(), "w:set_size(GUI.Point(5, 5))",
					"attempt to use 'set_size' of a deleted object (GUI::Window)" },
			{ "a button Lua owned, collected between", (build + "local mine = GUI.Button('z') box:add_frame(mine) kept = mine\n"
																"collectgarbage('collect') w:delete() collectgarbage('collect')")
																	.c_str(),
					"return kept:get_text()", "attempt to use 'get_text' of a deleted object (GUI::Button)" },
			{ "a field of the frame", (build + "b.tag = 1 w:delete()").c_str(), "b.tag = 2", "attempt to use 'tag' of a deleted object (GUI::Button)" },
			{ "the element the container gave", (build + "e = box:add_frame(GUI.Label('l')) w:delete()").c_str(), "e:set_rect(GUI.Rect())",
					"attempt to use 'set_rect' of a deleted object (GUI::Container::Element)" },
			{ "a dead frame as an argument", (build + "w:delete()").c_str(), "GUI.VBoxContainer():add_frame(b)",
					"error in function 'add_frame'.\n     argument #2 is 'GUI::Button (deleted object)'; 'GUI::Frame' expected.\n" },
	});
}

// Every kind of container, made as Lua's own or not, dies with the window
// that holds it as its root frame.
TEST_F(DeadReferenceTest, ContainersFreedByTheirWindowAreDead) {
	const char *const kinds[][2] = { { "GUI.VBoxContainer", "GUI::VBoxContainer" }, { "GUI.HBoxContainer", "GUI::HBoxContainer" },
		{ "GUI.FixedContainer", "GUI::FixedContainer" }, { "GUI.GridContainer", "GUI::GridContainer" }, { "GUI.CenterContainer", "GUI::CenterContainer" },
		{ "GUI.StackContainer", "GUI::StackContainer" }, { "GUI.ScrollContainer", "GUI::ScrollContainer" } };
	for (const auto &kind : kinds) {
		for (const char *make : { "(", ":new(" }) {
			const std::string maker = std::string(kind[0]) + make + (std::string(kind[0]) == "GUI.GridContainer" ? "2)" : ")");
			const std::string window = std::string("GUI.Window") + make + "painter, timer, skin)";
			SCOPED_TRACE(maker);
			ASSERT_EQ(run("w = " + window + " c = " + maker + " w:set_root_frame(c) w:delete() collectgarbage('collect')"), OK);
			EXPECT_EQ(raised("c:get_minimum_size()"), std::string("attempt to use 'get_minimum_size' of a deleted object (") + kind[1] + ")");
			ASSERT_EQ(run("collectgarbage('collect')"), OK);
		}
	}
}

// A deleted_signal handler deletes something while the engine destroys a
// frame or window: the window that holds the frame, the frame's parent or
// sibling, the frame itself. Whatever it deletes goes once; a delete of what
// is already being destroyed is refused with a report; and what is left
// stays usable.
TEST_F(DeadReferenceTest, DeletesFromADeletedSignalHandlerFreeEachObjectOnce) {
	// `w` holds `box`, which holds `b` and then `c`; `h` keeps the handlers.
	const std::string build = std::string(window_with_button) + "c = GUI.Button:new('c')\n"
																"box:add_frame(c)\n"
																"h = {}\n";
	const std::string repeated = "delete of an object that is being destroyed: it is destroyed once";
	struct Case {
		const char *name;
		const char *script;
		std::vector<std::string> reports;
		const char *use; // raises this
		const char *want;
	};
	const Case cases[] = {
		{ "the root frame's handler deletes the window", "h.f = function() w:delete() end box.deleted_signal:connect(h, h.f) box:delete()", {},
				"w:get_root_frame()", "attempt to use 'get_root_frame' of a deleted object (GUI::Window)" },
		{ "a child's handler deletes the window while its container goes", "h.f = function() w:delete() end b.deleted_signal:connect(h, h.f) box:delete()",
				{}, "c:get_text()", "attempt to use 'get_text' of a deleted object (GUI::Button)" },
		{ "a child's handler deletes the window while it alone goes", "h.f = function() w:delete() end b.deleted_signal:connect(h, h.f) b:delete()", {},
				"box:get_minimum_size()", "attempt to use 'get_minimum_size' of a deleted object (GUI::VBoxContainer)" },
		// Whichever child goes first deletes the other, whose handler then
		// meets the first one being destroyed.
		{ "a child's handler deletes its sibling",
				"h.f = function() c:delete() end h.g = function() b:delete() end\n"
				"b.deleted_signal:connect(h, h.f) c.deleted_signal:connect(h, h.g) box:delete()",
				{ repeated }, "c:get_text()", "attempt to use 'get_text' of a deleted object (GUI::Button)" },
		{ "a child's handler deletes its container", "h.f = function() box:delete() end b.deleted_signal:connect(h, h.f) w:delete()", { repeated },
				"box:get_minimum_size()", "attempt to use 'get_minimum_size' of a deleted object (GUI::VBoxContainer)" },
		{ "a frame's handler deletes the frame", "h.f = function() b:delete() end b.deleted_signal:connect(h, h.f) w:delete()", { repeated },
				"b:get_text()", "attempt to use 'get_text' of a deleted object (GUI::Button)" },
		{ "a frame's handler deletes its window while the window goes", "h.f = function() w:delete() end b.deleted_signal:connect(h, h.f) w:delete()",
				{ repeated }, "w:get_root_frame()", "attempt to use 'get_root_frame' of a deleted object (GUI::Window)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(build), OK);
		{
			ReportRecorder recorder;
			ASSERT_EQ(run(c.script), OK);
			EXPECT_EQ(recorder.messages(), c.reports);
		}
		EXPECT_EQ(raised(c.use), c.want);
		// What was not deleted still works, and goes with the rest.
		ASSERT_EQ(run("if not pcall(function() w:get_root_frame() end) then return end\n"
					  "w:set_size(GUI.Point(50, 50)) w:check_for_updates() w:delete()"),
				OK);
		ASSERT_EQ(run("h = nil collectgarbage('collect')"), OK);
	}

	// A script subclass's finalizer is such a handler too, run first of all.
	const Case finalizers[] = {
		{ "a root frame's finalizer deletes the window", "mine = Mine:new() w2:set_root_frame(mine) h.f = function() w2:delete() end mine:delete()", {},
				"w2:get_root_frame()", "attempt to use 'get_root_frame' of a deleted object (GUI::Window)" },
		{ "a child's finalizer deletes the window while its container goes",
				"mine = Mine:new() box2 = GUI.VBoxContainer:new() w2:set_root_frame(box2) box2:add_frame(mine) box2:add_frame(GUI.HBoxContainer:new())\n"
				"h.f = function() w2:delete() end box2:delete()",
				{}, "w2:get_root_frame()", "attempt to use 'get_root_frame' of a deleted object (GUI::Window)" },
		{ "a child's finalizer deletes its container", "mine = Mine:new() box2 = GUI.VBoxContainer:new() w2:set_root_frame(box2) box2:add_frame(mine)\n"
				"h.f = function() box2:delete() end mine:delete()",
				{}, "box2:get_minimum_size()", "attempt to use 'get_minimum_size' of a deleted object (GUI::VBoxContainer)" },
		{ "a frame's finalizer deletes the frame", "mine = Mine:new() w2:set_root_frame(mine) h.f = function() mine:delete() end w2:delete()", { repeated },
				"mine:get_minimum_size()", "attempt to use 'get_minimum_size' of a deleted object (GUI::Lua__VBoxContainer)" },
	};
	ASSERT_EQ(run("class('Mine', GUI.Lua__VBoxContainer)\n"
				  "function Mine:__finalize__() if h and h.f then h.f() end end\n"),
			OK);
	for (const Case &c : finalizers) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run("h = {} w2 = GUI.Window:new(painter, timer, skin)"), OK);
		{
			ReportRecorder recorder;
			ASSERT_EQ(run(c.script), OK);
			EXPECT_EQ(recorder.messages(), c.reports);
		}
		EXPECT_EQ(raised(c.use), c.want);
		ASSERT_EQ(run("h = nil if pcall(function() w2:get_root_frame() end) then w2:delete() end collectgarbage('collect')"), OK);
	}

	// A handler met while a child window goes deletes the root window: that
	// waits for the child's end, which goes on with its parents.
	ASSERT_EQ(run(build + "cw = GUI.Window(w, GUI.Window.MODE_NORMAL, GUI.Window.SIZE_NORMAL)\n"
						  "inner = GUI.VBoxContainer:new()\n"
						  "cw:set_root_frame(inner)\n"
						  "h.f = function() w:delete() end inner.deleted_signal:connect(h, h.f)\n"),
			OK);
	{
		ReportRecorder recorder;
		ASSERT_EQ(run("cw:delete()"), OK);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "delete of a window while a window inside it is being destroyed: the window stays" }));
	}
	EXPECT_EQ(raised("cw:get_root_frame()"), "attempt to use 'get_root_frame' of a deleted object (GUI::Window)");
	ASSERT_EQ(run("b:set_text('still here') w:check_for_updates() w:delete() h = nil collectgarbage('collect')"), OK);
}

// A deleted_signal handler meets what is left of the objects being
// destroyed: the frame part of the frame going, the container part of the
// container whose children go, the window part of a dialog whose frames
// go. What is left answers; a method of a part already gone raises instead
// of reading freed memory; and each value dies under the type it had.
TEST_F(DeadReferenceTest, ADeletedSignalHandlerMeetsOnlyWhatIsLeftOfTheObjectsGoing) {
	struct Case {
		const char *name;
		const char *script; // `h.f` is connected to `frame`'s deleted_signal, `free` ends it
		const char *left; // answers in the handler
		const char *gone; // raises `refused` in the handler
		const char *refused;
		const char *dead; // what `gone` raises afterwards
	};
	const Case cases[] = {
		{ "a line edit's own handler", "frame = GUI.LineEdit:new() frame:set_text('kept') box:add_frame(frame) free = function() box:delete() end",
				"frame:get_type()", "frame:get_text()", 
				"attempt to use 'get_text' of a GUI::LineEdit being destroyed: only its GUI::Frame part is left", "attempt to use 'get_text' of a deleted object (GUI::LineEdit)" },
		{ "a method the frame leaves to the widget", "frame = GUI.Button:new('b') box:add_frame(frame) free = function() frame:delete() end",
				"frame:is_visible()", "frame:get_minimum_size()", 
				"attempt to use 'get_minimum_size' of an object being destroyed: only its GUI::Frame part is left, which leaves it to the parts that are gone", "attempt to use 'get_minimum_size' of a deleted object (GUI::Button)" },
		{ "a child's handler while its box goes", "frame = GUI.Button:new('b') box:add_frame(frame) free = function() box:delete() end",
				"box:get_minimum_size()", "box:set_separation(3)", 
				"attempt to use 'set_separation' of a GUI::VBoxContainer being destroyed: only its GUI::Container part is left", "attempt to use 'set_separation' of a deleted object (GUI::VBoxContainer)" },
		{ "a handler of a dialog's button while the dialog goes",
				"q = GUI.QuestionInputDialog:new(w) frame = q:add_button(1, 'yes') free = function() q:delete() end", "q:get_size()",
				"q:add_button(2, 'no')", 
				"attempt to use 'add_button' of a GUI::QuestionInputDialog being destroyed: only its GUI::Window part is left", "attempt to use 'add_button' of a deleted object (GUI::QuestionInputDialog)" },
		{ "a script subclass's own handler", "class('MyButton', GUI.Lua__Button) function MyButton:label() return 'mine' end\n"
											 "frame = MyButton:new('b', -1) box:add_frame(frame) free = function() box:delete() end",
				"frame.never_set == nil and frame:label()", "frame:get_text()", 
				"attempt to use 'get_text' of a GUI::Lua__Button being destroyed: only its GUI::Frame part is left", "attempt to use 'get_text' of a deleted object (GUI::Lua__Button)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run("w = GUI.Window:new(painter, timer, skin) box = GUI.VBoxContainer:new() w:set_root_frame(box)\n"), OK);
		ASSERT_EQ(run(c.script), OK);
		ASSERT_EQ(run(std::string("h = {} h.f = function()\n"
								  "  h.left = { pcall(function() return ") +
							  c.left +
							  " end) }\n"
							  "  h.gone = { pcall(function() return " +
							  c.gone +
							  " end) }\n"
							  "end\n"
							  "frame.deleted_signal:connect(h, h.f) free()"),
				OK);
		EXPECT_EQ(run("assert(h.left[1], h.left[2]) assert(h.left[2] ~= nil)"), OK);
		EXPECT_EQ(raised("assert(not h.gone[1], 'it answered') error(h.gone[2], 0)"), c.refused);
		EXPECT_EQ(raised(std::string("return ") + c.gone), c.dead);
		ASSERT_EQ(run("if pcall(function() w:get_root_frame() end) then w:delete() end h = nil collectgarbage('collect')"), OK);
	}
}

// A script subclass's instance is finalized while its object is still whole,
// then its value dies with the object.
TEST_F(DeadReferenceTest, ALuaFrameFreedByItsContainerIsFinalizedThenDead) {
	ASSERT_EQ(run(std::string(window_with_button) + "class('Mine', GUI.Lua__Button)\n"
													"function Mine:__finalize__() finalized = self:get_text() end\n"
													"mine = Mine:new('mine', -1)\n"
													"box:add_frame(mine)\n"
													"w:delete()\n"),
			OK);
	EXPECT_EQ(global_string("finalized"), "mine");
	EXPECT_EQ(raised("mine:get_text()"), "attempt to use 'get_text' of a deleted object (GUI::Lua__Button)");
}

// Values that point into an object (its signal fields, fields of a value
// type, an array field and its elements) die with it, however it went.
TEST_F(DeadReferenceTest, ValuesInsideAnObjectDieWithIt) {
	std::string build = window_with_button;
	expect_raised({
			{ "a signal of a deleted button", "b = GUI.Button:new('x') sig = b.pressed_signal b:delete() collectgarbage()",
					"sig:connect({}, function() end)", "attempt to use 'connect' of a deleted object (Signal<Method>)" },
			{ "a signal of a collected button", "sig = GUI.Button('x').hover_signal collectgarbage('collect')", "sig:connect({}, function() end)",
					"attempt to use 'connect' of a deleted object (Signal<Method1<bool> >)" },
			{ "a signal kept alone, its container freed", (build + "local c = GUI.Button('c') box:add_frame(c) sig = c.pressed_signal c = nil\n"
																		"collectgarbage('collect') box:delete() w:delete()")
																			.c_str(),
					"sig:connect({}, function() end)", "attempt to use 'connect' of a deleted object (Signal<Method>)" },
			{ "a signal of the window", (build + "sig = w.frame_signal w:delete()").c_str(), "sig:disconnect(1)",
					"attempt to use 'disconnect' of a deleted object (Signal<>)" },
			{ "a vector in a collected box", "local r = Rect3(Vector3(1, 2, 3), Vector3(4, 5, 6)) p = r.pos r = nil collectgarbage('collect')", "return p.x",
					"attempt to use 'x' of a deleted object (Vector3)" },
			{ "a field of a field", "local e = GUI.Container.Element() p = e.rect.size e:delete()", "return p.x + 1",
					"attempt to use 'x' of a deleted object (GUI::Point)" },
			{ "an array of a collected face", "local f = Face3(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)) vs = f.vertex f = nil collectgarbage('collect')",
					"return vs[0]", "attempt to use the array 'vertex' of a deleted object (Face3)" },
			{ "an element of that array", "local f = Face3(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)) v = f.vertex[1] f:delete()", "return v.y",
					"attempt to use 'y' of a deleted object (Vector3)" },
	});
}

// A value of a field lives on its own collection without taking its object
// along, even one at the object's own address.
TEST_F(DeadReferenceTest, CollectingAFieldsValueLeavesItsObject) {
	ASSERT_EQ(run("r = Rect3(Vector3(1, 2, 3), Vector3(4, 5, 6))\n"
				  "do local p = r.pos end\n"
				  "collectgarbage('collect') collectgarbage('collect')\n"),
			OK);
	EXPECT_EQ(eval("r.pos.x + r.size.z"), "7");
}

// The engine frees an object whose value a script holds without a handle:
// its last handle goes.
TEST_F(DeadReferenceTest, AnObjectFreedByItsLastHandleIsDead) {
	IAPIData *data = pool_new(IAPIData);
	tolua_pushusertype(L, data, "IAPIData");
	lua_setglobal(L, "d");
	{
		IObjRef handle(data);
		EXPECT_EQ(eval("d:get_type()"), "IAPIData");
	}
	EXPECT_EQ(raised("return d:get_type()"), "attempt to use 'get_type' of a deleted object (IAPIData)");
}

// The script timer whose window went first: its calls report, it is off the
// service, and its own end, collected or deleted, changes nothing more.
TEST_F(DeadReferenceTest, ATimerWhoseWindowWentReportsAndLeavesTheService) {
	struct End {
		const char *make;
		const char *end;
	};
	const End ends[] = {
		{ "st = GUI.SignalTimer:new(w, 10)\n", "st:delete()" },
		{ "st = GUI.SignalTimer(w, 10)\n", "st = nil collectgarbage('collect')" },
	};
	for (const End &end : ends) {
		SCOPED_TRACE(end.end);
		int running = timer->active_count();
		ASSERT_EQ(run(std::string("ticks = 0\n"
								  "w = GUI.Window:new(painter, timer, skin)\n") +
							  end.make +
					  "owner = {}\n"
					  "st.timeout_signal:connect(owner, function() ticks = ticks + 1 end)\n"
					  "collectgarbage('collect')\n"
					  "w:delete()\n"),
				OK);
		EXPECT_EQ(timer->active_count(), running);
		timer->advance(100);
		EXPECT_EQ(global_number("ticks"), 0);
		{
			ReportRecorder recorder;
			EXPECT_EQ(eval("st:get_interval()"), "-1");
			ASSERT_EQ(run("st:change_timer_interval(5)"), OK);
			EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !window ' failed. returned: -1", "Condition ' !window ' failed." }));
		}
		size_t removed = timer->removed.size();
		ReportRecorder recorder;
		ASSERT_EQ(run(end.end), OK);
		EXPECT_TRUE(recorder.messages().empty());
		EXPECT_EQ(timer->removed.size(), removed);
	}
}

// The timer on a child window, and that window freed by its parent's end.
TEST_F(DeadReferenceTest, ATimerOnAChildWindowStopsWithTheTree) {
	int running = timer->active_count();
	ASSERT_EQ(run("w = GUI.Window:new(painter, timer, skin)\n"
				  "child = GUI.Window:new(w, GUI.Window.MODE_NORMAL, GUI.Window.SIZE_NORMAL)\n"
				  "st = GUI.SignalTimer(child, 10)\n"
				  "w:delete()\n"),
			OK);
	EXPECT_EQ(timer->active_count(), running);
	EXPECT_EQ(raised("child:raise()"), "attempt to use 'raise' of a deleted object (GUI::Window)");
	ReportRecorder recorder;
	EXPECT_EQ(eval("st:get_interval()"), "-1");
	EXPECT_EQ(recorder.messages().size(), 1u);
}

// A root window's painter, timer and skin are used for its whole life:
// whether the script lets a bridge go first - a local that Lua collects, a
// clean-up that deletes it before the window - the window goes on working
// with it, and the bridge goes once the window has gone.
const char lua_timer_class[] = "class('ScriptTimer', GUI.Lua__Timer)\n"
							   "function ScriptTimer:create_timer(m, i) return 1 end\n"
							   "function ScriptTimer:remove_timer(id) removed = id end\n"
							   "function ScriptTimer:get_interval(id) return 10 end\n"
							   "function ScriptTimer:change_timer_interval(id, i) end\n"
							   "function ScriptTimer:get_tick_ms() return 0 end\n"
							   "function ScriptTimer:__finalize__() timer_gone = true end\n";

TEST_F(DeadReferenceTest, AWindowsPainterTimerAndSkinWaitForIt) {
	// Made as locals that Lua owns and collects while the window lives.
	ASSERT_EQ(run("do\n"
				  "  local own_skin = GUI.Skin() own_skin:set_default()\n"
				  "  w = GUI.Window:new(painter, GUI_Timer(), own_skin)\n"
				  "end\n"
				  "box = GUI.VBoxContainer:new() w:set_root_frame(box)\n"
				  "b = GUI.Button:new('x') box:add_frame(b)\n"
				  "collectgarbage('collect') collectgarbage('collect')\n"
				  "w:set_size(GUI.Point(200, 100)) w:check_for_updates()\n"
				  "w:mouse_motion(GUI.Point(5, 5), GUI.Point(1, 1), 0)\n"
				  "size = b:get_assigned_size()\n"
				  "w:delete() collectgarbage('collect')\n"),
			OK);
	EXPECT_EQ(eval("size.x > 0"), "true");

	// Deleted first: reported, and the timer, a script subclass, still
	// answers the window until the window goes, then goes with its value.
	ASSERT_EQ(run(std::string(lua_timer_class) + "st = ScriptTimer:new()\n"
												"w = GUI.Window:new(painter, st, skin)\n"
												"w:set_root_frame(GUI.VBoxContainer:new())\n"),
			OK);
	{
		ReportRecorder recorder;
		ASSERT_EQ(run("st:delete()"), OK);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "delete of a painter, timer or skin that a window uses: it goes when the last such window has gone" }));
	}
	EXPECT_EQ(eval("st:get_tick_ms()"), "0");
	EXPECT_TRUE(global_nil("timer_gone"));
	ASSERT_EQ(run("w:check_for_updates() w:delete()"), OK);
	EXPECT_EQ(eval("timer_gone"), "true");
	EXPECT_EQ(raised("st:get_tick_ms()"), "attempt to use 'get_tick_ms' of a deleted object (GUI::Lua__Timer)");

	// Two windows on one skin: it waits for the second.
	ASSERT_EQ(run("shared = GUI.Skin:new() shared:set_default()\n"
				  "w1 = GUI.Window:new(painter, timer, shared) w2 = GUI.Window(painter, timer, shared)\n"
				  "w2:set_root_frame(GUI.VBoxContainer:new())\n"
				  "shared:delete() w1:delete()\n"
				  "w2:set_size(GUI.Point(50, 50)) w2:check_for_updates()\n"),
			OK);
	EXPECT_EQ(eval("shared:get_stylebox_count() > 0"), "true");
	ASSERT_EQ(run("w2 = nil collectgarbage('collect')"), OK);
	EXPECT_EQ(raised("shared:get_stylebox_count()"), "attempt to use 'get_stylebox_count' of a deleted object (GUI::Skin)");
}

// A script timer deleted after its window, then a new one, which the pools
// may well place at the first one's address: the engine's calls reach the
// new instance's own methods, whatever the old one left behind.
TEST_F(DeadReferenceTest, ATimerMadeWhereADeletedOneWasAnswersForItself) {
	ASSERT_EQ(run(lua_timer_class), OK);
	for (int round = 0; round < 3; round++) {
		SCOPED_TRACE(round);
		ASSERT_EQ(run("st = ScriptTimer:new()\n"
					  "w = GUI.Window:new(painter, st, skin)\n"
					  "w:set_root_frame(GUI.VBoxContainer:new())\n"
					  "w:check_for_updates()\n"
					  "w:delete() st:delete()\n"),
				OK);
		EXPECT_EQ(raised("st:get_tick_ms()"), "attempt to use 'get_tick_ms' of a deleted object (GUI::Lua__Timer)");
	}
}

// A script timer service whose remove_timer is missing or raises. The toolkit
// stops timers as it destroys what runs them (the window's tooltip timer, a
// script timer on the window), where a raised error would end the program:
// the error is reported, the window goes all the same and the script goes on.
TEST_F(DeadReferenceTest, AScriptTimerThatCannotStopATimerLetsTheWindowGo) {
	struct Case {
		const char *name;
		const char *remove_timer; // the Lua class's, if any
		const char *end;
	};
	const Case cases[] = {
		{ "none, the window deleted", "", "w:delete()" },
		{ "none, the window collected", "", "w = nil collectgarbage('collect')" },
		{ "raising, the window deleted", "function T:remove_timer(id) stops = stops + 1 error('cannot stop') end\n", "w:delete()" },
		{ "raising, the window collected", "function T:remove_timer(id) stops = stops + 1 error('cannot stop') end\n", "w = nil collectgarbage('collect')" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string("class('T', GUI.Lua__Timer)\n"
								  "function T:create_timer(m, i) return 7 end\n"
								  "function T:get_interval(id) return 10 end\n"
								  "function T:get_tick_ms() return 0 end\n") +
							  c.remove_timer +
							  "stops = 0\n"
							  "st = T:new()\n"
							  "w = GUI.Window(painter, st, skin)\n"
							  "t = GUI.SignalTimer(w, 10)\n"),
				OK);
		ReportRecorder recorder;
		Error code = ERR_BUG;
		std::string output = run_output(c.end, &code);
		ASSERT_EQ(code, OK);
		if (*c.remove_timer) {
			EXPECT_TRUE(recorder.messages().empty());
			EXPECT_EQ(count_of(output, "cannot stop"), 2) << output;
			EXPECT_EQ(global_number("stops"), 2);
		} else {
			const std::string missing = "pure-virtual method GUI::Timer::remove_timer not implemented.";
			EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ missing, missing }));
		}
		// The script timer left the window, and the service is the script's
		// still.
		EXPECT_EQ(eval("t:get_interval()"), "-1");
		EXPECT_EQ(eval("st:get_tick_ms()"), "0");
		ASSERT_EQ(run("t = nil w = nil collectgarbage('collect') st:delete()"), OK);
		EXPECT_EQ(raised("st:get_tick_ms()"), "attempt to use 'get_tick_ms' of a deleted object (GUI::Lua__Timer)");
	}
}

// The same window left to the end of the program: closing the state
// destroys it, whatever its timer service's script still has.
TEST_F(DeadReferenceTest, AWindowOnAScriptTimerThatCannotStopATimerEndsWithTheState) {
	ASSERT_EQ(run("class('T', GUI.Lua__Timer)\n"
				  "function T:create_timer(m, i) return 7 end\n"
				  "function T:remove_timer(id) error('cannot stop') end\n"
				  "st = T:new()\n"
				  "w = GUI.Window(painter, st, skin)\n"
				  "t = GUI.SignalTimer(w, 10)\n"
				  "st:delete()\n"), // waits for the window
			OK);
	ReportRecorder recorder;
	lua_close(L);
	L = nullptr;
}

// The map data deleted under the map that reads it: whatever the order and
// however it went, the map reports and the script goes on.
TEST_F(DeadReferenceTest, AMapWhoseDataWentReports) {
	struct Case {
		const char *name;
		const char *script;
	};
	const Case cases[] = {
		{ "deleted after being set", "d = Corvelle.MapData() m = Corvelle.Map(2, 2, 1, 2, 2) m:set_map_data(d) d:delete()" },
		{ "the singleton the map took, collected", "local d = Corvelle.MapData() m = Corvelle.Map(2, 2, 1, 2, 2) d = nil collectgarbage('collect')" },
		{ "deleted before the map was made", "d = Corvelle.MapData() d:delete() m = Corvelle.Map(2, 2, 1, 2, 2)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		{
			ReportRecorder quiet; // a MapData without a renderer has no floor texture
			ASSERT_EQ(run(c.script), OK);
		}
		ReportRecorder recorder;
		ASSERT_EQ(run("local cell = Corvelle.Cell() cell.floor_theme = 0\n"
					  "m:get_floor(0):set_cell(0, 0, cell)\n"
					  "index = m:get('cp_index')\n"
					  "m = nil collectgarbage('collect')\n"),
				OK);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !map_data ' failed. returned: \"\"" });
		EXPECT_EQ(Corvelle::MapData::get_singleton(), nullptr);
	}
}

} // namespace

// A window Lua owns is also its parent window's. A handler that collects
// while a window goes may meet either: the child whose destruction began,
// or the parent whose child is going. Each is destroyed once, the parent
// after its child, however the child went.
TEST_F(DeadReferenceTest, AWindowCollectedWhileAWindowInsideItGoesIsDestroyedOnce) {
	// `pw` is a parent window and `cw` its child, both Lua's; each has a
	// root frame the script keeps (`pf`, `cf`); `cf` going collects.
	const char build[] = "h = {}\n"
						 "pw = GUI.Window(painter, timer, skin)\n"
						 "pf = GUI.VBoxContainer:new() pw:set_root_frame(pf)\n"
						 "cw = GUI.Window(pw, GUI.Window.MODE_NORMAL, GUI.Window.SIZE_NORMAL)\n"
						 "cf = GUI.VBoxContainer:new() cw:set_root_frame(cf)\n"
						 "h.f = function() collectgarbage('collect') h.ran = true end cf.deleted_signal:connect(h, h.f)\n";
	struct Case {
		const char *name;
		const char *script;
	};
	const Case cases[] = {
		{ "the child is deleted, its parent unreachable", "pw = nil cw:delete()" },
		{ "the child is collected, and its parent", "pw = nil cw = nil collectgarbage('collect')" },
		{ "the parent is deleted, its child unreachable", "cw = nil pw:delete()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string(build) + c.script), OK);
		EXPECT_EQ(eval("h.ran"), "true");
		EXPECT_EQ(raised("cf:get_minimum_size()"), "attempt to use 'get_minimum_size' of a deleted object (GUI::VBoxContainer)");
		// The parent went too, once its child had.
		EXPECT_EQ(raised("pf:get_minimum_size()"), "attempt to use 'get_minimum_size' of a deleted object (GUI::VBoxContainer)");
		ASSERT_EQ(run("h = nil collectgarbage('collect')"), OK);
	}

	// Closing the state finalizes both, the child first.
	ASSERT_EQ(run(std::string(build) + "pw, cw = nil, nil"), OK);
	lua_close(L);
	L = nullptr;
}

// The links of a frame in a window's tree to its window and its parent are
// the holders' to set. A script that calls the methods they use to undo them
// is refused, and the tree stays as its holders made it: the window's end
// frees it, and a frame that no holder took stays the script's.
TEST_F(DeadReferenceTest, AScriptCannotChangeTheLinksOfAFrameTree) {
	const std::string window_refused = "set_window: a frame leaves the window that holds its tree only when one of them ends; nothing changes";
	const std::string parent_refused = "set_parent: a frame's parent is the container that holds it (add_frame); nothing changes";
	const std::string notice_refused = "frame_deleted_notify of a frame that is not being destroyed: the window keeps it";
	struct Case {
		const char *name;
		const char *script;
		std::string report;
	};
	const Case cases[] = {
		{ "the window told that its live root frame went", "w:frame_deleted_notify(box)", notice_refused },
		{ "a container made to forget its window", "box:set_window(nil)", window_refused },
		{ "a frame made to forget its window", "b:set_window(nil)", window_refused },
		{ "a frame made to forget its container", "b:set_parent(nil)", parent_refused },
		{ "a loose frame given a container", "loose:set_parent(box)", parent_refused },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string(window_with_button) + "loose = GUI.Button:new('loose')"), OK);
		{
			ReportRecorder recorder;
			ASSERT_EQ(run(c.script), OK);
			EXPECT_EQ(gui_messages(recorder), std::vector<std::string>{ c.report });
		}
		EXPECT_EQ(eval("box:get_window() == w and b:get_window() == w and b:get_parent() == box"), "true");
		EXPECT_EQ(eval("loose:get_window() == nil and loose:get_parent() == nil"), "true");
		// Frames and window go, each once, whichever way.
		ASSERT_EQ(run("b:delete() w:delete() loose:set_text('still mine') loose:delete()"), OK);
		EXPECT_EQ(raised("box:get_minimum_size()"), "attempt to use 'get_minimum_size' of a deleted object (GUI::VBoxContainer)");
		ASSERT_EQ(run("collectgarbage('collect')"), OK);
	}
}

// A window a script gives a frame outside the window's tree (set_window on
// a frame no holder took) holds nothing that ends the frame with it: the
// frame forgets the window, and its skin, when the window ends, and a frame
// that joins another window's tree leaves the window it was given.
TEST_F(DeadReferenceTest, AFrameGivenAWindowOutsideItsTreeForgetsItWhenTheWindowEnds) {
	const std::string other = "s2 = GUI.Skin() w2 = GUI.Window(painter, timer, s2) w2:set_root_frame(GUI.VBoxContainer())\n"
							  "loose = GUI.Button:new('loose')\n";
	struct Case {
		const char *name;
		const char *script;
		const char *window; // of loose, afterwards
	};
	const Case cases[] = {
		{ "the window ends", "loose:set_window(w2) w2:delete() s2:delete()", "nil" },
		{ "the frame leaves it, then the window ends", "loose:set_window(w2) loose:set_window(nil) w2:delete() s2:delete()", "nil" },
		{ "the frame joins another window's tree, then the window ends", "loose:set_window(w2) box:add_frame(loose) w2:delete() s2:delete()", "w" },
		{ "a container with the frame joins another window's tree",
				"local c = GUI.VBoxContainer:new() c:add_frame(loose) loose:set_window(w2) box:add_frame(c) w2:delete() s2:delete()", "w" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string(window_with_button) + other + c.script), OK);
		EXPECT_EQ(eval(std::string("loose:get_window() == ") + c.window), "true");
		// The frame measures, draws and goes as any other.
		ASSERT_EQ(run("loose:set_text('longer text') loose:get_minimum_size() loose:update() w:check_for_updates()\n"
					  "w:set_focus(loose) w:mouse_motion(GUI.Point(5, 25), GUI.Point(1, 1), 0)\n"
					  "loose:delete() w:mouse_motion(GUI.Point(6, 26), GUI.Point(1, 1), 0) w:check_for_updates() w:delete()\n"),
				OK);
		ASSERT_EQ(run("collectgarbage('collect')"), OK);
	}
}

// Hiding a frame, or the window it is in, takes the focus from it, and the
// handler of that (a line edit's lost_focus_signal) may free the frame or
// the window: the hide ends there.
TEST_F(DeadReferenceTest, AHideWhoseFocusHandlerFreesTheFrameOrItsWindowEndsThere) {
	const std::string handler = "H = {} function H:gone() victim:delete() end\n";
	struct Case {
		const char *name;
		const char *script;
	};
	const Case cases[] = {
		{ "the frame hidden frees itself",
				"e = GUI.LineEdit:new('x') box:add_frame(e) e:get_focus() e.lost_focus_signal:connect(H, 'gone')\n"
				"victim = e e:hide()\n" },
		{ "the window hidden is freed",
				"cw = GUI.Window:new(w, GUI.Window.MODE_NORMAL, GUI.Window.SIZE_NORMAL) cb = GUI.VBoxContainer:new() cw:set_root_frame(cb)\n"
				"e = GUI.LineEdit:new('x') cb:add_frame(e) e:get_focus() e.lost_focus_signal:connect(H, 'gone')\n"
				"victim = cw cw:hide()\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string(window_with_button) + handler + c.script), OK);
		EXPECT_NE(raised("victim:is_visible()").find("of a deleted object"), std::string::npos);
		ASSERT_EQ(run("w:check_for_updates() w:delete() collectgarbage('collect')"), OK);
	}
}

// A widget whose editors or menus are child windows of its window (a list,
// a tree, a combo box, a menu box) may be given that window outside the
// window's tree: the window frees them when it ends, and the widget forgets
// them then (it freed them again as it went) and makes others in the next
// window it joins; a combo box keeps its entries.
TEST_F(DeadReferenceTest, AWidgetGivenAWindowOutsideItsTreeLosesItsPopupsWithIt) {
	const std::string other = "s2 = GUI.Skin() w2 = GUI.Window:new(painter, timer, s2) w2:set_root_frame(GUI.VBoxContainer())\n"
							  "loose = GUI.FixedContainer:new() loose:set_window(w2)\n";
	struct Case {
		const char *name;
		const char *make;
		const char *kept; // true afterwards
	};
	const Case cases[] = {
		{ "a list", "x = GUI.List:new() x:add_string('a') x:set_editable(true)", "x:get_string(0) == 'a'" },
		{ "a tree", "x = GUI.Tree:new(1) x:create_item():set_text(0, 'a')", "x:get_root_item():get_text(0) == 'a'" },
		{ "a combo box", "x = GUI.ComboBox:new() x:add_string('a') x:add_string('b') x:select(1)",
				"x:get_size() == 2 and x:get_string(1) == 'b' and x:get_selected() == 1" },
		{ "a menu box", "x = GUI.MenuBox:new('m', -1) x:add_item('a')", "x:get_window() == nil" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string(window_with_button) + other + c.make + "\n"
					  "loose:add_frame(x, GUI.Point(0, 0), GUI.Point(60, 60))\n"
					  "w2:delete() s2:delete()\n"),
				OK);
		EXPECT_EQ(eval("x:get_window() == nil"), "true");
		EXPECT_EQ(eval(c.kept), "true");
		// In the next window the widget works as any other, and goes with it.
		ASSERT_EQ(run("box:add_frame(loose) w:check_for_updates()\n"
					  "x:get_focus() w:key(0, KEY_RETURN, true, false, 0) w:check_for_updates()\n"
					  "loose:delete() w:check_for_updates() w:delete()\n"),
				OK);
		ASSERT_EQ(run("collectgarbage('collect')"), OK);
	}
}

// The holders make the links whatever a script subclass's override of
// set_window, set_parent or get_parent does: a frame whose overrides drop
// them still leaves its container and its window when it goes, and one
// that answers no parent is still refused by a second container.
TEST_F(DeadReferenceTest, OverridesOfTheTreeLinksCannotUnlinkAFrame) {
	ASSERT_EQ(run(std::string(window_with_button) + "class('Mine', GUI.Lua__Button)\n"
													"function Mine:set_window(w) end\n"
													"function Mine:set_parent(p) end\n"
													"function Mine:get_parent() return nil end\n"
													"m = Mine:new('m', -1) box:add_frame(m)\n"),
			OK);
	EXPECT_EQ(eval("m:get_window() == w and GUI.Frame.get_parent(m) == nil"), "true");
	{
		ReportRecorder recorder;
		ASSERT_EQ(run("GUI.VBoxContainer():add_frame(m)"), OK);
		EXPECT_EQ(gui_messages(recorder), std::vector<std::string>{ "Child already has a parent!" });
	}
	ASSERT_EQ(run("w:check_for_updates() w:set_focus(m) m:delete() w:check_for_updates() w:mouse_motion(GUI.Point(5, 25), GUI.Point(1, 1), 0)\n"
				  "w:delete()"),
			OK);
	EXPECT_EQ(raised("b:get_text()"), "attempt to use 'get_text' of a deleted object (GUI::Button)");
}

// The element a container gives for a child is the container's: a script
// reads it and sets its rect, but a write of its links or a delete is
// refused, and the container's list stays whole. An element the script made
// itself is its own, fields and all.
TEST_F(DeadReferenceTest, AnElementAContainerListsKeepsItsLinks) {
	struct Case {
		const char *name;
		const char *script;
		const char *report;
	};
	const Case cases[] = {
		{ "a delete", "e:delete()", "delete of an element a container lists: it goes when its frame leaves the container" },
		{ "a write of its frame", "e.frame = b", "write to 'frame' of an element a container lists: the container keeps it as it is" },
		{ "a write of next", "e.next = nil", "write to 'next' of an element a container lists: the container keeps it as it is" },
		{ "a write of prev", "e.prev = e", "write to 'prev' of an element a container lists: the container keeps it as it is" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string(window_with_button) + "l = GUI.Label('l') e = box:add_frame(l) e:set_rect(GUI.Rect())"), OK);
		{
			ReportRecorder recorder;
			ASSERT_EQ(run(c.script), OK);
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		}
		EXPECT_EQ(eval("e.frame == l and e.prev == nil and e.next.frame == b and e.next.prev == e"), "true");
		ASSERT_EQ(run("w:check_for_updates() l:delete() w:check_for_updates() w:delete() collectgarbage('collect')"), OK);
	}

	// The script's own element.
	ASSERT_EQ(run("mine = GUI.Container.Element() mine.frame = GUI.Label:new('x') mine.next = GUI.Container.Element:new()\n"
				  "mine.frame:delete() mine.next:delete() mine:delete()"),
			OK);
}

// A widget made of others keeps pointers to its parts and frees them with
// itself: a script that reaches a part (a getter, a container's children)
// and deletes it is refused with a report, and the widget goes on whole.
// Frames the script puts into a widget stay the script's to delete.
TEST_F(DeadReferenceTest, APartOfAWidgetGoesOnlyWithTheWidget) {
	struct Case {
		const char *name;
		const char *script; // makes `x`, deletes a part, uses `x`
	};
	const Case cases[] = {
		{ "a spin box's line edit", "x = GUI.SpinBox() box:add_frame(x) x:get_line_edit():delete() x:get_range():set(3)" },
		{ "a spin box's range", "x = GUI.SpinBox() box:add_frame(x) x:get_range():delete() x:get_line_edit():set_text('4')" },
		{ "a combo box's line edit", "x = GUI.ComboBox() box:add_frame(x) x:get_line_edit():delete() x:add_string('a')" },
		{ "a tab box's tabs", "x = GUI.TabBox() box:add_frame(x) x:add_frame('a', GUI.Label('l')) x:get_tabs():delete() x:add_frame('b', GUI.Label('m'))" },
		{ "a window box's title row", "x = GUI.WindowBox('title', true) box:add_frame(x) x:get_top_hb():delete()" },
		{ "a frame in a window box's title row", "x = GUI.WindowBox('title', true) box:add_frame(x) x:get_top_hb():first_child():get():delete()" },
		{ "a margin group's label row", "x = GUI.MarginGroup('label') box:add_frame(x) x:get_label_hb():delete() x:set_label_text('other')" },
		{ "a scroll box's bar", "x = GUI.ScrollBox(true) box:add_frame(x) x:get_h_scrollbar():delete() x:get_h_range():set(3)" },
		{ "a scroll box's container", "x = GUI.ScrollBox(true) box:add_frame(x) x:get_scroll_container():delete() x:get_h_range():set(3)" },
		{ "a scroll container's range", "x = GUI.ScrollBox(true) box:add_frame(x) x:get_v_range():delete() x:get_v_range():set(1)" },
		{ "a list box's list", "x = GUI.ListBox() box:add_frame(x) x:get_list():delete() x:get_list():add_string('a')" },
		{ "a slider's range", "x = GUI.HSlider() box:add_frame(x) x:get_range():delete() x:get_range():set(1)" },
		{ "a message box's button", "x = GUI.MessageBox(w) x:get_ok_button():delete() x:show('hello')" },
		{ "a message box's window box", "x = GUI.MessageBox(w) x:get_window_box():delete() x:show('hello')" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		{
			ReportRecorder recorder;
			ASSERT_EQ(run(std::string(window_with_button) + c.script), OK);
			// (The fixture's skin has no fonts: the GUI reports each text it
			// measures.)
			std::vector<std::string> messages = recorder.messages();
			EXPECT_EQ(std::count(messages.begin(), messages.end(), "delete of a part of a widget: it goes with the widget"), 1);
		}
		ASSERT_EQ(run("w:check_for_updates() w:delete() collectgarbage('collect')"), OK);
	}

	// What a script puts into a widget is its own.
	ASSERT_EQ(run(std::string(window_with_button) + "x = GUI.MarginGroup('label') box:add_frame(x) mine = GUI.Label:new('mine') x:add_frame(mine)\n"
													"mine:delete() w:check_for_updates() w:delete()"),
			OK);
}

// A range a widget shows without owning it (set_range with p_own false)
// stays the script's: deleted or collected, it leaves the widget with no
// range, which then shows nothing and takes no keys until given another.
TEST_F(DeadReferenceTest, AWidgetShowsNoRangeOnceARangeItDoesNotOwnWent) {
	struct Case {
		const char *name;
		const char *script; // makes `x` with the range `r`
		const char *use; // after r went
	};
	const Case cases[] = {
		{ "a slider", "x = GUI.HSlider() box:add_frame(x) x:set_range(r, false)", "return x:get_range() == nil" },
		{ "a spin box", "x = GUI.SpinBox() box:add_frame(x) x:set_range(r, false)", "x:get_line_edit():set_text('3') return true" },
		{ "an arrow button", "x = GUI.ArrowButton(0) box:add_frame(x) x:set_range(r)", "return true" },
		{ "a value label", "x = GUI.ValueLabel() box:add_frame(x) x:set_range(r)", "return true" },
		{ "a tree cell", "x = GUI.Tree() box:add_frame(x) local i = x:create_item() i:set_cell_mode(0, GUI.CELL_MODE_RANGE) i:set_range(0, r, false) item = i",
				"return item:get_range(0) == nil" },
	};
	for (const Case &c : cases) {
		for (const char *end : { "r:delete()", "r = nil collectgarbage('collect')" }) {
			SCOPED_TRACE(std::string(c.name) + ", " + end);
			ASSERT_EQ(run(std::string(window_with_button) + "r = GUI.Range() r:config(0, 10, 5, 1)\n" + c.script), OK);
			ASSERT_EQ(run(std::string("w:check_for_updates() ") + end), OK);
			EXPECT_EQ(eval(std::string("(function() ") + c.use + " end)()"), "true");
			ASSERT_EQ(run("w:check_for_updates() w:key(0, KEY_RIGHT, true, false, 0) w:redraw_all() w:delete() item = nil collectgarbage('collect')"), OK);
		}
	}
}

// The items of a tree are the tree's: when it frees one a script holds (on
// clear, with the item's parent, with the tree), the script's value dies.
TEST_F(DeadReferenceTest, ATreeItemFreedByItsTreeIsDead) {
	const std::string build = std::string(window_with_button) + "t = GUI.Tree() box:add_frame(t) r = t:create_item() c = t:create_item(r) c:set_text(0, 'c')\n"
																"w:check_for_updates()\n";
	struct Case {
		const char *name;
		const char *script;
		const char *use;
		const char *want;
	};
	const Case cases[] = {
		{ "the tree is cleared", "t:clear()", "c:set_text(0, 'x')", "attempt to use 'set_text' of a deleted object (GUI::TreeItem)" },
		{ "the tree is deleted", "t:delete()", "return r:get_text(0)", "attempt to use 'get_text' of a deleted object (GUI::TreeItem)" },
		{ "the window goes", "w:delete()", "return c:get_text(0)", "attempt to use 'get_text' of a deleted object (GUI::TreeItem)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(build + c.script), OK);
		EXPECT_EQ(raised(c.use), c.want);
		ASSERT_EQ(run("pcall(function() w:delete() end) collectgarbage('collect')"), OK);
	}
}

// A list's iterators and the elements they reach, and a table's entries, are
// addresses inside the container: each dies when the container frees that
// memory, whichever way the script has it freed.
TEST_F(DeadReferenceTest, ValuesIntoAListOrTableDieWithWhatTheyPointInto) {
	const std::string ints = "l = List_int_() l:push_back(1) l:push_back(2)\n";
	const std::string variants = "lv = List_Variant_() lv:push_back(Variant('a')) lv:push_back(Variant('b'))\n";
	const std::string table = "t = Table_String_Variant_() t:set('a', Variant('hello')) t:set('b', Variant('bye'))\n";
	const std::string iterator_get = "attempt to use 'get' of a deleted object (List<int>::Iterator)";
	const std::string variant_get_type = "attempt to use 'get_type' of a deleted object (Variant)";
	struct Case {
		const char *name;
		std::string script;
		const char *use;
		std::string want;
	};
	const Case cases[] = {
		{ "an iterator after its erase", ints + "it = l:begin() assert(l:erase(it))", "return it:get()", iterator_get },
		{ "a later node after clear", ints + "it = l:begin():next() l:clear()", "return it:get()", iterator_get },
		{ "an iterator after the list's delete", ints + "it = l:begin() l:delete()", "return it:get()", iterator_get },
		{ "a later node after the list's delete", ints + "it = l:begin():next() l:delete()", "return it:get()", iterator_get },
		{ "an iterator of a collected list", "local l = List_int_() l:push_back(1) it = l:begin() l = nil collectgarbage() collectgarbage()",
				"return it:get()", iterator_get },
		{ "an element after its node's erase", variants + "it = lv:begin() v = it:get() assert(lv:erase(it))", "return v:get_type()",
				variant_get_type },
		{ "an element after clear", variants + "v = lv:begin():next():get() lv:clear()", "return v:get_type()", variant_get_type },
		{ "a table entry after its erase", table + "v = t:get('a') assert(t:erase('a'))", "return v:get_type()", variant_get_type },
		{ "a table pointer after clear", table + "v = t:getptr('b') t:clear()", "return v:get_type()", variant_get_type },
		{ "a table entry after the table's delete", table + "v = t:get('a') t:delete()", "return v:get_type()", variant_get_type },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(c.script), OK);
		EXPECT_EQ(raised(c.use), c.want);
		ASSERT_EQ(run("l, lv, t, it, v = nil collectgarbage('collect')"), OK);
	}
}

// An engine call handed a script's list or table to fill may clear it or
// only add to it: afterwards the values into what it freed are dead, and
// those into what it kept work on, the walk reaching what it added.
TEST_F(DeadReferenceTest, ValuesIntoAContainerAnEngineCallFilledDieOnlyWithWhatItFreed) {
	const std::string strings = "l = List_String_() l:push_back('x') l:push_back('y')\n";
	// A reader that hands out the entry 'c' once.
	const std::string table = "t = Table_String_Variant_() t:set('a', Variant('hello'))\n"
							  "class('OneEntry', Lua__Deserializer)\n"
							  "function OneEntry:get_string() self.n = self.n + 1 return self.n == 1 and 'c' or '' end\n"
							  "function OneEntry:get_variant(v) return 0 end\n"
							  "r = OneEntry:new() r.n = 0\n";
	const std::string string_iterator_get = "attempt to use 'get' of a deleted object (List<String>::Iterator)";
	struct Case {
		const char *name;
		std::string script;
		const char *use; // raises `want`, or runs when `want` is empty
		std::string want;
	};
	const Case cases[] = {
		{ "the first node after a call that rebuilt the list",
				strings + "it = l:begin() IAPI_Persist:get_singleton():get_registered_types(l)", "return it:get()", string_iterator_get },
		{ "a later node after a call that rebuilt the list",
				strings + "it = l:begin():next() IAPI_Persist:get_singleton():get_suppliers('none', l)", "return it:next()",
				"attempt to use 'next' of a deleted object (List<String>::Iterator)" },
		{ "a node after a call that only added to the list",
				strings + "PerformanceMetrics:begin_area(PerformanceMetrics.SECTION_PROCESS, 'ai')\n"
						  "PerformanceMetrics:end_area(PerformanceMetrics.SECTION_PROCESS, 'ai')\n"
						  "it = l:begin():next() PerformanceMetrics:get_area_list(PerformanceMetrics.SECTION_PROCESS, l)",
				"assert(it:get() == 'y' and it:next():get() == 'ai' and l:size() == 3)", "" },
		{ "an entry after a call that only added to the table",
				table + "v = t:get('a') assert(IAPI:deserialize_creation_params(r, t) == 0)",
				"assert(v:get_string() == 'hello' and t:has('c'))", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(c.script), OK);
		EXPECT_EQ(raised(c.use), c.want);
		ASSERT_EQ(run("if r then r:delete() end l, t, it, v, r = nil collectgarbage('collect')"), OK);
	}
}

// What a container still holds stays usable: erasing while walking (the
// next node taken first), an erase the list refuses, and entries beside the
// one erased.
TEST_F(DeadReferenceTest, ValuesIntoAListOrTableStayWhileTheirMemoryDoes) {
	ASSERT_EQ(run("l = List_int_() for i = 1, 6 do l:push_back(i) end\n"
				  "local it = l:begin()\n"
				  "while it do local nx = it:next() if it:get() % 2 == 0 then assert(l:erase(it)) end it = nx end\n"
				  "seen = {} it = l:begin() while it do seen[#seen + 1] = it:get() it = it:next() end\n"
				  "walked = table.concat(seen, ',')\n"
				  "other = List_int_() other:push_back(9) theirs = other:begin()\n"
				  "refused = l:erase(theirs)\n"
				  "t = Table_String_Variant_() t:set('a', Variant('hello')) t:set('b', Variant('bye'))\n"
				  "a = t:get('a') b = t:getptr('b') t:erase('b') missing = t:erase('none')\n"
				  "t:set('a', Variant('again'))"),
			OK);
	EXPECT_EQ(global_string("walked"), "1,3,5");
	EXPECT_FALSE(global_true("refused"));
	EXPECT_EQ(raised("assert(theirs:get() == 9)"), "");
	EXPECT_FALSE(global_true("missing"));
	EXPECT_EQ(raised("assert(a:get_string() == 'again')"), "");
	EXPECT_EQ(raised("return b:get_type()"), "attempt to use 'get_type' of a deleted object (Variant)");
}
