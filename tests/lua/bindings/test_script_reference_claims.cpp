// What the script reference says of the classes a first game uses, checked
// from Lua against the engine: the meaning of bool and Error results (which
// value is a refusal), units (radians, degrees, the sign of an angle), the
// values a refusal gives and the report it makes, and who owns what comes
// back. Each case quotes the statement of docs/script-api.md it checks; a
// change of behaviour fails here until the description is mended with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/posix/dir_access_posix.h"
#include "os/dir_access.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

class ScriptReferenceClaimsTest : public BootstrapTest {
protected:
	void TearDown() override {
		DirAccess::create_func = nullptr;
		BootstrapTest::TearDown();
	}

	// One statement of the reference: the value of p_expr after p_script
	// (see eval), and the reports the two made, in order.
	struct Claim {
		const char *statement;
		const char *script;
		const char *expr;
		const char *want;
		std::vector<std::string> reports;
	};

	void expect_claims(std::initializer_list<Claim> p_claims) {
		for (const Claim &c : p_claims) {
			SCOPED_TRACE(c.statement);
			ReportRecorder recorder;
			ASSERT_EQ(run(c.script), OK) << c.script;
			EXPECT_EQ(eval(c.expr), c.want) << c.expr;
			EXPECT_EQ(recorder.messages(), c.reports);
		}
	}
};

// The results whose value says refusal, and what a refused value reads as.
TEST_F(ScriptReferenceClaimsTest, BoolAndErrorResultsMeanWhatTheReferenceSays) {
	expect_claims({
			{ "DVector:push_back answers false when it succeeds", "v = DVector_int_()", "tostring(v:push_back(4)) .. v:size()", "false1", {} },
			{ "DVector:get of a bad index reports and answers 0", "", "v:get(5)", "0", { "Index p_index out of size (size())." } },
			{ "Matrix4:set_as_inverse answers true when it succeeds", "m = Matrix4() m:load_translate(1, 2, 3)", "tostring(m:set_as_inverse()) .. m:get_translation().x", "true-1", {} },
			{ "and false for a singular matrix", "m = Matrix4() m:load_zero()", "m:set_as_inverse()", "false", {} },
			{ "Table:erase answers true when the key was there", "t = Table_String_Variant_() t:set('k', Variant(1))", "tostring(t:erase('k')) .. tostring(t:erase('k'))", "truefalse", {} },
			{ "IAPI_Persist:save answers ERR_UNCONFIGURED without a database", "", "IAPI_Persist:get_singleton():save('x', IAPIData()) == ERR_UNCONFIGURED", "true", { "Condition ' !db ' failed. returned: ERR_UNCONFIGURED" } },
			{ "IAPI_Persist:instance_type of an unregistered type reports and answers nil", "", "IAPI_Persist:get_singleton():instance_type('NoSuchType')", "nil", { "Condition ' !type_info_table.has(p_type) ' failed. returned: IAPIRef()" } },
			{ "IAPIData:get of a path never set reports and answers NIL", "d = IAPI_Persist:get_singleton():instance_type('IAPIData')", "d:get('nothing'):get_type() == Variant.NIL", "true", { "Condition ' !data.has(p_path) ' failed. returned: Variant()" } },
	});
}

// The directory operations answer true for failure.
TEST_F(ScriptReferenceClaimsTest, DirectoryOperationsAnswerTrueForFailure) {
	DirAccessPosix::register_driver();
	res.write_file("a.txt", "x");
	expect_claims({
			{ "DirAccess:change_dir answers false when it succeeds", "d = DirAccess:create()", "d:change_dir('res://')", "false", {} },
			{ "and true when it refuses", "", "d:change_dir('res://no/such/folder')", "true", {} },
			{ "DirAccess:make_dir answers false when it succeeds", "", "tostring(d:make_dir('res://made')) .. tostring(d:make_dir('res://made'))", "falsetrue", {} },
			{ "DirAccess:remove answers false when it succeeds", "", "tostring(d:remove('res://a.txt')) .. tostring(d:remove('res://a.txt'))", "falsetrue", {} },
	});
}

