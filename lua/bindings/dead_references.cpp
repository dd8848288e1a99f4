#include "lua/bindings/dead_references.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lua/lua_kept_values.h"
#include "os/script_calls.h"
#include "types/gone_notice.h"

#include <lua.hpp>
#include <tolua++.h>

// Registry keys of this file's tables, each the address of one of these.
static char members_key; // owner address -> { member value = true }
static char weak_keys_key; // the metatable of those inner tables: their keys are weak
static char containers_key; // node value -> its container's address (weak keys)
static char dead_key; // type name -> the metatable of its dead values
static char narrowed_key; // narrowed value -> the type it had (weak keys)
static char narrow_key; // "<type it had>|<class left>" -> the metatable of such values
static char watch_key; // the state's watch: a userdata whose collection ends it

// The states watched on this thread. Bound objects belong to the thread of
// their state, so a notice from another thread concerns none of them. Never
// freed: a state that is never closed (the game's own) stays watched until
// the process ends, and the objects that static destructors free after the
// thread's own storage went still send their notices.
static thread_local std::vector<lua_State *> *watched = nullptr;

static void push_registry(lua_State *p_state, char *p_key) {
	lua_pushlightuserdata(p_state, p_key);
	lua_rawget(p_state, LUA_REGISTRYINDEX);
}

static void set_registry(lua_State *p_state, char *p_key) {
	lua_pushlightuserdata(p_state, p_key);
	lua_insert(p_state, -2);
	lua_rawset(p_state, LUA_REGISTRYINDEX);
}

// table[p_object] = nil, when it is there and (p_value not 0) is the value
// at p_value.
static void forget_address(lua_State *p_state, int p_table, const void *p_object, int p_value) {
	if (!lua_istable(p_state, p_table))
		return;
	lua_pushlightuserdata(p_state, const_cast<void *>(p_object));
	lua_rawget(p_state, p_table);
	bool present = p_value ? lua_rawequal(p_state, -1, p_value) != 0 : !lua_isnil(p_state, -1);
	lua_pop(p_state, 1);
	if (!present)
		return;
	lua_pushlightuserdata(p_state, const_cast<void *>(p_object));
	lua_pushnil(p_state);
	lua_rawset(p_state, p_table);
}

/* What a dead value answers */

// __index and __newindex: the key is argument 2.
static int dead_index(lua_State *p_state) {
	const char *type = lua_tostring(p_state, lua_upvalueindex(1));
	if (lua_type(p_state, 2) == LUA_TSTRING)
		return luaL_error(p_state, "attempt to use '%s' of a deleted object (%s)", lua_tostring(p_state, 2), type);
	return luaL_error(p_state, "attempt to use a deleted object (%s)", type);
}

static int dead_use(lua_State *p_state) {
	return luaL_error(p_state, "attempt to use a deleted object (%s)", lua_tostring(p_state, lua_upvalueindex(1)));
}

// The metatable of the dead values of p_type, made once per state and type.
static void push_dead_metatable(lua_State *p_state, const char *p_type) {
	push_registry(p_state, &dead_key);
	if (!lua_istable(p_state, -1)) {
		lua_pop(p_state, 1);
		lua_newtable(p_state);
		lua_pushvalue(p_state, -1);
		set_registry(p_state, &dead_key);
	}
	int dead = lua_gettop(p_state);
	lua_getfield(p_state, dead, p_type);
	if (lua_istable(p_state, -1)) {
		lua_remove(p_state, dead);
		return;
	}
	lua_pop(p_state, 1);

	lua_newtable(p_state);
	int metatable = lua_gettop(p_state);
	// Every operation a script can apply to a userdata raises; comparing
	// for equality stays the plain test of identity.
	static const char *const uses[] = { "__newindex", "__call", "__add", "__sub", "__mul", "__div", "__mod", "__pow", "__unm",
		"__concat", "__len", "__lt", "__le" };
	lua_pushstring(p_state, p_type);
	lua_pushcclosure(p_state, dead_index, 1);
	lua_setfield(p_state, metatable, "__index");
	for (const char *use : uses) {
		lua_pushstring(p_state, p_type);
		lua_pushcclosure(p_state, use == uses[0] ? dead_index : dead_use, 1);
		lua_setfield(p_state, metatable, use);
	}
	// tolua++ names a value's type by registry[metatable]: an argument error
	// then says what the value was.
	lua_pushvalue(p_state, metatable);
	lua_pushfstring(p_state, "%s (deleted object)", p_type);
	lua_rawset(p_state, LUA_REGISTRYINDEX);
	lua_pushvalue(p_state, metatable);
	lua_setfield(p_state, dead, p_type);
	lua_remove(p_state, dead);
}

