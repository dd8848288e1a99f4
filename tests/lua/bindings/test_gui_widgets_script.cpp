// The GUI's widgets and dialogs from scripts: the button's wrappers as the
// example of every wrapper, script subclasses laid out and drawn by a real
// window, the widgets' signals reaching Lua handlers, the constants of the
// widget classes, values handed over for the engine to own, and what the
// wrappers do with bad arguments.
#include <gtest/gtest.h>

#include <string>

#include "gui/widgets/button.h"
#include "gui/widgets/popup_menu.h"
#include "gui/widgets/tree_item.h"
#include "tests/lua/bindings/bindings_test_support.h"
#include "tests/lua/bindings/gui_script_test_support.h"

#include <tolua++.h>

namespace {

// The GUI test state; its pool tells the objects the wrappers made by their
// type expressions.
class GuiWidgetsScriptTest : public GuiScriptTest {
protected:
	MemoryPoolStaticMalloc *make_static_pool() override {
		return new DescribingPool;
	}
	int live_blocks(const std::string &p_type) {
		return static_cast<DescribingPool *>(static_pool)->live_blocks(p_type);
	}

	// A left click at p_pos of the root.
	void click(const GUI::Point &p_pos) {
		root->mouse_button(p_pos, GUI::BUTTON_LEFT, true, 0);
		root->mouse_button(p_pos, GUI::BUTTON_LEFT, false, 0);
	}
};

// The rows of the button's binding, which every wrapper follows.
TEST_F(GuiWidgetsScriptTest, ButtonWrappersCheckConvertAndOwnAsTheConventionsSay) {
	ASSERT_EQ(run("b = GUI.Button:new('x')"), OK);
	EXPECT_EQ(raised("b:set_text()"), "error in function 'set_text'.\n     argument #2 is '[no object]'; 'string' expected.\n");
	EXPECT_EQ(raised("b:set_text('a', 1)"), "error in function 'set_text'.\n     argument #3 is 'number'; '[no object]' expected.\n");
	EXPECT_EQ(raised("GUI.Button.set_text(nil, 'a')"), "invalid 'self' in function 'set_text'");
	EXPECT_EQ(eval("b:get_text()"), "x");

	// A number passes as a text, so the second form takes it; a table fits
	// neither, and the first form reports.
	ASSERT_EQ(run("three = GUI.Button:new(3)"), OK);
	EXPECT_EQ(eval("three:get_text() .. ' ' .. three:get_icon()"), "3 -1");
	EXPECT_EQ(raised("GUI.Button:new({})"), "error in function 'new'.\n     argument #2 is 'table'; 'number' expected.\n");
	EXPECT_EQ(eval("GUI.Button():get_text() .. GUI.Button(5, 2):get_icon()"), "2");
	EXPECT_EQ(run("three:delete() b:delete()"), OK);

	// The accelerator is the character after the mark, a value Lua owns.
	ASSERT_EQ(run("collectgarbage() a = GUI.Button('&Open') acc = a:get_accelerator()"), OK);
	EXPECT_EQ(eval("tolua.type(acc)"), "String::CharType");
	EXPECT_EQ(live_blocks("(String::CharType)(tolua_ret)"), 1);
	EXPECT_EQ(live_blocks("(GUI::Button)(p_text,p_icon)"), 1);
	EXPECT_EQ(eval("a:get_text() .. tostring(a:has_icon())"), "Openfalse");

	// A full collection frees both.
	ASSERT_EQ(run("a, acc = nil, nil collectgarbage()"), OK);
	EXPECT_EQ(live_blocks("(String::CharType)(tolua_ret)"), 0);
	EXPECT_EQ(live_blocks("(GUI::Button)(p_text,p_icon)"), 0);

	// set_shurtcut's flag is optional; set_flat takes only a boolean.
	ASSERT_EQ(run("c = GUI.Button('c') c:set_shurtcut(65) c:set_shurtcut(66, false) c:set_flat(true)"), OK);
	EXPECT_EQ(raised("c:set_flat(1)"), "error in function 'set_flat'.\n     argument #2 is 'number'; 'boolean' expected.\n");
}

TEST_F(GuiWidgetsScriptTest, WidgetClassesHaveTheirConstants) {
	const std::pair<const char *, double> constants[] = {
		{ "GUI.BaseButton.DRAW_NORMAL", 0 }, { "GUI.BaseButton.DRAW_DISABLED", 3 }, { "GUI.TextView.ALIGN_CENTER", 1 },
		{ "GUI.TextView.ALIGN_FILL", 3 }, { "GUI.Tree.COLUMN_EXPAND", -1 }, { "GUI.Tree.SELECT_MULTI", 2 },
		{ "GUI.ValueLabel.ALIGN_RIGHT", 2 }, { "GUI.WindowButton.MODE_MIN", 2 }, { "GUI.ComboBox.MODE_HINTER", 3 },
		{ "GUI.FileDialog.MODE_OPEN_DIR", 2 }, { "GUI.FileDialog.MODE_SAVE", 3 },
	};
	for (const auto &c : constants) {
		SCOPED_TRACE(c.first);
		EXPECT_EQ(eval(c.first), std::to_string(int(c.second)));
	}
}

// A Lua class on the button's script subclass sizes it; draw is not among
// the overrides, so the engine never asks Lua for it.
TEST_F(GuiWidgetsScriptTest, ALuaButtonIsLaidOutByItsMinimumSize) {
	ASSERT_EQ(run("class('BigButton', GUI.Lua__Button)\n"
				  "function BigButton:get_minimum_size() return GUI.Point(40, 20) end\n"
				  "function BigButton:draw() drawn = true end\n"
				  "box = GUI.VBoxContainer:new()\n"
				  "big = BigButton:new('big', -1)\n"
				  "box:add_frame(big)\n"
				  "win:set_root_frame(box)\n"
				  "win:set_size(GUI.Point(10, 10))\n"
				  "win:check_for_updates()\n"
				  "size = big:get_assigned_size()\n"),
			OK);
	EXPECT_EQ(run("w, h = size.x, size.y"), OK);
	EXPECT_GE(global_number("w"), 40);
	EXPECT_GE(global_number("h"), 20);
	EXPECT_TRUE(global_nil("drawn"));
	EXPECT_FALSE(painter->calls.empty());

	// The engine's own forms stay reachable.
	EXPECT_EQ(eval("big:Button__get_type()"), "Button");
	EXPECT_EQ(eval("tolua.type(big:Button__stylebox(0))"), "const GUI::StyleBox");
}

// The label's script subclass sits on the frames' label: its draw is among
// the overrides, so the engine draws it through Lua.
TEST_F(GuiWidgetsScriptTest, ALuaLabelDrawsItself) {
	ASSERT_EQ(run("class('Caption', GUI.Lua__Label)\n"
				  "function Caption:draw(pos, size, exposed) drawn_width = size.x end\n"
				  "box = GUI.VBoxContainer:new()\n"
				  "caption = Caption:new('Hello', GUI.Label.ALIGN_LEFT)\n"
				  "box:add_frame(caption)\n"
				  "win:set_root_frame(box)\n"
				  "win:set_size(GUI.Point(60, 40))\n"
				  "win:check_for_updates()\n"),
			OK);
	EXPECT_EQ(eval("drawn_width"), "60");
	EXPECT_EQ(eval("caption:get_text() .. ' ' .. caption:Label__get_type()"), "Hello Label");
}

// A slider's range tells its handlers each new value, as the game's volume
// setting uses it.
TEST_F(GuiWidgetsScriptTest, ASliderReportsItsValues) {
	ASSERT_EQ(run("volume = GUI.HSlider:new()\n"
				  "range = volume:get_range()\n"
				  "range:config(0, 100, 80, 1)\n"
				  "values = {}\n"
				  "range.value_changed_signal:connect({}, function(self, v) table.insert(values, v) end)\n"
				  "range:set(30)\n"
				  "range:set(30)\n"
				  "range:set(130)\n"),
			OK);
	EXPECT_EQ(eval("table.concat(values, ',')"), "30,100");
	EXPECT_EQ(eval("tolua.type(range)"), "GUI::RangeBase");
	EXPECT_EQ(run("volume:delete()"), OK);
}

// Without a Lua instance the subclass is a button like any other.
TEST_F(GuiWidgetsScriptTest, AnUnboundScriptButtonActsAsTheEngineButton) {
	ASSERT_EQ(run("u = GUI.Lua__Button:new('plain', -1)\n"
				  "u:set_text('&Go')\n"),
			OK);
	EXPECT_EQ(eval("u:get_text() .. ' ' .. u:get_type()"), "Go Button");
	EXPECT_EQ(eval("u:get_minimum_size().x == GUI.Button('&Go', -1):get_minimum_size().x"), "true");
	EXPECT_EQ(run("u:delete()"), OK);
}

TEST_F(GuiWidgetsScriptTest, APressReachesTheHandlerWithItsTargetOnly) {
	ASSERT_EQ(run("o = {}\n"
				  "ok = GUI.Button:new('OK')\n"
				  "ok.pressed_signal:connect(o, function(...) got = { ... } end)\n"
				  "box = GUI.VBoxContainer:new()\n"
				  "box:add_frame(ok)\n"
				  "win:set_root_frame(box)\n"
				  "win:set_size(GUI.Point(100, 100))\n"
				  "win:check_for_updates()\n"),
			OK);
	click(GUI::Point(50, 4));
	EXPECT_EQ(eval("#got .. tostring(got[1] == o)"), "1true");
}

TEST_F(GuiWidgetsScriptTest, AMenuChoiceCarriesItsIdAndUserdata) {
	ASSERT_EQ(run("o = {}\n"
				  "menu = GUI.PopUpMenu:new(win)\n"
				  "menu.selected_id_userdata_signal:connect(o, function(...) got = { n = select('#', ...), ... } end)\n"),
			OK);
	lua_getglobal(L, "menu");
	GUI::PopUpMenu *menu = static_cast<GUI::PopUpMenu *>(tolua_tousertype(L, -1, nullptr));
	lua_pop(L, 1);
	ASSERT_NE(menu, nullptr);
	menu->selected_id_userdata_signal.call(3, nullptr);
	EXPECT_EQ(eval("got.n .. ' ' .. tostring(got[1] == o) .. ' ' .. got[2] .. ' ' .. tostring(got[3])"), "3 true 3 nil");
	EXPECT_EQ(run("menu:delete()"), OK);
}

TEST_F(GuiWidgetsScriptTest, ACustomPopupHandsEachHandlerItsOwnRect) {
	ASSERT_EQ(run("o = {} rects = {}\n"
				  "tree = GUI.Tree:new(2)\n"
				  "item = tree:create_item()\n"
				  "item.custom_popup_signal:connect(o, function(self, column, rect) table.insert(rects, { self, column, rect }) end)\n"),
			OK);
	lua_getglobal(L, "item");
	GUI::TreeItem *item = static_cast<GUI::TreeItem *>(tolua_tousertype(L, -1, nullptr));
	lua_pop(L, 1);
	ASSERT_NE(item, nullptr);
	GUI::Rect rect(GUI::Point(1, 2), GUI::Point(30, 40));
	item->custom_popup_signal.call(2, rect);
	item->custom_popup_signal.call(2, rect);
	EXPECT_EQ(eval("#rects"), "2");
	EXPECT_EQ(eval("rects[1][1] == o and rects[1][2] == 2 and tolua.type(rects[1][3])"), "GUI::Rect");
	EXPECT_EQ(eval("rects[1][3] ~= rects[2][3] and rects[2][3].pos.x .. rects[2][3].pos.y .. rects[2][3].size.x"), "1230");
	EXPECT_EQ(run("tree:delete()"), OK);
}

TEST_F(GuiWidgetsScriptTest, AButtonListActivationCarriesTheEntry) {
	ASSERT_EQ(run("o = {}\n"
				  "entry = GUI.ButtonGroup.ButtonList()\n"
				  "entry.activated_signal:connect(o, function(self, e) got_self, got = self, e end)\n"
				  "entry:activated()\n"),
			OK);
	EXPECT_EQ(eval("got_self == o and tolua.type(got)"), "GUI::ButtonGroup::ButtonList");
	EXPECT_EQ(eval("rawequal(got, entry)"), "true");
}

// A group's entries point at its buttons; pressing one makes it the current.
TEST_F(GuiWidgetsScriptTest, AButtonGroupFollowsItsButtons) {
	ASSERT_EQ(run("group = GUI.ButtonGroup()\n"
				  "a, b = GUI.Button:new('a'), GUI.Button:new('b')\n"
				  "group:add_button(a) group:add_button(b)\n"
				  "group.current_button_changed_signal:connect({}, function(self, i) changed = i end)\n"
				  "group:set_current(1)\n"),
			OK);
	EXPECT_EQ(eval("group:get_current() .. ' ' .. changed .. ' ' .. tostring(b:is_pressed())"), "1 1 true");
	EXPECT_EQ(run("group:remove(a) group:clear() a:delete() b:delete()"), OK);
}

// What the engine takes to own leaves Lua's care: no value is freed twice,
// and none is lost.
TEST_F(GuiWidgetsScriptTest, WhatTheEngineTakesLuaNoLongerFrees) {
	ASSERT_EQ(run("slider = GUI.HSlider:new()\n"
				  "r = GUI.Range()\n"
				  "r:set_max(10) r:set(4)\n"
				  "slider:set_range(r, true)\n"
				  "shared = GUI.Range()\n"
				  "slider2 = GUI.HSlider:new()\n"
				  "slider2:set_range(shared)\n"
				  "wb = GUI.WindowBox:new('top', false)\n"
				  "wb:add_frame(GUI.Button('inside'))\n"
				  "collectgarbage()\n"),
			OK);
	EXPECT_EQ(eval("slider:get_range():get()"), "4");
	EXPECT_EQ(eval("slider2:get_range() == shared"), "true");
	// The slider frees its range, the box its button; the collection after
	// finds nothing of theirs left to free.
	EXPECT_EQ(run("slider:delete() wb:delete() r = nil collectgarbage()\n"
				  "slider2:delete()\n"),
			OK);
	EXPECT_EQ(live_blocks("(GUI::Range)()"), 1); // shared, still the script's
	EXPECT_EQ(live_blocks("(GUI::Button)(p_text,p_icon)"), 0);
}

TEST_F(GuiWidgetsScriptTest, TheTreeFindsSelectedCellsOfItsOwnItemsOnly) {
	ASSERT_EQ(run("tree = GUI.Tree:new(3)\n"
				  "top = tree:create_item()\n"
				  "child = tree:create_item(top)\n"
				  "child:set_text(0, 'c')\n"
				  "child:select(2)\n"
				  "found, item, column = tree:get_selected()\n"
				  "other = GUI.Tree:new(1)\n"
				  "stranger = other:create_item()\n"
				  "stranger:select(0)\n"
				  "again, none, zero = tree:get_selected(stranger, 0)\n"),
			OK);
	EXPECT_EQ(eval("tostring(found) .. ' ' .. item:get_text(0) .. ' ' .. column"), "true c 2");
	EXPECT_EQ(eval("tostring(again) .. ' ' .. tostring(none) .. ' ' .. zero"), "false nil 0");
	EXPECT_EQ(eval("select('#', tree:get_selected(child, 2))"), "3");
	EXPECT_EQ(raised("tree:get_selected(5)"), "error in function 'get_selected'.\n     argument #2 is 'number'; 'GUI::TreeItem' expected.\n");
	EXPECT_EQ(raised("GUI.Tree.get_selected(nil)"), "invalid 'self' in function 'get_selected'");
	EXPECT_EQ(run("tree:delete() other:delete()"), OK);
}

// Bad arguments, selves and variable values raise their texts and change
// nothing.
TEST_F(GuiWidgetsScriptTest, BadInputRaisesAndChangesNothing) {
	ASSERT_EQ(run("l = GUI.List:new() l:add_string('one')\n"
				  "entry = GUI.ButtonGroup.ButtonList()\n"
				  "t = GUI.TabBar:new()\n"),
			OK);
	struct Case {
		const char *code;
		const char *error;
	} cases[] = {
		{ "l:add_string({})", "error in function 'add_string'.\n     argument #2 is 'table'; 'string' expected.\n" },
		{ "l:add_string('two', 1, 2)", "error in function 'add_string'.\n     argument #4 is 'number'; '[no object]' expected.\n" },
		{ "GUI.List.get_size(nil)", "invalid 'self' in function 'get_size'" },
		{ "l:select('x')", "error in function 'select'.\n     argument #2 is 'string'; 'number' expected.\n" },
		{ "t:add_tab('a', 'front')", "error in function 'add_tab'.\n     argument #3 is 'string'; 'boolean' expected.\n" },
		{ "entry.next = 5", "invalid type in variable assignment.\n     value is 'number'; 'GUI::ButtonGroup::ButtonList' expected.\n" },
		{ "entry.button = l", "invalid type in variable assignment.\n     value is 'GUI::List'; 'GUI::BaseButton' expected.\n" },
		{ "GUI.TreeItem.get_text(nil, 0)", "invalid 'self' in function 'get_text'" },
		{ "GUI.ComboBox:new('x')", "error in function 'new'.\n     argument #2 is 'string'; 'number' expected.\n" },
		{ "GUI.ThemeLoader:new(nil, win)", "error in function 'new'.\n     argument #2 is 'nil'; 'value' expected.\n" },
		{ "GUI.Separator:new()", "error in function 'new'.\n     argument #2 is '[no object]'; 'number' expected.\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		EXPECT_EQ(raised(c.code), c.error);
	}
	EXPECT_EQ(eval("l:get_size() .. l:get_string(0) .. t:get_tab_count()"), "1one0");
	EXPECT_EQ(eval("entry.next"), "nil");
	EXPECT_EQ(run("l:delete() t:delete()"), OK);
}

// A mode out of a widget's range is refused as every enumeration argument
// is: the cell kept the number it was given (and drew nothing), the file
// dialog took it as its mode, and nothing told the script.
TEST_F(GuiWidgetsScriptTest, ModesOutOfTheirRangeRaiseAndChangeNothing) {
	ASSERT_EQ(run("tree = GUI.Tree:new(2) item = tree:create_item() item:set_cell_mode(1, GUI.CELL_MODE_CHECK)\n"
				  "dialog = GUI.FileDialog:new(win) dialog:show(GUI.FileDialog.MODE_SAVE)\n"),
			OK);
	struct Case {
		const char *code;
		const char *error;
	} cases[] = {
		{ "item:set_cell_mode(1, 99)", "error in function 'set_cell_mode'.\n     argument #3 is 'number'; 'GUI::CellMode' expected.\n" },
		{ "item:set_cell_mode(1, -1)", "error in function 'set_cell_mode'.\n     argument #3 is 'number'; 'GUI::CellMode' expected.\n" },
		{ "item:set_cell_mode(1, 1.5)", "error in function 'set_cell_mode'.\n     argument #3 is 'number'; 'GUI::CellMode' expected.\n" },
		{ "dialog:show(77)", "error in function 'show'.\n     argument #2 is 'number'; 'GUI::FileDialog::Mode' expected.\n" },
		{ "dialog:show(-1)", "error in function 'show'.\n     argument #2 is 'number'; 'GUI::FileDialog::Mode' expected.\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		EXPECT_EQ(raised(c.code), c.error);
	}
	EXPECT_EQ(eval("item:get_cell_mode(1) .. dialog:get_mode()"), "13");

	// Every mode the module names is taken.
	ASSERT_EQ(run("item:set_cell_mode(0, GUI.CELL_MODE_CUSTOM) dialog:show(GUI.FileDialog.MODE_OPEN_DIR)"), OK);
	EXPECT_EQ(eval("item:get_cell_mode(0) .. dialog:get_mode()"), "42");
	EXPECT_EQ(run("tree:delete()"), OK);
}

// The widgets' alignments, directions and modes, given to constructors and
// setters, take only their constants: a number that is none of them was
// kept, drawn as no alignment, direction or mode draws (an arrow button
// showed no arrow and its clicks stepped nothing), and nothing told the
// script. Script subclasses' constructors check them as the classes' do.
TEST_F(GuiWidgetsScriptTest, AlignmentsDirectionsAndModesOutOfTheirRangeRaise) {
	ASSERT_EQ(run("tv = GUI.TextView:new('t', GUI.TextView.ALIGN_FILL) vl = GUI.ValueLabel:new() tree = GUI.Tree:new(1)\n"
				  "ab = GUI.ArrowButton:new(GUI.LEFT)\n"),
			OK);
	struct Case {
		const char *code;
		const char *function;
		const char *argument;
		const char *type;
	} cases[] = {
		{ "GUI.CustomLabel:new('x', 5)", "new", "#3", "GUI::Label::Align" },
		{ "GUI.Lua__CustomLabel:new('x', 3)", "new", "#3", "GUI::Label::Align" },
		{ "GUI.TextView:new('x', 4)", "new", "#3", "GUI::TextView::Align" },
		{ "GUI.Lua__TextView:new('x', -1)", "new", "#3", "GUI::TextView::Align" },
		{ "tv:set_align(4)", "set_align", "#2", "GUI::TextView::Align" },
		{ "vl:set_align(3)", "set_align", "#2", "GUI::ValueLabel::Align" },
		{ "tree:set_select_mode(3)", "set_select_mode", "#2", "GUI::Tree::SelectMode" },
		{ "GUI.WindowButton:new(3)", "new", "#2", "GUI::WindowButton::Mode" },
		{ "GUI.Lua__WindowButton:new(-1)", "new", "#2", "GUI::WindowButton::Mode" },
		{ "GUI.ComboBox:new(4)", "new", "#2", "GUI::ComboBox::Mode" },
		{ "GUI.Lua__ComboBox:new(1.5)", "new", "#2", "GUI::ComboBox::Mode" },
		{ "GUI.ArrowButton:new(4)", "new", "#2", "GUI::Direction" },
		{ "GUI.Lua__ArrowButton:new(4, false)", "new", "#2", "GUI::Direction" },
		{ "ab:set_dir(-1)", "set_dir", "#2", "GUI::Direction" },
		{ "GUI.MessageBox:new(win, 3)", "new", "#3", "GUI::Window::SizeMode" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		EXPECT_EQ(raised(c.code), std::string("error in function '") + c.function + "'.\n     argument " + c.argument + " is 'number'; '" + c.type + "' expected.\n");
	}
	// Neither of the custom label's forms takes a bad alignment; the error
	// is the first form's, as for any call that fits no form.
	EXPECT_EQ(raised("GUI.CustomLabel:new(GUI.FONT_LABEL, 'x', 7)"), "error in function 'new'.\n     argument #3 is 'string'; 'number' expected.\n");
	EXPECT_EQ(eval("tv:get_align() .. vl:get_align() .. ab:get_dir()"), "311");

	// Each constant is taken, the defaults stay.
	ASSERT_EQ(run("tv:set_align(GUI.TextView.ALIGN_RIGHT) vl:set_align(GUI.ValueLabel.ALIGN_LEFT) ab:set_dir(GUI.RIGHT)\n"
				  "tree:set_select_mode(GUI.Tree.SELECT_MULTI)\n"
				  "made = { GUI.CustomLabel:new('x'), GUI.CustomLabel:new(GUI.FONT_LABEL, 'x', GUI.Label.ALIGN_CENTER),\n"
				  "  GUI.WindowButton:new(GUI.WindowButton.MODE_MIN), GUI.ComboBox:new(), GUI.ComboBox:new(GUI.ComboBox.MODE_HINTER),\n"
				  "  GUI.ArrowButton:new(), GUI.Lua__ArrowButton:new(GUI.DOWN, true) }\n"
				  "mb = GUI.MessageBox:new(win) mb2 = GUI.MessageBox:new(win, GUI.Window.SIZE_NORMAL)\n"),
			OK);
	EXPECT_EQ(eval("tv:get_align() .. vl:get_align() .. ab:get_dir() .. made[1]:get_align() .. made[2]:get_align() .. made[6]:get_dir() .. made[7]:get_dir()"), "2030102");
	EXPECT_EQ(run("for _, f in ipairs(made) do f:delete() end tv:delete() vl:delete() tree:delete() ab:delete()"), OK);
}

} // namespace

// A Lua tree hears of each item that goes from the item's destructor (it
// resizes and redraws), where a raised error would end the program: the
// error is printed, the items go and the tree stays usable.
TEST_F(GuiWidgetsScriptTest, ALuaTreeThatCannotRedrawLetsItsItemsGo) {
	const char *const overrides[] = { "update", "check_minimum_size" };
	for (const char *name : overrides) {
		SCOPED_TRACE(name);
		ASSERT_EQ(run(std::string("class('T', GUI.Lua__Tree)\n"
								  "function T:") +
							  name +
							  "() calls = calls + 1 if raising then error('cannot redraw') end end\n"
							  "t = T:new(1)\n"
							  "r = t:create_item() c = t:create_item(r)\n"
							  "calls, raising = 0, true\n"),
				OK);
		Error code = ERR_BUG;
		std::string output = run_output("t:clear()", &code);
		ASSERT_EQ(code, OK);
		EXPECT_GT(global_number("calls"), 0);
		EXPECT_EQ(count_of(output, "cannot redraw"), int(global_number("calls"))) << output;
		EXPECT_NE(output.find("stack traceback:"), std::string::npos) << output;
		EXPECT_EQ(eval("t:get_root_item()"), "nil");
		ASSERT_EQ(run("raising = false r = t:create_item() t:create_item(r)"), OK);
		EXPECT_EQ(eval("t:get_root_item():get_childs() ~= nil"), "true");
		ASSERT_EQ(run("t:delete()"), OK);
	}
}
