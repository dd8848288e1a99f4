// LuaSlot: a handle through which engine code keeps a Lua value alive and can
// push it again. The value sits in the registry under one reference; every
// copy of a handle shares that reference and one count (a block of the static
// pool), and the last copy to let go releases the reference, after which Lua
// may collect the value.
//
// This is the datum that signal connections into scripts carry: each
// connection holds one copy bound into its adapter, and each emission makes
// and drops one more.
//
// The count is a plain integer: slots belong to the thread that owns the
// interpreter state, the main thread.
#pragma once

struct lua_State;

class LuaSlot {
	int ref = -2; // registry reference (LUA_NOREF while empty; LUA_REFNIL for nil)
	lua_State *state = nullptr; // the interpreter's main thread; null exactly when the handle is empty
	int *count = nullptr; // copies sharing `ref`, >= 1; null when empty

	void share(const LuaSlot &p_other);

public:
	// Releases what the handle holds, then takes a new reference to the
	// value at p_index. When the pool gives no block for the count, it
	// reports and the handle stays empty.
	void set(lua_State *p_state, int p_index);
	// Lets go of this copy; the last copy releases the registry reference.
	// An empty handle is left as it is.
	void release();
	// Pushes the value; nothing for an empty handle, which has no state to
	// push it on.
	void push() const;

	bool is_valid() const { return state != nullptr; }
	lua_State *get_state() const { return state; }
	int get_ref() const { return ref; }

	LuaSlot() {}
	LuaSlot(lua_State *p_state, int p_index) { set(p_state, p_index); }
	LuaSlot(const LuaSlot &p_other) { share(p_other); }
	LuaSlot &operator=(const LuaSlot &p_other);
	~LuaSlot() { release(); }
};
