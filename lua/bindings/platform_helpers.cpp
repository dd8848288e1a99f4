#include "lua/bindings/platform_helpers.h"

#include "lua/bindings/binding_support.h"
#include "lua/bindings/lua_signal_handler_kestrin.h"
#include "main/main.h"
#include "lua/script_functions.h"

#include <tolua++.h>

#include <unordered_map>

void lua_manager_load_args(LuaManager *p_self, int p_argc, char **p_argv, lua_State *p_state) {
	p_self->load_args(p_argc > 1 ? 1 : p_argc, p_argv, p_state);
}

int lua_signal_handler_connect_signal(LuaSignalHandler *p_self, lua_State *p_state, int p_signal, const String &p_type, int p_slot) {
	void *signal = p_signal ? signal_userdata(p_state, p_signal) : nullptr;
	if (!signal || !p_slot)
		return -1;
	// The name chooses the argument types the signal is called with. A name
	// of another signature would have the signal call its receivers through
	// the wrong types: only the signal's own name, or another spelling of
	// the same signature ("void*" for "_userdata"), connects.
	String own = tolua_typename(p_state, p_signal);
	lua_pop(p_state, 1);
	const LuaSignalHandler__kestrin::Adapter *given = LuaSignalHandler__kestrin::find_adapter(p_type);
	if (given && own != p_type) {
		const LuaSignalHandler__kestrin::Adapter *adapter = LuaSignalHandler__kestrin::find_adapter(own);
		if (!adapter || adapter->connect != given->connect) {
			String message = String("signal type ") + p_type + " is not the signal's own (" + own + "): not connected";
			REPORT(message.utf8().get_data());
			return -1;
		}
	}
	return p_self->connect_signal(p_state, signal, p_type, p_slot);
}

void lua_iapi_factory_register_type(LuaIAPIFactory *p_self, lua_State *p_state, const String &p_type, int p_constructor, bool p_shared) {
	if (p_constructor) {
		p_self->register_type(p_state, p_type, p_constructor, p_shared);
		return;
	}
	lua_pushnil(p_state);
	p_self->register_type(p_state, p_type, lua_gettop(p_state), p_shared);
	lua_pop(p_state, 1);
}

void main_get_mouse_pos(Main *p_self, int &r_x, int &r_y) {
	p_self->get_mouse_pos(&r_x, &r_y);
}

static const char *lasting_description(const String &p_description) {
	return script_lasting_text(p_description.utf8().get_data());
}

// The static blocks scripts hold, each with the pool that gave it. Only the
// main thread runs scripts.
static std::unordered_map<void *, MemoryPoolStatic *> &script_static_blocks() {
	static std::unordered_map<void *, MemoryPoolStatic *> blocks;
	return blocks;
}

static void *given_to_script(MemoryPoolStatic *p_pool, void *p_block) {
	if (p_block)
		script_static_blocks()[p_block] = p_pool;
	return p_block;
}

// Whether p_pool gave the script p_block and it has not been freed since;
// reported when not.
static bool script_holds(MemoryPoolStatic *p_pool, void *p_block, const char *p_refusal) {
	auto found = script_static_blocks().find(p_block);
	if (found != script_static_blocks().end() && found->second == p_pool)
		return true;
	REPORT(p_refusal);
	return false;
}

static void script_free_static(MemoryPoolStatic *p_pool, void *p_block) {
	FAIL_IF(!p_pool);
	if (!script_holds(p_pool, p_block, "free of a block this pool did not give the script, or freed already: nothing is freed"))
		return;
	script_static_blocks().erase(p_block);
	p_pool->free(p_block);
}

static void *script_realloc_static(MemoryPoolStatic *p_pool, void *p_block, int p_bytes) {
	FAIL_IF_V(!p_pool, nullptr);
	if (!script_holds(p_pool, p_block, "realloc of a block this pool did not give the script, or freed already: nothing changes"))
		return nullptr;
	void *block = p_pool->realloc(p_block, p_bytes);
	// A failed realloc leaves the old block as it was, and the script's.
	if (block || p_bytes == 0) {
		script_static_blocks().erase(p_block);
		given_to_script(p_pool, block);
	}
	return block;
}

