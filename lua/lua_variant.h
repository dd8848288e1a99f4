// The crossing of engine values into Lua and back, used by every wrapper,
// signal adapter and script function.
//
// Values: scalars and text become Lua numbers, booleans and strings; math
// values, images and whole Variants (arrays included: they never become Lua
// tables) become Lua-owned copies in static-pool blocks, freed by their
// collectors. A Lua table becomes a VARIANT_ARRAY of its elements 1..n.
//
// Objects: an engine object reaches Lua as a userdata of its class (the one
// tolua++ gives back for the same pointer while it lives), and that userdata
// gets a box: a Lua-owned "IRef<IObj>" handle kept in the registry table
// "tolua_irefbox" under the userdata (weak keys). The box holds one reference,
// so the object lives while Lua holds its userdata; when Lua collects the
// userdata, the entry goes, then the box, whose collector releases the handle.
// The userdata of a script subclass's object that is its own instance is the
// exception: its collector releases the box's handle itself (tolua_base.h).
//
// Main thread only, like every use of the interpreter state.
#pragma once

#include "types/iapi/iref.h"
#include "types/variant.h"

struct lua_State;
struct tolua_Error;

// A Lua string or number as engine text: its bytes decoded as UTF-8 (Lua's
// messages and scripts are usually UTF-8), or, when they are not UTF-8, one
// unit per byte rather than nothing. Empty for any other value.
String lua_to_string(lua_State *p_state, int p_index);
// Pushes the text's UTF-8 form up to its first zero unit (a Lua string of
// the bytes lua_pushstring takes from utf8()).
void lua_push_string(lua_State *p_state, const String &p_text);

// Pushes exactly one value.
void push_variant(const Variant &p_var, lua_State *p_state);
// The value at p_index as a Variant; NIL for what has none (functions,
// threads, light userdata, an index with no value, a table nested in itself).
// The stack is left as it was.
Variant get_variant(lua_State *p_state, int p_index);
// 1 when the value can be taken as a Variant; else 0 with r_error filled
// (the index, not an array, "Variant").
int is_variant(lua_State *p_state, int p_index, tolua_Error *r_error);

// Pushes exactly one value: nil for a null handle, else the object's
// userdata under the first bound name of: p_type when it begins with
// "Lua__", the object's own type, p_type, its persist_as name, "IObj".
void push_iobj(lua_State *p_state, const IObjRef &p_obj, const char *p_type);
// The same for a raw object, which a handle registers when it has no slot.
void push_iobj(lua_State *p_state, IObj *p_obj, const char *p_type);
// 1 for nil, an "IObj" or "IRef<IObj>" userdata (or a derived type), or no
// value at all when p_default is set; else 0 with r_error filled.
int is_iobj(lua_State *p_state, int p_index, int p_default, tolua_Error *r_error);
// A handle on the value's object: p_default's when there is no value, null
// for nil and for anything that is not an object. An object that had no
// slot is registered, and its userdata gets its box then, so Lua keeps it
// alive after the returned handle goes.
IObjRef to_iobj(lua_State *p_state, int p_index, IObj *p_default);