/* Killing */

static void kill_members(lua_State *p_state, const void *p_object);

// The arrays of the object (tables with ".self", kept in the value's peer
// once a script read them) point at it no more: their getters then find no
// object and raise.
static void unhook_arrays(lua_State *p_state, int p_value, const void *p_object) {
	lua_getfenv(p_state, p_value);
	int peer = lua_gettop(p_state);
	if (lua_istable(p_state, peer) && !lua_rawequal(p_state, peer, LUA_REGISTRYINDEX)) {
		for (lua_pushnil(p_state); lua_next(p_state, peer); lua_pop(p_state, 1)) {
			if (!lua_istable(p_state, -1))
				continue;
			lua_pushstring(p_state, ".self");
			lua_rawget(p_state, -2);
			bool mine = lua_islightuserdata(p_state, -1) && lua_touserdata(p_state, -1) == p_object;
			lua_pop(p_state, 1);
			if (mine) {
				lua_pushstring(p_state, ".self");
				lua_pushnil(p_state);
				lua_rawset(p_state, -3);
			}
		}
	}
	lua_settop(p_state, peer - 1);
}

void script_kill_value(lua_State *p_state, int p_index) {
	int value = p_index > 0 || p_index <= LUA_REGISTRYINDEX ? p_index : lua_gettop(p_state) + p_index + 1;
	if (lua_type(p_state, value) != LUA_TUSERDATA || lua_objlen(p_state, value) < sizeof(void *))
		return;
	void **box = static_cast<void **>(lua_touserdata(p_state, value));
	void *object = *box;
	if (!object)
		return; // dead already
	lua_checkstack(p_state, 8);
	int top = lua_gettop(p_state);
	if (!lua_getmetatable(p_state, value))
		return;
	int metatable = top + 1;
	// Only tolua++'s values: their metatable is registered under a type name.
	lua_pushvalue(p_state, metatable);
	lua_rawget(p_state, LUA_REGISTRYINDEX);
	if (lua_type(p_state, -1) != LUA_TSTRING) {
		lua_settop(p_state, top);
		return;
	}
	// A value narrowed while its object went dies under the type it had.
	push_registry(p_state, &narrowed_key);
	if (lua_istable(p_state, -1)) {
		lua_pushvalue(p_state, value);
		lua_rawget(p_state, -2);
		if (lua_type(p_state, -1) == LUA_TSTRING)
			lua_replace(p_state, top + 2);
		else
			lua_pop(p_state, 1);
	}
	lua_settop(p_state, top + 2);
	int type = top + 2; // stays on the stack, so its text lives as long as we need it

	// A kept value is in no table by address until it is listed.
	if (!script_kept_value(p_state, value) || script_kept_value_listed(p_state, value)) {
		script_push_ubox(p_state, metatable);
		forget_address(p_state, lua_gettop(p_state), object, value);
	}
	lua_pushstring(p_state, "tolua_gc");
	lua_rawget(p_state, LUA_REGISTRYINDEX);
	forget_address(p_state, lua_gettop(p_state), object, 0);

	*box = nullptr;
	unhook_arrays(p_state, value, object);
	push_dead_metatable(p_state, lua_tostring(p_state, type));
	lua_setmetatable(p_state, value);
	lua_settop(p_state, top);
	kill_members(p_state, object);
}

