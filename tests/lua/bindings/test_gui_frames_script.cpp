#include <gtest/gtest.h>

#include "gui/base/container.h"
#include "os/time.h"
#include "tests/gui/support/gui_test_text.h"
#include "tests/lua/bindings/gui_script_test_support.h"
#include "tests/support/report_recorder.h"

#include <tolua++.h>

// The GUI module's windows, geometry, style boxes, frames and containers from
// scripts, over a root window that draws into the recording painter and
// times with the fake timer, which the tests fire by hand.

class GuiFramesScriptTest : public GuiScriptTest {
protected:
	// A delete that a Lua frame's override makes, once, in the middle of a
	// walk of its window's tree, and what it reports in a layout or drawing
	// and in a search for the frame under the mouse.
	struct WalkDeed {
		const char *name;
		const char *deed;
		const char *report;
		const char *search_report;
	};
	static constexpr const char *FRAME_WALK_REFUSED = "delete of a frame in the middle of its window's layout or drawing: the frame stays";
	static constexpr const char *WINDOW_WALK_REFUSED = "delete of a window in the middle of its layout or drawing, or of one inside it: the window stays";
	static constexpr const char *FRAME_SEARCH_REFUSED = "delete of a frame in the middle of its window's search for the frame under the mouse: the frame stays";
	static constexpr const char *WINDOW_SEARCH_REFUSED = "delete of a window in the middle of its search for the frame under the mouse, or of one inside it: the window stays";
	static constexpr WalkDeed WALK_DEEDS[] = {
		{ "itself", "mine:delete()", FRAME_WALK_REFUSED, FRAME_SEARCH_REFUSED },
		{ "its container", "outer:delete()", FRAME_WALK_REFUSED, FRAME_SEARCH_REFUSED },
		{ "its window", "cw:delete()", WINDOW_WALK_REFUSED, WINDOW_SEARCH_REFUSED },
		{ "its window's parent", "pw:delete()", WINDOW_WALK_REFUSED, WINDOW_SEARCH_REFUSED },
	};

	// `pw` (in the root window) holds `cw`, whose root frame `outer` holds
	// `mine`, of the Lua class p_class, and a box; laid out and drawn once.
	// h.f runs p_deed, h being p_h.
	void nest_in_windows(const std::string &p_class, const std::string &p_h, const std::string &p_deed) {
		ASSERT_EQ(run("h = " + p_h + " finalized = false\n"
					  "pw = GUI.Window:new(win, GUI.Window.MODE_NORMAL, GUI.Window.SIZE_NORMAL)\n"
					  "cw = GUI.Window:new(pw, GUI.Window.MODE_NORMAL, GUI.Window.SIZE_NORMAL)\n"
					  "outer = GUI.VBoxContainer:new() cw:set_root_frame(outer)\n"
					  "mine = " + p_class + ":new() outer:add_frame(mine) outer:add_frame(GUI.HBoxContainer:new())\n"
					  "pw:set_size(GUI.Point(140, 110)) cw:set_size(GUI.Point(140, 110))\n"
					  "win:check_for_updates() mine:check_minimum_size()\n"
					  "h.f = function() " + p_deed + " end\n"),
				OK);
	}

	// After the walk: it finished with the whole tree, which stays usable,
	// and p_deed, done once p_walk_again has walked it again, works.
	void expect_deed_works_after_the_walk(const std::string &p_walk_again, const std::string &p_deed) {
		EXPECT_EQ(eval("outer:is_child(mine) and rawequal(mine:get_window(), cw) and rawequal(cw:get_parent(), pw) and not finalized"), "true");
		ASSERT_EQ(run(p_walk_again + "\n" + p_deed + "\nwin:check_for_updates()"), OK);
		EXPECT_EQ(eval("finalized"), "true");
		ASSERT_EQ(run("if pcall(function() pw:get_root_frame() end) then pw:delete() end collectgarbage('collect')"), OK);
	}

	// A vertical box as the root frame of a window of p_width x p_height.
	void box_root(int p_width, int p_height) {
		ASSERT_EQ(run("box = GUI.VBoxContainer:new()\n"
					  "win:set_root_frame(box)\n"
					  "win:set_size(GUI.Point(" +
						  std::to_string(p_width) + ", " + std::to_string(p_height) + "))\n"),
				OK);
	}
};

TEST_F(GuiFramesScriptTest, ScriptsBuildAWindowTreeThatDraws) {
	box_root(200, 100);
	ASSERT_EQ(run("label = GUI.Label:new('Hello')\n"
				  "box:add_frame(label)\n"
				  "fixed = GUI.FixedContainer:new()\n"
				  "box:add_frame(fixed, 1)\n"
				  "inner = GUI.Label:new('there', GUI.Label.ALIGN_RIGHT)\n"
				  "fixed:add_frame(inner, GUI.Point(5, 6), GUI.Point(50, 10))\n"
				  "win:check_for_updates()\n"),
			OK);
	expect_cases({
			{ "the label's text", "", "label:get_text()", "Hello" },
			{ "its alignment", "", "inner:get_align()", "2" },
			{ "the box holds both", "", "box:is_child(label) and box:is_child(fixed) and not box:is_child(inner)", "true" },
			{ "in the window", "", "rawequal(label:get_window(), win) and rawequal(win:get_root_frame(), box)", "true" },
			{ "the root is its own", "", "rawequal(win:get_root(), win)", "true" },
			{ "the box takes the window's size", "", "box:get_size_cache().x .. 'x' .. box:get_size_cache().y", "200x100" },
			{ "a fixed child sits where it is put", "", "fixed:get_child_pos(inner).x .. ',' .. fixed:get_child_pos(inner).y", "5,6" },
			{ "the fixed container stretches", "", "box:get_child_size(fixed).y > box:get_child_size(label).y", "true" },
			{ "the skin", "", "win:get_skin():get_constant(GUI.C_LABEL_MARGIN) >= 0", "true" },
	});
	EXPECT_FALSE(painter->calls_to("update_screen_rect").empty());
}

TEST_F(GuiFramesScriptTest, ChildrenAreWalkedWithAnIterator) {
	box_root(100, 100);
	ASSERT_EQ(run("a = GUI.Label:new('a') b = GUI.Label:new('b')\n"
				  "box:add_frame(a) box:add_frame(b)\n"
				  "seen = {}\n"
				  "local it = box:first_child()\n"
				  "while not it:empty() do\n"
				  "	table.insert(seen, tolua.cast(it:get(), 'GUI::Label'):get_text())\n"
				  "	it = box:next_child(it)\n"
				  "end\n"
				  "last = it\n"),
			OK);
	// The newest first, as the container keeps them.
	EXPECT_EQ(eval("table.concat(seen, ',')"), "b,a");
	EXPECT_EQ(eval("last:get() == nil and last['end'](last)"), "true");
}

