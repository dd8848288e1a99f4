// Small value types kept inside their userdata.
//
// tolua++ hands a value that Lua owns (a Vector3 returned by value, a
// Variant made by calling its class) to Lua as a block of the pool, a
// userdata holding its address, an entry in its table of owned values
// ("tolua_gc") and a collector that frees the block. For the classes that
// script_box_class registers, the value lives in its userdata instead,
// right behind the address, which points at it as before: every reader of a
// userdata's address (tolua_tousertype, the type checks, tolua.cast) works
// unchanged. The userdata's block is described as the value's own block was
// (lua_state_memory.h), so the pool's accounting of live values stays.
//
// Such a value enters its class's table of userdata by address
// ("tolua_ubox") only once its address is handed out, where it could come
// back to be pushed by address: to engine code that may keep it or pass it
// to a script (script_list_kept_value, which the generated code's reads of
// a value call), or to tolua.cast. Until then nothing can push it by
// address, and a value made, read and dropped costs the table nothing: no
// entry to make, none for the collector to clear. Once listed, a push of
// its address finds the value itself, as for any other userdata.
//
// Such a value dies with its userdata. A class whose values need no
// destructor gives its metatables no finalizer at all, so its values go in
// the very collection that finds them unreachable, as a block freed by a
// collector did; every value of it that Lua owns is then kept in its
// userdata (the script interface's wrappers and push_variant make no other
// kind). A class with a destructor finalizes its kept values itself, and
// leaves any other value to tolua++'s own collection. A kept value that is
// deleted (`delete`) or finalized becomes a dead reference
// (dead_references.h), like any other.
//
// Values of other classes, and values made with `new` (the script's to
// delete), have blocks of their own as before.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "os/memory.h"

struct lua_State;

// Before the value: the header of a userdata that keeps its value.
struct ScriptValueBox {
	void *object; // the value, right behind this header; null once it died
	void (*destroy)(void *); // its destructor, null when it needs none
	bool listed; // in the table of userdata by address (above)
};
enum { SCRIPT_VALUE_OFFSET = 24 };
static_assert(sizeof(ScriptValueBox) <= SCRIPT_VALUE_OFFSET, "the value follows the header");

// Pushes a new userdata of p_type ("Vector3", "const Vector3") with room for
// a value of p_size bytes described as p_description, and returns the room:
// the caller constructs the value there before anything else runs. When
// the pool gives no block so described, pushes nil and returns null.
void *script_value_place(lua_State *p_state, const char *p_type, size_t p_size, const char *p_description, void (*p_destroy)(void *));

// The value of the userdata at p_index when it keeps its value, else null.
void *script_kept_value(lua_State *p_state, int p_index);

// Pushes the table of userdata by address ("tolua_ubox") that the class of
// the metatable at p_metatable shares with its tree: its own, or tolua++'s
// common one in the registry (which may be nil).
void script_push_ubox(lua_State *p_state, int p_metatable);
// Runs the destructor of the value the userdata at p_index keeps.
void script_destroy_kept_value(lua_State *p_state, int p_index);

// The value the userdata at p_index keeps, if it keeps one, enters the table
// of userdata by address of its class (of its metatable's, as
// tolua_pushusertype looks it up), if it is not there yet.
void script_list_kept_value(lua_State *p_state, int p_index);
// Whether the value of the userdata at p_index (which keeps one) is listed.
bool script_kept_value_listed(lua_State *p_state, int p_index);

template <class T>
void script_destroy_value(void *p_value) {
	static_cast<T *>(p_value)->~T();
}

template <class T>
void *script_value_place_for(lua_State *p_state, const char *p_type, const char *p_description) {
	// The bytes lua_newuserdata hands out are aligned for a double.
	static_assert(alignof(T) <= alignof(double), "the userdata aligns the value");
	return script_value_place(p_state, p_type, sizeof(T), p_description, std::is_trivially_destructible<T>::value ? nullptr : script_destroy_value<T>);
}

// Tag of the placement below: a non-throwing allocation function, so a
// null place yields null and constructs nothing.
struct ScriptValuePlace {
	void *place;
};
inline void *operator new(size_t, ScriptValuePlace p_place) noexcept {
	return p_place.place;
}
inline void operator delete(void *, ScriptValuePlace) noexcept {
}

// The value of m_expr ("(Vector3)(tolua_ret)") pushed as a p_type userdata
// that keeps it; evaluates to its address, or null with nil pushed.
#define script_push_value(m_state, m_type, m_ctype, m_expr) \
	(new (ScriptValuePlace{ script_value_place_for<m_ctype>(m_state, m_type, POOL_DESCRIPTION(#m_expr)) }) m_expr)
