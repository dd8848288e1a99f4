// How long what a script reaches lives: the parts an object hands out die
// with it, an object a handler frees during its own emission is not touched
// afterwards, a LuaSignal emits as the engine's signals do, and a connect
// without a method says so. Each script is written as a game's author would
// write it, and the whole file runs under the sanitizer build too.
#include <gtest/gtest.h>

#include "collision/plane_volume.h"
#include "game/map.h"
#include "scene/nodes/spline_node.h"
#include "tests/lua/bindings/gui_script_test_support.h"
#include "tests/support/report_recorder.h"

#include <tolua++.h>

namespace {

// The GUI fixture's painter, fake timer service and skin are also the
// script's, so that a script can make and delete a root window of its own.
class ScriptLifetimeTest : public GuiScriptTest {
protected:
	void SetUp() override {
		GuiScriptTest::SetUp();
		tolua_pushusertype(L, timer, "GUI::Timer");
		lua_setglobal(L, "timer");
		tolua_pushusertype(L, skin, "GUI::Skin");
		lua_setglobal(L, "skin");
	}
};

// A root window of the script's own (`w`) with a box (`box`) as its root
// frame.
const char window_with_box[] = "w = GUI.Window:new(painter, timer, skin)\n"
							   "box = GUI.VBoxContainer:new()\n"
							   "w:set_root_frame(box)\n";

// Every getter that hands out a part of its object (by reference, or a
// pointer to what the object owns): the part works while its holder lives,
// and once the holder goes - deleted, collected, or freeing the part while
// it lives on - every use of it raises.
TEST_F(ScriptLifetimeTest, PartsHandedOutByGettersDieWithTheirHolder) {
	struct Case {
		const char *name;
		const char *setup; // leaves the part in `p`
		const char *end; // the holder goes, or frees the part
		const char *use; // works before `end`, raises `want` after
		const char *want;
	};
	const char range_set_max[] = "attempt to use 'set_max' of a deleted object (GUI::RangeBase)";
	const Case cases[] = {
		{ "a scroll box's vertical range", "x = GUI.ScrollBox:new(true) box:add_frame(x) p = x:get_v_range()", "x:delete()", "p:set_max(10)",
				range_set_max },
		{ "a scroll box's horizontal range, its window deleted", "x = GUI.ScrollBox(true) box:add_frame(x) p = x:get_h_range()", "w:delete()",
				"p:set_max(10)", range_set_max },
		{ "a scroll container's range", "x = GUI.ScrollContainer:new() box:add_frame(x) p = x:get_v_range()", "box:delete()", "p:set_max(10)",
				range_set_max },
		{ "the signal of a scroll bar's range, kept alone",
				"x = GUI.ScrollBox:new(true) box:add_frame(x) p = x:get_v_scrollbar():get_range().value_changed_signal", "w:delete()",
				"h = {} h.f = function() end p:connect(h, h.f)", "attempt to use 'connect' of a deleted object (Signal<Method1<double> >)" },
		{ "a slider's own range", "x = GUI.HSlider:new() box:add_frame(x) p = x:get_range()", "x:delete()", "p:set_max(10)", range_set_max },
		{ "a slider's own range, replaced", "x = GUI.HSlider:new() box:add_frame(x) p = x:get_range()", "x:set_range(GUI.Range:new(), true)",
				"p:set_max(10)", range_set_max },
		{ "a scroll bar's own range", "x = GUI.VScrollBar:new() box:add_frame(x) p = x:get_range()", "box:delete()", "p:set_max(10)",
				range_set_max },
		{ "a spin box's own range", "x = GUI.SpinBox:new() box:add_frame(x) p = x:get_range()", "x:delete()", "p:set_max(10)", range_set_max },
		{ "a tree cell's own range",
				"x = GUI.Tree:new() box:add_frame(x) local i = x:create_item() i:set_cell_mode(0, GUI.CELL_MODE_RANGE) p = i:get_range(0)",
				"x:clear()", "p:set_max(10)", range_set_max },
		{ "a skin's style box", "s = GUI.Skin:new() s:set_default() p = s:get_stylebox(0)", "s:delete()", "return p.mode",
				"attempt to use 'mode' of a deleted object (const GUI::StyleBox)" },
		{ "a collected skin's color", "local s = GUI.Skin() s:set_default() p = s:get_color(0)", "collectgarbage('collect')", "return p.r",
				"attempt to use 'r' of a deleted object (const GUI::Color)" },
		{ "a world's settings", "world = Physics:new(10) p = world:get_world_settings()", "world:delete()", "p:set_gravity(Vector3(0, -1, 0))",
				"attempt to use 'set_gravity' of a deleted object (PhysicsWorldSettings)" },
		{ "a map's floor, the map resized", "m = Corvelle.Map(2, 2, 1, 2, 2) p = m:get_floor(0)", "m:set_map_size(1, 3, 3)",
				"return p:get_row_count()", "attempt to use 'get_row_count' of a deleted object (Corvelle::Floor)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string(window_with_box) + c.setup + "\ncollectgarbage('collect')"), OK);
		EXPECT_EQ(raised(c.use), "");
		ASSERT_EQ(run(c.end), OK);
		EXPECT_EQ(raised(c.use), c.want);
		ASSERT_EQ(run("pcall(function() w:delete() end) x, p, s, world, m, h = nil collectgarbage('collect')"), OK);
	}
}

// The same for the engine objects whose last handle frees them: the script
// holds the object only through the engine, which lets go of it.
TEST_F(ScriptLifetimeTest, PartsOfAnEngineObjectDieWhenItsLastHandleGoes) {
	struct Case {
		const char *name;
		IObj *(*make)();
		const char *type;
		const char *getter; // leaves the part in `p`
		const char *use; // works while the object lives, raises `want` after
		const char *want;
	};
	const Case cases[] = {
		{ "a volume's plane", [] { return static_cast<IObj *>(pool_new(PlaneVolume)); }, "PlaneVolume", "p = o:get_plane()", "return p.d",
				"attempt to use 'd' of a deleted object (const Plane)" },
		{ "a node's spline", [] { return static_cast<IObj *>(pool_new(SplineNode)); }, "SplineNode", "p = o:get_spline()", "return p:get_point_count()",
				"attempt to use 'get_point_count' of a deleted object (Spline)" },
		{ "a node's pose", [] { return static_cast<IObj *>(pool_new(SplineNode)); }, "SplineNode", "p = o:get_pose_matrix()", "return p:get(0, 0)",
				"attempt to use 'get' of a deleted object (const Matrix4)" },
		{ "a map's editor state", [] { return static_cast<IObj *>(pool_new(Corvelle::Map(2, 2, 1, 2, 2))); }, "Corvelle::Map", "p = o:get_edit_data()",
				"return p.current_floor", "attempt to use 'current_floor' of a deleted object (const Corvelle::Map::Edit)" },
		{ "a row of a map's floor", [] { return static_cast<IObj *>(pool_new(Corvelle::Map(2, 2, 1, 2, 2))); }, "Corvelle::Map",
				"p = o:get_floor(0):get_row(1)", "return p:find(0)", "attempt to use 'find' of a deleted object (Corvelle::Row)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		{
			IObjRef handle(c.make());
			tolua_pushusertype(L, handle.ptr(), c.type);
			lua_setglobal(L, "o");
			ASSERT_EQ(run(std::string(c.getter) + " o = nil collectgarbage('collect')"), OK);
			EXPECT_EQ(raised(c.use), "");
		}
		EXPECT_EQ(raised(c.use), c.want);
		ASSERT_EQ(run("p = nil collectgarbage('collect')"), OK);
	}
}

// A part stays usable as long as its holder, whatever Lua collects between,
// and a range the script gave a widget without ownership stays the
// script's when the widget goes.
TEST_F(ScriptLifetimeTest, PartsOfALiveHolderAndSharedRangesStayUsable) {
	ASSERT_EQ(run(std::string(window_with_box) + "x = GUI.ScrollBox:new(true) box:add_frame(x)\n"
												"do local r = x:get_v_range() r:set_max(50) end\n"
												"collectgarbage('collect') collectgarbage('collect')\n"
												"x:get_v_range():set(5)\n"
												"mine = GUI.Range:new() mine:config(0, 10, 2, 1)\n"
												"s = GUI.HSlider:new() box:add_frame(s) s:set_range(mine, false)\n"
												"s:delete() collectgarbage('collect')\n"),
			OK);
	EXPECT_EQ(eval("x:get_v_range():get_max()"), "50");
	EXPECT_EQ(eval("mine:get()"), "2");
	ASSERT_EQ(run("w:delete() mine:delete()"), OK);
}

// A handler frees the object whose signal it runs in - the range, or the
// widget that owns it - during that very emission, nested in another or
// not, and the setter that emitted (and any outer one) then touches nothing
// of it: the script goes on, and the object's values are dead.
TEST_F(ScriptLifetimeTest, AnObjectFreedInItsOwnEmissionIsNotTouchedAfterwards) {
	struct Case {
		const char *name;
		const char *setup; // makes `x`, whose handler `h.f` frees it
		const char *trigger; // emits
		const char *use; // raises `want` afterwards
		const char *want;
	};
	const char range_get[] = "attempt to use 'get' of a deleted object (GUI::RangeBase)";
	const char own_range_get[] = "attempt to use 'get' of a deleted object (GUI::Range)";
	const Case cases[] = {
		// Each handler run sets the value one higher, the deepest deletes
		// the slider (and with it the range), and every outer one finds
		// the slider gone.
		{ "a slider, from a nested emission of its range",
				"x = GUI.HSlider:new() box:add_frame(x) r = x:get_range()\n"
				"h.f = function(self, v) if v < 5 then x:get_range():set(v + 1) else x:delete() end end\n"
				"r.value_changed_signal:connect(h, h.f)",
				"r:set(1)", "return r:get()", range_get },
		{ "a range, by set", "r = GUI.Range:new() h.f = function() r:delete() end r.value_changed_signal:connect(h, h.f)", "r:set(4)",
				"return r:get()", own_range_get },
		{ "a range, by config", "r = GUI.Range:new() h.f = function() r:delete() end r.range_changed_signal:connect(h, h.f)",
				"r:config(0, 10, 5, 1)", "return r:get()", own_range_get },
		{ "a range, by a page that moves the value",
				"r = GUI.Range:new() r:config(0, 10, 8, 1) h.f = function() r:delete() end r.value_changed_signal:connect(h, h.f)", "r:set_page(5)",
				"return r:get()", own_range_get },
		{ "a range, by set_unit_value", "r = GUI.Range:new() h.f = function() r:delete() end r.value_changed_signal:connect(h, h.f)",
				"r:set_unit_value(0.5)", "return r:get()", own_range_get },
		{ "a range, by a step", "r = GUI.Range:new() h.f = function() r:delete() end r.value_changed_signal:connect(h, h.f)", "r:step_increment()",
				"return r:get()", own_range_get },
		{ "a spin box, by its range", "x = GUI.SpinBox:new() box:add_frame(x) r = x:get_range()\n"
									 "h.f = function() x:delete() end r.value_changed_signal:connect(h, h.f)",
				"r:set(3)", "return r:get()", range_get },
		{ "a scroll bar's container, by the config of its range", "x = GUI.HScrollBar:new() box:add_frame(x) r = x:get_range()\n"
													  "h.f = function() box:delete() end r.range_changed_signal:connect(h, h.f)",
				"r:config(0, 20, 5, 1)", "return r:get()", range_get },
		{ "a range widget subclass, by its value hook",
				"class('Own', GUI.Lua__RangeOwner) function Own:value_changed(v) self:delete() end\n"
				"x = Own:new() box:add_frame(x) r = x:get_range()",
				"r:set(3)", "return r:get()", range_get },
		{ "a range widget subclass, by its range hook",
				"class('Own2', GUI.Lua__RangeOwner) function Own2:range_changed() box:delete() end\n"
				"x = Own2:new() box:add_frame(x) r = x:get_range()",
				"r:set_max(30)", "return r:get()", range_get },
		{ "a spin box subclass, by its value hook",
				"class('Spin', GUI.Lua__SpinBox) function Spin:value_changed(v) self:delete() end\n"
				"x = Spin:new() box:add_frame(x) r = x:get_range()",
				"r:set(3)", "return r:get()", range_get },
		// A list scrolled to its end resets its range when it is cleared,
		// or when Home is pressed.
		{ "a list, by the range its clear resets",
				"x = GUI.List:new() box:add_frame(x) for i = 1, 30 do x:add_string('item') end\n"
				"w:set_size(GUI.Point(100, 60)) w:check_for_updates() r = x:get_range() r:set(r:get_max()) assert(r:get() > 0)\n"
				"h.f = function() x:delete() end r.value_changed_signal:connect(h, h.f)",
				"x:clear()", "return r:get()", range_get },
		{ "a list, by the range its Home key resets",
				"x = GUI.List:new() box:add_frame(x) for i = 1, 30 do x:add_string('item') end\n"
				"w:set_size(GUI.Point(100, 60)) w:check_for_updates() r = x:get_range() r:set(r:get_max()) assert(r:get() > 0)\n"
				"w:set_focus(x) h.f = function() x:delete() end r.value_changed_signal:connect(h, h.f)",
				"w:key(0, KEY_HOME, true, false, 0)", "return r:get()", range_get },
		// A text area writes its range as its cursor moves past the view.
		{ "a text area, by the range its cursor moves",
				"x = GUI.TextEdit:new() box:add_frame(x) w:set_size(GUI.Point(100, 60)) w:check_for_updates()\n"
				"r = x:get_range() h.f = function() x:delete() end r.range_changed_signal:connect(h, h.f)",
				"w:set_focus(x) w:key(0, KEY_RETURN, true, false, 0)", "return r:get()", range_get },
		{ "a text area, by the range its wheel moves",
				"x = GUI.TextEdit:new() box:add_frame(x) w:set_size(GUI.Point(100, 60)) w:check_for_updates()\n"
				"x:append_at_cursor(string.rep('line\\n', 20)) r = x:get_range() r:set(3) assert(r:get() > 0)\n"
				"h.f = function() x:delete() end r.value_changed_signal:connect(h, h.f)",
				"x:mouse_button(GUI.Point(5, 5), GUI.BUTTON_WHEEL_UP, true, 0)", "return r:get()", range_get },
		// A scroll container fits its ranges to its child when asked, and
		// moves one with the wheel.
		{ "a scroll container, by the ranges it fits",
				"x = GUI.ScrollContainer:new() box:add_frame(x) x:set_frame(GUI.Label:new('l')) w:check_for_updates()\n"
				"r = x:get_v_range() h.f = function() x:delete() end r.range_changed_signal:connect(h, h.f)",
				"x:check_minimum_size()", "return r:get()", range_get },
		{ "a scroll container, by the range its wheel moves",
				"x = GUI.ScrollContainer:new() box:add_frame(x) x:set_frame(GUI.Label:new('l')) w:check_for_updates()\n"
				"r = x:get_v_range() r:set_max(100) r:set_page(10)\n"
				"h.f = function() x:delete() end r.value_changed_signal:connect(h, h.f)",
				"x:mouse_button(GUI.Point(1, 1), GUI.BUTTON_WHEEL_DOWN, true, 0)", "return r:get()", range_get },
		{ "a tab bar, before its tab changes",
				"x = GUI.TabBar:new() box:add_frame(x) x:add_tab('a') x:add_tab('b')\n"
				"h.f = function() x:delete() end x.pre_tab_changed_signal:connect(h, h.f)",
				"x:select_tab(1)", "return x:get_selected_tab()", "attempt to use 'get_selected_tab' of a deleted object (GUI::TabBar)" },
		{ "a button group, announcing its choice",
				"x = GUI.ButtonGroup:new() h.f = function() x:delete() end x.current_button_changed_signal:connect(h, h.f)", "x:set_current(0)",
				"x:set_current(1)", "attempt to use 'set_current' of a deleted object (GUI::ButtonGroup)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string(window_with_box) + "h = {}\n" + c.setup + "\ncollectgarbage('collect')"), OK);
		ASSERT_EQ(run(c.trigger), OK);
		EXPECT_EQ(raised(c.use), c.want);
		ASSERT_EQ(run("w:check_for_updates() pcall(function() w:delete() end) x, r, h = nil collectgarbage('collect')"), OK);
	}
}

// A LuaSignal calls the slots connected when its emission began: one that a
// slot connects waits for the next emission (so a handler that connects to
// its own signal ends), and one taken out of the list is not called after.
TEST_F(ScriptLifetimeTest, ALuaSignalCallsTheSlotsConnectedWhenItsEmissionBegan) {
	ASSERT_EQ(run("sig = LuaSignal() calls = {}\n"
				  "sig:connect(nil, function() calls[#calls + 1] = 'a' sig:connect(nil, function() calls[#calls + 1] = 'new' end) end)\n"
				  "sig()\n"
				  "first = table.concat(calls, ',') calls = {}\n"
				  "sig()\n"
				  "second = table.concat(calls, ',')\n"),
			OK);
	EXPECT_EQ(global_string("first"), "a");
	EXPECT_EQ(global_string("second"), "a,new");

	// The first slot connects a slot and emits again, then takes the
	// second slot out: the nested emission, which began after the
	// connection, calls it; the outer one calls neither it nor the slot
	// taken out.
	ASSERT_EQ(run("sig = LuaSignal() calls = {} depth = 0\n"
				  "sig:connect(nil, function()\n"
				  "  calls[#calls + 1] = 'first' .. depth\n"
				  "  if depth == 0 then\n"
				  "    depth = 1 sig:connect(nil, function() calls[#calls + 1] = 'late' end) sig() depth = 0\n"
				  "    table.remove(sig.slot_list, 2)\n"
				  "  end\n"
				  "end)\n"
				  "sig:connect(nil, function() calls[#calls + 1] = 'second' .. depth end)\n"
				  "sig:connect(nil, function() calls[#calls + 1] = 'third' .. depth end)\n"
				  "sig()\n"
				  "order = table.concat(calls, ',')\n"),
			OK);
	EXPECT_EQ(global_string("order"), "first0,first1,second1,third1,late,third0");
}

// A handler connected to an engine signal with no receiver (a lone
// function as the first argument) connects nothing, as before, and now
// says so once; the right form connects as it always did.
TEST_F(ScriptLifetimeTest, AnEngineConnectWithoutAMethodIsReported) {
	ASSERT_EQ(run("b = GUI.Button:new('x') pressed = 0"), OK);
	std::string output;
	{
		Error code = ERR_BUG;
		output = run_output("id = b.pressed_signal:connect(function() pressed = pressed + 1 end)", &code);
		ASSERT_EQ(code, OK);
	}
	EXPECT_EQ(count_of(output, "ERROR: signal Signal<Method>: connect was given no method, so nothing was connected"), 1) << output;
	EXPECT_EQ(global_number("id"), -1);
	ASSERT_EQ(run("h = {} h.f = function() pressed = pressed + 1 end\n"
				  "id = b.pressed_signal:connect(h, h.f)"),
			OK);
	EXPECT_GE(global_number("id"), 0);
	ASSERT_EQ(run("b:delete()"), OK);
}

} // namespace
