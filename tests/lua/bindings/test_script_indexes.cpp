// Every index, count and size a script passes to the engine, at its edges:
// each parameter of the packages that names an index, count or size is
// called with -1, its size, the largest and the smallest 32-bit integers.
// An index out of range and an absurd count are refused (a report or a Lua
// error), and nothing reads or writes outside what it indexes; run under the
// sanitizer build, so a stray access fails there even when the plain build
// survives it.
//
// The packages are read as committed: a parameter they declare that neither
// a probe nor the list of those left out names fails the test, so a new
// index reaches the sweep when it reaches the interface.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/lua/bindings/gui_script_test_support.h"
#include "tests/render/support/recording_renderer.h"
#include "tests/support/report_recorder.h"

namespace {

// The kind of a probe decides two things in IndexSweep: must_refuse says which values have to end
// in a report or a Lua error, and probe adds the size as a fourth value for INDEX alone. A value
// that need not be refused is still called, so a crash or a sanitizer report shows there too.
enum Kind {
	// The size itself is the nearest index past the end: for the four columns of a Matrix4 the
	// call is made with 4 as well, which a check written as "greater than" instead of "greater or
	// equal" would let through.
	INDEX, // -1, the size, and both 32-bit limits are refused
	// Judged like INDEX, but without a fourth value: a count has no holder whose size could be
	// asked, so Probe::size is not read for it.
	COUNT, // a count or size to allocate: -1 and both limits are refused
	// These rows may name a size such as GUI.SB_MAX, but it is not evaluated, since probe reads it
	// for INDEX alone. For 2147483647 no verdict is made on the call.
	NEGATIVE, // -1 and the smallest are refused; a large one reads as a fallback
	// The mirror of NEGATIVE: -1 and -2147483648 are called without a verdict, and 2147483647 must
	// be refused.
	LARGE, // the largest is refused; a negative one stands for the least there is
	// must_refuse answers false for each value, so such a row fails only when its valid call
	// raises, its setup fails, or the widget does not draw afterwards, apart from a crash or a
	// sanitizer report.
	QUIET, // any value has a meaning or a neutral answer; it must only stay in bounds
};

// One row of the sweep, filled by position. The last two fields have defaults, so most rows stop
// early; a row that needs its own valid value must write the size before it, as Image:resize does
// with "0", "2".
struct Probe {
	// Compared as text with what parameters_of_packages builds, so it has to follow the same form:
	// the scopes GUI and Corvelle are dropped, and a constructor repeats its class, as in
	// "Skin:Skin".
	const char *function; // "Class:method" as the packages name it
	// Spelled exactly as the package spells it, "p_hight" included; any other spelling would leave
	// the parameter among the missing ones.
	const char *parameter;
	Kind kind;
	// Runs again before the call with each value, so what one value did to the object does not
	// reach the next. It is a chunk of its own, so what the call needs must be in globals: a local
	// would be gone by then. It may be empty when the call makes its own object.
	const char *setup; // statements that make o (and what it needs)
	// Each N that stands alone becomes the value in parentheses: "o:get_pixel(N, 0)" runs as
	// "o:get_pixel((-1), 0)". Statements after the call under test use what it stored, as
	// "o:set_col(N) o:set_text('x')" does, so a bad stored value shows in the same run.
	const char *call; // the call, with N for the value under test
	// Evaluated after the setup in the same chunk, so it can ask the object itself, as
	// "o:get_track_count()" does, and follows the object when its setup changes.
	const char *size = "0"; // for INDEX: a Lua expression giving the size
	// Tried before the edge values. It must be a value the setup makes valid, so a count that may
	// not be 0 gives another here; an empty text skips the try, for a holder that may have no
	// valid index.
	const char *valid = "0"; // a value the call takes without raising
};

// The tree stays in t while the item is in o: t keeps the tree reachable from Lua while its item
// is used, and probe_draw takes t first, so the tree is drawn rather than the item. The two
// columns are the "2" these rows give as size.
const char *const COLUMNS = "o = GUI.Tree(2) t = o o = t:create_item()";

// The GUI's widgets, on the fixture's window, painter and skin.
const Probe gui_probes[] = {
	{ "Skin:get_stylebox", "p_index", INDEX, "o = GUI.Skin()", "o:get_stylebox(N)", "o:get_stylebox_count()" },
	{ "Skin:get_constant", "p_index", INDEX, "o = GUI.Skin()", "o:get_constant(N)", "o:get_constant_count()" },
	{ "Skin:get_bitmap", "p_index", INDEX, "o = GUI.Skin()", "o:get_bitmap(N)", "o:get_bitmap_count()" },
	{ "Skin:get_font", "p_index", INDEX, "o = GUI.Skin()", "o:get_font(N)", "o:get_font_count()" },
	{ "Skin:get_color", "p_index", INDEX, "o = GUI.Skin()", "o:get_color(N)", "o:get_color_count()" },
	{ "Skin:set_stylebox", "p_index", INDEX, "o = GUI.Skin()", "o:set_stylebox(N, GUI.StyleBox())", "o:get_stylebox_count()" },
	{ "Skin:set_constant", "p_index", INDEX, "o = GUI.Skin()", "o:set_constant(N, 1)", "o:get_constant_count()" },
	{ "Skin:set_bitmap", "p_index", INDEX, "o = GUI.Skin()", "o:set_bitmap(N, 1)", "o:get_bitmap_count()" },
	{ "Skin:set_font", "p_index", INDEX, "o = GUI.Skin()", "o:set_font(N, 1)", "o:get_font_count()" },
	{ "Skin:set_color", "p_index", INDEX, "o = GUI.Skin()", "o:set_color(N, GUI.Color(1, 2, 3))", "o:get_color_count()" },
	{ "Skin:set_stylebox_name", "p_index", INDEX, "o = GUI.Skin()", "o:set_stylebox_name(N, 'x')", "o:get_stylebox_count()" },
	{ "Skin:set_constant_name", "p_index", INDEX, "o = GUI.Skin()", "o:set_constant_name(N, 'x')", "o:get_constant_count()" },
	{ "Skin:set_bitmap_name", "p_index", INDEX, "o = GUI.Skin()", "o:set_bitmap_name(N, 'x')", "o:get_bitmap_count()" },
	{ "Skin:set_font_name", "p_index", INDEX, "o = GUI.Skin()", "o:set_font_name(N, 'x')", "o:get_font_count()" },
	{ "Skin:set_color_name", "p_index", INDEX, "o = GUI.Skin()", "o:set_color_name(N, 'x')", "o:get_color_count()" },
	{ "Skin:Skin", "p_stylebox_max", LARGE, "", "o = GUI.Skin(N)" },
	{ "Skin:Skin", "p_constant_max", LARGE, "", "o = GUI.Skin(1, N)" },
	{ "Skin:Skin", "p_bitmap_max", LARGE, "", "o = GUI.Skin(1, 1, N)" },
	{ "Skin:Skin", "p_font_max", LARGE, "", "o = GUI.Skin(1, 1, 1, N)" },
	{ "Skin:Skin", "p_color_max", LARGE, "", "o = GUI.Skin(1, 1, 1, 1, N)" },
	{ "Frame:add_stylebox_override", "p_style", NEGATIVE, "o = GUI.Button('x')", "o:add_stylebox_override(N, 0)", "GUI.SB_MAX" },
	{ "Frame:add_stylebox_override", "p_with_style", NEGATIVE, "o = GUI.Button('x')", "o:add_stylebox_override(0, N)", "GUI.SB_MAX" },
	{ "Frame:add_font_override", "p_style", NEGATIVE, "o = GUI.Button('x')", "o:add_font_override(N, 0)", "GUI.FONT_MAX" },
	{ "Frame:add_font_override", "p_with_style", NEGATIVE, "o = GUI.Button('x')", "o:add_font_override(0, N)", "GUI.FONT_MAX" },
	{ "Frame:add_bitmap_override", "p_style", NEGATIVE, "o = GUI.Button('x')", "o:add_bitmap_override(N, 0)", "GUI.BITMAP_MAX" },
	{ "Frame:add_bitmap_override", "p_with_style", NEGATIVE, "o = GUI.Button('x')", "o:add_bitmap_override(0, N)", "GUI.BITMAP_MAX" },
	{ "Frame:add_constant_override", "p_style", NEGATIVE, "o = GUI.Button('x')", "o:add_constant_override(N, 0)", "GUI.C_MAX" },
	{ "Frame:add_constant_override", "p_with_style", NEGATIVE, "o = GUI.Button('x')", "o:add_constant_override(0, N)", "GUI.C_MAX" },
	{ "Frame:add_color_override", "p_style", NEGATIVE, "o = GUI.Button('x')", "o:add_color_override(N, 0)", "GUI.COLOR_MAX" },
	{ "Frame:add_color_override", "p_with_style", NEGATIVE, "o = GUI.Button('x')", "o:add_color_override(0, N)", "GUI.COLOR_MAX" },
	{ "TabBar:set_tab", "p_index", QUIET, "o = GUI.TabBar() o:add_tab('a') o:add_tab('b')", "o:set_tab(N)", "o:get_tab_count()" }, // no such tab: none is raised
	{ "TabBar:select_tab", "p_index", QUIET, "o = GUI.TabBar() o:add_tab('a') o:add_tab('b')", "o:select_tab(N)", "o:get_tab_count()" }, // as set_tab
	{ "TabBar:set_tab_visible", "p_index", INDEX, "o = GUI.TabBar() o:add_tab('a') o:add_tab('b')", "o:set_tab_visible(N, false)", "o:get_tab_count()" },
	{ "TabBar:is_tab_visible", "p_index", INDEX, "o = GUI.TabBar() o:add_tab('a') o:add_tab('b')", "o:is_tab_visible(N)", "o:get_tab_count()" },
	{ "CustomLabel:set_skin_font", "p_skin_font", QUIET, "o = GUI.CustomLabel('x')", "o:set_skin_font(N)", "GUI.FONT_MAX" }, // -1 is none; a font the skin lacks reads as font 0
	{ "CustomLabel:CustomLabel", "p_skin_font", QUIET, "", "o = GUI.CustomLabel(N, 'x')", "GUI.FONT_MAX" }, // as set_skin_font
	{ "TextEdit:get_line", "p_line", INDEX, "o = GUI.TextEdit() o:set_text('a\\nb')", "o:get_line(N)", "2" },
	{ "TextEdit:set_col", "p_col", QUIET, "o = GUI.TextEdit() o:set_text('ab\\ncd')", "o:set_col(N) o:set_text('x')" },
	{ "TextEdit:set_row", "p_row", QUIET, "o = GUI.TextEdit() o:set_text('ab\\ncd')", "o:set_row(N) o:set_text('x')" },
	{ "TextEdit:set_max_chars", "p_max", QUIET, "o = GUI.TextEdit()", "o:set_max_chars(N) o:set_text('abc')" },
	{ "LineEdit:set_cursor_pos", "p_pos", QUIET, "o = GUI.LineEdit() o:set_text('abc')", "o:set_cursor_pos(N) o:set_text('x')" },
	{ "LineEdit:set_max_length", "p_length", QUIET, "o = GUI.LineEdit()", "o:set_max_length(N) o:set_text('abc')" },
	{ "ButtonGroup:set_current", "p_index", QUIET, "b = GUI.Button('a') o = GUI.ButtonGroup() o:add_button(b)", "o:set_current(N)", "1" }, // no such button: none is current
	{ "List:get_selected", "p_which", QUIET, "o = GUI.List() o:add_string('a') o:add_string('b') o:select(1)", "o:get_selected(N)" },
	{ "List:get_selected_string", "p_which", QUIET, "o = GUI.List() o:add_string('a') o:add_string('b') o:select(1)", "o:get_selected_string(N)" },
	{ "List:add_string", "p_at", QUIET, "o = GUI.List() o:add_string('a')", "o:add_string('x', N)" },
	{ "List:get_string", "p_index", INDEX, "o = GUI.List() o:add_string('a') o:add_string('b')", "o:get_string(N)", "o:get_size()" },
	{ "List:set_string", "p_index", INDEX, "o = GUI.List() o:add_string('a') o:add_string('b')", "o:set_string(N, 'x')", "o:get_size()" },
	{ "List:erase", "p_index", INDEX, "o = GUI.List() o:add_string('a') o:add_string('b')", "o:erase(N)", "o:get_size()" },
	{ "List:select", "p_index", QUIET, "o = GUI.List() o:add_string('a') o:add_string('b')", "o:select(N)", "o:get_size()" }, // no such row: the selection is cleared
	{ "List:is_selected", "p_index", INDEX, "o = GUI.List() o:add_string('a') o:add_string('b')", "o:is_selected(N)", "o:get_size()" },
	{ "List:unselect", "p_index", INDEX, "o = GUI.List() o:add_string('a') o:add_string('b')", "o:unselect(N)", "o:get_size()" },
	{ "List:set_cursor_pos", "p_pos", QUIET, "o = GUI.List() o:add_string('a') o:add_string('b')", "o:set_cursor_pos(N) o:add_string('c')" },
	{ "List:set_number_elements", "p_first", QUIET, "o = GUI.List() o:add_string('a')", "o:set_number_elements(N)" },
	{ "List:set_number_min_integers", "p_digits", QUIET, "o = GUI.List() o:add_string('a')", "o:set_number_min_integers(N) o:set_number_elements(1)" },
	{ "List:set_max_string_length", "p_length", QUIET, "o = GUI.List() o:add_string('abc')", "o:set_max_string_length(N)" },
	{ "Tree:set_column_min_width", "p_column", INDEX, "o = GUI.Tree(2)", "o:set_column_min_width(N, 5)", "2" },
	{ "Tree:set_column_min_width", "p_min_width", QUIET, "o = GUI.Tree(2)", "o:set_column_min_width(0, N)" },
	{ "Tree:set_column_expand", "p_column", INDEX, "o = GUI.Tree(2)", "o:set_column_expand(N, true)", "2" },
	{ "Tree:get_column_width", "p_column", INDEX, "o = GUI.Tree(2)", "o:get_column_width(N)", "2" },
	{ "Tree:Tree", "p_columns", QUIET, "", "o = GUI.Tree(N)", "0", "1" }, // clamped to 1..MAX_COLUMNS
	{ "TreeItem:set_cell_mode", "p_column", INDEX, COLUMNS, "o:set_cell_mode(N, 0)", "2" },
	{ "TreeItem:get_cell_mode", "p_column", INDEX, COLUMNS, "o:get_cell_mode(N)", "2" },
	{ "TreeItem:set_checked", "p_column", INDEX, COLUMNS, "o:set_checked(N, true)", "2" },
	{ "TreeItem:is_checked", "p_column", INDEX, COLUMNS, "o:is_checked(N)", "2" },
	{ "TreeItem:set_text", "p_column", INDEX, COLUMNS, "o:set_text(N, 'x')", "2" },
	{ "TreeItem:get_text", "p_column", INDEX, COLUMNS, "o:get_text(N)", "2" },
	{ "TreeItem:set_bitmap", "p_column", INDEX, COLUMNS, "o:set_bitmap(N, 1)", "2" },
	{ "TreeItem:get_bitmap", "p_column", INDEX, COLUMNS, "o:get_bitmap(N)", "2" },
	{ "TreeItem:set_range", "p_column", INDEX, COLUMNS, "o:set_range(N)", "2" },
	{ "TreeItem:get_range", "p_column", INDEX, COLUMNS, "o:get_range(N)", "2" },
	{ "TreeItem:set_selectable", "p_column", INDEX, COLUMNS, "o:set_selectable(N, true)", "2" },
	{ "TreeItem:is_selected", "p_column", INDEX, COLUMNS, "o:is_selected(N)", "2" },
	{ "TreeItem:select", "p_column", INDEX, COLUMNS, "o:select(N)", "2" },
	{ "TreeItem:deselect", "p_column", INDEX, COLUMNS, "o:deselect(N)", "2" },
	{ "TreeItem:set_editable", "p_column", INDEX, COLUMNS, "o:set_editable(N, true)", "2" },
	{ "TreeItem:is_editable", "p_column", INDEX, COLUMNS, "o:is_editable(N)", "2" },
	{ "TreeItem:set_custom_color", "p_column", INDEX, COLUMNS, "o:set_custom_color(N, GUI.Color(1, 2, 3))", "2" },
	{ "TreeItem:clear_custom_color", "p_column", INDEX, COLUMNS, "o:clear_custom_color(N)", "2" },
	{ "ComboBox:get_string", "p_index", INDEX, "o = GUI.ComboBox() o:add_string('a')", "o:get_string(N)", "o:get_size()" },
	{ "ComboBox:add_string", "p_at", QUIET, "o = GUI.ComboBox() o:add_string('a')", "o:add_string('x', N)" },
	{ "ComboBox:set_string", "p_index", INDEX, "o = GUI.ComboBox() o:add_string('a')", "o:set_string('x', N)", "o:get_size()" },
	{ "ComboBox:erase", "p_index", INDEX, "o = GUI.ComboBox() o:add_string('a')", "o:erase(N)", "o:get_size()" },
	{ "ComboBox:select", "p_index", QUIET, "o = GUI.ComboBox() o:add_string('a')", "o:select(N)", "o:get_size()" }, // as the list beneath it
	{ "OptionBox:add_item", "p_id", QUIET, "o = GUI.OptionBox('x', -1)", "o:add_item('a', N) o:add_item('b')" },
	{ "OptionBox:select", "p_id", QUIET, "o = GUI.OptionBox('x', -1) o:add_item('a', 0)", "o:select(N)" },
	{ "MenuBox:add_item", "p_id", QUIET, "o = GUI.MenuBox('x', -1)", "o:add_item('a', N) o:add_item('b')" },
	{ "PopUpMenu:add_item", "p_id", QUIET, "o = GUI.PopUpMenu(win)", "o:add_item('a', N, nil) o:add_item('b', nil, 0, true)" },
	{ "PopUpMenu:add_check_item", "p_id", QUIET, "o = GUI.PopUpMenu(win)", "o:add_check_item('a', N, true, nil) o:add_item('b', nil, 0, true)" },
	{ "PopUpMenu:is_item_checked", "p_id", QUIET, "o = GUI.PopUpMenu(win) o:add_check_item('a', 0, true, nil)", "o:is_item_checked(N)" },
	{ "PopUpMenu:get_item_text", "p_id", QUIET, "o = GUI.PopUpMenu(win) o:add_item('a', 0, nil)", "o:get_item_text(N)" },
	{ "PopUpMenu:get_item_icon", "p_id", QUIET, "o = GUI.PopUpMenu(win) o:add_item('a', 0, nil)", "o:get_item_icon(N)" },
	{ "PopUpMenu:get_item_userdata", "p_id", QUIET, "o = GUI.PopUpMenu(win) o:add_item('a', 0, nil)", "o:get_item_userdata(N)" },
	{ "PopUpMenu:has_ID", "p_id", QUIET, "o = GUI.PopUpMenu(win) o:add_item('a', 0, nil)", "o:has_ID(N)" },
	{ "QuestionInputDialog:add_button", "p_id", QUIET, "o = GUI.QuestionInputDialog(win)", "o:add_button(N, 'x')" },
	{ "TabBox:raise", "p_index", QUIET, "o = GUI.TabBox() o:add_frame('a', GUI.Label('a'))", "o:raise(N)", "1" }, // as the stack beneath it
	{ "StackContainer:raise", "p_index", QUIET, "o = GUI.StackContainer() o:add_frame(GUI.Label('a'))", "o:raise(N)", "1" }, // no such page: none is shown
	{ "GridContainer:GridContainer", "p_columns", QUIET, "", "o = GUI.GridContainer(N) o:add_frame(GUI.Label('a')) o:add_frame(GUI.Label('b'))" },
	{ "Label:set_shadow_size", "p_size", QUIET, "o = GUI.Label('a')", "o:set_shadow_size(N)" },
};

// Track 0 gets one value key, so index 0 is valid for the track as well as for its frames and
// keys, and the default valid value works for all the rows that use this setup.
const char *const TRACK = "o = Animation() o:add_track('t') o:add_value_key(0, 0, 'v', Variant(1))";
// Two bones are the fewest that let a bone have another as its parent. The rows on parents work on
// bone 1 for that reason, and set_bone_parent gives "1" as its valid bone, because bone 0 with
// parent 0 would be its own parent.
const char *const BONES = "o = SkeletonNode() o:set_bone_count(2)";
// The rows ask this shape for its face, edge and vertex counts instead of writing them down, so
// they do not depend on how the shape is built from the vector.
const char *const BOX = "o = ConvexPolygonVolume(Vector3(1, 1, 1))";
// Two floors, three columns and four rows: as the counts differ, a mixed-up check shows. A column
// of 3 checked against the four rows would be taken without a report, and the probe of that column
// would fail.
const char *const MAP = "o = Corvelle.Map(2, 2, 2, 3, 4)";

// Values, scenes, shapes, render resources and the game's map.
const Probe engine_probes[] = {
	{ "Variant:array_set_int", "p_idx", INDEX, "o = Variant(Variant.INT_ARRAY, 3)", "o:array_set_int(N, 1)", "3" },
	{ "Variant:array_get_int", "p_idx", INDEX, "o = Variant(Variant.INT_ARRAY, 3)", "o:array_get_int(N)", "3" },
	{ "Variant:array_set_real", "p_idx", INDEX, "o = Variant(Variant.REAL_ARRAY, 3)", "o:array_set_real(N, 1)", "3" },
	{ "Variant:array_get_real", "p_idx", INDEX, "o = Variant(Variant.REAL_ARRAY, 3)", "o:array_get_real(N)", "3" },
	{ "Variant:array_set_string", "p_idx", INDEX, "o = Variant(Variant.STRING_ARRAY, 3)", "o:array_set_string(N, 'x')", "3" },
	{ "Variant:array_get_string", "p_idx", INDEX, "o = Variant(Variant.STRING_ARRAY, 3)", "o:array_get_string(N)", "3" },
	{ "Variant:array_set_byte", "p_idx", INDEX, "o = Variant(Variant.BYTE_ARRAY, 3)", "o:array_set_byte(N, 1)", "3" },
	{ "Variant:array_get_byte", "p_idx", INDEX, "o = Variant(Variant.BYTE_ARRAY, 3)", "o:array_get_byte(N)", "3" },
	{ "Variant:array_set", "p_idx", INDEX, "o = Variant(Variant.VARIANT_ARRAY, 3)", "o:array_set(N, Variant(1))", "3" },
	{ "Variant:array_get", "p_idx", INDEX, "o = Variant(Variant.VARIANT_ARRAY, 3)", "o:array_get(N)", "3" },
	{ "Variant:create", "p_len", COUNT, "o = Variant()", "o:create(Variant.INT_ARRAY, N)" },
	{ "Variant:Variant", "p_len", COUNT, "", "o = Variant(Variant.BYTE_ARRAY, N)" },
	{ "Variant:operator[]", "p_idx", INDEX, "o = Variant(Variant.VARIANT_ARRAY, 3)", "local v = o[N]", "3" },
	{ "DVector:resize", "p_size", COUNT, "o = DVector_int_()", "o:resize(N)" },
	{ "DVector:remove", "p_index", INDEX, "o = DVector_int_() o:resize(3)", "o:remove(N)", "3" },
	{ "DVector:set", "p_index", INDEX, "o = DVector_int_() o:resize(3)", "o:set(N, 1)", "3" },
	{ "DVector:get", "p_index", INDEX, "o = DVector_int_() o:resize(3)", "o:get(N)", "3" },
	{ "DVector:operator[]", "p_index", INDEX, "o = DVector_int_() o:resize(3)", "local v = o[N]", "3" },
	{ "List:operator[]", "p_index", INDEX, "o = List_int_() o:push_back(1) o:push_back(2)", "local v = o[N]", "2" },
	{ "Image:get_pixel", "p_x", INDEX, "o = Image(4, 3, Image.FORMAT_RGB)", "o:get_pixel(N, 0)", "4" },
	{ "Image:get_pixel", "p_y", INDEX, "o = Image(4, 3, Image.FORMAT_RGB)", "o:get_pixel(0, N)", "3" },
	{ "Image:put_pixel", "p_x", INDEX, "o = Image(4, 3, Image.FORMAT_RGB)", "o:put_pixel(N, 0, Color(1, 2, 3))", "4" },
	{ "Image:put_pixel", "p_y", INDEX, "o = Image(4, 3, Image.FORMAT_RGB)", "o:put_pixel(0, N, Color(1, 2, 3))", "3" },
	{ "Image:resize", "p_width", COUNT, "o = Image(4, 3, Image.FORMAT_RGB)", "o:resize(N, 2)", "0", "2" },
	{ "Image:resize", "p_height", COUNT, "o = Image(4, 3, Image.FORMAT_RGB)", "o:resize(2, N)", "0", "2" },
	{ "Image:crop", "p_width", COUNT, "o = Image(4, 3, Image.FORMAT_RGB)", "o:crop(N, 2)", "0", "2" },
	{ "Image:crop", "p_height", COUNT, "o = Image(4, 3, Image.FORMAT_RGB)", "o:crop(2, N)", "0", "2" },
	{ "Image:create", "p_width", COUNT, "o = Image()", "o:create(N, 2, Image.FORMAT_RGBA)", "0", "2" },
	{ "Image:create", "p_height", COUNT, "o = Image()", "o:create(2, N, Image.FORMAT_RGBA)", "0", "2" },
	{ "Image:Image", "p_width", COUNT, "", "o = Image(N, 2, Image.FORMAT_RGBA, DVector_Uint8_())", "0", "2" },
	{ "Image:Image", "p_hight", COUNT, "", "o = Image(2, N, Image.FORMAT_RGBA)", "0", "2" },
	{ "Matrix4:get", "p_column", INDEX, "o = Matrix4()", "o:get(N, 0)", "4" },
	{ "Matrix4:get", "p_row", INDEX, "o = Matrix4()", "o:get(0, N)", "4" },
	{ "Matrix4:set", "p_column", INDEX, "o = Matrix4()", "o:set(N, 0, 1)", "4" },
	{ "Matrix4:set", "p_row", INDEX, "o = Matrix4()", "o:set(0, N, 1)", "4" },
	{ "Matrix4:set_col", "col", INDEX, "o = Matrix4()", "o:set_col(N, 1, 2, 3, 4)", "4" },
	{ "Vector3:set", "p_axis", INDEX, "o = Vector3()", "o:set(N, 1)", "3" },
	{ "Rect3:get_edge", "p_edge", INDEX, "o = Rect3(Vector3(), Vector3(1, 1, 1))", "o:get_edge(N, Vector3(), Vector3())", "12" },
	{ "Rect3:intersects_convex_poly", "p_count", QUIET, "o = Rect3(Vector3(), Vector3(1, 1, 1))", "o:intersects_convex_poly(Plane(0, 1, 0, 0), N)" },
	{ "ConvexGroup:intersects", "p_count", QUIET, "o = ConvexGroup()", "o:intersects(Vector3(), N)" },
	{ "Face3:get_support", "p_max", QUIET, "o = Face3(Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0))", "o:get_support(Vector3(1, 0, 0), Matrix4(), Vector3(), 0, N)" },
	{ "Spline:set_point_count", "p_count", COUNT, "o = Spline()", "o:set_point_count(N)" },
	{ "Spline:get_point", "p_idx", INDEX, "o = Spline() o:add_point(Vector3()) o:add_point(Vector3())", "o:get_point(N)", "2" },
	{ "Spline:set_point", "p_idx", INDEX, "o = Spline() o:add_point(Vector3()) o:add_point(Vector3())", "o:set_point(N, Vector3())", "2" },
	{ "PerformanceMetrics:begin_area", "p_section", INDEX, "", "PerformanceMetrics:begin_area(N, 'a') PerformanceMetrics:end_area(N, 'a')", "PerformanceMetrics.SECTION_MAX" },
	{ "PerformanceMetrics:end_area", "p_section", INDEX, "", "PerformanceMetrics:end_area(N, 'a')", "PerformanceMetrics.SECTION_MAX" },
	{ "PerformanceMetrics:get_area_frame_time", "p_section", INDEX, "", "PerformanceMetrics:get_area_frame_time(N, 'a')", "PerformanceMetrics.SECTION_MAX" },
	{ "PerformanceMetrics:get_area_total_time", "p_section", INDEX, "", "PerformanceMetrics:get_area_total_time(N, 'a')", "PerformanceMetrics.SECTION_MAX" },
	{ "PerformanceMetrics:get_area_color", "p_section", INDEX, "", "PerformanceMetrics:get_area_color(N, 'a')", "PerformanceMetrics.SECTION_MAX" },
	{ "PerformanceMetrics:get_area_list", "p_section", INDEX, "", "PerformanceMetrics:get_area_list(N, List_String_())", "PerformanceMetrics.SECTION_MAX" },
	{ "PerformanceMetrics:begin_section_frame", "p_section", INDEX, "", "PerformanceMetrics:begin_section_frame(N) PerformanceMetrics:end_section_frame(N)", "PerformanceMetrics.SECTION_MAX" },
	{ "PerformanceMetrics:end_section_frame", "p_section", INDEX, "", "PerformanceMetrics:end_section_frame(N)", "PerformanceMetrics.SECTION_MAX" },
	{ "PerformanceMetrics:get_section_frame_time", "p_section", INDEX, "", "PerformanceMetrics:get_section_frame_time(N)", "PerformanceMetrics.SECTION_MAX" },
	{ "PerformanceMetrics:get_section_total_time", "p_section", INDEX, "", "PerformanceMetrics:get_section_total_time(N)", "PerformanceMetrics.SECTION_MAX" },
	{ "PerformanceMetrics:get_area_average", "p_section", INDEX, "", "PerformanceMetrics:get_area_average(N, 'a')", "PerformanceMetrics.SECTION_MAX" },
	{ "PerformanceMetrics:get_area_min", "p_section", INDEX, "", "PerformanceMetrics:get_area_min(N, 'a')", "PerformanceMetrics.SECTION_MAX" },
	{ "PerformanceMetrics:get_area_max", "p_section", INDEX, "", "PerformanceMetrics:get_area_max(N, 'a')", "PerformanceMetrics.SECTION_MAX" },
	{ "Animation:add_location_key", "p_track", INDEX, TRACK, "o:add_location_key(N, 0, Vector3())", "o:get_track_count()" },
	{ "Animation:add_rotation_key", "p_track", INDEX, TRACK, "o:add_rotation_key(N, 0, Quat())", "o:get_track_count()" },
	{ "Animation:add_scale_key", "p_track", INDEX, TRACK, "o:add_scale_key(N, 0, Vector3(1, 1, 1))", "o:get_track_count()" },
	{ "Animation:add_value_key", "p_track", INDEX, TRACK, "o:add_value_key(N, 0, 'w', Variant(2))", "o:get_track_count()" },
	{ "Animation:get_value_track_state", "p_track", INDEX, TRACK, "o:get_value_track_state(N, 0, 0, Animation.ValueTrackState())", "o:get_track_count()" },
	{ "Animation:get_value_frame", "p_track", INDEX, TRACK, "o:get_value_frame(N, 0)", "o:get_track_count()" },
	{ "Animation:get_value_frame", "p_frame", INDEX, TRACK, "o:get_value_frame(0, N)", "o:get_value_frames_count(0)" },
	{ "Animation:get_value_offset", "p_track", INDEX, TRACK, "o:get_value_offset(N, 0)", "o:get_track_count()" },
	{ "Animation:get_value_offset", "p_frame", INDEX, TRACK, "o:get_value_offset(0, N)", "o:get_value_frames_count(0)" },
	{ "Animation:get_value_frames_count", "p_track", INDEX, TRACK, "o:get_value_frames_count(N)", "o:get_track_count()" },
	{ "Animation:remove_value_key", "p_track", INDEX, TRACK, "o:remove_value_key(N, 0)", "o:get_track_count()" },
	{ "Animation:remove_value_key", "p_key", INDEX, TRACK, "o:remove_value_key(0, N)", "o:get_value_frames_count(0)" },
	{ "Animation:get_track_state", "p_track", INDEX, TRACK, "o:get_track_state(N, 0, Animation.TrackState())", "o:get_track_count()" },
	{ "Animation:get_track_name", "p_track", INDEX, TRACK, "o:get_track_name(N)", "o:get_track_count()" },
	{ "Node:get_child_by_index", "p_index", QUIET, "o = DummyNode() o:add_child(DummyNode())", "o:get_child_by_index(N)" },
	{ "SkeletonNode:add_bone", "p_index", INDEX, BONES, "o:add_bone(N, 'b', Matrix4())", "o:get_bone_count()" },
	{ "SkeletonNode:add_bone", "p_parent", QUIET, BONES, "o:add_bone(1, 'b', Matrix4(), N) o:process()" },
	{ "SkeletonNode:get_bone_name", "p_bone", INDEX, BONES, "o:get_bone_name(N)", "o:get_bone_count()" },
	{ "SkeletonNode:set_bone_count", "p_count", COUNT, "o = SkeletonNode()", "o:set_bone_count(N)" },
	{ "SkeletonNode:set_bone_parent", "p_bone", INDEX, BONES, "o:set_bone_parent(N, 0)", "o:get_bone_count()", "1" },
	{ "SkeletonNode:set_bone_parent", "p_parent", QUIET, BONES, "o:set_bone_parent(1, N) o:process()" },
	{ "SkeletonNode:get_bone_parent", "p_bone", INDEX, BONES, "o:get_bone_parent(N)", "o:get_bone_count()" },
	{ "SkeletonNode:set_bone_name", "p_bone", INDEX, BONES, "o:set_bone_name(N, 'x')", "o:get_bone_count()" },
	{ "SkeletonNode:set_bone_rest", "p_bone", INDEX, BONES, "o:set_bone_rest(N, Matrix4())", "o:get_bone_count()" },
	{ "SkeletonNode:set_bone_pose", "p_bone", INDEX, BONES, "o:set_bone_pose(N, Matrix4())", "o:get_bone_count()" },
	{ "SkeletonNode:get_bone_final", "p_bone", INDEX, BONES, "o:get_bone_final(N)", "o:get_bone_count()" },
	{ "SkeletonNode:get_bone_pose", "p_bone", INDEX, BONES, "o:get_bone_pose(N)", "o:get_bone_count()" },
	{ "SkeletonNode:get_bone_rest", "p_bone", INDEX, BONES, "o:get_bone_rest(N)", "o:get_bone_count()" },
	{ "SkeletonNode:bind_child_to_bone", "p_bone", INDEX, "o = SkeletonNode() o:set_bone_count(2) c = DummyNode() o:add_child(c)", "o:bind_child_to_bone(c, N) o:process()", "o:get_bone_count()" },
	{ "SkeletonNode:set_bone_enabled", "p_bone", INDEX, BONES, "o:set_bone_enabled(N, false)", "o:get_bone_count()" },
	{ "SkeletonNode:is_bone_enabled", "p_bone", INDEX, BONES, "o:is_bone_enabled(N)", "o:get_bone_count()" },
	{ "AnimationNode:play", "p_channel", INDEX, "o = AnimationNode()", "o:play('x', N)", "4" },
	{ "AnimationNode:queue", "p_channel", INDEX, "o = AnimationNode()", "o:queue('x', -1, N)", "4" },
	{ "AnimationNode:clear_queue", "p_channel", INDEX, "o = AnimationNode()", "o:clear_queue(N)", "4" },
	{ "AnimationNode:is_queued", "p_channel", INDEX, "o = AnimationNode()", "o:is_queued('x', N)", "4" },
	{ "AnimationNode:is_active", "p_channel", INDEX, "o = AnimationNode()", "o:is_active(N)", "4" },
	{ "AnimationNode:get_animation_pos", "p_channel", INDEX, "o = AnimationNode()", "o:get_animation_pos(N)", "4" },
	{ "AnimationNode:get_animation_name", "p_channel", INDEX, "o = AnimationNode()", "o:get_animation_name(N)", "4" },
	{ "AnimationNode:set_current_animation_time", "p_channel", INDEX, "o = AnimationNode()", "o:set_current_animation_time(0, N)", "4" },
	{ "AnimationNode:force_animation", "p_channel", INDEX, "o = AnimationNode()", "o:force_animation('x', N)", "4" },
	{ "ConvexPolygonVolume:get_face_plane", "p_which", INDEX, BOX, "o:get_face_plane(N)", "o:get_face_count()" },
	{ "ConvexPolygonVolume:get_face_index_count", "p_which", INDEX, BOX, "o:get_face_index_count(N)", "o:get_face_count()" },
	{ "ConvexPolygonVolume:get_face_index", "p_which", INDEX, BOX, "o:get_face_index(N, 0)", "o:get_face_count()" },
	{ "ConvexPolygonVolume:get_face_index", "p_index", INDEX, BOX, "o:get_face_index(0, N)", "o:get_face_index_count(0)" },
	{ "ConvexPolygonVolume:set_face_index", "p_which", INDEX, BOX, "o:set_face_index(N, 0, 0)", "o:get_face_count()" },
	{ "ConvexPolygonVolume:set_face_index", "p_index", INDEX, BOX, "o:set_face_index(0, N, 0)", "o:get_face_index_count(0)" },
	{ "ConvexPolygonVolume:set_face_index", "p_vertex", INDEX, BOX, "o:set_face_index(0, 0, N) o:get_support(Vector3(1, 0, 0), Matrix4(), Vector3(), 0, 1)", "o:get_vertex_count()" },
	{ "ConvexPolygonVolume:get_edge_v1", "p_which", INDEX, BOX, "o:get_edge_v1(N)", "o:get_edge_count()" },
	{ "ConvexPolygonVolume:get_edge_v2", "p_which", INDEX, BOX, "o:get_edge_v2(N)", "o:get_edge_count()" },
	{ "ConvexPolygonVolume:get_edge_normal", "p_which", INDEX, BOX, "o:get_edge_normal(N)", "o:get_edge_count()" },
	{ "ConvexPolygonVolume:set_edge_v1", "p_which", INDEX, BOX, "o:set_edge_v1(N, 0)", "o:get_edge_count()" },
	{ "ConvexPolygonVolume:set_edge_v1", "p_vertex", INDEX, BOX, "o:set_edge_v1(0, N)", "o:get_vertex_count()" },
	{ "ConvexPolygonVolume:set_edge_v2", "p_which", INDEX, BOX, "o:set_edge_v2(N, 0)", "o:get_edge_count()" },
	{ "ConvexPolygonVolume:set_edge_v2", "p_vertex", INDEX, BOX, "o:set_edge_v2(0, N)", "o:get_vertex_count()" },
	{ "ConvexPolygonVolume:get_vertex", "p_which", INDEX, BOX, "o:get_vertex(N)", "o:get_vertex_count()" },
	{ "ConvexPolygonVolume:set_vertex", "p_which", INDEX, BOX, "o:set_vertex(N, Vector3())", "o:get_vertex_count()" },
	{ "Volume:get_support", "p_max", QUIET, "o = SphereVolume(1)", "o:get_support(Vector3(1, 0, 0), Matrix4(), Vector3(), 0, N)" },
	{ "SphereVolume:get_support", "p_max", QUIET, "o = SphereVolume(1)", "o:get_support(Vector3(1, 0, 0), Matrix4(), Vector3(), 0, N)" },
	{ "PillVolume:get_support", "p_max", QUIET, "o = PillVolume(2, 1)", "o:get_support(Vector3(1, 0, 0), Matrix4(), Vector3(), 0, N)" },
	{ "EllipsoidVolume:get_support", "p_max", QUIET, "o = EllipsoidVolume(Vector3(1, 2, 3))", "o:get_support(Vector3(1, 0, 0), Matrix4(), Vector3(), 0, N)" },
	{ "PlaneVolume:get_support", "p_max", QUIET, "o = PlaneVolume(Plane(0, 1, 0, 0))", "o:get_support(Vector3(1, 0, 0), Matrix4(), Vector3(), 0, N)" },
	{ "TriangleMeshVolume:get_support", "p_max", QUIET, "o = TriangleMeshVolume()", "o:get_support(Vector3(1, 0, 0), Matrix4(), Vector3(), 0, N)" },
	{ "ConvexPolygonVolume:get_support", "p_max", QUIET, BOX, "o:get_support(Vector3(1, 0, 0), Matrix4(), Vector3(), 0, N)" },
	{ "Skeleton:set_bone_matrix", "p_bone_idx", INDEX, "o = Renderer:get_singleton():create_skeleton() o:create(2)", "o:set_bone_matrix(N, Matrix4())", "2" },
	{ "Skeleton:get_bone_matrix", "p_bone_idx", INDEX, "o = Renderer:get_singleton():create_skeleton() o:create(2)", "o:get_bone_matrix(N)", "2" },
	{ "Skeleton:create", "p_bone_count", COUNT, "o = Renderer:get_singleton():create_skeleton()", "o:create(N)" },
	{ "Surface:get_custom_array_format_flags", "p_custom_index", QUIET, "o = Renderer:get_singleton():create_surface() o:create(Surface.PRIMITIVE_POINTS, Surface.FORMAT_ARRAY_VERTEX, 0, 3)", "o:get_custom_array_format_flags(N)", "8" }, // 0 for every index
	{ "Surface:set_array", "p_type", INDEX, "o = Renderer:get_singleton():create_surface() o:create(Surface.PRIMITIVE_POINTS, Surface.FORMAT_ARRAY_VERTEX, 0, 3)", "o:set_array(N, Variant(Variant.REAL_ARRAY, 9))", "32" },
	{ "Surface:get_array", "p_type", INDEX, "o = Renderer:get_singleton():create_surface() o:create(Surface.PRIMITIVE_POINTS, Surface.FORMAT_ARRAY_VERTEX, 0, 3)", "o:get_array(N)", "32" },
	{ "Surface:create", "p_array_len", COUNT, "o = Renderer:get_singleton():create_surface()", "o:create(Surface.PRIMITIVE_POINTS, Surface.FORMAT_ARRAY_VERTEX, 0, N)" },
	{ "Surface:create", "p_index_array_len", COUNT, "o = Renderer:get_singleton():create_surface()", "o:create(Surface.PRIMITIVE_POINTS, Surface.FORMAT_ARRAY_VERTEX + Surface.FORMAT_ARRAY_INDEX, 0, 3, N)", "0", "3" },
	{ "Renderer:make_sphere", "p_lats", COUNT, "", "o = Renderer:get_singleton():make_sphere(N, 3)", "0", "2" },
	{ "Renderer:make_sphere", "p_lons", COUNT, "", "o = Renderer:get_singleton():make_sphere(2, N)", "0", "2" },
	{ "Mesh:set_surface_count", "p_count", COUNT, "o = Renderer:get_singleton():create_mesh()", "o:set_surface_count(N)" },
	{ "Mesh:set_surface", "p_index", INDEX, "o = Renderer:get_singleton():create_mesh() o:set_surface_count(2)", "o:set_surface(N, Renderer:get_singleton():create_surface())", "2" },
	{ "Mesh:get_surface", "p_index", INDEX, "o = Renderer:get_singleton():create_mesh() o:set_surface_count(2)", "o:get_surface(N)", "2" },
	{ "MapData:get_content_pack", "p_which", INDEX, "o = Corvelle.MapData()", "o:get_content_pack(N)", "o:get_content_pack_count()", "" },
	{ "MapData:get_floor_index", "p_pack", QUIET, "o = Corvelle.MapData()", "o:get_floor_index(N, 0)" },
	{ "MapData:get_floor_index", "p_floor", QUIET, "o = Corvelle.MapData()", "o:get_floor_index(0, N)" },
	{ "MapData:get_floor", "p_theme", INDEX, "o = Corvelle.MapData()", "o:get_floor(N)", "o:get_floor_count()", "" },
	{ "Map:get_bundle_idx", "p_floor", INDEX, MAP, "o:get_bundle_idx(N, 0, 0)", "o:get_floor_count()" },
	{ "Map:get_bundle_idx", "p_row", INDEX, MAP, "o:get_bundle_idx(0, N, 0)", "o:get_row_count()" },
	{ "Map:get_bundle_idx", "p_column", INDEX, MAP, "o:get_bundle_idx(0, 0, N)", "o:get_column_count()" },
	{ "Map:add_item", "p_floor", INDEX, MAP, "o:add_item(N, 0, 0, Corvelle.Item())", "o:get_floor_count()" },
	{ "Map:add_item", "p_col", INDEX, MAP, "o:add_item(0, N, 0, Corvelle.Item())", "o:get_column_count()" },
	{ "Map:add_item", "p_row", INDEX, MAP, "o:add_item(0, 0, N, Corvelle.Item())", "o:get_row_count()" },
	{ "Map:remove_item", "p_floor", INDEX, MAP, "o:remove_item(N, 0, 0)", "256" },
	{ "Map:remove_item", "p_col", INDEX, MAP, "o:remove_item(0, N, 0)", "256" },
	{ "Map:remove_item", "p_row", INDEX, MAP, "o:remove_item(0, 0, N)", "256" },
	{ "Map:get_item", "p_floor", INDEX, MAP, "o:get_item(N, 0, 0)", "256" },
	{ "Map:get_item", "p_col", INDEX, MAP, "o:get_item(0, N, 0)", "256" },
	{ "Map:get_item", "p_row", INDEX, MAP, "o:get_item(0, 0, N)", "256" },
	{ "Map:has_item", "p_floor", QUIET, MAP, "o:has_item(N, 0, 0)" },
	{ "Map:has_item", "p_col", QUIET, MAP, "o:has_item(0, N, 0)" },
	{ "Map:has_item", "p_row", QUIET, MAP, "o:has_item(0, 0, N)" },
	{ "Map:get_floor", "p_floor", INDEX, MAP, "o:get_floor(N)", "o:get_floor_count()" },
	{ "Map:edit_set_current_cell", "p_floor", QUIET, MAP, "o:edit_set_current_cell(N, 0, 0, 1, 1)" },
	{ "Map:edit_set_current_cell", "p_col", QUIET, MAP, "o:edit_set_current_cell(0, N, 0, 1, 1)" },
	{ "Map:edit_set_current_cell", "p_row", QUIET, MAP, "o:edit_set_current_cell(0, 0, N, 1, 1)" },
	{ "Map:edit_set_current_cell", "p_cursor_width", QUIET, MAP, "o:edit_set_current_cell(0, 0, 0, N, 1)" },
	{ "Map:edit_set_current_cell", "p_cursor_height", QUIET, MAP, "o:edit_set_current_cell(0, 0, 0, 1, N)" },
	{ "Map:edit_set_selection", "p_floor", QUIET, MAP, "o:edit_set_selection(N, 0, 0, 1, 1)" },
	{ "Map:edit_set_selection", "p_start_col", QUIET, MAP, "o:edit_set_selection(0, N, 0, 1, 1)" },
	{ "Map:edit_set_selection", "p_start_row", QUIET, MAP, "o:edit_set_selection(0, 0, N, 1, 1)" },
	{ "Map:edit_set_selection", "p_end_col", QUIET, MAP, "o:edit_set_selection(0, 0, 0, N, 1)" },
	{ "Map:edit_set_selection", "p_end_row", QUIET, MAP, "o:edit_set_selection(0, 0, 0, 1, N)" },
	{ "Map:set_map_size", "p_floors", COUNT, MAP, "o:set_map_size(N, 1, 1)", "0", "1" },
	{ "Map:set_map_size", "p_columns", COUNT, MAP, "o:set_map_size(1, N, 1)", "0", "1" },
	{ "Map:set_map_size", "p_rows", COUNT, MAP, "o:set_map_size(1, 1, N)", "0", "1" },
	{ "Map:Map", "p_floors", COUNT, "", "o = Corvelle.Map(2, 2, N, 1, 1)", "0", "1" },
	{ "Map:Map", "p_columns", COUNT, "", "o = Corvelle.Map(2, 2, 1, N, 1)", "0", "1" },
	{ "Map:Map", "p_rows", COUNT, "", "o = Corvelle.Map(2, 2, 1, 1, N)", "0", "1" },
	{ "Map:get_position_for_item", "p_floor", QUIET, MAP, "o:get_position_for_item(N, 0, 0, 0)" },
	{ "Map:get_position_for_item", "p_col", QUIET, MAP, "o:get_position_for_item(0, N, 0, 0)" },
	{ "Map:get_position_for_item", "p_row", QUIET, MAP, "o:get_position_for_item(0, 0, N, 0)" },
	{ "Map:find_item_pos", "p_id", QUIET, MAP, "o:find_item_pos(N)" },
	{ "Map:find_item_type", "p_id", QUIET, MAP, "o:find_item_type(N, 0, 0, 0)" },
	{ "Map:set_id", "p_id", QUIET, MAP, "o:set_id(N) o:get_id()" },
	{ "Map:get_location", "p_key", QUIET, "", "Corvelle.Map:get_location(N, 0, 0, 0)" },
	{ "Floor:get_row", "p_row", INDEX, "o = Corvelle.Floor(3, 4)", "o:get_row(N)", "o:get_row_count()" },
	{ "Floor:set_cell", "p_column", INDEX, "o = Corvelle.Floor(3, 4)", "o:set_cell(N, 0, Corvelle.Cell())", "o:get_column_count()" },
	{ "Floor:set_cell", "p_row", INDEX, "o = Corvelle.Floor(3, 4)", "o:set_cell(0, N, Corvelle.Cell())", "o:get_row_count()" },
	{ "Floor:get_cell", "p_column", INDEX, "o = Corvelle.Floor(3, 4)", "o:get_cell(N, 0)", "o:get_column_count()" },
	{ "Floor:get_cell", "p_row", INDEX, "o = Corvelle.Floor(3, 4)", "o:get_cell(0, N)", "o:get_row_count()" },
	{ "Floor:Floor", "p_columns", COUNT, "", "o = Corvelle.Floor(N, 1)", "0", "1" },
	{ "Floor:Floor", "p_rows", COUNT, "", "o = Corvelle.Floor(1, N)", "0", "1" },
	{ "Row:find", "p_col", QUIET, "f = Corvelle.Floor(3, 4) f:set_cell(1, 0, Corvelle.Cell()) o = f:get_row(0)", "o:find(N)" },
	{ "MapItemScene:set_position", "p_floor", QUIET, "o = Corvelle.MapItemScene()", "o:set_position(N, 0, 0, 0)" },
	{ "MapItemScene:set_position", "p_column", QUIET, "o = Corvelle.MapItemScene()", "o:set_position(0, N, 0, 0)" },
	{ "MapItemScene:set_position", "p_row", QUIET, "o = Corvelle.MapItemScene()", "o:set_position(0, 0, N, 0)" },
};

// Index, count and size parameters the sweep leaves out, and why.
struct LeftOut {
	// The last character chooses the match: "Memory:" is a prefix of the function's full name, so
	// it covers Memory:alloc but not a method of MemoryPoolStatic, since the colon has to match
	// too. Without a colon at the end the whole name must be equal.
	const char *function; // "Class:method", or "Class:" for all of a class's
	// For the reader alone: no code reads it. Where a method has one parameter probed and another
	// left out, the text names the one it means, since the entry itself cannot.
	const char *why;
};
// An entry covers all parameters of its class or method that are not probed, so a parameter added
// later to one of them is left out as well without a failure. Nested classes need an entry of
// their own: "LuaManager:" does not match "LuaManager.retop:".
const LeftOut left_out[] = {
	{ "Memory:", "raw memory: a script's request for bytes is the request of the machine's owner" },
	{ "MemoryPoolStatic:", "raw memory (as Memory)" },
	{ "MemoryPoolDynamic:", "raw memory (as Memory)" },
	{ "FileAccess:", "files on disk; its buffer counts go with one value (script_one_value_count)" },
	{ "DirAccess:", "drives of the machine" },
	{ "FileSystem:", "drives of the machine" },
	{ "TCP_Client:", "sockets; its buffer counts go with one value" },
	{ "HTTPClient:", "sockets; its buffer counts go with one value" },
	{ "MapServer:", "the map service over the network and its cache on disk" },
	{ "SQL_Client:", "a database connection; its columns are checked by the clients' own tests" },
	{ "SQL_Client_SQLite:", "a database connection (as SQL_Client)" },
	{ "SQL_Client_Postgres:", "a database connection (as SQL_Client)" },
	{ "IAPI_DB:", "ids of the object store are looked up, never indexed" },
	{ "IAPI_DB_SQL:", "ids of the object store (as IAPI_DB)" },
	{ "IAPI_DB_File:", "ids of the object store (as IAPI_DB)" },
	{ "IAPI_Persist:load", "ids of the object store (as IAPI_DB)" },
	{ "Serializer:", "its array counts go with one value (script_one_value_count)" },
	{ "Serializer_File:", "a file on disk; its array counts go with one value" },
	{ "Deserializer:", "its array counts go with one value (script_one_value_count)" },
	{ "Deserializer_File:", "a file on disk; its array counts go with one value" },
	{ "MD5Checksum:", "its count goes with one value (script_one_value_count)" },
	{ "LuaManager:", "the script runtime itself" },
	{ "LuaManager.retop:", "the script runtime itself" },
	{ "Painter:", "here a recording painter; the engine's painter answers unknown ids in the GUI bridge's tests" },
	{ "Timer:", "timer ids are looked up in the timer service, never indexed" },
	{ "AudioServer:", "needs an audio device; its effect ids are checked against their slots in the audio server's own tests" },
	{ "AudioStream:", "a stream position, clamped by the decoder" },
	{ "AudioStreamOGGVorbis:", "a stream position, clamped by the decoder" },
	{ "Texture:", "needs OpenGL: its sizes are checked against the driver's limits in the OpenGL driver's tests" },
	{ "Renderer:", "here a recording renderer: its own calls are the test's (make_sphere is probed)" },
	{ "ConvexPolygonVolume:ConvexPolygonVolume", "the shape's counts are bounded with the shape's own limits, tested with the shape" },
	{ "Physics:", "its contact count goes with one value" },
	{ "Window:", "a window's mode is not an index" },
	{ "FileDialog:", "the file system (it reaches the disk)" },
	{ "KeycodeTranslator:", "key codes map to keys in a table of any size" },
	{ "VideoMode:", "a requested screen size, checked by the video driver when a mode is set" },
	{ "Point:", "coordinates, any value" },
	{ "Skin:set_bitmap", "p_bitmap: a painter id, looked up by the painter" },
	{ "Skin:set_font", "p_font: a painter id, looked up by the painter" },
	{ "Icon:", "a painter id, looked up by the painter" },
	{ "BitmapButton:", "painter ids, looked up by the painter" },
	{ "CustomLabel:set_font", "a painter id, looked up by the painter" },
	{ "TreeItem:set_bitmap", "p_bitmap: a painter id, looked up by the painter" },
	{ "Frame:set_cursor", "a painter id, looked up by the painter" },
	{ "Texture:paste_area", "needs OpenGL (as Texture)" },
};

// Integer types of the packages' parameters, and the names that make one an
// index, count or size.
const std::set<std::string> integer_types = { "int", "unsigned int", "Uint8", "Sint8", "Uint16", "Sint16", "Uint32", "Sint32",
	"Uint64", "Sint64", "ObjID", "BitmapID", "FontID", "AudioSampleID", "ItemMapPosition" };
// Used with regex_match, so the pattern has to cover the whole name: p_bone_idx matches as the
// prefix p_ and a word ending in _idx, while p_first matches nothing. Adding a word here widens
// the demand at once, as each newly matched parameter must then be probed or left out. A probe may
// still name a parameter that this pattern passes over, as the one for List:set_number_elements
// does.
const std::regex index_name("(p_|r_)?(idx|index|\\w+_index|\\w+_idx|count|\\w+_count|size|len|length|width|height|hight|\\w+_width|\\w+_height|"
							"row|rows|col|column|columns|floors|which|track|frame|key|bone|channel|section|edge|axis|x|y|pos|at|line|max|\\w+_max|"
							"page|page_size|id|ID|fx|pack|floor|theme|vertex|lats|lons|style|with_style|skin_font|bitmap|font|start_\\w+|end_\\w+|parent)");

// A parameter is known by its function and name alone, so overloads that share both count as one
// entry, and a single probe answers for all of them.
struct Parameter {
	std::string function;
	std::string name;
	// The sets find and merge entries through this order: two parameters are the same when neither
	// is less than the other, which needs both texts to be equal. A new field that tells
	// parameters apart has to be compared here too.
	bool operator<(const Parameter &p_other) const {
		return function != p_other.function ? function < p_other.function : name < p_other.name;
	}
};

// Every integer parameter of the committed packages whose name says index,
// count or size, as "Class:method" and its name.
std::string trimmed(const std::string &p_text) {
	// For " int p_x " the first kept character is at 1 and the last at 7, so seven characters
	// remain: "int p_x".
	size_t from = p_text.find_first_not_of(" \t");
	size_t to = p_text.find_last_not_of(" \t");
	// A blank or empty text has no such character, and substr from npos would throw, so it is
	// answered apart.
	return from == std::string::npos ? "" : p_text.substr(from, to - from + 1);
}

bool is_word(char p_c) {
	// The cast is needed because isalnum is undefined for a negative value, which a plain char
	// holds for bytes above 127 where char is signed.
	return isalnum((unsigned char)p_c) || p_c == '_';
}

// Reads the packages line by line, without a full parser. Braces give the depth, a stack of open
// classes gives the owner, and a line that ends in a semicolon and has parentheses is taken as a
// method. A declaration must therefore stand on one line, and a class must open its brace on the
// line that names it; what is written otherwise is passed over.
std::set<Parameter> parameters_of_packages() {
	// A fixed list: a new package joins the check only when its name is added here.
	const char *packages[] = { "core_types", "game", "gui_frames", "gui_signal_timer", "gui_widgets", "persistence",
		"physics_audio_rendering", "platform", "scene", "script_runtime", "bindings_tolvane" };
	std::set<Parameter> found;
	for (const char *package : packages) {
		// The path leads into the source tree, so the check reads the text of the packages and not
		// the bindings built from them.
		std::ifstream file(std::string(QUINDLE_SOURCE_DIR) + "/lua/bindings/" + package + ".pkg");
		// An ASSERT cannot stand here, because it returns without a value and this function
		// returns a set. A file that does not open fails the test by its name, and its loop then
		// reads no line.
		EXPECT_TRUE(file.good()) << package;
		// The innermost class is at the back. The stored depth is the one before the class's own
		// brace, which tells below when that class has closed.
		std::vector<std::pair<std::string, int>> scopes; // class name, depth outside it
		int depth = 0;
		std::string line;
		while (std::getline(file, line)) {
			// The comment is cut before anything is looked for, so braces, parentheses and
			// semicolons in it count for nothing. With no comment, find gives npos and the whole
			// line is kept.
			std::string code = trimmed(line.substr(0, line.find("//")));
			// A forward declaration ends in a semicolon and opens nothing, so it must not be
			// pushed. back() is reached only after one of the prefixes has matched, so the text is
			// not empty there.
			if ((code.compare(0, 6, "class ") == 0 || code.compare(0, 7, "struct ") == 0) && code.back() == '{') {
				std::istringstream words(code);
				std::string keyword, name;
				// The second word is the name; base classes that follow it are ignored, provided a
				// space parts them from the name.
				words >> keyword >> name;
				// Pushed before the braces of this line are counted. A class inside GUI is stored
				// with depth 1, its brace then makes the depth 2, and it is closed once the depth
				// is back at 1.
				scopes.push_back({ name, depth });
			}
			// Braces that open and close on the same line cancel out, so an inline body leaves the
			// depth as it was.
			for (char c : code)
				depth += c == '{' ? 1 : c == '}' ? -1 : 0;
			// A loop, since one line may close several scopes. It runs before the line is read as
			// a method, so what follows a closed class is not given to it.
			while (!scopes.empty() && depth <= scopes.back().second)
				scopes.pop_back();
			// The first opening and the last closing parenthesis, so that a default such as
			// Vector3(0, 0, 0) stays inside the parameter list.
			size_t open = code.find('(');
			size_t close = code.rfind(')');
			// What is left must be a one-line declaration inside a class; functions outside any
			// class, fields and enum values are passed over. The test for an empty line stands
			// before back(), which needs at least one character.
			if (scopes.empty() || code.empty() || code.back() != ';' || open == std::string::npos || close == std::string::npos || close < open)
				continue;
			std::string owner;
			for (const auto &scope : scopes) {
				// The two outer scopes are dropped and the others joined with a dot: a class Row
				// within Corvelle becomes "Row", and retop within LuaManager becomes
				// "LuaManager.retop". Probes and left-out entries rely on this form, so same-named
				// classes in different outer scopes share a name.
				if (scope.first != "GUI" && scope.first != "Corvelle")
					owner += (owner.empty() ? "" : ".") + scope.first;
			}
			// One past the last character before the parenthesis that is not a space. In "void
			// set_tab(int p_index);" this is 12, and walking back over word characters stops at 5,
			// which gives "set_tab".
			size_t name_end = code.find_last_not_of(" ", open - 1) + 1;
			size_t name_begin = name_end;
			// Brackets are let through beside word characters so that an index operator is not cut
			// down to nothing; the return type is left off at the space before the name.
			while (name_begin > 0 && (is_word(code[name_begin - 1]) || code[name_begin - 1] == '[' || code[name_begin - 1] == ']'))
				name_begin--;
			std::string name = code.substr(name_begin, name_end - name_begin);
			// Gives the operator one spelling, the one the probes use, whatever the walk back has
			// gathered.
			if (code.find("operator[]") != std::string::npos)
				name = "operator[]";
			// The parameters, split at the commas outside template brackets.
			std::vector<std::string> pieces(1);
			// Depth inside template brackets: "Table<String, Variant> &p_t, int p_index" splits
			// into two pieces, not three, because the first comma is met at depth 1. Parentheses
			// are not followed, so a default like Vector3(0, 0, 0) breaks into extra pieces such
			// as "0", which are dropped below for having fewer than two words.
			int angle = 0;
			// The text strictly between the parentheses; for "()" it is empty, and the single
			// empty piece is dropped below.
			for (char c : code.substr(open + 1, close - open - 1)) {
				angle += c == '<' ? 1 : c == '>' ? -1 : 0;
				if (c == ',' && angle == 0)
					pieces.emplace_back();
				else
					pieces.back() += c;
			}
			for (std::string piece : pieces) {
				// The default goes first, so that the last word is the name: "int p_at = -1"
				// becomes "int p_at". It also keeps a sign inside the default from being taken for
				// a pointer, reference or template.
				piece = trimmed(piece.substr(0, piece.find('=')));
				if (piece.find_first_of("&*<") != std::string::npos)
					continue; // a reference, pointer or template: no integer passed by value
				std::istringstream words(piece);
				std::vector<std::string> parts;
				for (std::string word; words >> word;)
					parts.push_back(word);
				// One word is a lone void, an unnamed parameter or a scrap of a split default;
				// none of them has both a type and a name to check.
				if (parts.size() < 2)
					continue;
				std::string type;
				// All words but a leading const and the last one make the type, joined by single
				// spaces: "const unsigned int p_count" gives "unsigned int", which is how
				// integer_types spells it.
				for (size_t i = parts[0] == "const" ? 1 : 0; i + 1 < parts.size(); i++)
					type += (type.empty() ? "" : " ") + parts[i];
				// Both must hold: a float named p_width is not an integer, and an int with a name
				// outside the pattern is not taken for an index.
				if (integer_types.count(type) && std::regex_match(parts.back(), index_name))
					found.insert({ owner + ":" + name, parts.back() });
			}
		}
	}
	return found;
}

// Kept as text because they are pasted into Lua code, and because must_refuse judges them by their
// text. A value added here is called for each probe, and must_refuse then has to judge it rightly
// for each kind.
const char *const VALUE_TEXTS[] = { "-1", "2147483647", "-2147483648" };

// Runs probes on one Lua state and gathers what went wrong instead of asserting, so that a single
// run lists all the failing parameters. A test fills in after if it needs it, calls probe for each
// row, and then compares failures with nothing.
class IndexSweep {
	// Borrowed from the fixture, which must keep it open for as long as the sweep is used. All
	// rows share it, so globals of one row are still there for the next, and a row has to make
	// what it reads.
	lua_State *L;

public:
	std::vector<std::string> failures;
	// Counts each chunk given to run_call, which includes setups, size expressions and the code in
	// after.
	int calls = 0;
	// Run after each call at the edges, its reports not counted: what a
	// stored value does later (a widget laid out and drawn).
	std::string after;

