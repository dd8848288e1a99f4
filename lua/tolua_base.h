// ToluaBase: the second base of every script subclass Lua__<Class>. It binds
// the engine object to one Lua value, its instance (the object's own
// userdata, whose peer carries the Lua class, or a Lua table), and lets the
// subclass's overrides of the class's virtual methods find Lua methods of the
// same name on that instance:
//
//   engine calls obj->method(args)            (Lua__<Class>::method)
//     push_lua_method("method")
//       found: push args, lua_call, convert the result back
//       not found: the class's own implementation (or, for a pure virtual
//                  method, pure_virtual_called: a bound object raises, an
//                  unbound one reports once and the call is skipped)
//
// The lookup runs on every call and caches nothing, so a method added to the
// Lua class later takes effect at the next call. A Lua error in an override is
// not caught here: it unwinds to the innermost protected call on the state.
// Two exceptions: the hooks of a main loop call protected
// (call_lua_method_protected), report the error and end the loop; and an
// override the frame loop reaches with no protected call in between, whose
// error would unwind the frame loop itself, does the same (call_lua_method).
//
// Each object also owns a LuaSignalHandler, through which connections made
// for the object's instance run; destroying the object finalizes its instance
// on the Lua side, releases the instance and destroys the handler, which
// disconnects those connections.
//
// An object bound to its own userdata, once a handle has taken it, forms a
// ring: the object keeps its userdata (the instance), and the userdata's box
// keeps a handle on the object (lua_variant.h). While anyone else holds the
// object too (a parent node, a list, a C++ handle), the instance is kept in
// the registry as before, so its Lua fields and overrides stay. When the
// box's handle is the only one left (iref_toggle_hook), the instance is kept
// only in a table of weak values: Lua holds the pair exactly while the
// script refers to the userdata. Once the script no longer does, the
// userdata's collector finds the box's handle alone, takes the instance back
// into the registry and releases that handle, so the object is destroyed
// with its instance whole (finalized as always), and the userdata becomes a
// dead reference. `delete` of such an object does the same.
//
// Bound objects belong to the thread that owns the interpreter state.
#pragma once

#include <atomic>

#include "types/gone_notice.h"
#include "types/iapi/iref.h"

class LuaSignalHandler;
class ToluaWatch;
struct lua_State;

// tolua_pushusertype for the arguments an override hands to Lua: the
// caller's object at p_object under p_type, never owned by Lua (nil for
// null). Such an object often sits where an earlier one sat (a temporary on
// the caller's stack), so tolua++'s table of values by address may still
// hold the earlier one's value. tolua++ reuses such a value, but when its
// class has no supertypes it misreads its own stack: it sets a metatable
// from the caller's slot, drops the caller's top value and pushes none. Here
// a value of the very class is reused as it is, and one of another such
// class leaves the table, so that a value of its own is made.
void script_push_argument(lua_State *p_state, void *p_object, const char *p_type);

class ToluaBase {
	int tolua_instance_ref = -2; // registry reference of the instance; meaningful while bound
	lua_State *tolua_state = nullptr; // the interpreter's main thread; null while unbound
	LuaSignalHandler *tolua_signal_handler = nullptr; // owned; null if the creator made none
	bool tolua_finalized = false;
	// Set at the first pure virtual call while unbound. Atomic: an unbound
	// object belongs to no interpreter thread, and whoever the engine hands
	// it to may call it.
	mutable std::atomic<bool> tolua_unbound_reported{ false };
	// The box of the object's own userdata, while its handle is the one
	// the box keeps (its slot is marked toggled then); null otherwise.
	IObjRef *tolua_box = nullptr;
	// Whether the instance may leave the registry when the box's handle
	// is the only one; false once the ring is given up (the instance is
	// then kept for good, as for any other bound object).
	bool tolua_toggling = false;
	// Whether the registry keeps the instance; while not, its entry holds
	// false and the table of weak instances has it.
	bool tolua_instance_held = true;
	// The watches naming the object, told when it is destroyed.
	mutable GoneWatchList tolua_watches;

	// The instance's registry entry is false while only the table of weak
	// instances keeps it; its place there was taken when the ring began, so
	// these writes make no new entry (and so allocate nothing).
	void hold_instance(bool p_held);
	// Ends the ring, if any, and gives the registry entry back.
	void release_instance();
	// Whether p_state is a thread (the main one or a coroutine) of the
	// interpreter the object is bound in.
	bool is_own_interpreter(lua_State *p_state) const;
	// push_instance onto p_state, a thread of that interpreter.
	void push_instance(lua_State *p_state) const;

	friend void script_toggle_instance(IObj *p_object, bool p_held);
	friend class ToluaWatch;

public:
	// Binds the object to the value at p_index of p_state (nil when there is
	// no value there). A reference taken by an earlier call is released
	// first, so a rebound object never keeps its old instance alive.
	void tolua__set_instance(lua_State *p_state, int p_index);

