// Persistent object types whose instance function is a Lua function.
//
// A script registers a type name with a constructor; the object registry
// then creates objects of that type, new ones and ones loaded from the
// object database, by calling constructor(type name, creation parameters)
// and taking the engine object it returns:
//
//   IAPI_Persist::instance_type("Crate", params)
//     LuaIAPIFactory::instance_func("Crate", params)
//       f("Crate", params)   protected, "print_traceback" on error
//       its result read as an engine object; Lua keeps holding it too
//
// The factory is a member of LuaManager and a singleton; it holds each
// constructor by a registry reference until it is replaced or the factory
// goes. The parameters table belongs to the caller and is valid only while
// the constructor runs: a script value of it that the call made dies then.
//
// Main thread only.
#pragma once

#include "types/iapi/iapi.h"
#include "types/table.h"

struct lua_State;

class LuaIAPIFactory {
public:
	struct TypeInfo {
		lua_State *ls = nullptr;
		int slot = -2; // registry reference of the constructor; -2: none could be taken
	};

private:
	static LuaIAPIFactory *instance;

	Table<String, TypeInfo> type_info_table;

public:
	static LuaIAPIFactory *get_singleton();

	// Registers p_type with the value at p_index of p_state as constructor
	// (nil too: each creation then fails with a traceback), and the type
	// with the object registry under instance_func. A type registered again
	// gets the new constructor, and the old one is released; the registry
	// keeps its first registration and reports the second.
	void register_type(lua_State *p_state, String p_type, int p_index, bool p_shared = false, const IAPI::MethodInfo &p_hints = IAPI::MethodInfo());

	// The instance function of every Lua type: a new object from the
	// type's constructor, or a null handle (reported) when there is no
	// factory, no such type, the constructor raised or it returned nothing
	// that is an engine object of IAPI's kind.
	static IRef<IAPI> instance_func(const String &p_type, const Table<String, Variant> &p_params);

	// The first factory made becomes the singleton; a later one reports and
	// stands aside.
	LuaIAPIFactory();
	// Releases every constructor.
	~LuaIAPIFactory();

	LuaIAPIFactory(const LuaIAPIFactory &) = delete;
	LuaIAPIFactory &operator=(const LuaIAPIFactory &) = delete;
};