// Variant: what each Lua value becomes, and what a getter of another type
// reads.
TEST_F(ScriptReferenceClaimsTest, VariantConversionsAreTheOnesDescribed) {
	expect_claims({
			{ "a Lua number takes Variant(double): a REAL", "", "Variant(3):get_type() == Variant.REAL", "true", {} },
			{ "a Lua string a STRING, a boolean a BOOL", "", "tostring(Variant('x'):get_type() == Variant.STRING) .. tostring(Variant(true):get_type() == Variant.BOOL)", "truetrue", {} },
			{ "get_int truncates a REAL toward zero", "", "Variant(-2.7):get_int()", "-2", {} },
			{ "get_int reads NIL as 0 without a report", "", "Variant():get_int()", "0", {} },
			{ "get_int of another type reports Incompatible Types and answers 0", "", "Variant('x'):get_int()", "0", { "Incompatible Types" } },
			{ "an array of length 0 or less is reported and leaves NIL", "", "Variant(Variant.REAL_ARRAY, 0):get_type() == Variant.NIL", "true", { "Condition ' p_len <= 0 ' failed." } },
			{ "get_color of another type reports and answers opaque black", "", "Variant(1):get_color().a", "255", { "Condition ' _type!=COLOR ' failed. returned: Color()" } },
	});
}

// Units: angles in radians with the engine's signs, the projection's field
// of view in degrees, colours in bytes with alpha on top.
TEST_F(ScriptReferenceClaimsTest, UnitsAreTheOnesDescribed) {
	expect_claims({
			{ "Vector3:angle_with is in radians", "", "math.abs(Vector3(1, 0, 0):angle_with(Vector3(0, 1, 0)) - math.pi / 2) < 1e-6", "true", {} },
			{ "Matrix4:rotate_y turns right-handed by radians", "m = Matrix4() m:rotate_y(math.pi / 2) v = m:transform_copy(Vector3(1, 0, 0))",
					"math.abs(v.x) < 1e-6 and math.abs(v.y) < 1e-6 and math.abs(v.z + 1) < 1e-6", "true", {} },
			{ "Quat(axis, angle) turns by -angle in the sense of Matrix4:load_rotate", "q = Quat(Vector3(0, 1, 0), math.pi / 2) v = Vector3(1, 0, 0) q:transform(v)",
					"math.abs(v.x) < 1e-6 and math.abs(v.y) < 1e-6 and math.abs(v.z - 1) < 1e-6", "true", {} },
			{ "Matrix4:set_projection takes its field of view in degrees", "m = Matrix4() m:set_projection(90, 1, 1, 100)", "string.format('%.4f', m:get(1, 1))", "1.0000", {} },
			{ "Color's alpha defaults to 255; to_32 is a<<24 | r<<16 | g<<8 | b", "", "Color(1, 2, 3):to_32()", "4278256131", {} },
			{ "Rect3:get_area is the volume", "", "Rect3(Vector3(1, 1, 1), Vector3(2, 3, 4)):get_area()", "24", {} },
			{ "Math:round takes halves away from zero", "", "Math:round(2.5) .. ' ' .. Math:round(-2.5)", "3 -3", {} },
	});
}

// What the metrics and the keyboard give for a first game's calls.
TEST_F(ScriptReferenceClaimsTest, MetricsAndKeyNamesAreTheOnesDescribed) {
	expect_claims({
			{ "an area never begun reports and reads 0", "", "PerformanceMetrics:get_area_frame_time(PerformanceMetrics.SECTION_PROCESS, 'never')", "0", { "Condition ' !m ' failed. returned: 0" } },
			{ "a section outside 0..SECTION_MAX-1 is reported", "PerformanceMetrics:begin_area(PerformanceMetrics.SECTION_MAX, 'x')", "1", "1",
					{ "Index p_section out of size (SECTION_MAX)." } },
			{ "a second begin_area without an end is refused with a report",
					"PerformanceMetrics:begin_area(PerformanceMetrics.SECTION_DRAW, 'twice') PerformanceMetrics:begin_area(PerformanceMetrics.SECTION_DRAW, 'twice')"
					" PerformanceMetrics:end_area(PerformanceMetrics.SECTION_DRAW, 'twice')",
					"1", "1", { "Condition ' m->from!=0 ' failed." } },
			{ "Keyboard:get_code_name puts the modifiers in front", "", "Keyboard:get_code_name(bw_or(KEY_a, KEY_MASK_CTRL, KEY_MASK_SHIFT))", "Shift + Ctrl + A", {} },
	});
}

