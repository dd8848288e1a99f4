// Which overload a call reaches: the generated code picks an overload from
// the Lua types of the arguments, and must land on the one that trying each
// in turn, from the last declared, would reach, raising the same error when
// none takes them.
#include <gtest/gtest.h>

#include "lua/bindings/script_overloads.h"
#include "lua/lua_variant.h"
#include "tests/lua/bindings/bindings_test_support.h"
#include "types/variant.h"

#include <lua.hpp>
#include <tolua++.h>

namespace {

using OverloadTest = BindingsTest;

TEST_F(OverloadTest, VariantConstructorPicksByWhatEachValueIs) {
	struct Case {
		const char *arguments;
		Variant::Type type; // of the new value, when the call succeeds
		const char *raised; // else the error
	};
	const Case cases[] = {
		{ "", Variant::NIL, "" },
		{ "nil", Variant::IOBJ, "" },
		{ "true", Variant::BOOL, "" },
		{ "false", Variant::BOOL, "" },
		{ "7", Variant::REAL, "" },
		{ "-2.5", Variant::REAL, "" },
		// Text a number reads from goes to the number overload, declared
		// after the text ones.
		{ "'7'", Variant::REAL, "" },
		{ "'x'", Variant::STRING, "" },
		{ "Variant.INT_ARRAY", Variant::REAL, "" },
		{ "Variant.INT_ARRAY, 3", Variant::INT_ARRAY, "" },
		{ "Variant.STRING_ARRAY, 2", Variant::STRING_ARRAY, "" },
		{ "'20', '2'", Variant::INT_ARRAY, "" },
		{ "Vector3(1, 2, 3)", Variant::VECTOR3, "" },
		{ "Matrix4()", Variant::MATRIX4, "" },
		{ "Plane(0, 1, 0, 2)", Variant::PLANE, "" },
		{ "Rect3()", Variant::RECT3, "" },
		{ "Quat()", Variant::QUAT, "" },
		{ "Color(1, 2, 3, 4)", Variant::COLOR, "" },
		{ "Image()", Variant::IMAGE, "" },
		{ "IAPIData()", Variant::IOBJ, "" },
		{ "Variant(true)", Variant::BOOL, "" },
		{ "Variant(Vector3())", Variant::VECTOR3, "" },
		// None takes these: the first declared overload reports.
		{ "{}", Variant::NIL, "error in function 'new'.\n     argument #2 is 'table'; 'boolean' expected.\n" },
		{ "print", Variant::NIL, "error in function 'new'.\n     argument #2 is 'function'; 'boolean' expected.\n" },
		{ "1, 2, 3", Variant::NIL, "error in function 'new'.\n     argument #2 is 'number'; 'boolean' expected.\n" },
		{ "Vector3(), 1", Variant::NIL, "error in function 'new'.\n     argument #2 is 'Vector3'; 'boolean' expected.\n" },
		{ "nil, nil", Variant::NIL, "error in function 'new'.\n     argument #3 is 'nil'; '[no object]' expected.\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.arguments);
		// The class's call, new and new_local pick alike.
		for (const char *make : { "Variant(", "Variant:new(", "Variant:new_local(" }) {
			SCOPED_TRACE(make);
			std::string code = std::string("v = ") + make + c.arguments + ")\n";
			if (*c.raised) {
				EXPECT_EQ(raised(code), c.raised);
				continue;
			}
			// What new makes is the script's to delete.
			bool made_by_new = std::string(make) == "Variant:new(";
			ASSERT_EQ(run(code + "kind = v:get_type()" + (made_by_new ? " v:delete()" : "")), OK);
			EXPECT_EQ(global_number("kind"), c.type);
		}
	}
}

TEST_F(OverloadTest, EachKindOfCheckKeepsItsTurn) {
	// OverloadProbe.kind's overloads, tried from the last: bool, the enum,
	// Vector3, IAPI* with a default, (String, int with a default), (int, int).
	struct Case {
		const char *arguments;
		const char *answer; // or the error raised
	};
	const Case cases[] = {
		{ "true", "bool" },
		// A boolean check takes nil.
		{ "nil", "bool" },
		{ "5", "type" },
		{ "'5'", "type" },
		{ "Vector3()", "vector" },
		// A derived class where the base is asked for.
		{ "IAPIData()", "object" },
		// Nothing: the default pointer.
		{ "", "object" },
		{ "'x'", "text" },
		{ "'x', 3", "text" },
		// A number is text to a text check, which comes before (int, int).
		{ "1, 2", "text" },
		{ "{}", "error in function 'kind'.\n     argument #2 is 'table'; 'number' expected.\n" },
		{ "nil, nil", "error in function 'kind'.\n     argument #2 is 'nil'; 'number' expected.\n" },
		{ "Vector3(), 1", "error in function 'kind'.\n     argument #2 is 'Vector3'; 'number' expected.\n" },
		{ "1, 2, 3", "error in function 'kind'.\n     argument #4 is 'number'; '[no object]' expected.\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.arguments);
		std::string call = std::string("OverloadProbe:kind(") + c.arguments + ")";
		if (strncmp(c.answer, "error", 5) == 0) {
			EXPECT_EQ(raised(call), c.answer);
			continue;
		}
		ASSERT_EQ(run("answer = " + call), OK);
		EXPECT_EQ(global_string("answer"), c.answer);
	}
}

// The quick test passes over an overload only when its check would refuse
// the argument: every value tolua++'s check takes has its type among those
// the quick test lets through.
TEST_F(OverloadTest, QuickTestLetsThroughAllThatChecksTake) {
	struct Check {
		const char *name;
		unsigned may; // without a default
		bool has_default; // a default adds an absent argument
		int (*check)(lua_State *, int, int, tolua_Error *);
	};
	const Check checks[] = {
		{ "number", SCRIPT_MAY_NUMBER, true, [](lua_State *L, int i, int d, tolua_Error *e) { return (tolua_isnumber)(L, i, d, e); } },
		{ "boolean", SCRIPT_MAY_BOOLEAN, true, [](lua_State *L, int i, int d, tolua_Error *e) { return (tolua_isboolean)(L, i, d, e); } },
		{ "string", SCRIPT_MAY_STRING, true, [](lua_State *L, int i, int d, tolua_Error *e) { return (tolua_isstring)(L, i, d, e); } },
		{ "userdata", SCRIPT_MAY_USERDATA, true, [](lua_State *L, int i, int d, tolua_Error *e) { return (tolua_isuserdata)(L, i, d, e); } },
		{ "Vector3", SCRIPT_MAY_USERTYPE, true, [](lua_State *L, int i, int d, tolua_Error *e) { return (tolua_isusertype)(L, i, "Vector3", d, e); } },
		{ "IAPI", SCRIPT_MAY_USERTYPE, true, [](lua_State *L, int i, int d, tolua_Error *e) { return (tolua_isusertype)(L, i, "IAPI", d, e); } },
		{ "object", SCRIPT_MAY_USERTYPE, true, [](lua_State *L, int i, int d, tolua_Error *e) { return is_iobj(L, i, d, e); } },
		{ "class", SCRIPT_MAY_USERTABLE, true, [](lua_State *L, int i, int d, tolua_Error *e) { return (tolua_isusertable)(L, i, "Vector3", d, e); } },
		{ "table", SCRIPT_MAY_TABLE, true, [](lua_State *L, int i, int d, tolua_Error *e) { return (tolua_istable)(L, i, d, e); } },
		{ "no object", SCRIPT_MAY_NOOBJ, false, [](lua_State *L, int i, int, tolua_Error *e) { return (tolua_isnoobj)(L, i, e); } },
		{ "not nil", SCRIPT_MAY_VALUE, false, [](lua_State *L, int i, int, tolua_Error *e) { return int(!(tolua_isvaluenil)(L, i, e)); } },
	};
	// Values of every Lua type, and those a check looks into: numeric text,
	// a class table, a Lua instance of a class (".c_instance"), values of a
	// class and of a derived class, light userdata.
	ASSERT_EQ(run("values = { n = nil, b = false, num = 3, numeric = '3', text = 'x', t = {}, class = Vector3,\n"
				  "  instance = { ['.c_instance'] = Vector3() }, v = Vector3(), obj = IAPIData(), f = print,\n"
				  "  co = coroutine.create(function() end) }\n"
				  "names = { 'n', 'b', 'num', 'numeric', 'text', 't', 'class', 'instance', 'v', 'obj', 'f', 'co' }"),
			OK);
	for (const Check &check : checks) {
		SCOPED_TRACE(check.name);
		for (int def = 0; def <= 1; def++) {
			unsigned may = def && check.has_default ? check.may | SCRIPT_ARG(LUA_TNONE) : check.may;
			// Absent: position 2 of a stack holding one value.
			lua_settop(L, 0);
			lua_pushnil(L);
			tolua_Error error;
			if (check.check(L, 2, def, &error)) {
				EXPECT_TRUE(may & SCRIPT_ARG(LUA_TNONE)) << "absent, default " << def;
			}
			lua_settop(L, 0);
			lua_pushlightuserdata(L, &error);
			if (check.check(L, 1, def, &error)) {
				EXPECT_TRUE(may & SCRIPT_ARG(LUA_TLIGHTUSERDATA)) << "light userdata, default " << def;
			}
			for (int n = 1; n <= 12; n++) {
				lua_settop(L, 0);
				lua_getglobal(L, "values");
				lua_getglobal(L, "names");
				lua_rawgeti(L, 2, n);
				std::string name = lua_tostring(L, -1);
				lua_rawget(L, 1);
				lua_replace(L, 1);
				lua_settop(L, 1);
				int type = lua_type(L, 1);
				if (check.check(L, 1, def, &error)) {
					EXPECT_TRUE(may & SCRIPT_ARG(type)) << name << ", default " << def;
				}
			}
		}
	}
	lua_settop(L, 0);
}

} // namespace