	// Looks p_name up on the bound instance (metamethods and peers apply).
	// True when it finds an override, anything but nil or a native function
	// (a native function is the engine's own bound method, reached through
	// the class): the value and the instance are then left on the stack,
	// ready for the arguments and a call. False leaves the stack as it was;
	// an unbound object always answers false.
	bool push_lua_method(const char *p_name) const;

	// What an override of a pure virtual method does when Lua has no method
	// for it; p_name is "Class::method". A bound object raises the script
	// error "pure-virtual method <p_name> not implemented.". An unbound one
	// (a script made Lua__<Class>() itself, with no Lua class) has no script
	// to raise into and nothing to run: the caller skips the call and
	// answers an empty value. The object reports that at its first such
	// call only, naming the method: the engine may ask every frame, and
	// the cause, no Lua class, is the same for all its methods.
	void pure_virtual_called(const char *p_name) const;

	// For overrides the engine reaches from destructors, which a raised
	// error would end the process from. Calls the method push_lua_method
	// left, with the p_args values pushed above it, protected: an error
	// prints its traceback and goes no further. The stack is left as it was
	// before push_lua_method.
	void call_lua_method_reported(int p_args) const;
	// For the hooks of a main loop, whose errors end the game in order
	// rather than unwind through the frame loop. Calls the method
	// push_lua_method left, with the p_args values pushed above it,
	// protected, keeping p_results results. True on success, the results
	// where the method stood; false when it raised: its traceback printed,
	// the stack as it was before push_lua_method.
	bool call_lua_method_protected(int p_args, int p_results) const;
	// For every other override. Calls the method push_lua_method left, with
	// the p_args values pushed above it, keeping p_results results where the
	// method stood, and answers true; a Lua error unwinds to the innermost
	// protected call, as from any Lua function. The method runs on the
	// stack of the coroutine that called the engine, when one did
	// (report_origin_running_thread), so that its error ends that
	// coroutine's resume as a Lua function's would. But when that protected
	// call lies beyond the frame loop (ScriptCalls), the call is protected
	// instead, and a Lua error answers false: its traceback printed, the
	// stack as it was before push_lua_method; the caller then ends the game
	// in order.
	bool call_lua_method(int p_args, int p_results) const;
	// pure_virtual_called's report, without the raise.
	void pure_virtual_reported(const char *p_name) const;

	lua_State *get_tolua_state() const { return tolua_state; }
	int get_tolua_instance_ref() const { return tolua_instance_ref; }
	// Pushes the instance: nil when there is none any more (never bound,
	// or a userdata that Lua is collecting).
	void push_instance() const;

	// The ring (above). The userdata at p_index of p_state has just been
	// given p_box, the box that keeps a handle on this object: when that
	// userdata is this object's instance, the ring begins (true).
	bool box_made(lua_State *p_state, int p_index, IObjRef *p_box);
	// p_box is being freed: when it is this object's, the ring ends and the
	// registry keeps the instance again.
	void box_going(IObjRef *p_box);
	// Whether the box's handle is the only one on the object and the value
	// at p_index (the userdata a script deletes, or the one Lua collects) is
	// the instance.
	bool held_by_own_value(lua_State *p_state, int p_index) const;
	// Ends the ring (true; false when there was none), with the instance in
	// the registry again: the one the weak table has, or, when it lost it,
	// the value at p_index (0: none), the userdata Lua is collecting, which
	// so comes back whole for as long as the object lives.
	bool keep_instance(lua_State *p_state, int p_index);
	// The handle the box kept, taken out of the box (which keeps a null
	// one), once keep_instance ended the ring: releasing it destroys the
	// object when it was the only one.
	IObjRef take_box_handle();
	// The object's own handler: the script variable `_signal_handler`.
	LuaSignalHandler *get_signal_handler() const { return tolua_signal_handler; }

	// Finalizes the instance (class.finalize, protected: a raising finalizer
	// prints its traceback and the destruction goes on), once. The script
	// subclass's destructor calls it first, while the object is whole
	// (script_finalize_subclass).
	void finalize();

	ToluaBase();
	// Runs before the class's own destructor: finalizes the instance if that
	// has not happened, releases it and destroys the handler.
	~ToluaBase();

	// The object owns its handler and its reference: a copy would share both.
	ToluaBase(const ToluaBase &) = delete;
	ToluaBase &operator=(const ToluaBase &) = delete;
};

// Tells whether the object was destroyed while the watch lived. A Lua
// method may free its own object (a body's notify_contact that deletes it)
// and then raise, or answer what the engine cannot take: the override keeps
// a watch across the call and, with the object gone, answers its type's
// empty value instead of the class's own implementation, which would run
// on freed memory. Watches live on the stack, inside one override; the
// object keeps them as any watched object keeps its GoneWatches.
class ToluaWatch : public GoneWatchBase {
public:
	bool is_gone() const { return !get_object(); }

	explicit ToluaWatch(const ToluaBase *p_object);
};
