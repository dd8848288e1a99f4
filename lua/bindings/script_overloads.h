// Picking an overload of a generated function from its arguments' Lua types.
//
// tolua++ chains the overloads of a name: the last declared is registered,
// checks its arguments, and on the first refusal calls the one declared
// before it, down to the first, whose refusal raises the error. A name with
// two dozen overloads (Variant's constructors) runs most of them before the
// one that fits. For each chain of two or more, the generator writes a
// picker beside the overloads and registers it in the chain's place:
//
//   picker: the argument types, each as a bit (script_arg_types)
//     -> for each overload in the chain's order: when every one of its
//        checks may take the argument's type, call that overload, which
//        checks in full and falls back along the chain as before
//     -> the first declared overload otherwise, which raises as before.
//
// An overload is passed over only when one of its checks would surely
// refuse its argument, so the chain from the picked overload on does what
// the whole chain would have done: the same overload answers, and a call
// none takes raises the same error from the same check. The sets below are
// what tolua++'s checks can take; a check the generator does not know takes
// anything. The tests hold the sets against tolua++'s own checks.
#pragma once

#include <lua.hpp>

// The bit of a Lua type; LUA_TNONE stands for an argument that is absent.
#define SCRIPT_ARG(m_type) (1u << ((m_type) + 1))

enum : unsigned {
	// tolua_isnumber: a number, or text that reads as one.
	SCRIPT_MAY_NUMBER = SCRIPT_ARG(LUA_TNUMBER) | SCRIPT_ARG(LUA_TSTRING),
	// tolua_isboolean: a boolean or nil.
	SCRIPT_MAY_BOOLEAN = SCRIPT_ARG(LUA_TBOOLEAN) | SCRIPT_ARG(LUA_TNIL),
	// tolua_isstring: text, a number (Lua's text of it) or nil.
	SCRIPT_MAY_STRING = SCRIPT_ARG(LUA_TSTRING) | SCRIPT_ARG(LUA_TNUMBER) | SCRIPT_ARG(LUA_TNIL),
	// tolua_isuserdata: any userdata or nil.
	SCRIPT_MAY_USERDATA = SCRIPT_ARG(LUA_TUSERDATA) | SCRIPT_ARG(LUA_TLIGHTUSERDATA) | SCRIPT_ARG(LUA_TNIL),
	// tolua_isusertype and is_iobj: a value of the class or one derived,
	// a Lua instance of a class (a table), or nil.
	SCRIPT_MAY_USERTYPE = SCRIPT_ARG(LUA_TUSERDATA) | SCRIPT_ARG(LUA_TLIGHTUSERDATA) | SCRIPT_ARG(LUA_TTABLE) | SCRIPT_ARG(LUA_TNIL),
	// tolua_isusertable: a class table.
	SCRIPT_MAY_USERTABLE = SCRIPT_ARG(LUA_TTABLE),
	// tolua_istable.
	SCRIPT_MAY_TABLE = SCRIPT_ARG(LUA_TTABLE),
	// tolua_isnoobj: nothing there.
	SCRIPT_MAY_NOOBJ = SCRIPT_ARG(LUA_TNONE),
	// The refusal of tolua_isvaluenil, in front of a reference's check:
	// anything but nil.
	SCRIPT_MAY_VALUE = ~SCRIPT_ARG(LUA_TNIL),
};

// r_types[i], for i from 1 to p_count: the bit of the type of argument i.
inline void script_arg_types(lua_State *p_state, unsigned *r_types, int p_count) {
	int top = lua_gettop(p_state);
	for (int i = 1; i <= p_count; i++)
		r_types[i] = SCRIPT_ARG(i <= top ? lua_type(p_state, i) : LUA_TNONE);
}