// Who owns what: a vector a function returns is a copy Lua owns; an object
// the registry makes lives while Lua holds it.
TEST_F(ScriptReferenceClaimsTest, ReturnedValuesAreOwnedAsDescribed) {
	expect_claims({
			{ "Image:get_data is a copy: writing it leaves the image", "img = Image(1, 1, Image.FORMAT_GRAYSCALE) data = img:get_data() data:set(0, 200)",
					"img:get_pixel(0, 0).r .. ' ' .. data:get(0)", "0 200", {} },
			{ "Image:get_pixel outside the image reports and reads opaque black", "", "img:get_pixel(5, 5).a", "255", { "Index p_x out of size (width)." } },
			{ "an object instance_type makes lives while Lua holds it", "d = IAPI_Persist:get_singleton():instance_type('IAPIData') d:set('n', Variant(4)) collectgarbage('collect')",
					"d:get('n'):get_int()", "4", {} },
	});
}

// The globals of the bootstrap scripts, as the reference's section on them
// describes them.
TEST_F(ScriptReferenceClaimsTest, BootstrapGlobalsDoWhatTheReferenceSays) {
	expect_claims({
			{ "class answers nothing: the class is the global name", "answers = { class('Ship') }", "#answers .. type(Ship) .. Ship['.classname']", "0tableShip", {} },
			{ "a base by its name; with a name no class was declared under, a root class",
					"class('Base') function Base:__init__(x) self.x = x end class('Derived', 'Base') class('Orphan', 'NoSuchClass')",
					"tostring(getmetatable(Derived) == Base) .. tostring(getmetatable(Orphan) == class.BaseClass)", "truetrue", {} },
			{ "__parent_args__ answers the base's arguments; the root's __init__ runs first",
					"class('Child', 'Base') function Child:__parent_args__(a, b) return b end function Child:__init__(a, b) self.a = a .. self.x end c = Child:new(1, 2)",
					"c.x .. c.a", "212", {} },
			{ "the class itself cannot be called", "", "select(2, pcall(Base, 1))", "attempt to call a table value", {} },
			{ "over an engine script subclass the instance is the engine object", "class('Bag', Lua__IAPIData) bag = Bag:new()", "tolua.type(bag)", "Lua__IAPIData", {} },
			{ "a LuaSignal calls method(receiver, emitted values, values given to connect); connect answers nothing",
					"s = LuaSignal() got = {} r = { f = function(self, ...) got[#got + 1] = table.concat({ ... }, ',') end }"
					" answered = { s:connect(r, 'f', 'c') } s:connect(nil, function(...) got[#got + 1] = table.concat({ ... }, ',') end, 'd') s:emit('a', 'b') s('e')",
					"#answered .. ' ' .. table.concat(got, ' ') .. ' ' .. type(s.disconnect)", "0 a,b,c a,b,d e,c e,d nil", {} },
			{ "ERROR raises nothing and answers nothing", "answers = { ERROR('x') }", "#answers", "0", {} },
			{ "old_tostring is Lua's own", "", "string.sub(old_tostring(Vector3(1, 2, 3)), 1, 9) .. ' ' .. tostring(Vector3(1, 2, 3))", "userdata: 1, 2, 3", {} },
	});

	// A name or base of the wrong type raises at the script's line, not at one
	// of the class model's or the bootstrap's.
	EXPECT_EQ(error_of("class(nil)"), "[string \"chunk\"]:2: class: the name is a nil value, not a string");
	EXPECT_EQ(error_of("class('Bad', 5)"), "[string \"chunk\"]:2: class Bad: the base is a number value, not a class, a class name or an engine script subclass");
	EXPECT_EQ(error_of("require(nil)"), "[string \"chunk\"]:2: require: the script name is a nil value, not a string");
	EXPECT_EQ(eval("Bad"), "nil");
	// An object of a Lua class lasts until it is deleted.
	EXPECT_EQ(run("bag:delete()"), OK);
}

} // namespace