TEST_F(GuiFramesScriptTest, GeometryValuesCompute) {
	expect_cases({
			{ "width and height are x and y", "p = GUI.Point(3, 4) p.width = 7", "p.x .. ',' .. p.height", "7,4" },
			{ "a copy", "p = GUI.Point(GUI.Point(1, 2))", "p.x + p.y", "3" },
			{ "sum", "p = GUI.Point(1, 2) + GUI.Point(10, 20)", "p.x .. ',' .. p.y", "11,22" },
			{ "difference", "p = GUI.Point(1, 2) - GUI.Point(10, 20)", "p.x .. ',' .. p.y", "-9,-18" },
			{ "scaled", "p = GUI.Point(3, -4) * 2", "p.x .. ',' .. p.y", "6,-8" },
			{ "divided", "p = GUI.Point(7, -9) / 2", "p.x .. ',' .. p.y", "3,-4" },
			{ "scaling saturates", "p = GUI.Point(2000000000, 1) * 2", "p.x", "2147483647" },
			{ "equal", "", "GUI.Point(1, 2) == GUI.Point(1, 2) and not (GUI.Point(1, 2) == GUI.Point(2, 1))", "true" },
			{ "turned across", "p = GUI.Point(1, 2):swap_xy()", "p.x .. ',' .. p.y", "2,1" },
			{ "a rectangle's point", "r = GUI.Rect(GUI.Point(1, 1), GUI.Point(2, 2))",
					"tostring(r:has_point(GUI.Point(1, 1))) .. tostring(r:has_point(GUI.Point(2, 2))) .. tostring(r:has_point(GUI.Point(3, 1)))", "truetruefalse" },
			{ "no area", "r = GUI.Rect(GUI.Point(1, 1))", "r:no_area() and r:has_no_area()", "true" },
			{ "clipped", "r = GUI.Rect(GUI.Point(0, 0), GUI.Point(10, 10)):clip(GUI.Rect(GUI.Point(5, 5), GUI.Point(10, 10)))",
					"r.pos.x .. ',' .. r.size.y", "5,5" },
			{ "merged", "r = GUI.Rect(GUI.Point(0, 0), GUI.Point(1, 1)):merge(GUI.Rect(GUI.Point(5, 5), GUI.Point(1, 1)))", "r.size.x", "6" },
			{ "a grey", "c = GUI.Color(9)", "c.r .. c.g .. c.b", "999" },
			{ "a colour's value", "c = GUI.Color(10, 200, 30)", "c:get_v()", "200" },
	});
	ReportRecorder recorder;
	EXPECT_EQ(eval("(GUI.Point(3, 4) / 0).x"), "0");
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_divisor == 0 ' failed. returned: GUI::Point()" });
}

TEST_F(GuiFramesScriptTest, StyleBoxesHaveBoundedMarginArrays) {
	ASSERT_EQ(run("s = GUI.StyleBox()\n"
				  "s.margins[3] = 7\n"
				  "s.bitmap_margins[0] = 2\n"
				  "s.mode = GUI.StyleBox.MODE_FLAT\n"
				  "s.flat.margin = 3\n"
				  "s.flat.center = GUI.Color(1, 2, 3)\n"),
			OK);
	expect_cases({
			{ "margin", "", "s.margins[3] .. ',' .. s.margins[0]", "7,-1" },
			{ "bitmap margin", "", "s.bitmap_margins[0]", "2" },
			{ "flat part", "", "s.flat.margin .. ',' .. s.flat.center.g", "3,2" },
			{ "the drawing method is there", "", "tolua.type(s.custom_draw_method)", "Method2<const Rect&,GUI::Painter*>" },
			{ "a flat box", "f = GUI.StyleBox(2, GUI.Color(1), GUI.Color(2), GUI.Color(3), true)", "f.mode .. ',' .. f.flat.margin .. ',' .. tostring(f.flat.blend)", "1,2,true" },
	});
	for (const char *code : { "return s.margins[4]", "return s.bitmap_margins[-1]", "s.margins[4] = 1" }) {
		SCOPED_TRACE(code);
		EXPECT_EQ(raised(code), "array indexing out of range.");
	}
	EXPECT_EQ(raised("return s.margins['a']"), "invalid type in array indexing.\n     value is 'string'; 'number' expected.\n");
	EXPECT_EQ(eval("s.margins[3]"), "7");
}

// A Lua widget: its class gives the minimum size the layout uses and draws
// it; an unbound one is the engine's widget.
TEST_F(GuiFramesScriptTest, ALuaWidgetIsLaidOutAndDrawnByItsClass) {
	box_root(300, 200);
	ASSERT_EQ(run("class('Sized', GUI.Lua__Widget)\n"
				  "function Sized:get_minimum_size() return GUI.Point(40, 20) end\n"
				  "function Sized:draw(pos, size, exposed) drawn = size.x .. 'x' .. size.y end\n"
				  "w = Sized:new()\n"
				  "box:add_frame(w)\n"
				  "win:check_for_updates()\n"),
			OK);
	expect_cases({
			{ "laid out at least as large", "", "box:get_child_size(w).x >= 40 and box:get_child_size(w).y >= 20", "true" },
			{ "drawn at its size", "", "drawn == box:get_child_size(w).x .. 'x' .. box:get_child_size(w).y", "true" },
			{ "its own minimum bypasses the class", "", "w:Widget__get_minimum_size().x", "0" },
			{ "a handler of its own", "", "tolua.type(w._signal_handler)", "LuaSignalHandler" },
			{ "unbound, the engine's widget", "u = GUI.Lua__Widget:new()", "u:get_minimum_size().x .. ',' .. u:get_type()", "0,Frame" },
	});
	EXPECT_EQ(run("u:delete()"), OK);
}

