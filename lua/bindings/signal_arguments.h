// How each argument of an engine signal reaches a Lua handler:
// SignalArgument<T>::push(state, value) pushes exactly one Lua value for an
// argument whose type, without reference and const, is T.
//
//   numbers            Lua numbers; unsigned types (unsigned long, Uint32)
//                      as their low 32 bits, 0..4294967295, the range they
//                      have on the engine's 32-bit form; signed types and
//                      enumerations as signed values
//   bool               a boolean
//   void *             a light userdata, nil for null
//   String             its UTF-8 text
//   Variant            push_variant: a converted copy, so nothing the
//                      handler does reaches the emitter's Variant
//   IRef<T>            push_iobj under T's type name; the adapter's own
//                      handle copy keeps the object while Lua is called
//   class pointers     push_signal_object: the emitter's own object under
//   and references     its script type name, never owned by Lua, so a
//                      handler can fill in what it is passed
//   class values       push_signal_copy: a copy in the static pool that Lua
//                      owns and its type's collector frees
//
// An argument type with none of these forms has no push and does not
// compile: it needs a specialization, in one of the two object forms:
//
//   template <>
//   struct SignalArgument<GUI::Rect> {
//   	static void push(lua_State *p_state, const GUI::Rect &var2) {
//   		push_signal_copy(p_state, pool_new((GUI::Rect)(var2)), "GUI::Rect");
//   	}
//   };
#pragma once

#include <cstdint>
#include <type_traits>

#include "lua/bindings/binding_support.h"
#include "types/iapi/iapi.h"
#include "types/list.h"
#include "types/string/rstring.h"
#include "types/variant.h"

// The emitter's object at p_object, pushed under p_type and left to the
// emitter: Lua never frees it.
void push_signal_object(lua_State *p_state, const void *p_object, const char *p_type);
// p_copy, a block of the static pool, pushed under p_type and handed to
// Lua, whose collector of p_type frees it; nil when the pool gave no block.
void push_signal_copy(lua_State *p_state, void *p_copy, const char *p_type);

template <class T>
struct SignalArgument {
	static_assert(std::is_arithmetic<T>::value || std::is_enum<T>::value, "a signal argument of this type needs a SignalArgument of its own");

	static void push(lua_State *p_state, T p_value) {
		if constexpr (std::is_same<T, bool>::value)
			lua_pushboolean(p_state, p_value ? 1 : 0);
		else if constexpr (std::is_enum<T>::value)
			lua_pushnumber(p_state, lua_Number(int(p_value)));
		else if constexpr (std::is_unsigned<T>::value)
			lua_pushnumber(p_state, lua_Number(uint32_t(p_value)));
		else
			lua_pushnumber(p_state, lua_Number(p_value));
	}
};

template <>
struct SignalArgument<void *> {
	static void push(lua_State *p_state, void *p_pointer) {
		if (p_pointer)
			lua_pushlightuserdata(p_state, p_pointer);
		else
			lua_pushnil(p_state);
	}
};

template <>
struct SignalArgument<String> {
	static void push(lua_State *p_state, const String &p_text) { tolua_pushString(p_state, p_text); }
};

template <>
struct SignalArgument<Variant> {
	static void push(lua_State *p_state, const Variant &p_value) { push_variant(p_value, p_state); }
};

template <class T>
struct SignalArgument<IRef<T>> {
	static void push(lua_State *p_state, const IRef<T> &p_ref) { tolua_pushIRef(p_state, p_ref); }
};

template <>
struct SignalArgument<List<IAPI::MethodInfo> *> {
	static void push(lua_State *p_state, List<IAPI::MethodInfo> *p_list) { push_signal_object(p_state, p_list, "List<IAPI::MethodInfo>"); }
};

template <>
struct SignalArgument<List<IAPI::PropertyInfo> *> {
	static void push(lua_State *p_state, List<IAPI::PropertyInfo> *p_list) { push_signal_object(p_state, p_list, "List<IAPI::PropertyInfo>"); }
};

// The hint a handler is asked to fill in.
template <>
struct SignalArgument<IAPI::PropertyHint> {
	static void push(lua_State *p_state, IAPI::PropertyHint &p_hint) { push_signal_object(p_state, &p_hint, "IAPI::PropertyHint"); }
};

// Call parameters, which the handler only reads.
template <>
struct SignalArgument<List<Variant>> {
	static void push(lua_State *p_state, const List<Variant> &p_params) { push_signal_object(p_state, &p_params, "const List<Variant>"); }
};
