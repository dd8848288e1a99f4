#include "lua/bindings/signal_arguments.h"

#include "lua/tolua_base.h"

// The emitter's object often sits where an earlier one sat (a temporary, or
// an object made where a deleted one was): pushed as overrides push theirs.
void push_signal_object(lua_State *p_state, const void *p_object, const char *p_type) {
	script_push_argument(p_state, const_cast<void *>(p_object), p_type);
}

void push_signal_copy(lua_State *p_state, void *p_copy, const char *p_type) {
	script_push_pool_copy(p_state, p_copy, p_type);
}