	explicit IndexSweep(lua_State *p_state) :
			L(p_state) {}

	// Runs p_code (setup and call) protected; whether it raised, and the
	// reports it made.
	bool run_call(const std::string &p_code, size_t &r_reports, std::string &r_error) {
		// Cleared first, because the error text and the first report are put together in it
		// further down.
		r_error.clear();
		// A new recorder for this one chunk, made before it runs, so the count below holds this
		// chunk's reports and none of an earlier one.
		ReportRecorder recorder;
		// A chunk that does not compile is not called. Either failure leaves one error value on
		// the stack; a chunk that runs leaves nothing, as no results are asked for.
		bool ok = luaL_loadstring(L, p_code.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
		if (!ok) {
			// The text is copied before the pop, since Lua's pointer holds only while the value is
			// on the stack. An error value that is neither a string nor a number gives null, which
			// a std::string must not be made from, hence the "?".
			r_error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
			lua_pop(L, 1);
		}
		r_reports = recorder.count();
		// The first report joins the text to explain a failure. So r_error may hold text although
		// the chunk ran well: the returned value, not this text, says whether it raised.
		if (!recorder.reports.empty())
			r_error += recorder.reports[0].message;
		calls++;
		// True means no Lua error and nothing more. A call refused by a report also returns true,
		// so the caller has to look at r_reports as well.
		return ok;
	}

	// p_call with each N that stands alone (no letter, digit or _ beside
	// it) replaced by p_value.
	static std::string with_value(const std::string &p_call, const std::string &p_value) {
		std::string out;
		for (size_t i = 0; i < p_call.size(); i++) {
			// Past the end the answer is false, so an N that closes the text counts as standing
			// alone.
			auto word = [&](size_t at) { return at < p_call.size() && (isalnum((unsigned char)p_call[at]) || p_call[at] == '_'); };
			// An N inside a longer word, such as those in INT_ARRAY, is left as it is. The
			// parentheses keep the minus of a negative value away from what stands before it,
			// since two minus signs in a row would start a Lua comment.
			if (p_call[i] == 'N' && !(i > 0 && word(i - 1)) && !word(i + 1))
				out += "(" + p_value + ")";
			else
				out += p_call[i];
		}
		return out;
	}

	// Runs the setup (it must not raise; what it reports is its own), then
	// p_call with the value; whether the call ran without a Lua error.
	bool call_with(const Probe &p, const std::string &p_value, size_t &r_reports, std::string &r_error) {
		// The call below overwrites r_reports, so what the setup reported cannot pass for a
		// refusal by the call.
		if (!run_call(p.setup, r_reports, r_error)) {
			// probe recognises a failed setup by the first 16 characters of this text, so the two
			// must be changed together.
			r_error = "its setup fails: " + r_error;
			return false;
		}
		return run_call(with_value(p.call, p_value), r_reports, r_error);
	}

	// Says whether a value must end in a refusal. The size that probe adds arrives here for INDEX
	// alone, so the other kinds are asked about the three fixed texts and no others.
	static bool must_refuse(Kind p_kind, const std::string &p_value) {
		switch (p_kind) {
			case NEGATIVE:
				// The sign is read from the text: true for "-1" and "-2147483648", false for
				// "2147483647".
				return p_value[0] == '-';
			case LARGE:
				return p_value == "2147483647";
			case QUIET:
				return false;
			// INDEX and COUNT: each value tried is out of range by its making, so all must be
			// refused. A kind added to the enum without a case of its own lands here too.
			default:
				return true;
		}
	}

	// Three steps in a fixed order: the valid value shows that the row itself works, the size is
	// fetched for an INDEX, and then each edge value is called and judged. The first two steps end
	// the probe when they fail, because no verdict on the edges would mean anything after that.
	void probe(const Probe &p) {
		std::string name = std::string(p.function) + " " + p.parameter;
		size_t reports = 0;
		std::string error;
		// Without this step a misspelt method would pass the test: it raises for each value, which
		// looks just like a refusal. Only a Lua error counts here; a report made with the valid
		// value is let go. A row whose valid text is empty goes without this proof.
		if (p.valid[0] && !call_with(p, p.valid, reports, error)) {
			failures.push_back(name + ": the call raises with " + p.valid + ": " + error);
			return;
		}
		std::vector<std::string> values(std::begin(VALUE_TEXTS), std::end(VALUE_TEXTS));
		if (p.kind == INDEX) {
			// Setup and size share one chunk, so the size is that of a newly made object, and the
			// newline keeps the two apart. The result goes to a global because run_call asks for
			// no results.
			if (!run_call(std::string(p.setup) + "\nprobe_size = " + p.size, reports, error)) {
				failures.push_back(name + ": its size does not evaluate: " + error);
				return;
			}
			lua_getglobal(L, "probe_size");
			// The int makes the text "3" and not "3.000000". A value that is not a number reads as
			// 0, and then index 0 would have to be refused, as it must be for an empty holder.
			values.push_back(std::to_string(int(lua_tonumber(L, -1))));
			// Takes the size off the stack again, so that the stack does not grow from row to row.
			lua_pop(L, 1);
		}
		for (const std::string &v : values) {
			// The setup runs again for each value, so an object changed by one call, or one that
			// lost an element to it, is not used for the next.
			bool ok = call_with(p, v, reports, error);
			// Looked at before the verdict: a failed setup also gives false, and without this
			// branch it would pass for a call that refused its value.
			if (error.compare(0, 16, "its setup fails:") == 0)
				failures.push_back(name + ": " + error);
			else if (must_refuse(p.kind, v) && ok && reports == 0)
				failures.push_back(name + ": " + v + " is taken without a report");
			// Runs after the verdict, as it overwrites reports and error. It also follows a
			// refused value, because a refusal that left the widget half changed would show when
			// the widget is drawn.
			if (!after.empty() && !run_call(after, reports, error))
				failures.push_back(name + ": with " + v + " the widget does not draw: " + error);
		}
	}
};

// For the rows on values, scenes, shapes, render resources and the map, which need a script state
// and a renderer but no window.
class ScriptIndexTest : public SceneLoopTest {
protected:
	// Rows that begin with Renderer:get_singleton() reach the engine's renderer, so one has to be
	// in place before a probe runs; this one needs no graphics device.
	RecordingRenderer *renderer = nullptr;

