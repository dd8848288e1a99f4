// The classes whose values Lua owns are kept inside their userdata
// (lua_kept_values.h): their finalizers.
#pragma once

#include <type_traits>

struct lua_State;

// The metatables of p_name and "const <p_name>" take a finalizer fit for
// kept values, or none when p_trivial (the values need no destructor);
// tolua.takeownership leaves kept values to their userdata, and tolua.cast
// of one gives the value itself. Called once the class is registered.
void script_box_class(lua_State *p_state, const char *p_name, bool p_trivial);

template <class T>
void script_box_class_of(lua_State *p_state, const char *p_name) {
	script_box_class(p_state, p_name, std::is_trivially_destructible<T>::value);
}
