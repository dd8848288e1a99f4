// The __index of the engine's class metatables: tolua++'s own lookup, with
// its common case taken without the detours.
//
// tolua++ answers `v.x` and `v:dot` (class_index_event) by looking the key
// up in the value's peer, then, for each class from the value's own up to
// the root, in the class's metatable and in its ".get" table of variable
// getters, calling a getter through lua_call. For a userdata without a
// peer and a key that is a name, script_class_index does exactly that
// walk, with the ".get" key kept as an upvalue rather than pushed and
// hashed each time, and calls a getter directly on its own frame. Every
// other case - a table or a number key, a peer, an array variable - goes
// to tolua++'s function unchanged, and the answers are the same either way.
//
// Calling a class (`Variant(7)`) reaches the __call of the class table's
// metatable, tolua++'s class_call_event, which calls the class's ".call"
// through lua_call. script_class_call, which takes its place in every class
// metatable, calls a ".call" written in C on its own frame instead; its
// answers and errors are tolua++'s.
#pragma once

struct lua_State;

// tolua_cclass, then p_name's metatable and that of "const <p_name>" take
// script_class_index as their __index, and they and tolua++'s common class
// script_class_call as their __call.
void script_cclass(lua_State *p_state, const char *p_lname, const char *p_name, const char *p_base, int (*p_collector)(lua_State *));
