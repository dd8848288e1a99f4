/*
 * Wraps a Lua value in a counted LuaSlot and leaves the connecting to the concrete handler's
 * connect_typed.
 */
#include "lua/lua_signal_handler.h"

#include "types/error_macros.h"

LuaSignalHandler::CreateFunc LuaSignalHandler::create_func = nullptr;

LuaSignalHandler *LuaSignalHandler::create() {
	FAIL_IF_V(!create_func, 0);
	return create_func();
}

int LuaSignalHandler::connect_signal(lua_State *p_state, void *p_signal, const String &p_type, int p_index) {
	LuaSlot slot(p_state, p_index);
	// A nil value passes this check, since validity tests the slot's state, not its reference.
	if (!slot.is_valid())
		return -1; // the slot has reported: there is nothing to connect
	return connect_typed(p_signal, p_type, slot);
}