void script_kill_kept_value(lua_State *p_state, int p_index, int p_dead) {
	void *object = script_kept_value(p_state, p_index);
	if (!object)
		return; // dead already
	lua_checkstack(p_state, 8);
	int top = lua_gettop(p_state);
	if (script_kept_value_listed(p_state, p_index) && lua_getmetatable(p_state, p_index)) {
		script_push_ubox(p_state, top + 1);
		forget_address(p_state, top + 2, object, p_index);
		lua_settop(p_state, top);
	}
	*static_cast<void **>(lua_touserdata(p_state, p_index)) = nullptr;
	unhook_arrays(p_state, p_index, object);
	lua_pushvalue(p_state, p_dead);
	lua_setmetatable(p_state, p_index);
	kill_members(p_state, object);
}

void script_push_dead_metatable(lua_State *p_state, const char *p_type) {
	push_dead_metatable(p_state, p_type);
}

static void kill_members(lua_State *p_state, const void *p_object) {
	int top = lua_gettop(p_state);
	push_registry(p_state, &members_key);
	int members = top + 1;
	if (!lua_istable(p_state, members)) {
		lua_settop(p_state, top);
		return;
	}
	lua_pushlightuserdata(p_state, const_cast<void *>(p_object));
	lua_rawget(p_state, members);
	int tied = top + 2;
	if (lua_istable(p_state, tied)) {
		// Off the table first: a member at its object's own address ties its
		// own members under the same key, and they are all dying now.
		lua_pushlightuserdata(p_state, const_cast<void *>(p_object));
		lua_pushnil(p_state);
		lua_rawset(p_state, members);
		for (lua_pushnil(p_state); lua_next(p_state, tied); lua_pop(p_state, 1))
			script_kill_value(p_state, -2);
	}
	lua_settop(p_state, top);
}

// Pushes the value of p_object in the table of values by address of the
// class tree p_family, nil when it has none.
static void push_family_value(lua_State *p_state, const void *p_object, const char *p_family) {
	int top = lua_gettop(p_state);
	luaL_getmetatable(p_state, p_family);
	if (lua_istable(p_state, -1)) {
		script_push_ubox(p_state, top + 1);
		lua_pushlightuserdata(p_state, const_cast<void *>(p_object));
		lua_rawget(p_state, -2);
	} else {
		lua_pushnil(p_state);
	}
	lua_replace(p_state, top + 1);
	lua_settop(p_state, top + 1);
}

void script_object_gone(lua_State *p_state, const void *p_object, const char *p_family) {
	lua_checkstack(p_state, 8);
	int top = lua_gettop(p_state);
	if (p_family) {
		push_family_value(p_state, p_object, p_family);
		script_kill_value(p_state, -1);
		lua_settop(p_state, top);
	}
	// A value Lua owned whose object another owner freed: Lua must not free
	// it again, nor take a new object at the address for its own.
	lua_pushstring(p_state, "tolua_gc");
	lua_rawget(p_state, LUA_REGISTRYINDEX);
	forget_address(p_state, top + 1, p_object, 0);
	lua_settop(p_state, top);
	kill_members(p_state, p_object);
}

/* Narrowing */

