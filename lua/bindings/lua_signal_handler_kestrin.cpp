#include "lua/bindings/lua_signal_handler_kestrin.h"

#include <cstdio>
#include <cstring>

#include "os/memory.h"

// In comparison order; the first whose name equals the type wins.
static const LuaSignalHandler__kestrin::Adapter signal_adapters[] = {
	{ nullptr, nullptr },
};

int LuaSignalHandler__kestrin::connect_typed(void *p_signal, const String &p_type, LuaSlot p_slot) {
	String::Shared type = p_type.utf8();
	for (const Adapter *adapter = signal_adapters; adapter->type; adapter++) {
		if (strcmp(adapter->type, type.get_data()) == 0)
			return adapter->connect(this, p_signal, p_slot);
	}
	printf("signal type is %s\n", type.get_data());
	REPORT("Signal type not found, returning -1");
	return -1;
}

LuaSignalHandler *create_lua_signal_handler() {
	return pool_new((LuaSignalHandler__kestrin));
}
