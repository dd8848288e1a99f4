// What the script reference says of the GUI classes the guide and the demo
// use, checked from scripts as an author writes them: the order of a
// range's config and when its signals fire, who frees a frame handed to a
// container or a window, what the results of the lookups mean, where a
// fixed container puts a frame (in pixels), and when a button and a line
// edit announce what happened.
#include <gtest/gtest.h>

#include <string>

#include "tests/lua/bindings/gui_script_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

class GuiReferenceScriptTest : public GuiScriptTest {
protected:
	// The root window holds a fixed container `backdrop` and is laid out at
	// 640 x 480, as the guide's dialog sets itself up.
	void backdrop_root() {
		ASSERT_EQ(run("backdrop = GUI.FixedContainer:new()\n"
					  "win:set_root_frame(backdrop)\n"
					  "win:set_size(GUI.Point(640, 480))\n"),
				OK);
	}
};

// config(min, max, value, step), as the demo's volume slider is set up: the
// bounds and step first, the value last, placed within them; the signals
// fire as the reference says.
TEST_F(GuiReferenceScriptTest, RangeConfigTakesMinMaxValueAndStepInThatOrder) {
	ASSERT_EQ(run("slider = GUI.HSlider:new()\n"
				  "r = slider:get_range()\n"
				  "fresh = r:get_min() .. ',' .. r:get_max() .. ',' .. r:get() .. ',' .. r:get_step() .. ',' .. r:get_page()\n"
				  "heard = {}\n"
				  "o = {}\n"
				  "function o:value(v) table.insert(heard, 'value ' .. v) end\n"
				  "function o:range() table.insert(heard, 'range') end\n"
				  "r.value_changed_signal:connect(o, 'value')\n"
				  "r.range_changed_signal:connect(o, 'range')\n"
				  "r:config(10, 20, 15.4, 0.5)\n"
				  "configured = table.concat(heard, ',')\n"),
			OK);
	EXPECT_EQ(eval("fresh"), "0,100,0,1,0");
	EXPECT_EQ(eval("r:get_min() .. ',' .. r:get_max() .. ',' .. r:get_step()"), "10,20,0.5");
	// The value is rounded to the step, and announced once, after the three
	// changes of bounds and step.
	EXPECT_EQ(eval("r:get()"), "15.5");
	EXPECT_EQ(eval("configured"), "range,range,range,value 15.5");

	expect_cases({
			{ "a value past max is held at max", "r:set(99)", "r:get()", "20" },
			{ "below min at min", "r:set(-5)", "r:get()", "10" },
			{ "the same value again is not announced", "r:set(10)", "#heard", "0" },
			{ "a step up", "r:set(15) r:step_increment()", "r:get() .. ' ' .. table.concat(heard, ',')", "15.5 value 15,value 15.5" },
			{ "the unit value runs 0 to 1", "r:set(15)", "r:get_unit_value()", "0.5" },
			{ "the text has the step's decimals", "r:set_step(0.25) r:set(12.3)", "r:get_as_text()", "12.25" },
			{ "a whole step gives none", "r:set_step(1) r:set(12.7)", "r:get_as_text()", "13" },
			{ "rounding comes after the bounds, and may pass max", "r:config(0, 10, 0, 4) r:set(10)", "r:get()", "12" },
			// The page pushes the value down first: the value's signal comes
			// before the range's.
			{ "a page moves the value first", "r:config(0, 100, 90, 1) heard = {} r:set_page(20)",
					"r:get() .. ' ' .. table.concat(heard, ',')", "80 value 80,range" },
	},
			"heard = {}");

	// The slider owns its range: a delete of it is refused, and it stays.
	ReportRecorder recorder;
	ASSERT_EQ(run("r:delete()"), OK);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "delete of a part of a widget: it goes with the widget" });
	EXPECT_EQ(eval("r:get_max()"), "100");
	ASSERT_EQ(run("slider:delete() r = nil"), OK);
}

// A range the script makes is shared unless handed over with p_own.
TEST_F(GuiReferenceScriptTest, ARangeIsHandedOverOnlyWithOwn) {
	ASSERT_EQ(run("shared = GUI.Range:new()\n"
				  "a = GUI.HSlider:new() a:set_range(shared)\n"
				  "a:delete()\n"),
			OK);
	// The slider shared it: the range lives on, the script's to free.
	EXPECT_EQ(eval("shared:get_max()"), "100");
	ASSERT_EQ(run("shared:delete()\n"
				  "given = GUI.Range()\n"
				  "b = GUI.HSlider:new() b:set_range(given, true)\n"
				  "given:config(0, 10, 4, 1)\n"
				  "given = nil collectgarbage('collect')\n"),
			OK);
	// Lua let the handed range go uncollected: the slider shows it.
	EXPECT_EQ(eval("b:get_range():get() .. '/' .. b:get_range():get_max()"), "4/10");
	ASSERT_EQ(run("b:delete()"), OK);
}

