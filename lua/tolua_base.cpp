#include "lua/tolua_base.h"

#include <cstdio>
#include <cstring>

#include "lua/lua_manager.h"
#include "lua/lua_report_origin.h"
#include "lua/lua_signal_handler.h"
#include "os/memory.h"
#include "os/script_calls.h"
#include "types/error_macros.h"

#include <lua.hpp>
#include <tolua++.h>

ToluaBase::ToluaBase() {
	tolua_signal_handler = LuaSignalHandler::create();
}

void ToluaBase::tolua__set_instance(lua_State *p_state, int p_index) {
	lua_pushvalue(p_state, p_index);
	// A ring with the old instance ends: the new one is kept for good.
	if (tolua_state)
		release_instance();
	// The engine calls the object's overrides long after a coroutine that
	// made it has gone.
	tolua_state = lua_main_thread(p_state);
	tolua_instance_ref = luaL_ref(p_state, LUA_REGISTRYINDEX);
}

// The registry key of the table of weak instances: instance reference ->
// instance, for the objects whose registry entry lets go of theirs.
static char weak_instances_key;

// Pushes the table of weak instances, made at the first call with p_make
// (else nil when there is none yet).
static void push_weak_instances(lua_State *p_state, bool p_make) {
	lua_pushlightuserdata(p_state, &weak_instances_key);
	lua_rawget(p_state, LUA_REGISTRYINDEX);
	if (!lua_isnil(p_state, -1) || !p_make)
		return;
	lua_pop(p_state, 1);
	lua_newtable(p_state);
	lua_newtable(p_state);
	lua_pushstring(p_state, "v");
	lua_setfield(p_state, -2, "__mode");
	lua_setmetatable(p_state, -2);
	lua_pushlightuserdata(p_state, &weak_instances_key);
	lua_pushvalue(p_state, -2);
	lua_rawset(p_state, LUA_REGISTRYINDEX);
}

void ToluaBase::push_instance() const {
	push_instance(tolua_state);
}

void ToluaBase::push_instance(lua_State *p_state) const {
	lua_checkstack(p_state, 3);
	lua_rawgeti(p_state, LUA_REGISTRYINDEX, tolua_instance_ref);
	if (tolua_instance_held)
		return;
	lua_pop(p_state, 1);
	push_weak_instances(p_state, false);
	if (lua_istable(p_state, -1))
		lua_rawgeti(p_state, -1, tolua_instance_ref);
	else
		lua_pushnil(p_state);
	lua_remove(p_state, -2);
}

// The hook of the handles (iref_toggle_hook) for the objects of the script
// subclasses.
void script_toggle_instance(IObj *p_object, bool p_held) {
	ToluaBase *base = dynamic_cast<ToluaBase *>(p_object);
	if (base)
		base->hold_instance(p_held);
}

void ToluaBase::hold_instance(bool p_held) {
	if (!tolua_toggling || p_held == tolua_instance_held)
		return;
	lua_State *state = tolua_state;
	lua_checkstack(state, 3);
	if (p_held) {
		// An instance that left the weak table is being collected: its
		// collector, which has it in hand, keeps it (keep_instance).
		push_instance();
		if (lua_isnil(state, -1)) {
			lua_pop(state, 1);
			return;
		}
	} else {
		lua_pushboolean(state, 0);
	}
	lua_rawseti(state, LUA_REGISTRYINDEX, tolua_instance_ref);
	tolua_instance_held = p_held;
}

bool ToluaBase::is_own_interpreter(lua_State *p_state) const {
	return p_state == tolua_state || (tolua_state && lua_main_thread(p_state) == tolua_state);
}

bool ToluaBase::box_made(lua_State *p_state, int p_index, IObjRef *p_box) {
	IObjShared *slot = p_box->get_shared();
	if (tolua_box || !slot || !is_own_interpreter(p_state))
		return false;
	int top = lua_gettop(p_state);
	int value = p_index > 0 || p_index <= LUA_REGISTRYINDEX ? p_index : top + p_index + 1;
	push_instance(p_state);
	bool own = lua_type(p_state, value) == LUA_TUSERDATA && lua_rawequal(p_state, -1, value);
	lua_settop(p_state, top);
	if (!own)
		return false;
	push_weak_instances(p_state, true);
	lua_pushvalue(p_state, value);
	lua_rawseti(p_state, -2, tolua_instance_ref);
	lua_settop(p_state, top);
	iref_toggle_hook = script_toggle_instance;
	tolua_box = p_box;
	tolua_toggling = true;
	slot->toggled = true;
	if (slot->refcount == 1)
		hold_instance(false);
	return true;
}

void ToluaBase::box_going(IObjRef *p_box) {
	if (p_box != tolua_box)
		return;
	keep_instance(tolua_state, 0);
	tolua_box = nullptr;
	if (p_box->get_shared())
		p_box->get_shared()->toggled = false;
}