// A frame made straight from the script subclass, with no Lua class to draw
// it or size it: the window lays out and draws the rest around it, and the
// frame reports once, at the first hook the window asks it for, however
// often the window asks again.
TEST_F(GuiFramesScriptTest, AFrameWithoutALuaClassIsSkippedByTheWindow) {
	box_root(200, 100);
	ReportRecorder recorder;
	ASSERT_EQ(run("plain = GUI.Lua__Frame:new() box:add_frame(plain)\n"
				  "filler = GUI.HBoxContainer:new() box:add_frame(filler, 1)\n"
				  "win:check_for_updates()\n"
				  "win:set_size(GUI.Point(240, 120)) win:check_for_updates()\n"),
			OK);
	expect_cases({
			{ "laid out with no size of its own", "", "box:get_child_size(plain).y", "0" },
			{ "the frame after it takes the rest", "", "box:get_child_size(filler).x .. ', ' .. tostring(box:get_child_size(filler).y >= 110)", "240, true" },
	});
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "GUI::Lua__Frame has no Lua method for 'get_minimum_size': no Lua class is bound to the object and the method has no engine implementation, so the call is skipped." });
	EXPECT_FALSE(painter->calls_to("update_screen_rect").empty());
}

TEST_F(GuiFramesScriptTest, LoadGuiBuildsRealWidgets) {
	ASSERT_EQ(run("ui = {}\n"
				  "top = load_gui(ui, { type = GUI.VBoxContainer, 'Hello', { type = { GUI.Button, 'OK' }, name = 'ok' } })\n"
				  "win:set_root_frame(top)\n"
				  "kids = {}\n"
				  "local it = top:first_child()\n"
				  "while not it:empty() do table.insert(kids, it:get()) it = top:next_child(it) end\n"),
			OK);
	expect_cases({
			{ "a box", "", "tolua.type(top)", "GUI::VBoxContainer" },
			{ "two children", "", "#kids", "2" },
			{ "the string is a label", "", "tolua.cast(kids[2], 'GUI::Label'):get_text()", "Hello" },
			{ "the named one is the button", "", "rawequal(kids[1], ui.ok) and tolua.type(ui.ok) .. ' ' .. ui.ok:get_text()", "GUI::Button OK" },
			{ "every container has add", "", "type(rawget(GUI.Container, 'add'))", "function" },
	});
}

TEST_F(GuiFramesScriptTest, APainterLoadsXpmFromATableOfLines) {
	EXPECT_EQ(eval("painter:get_bitmap_size(painter:load_xpm({ '2 1 1 1', '. c #0000FF', '..' })).x"), "2");
	ReportRecorder recorder;
	// The table's length is the line count: a missing row is refused, and so
	// is a line that is no string.
	EXPECT_EQ(eval("painter:load_xpm({ '2 2 1 1', '. c #0000FF', '..' }) < 0"), "true");
	EXPECT_EQ(eval("painter:load_xpm({ '2 1 1 1', '. c #0000FF', 5 }) < 0"), "true");
	EXPECT_EQ(eval("painter:load_xpm({}) < 0"), "true");
	EXPECT_FALSE(recorder.messages().empty());
	EXPECT_EQ(raised("painter:load_xpm('2 1 1 1')"), "error in function 'load_xpm'.\n     argument #2 is 'string'; 'table' expected.\n");
	EXPECT_EQ(raised("GUI.Painter.load_xpm(nil, {})"), "invalid 'self' in function 'load_xpm'");
}

// The root frame's size requests reach Lua as points of their own.
TEST_F(GuiFramesScriptTest, TopSizeRequestsArriveAsPointCopies) {
	box_root(100, 100);
	ASSERT_EQ(run("sizes = {}\n"
				  "o = {}\n"
				  "box.top_size_adjust_signal:connect(o, function(self, size) table.insert(sizes, size) end)\n"),
			OK);
	GUI::Container *box = root->get_root_frame();
	ASSERT_NE(box, nullptr);
	box->top_size_adjust_signal.call(GUI::Point(30, 40));
	box->top_size_adjust_signal.call(GUI::Point(50, 60));
	expect_cases({
			{ "each a copy", "", "#sizes .. tolua.type(sizes[1]) .. sizes[1].x .. ',' .. sizes[2].y", "2GUI::Point30,60" },
			{ "the window followed", "", "win:get_size().x", "50" },
	});
	// Lua owns the copies: a collection frees them.
	EXPECT_EQ(run("sizes = nil collectgarbage()"), OK);
	EXPECT_EQ(root->get_size(), GUI::Point(50, 60));
}

