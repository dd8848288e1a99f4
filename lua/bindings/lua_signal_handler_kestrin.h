// LuaSignalHandler__kestrin: the signal handler every script connection goes
// through. connect_typed compares the signal's script type name with the
// names in its table of signal types (signal_adapters in the .cpp), in table
// order, and the first equal name selects the signal's argument types:
//
//   connect_typed(signal, "Signal<Method1<float> >", slot)
//     connect_slot<float>: Method1<float> bound (Bind1to2) from
//       Method2<float, LuaSlot>(this, &lua_slot_call<float>) and a copy of
//       the slot, connected to the Signal<Method1<float>> at `signal`
//   signal.call(0.5)
//     lua_slot_call<float>(0.5, slot): pushes the slot's value (the
//       callable LuaSlot of the bootstrap script) and the argument, and
//       calls it under "print_traceback"
//
// A handler error is printed with its traceback and stays in Lua: the
// emission goes on with the next connection. Nothing is read back: a
// handler's results are dropped. The handler is every connection's
// receiver, so clearing or destroying it ends all of them.
//
// A new signal type is one row of the table, in its place in the comparison
// order, with a SignalClass or SignalArgument (signal_arguments.h) for each
// argument type that has none. Names are compared exactly: "> >" with its space.
#pragma once

#include "lua/bindings/signal_arguments.h"
#include "lua/lua_manager.h"
#include "lua/lua_signal_handler.h"
#include "types/signals/signals.h"

// The method type of a receiver with the parameters P: Method, Method1<P1>,
// ... Method6. A signal emitting P is a Signal<SignalMethod<P...>::Type>.
template <class... P>
struct SignalMethod;
template <>
struct SignalMethod<> {
	typedef Method Type;
};
template <class P1>
struct SignalMethod<P1> {
	typedef Method1<P1> Type;
};
template <class P1, class P2>
struct SignalMethod<P1, P2> {
	typedef Method2<P1, P2> Type;
};
template <class P1, class P2, class P3>
struct SignalMethod<P1, P2, P3> {
	typedef Method3<P1, P2, P3> Type;
};
template <class P1, class P2, class P3, class P4>
struct SignalMethod<P1, P2, P3, P4> {
	typedef Method4<P1, P2, P3, P4> Type;
};
template <class P1, class P2, class P3, class P4, class P5>
struct SignalMethod<P1, P2, P3, P4, P5> {
	typedef Method5<P1, P2, P3, P4, P5> Type;
};
template <class P1, class P2, class P3, class P4, class P5, class P6>
struct SignalMethod<P1, P2, P3, P4, P5, P6> {
	typedef Method6<P1, P2, P3, P4, P5, P6> Type;
};

class LuaSignalHandler__kestrin : public LuaSignalHandler {
public:
	// One signal type scripts can connect to: its script type name, and the
	// connect_slot of its argument types.
	struct Adapter {
		const char *type;
		int (*connect)(LuaSignalHandler__kestrin *p_handler, void *p_signal, const LuaSlot &p_slot);
	};

	// The adapter of the signal type named p_type, or null when it has none.
	static const Adapter *find_adapter(const String &p_type);

	int connect_typed(void *p_signal, const String &p_type, LuaSlot p_slot) override;

	// Connects the slot to the Signal emitting P... at p_signal; the
	// connection id, or -1 when the signal refused it.
	template <class... P>
	static int connect_slot(LuaSignalHandler__kestrin *p_handler, void *p_signal, const LuaSlot &p_slot);

	// What a connection calls on each emission: the slot's value with the
	// signal's arguments, protected, under "print_traceback".
	template <class... P>
	void lua_slot_call(P... p_args, LuaSlot p_slot);
};

// LuaSignalHandler's creator, which the script interface's registration
// installs: a new handler from the static pool, or null when the pool has
// no block for one.
LuaSignalHandler *create_lua_signal_handler();

template <class... P>
int LuaSignalHandler__kestrin::connect_slot(LuaSignalHandler__kestrin *p_handler, void *p_signal, const LuaSlot &p_slot) {
	typedef typename SignalMethod<P...>::Type Emitted;
	typedef typename SignalMethod<P..., LuaSlot>::Type Call;
	void (LuaSignalHandler__kestrin::*member)(P..., LuaSlot) = &LuaSignalHandler__kestrin::lua_slot_call<P...>;
	Call call(p_handler, member);
	Emitted bound(call, p_slot);
	return static_cast<Signal<Emitted> *>(p_signal)->connect(bound);
}

template <class... P>
void LuaSignalHandler__kestrin::lua_slot_call(P... p_args, LuaSlot p_slot) {
	lua_State *state = p_slot.get_state();
	if (!state)
		return;
	// The slot, its arguments and print_traceback; refused rather than
	// pushed past the stack's end when an emission comes very deep.
	FAIL_IF(!lua_checkstack(state, int(sizeof...(P)) + 2));
	int top = lua_gettop(state);
	p_slot.push();
	(push_signal_argument<P>(state, p_args), ...);
	lua_dbcall(state, int(sizeof...(P)), 0);
	lua_settop(state, top);
}
