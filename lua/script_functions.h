// The script functions written by hand rather than generated: they take
// variable argument lists, return several values, reach the registry or
// convert whole Lua values. Each is a plain lua_CFunction, registered under
// the script name in its comment, and reports bad arguments the way the
// generated wrappers do: tolua_error with "#ferror in function '<name>'."
// and a record of the failing argument and the type it expected ("[no
// object]" for one argument too many), or "invalid 'self' in function
// '<name>'" for a nil self. Such errors are Lua errors: they unwind to the
// nearest protected call and leave every engine object as it was.
//
// Main thread only, like every use of the interpreter state.
#pragma once

struct lua_State;

// IAPI:call(name, ...): the object's call with the list of the remaining
// arguments, each taken as a Variant; its result as a Lua value. The
// generated call(name, list) overload falls back to this one.
int IAPI_call(lua_State *p_state);
// IAPI:call_changed_signal(path): emits the object's property_changed_signal.
int IAPI_call_changed_signal(lua_State *p_state);

// HTTPClient:read(count): the body bytes that have arrived, at most 256 and
// at most count (truncated; below 1 asks for none), as a string of exactly
// that length ("" while none has come), or nil when the client can give no
// more (get_data answered -1: no reply ready, or the body has ended).
int HTTPClient_read(lua_State *p_state);

// bw_and(...) and bw_or(...): the bitwise and / or of the low 32 bits of all
// the arguments, each truncated toward zero to a 64-bit integer (NaN,
// infinities and values beyond 64 bits count as 0), as a signed 32-bit
// number. With no arguments -1 and 0.
int bw_and(lua_State *p_state);
int bw_or(lua_State *p_state);

// LuaManager:load_file(path, number, error text [, environment]) and
// LuaManager:load_buffer(buffer, chunk name, number, error text
// [, environment [, boolean]]): run the chunk with its errors kept. They
// return 0 followed by all of the chunk's results, or the error code and the
// error text (the caller's own text when the load wrote none, as after a
// run-time error, whose traceback is printed). They never raise for a bad
// file or chunk; the number and the boolean are read and not used.
int LuaManager_load_file(lua_State *p_state);
int LuaManager_load_buffer(lua_State *p_state);

// variant_tostring(v): the text of v as a Variant (numbers, booleans,
// strings, math values, images, boxed Variants, engine objects); for nil,
// tables and what is no Variant, the result of the global old_tostring.
int variant_tostring(lua_State *p_state);

// The address of the signal behind the value at p_index, or null when it is
// no userdata of a registered signal type (their names begin "Signal<"). Any
// other value would be read as a signal, virtual table and all.
void *signal_userdata(lua_State *p_state, int p_index);

// global_disconnect_signal(signal, id): disconnects the id from the signal;
// raises "Invalid parameters to SignalBase::disconnect" when argument 1 is no
// signal or the id is missing or negative. Installed as every signal type's
// `disconnect`.
int global_disconnect_signal(lua_State *p_state);

// get_registry(): the Lua registry table.
int get_registry(lua_State *p_state);
// take_ref([v]): keeps a registry reference to v (nil when absent), printing
// "unref <n>" and releasing the one kept before; use_ref(): the value kept,
// or nil while nothing was ever kept. The kept reference belongs to the
// state it was taken in.
int take_ref(lua_State *p_state);
int use_ref(lua_State *p_state);
