// LuaSignalHandler: the receiver that owns connections from engine signals
// into Lua values. A script connects a Lua value (normally a callable slot
// table) to a signal through connect_signal; the handler makes a LuaSlot of
// it and asks its concrete class, which knows the signal signatures by their
// registered type names, to bind the slot into an adapter of the right arity
// and connect that. Every such connection names this handler as receiver, so
// clearing or destroying the handler disconnects all of them and no signal
// can call into a slot whose handler is gone.
//
// Handlers are made through one creator hook, which the script-interface
// registration fills: Lua owns the ones scripts make with
// LuaSignalHandler:create(), every script-subclass object owns its own.
#pragma once

#include "lua/lua_slot.h"
#include "types/signals/signal_target.h"
#include "types/string/rstring.h"

struct lua_State;

class LuaSignalHandler : public SignalTarget {
public:
	typedef LuaSignalHandler *(*CreateFunc)();
	// Null until the script-interface registration sets it.
	static CreateFunc create_func;

	// A new handler from the static pool (freed with pool_delete), or null
	// with a report when no creator is installed or it made none.
	static LuaSignalHandler *create();

	// Connects the slot to the signal at p_signal, whose registered script
	// type name is p_type. Returns the connection id, or -1 for a type the
	// handler does not know (nothing is connected then).
	virtual int connect_typed(void *p_signal, const String &p_type, LuaSlot p_slot) = 0;

	// Connects the Lua value at p_index through connect_typed. The
	// connection keeps its own copy of the slot; when nothing was connected
	// the value's reference is released before this returns.
	int connect_signal(lua_State *p_state, void *p_signal, const String &p_type, int p_index);

	virtual ~LuaSignalHandler() {}
};
