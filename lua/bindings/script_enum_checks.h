// The argument check of a parameter (or field) of an enumeration type.
//
// A script passes a number, and the engine gets that number cast to the
// enumeration. A value that is none of the enumeration's constants is
// undefined in C++ for an enumeration without a fixed underlying type, and
// every function taking one may switch on it or index a table with it. So
// the generated wrappers check the number against the constants the
// package declares, as they check the type of every other argument: a
// number that is none of them fails the check, and the wrapper raises the
// usual argument error naming the enumeration ("argument #4 is 'number';
// 'Image::Interpolation' expected."), or falls back to the overload
// declared before it.
//
// An open enumeration (`tolua_open_enum`, bindings_generator.lua) takes any
// number: its functions check the code themselves (Variant::Type), and its
// C++ type has a fixed underlying integer type, through which the number is
// converted (ScriptNumber, binding_support.h).
//
// A script subclass's override of a method with an enumeration result takes
// the Lua method's number the same way: one that is none of the constants is
// reported (script_report_enum_result, binding_support.h), and the engine's
// own result, or a default value, stands in.
//
// The unit of the package that declares an enumeration defines its
// ScriptEnumValues, script_enum_<type> ("::" as "__"); a unit that takes it
// from another package (`tolua_enum`) declares it extern.
#pragma once

#include <lua.hpp>
#include <tolua++.h>

struct ScriptEnumValues {
	const char *type; // the engine type name, as the argument error says it
	const lua_Number *values; // the declared constants' values
	int count;
	bool open; // any number is taken
};

// Whether p_value is one of p_enum's values (any number, for an open one).
inline bool script_enum_has(const ScriptEnumValues &p_enum, lua_Number p_value) {
	if (p_enum.open)
		return true;
	for (int i = 0; i < p_enum.count; i++) {
		if (p_value == p_enum.values[i])
			return true;
	}
	return false;
}

// tolua_isnumber, and then a present argument must be one of p_enum's
// values. A refusal fills r_error as tolua++'s checks do.
inline int script_isenum(lua_State *p_state, int p_index, int p_default, tolua_Error *r_error, const ScriptEnumValues &p_enum) {
	if (!tolua_isnumber(p_state, p_index, p_default, r_error))
		return 0;
	if (lua_isnone(p_state, p_index) || script_enum_has(p_enum, lua_tonumber(p_state, p_index)))
		return 1;
	r_error->index = p_index;
	r_error->array = 0;
	r_error->type = p_enum.type;
	return 0;
}