// __index of a narrowed value: p_class's own lookup answers; a name that
// only the type the value had knows (a method or field of a part that is
// gone) raises, and any other name (a Lua field never set) stays nil.
// Upvalues: p_class's __index, the type the value had, p_class.
static int narrowed_index(lua_State *p_state) {
	lua_pushvalue(p_state, lua_upvalueindex(1));
	lua_pushvalue(p_state, 1);
	lua_pushvalue(p_state, 2);
	lua_call(p_state, 2, 1);
	if (!lua_isnil(p_state, -1) || lua_type(p_state, 2) != LUA_TSTRING)
		return 1;
	const char *had = lua_tostring(p_state, lua_upvalueindex(2));
	luaL_getmetatable(p_state, had);
	while (lua_istable(p_state, -1)) {
		lua_pushvalue(p_state, 2);
		lua_rawget(p_state, -2);
		bool known = !lua_isnil(p_state, -1);
		lua_pop(p_state, 1);
		if (!known) {
			lua_pushstring(p_state, ".get");
			lua_rawget(p_state, -2);
			if (lua_istable(p_state, -1)) {
				lua_pushvalue(p_state, 2);
				lua_rawget(p_state, -2);
				known = !lua_isnil(p_state, -1);
				lua_pop(p_state, 1);
			}
			lua_pop(p_state, 1);
		}
		if (known)
			return luaL_error(p_state, "attempt to use '%s' of a %s being destroyed: only its %s part is left", lua_tostring(p_state, 2), had,
					lua_tostring(p_state, lua_upvalueindex(3)));
		if (!lua_getmetatable(p_state, -1))
			break;
		lua_remove(p_state, -2);
	}
	lua_pushnil(p_state);
	return 1;
}

// Pushes the metatable of the values of p_had narrowed to p_class, whose
// metatable is at p_narrow, made once per state and pair: p_class's own, but
// for its __index (narrowed_index). tolua++ takes it for p_class's
// (registry[metatable] and its bases), so the values still cross as
// p_class and find their methods and table of values by address.
static void push_narrow_metatable(lua_State *p_state, const char *p_had, const char *p_class, int p_narrow) {
	push_registry(p_state, &narrow_key);
	if (!lua_istable(p_state, -1)) {
		lua_pop(p_state, 1);
		lua_newtable(p_state);
		lua_pushvalue(p_state, -1);
		set_registry(p_state, &narrow_key);
	}
	int cache = lua_gettop(p_state);
	lua_pushfstring(p_state, "%s|%s", p_had, p_class);
	int key = cache + 1;
	lua_pushvalue(p_state, key);
	lua_rawget(p_state, cache);
	if (lua_istable(p_state, -1)) {
		lua_replace(p_state, cache);
		lua_settop(p_state, cache);
		return;
	}
	lua_pop(p_state, 1);

	lua_newtable(p_state);
	int metatable = lua_gettop(p_state);
	for (lua_pushnil(p_state); lua_next(p_state, p_narrow); lua_pop(p_state, 1)) {
		if (lua_type(p_state, -2) != LUA_TSTRING)
			continue;
		const char *name = lua_tostring(p_state, -2);
		if ((name[0] == '_' && name[1] == '_' && strcmp(name, "__index") != 0) || strcmp(name, "tolua_ubox") == 0) {
			lua_pushvalue(p_state, -2);
			lua_pushvalue(p_state, -2);
			lua_rawset(p_state, metatable);
		}
	}
	lua_pushstring(p_state, "__index");
	lua_rawget(p_state, p_narrow);
	lua_pushstring(p_state, p_had);
	lua_pushstring(p_state, p_class);
	lua_pushcclosure(p_state, narrowed_index, 3);
	lua_setfield(p_state, metatable, "__index");
	lua_pushvalue(p_state, p_narrow);
	lua_setmetatable(p_state, metatable);
	// registry[metatable] = p_class; tolua_super[metatable] = p_class's bases.
	lua_pushvalue(p_state, metatable);
	lua_pushstring(p_state, p_class);
	lua_rawset(p_state, LUA_REGISTRYINDEX);
	lua_pushstring(p_state, "tolua_super");
	lua_rawget(p_state, LUA_REGISTRYINDEX);
	if (lua_istable(p_state, -1)) {
		lua_pushvalue(p_state, metatable);
		lua_pushvalue(p_state, p_narrow);
		lua_rawget(p_state, -3);
		lua_rawset(p_state, -3);
	}
	lua_pop(p_state, 1);

	lua_pushvalue(p_state, key);
	lua_pushvalue(p_state, metatable);
	lua_rawset(p_state, cache);
	lua_replace(p_state, cache);
	lua_settop(p_state, cache);
}