TEST_F(GuiFramesScriptTest, BadCallsRaiseAndChangeNothing) {
	box_root(100, 100);
	ASSERT_EQ(run("l = GUI.Label:new('keep') box:add_frame(l) p = GUI.Point(1, 2) s = GUI.Skin()"), OK);
	const std::pair<const char *, const char *> cases[] = {
		{ "l:set_text()", "error in function 'set_text'.\n     argument #2 is '[no object]'; 'string' expected.\n" },
		{ "l:set_text('a', 1)", "error in function 'set_text'.\n     argument #3 is 'number'; '[no object]' expected.\n" },
		{ "GUI.Label.set_text(nil, 'a')", "invalid 'self' in function 'set_text'" },
		{ "box:add_frame(nil)", "error in function 'add_frame'.\n     argument #2 is 'nil'; 'value' expected.\n" },
		{ "box:add_frame(p)", "error in function 'add_frame'.\n     argument #2 is 'GUI::Point'; 'GUI::Frame' expected.\n" },
		{ "win:set_size(3)", "error in function 'set_size'.\n     argument #2 is 'number'; 'const GUI::Point' expected.\n" },
		{ "p.x = 'a'", "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n" },
		{ "s:set_color(0, 5)", "error in function 'set_color'.\n     argument #3 is 'number'; 'const GUI::Color' expected.\n" },
		{ "GUI.Window:new(nil, 0, 0)", "error in function 'new'.\n     argument #2 is 'nil'; 'value' expected.\n" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		EXPECT_EQ(raised(c.first), c.second);
	}
	EXPECT_EQ(eval("l:get_text() .. p.x .. tostring(box:is_child(l))"), "keep1true");
}

// An alignment, focus mode or window mode that is none of its constants is
// refused as every enumeration argument is: the label kept the number (and
// drew at the window's edge, off its margin), the frame took any number as a
// focus mode that clicks gave the focus to, and a window of mode 7 started
// hidden and took presses as no mode does; nothing told the script.
TEST_F(GuiFramesScriptTest, EnumerationArgumentsTakeOnlyTheirConstants) {
	box_root(100, 100);
	ASSERT_EQ(run("l = GUI.Label:new('keep', GUI.Label.ALIGN_RIGHT) box:add_frame(l) l:set_focus_mode(GUI.FOCUS_CLICK)"), OK);
	const std::pair<const char *, const char *> cases[] = {
		{ "l:set_align(3)", "error in function 'set_align'.\n     argument #2 is 'number'; 'GUI::Label::Align' expected.\n" },
		{ "l:set_align(-1)", "error in function 'set_align'.\n     argument #2 is 'number'; 'GUI::Label::Align' expected.\n" },
		{ "l:set_align(0.5)", "error in function 'set_align'.\n     argument #2 is 'number'; 'GUI::Label::Align' expected.\n" },
		{ "GUI.Label:new('x', 9)", "error in function 'new'.\n     argument #3 is 'number'; 'GUI::Label::Align' expected.\n" },
		{ "GUI.Label('x', 9)", "error in function 'new'.\n     argument #3 is 'number'; 'GUI::Label::Align' expected.\n" },
		{ "GUI.Lua__Label:new('x', 3)", "error in function 'new'.\n     argument #3 is 'number'; 'GUI::Label::Align' expected.\n" },
		{ "l:set_focus_mode(3)", "error in function 'set_focus_mode'.\n     argument #2 is 'number'; 'GUI::FocusMode' expected.\n" },
		{ "GUI.Window:new(win, 7, GUI.Window.SIZE_NORMAL)", "error in function 'new'.\n     argument #3 is 'number'; 'GUI::Window::Mode' expected.\n" },
		{ "GUI.Window:new(win, GUI.Window.MODE_MODAL, 3)", "error in function 'new'.\n     argument #4 is 'number'; 'GUI::Window::SizeMode' expected.\n" },
		{ "GUI.Lua__Window:new(win, 3, 0)", "error in function 'new'.\n     argument #3 is 'number'; 'GUI::Window::Mode' expected.\n" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		EXPECT_EQ(raised(c.first), c.second);
	}
	EXPECT_EQ(eval("l:get_align() .. l:get_focus_mode()"), "21");

	// Every constant is taken, the defaults are left as they were.
	ASSERT_EQ(run("l:set_align(GUI.Label.ALIGN_CENTER) l:set_focus_mode(GUI.FOCUS_ALL)\n"
				  "d = GUI.Label:new('d') s = GUI.Lua__Label:new('s', GUI.Label.ALIGN_RIGHT)\n"
				  "w = GUI.Window:new(win, GUI.Window.MODE_POPUP, GUI.Window.SIZE_TOPLEVEL_CENTER)\n"),
			OK);
	EXPECT_EQ(eval("l:get_align() .. l:get_focus_mode() .. d:get_align() .. s:get_align() .. w:get_mode()"), "12022");
	EXPECT_EQ(run("d:delete() s:delete() w:delete()"), OK);
}

// A root window needs no timer service (it then shows no tooltips): nil is
// taken for it by every constructor of the class and of its Lua subclass.
TEST_F(GuiFramesScriptTest, ARootWindowTakesNilForItsTimer) {
	tolua_pushusertype(L, skin, "GUI::Skin");
	lua_setglobal(L, "skin");
	// The script frees what new made; Lua collects the others.
	const std::pair<const char *, const char *> makes[] = {
		{ "GUI.Window:new(painter, nil, skin)", "w:delete()" },
		{ "GUI.Window(painter, nil, skin)", "w = nil collectgarbage()" },
		{ "GUI.Window:new_local(painter, nil, skin)", "w = nil collectgarbage()" },
		{ "GUI.Lua__Window:new(painter, nil, skin)", "w:delete()" },
		{ "GUI.Lua__Window(painter, nil, skin)", "w = nil collectgarbage()" },
	};
	for (const auto &c : makes) {
		SCOPED_TRACE(c.first);
		ReportRecorder recorder;
		ASSERT_EQ(run(std::string("w = ") + c.first + "\n" +
						  "w:set_root_frame(GUI.VBoxContainer:new()) w:set_size(GUI.Point(20, 20)) w:check_for_updates()\n"),
				OK);
		EXPECT_EQ(eval("w:get_timer() == nil and rawequal(w:get_painter(), painter) and w:get_size().x"), "20");
		EXPECT_EQ(recorder.count(), 0u);
		ASSERT_EQ(run(c.second), OK);
	}
}

// The window constructors are wrapped (their root windows keep their
// bridges); an argument error still says where in the script it was made,
// as another class's constructor called the same way does.
TEST_F(GuiFramesScriptTest, AWindowConstructorsArgumentErrorSaysWhereAsOthersDo) {
	const std::pair<const char *, const char *> calls[] = {
		{ "GUI.Window:new(nil, 0, 0)", "GUI.VBoxContainer:new(5)" },
		{ "GUI.Window:new_local(nil, 0, 0)", "GUI.VBoxContainer:new_local(5)" },
		{ "GUI.Window(nil, 0, 0)", "GUI.VBoxContainer(5)" },
		{ "GUI.Lua__Window:new(nil, 0, 0)", "GUI.Lua__VBoxContainer:new(5)" },
		{ "GUI.Window:new(painter, 1, 2)", "GUI.VBoxContainer:new(5)" },
	};
	// The text up to the error's own: the position, or nothing.
	auto where = [this](const std::string &p_call) {
		std::string text = error_of("local x = 1\n" + p_call);
		return text.substr(0, text.find("error in function"));
	};
	for (const auto &c : calls) {
		SCOPED_TRACE(c.first);
		EXPECT_EQ(where(c.first), where(c.second));
	}
	EXPECT_EQ(where("GUI.Window:new(nil, 0, 0)"), "[string \"chunk\"]:3: ");
}

// A script timer runs on the root's timer service, which the test fires by
// hand: one emission per period, until the timer goes.
TEST_F(GuiFramesScriptTest, ASignalTimerEmitsEachTimeTheServiceFiresIt) {
	int running = timer->active_count(); // the window's own
	ASSERT_EQ(run("ticks = 0\n"
				  "o = {}\n"
				  "t = GUI.SignalTimer:new(win, 100)\n"
				  "t.timeout_signal:connect(o, function() ticks = ticks + 1 end)\n"),
			OK);
	ASSERT_EQ(timer->active_count(), running + 1);
	GUI::TimerID id = GUI::TimerID(timer->timers.size()) - 1;
	EXPECT_EQ(timer->get_interval(id), 100);

	timer->advance(100);
	EXPECT_EQ(global_number("ticks"), 1);
	timer->advance(250);
	EXPECT_EQ(global_number("ticks"), 3);
	EXPECT_EQ(eval("t:get_interval()"), "100");

	ASSERT_EQ(run("t:change_timer_interval(500)"), OK);
	EXPECT_EQ(eval("t:get_interval()"), "500");
	EXPECT_EQ(timer->get_interval(id), 500);

	ASSERT_EQ(run("t:delete() t = nil"), OK);
	EXPECT_FALSE(timer->is_active(id));
	EXPECT_EQ(timer->removed.back(), id);
	timer->advance(1000);
	EXPECT_EQ(global_number("ticks"), 3);
}

TEST_F(GuiFramesScriptTest, ACollectedTimerLeavesTheService) {
	int running = timer->active_count();
	ASSERT_EQ(run("t = GUI.SignalTimer(win, 10)"), OK);
	ASSERT_EQ(timer->active_count(), running + 1);
	ASSERT_EQ(run("t = nil collectgarbage()"), OK);
	EXPECT_EQ(timer->active_count(), running);
	timer->advance(100); // nothing left to call
}

// A window outside any tree has no timer service: the timer is never made,
// and its calls report.
TEST_F(GuiFramesScriptTest, ATimerOnAWindowWithoutARootReports) {
	GUI::Window *orphan = pool_new(GUI::Window(nullptr, GUI::Window::MODE_NORMAL, GUI::Window::SIZE_NORMAL));
	tolua_pushusertype(L, orphan, "GUI::Window");
	lua_setglobal(L, "orphan");
	size_t removed = timer->removed.size();
	{
		ReportRecorder recorder;
		ASSERT_EQ(run("t = GUI.SignalTimer:new(orphan, 100)"), OK);
		// The toolkit's report, "GUI: " and where it was made in front.
		ASSERT_EQ(recorder.messages().size(), 1u);
		EXPECT_EQ(recorder.messages()[0].compare(0, 5, "GUI: "), 0);
		EXPECT_EQ(recorder.messages()[0].substr(recorder.messages()[0].size() - 10), " - No root");
	}
	{
		ReportRecorder recorder;
		EXPECT_EQ(eval("t:get_interval()"), "-1");
		ASSERT_EQ(run("t:change_timer_interval(5)"), OK);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' id == INVALID_TIMER_ID ' failed. returned: -1",
											   "Condition ' id == INVALID_TIMER_ID ' failed." }));
	}
	{
		ReportRecorder recorder;
		ASSERT_EQ(run("t:delete()"), OK);
		EXPECT_TRUE(recorder.messages().empty());
	}
	EXPECT_EQ(timer->removed.size(), removed);
	pool_delete(orphan);
}

