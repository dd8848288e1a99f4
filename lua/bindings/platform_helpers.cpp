#include "lua/bindings/platform_helpers.h"

#include "lua/script_functions.h"

void lua_manager_load_args(LuaManager *p_self, int p_argc, char **p_argv, lua_State *p_state) {
	p_self->load_args(p_argc > 1 ? 1 : p_argc, p_argv, p_state);
}

int lua_signal_handler_connect_signal(LuaSignalHandler *p_self, lua_State *p_state, int p_signal, const String &p_type, int p_slot) {
	void *signal = p_signal ? signal_userdata(p_state, p_signal) : nullptr;
	if (!signal || !p_slot)
		return -1;
	return p_self->connect_signal(p_state, signal, p_type, p_slot);
}