bool ToluaBase::held_by_own_value(lua_State *p_state, int p_index) const {
	if (!tolua_box || !tolua_toggling || !is_own_interpreter(p_state))
		return false;
	IObjShared *slot = tolua_box->get_shared();
	if (!slot || slot->refcount != 1)
		return false;
	int top = lua_gettop(p_state);
	int value = p_index > 0 || p_index <= LUA_REGISTRYINDEX ? p_index : top + p_index + 1;
	push_instance(p_state);
	// Nil: the instance is the userdata being collected, which the weak
	// table lost first.
	bool own = lua_isnil(p_state, -1) || lua_rawequal(p_state, -1, value);
	lua_settop(p_state, top);
	return own;
}

bool ToluaBase::keep_instance(lua_State *p_state, int p_index) {
	if (!tolua_toggling || !is_own_interpreter(p_state))
		return false;
	tolua_toggling = false;
	lua_checkstack(p_state, 3);
	// A live instance stays the instance; p_index stands in only for one
	// the weak table lost.
	push_instance(p_state);
	if (lua_isnil(p_state, -1) && p_index) {
		lua_pop(p_state, 1);
		lua_pushvalue(p_state, p_index);
	}
	if (lua_isnil(p_state, -1)) {
		// Gone with no stand-in: the object has no instance any more.
		lua_pop(p_state, 1);
		return true;
	}
	lua_rawseti(p_state, LUA_REGISTRYINDEX, tolua_instance_ref);
	tolua_instance_held = true;
	return true;
}

IObjRef ToluaBase::take_box_handle() {
	IObjRef handle;
	IObjRef *box = tolua_box;
	if (!box)
		return handle;
	tolua_box = nullptr;
	if (box->get_shared())
		box->get_shared()->toggled = false;
	handle = *box;
	box->unref();
	return handle;
}

bool ToluaBase::push_lua_method(const char *p_name) const {
	if (!tolua_state)
		return false;
	push_instance();
	// An instance that is gone (never bound, released, or a userdata that
	// became a dead reference while its object was destroyed: it holds a
	// null address) has no methods. Indexing it would raise, and an engine
	// call that ends up here from a collector (the last handle of an object
	// released at lua_close) has no protected caller to raise to.
	bool indexable = lua_istable(tolua_state, -1);
	if (!indexable && lua_type(tolua_state, -1) == LUA_TUSERDATA && lua_getmetatable(tolua_state, -1)) {
		lua_pop(tolua_state, 1);
		indexable = lua_objlen(tolua_state, -1) < sizeof(void *) || *static_cast<void **>(lua_touserdata(tolua_state, -1)) != nullptr;
	}
	if (!indexable) {
		lua_pop(tolua_state, 1);
		return false;
	}
	lua_pushstring(tolua_state, p_name);
	lua_gettable(tolua_state, -2);
	if (lua_isnil(tolua_state, -1) || lua_iscfunction(tolua_state, -1)) {
		lua_pop(tolua_state, 2);
		return false;
	}
	lua_insert(tolua_state, -2);
	return true;
}

void script_push_argument(lua_State *p_state, void *p_object, const char *p_type) {
	if (!p_object) {
		lua_pushnil(p_state);
		return;
	}
	int top = lua_gettop(p_state);
	luaL_getmetatable(p_state, p_type);
	int metatable = top + 1;
	if (!lua_istable(p_state, metatable)) {
		// tolua++ would push nothing at all for a type it does not know.
		lua_settop(p_state, top);
		lua_pushnil(p_state);
		return;
	}
	lua_pushstring(p_state, "tolua_ubox");
	lua_rawget(p_state, metatable);
	if (!lua_istable(p_state, -1)) {
		lua_pop(p_state, 1);
		lua_pushstring(p_state, "tolua_ubox");
		lua_rawget(p_state, LUA_REGISTRYINDEX);
	}
	int ubox = lua_gettop(p_state);
	if (lua_istable(p_state, ubox)) {
		lua_pushlightuserdata(p_state, p_object);
		lua_rawget(p_state, ubox);
		int entry = lua_gettop(p_state);
		if (!lua_isnil(p_state, entry)) {
			bool has_supertypes = false;
			bool same_class = false;
			if (lua_getmetatable(p_state, entry)) {
				same_class = lua_rawequal(p_state, -1, metatable) != 0;
				lua_pushstring(p_state, "tolua_super");
				lua_rawget(p_state, LUA_REGISTRYINDEX);
				if (lua_istable(p_state, -1)) {
					lua_pushvalue(p_state, -2);
					lua_rawget(p_state, -2);
					has_supertypes = lua_istable(p_state, -1);
				}
			}
			if (!has_supertypes && same_class) {
				lua_pushvalue(p_state, entry);
				lua_replace(p_state, top + 1);
				lua_settop(p_state, top + 1);
				return;
			}
			if (!has_supertypes) {
				lua_pushlightuserdata(p_state, p_object);
				lua_pushnil(p_state);
				lua_rawset(p_state, ubox);
			}
		}
	}
	lua_settop(p_state, top);
	tolua_pushusertype(p_state, p_object, p_type);
}