// A script tears its whole GUI down from a handler that the engine's own
// bridges are calling: a timeout of the engine's timer service, which goes
// with its window (deleted now, or earlier and postponed while the window
// used it), and a button press that the input translator passed on, which
// goes with the rest. The bridge that called stops there and reads nothing
// of itself (the sanitizer tree sees the read).
TEST_F(GuiFramesScriptTest, AGuiTornDownFromABridgesCallStopsThatBridge) {
	struct StillClock : Time {
		Uint64 usec = 1000000;
		void delay_usec(unsigned int p_usec) override {}
		Uint64 get_ticks_usec() override { return usec; }
	} clock;
	tolua_pushusertype(L, skin, "GUI::Skin");
	lua_setglobal(L, "skin");
	const std::string postponed = "delete of a painter, timer or skin that a window uses: it goes when the last such window has gone";
	const struct {
		const char *teardown;
		std::vector<std::string> reports;
	} teardowns[] = {
		{ "function h.f() fired = fired + 1 w:delete() service:delete() end", {} },
		{ "service:delete() function h.f() fired = fired + 1 w:delete() end", { postponed } },
	};
	for (const auto &c : teardowns) {
		SCOPED_TRACE(c.teardown);
		ReportRecorder recorder;
		ASSERT_EQ(run(std::string("fired = 0 h = {}\n"
								  "service = GUI_Timer()\n"
								  "w = GUI.Window(painter, service, skin)\n"
								  "t1 = GUI.SignalTimer(w, 10) t2 = GUI.SignalTimer(w, 10)\n") +
						  c.teardown +
						  "\n"
						  "t1.timeout_signal:connect(h, h.f) t2.timeout_signal:connect(h, h.f)\n"
						  "poller = service\n"),
				OK);
		clock.usec += 35000;
		ASSERT_EQ(run("poller:poll()"), OK);
		EXPECT_EQ(eval("fired"), "1");
		EXPECT_EQ(recorder.messages(), c.reports);
		ASSERT_EQ(run("poller = nil service = nil t1 = nil t2 = nil h = nil collectgarbage()"), OK);
	}

	// The release of a double click presses the button, whose handler
	// deletes the translator passing it on.
	ASSERT_EQ(run("pressed = 0\n"
				  "box = GUI.VBoxContainer() win:set_root_frame(box)\n"
				  "b = GUI.Button('x') box:add_frame(b)\n"
				  "win:set_size(GUI.Point(100, 100)) win:check_for_updates()\n"
				  "tr = GUI_EventTranslator(win)\n"
				  "o = {}\n"
				  "b.pressed_signal:connect(o, function() pressed = pressed + 1 tr:delete() end)\n"
				  "e = InputEvent() e.type = InputEvent.MOUSE_BUTTON\n"
				  "e.mouse_button.x = 50 e.mouse_button.y = 4 e.mouse_button.button_index = 1\n"
				  "e.mouse_button.pressed = true\n"
				  "passer = tr passer:push_event(e)\n"
				  "e.mouse_button.pressed = false e.mouse_button.doubleclick = true\n"
				  "passer:push_event(e)\n"),
			OK);
	EXPECT_EQ(eval("pressed"), "1");
	EXPECT_EQ(raised("passer:push_event(e)"), "attempt to use 'push_event' of a deleted object (GUI_EventTranslator)");
}

// A Lua container's style box: the engine keeps the override's own copy,
// never the script's value, which Lua may collect at any later step.
TEST_F(GuiFramesScriptTest, ALuaContainersStyleBoxPadsItsChildren) {
	ASSERT_EQ(run("class('Padded', GUI.Lua__VBoxContainer)\n"
				  "function Padded:stylebox(which)\n"
				  "	asked = which\n"
				  "	local s = GUI.StyleBox()\n"
				  "	s.mode = GUI.StyleBox.MODE_FLAT\n"
				  "	s.flat.margin = 7\n"
				  "	return s\n"
				  "end\n"
				  "box = Padded:new()\n"
				  "win:set_root_frame(box)\n"
				  "label = GUI.Label:new('x')\n"
				  "box:add_frame(label)\n"
				  "collectgarbage()\n"
				  "win:set_size(GUI.Point(100, 100))\n"
				  "win:check_for_updates()\n"
				  "collectgarbage()\n"),
			OK);
	expect_cases({
			{ "the root's box was asked for", "", "asked", "1" },
			{ "the child sits inside the margin", "", "box:get_child_pos(label).x .. ',' .. box:get_child_pos(label).y", "7,7" },
			{ "its own box bypasses the class", "", "box:VBoxContainer__stylebox(GUI.SB_ROOT_CONTAINER).mode ~= GUI.StyleBox.MODE_FLAT or "
													"box:VBoxContainer__stylebox(GUI.SB_ROOT_CONTAINER).flat.margin ~= 7", "true" },
	});
}