// Whatever holds a frame - a container or a window - frees it: the frame's
// script value is dead once its holder has gone.
TEST_F(GuiReferenceScriptTest, AHolderFreesTheFramesHandedToIt) {
	struct Case {
		const char *name;
		const char *holder;
		const char *frame;
		const char *hand_over;
	};
	const Case cases[] = {
		{ "a fixed container", "h = GUI.FixedContainer:new()", "f = GUI.Label:new('x')", "e = h:add_frame(f, GUI.Point(16, 16), GUI.Point(180, 84))" },
		{ "a vertical box", "h = GUI.VBoxContainer:new()", "f = GUI.Button:new('x')", "e = h:add_frame(f)" },
		// Its add_frame gives nothing back: the frame goes to its content box.
		{ "a window box", "h = GUI.WindowBox:new('title', false)", "f = GUI.HSlider:new()", "h:add_frame(f) e = f:get_parent()" },
		{ "a window, its root frame", "h = GUI.Window:new(win, GUI.Window.MODE_NORMAL, GUI.Window.SIZE_NORMAL)",
				"f = GUI.VBoxContainer:new()", "h:set_root_frame(f) e = h:get_root_frame()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string(c.holder) + "\n" + c.frame + "\n" + c.hand_over + "\n"), OK);
		EXPECT_EQ(eval("e ~= nil"), "true");
		ASSERT_EQ(run("h:delete()"), OK);
		EXPECT_NE(raised("f:get_type()").find("of a deleted object"), std::string::npos);
	}
}

// A frame Lua owns (made by a call of its class) leaves Lua's care when a
// holder takes it, and stays Lua's when the holder refuses it.
TEST_F(GuiReferenceScriptTest, AFrameLuaOwnsIsCollectedOnlyWhileNobodyHoldsIt) {
	ReportRecorder recorder;
	ASSERT_EQ(run("gone = {}\n"
				  "o = {}\n"
				  "function o:label_gone() gone.label = true end\n"
				  "function o:second_gone() gone.second = true end\n"
				  "fixed = GUI.FixedContainer:new()\n"
				  "local label = GUI.Label('kept')\n"
				  "label.deleted_signal:connect(o, 'label_gone')\n"
				  "element = fixed:add_frame(label)\n"
				  "cw = GUI.Window:new(win, GUI.Window.MODE_NORMAL, GUI.Window.SIZE_NORMAL)\n"
				  "cw:set_root_frame(GUI.VBoxContainer())\n"
				  "local second = GUI.VBoxContainer()\n"
				  "second.deleted_signal:connect(o, 'second_gone')\n"
				  "cw:set_root_frame(second)\n"
				  "second_taken = rawequal(cw:get_root_frame(), second)\n"),
			OK);
	ASSERT_EQ(run("collectgarbage('collect') collectgarbage('collect')"), OK);
	// The container kept the label through the collection; the window,
	// which had a root frame, ignored the second one, which Lua then freed.
	EXPECT_EQ(eval("gone.label"), "nil");
	EXPECT_EQ(eval("tolua.cast(fixed:first_child():get(), 'GUI::Label'):get_text()"), "kept");
	EXPECT_EQ(eval("second_taken"), "false");
	EXPECT_EQ(eval("gone.second"), "true");
	EXPECT_TRUE(recorder.messages().empty());

	// A frame another container holds is refused: nil and a report, and it
	// stays where it was.
	ASSERT_EQ(run("other = GUI.VBoxContainer:new()\n"
				  "child = fixed:first_child():get()\n"
				  "refused = other:add_frame(child)\n"),
			OK);
	EXPECT_EQ(eval("refused"), "nil");
	ASSERT_EQ(recorder.count(), 1u);
	EXPECT_NE(recorder.messages()[0].find("Child already has a parent!"), std::string::npos);
	EXPECT_EQ(eval("fixed:is_child(child) and not other:is_child(child)"), "true");

	ASSERT_EQ(run("fixed:delete() other:delete() cw:delete()"), OK);
	EXPECT_EQ(eval("gone.label"), "true");
}

// A fixed container puts a frame where the script says, in pixels, grown to
// its minimum; the frame then tells its place and size as the demo reads
// them. A window is never smaller than its root frame's minimum.
TEST_F(GuiReferenceScriptTest, PlacesAndSizesAreInPixels) {
	backdrop_root();
	ASSERT_EQ(run("panel = GUI.WindowBox:new('quindle demo', false)\n"
				  "panel:add_frame(GUI.Label:new('rate'))\n"
				  "backdrop:add_frame(panel, GUI.Point(8, 8), GUI.Point(200, 126))\n"
				  "small = GUI.Label:new('a label wider than four pixels')\n"
				  "backdrop:add_frame(small, GUI.Point(300, 10), GUI.Point(4, 4))\n"
				  "win:check_for_updates()\n"),
			OK);
	expect_cases({
			{ "the place given", "", "panel:get_global_pos().x .. ',' .. panel:get_global_pos().y", "8,8" },
			{ "the size given", "", "panel:get_assigned_size().x .. 'x' .. panel:get_assigned_size().y", "200x126" },
			{ "the stored place", "", "backdrop:get_child_pos(small).x .. ',' .. backdrop:get_child_pos(small).y", "300,10" },
			{ "the stored size, as given", "", "backdrop:get_child_size(small).x", "4" },
			{ "laid out at its minimum", "", "small:get_assigned_size().x == small:get_minimum_size().x and small:get_minimum_size().x > 4", "true" },
			{ "a stranger has no place", "", "backdrop:get_child_size(GUI.Label:new_local('z')).x", "0" },
			{ "no assigned size without a container", "", "GUI.Label:new_local('z'):get_assigned_size().x", "0" },
			{ "a hidden frame has none", "small:hide()", "small:get_assigned_size().x", "0" },
			{ "the window never below its root frame's minimum", "win:set_size(GUI.Point(0, 0))",
					"win:get_size() == backdrop:get_minimum_size() and win:get_size().x < 640", "true" },
	});
}

// The lookups' results: -1 for a name no entry has, the fixed fallback
// outside a table, and names compared without case.
TEST_F(GuiReferenceScriptTest, SkinAndGeometryResultsMeanWhatTheyAreSaidTo) {
	ASSERT_EQ(run("skin = GUI.Skin:new() skin:set_default()"), OK);
	expect_cases({
			{ "a default entry by its constant's name", "", "skin:find_stylebox('SB_ROOT_CONTAINER') == GUI.SB_ROOT_CONTAINER", "true" },
			{ "without case", "", "skin:find_color('color_label_font') == GUI.COLOR_LABEL_FONT", "true" },
			{ "no such name", "", "skin:find_constant('C_NOTHING')", "-1" },
			{ "a constant outside the table", "", "skin:get_constant(-1) .. ',' .. skin:get_constant(GUI.C_MAX)", "0,0" },
			{ "a bitmap outside", "", "skin:get_bitmap(GUI.BITMAP_MAX)", "-1" },
			{ "a font outside: the built-in one", "", "skin:get_font(GUI.FONT_MAX)", "0" },
			{ "a write outside is ignored", "skin:set_constant(GUI.C_MAX, 7)", "skin:get_constant(GUI.C_MAX)", "0" },
			{ "tables never below the defaults", "small_skin = GUI.Skin:new_local(1, 1, 1, 1, 1)",
					"small_skin:get_stylebox_count() == GUI.SB_MAX and small_skin:get_color_count() == GUI.COLOR_MAX", "true" },
			{ "a point inside, up to the far edge", "", "GUI.Rect(GUI.Point(0, 0), GUI.Point(10, 10)):has_point(GUI.Point(9, 9))", "true" },
			{ "the far edge is outside", "", "GUI.Rect(GUI.Point(0, 0), GUI.Point(10, 10)):has_point(GUI.Point(10, 0))", "false" },
			{ "rectangles that touch intersect", "", "GUI.Rect(GUI.Point(0, 0), GUI.Point(10, 10)):intersects_with(GUI.Rect(GUI.Point(10, 0), GUI.Point(5, 5)))", "true" },
			{ "a child window's root", "cw = GUI.Window:new_local(win, GUI.Window.MODE_NORMAL, GUI.Window.SIZE_NORMAL)",
					"rawequal(cw:get_root(), win) and rawequal(cw:get_parent(), win) and win:get_parent() == nil", "true" },
			{ "a modal window starts hidden", "mw = GUI.Window:new_local(win, GUI.Window.MODE_MODAL, GUI.Window.SIZE_CENTER)", "mw:is_visible()", "false" },
	});
	ASSERT_EQ(run("skin:delete()"), OK);
}

// pressed_signal fires when a click completes, at the release over the
// button; toggled_signal gives the new state in toggle mode; set_pressed is
// silent.
TEST_F(GuiReferenceScriptTest, AButtonAnnouncesAClickAtTheRelease) {
	backdrop_root();
	ASSERT_EQ(run("button = GUI.Button:new('Say hello')\n"
				  "backdrop:add_frame(button, GUI.Point(10, 10), GUI.Point(100, 30))\n"
				  "win:check_for_updates()\n"
				  "heard = {}\n"
				  "o = {}\n"
				  "function o:pressed() table.insert(heard, 'pressed') end\n"
				  "function o:toggled(on) table.insert(heard, 'toggled ' .. tostring(on)) end\n"
				  "button.pressed_signal:connect(o, 'pressed')\n"
				  "button.toggled_signal:connect(o, 'toggled')\n"
				  // The pointer comes over the button before it presses, as a
				  // real mouse does.
				  "function press(x, y)\n"
				  "	win:mouse_motion(GUI.Point(x, y), GUI.Point(0, 0), 0)\n"
				  "	win:mouse_button(GUI.Point(x, y), GUI.BUTTON_LEFT, true, 0)\n"
				  "end\n"
				  "function release(x, y) win:mouse_button(GUI.Point(x, y), GUI.BUTTON_LEFT, false, 0) end\n"
				  "function drag(x, y) win:mouse_motion(GUI.Point(x, y), GUI.Point(0, 0), GUI.BUTTON_MASK_LEFT) end\n"),
			OK);
	expect_cases({
			{ "nothing at the press, a click at the release", "press(20, 20) at_press = #heard release(20, 20)",
					"at_press .. ' ' .. table.concat(heard, ',')", "0 pressed" },
			{ "a release outside is no click", "press(20, 20) drag(300, 300) release(300, 300)", "#heard", "0" },
			{ "dragged out and back, a release inside is", "press(20, 20) drag(300, 300) drag(30, 20) release(30, 20)", "table.concat(heard, ',')", "pressed" },
			{ "toggle mode: the new state after the click", "button:set_toggle_mode(true) press(20, 20) release(20, 20)",
					"table.concat(heard, ',') .. ' ' .. tostring(button:is_pressed())", "pressed,toggled true true" },
			{ "set_pressed is silent", "button:set_pressed(false)", "#heard .. ' ' .. tostring(button:is_pressed())", "0 false" },
	},
			"heard = {}");
}

// A label's text and a line edit's announcements: set_text is silent,
// delete_char and Enter are announced with the text.
TEST_F(GuiReferenceScriptTest, TextWidgetsAnnounceWhatTheReferenceSays) {
	backdrop_root();
	ASSERT_EQ(run("edit = GUI.LineEdit:new('hello')\n"
				  "backdrop:add_frame(edit, GUI.Point(10, 10), GUI.Point(100, 20))\n"
				  "label = GUI.Label:new('')\n"
				  "backdrop:add_frame(label, GUI.Point(10, 40))\n"
				  "win:check_for_updates()\n"
				  "heard = {}\n"
				  "o = {}\n"
				  "function o:changed(t) table.insert(heard, 'changed ' .. t) end\n"
				  "function o:entered(t) table.insert(heard, 'entered ' .. t) end\n"
				  "edit.text_changed_signal:connect(o, 'changed')\n"
				  "edit.text_enter_signal:connect(o, 'entered')\n"),
			OK);
	expect_cases({
			{ "set_text is silent", "edit:set_text('abc')", "#heard .. ' ' .. edit:get_text()", "0 abc" },
			{ "append_at_cursor is silent", "edit:set_text('abc') edit:set_cursor_pos(3) edit:append_at_cursor('d')",
					"#heard .. ' ' .. edit:get_text()", "0 abcd" },
			{ "delete_char is announced", "edit:set_text('abc') edit:set_cursor_pos(3) edit:delete_char()", "table.concat(heard, ',')", "changed ab" },
			{ "Enter is announced with the text", "edit:set_text('go') win:set_focus(edit) win:key(13, KEY_RETURN, true, false, 0)",
					"table.concat(heard, ',')", "entered go" },
			{ "a label's text", "label:set_text('1 fps')", "label:get_text() .. ' ' .. label:get_align()", "1 fps 0" },
	},
			"heard = {}");
}

} // namespace