void script_object_narrowed(lua_State *p_state, const void *p_object, const char *p_family, const char *p_class) {
	lua_checkstack(p_state, 8);
	int top = lua_gettop(p_state);
	luaL_getmetatable(p_state, p_class);
	int narrow = top + 1;
	push_family_value(p_state, p_object, p_family);
	int value = top + 2;
	if (!lua_istable(p_state, narrow) || lua_type(p_state, value) != LUA_TUSERDATA || !lua_getmetatable(p_state, value)) {
		lua_settop(p_state, top);
		return;
	}
	int metatable = top + 3;
	lua_pushvalue(p_state, metatable);
	lua_rawget(p_state, LUA_REGISTRYINDEX);
	int type = top + 4;
	// Only a value of a class derived from p_class narrows: one the script
	// holds as p_class or as a base of it already stays as it is.
	tolua_Error error;
	if (lua_rawequal(p_state, metatable, narrow) || !tolua_isusertype(p_state, value, p_class, 0, &error) || lua_type(p_state, type) != LUA_TSTRING) {
		lua_settop(p_state, top);
		return;
	}
	// The first narrowing keeps the type the value had (a container's,
	// then its frame's, narrow the same value): it dies under it.
	push_registry(p_state, &narrowed_key);
	int narrowed = lua_gettop(p_state);
	lua_pushvalue(p_state, value);
	lua_rawget(p_state, narrowed);
	if (lua_type(p_state, -1) == LUA_TSTRING) {
		lua_replace(p_state, type);
	} else {
		lua_pop(p_state, 1);
		lua_pushvalue(p_state, value);
		lua_pushvalue(p_state, type);
		lua_rawset(p_state, narrowed);
	}
	push_narrow_metatable(p_state, lua_tostring(p_state, type), p_class, narrow);
	lua_setmetatable(p_state, value);
	lua_settop(p_state, top);
}

/* One table of values per tree */

void script_share_family_tables(lua_State *p_state) {
	// The roots of the trees whose destructors send notices.
	static const char *const families[] = { "IObj", "GUI::Frame", "GUI::Window", "GUI::Container::Element", "GUI::TreeItem", "GUI::RangeBase", "SpatialObject", "Corvelle::MapData", "Corvelle::Floor", "PhysicsBody", "Physics" };
	lua_checkstack(p_state, 8);
	int top = lua_gettop(p_state);
	// tolua++'s table of each class's bases: metatable -> { base name = true },
	// every base up the tree.
	lua_pushstring(p_state, "tolua_super");
	lua_rawget(p_state, LUA_REGISTRYINDEX);
	int supers = top + 1;
	if (!lua_istable(p_state, supers)) {
		lua_settop(p_state, top);
		return;
	}
	for (const char *family : families) {
		luaL_getmetatable(p_state, family);
		if (!lua_istable(p_state, -1)) {
			lua_settop(p_state, supers);
			continue;
		}
		script_push_ubox(p_state, supers + 1);
		int table = supers + 2;
		for (lua_pushnil(p_state); lua_next(p_state, supers); lua_pop(p_state, 1)) {
			if (!lua_istable(p_state, -2) || !lua_istable(p_state, -1))
				continue;
			lua_getfield(p_state, -1, family);
			bool in_tree = lua_toboolean(p_state, -1) != 0;
			lua_pop(p_state, 1);
			if (!in_tree)
				continue;
			lua_pushstring(p_state, "tolua_ubox");
			lua_pushvalue(p_state, table);
			lua_rawset(p_state, -4);
		}
		lua_settop(p_state, supers);
	}
	lua_settop(p_state, top);
}

/* Tying members */