// Frames a script made as Lua's own, put into containers and made a
// window's root frame, belong to their holders from then on: collecting
// their values frees nothing, and the window frees them once. One a holder
// refuses stays Lua's, which frees it.
TEST_F(GuiFramesScriptTest, LuaOwnedFramesGoToTheirHolders) {
	ReportRecorder recorder;
	ASSERT_EQ(run("box = GUI.VBoxContainer()\n"
				  "win:set_root_frame(box)\n"
				  "box:add_frame(GUI.Label('mine'))\n"
				  "fixed = GUI.FixedContainer()\n"
				  "box:add_frame(fixed, 1)\n"
				  "fixed:add_frame(GUI.Label('placed'), GUI.Point(2, 3))\n"
				  "center = GUI.CenterContainer()\n"
				  "box:add_frame(center)\n"
				  "center:set_frame(GUI.Label('centred'))\n"
				  "center:set_frame(GUI.Label('refused'))\n"
				  "grid = GUI.GridContainer(2) box:add_frame(grid) grid:add_frame(GUI.Label('cell'))\n"
				  "stack = GUI.StackContainer() box:add_frame(stack) stack:add_frame(GUI.Label('card'), true)\n"
				  "scroll = GUI.ScrollContainer() box:add_frame(scroll) scroll:set_frame(GUI.Label('long'))\n"
				  "box, fixed, center, grid, stack, scroll = nil\n"
				  "collectgarbage() collectgarbage()\n"),
			OK);
	// The centre container's refusal, among the recording painter's font
	// reports.
	int refusals = 0;
	for (const std::string &message : recorder.messages())
		refusals += message.find("Only ONE child allowed into CenterContainers...") != std::string::npos;
	EXPECT_EQ(refusals, 1);
	GUI::Container *box = root->get_root_frame();
	ASSERT_NE(box, nullptr);
	int children = 0;
	for (GUI::Container::ChildIterator it = box->first_child(); it.frame; it = box->next_child(it))
		children++;
	EXPECT_EQ(children, 6);
	root->set_size(GUI::Point(300, 300));
	root->check_for_updates();
}

// A Lua container's resize and minimum size overrides run while its window
// lays the tree out (set_size, or check_for_updates with a layout pending)
// or while its parent walks its children, and the walk
// goes on with the frames and windows it holds once the override returns.
// So a delete of the container, its parent, its window or a window around
// that is refused with a report and the tree stays usable; a collection of
// the window waits for the layout's end. `pw` holds `cw`, whose root frame
// `outer` holds `mine`.
TEST_F(GuiFramesScriptTest, DeletesFromALayoutOverrideWaitForTheLayoutsEnd) {
	// The deed runs once, from the override that h.at names.
	ASSERT_EQ(run("class('Mine', GUI.Lua__VBoxContainer)\n"
				  "local function deed(at) if h.at ~= at then return end local f = h.f h.f = nil if f then f() end end\n"
				  "function Mine:resize(size) deed('resize') end\n"
				  "function Mine:get_minimum_size() deed('get_minimum_size') return GUI.Point(10, 10) end\n"
				  "function Mine:__finalize__() finalized = true end\n"),
			OK);
	// Where the override runs, and a container's own walk of its children
	// that a script calls, which reaches it too.
	const std::pair<const char *, const char *> overrides[] = {
		{ "resize", "outer:resize_tree(GUI.Point(100, 100))" },
		{ "get_minimum_size", "outer:get_minimum_size()" },
	};
	for (const auto &[at, direct] : overrides) {
		for (const char *layout : { "cw:set_size(GUI.Point(150, 120))", "win:check_for_updates()", direct }) {
			for (const WalkDeed &d : WALK_DEEDS) {
				SCOPED_TRACE(std::string("the container deletes ") + d.name + " from " + at + " in " + layout);
				nest_in_windows("Mine", "{ at = '" + std::string(at) + "' }", d.deed);
				{
					ReportRecorder recorder;
					ASSERT_EQ(run(layout), OK);
					EXPECT_EQ(recorder.messages(), std::vector<std::string>{ d.report });
				}
				expect_deed_works_after_the_walk("cw:set_size(GUI.Point(80, 70)) win:check_for_updates()", d.deed);
			}
		}
	}

	// A window Lua owns, which the override lets go, is collected once the
	// layout ended: by the next destruction a script causes.
	ASSERT_EQ(run("h = { at = 'resize' } finalized = false\n"
				  "cw = GUI.Window(win, GUI.Window.MODE_NORMAL, GUI.Window.SIZE_NORMAL)\n"
				  "mine = Mine:new() cw:set_root_frame(mine)\n"
				  "win:check_for_updates()\n"
				  "h.f = function() cw = nil mine = nil collectgarbage('collect') end\n"
				  "other = GUI.HBoxContainer:new()\n"),
			OK);
	{
		ReportRecorder recorder;
		ASSERT_EQ(run("mine:check_minimum_size() win:check_for_updates()"), OK);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{});
	}
	EXPECT_EQ(eval("finalized"), "false");
	ASSERT_EQ(run("other:delete()"), OK);
	EXPECT_EQ(eval("finalized"), "true");
}

// The same from a Lua widget's draw, while its window redraws (or a script
// has its container draw its children): the walk goes on with the whole
// tree once the override returns.
TEST_F(GuiFramesScriptTest, DeletesFromADrawOverrideWaitForTheDrawingsEnd) {
	ASSERT_EQ(run("class('Drawn', GUI.Lua__Widget)\n"
				  "function Drawn:get_minimum_size() return GUI.Point(10, 10) end\n"
				  "function Drawn:draw(pos, size, exposed) local f = h.f h.f = nil if f then f() end end\n"
				  "function Drawn:__finalize__() finalized = true end\n"),
			OK);
	for (const char *drawing : { "mine:update() win:check_for_updates()", "outer:draw_tree(GUI.Point(0, 0), GUI.Point(150, 120), GUI.Rect(GUI.Point(0, 0), GUI.Point(150, 120)))" }) {
		for (const WalkDeed &d : WALK_DEEDS) {
			SCOPED_TRACE(std::string("the widget deletes ") + d.name + " in " + drawing);
			nest_in_windows("Drawn", "{}", d.deed);
			{
				ReportRecorder recorder;
				ASSERT_EQ(run(drawing), OK);
				EXPECT_EQ(eval("h.f == nil"), "true"); // the override ran
				EXPECT_EQ(recorder.messages(), std::vector<std::string>{ d.report });
			}
			expect_deed_works_after_the_walk("mine:update() win:check_for_updates()", d.deed);
		}
	}
}