void *memory_alloc_static(int p_bytes, const String &p_description) {
	return given_to_script(MemoryPoolStatic::get_singleton(), Memory::alloc_static(p_bytes, lasting_description(p_description)));
}

MID memory_alloc_dynamic(int p_bytes, const String &p_description, int p_pool_index) {
	return Memory::alloc_dynamic(p_bytes, lasting_description(p_description), p_pool_index);
}

void *memory_pool_static_alloc(MemoryPoolStatic *p_self, int p_bytes, const String &p_description) {
	return given_to_script(p_self, p_self->alloc(p_bytes, lasting_description(p_description)));
}

// The arguments as the generated calls check them: the pool (or the Memory
// class table, for its static functions), a userdata, and for realloc a
// number. False once the call has raised.
static bool static_block_arguments(lua_State *p_state, const char *p_self_type, bool p_with_size, const char *p_function) {
	tolua_Error error;
	bool self = p_self_type ? tolua_isusertype(p_state, 1, p_self_type, 0, &error) : tolua_isusertable(p_state, 1, "Memory", 0, &error);
	int next = 3;
	bool fits = self && tolua_isuserdata(p_state, 2, 0, &error);
	if (fits && p_with_size)
		fits = tolua_isnumber(p_state, next++, 0, &error);
	if (fits)
		fits = tolua_isnoobj(p_state, next, &error);
	if (!fits) {
		String text = String("#ferror in function '") + p_function + "'.";
		tolua_error(p_state, text.utf8().get_data(), &error);
		return false;
	}
	return true;
}

// The pool a static pool's free or realloc is called on; raises for a nil one.
static MemoryPoolStatic *static_pool_self(lua_State *p_state, const char *p_function) {
	MemoryPoolStatic *pool = static_cast<MemoryPoolStatic *>(tolua_tousertype(p_state, 1, nullptr));
	if (!pool) {
		String text = String("invalid 'self' in function '") + p_function + "'";
		tolua_error(p_state, text.utf8().get_data(), nullptr);
	}
	return pool;
}

int tolua_platform_Memory_free_static00(lua_State *p_state) {
	if (!static_block_arguments(p_state, nullptr, false, "free_static"))
		return 0;
	script_free_static(MemoryPoolStatic::get_singleton(), tolua_touserdata(p_state, 2, nullptr));
	return 0;
}

int tolua_platform_Memory_realloc_static00(lua_State *p_state) {
	if (!static_block_arguments(p_state, nullptr, true, "realloc_static"))
		return 0;
	tolua_pushuserdata(p_state, script_realloc_static(MemoryPoolStatic::get_singleton(), tolua_touserdata(p_state, 2, nullptr), int(tolua_tonumber(p_state, 3, 0))));
	return 1;
}

int tolua_platform_MemoryPoolStatic_free00(lua_State *p_state) {
	if (!static_block_arguments(p_state, "MemoryPoolStatic", false, "free"))
		return 0;
	MemoryPoolStatic *pool = static_pool_self(p_state, "free");
	if (pool)
		script_free_static(pool, tolua_touserdata(p_state, 2, nullptr));
	return 0;
}

int tolua_platform_MemoryPoolStatic_realloc00(lua_State *p_state) {
	if (!static_block_arguments(p_state, "MemoryPoolStatic", true, "realloc"))
		return 0;
	MemoryPoolStatic *pool = static_pool_self(p_state, "realloc");
	if (!pool)
		return 0;
	tolua_pushuserdata(p_state, script_realloc_static(pool, tolua_touserdata(p_state, 2, nullptr), int(tolua_tonumber(p_state, 3, 0))));
	return 1;
}

MID memory_pool_dynamic_alloc_mem(MemoryPoolDynamic *p_self, int p_bytes, const String &p_description) {
	return p_self->alloc_mem(p_bytes, lasting_description(p_description));
}