void ToluaBase::pure_virtual_called(const char *p_name) const {
	if (tolua_state) {
		char message[256];
		snprintf(message, sizeof(message), "pure-virtual method %s not implemented.", p_name);
		// Raised where the script that called the engine runs: a
		// coroutine's call gets it as the coroutine's error.
		tolua_error(report_origin_running_thread(tolua_state), message, nullptr);
		return;
	}
	if (tolua_unbound_reported.exchange(true))
		return;
	// p_name is "ns::Class::method"; the report names what the script made,
	// "ns::Lua__Class", and the method it lacks.
	const char *method = strrchr(p_name, ':');
	method = method ? method + 1 : p_name;
	int class_length = method - p_name >= 2 ? int(method - p_name) - 2 : 0;
	int ns_length = 0;
	for (int i = class_length - 1; i > 0; i--) {
		if (p_name[i] == ':' && p_name[i - 1] == ':') {
			ns_length = i + 1;
			break;
		}
	}
	char message[512];
	snprintf(message, sizeof(message), "%.*sLua__%.*s has no Lua method for '%s': no Lua class is bound to the object and the method has no engine implementation, so the call is skipped.",
			ns_length, p_name, class_length - ns_length, p_name + ns_length, method);
	REPORT(message);
}

void ToluaBase::call_lua_method_reported(int p_args) const {
	// The method may free this object: nothing of it is read after.
	lua_State *state = tolua_state;
	int top = lua_gettop(state) - p_args - 2;
	lua_dbcall(state, p_args + 1, 0);
	lua_settop(state, top);
}

bool ToluaBase::call_lua_method_protected(int p_args, int p_results) const {
	// The method may free this object: nothing of it is read after.
	lua_State *state = tolua_state;
	int top = lua_gettop(state) - p_args - 2;
	if (lua_dbcall(state, p_args + 1, p_results) == 0)
		return true;
	lua_settop(state, top);
	return false;
}

bool ToluaBase::call_lua_method(int p_args, int p_results) const {
	if (ScriptCalls::would_unwind_frame_loop()) {
		// An earlier override's error ended the loop in this very pass (the
		// physics step goes on to its end): the game is ending, that error
		// is the one reported, and the engine answers for this one.
		if (ScriptCalls::is_frame_loop_ended()) {
			lua_settop(tolua_state, lua_gettop(tolua_state) - p_args - 2);
			return false;
		}
		return call_lua_method_protected(p_args, p_results);
	}
	// A coroutine's call that reached the engine runs the override on the
	// coroutine's stack, so that its error (or a yield) ends the coroutine
	// as any Lua function's does there; a report it causes names its line.
	// The override may free this object: nothing of it is read after.
	lua_State *state = tolua_state;
	lua_State *thread = report_origin_running_thread(state);
	if (thread != state) {
		luaL_checkstack(thread, p_args + 2, "too many arguments to an override");
		lua_xmove(state, thread, p_args + 2);
	}
	{
		ReportOriginScope running(thread);
		lua_call(thread, p_args + 1, p_results);
	}
	if (thread != state)
		lua_xmove(thread, state, p_results);
	return true;
}

void ToluaBase::pure_virtual_reported(const char *p_name) const {
	char message[256];
	snprintf(message, sizeof(message), "pure-virtual method %s not implemented.", p_name);
	REPORT(message);
}

// class.finalize on the instance (argument 1), run under the traceback
// handler.
static int finalize_instance(lua_State *p_state) {
	LuaManager::finalize(p_state, 1);
	return 0;
}

// Run through lua_cpcall, so that not even a memory error while the call is
// set up can leave the destructor.
static int finalize_protected(lua_State *p_state) {
	const ToluaBase *self = static_cast<const ToluaBase *>(lua_touserdata(p_state, 1));
	lua_pushcfunction(p_state, finalize_instance);
	self->push_instance();
	lua_dbcall(p_state, 1, 0);
	return 0;
}

void ToluaBase::finalize() {
	if (!tolua_state || tolua_finalized)
		return;
	tolua_finalized = true;
	int top = lua_gettop(tolua_state);
	lua_cpcall(tolua_state, finalize_protected, this);
	lua_settop(tolua_state, top);
}

void ToluaBase::release_instance() {
	keep_instance(tolua_state, 0);
	if (tolua_box) {
		if (tolua_box->get_shared())
			tolua_box->get_shared()->toggled = false;
		tolua_box = nullptr;
	}
	luaL_unref(tolua_state, LUA_REGISTRYINDEX, tolua_instance_ref);
}

ToluaWatch::ToluaWatch(const ToluaBase *p_object) :
		GoneWatchBase(Method()) {
	if (p_object)
		watch(const_cast<ToluaBase *>(p_object), &p_object->tolua_watches);
}

ToluaBase::~ToluaBase() {
	tolua_watches.end();
	finalize();
	if (tolua_state)
		release_instance();
	if (tolua_signal_handler)
		pool_delete(tolua_signal_handler);
}