void script_push_member_of(lua_State *p_state, const void *p_owner, void *p_member, const char *p_type) {
	tolua_pushusertype(p_state, p_member, p_type);
	int value = lua_gettop(p_state);
	if (!p_owner || lua_type(p_state, value) != LUA_TUSERDATA)
		return;
	push_registry(p_state, &members_key);
	int members = value + 1;
	if (!lua_istable(p_state, members)) {
		lua_settop(p_state, value);
		return;
	}
	lua_pushlightuserdata(p_state, const_cast<void *>(p_owner));
	lua_rawget(p_state, members);
	if (!lua_istable(p_state, -1)) {
		lua_pop(p_state, 1);
		lua_createtable(p_state, 0, 1);
		push_registry(p_state, &weak_keys_key);
		lua_setmetatable(p_state, -2);
		lua_pushlightuserdata(p_state, const_cast<void *>(p_owner));
		lua_pushvalue(p_state, -2);
		lua_rawset(p_state, members);
	}
	lua_pushvalue(p_state, value);
	lua_pushboolean(p_state, 1);
	lua_rawset(p_state, -3);
	lua_settop(p_state, value);
}

void script_push_node_of(lua_State *p_state, const void *p_owner, void *p_node, const char *p_type) {
	script_push_member_of(p_state, p_owner, p_node, p_type);
	int value = lua_gettop(p_state);
	if (!p_owner || lua_type(p_state, value) != LUA_TUSERDATA)
		return;
	push_registry(p_state, &containers_key);
	if (lua_istable(p_state, -1)) {
		lua_pushvalue(p_state, value);
		lua_pushlightuserdata(p_state, const_cast<void *>(p_owner));
		lua_rawset(p_state, -3);
	}
	lua_settop(p_state, value);
}

void script_push_sibling(lua_State *p_state, void *p_node, const char *p_type) {
	const void *owner = nullptr;
	push_registry(p_state, &containers_key);
	if (lua_istable(p_state, -1)) {
		lua_pushvalue(p_state, 1);
		lua_rawget(p_state, -2);
		owner = lua_touserdata(p_state, -1);
		lua_pop(p_state, 1);
	}
	lua_pop(p_state, 1);
	// A node value that no container handed out (one a script made) has no
	// siblings: its next is null, and the push is a plain one.
	if (owner)
		script_push_node_of(p_state, owner, p_node, p_type);
	else
		tolua_pushusertype(p_state, p_node, p_type);
}

void script_kill_members(lua_State *p_state, const void *p_owner) {
	lua_checkstack(p_state, 8);
	kill_members(p_state, p_owner);
}

bool script_has_members(lua_State *p_state, const void *p_owner) {
	push_registry(p_state, &members_key);
	bool has = false;
	if (lua_istable(p_state, -1)) {
		lua_pushlightuserdata(p_state, const_cast<void *>(p_owner));
		lua_rawget(p_state, -2);
		has = lua_istable(p_state, -1);
		lua_pop(p_state, 1);
	}
	lua_pop(p_state, 1);
	return has;
}

void script_kill_members_except(lua_State *p_state, const void *p_owner, const void *const *p_kept, size_t p_count) {
	lua_checkstack(p_state, 8);
	int top = lua_gettop(p_state);
	push_registry(p_state, &members_key);
	if (!lua_istable(p_state, top + 1)) {
		lua_settop(p_state, top);
		return;
	}
	lua_pushlightuserdata(p_state, const_cast<void *>(p_owner));
	lua_rawget(p_state, top + 1);
	int tied = top + 2;
	if (!lua_istable(p_state, tied)) {
		lua_settop(p_state, top);
		return;
	}
	for (lua_pushnil(p_state); lua_next(p_state, tied); lua_pop(p_state, 1)) {
		if (lua_type(p_state, -2) != LUA_TUSERDATA || lua_objlen(p_state, -2) < sizeof(void *))
			continue;
		const void *member = *static_cast<void **>(lua_touserdata(p_state, -2));
		if (std::binary_search(p_kept, p_kept + p_count, member))
			continue;
		// Off the table as it dies (setting a present key to nil keeps the
		// walk valid); a dead one, its address already null, just leaves.
		lua_pushvalue(p_state, -2);
		lua_pushnil(p_state);
		lua_rawset(p_state, tied);
		script_kill_value(p_state, -2);
	}
	lua_settop(p_state, top);
}

