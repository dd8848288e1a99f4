#include "lua/bindings/platform_helpers.h"

#include "lua/bindings/binding_support.h"
#include "lua/bindings/lua_signal_handler_kestrin.h"
#include "main/main.h"
#include "lua/script_functions.h"

#include <tolua++.h>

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

void *memory_alloc_static(int p_bytes, const String &p_description) {
	return Memory::alloc_static(p_bytes, lasting_description(p_description));
}

MID memory_alloc_dynamic(int p_bytes, const String &p_description, int p_pool_index) {
	return Memory::alloc_dynamic(p_bytes, lasting_description(p_description), p_pool_index);
}

void *memory_pool_static_alloc(MemoryPoolStatic *p_self, int p_bytes, const String &p_description) {
	return p_self->alloc(p_bytes, lasting_description(p_description));
}

MID memory_pool_dynamic_alloc_mem(MemoryPoolDynamic *p_self, int p_bytes, const String &p_description) {
	return p_self->alloc_mem(p_bytes, lasting_description(p_description));
}