// A Lua frame's get_child_at_pos runs while its window looks for the frame
// under the mouse (a press, a motion, a double click, the cursor's lookup
// from the root), and the search and the delivery after it go on with the
// frames and windows it passed once the override returns: the deletes are
// refused as from a layout, and the frame it gave still gets the event.
TEST_F(GuiFramesScriptTest, DeletesFromAHitTestOverrideWaitForTheSearchsEnd) {
	ASSERT_EQ(run("class('Hit', GUI.Lua__Widget)\n"
				  "function Hit:get_minimum_size() return GUI.Point(10, 10) end\n"
				  "function Hit:get_child_at_pos(pos, size, r_local) local f = h.f h.f = nil if f then f() end return self end\n"
				  "function Hit:mouse_button() got = got + 1 end\n"
				  "function Hit:mouse_motion() got = got + 1 end\n"
				  "function Hit:mouse_doubleclick() got = got + 1 end\n"
				  "function Hit:__finalize__() finalized = true end\n"),
			OK);
	const struct {
		const char *event;
		const char *delivered; // what `got` is after it
	} events[] = {
		{ "cw:mouse_button(GUI.Point(5, 5), 1, true, 0)", "1" },
		{ "cw:mouse_motion(GUI.Point(5, 5), GUI.Point(1, 1), 0)", "1" },
		{ "cw:mouse_doubleclick(GUI.Point(5, 5), 0)", "1" },
		{ "win:mouse_motion(GUI.Point(5, 5), GUI.Point(1, 1), 0)", "0" }, // the cursor's lookup alone
	};
	for (const auto &e : events) {
		for (const WalkDeed &d : WALK_DEEDS) {
			SCOPED_TRACE(std::string("the frame deletes ") + d.name + " in " + e.event);
			nest_in_windows("Hit", "{}", d.deed);
			{
				ReportRecorder recorder;
				ASSERT_EQ(run(std::string("got = 0 ") + e.event), OK);
				EXPECT_EQ(eval("h.f == nil"), "true"); // the override ran
				EXPECT_EQ(eval("got"), e.delivered);
				EXPECT_EQ(recorder.messages(), std::vector<std::string>{ d.search_report });
			}
			expect_deed_works_after_the_walk(e.event, d.deed);
		}
	}

	// A window Lua owns, which the override lets go, is collected once the
	// search ended: by the next destruction a script causes.
	ASSERT_EQ(run("h = {} finalized = false got = 0\n"
				  "cw = GUI.Window(win, GUI.Window.MODE_NORMAL, GUI.Window.SIZE_NORMAL)\n"
				  "box = GUI.VBoxContainer:new() cw:set_root_frame(box)\n"
				  "box:add_frame(Hit:new()) cw:set_size(GUI.Point(50, 50)) win:check_for_updates()\n"
				  "h.f = function() cw = nil box = nil collectgarbage('collect') end\n"
				  "other = GUI.HBoxContainer:new()\n"),
			OK);
	{
		ReportRecorder recorder;
		ASSERT_EQ(run("win:mouse_motion(GUI.Point(5, 5), GUI.Point(1, 1), 0)"), OK);
		EXPECT_EQ(eval("h.f == nil"), "true");
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{});
	}
	EXPECT_EQ(eval("finalized"), "false");
	ASSERT_EQ(run("other:delete()"), OK);
	EXPECT_EQ(eval("finalized"), "true");
}

// An override that answers with a frame outside its window (one of another
// window, or one Lua holds, which it may collect) gives nothing: the window
// never keeps such a frame as the one under the mouse or holding it.
TEST_F(GuiFramesScriptTest, AHitTestThatAnswersAFrameOutsideTheWindowFindsNothing) {
	ASSERT_EQ(run("class('Stray', GUI.Lua__Widget)\n"
				  "function Stray:get_minimum_size() return GUI.Point(10, 10) end\n"
				  "function Stray:get_child_at_pos() return answer end\n"
				  "class('Heard', GUI.Lua__Widget)\n"
				  "function Heard:get_minimum_size() return GUI.Point(10, 10) end\n"
				  "function Heard:mouse_button() got = got + 1 end\n"
				  "function Heard:mouse_motion() got = got + 1 end\n"
				  "function Heard:mouse_enter() got = got + 1 end\n"
				  "function Heard:mouse_leave() got = got + 1 end\n"
				  "other = GUI.Window:new(win, GUI.Window.MODE_NORMAL, GUI.Window.SIZE_NORMAL)\n"
				  "elsewhere = GUI.VBoxContainer:new() other:set_root_frame(elsewhere) heard = Heard:new() elsewhere:add_frame(heard)\n"
				  "cw = GUI.Window:new(win, GUI.Window.MODE_NORMAL, GUI.Window.SIZE_NORMAL)\n"
				  "box = GUI.VBoxContainer:new() cw:set_root_frame(box) box:add_frame(Stray:new())\n"
				  "cw:set_size(GUI.Point(50, 50)) other:set_size(GUI.Point(50, 50)) win:check_for_updates()\n"),
			OK);
	for (const char *answer : { "heard", "GUI.Label('x')" }) {
		SCOPED_TRACE(answer);
		ReportRecorder recorder;
		ASSERT_EQ(run(std::string("got = 0 answer = ") + answer + "\n"
									"cw:mouse_motion(GUI.Point(5, 5), GUI.Point(1, 1), 0)\n"
									"cw:mouse_button(GUI.Point(5, 5), 1, true, 0)\n"
									"answer = nil collectgarbage('collect')\n"
									"cw:mouse_motion(GUI.Point(6, 6), GUI.Point(1, 1), 0)\n"
									"cw:mouse_button(GUI.Point(6, 6), 1, false, 0)\n"),
				OK);
		EXPECT_EQ(eval("got"), "0");
		EXPECT_EQ(gui_messages(recorder), std::vector<std::string>(2, "get_child_at_pos gave a frame outside its window: nothing is under the mouse"));
	}
}

