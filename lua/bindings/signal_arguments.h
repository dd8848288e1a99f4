// How each argument of an engine signal reaches a Lua handler:
// push_signal_argument<P>(state, value) pushes exactly one Lua value for an
// argument the signal's method declares as P.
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
//   a script class T   (one with a SignalClass<T>, below) by the way the
//                      signal passes it:
//     T, const T &       push_signal_copy: a copy in the static pool that
//                        Lua owns and its type's collector frees, so a
//                        handler may keep it for a later frame (the
//                        emitter's value is often a temporary or a local)
//     T *, T &           push_signal_object: the emitter's own object under
//                        its script type name, never owned by Lua: an
//                        engine object with a life of its own, or an out
//                        parameter the handler fills in (a list to append
//                        to, a hint), which it must not keep
//
// The form follows from the declared type alone, so a new signal's class
// argument needs only its name:
//
//   template <>
//   struct SignalClass<GUI::Rect> {
//   	static constexpr const char *type = "GUI::Rect";
//   };
//
// Any other argument type has no push and does not compile: it needs a
// SignalArgument<T> with a push of its own.
#pragma once

#include <cstdint>
#include <type_traits>

#include "lua/bindings/binding_support.h"
#include "os/memory.h"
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
	static_assert(std::is_arithmetic<T>::value || std::is_enum<T>::value, "a signal argument of this type needs a SignalClass or a SignalArgument of its own");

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

// A class whose values or objects signals pass: the name its script class
// is registered under.
template <class T>
struct SignalClass;

template <class T, class = void>
struct IsSignalClass : std::false_type {};
template <class T>
struct IsSignalClass<T, std::void_t<decltype(SignalClass<T>::type)>> : std::true_type {};

// Lists the handler appends to.
template <>
struct SignalClass<List<IAPI::MethodInfo>> {
	static constexpr const char *type = "List<IAPI::MethodInfo>";
};

template <>
struct SignalClass<List<IAPI::PropertyInfo>> {
	static constexpr const char *type = "List<IAPI::PropertyInfo>";
};

// The hint a handler is asked to fill in.
template <>
struct SignalClass<IAPI::PropertyHint> {
	static constexpr const char *type = "IAPI::PropertyHint";
};

// Call parameters, which the caller frees once the call returns: the
// handler reads its own copy.
template <>
struct SignalClass<List<Variant>> {
	static constexpr const char *type = "const List<Variant>";
};

// One argument the signal's method declares as P, in the form the table at
// the top gives it.
template <class P>
void push_signal_argument(lua_State *p_state, std::remove_reference_t<P> &p_arg) {
	typedef std::remove_cv_t<std::remove_reference_t<P>> T;
	if constexpr (std::is_pointer<T>::value) {
		typedef std::remove_cv_t<std::remove_pointer_t<T>> Pointee;
		if constexpr (IsSignalClass<Pointee>::value)
			push_signal_object(p_state, p_arg, SignalClass<Pointee>::type);
		else
			SignalArgument<T>::push(p_state, p_arg);
	} else if constexpr (IsSignalClass<T>::value) {
		if constexpr (std::is_lvalue_reference<P>::value && !std::is_const<std::remove_reference_t<P>>::value)
			push_signal_object(p_state, &p_arg, SignalClass<T>::type);
		else
			push_signal_copy(p_state, pool_new((T)(p_arg)), SignalClass<T>::type);
	} else
		SignalArgument<T>::push(p_state, p_arg);
}