void script_push_member(lua_State *p_state, void *p_member, const char *p_type) {
	const void *owner = lua_type(p_state, 1) == LUA_TUSERDATA ? *static_cast<void **>(lua_touserdata(p_state, 1)) : nullptr;
	script_push_member_of(p_state, owner, p_member, p_type);
}

/* Watching states */

struct GoneNotice {
	const void *object;
	const char *family;
};

static int object_gone_protected(lua_State *p_state) {
	const GoneNotice *notice = static_cast<const GoneNotice *>(lua_touserdata(p_state, 1));
	script_object_gone(p_state, notice->object, notice->family);
	return 0;
}

struct NarrowedNotice {
	const void *object;
	const char *family;
	const char *type;
};

static int object_narrowed_protected(lua_State *p_state) {
	const NarrowedNotice *notice = static_cast<const NarrowedNotice *>(lua_touserdata(p_state, 1));
	script_object_narrowed(p_state, notice->object, notice->family, notice->type);
	return 0;
}

// Runs p_work with p_notice in each state watched on this thread. Notices
// come from destructors, which must not raise: each state's work is a
// protected call, and a state that cannot do it (out of memory) keeps its
// values as they were.
static void notify_watched_states(lua_CFunction p_work, void *p_notice) {
	ScriptCalls::Protected protected_call;
	for (size_t i = 0; watched && i < watched->size(); i++) {
		lua_State *state = (*watched)[i];
		if (lua_cpcall(state, p_work, p_notice) != 0)
			lua_pop(state, 1);
	}
}

static void on_object_gone(const void *p_object, const char *p_family) {
	GoneNotice notice = { p_object, p_family };
	notify_watched_states(object_gone_protected, &notice);
}

static void on_object_narrowed(const void *p_object, const char *p_family, const char *p_class) {
	NarrowedNotice notice = { p_object, p_family, p_class };
	notify_watched_states(object_narrowed_protected, &notice);
}

// The watch's collector, the last one lua_close runs: the watch was the
// state's first collected userdata, and Lua finalizes in the reverse order of
// making.
static int end_watch(lua_State *p_state) {
	lua_State *state = *static_cast<lua_State **>(lua_touserdata(p_state, 1));
	if (watched)
		watched->erase(std::remove(watched->begin(), watched->end(), state), watched->end());
	return 0;
}

void script_watch_state(lua_State *p_state) {
	push_registry(p_state, &watch_key);
	bool watching = !lua_isnil(p_state, -1);
	lua_pop(p_state, 1);
	if (watching)
		return;

	lua_newtable(p_state);
	set_registry(p_state, &members_key);
	lua_newtable(p_state);
	lua_pushstring(p_state, "k");
	lua_setfield(p_state, -2, "__mode");
	set_registry(p_state, &weak_keys_key);
	lua_newtable(p_state);
	push_registry(p_state, &weak_keys_key);
	lua_setmetatable(p_state, -2);
	set_registry(p_state, &containers_key);
	lua_newtable(p_state);
	set_registry(p_state, &dead_key);
	lua_newtable(p_state);
	push_registry(p_state, &weak_keys_key);
	lua_setmetatable(p_state, -2);
	set_registry(p_state, &narrowed_key);

	lua_State **watch = static_cast<lua_State **>(lua_newuserdata(p_state, sizeof(lua_State *)));
	*watch = p_state;
	lua_newtable(p_state);
	lua_pushcfunction(p_state, end_watch);
	lua_setfield(p_state, -2, "__gc");
	lua_setmetatable(p_state, -2);
	set_registry(p_state, &watch_key);

	if (!watched)
		watched = new std::vector<lua_State *>;
	watched->push_back(p_state);
	object_gone_hook = on_object_gone;
	object_narrowed_hook = on_object_narrowed;
}
