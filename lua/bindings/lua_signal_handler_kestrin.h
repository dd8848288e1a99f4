// LuaSignalHandler__kestrin: the signal handler every script connection goes
// through. connect_typed compares the signal's registered script type name
// with the signal types it has an adapter for, in table order, and connects
// the slot through the adapter of the first that matches; each emission then
// calls the Lua slot, protected, under "print_traceback".
//
// The table of adapters (signal_adapters in the .cpp) is still empty: every
// type is unknown, which is printed, reported and answered with -1.
#pragma once

#include "lua/lua_signal_handler.h"

class LuaSignalHandler__kestrin : public LuaSignalHandler {
public:
	// One signal type scripts can connect to: its registered name, and the
	// function that binds p_slot into the adapter of that signature and
	// connects it to the signal at p_signal (returning the connection id).
	struct Adapter {
		const char *type;
		int (*connect)(LuaSignalHandler__kestrin *p_handler, void *p_signal, const LuaSlot &p_slot);
	};

	int connect_typed(void *p_signal, const String &p_type, LuaSlot p_slot) override;
};

// LuaSignalHandler's creator, which the script interface's registration
// installs: a new handler from the static pool, or null when the pool has
// no block for one.
LuaSignalHandler *create_lua_signal_handler();