// A script may have a container in no window lay out or search its
// children: the walk goes on with the whole tree once a child's override
// returns, so a delete of any frame of that tree from there is refused as
// in a window's walk, and a collection of the top, which Lua owns, waits
// for the walk's end. `top` holds `outer`, which holds `mine`.
TEST_F(GuiFramesScriptTest, DeletesFromAnOverrideInALooseTreesWalkWaitForItsEnd) {
	ASSERT_EQ(run("class('Loose', GUI.Lua__Widget)\n"
				  "local function deed() local f = h.f h.f = nil if f then f() end end\n"
				  "function Loose:get_minimum_size() return GUI.Point(10, 10) end\n"
				  "function Loose:resize() deed() end\n"
				  "function Loose:get_child_at_pos() deed() return self end\n"
				  "function Loose:__finalize__() finalized = true end\n"),
			OK);
	static const char *const REFUSED = "delete of a frame in the middle of a walk of its tree: the frame stays";
	const char *const walks[] = { "outer:resize_tree(GUI.Point(100, 100))", "outer:get_child_at_pos(GUI.Point(5, 5), GUI.Point(100, 100))" };
	// The collection frees the tree at the first collection after the
	// walk: the walk's own points are garbage by then.
	const struct {
		const char *deed;
		const char *report; // null: none
	} deeds[] = {
		{ "mine:delete()", REFUSED },
		{ "outer:delete()", REFUSED },
		{ "top:delete()", REFUSED },
		{ "top = nil collectgarbage()", nullptr },
	};
	for (const char *walk : walks) {
		for (const auto &deed : deeds) {
			SCOPED_TRACE(std::string(deed.deed) + " in " + walk);
			ASSERT_EQ(run(std::string("h = {} finalized = false\n"
									  "top = GUI.VBoxContainer() outer = GUI.VBoxContainer:new() top:add_frame(outer)\n"
									  "mine = Loose:new() outer:add_frame(mine) outer:add_frame(GUI.HBoxContainer:new())\n"
									  "outer:resize_tree(GUI.Point(100, 100))\n"
									  "h.f = function() ") +
								  deed.deed + " end\n"),
					OK);
			{
				ReportRecorder recorder;
				ASSERT_EQ(run(walk), OK);
				EXPECT_EQ(eval("h.f == nil"), "true"); // the override ran
				std::vector<std::string> expected;
				if (deed.report)
					expected.push_back(deed.report);
				EXPECT_EQ(recorder.messages(), expected);
			}
			EXPECT_EQ(eval("outer:is_child(mine) and rawequal(mine:get_parent(), outer) and not finalized"), "true");
			ASSERT_EQ(run(deed.deed), OK);
			EXPECT_EQ(eval("finalized"), "true");
			ASSERT_EQ(run("if pcall(function() top:get_parent() end) then top:delete() end"), OK);
		}
	}
}

// The walk counts on the tree's top: an override may not hand that top to
// a new holder, whose delete would free the tree under the walk.
TEST_F(GuiFramesScriptTest, ALooseWalksTopJoinsNoOtherTreeInTheWalk) {
	ASSERT_EQ(run("class('Loose', GUI.Lua__Widget)\n"
				  "function Loose:get_minimum_size() return GUI.Point(10, 10) end\n"
				  "function Loose:resize() local f = h.f h.f = nil if f then f() end end\n"
				  "function Loose:__finalize__() finalized = true end\n"),
			OK);
	static const char *const REFUSED = "add of a frame in the middle of a walk of its tree: the frame stays where it is";
	const char *const deeds[] = {
		"holder = GUI.VBoxContainer:new() holder:add_frame(top) holder:delete()",
		"holder = GUI.Window(win, GUI.Window.MODE_NORMAL, GUI.Window.SIZE_NORMAL) holder:set_root_frame(top) holder:delete()",
	};
	for (const char *deed : deeds) {
		SCOPED_TRACE(deed);
		ASSERT_EQ(run(std::string("h = {} finalized = false\n"
								  "top = GUI.VBoxContainer:new() outer = GUI.VBoxContainer:new() top:add_frame(outer)\n"
								  "mine = Loose:new() outer:add_frame(mine)\n"
								  "h.f = function() ") +
							  deed + " end\n"),
				OK);
		{
			ReportRecorder recorder;
			ASSERT_EQ(run("outer:resize_tree(GUI.Point(100, 100))"), OK);
			EXPECT_EQ(eval("h.f == nil"), "true"); // the override ran
			EXPECT_EQ(gui_messages(recorder), std::vector<std::string>{ REFUSED });
		}
		EXPECT_EQ(eval("top:get_parent() == nil and outer:is_child(mine) and not finalized"), "true");
		ASSERT_EQ(run("top:delete()"), OK);
		EXPECT_EQ(eval("finalized"), "true");
	}
}

// A top whose collection waits for a walk can be reached again from its
// tree once the walk is over: a delete of it there, or a container that
// takes it, makes it theirs, and the waiting collection lets it be.
TEST_F(GuiFramesScriptTest, ALooseTopCollectedInAWalkAndReachedAgainIsFreedOnce) {
	ASSERT_EQ(run("class('Loose', GUI.Lua__Widget)\n"
				  "function Loose:get_minimum_size() return GUI.Point(10, 10) end\n"
				  "function Loose:resize() local f = h.f h.f = nil if f then f() end end\n"
				  "function Loose:__finalize__() finalized = finalized + 1 end\n"),
			OK);
	// A collection of a spare frame makes the waiting ones look again.
	const char *const ends[] = {
		"again:delete()",
		"holder = GUI.VBoxContainer:new() holder:add_frame(again) GUI.VBoxContainer() collectgarbage()\n"
		"assert(finalized == 0 and rawequal(outer:get_parent(), again)) holder:delete()",
	};
	for (const char *end : ends) {
		SCOPED_TRACE(end);
		ASSERT_EQ(run("h = {} finalized = 0 size = GUI.Point(100, 100)\n"
					  "top = GUI.VBoxContainer() outer = GUI.VBoxContainer:new() top:add_frame(outer)\n"
					  "mine = Loose:new() outer:add_frame(mine)\n"
					  "h.f = function() top = nil collectgarbage() end\n"
					  "outer:resize_tree(size)\n"
					  "again = outer:get_parent()\n"),
				OK);
		EXPECT_EQ(eval("h.f == nil and finalized == 0 and again ~= nil"), "true");
		ASSERT_EQ(run(end), OK);
		EXPECT_EQ(eval("finalized"), "1");
		// Anything the collection still held would be freed again here.
		ASSERT_EQ(run("size = nil GUI.VBoxContainer() collectgarbage()"), OK);
		EXPECT_EQ(eval("finalized"), "1");
	}
}