	void SetUp() override {
		SceneLoopTest::SetUp();
		renderer = new RecordingRenderer;
	}
	void TearDown() override {
		// The base is taken down first, so the renderer is still there while the base lets go of
		// what the tests left behind; deleting it earlier would pull it away from meshes and
		// surfaces still in use.
		SceneLoopTest::TearDown();
		delete renderer;
	}
};

// Adds nothing to its base, which supplies the window win and the painter used below; it gives
// these tests a suite name of their own.
class GuiScriptIndexTest : public GuiScriptTest {};

// One line for each entry and an empty text for none, so comparing the result with "" prints all
// the failures at once instead of just a count.
std::string joined(const std::vector<std::string> &p_lines) {
	std::string text;
	for (const std::string &line : p_lines)
		text += line + "\n";
	return text;
}

} // namespace

TEST_F(ScriptIndexTest, EveryIndexOfValuesScenesShapesAndMapsIsChecked) {
	IndexSweep sweep(L);
	for (const Probe &p : engine_probes)
		sweep.probe(p);
	// One comparison after all the rows, so a failing row does not hide those after it.
	EXPECT_EQ(joined(sweep.failures), "");
	printf("%d calls at the edges of %d parameters\n", sweep.calls, int(sizeof(engine_probes) / sizeof(engine_probes[0])));
}

TEST_F(GuiScriptIndexTest, EveryIndexOfTheWidgetsIsChecked) {
	// Each widget, once its call has run, is laid out and drawn in a window
	// of its own, which then goes with it.
	ASSERT_EQ(run("function probe_draw()\n"
				  "	local f = t or o\n"
				  "	t, o = nil, nil\n"
				  "	if type(f) ~= 'userdata' or not f.get_minimum_size or f:get_parent() then return end\n"
				  "	local h = GUI.Window:new(win, 0, 0)\n"
				  "	local b = GUI.VBoxContainer:new()\n"
				  "	h:set_root_frame(b)\n"
				  "	b:add_frame(f)\n"
				  "	h:set_size(GUI.Point(120, 90))\n"
				  "	h:show()\n"
				  "	win:check_for_updates()\n"
				  "	h:delete()\n"
				  "end\n"),
			OK);
	// Forgets what was painted before the sweep, so that the check at the end speaks of the
	// sweep's own drawing.
	painter->calls.clear();
	IndexSweep sweep(L);
	// probe_draw takes the tree in t, or else the object in o, and clears both globals first, so a
	// row whose call made nothing cannot draw the widget of the row before. It returns at once for
	// what is no widget, or for one that already has a parent, as that cannot be put into a second
	// container.
	sweep.after = "probe_draw()";
	for (const Probe &p : gui_probes)
		sweep.probe(p);
	EXPECT_EQ(joined(sweep.failures), "");
	// Guards the drawing step itself: if probe_draw returned early for all the rows, the sweep
	// would still pass, but nothing would have been drawn.
	EXPECT_FALSE(painter->calls.empty()) << "the widgets were drawn";
	printf("%d calls at the edges of %d parameters\n", sweep.calls, int(sizeof(gui_probes) / sizeof(gui_probes[0])));
}

// The packages are the list: each index, count or size parameter they
// declare is probed above or left out with its reason.
TEST(ScriptIndexes, EveryIndexOfThePackagesIsProbedOrLeftOut) {
	// Both tables go into one set, since the packages do not say which sweep a class belongs to.
	// The comparison goes one way, from the packages to the tables: a row for a parameter the scan
	// does not find is no failure.
	std::set<Parameter> probed;
	for (const Probe &p : engine_probes)
		probed.insert({ p.function, p.parameter });
	for (const Probe &p : gui_probes)
		probed.insert({ p.function, p.parameter });
	std::set<Parameter> found = parameters_of_packages();
	int left = 0;
	std::vector<std::string> missing;
	for (const Parameter &p : found) {
		// Asked before the left-out list, so a probe wins over a wider entry: Renderer:make_sphere
		// counts as probed although "Renderer:" is left out.
		if (probed.count(p))
			continue;
		bool out = false;
		for (const LeftOut &l : left_out) {
			std::string key = l.function;
			// For the key "Skin:set_font" the function must be equal, so Skin:set_font_name is not
			// left out with it. For a key ending in a colon, its whole length is compared with the
			// start of the function's name. A key must not be empty, since back() needs a
			// character.
			out = out || (key.back() == ':' ? p.function.compare(0, key.size(), key) == 0 : p.function == key);
		}
		if (out)
			left++;
		else
			missing.push_back(p.function + " " + p.name);
	}
	EXPECT_EQ(joined(missing), "");
	// The probed number is what remains of those found: with 10 found, 3 left out and 1 missing it
	// prints 6. It is therefore not the number of rows in the two tables.
	printf("%d index, count and size parameters in the packages: %d probed, %d left out\n", int(found.size()), int(found.size()) - left - int(missing.size()), left);
}

// A map keys its items by floor, column and row, 8 bits each: a position
// outside 0..255 names no item, never the item whose key it would share.
TEST_F(ScriptIndexTest, AMapPositionOutsideItsKeysNamesNoOtherItem) {
	// One item at floor 0, column 1, row 2. The positions below are chosen to share its key if
	// just the low 8 bits were kept: 256 and -256 would become 0, 257 would become 1, and -254
	// would become 2.
	ASSERT_EQ(run("m = Corvelle.Map(2, 2, 2, 3, 4)\n"
				  "m:set_item_parent(DummyNode())\n"
				  "local it = Corvelle.Item()\n"
				  "it.node = Corvelle.MapItemScene()\n"
				  "m:add_item(0, 1, 2, it)\n"),
			OK);
	// Made after the map is filled, so the count at the end covers the calls outside the range and
	// nothing from the setup.
	ReportRecorder recorder;
	// The first position is out by its floor alone, the second by its column and row; both would
	// otherwise fall on the item at 0, 1, 2 and answer true.
	EXPECT_EQ(eval("tostring(m:has_item(256, 1, 2)) .. tostring(m:has_item(0, 257, -254))"), "falsefalse");
	// The item given back for a position outside the range has no node, so the real item does not
	// leak out under a second position.
	EXPECT_EQ(eval("m:get_item(256, 1, 2).node == nil"), "true");
	// The two calls that would do harm if keys were shared: the first would take the real item
	// away, the second would put another in its place. The chunk must still return OK, so these
	// refusals are reports and not Lua errors.
	ASSERT_EQ(run("m:remove_item(256, 1, 2)\n"
				  "local it = Corvelle.Item()\n"
				  "it.node = Corvelle.MapItemScene()\n"
				  "m:add_item(-256, 1, 2, it)\n"),
			OK);
	// The item is still there and still has its node, so neither the removal nor the second add
	// has touched it.
	EXPECT_EQ(eval("tostring(m:has_item(0, 1, 2)) .. ' ' .. tostring(m:get_item(0, 1, 2).node == nil)"), "true false");
	// One for each refused get_item, remove_item and add_item. The two has_item calls outside the
	// range must answer false without a report, or the count would be higher.
	EXPECT_EQ(recorder.count(), 3u);
}
