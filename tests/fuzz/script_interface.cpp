// The generated script interface as a reader of script values: each input
// picks a bound class and one of its functions or variables (or an element
// of an array member), and uses it the way a script can, on the class
// table, on a fresh object of the class or on one of the values, with values
// built from the input: numbers (NaN, infinities and numbers no integer
// holds among them), any bytes as text, tables, functions, fresh objects of
// any bound class, script subclasses bound to an instance, and a deleted
// object.
//
// Whatever the values, the call answers or raises a Lua error into its
// protected call, without a crash or undefined behaviour; once the state is
// closed every static pool block it used is back.
//
// Left out, because a script that does them breaks the engine by design:
// `new` (its object is the script's to free), `delete` (a script can free
// what it does not own), the singletons, the script runtime's own classes
// (they load files and make interpreter states), the timing tables
// (PerformanceMetrics keeps its areas for the life of the process) and the
// main loop operations that time themselves into them (iteration, draw), a
// main object made by a script (it registers the engine's types for the
// life of the process), a renderer or audio server made by a script (it
// becomes the engine's own, which engine code calls outside any script,
// where an operation the script leaves out ends the process), the factory of script-defined types (a type it
// registers stays registered for the life of the process), reading a
// settings, sound, picture or COLLADA file (load_from_file, load_stream,
// load, the importer), and
// writing an element through [i] (a list or Variant hands
// out a shared fail value for a bad index). Left out as well: what reaches
// the machine itself, where a script's word is law: files, folders and
// databases on disk (a map's file, the map-service client's cache), the
// loader registries (they keep what they are given for the life of the
// process), the memory pools and raw addresses, the shell, and sockets (the
// map-service client). Of the GUI: windows and the timers on them (a window
// needs its painter, timer and skin, and a timer its window, alive to the
// end), telling a frame its window or parent container directly (the frame
// would believe a holder that never took it), the file system (it reaches
// the disk) and a container's new element (the caller frees it).
//
// Input: a byte picking the class, a byte picking the member, a byte
// choosing how it is used and on what, then values, each a kind byte and its
// payload (see push_value), up to MAX_ARGUMENTS of them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "lua/bindings/script_interface.h"
#include "lua/lua_manager.h"
#include "lua/script_api.h"
#include "tests/fuzz/fuzz_support.h"
#include "types/iapi/iapi_persist.h"

#include <lua.hpp>

namespace {

enum { MAX_ARGUMENTS = 6 };

// Numbers an integer parameter cannot hold, and the limits of 32 bits. Other
// numbers are small (below 1000), so that no size a value asks for (an
// image, a vector) makes the input slow.
const double edge_numbers[] = { NAN, INFINITY, -INFINITY, -0.0, 0.5, -1.5, 1e300, 4294967296.0, -2147483648.0, 2147483647.0 };

const std::set<std::string> left_out_classes = {
	"PerformanceMetrics", "LuaManager", "LuaManager.retop", "LuaManager.ptop", "Lua__Main", "LuaIAPIFactory",
	"DirAccess", "Lua__DirAccess", "FileAccess", "Lua__FileAccess", "FileHelpers", "MD5Checksum",
	"IAPI_DB_File", "Lua__IAPI_DB_File", "SQL_Client_SQLite", "Lua__SQL_Client_SQLite",
	"SQL_Client_Postgres", "Lua__SQL_Client_Postgres", "ImageLoader", "AudioLoader",
	"Memory", "MemoryPoolStatic", "Lua__MemoryPoolStatic", "MemoryPoolDynamic", "Lua__MemoryPoolDynamic",
	"Shell", "Lua__Shell", "TCP_Client", "Lua__TCP_Client", "Corvelle.MapServer", "Collada", "Lua__Renderer", "Lua__AudioServer",
	"GUI.Window", "GUI.Lua__Window", "GUI.SignalTimer", "GUI.FileSystem", "GUI.Lua__FileSystem",
};
const std::set<std::string> left_out_members = {
	"new", "delete", "get_singleton", "load_from_file", ".seti", "iteration", "draw",
	"load_stream", "load", "serialize_to_file",
	"set_root_frame", "set_window", "set_parent", "Container__create_new_element",
};

struct Member {
	std::string name;
	char kind; // 'f' function, 'v' variable
};

struct BoundClass {
	std::string path; // "IAPI.PropertyInfo"
	std::vector<Member> members;
};

std::vector<BoundClass> catalogue;

// Defined on every state: fuzz_make(path) is a fresh object of the class,
// Lua's, bound to an empty instance when it is a script subclass (so that a
// pure virtual method raises instead of ending the process), or nil when
// the class makes none without arguments; fuzz_use(path, name, kind, how,
// ...) uses the member. Objects made stay in fuzz_keep until the state
// closes, so what a member returns never outlives its object.
const char helpers[] = R"LUA(
fuzz_keep = {}
local function class_of(path)
	local c = _G
	for part in string.gmatch(path, "[^.]+") do
		c = c[part]
	end
	return c
end
function fuzz_make(path)
	local ok, object = pcall(class_of(path))
	if not ok or object == nil then
		return nil
	end
	if string.sub(tolua.type(object), 1, 5) == "Lua__" then
		object:tolua__set_instance({})
	end
	fuzz_keep[#fuzz_keep + 1] = object
	return object
end
function fuzz_deleted()
	local q = Quat(1, 2, 3, 4)
	q:delete()
	return q
end
function fuzz_use(path, name, kind, how, ...)
	local class = class_of(path)
	local self
	if how == 0 then
		self = class
	elseif how == 1 then
		self = fuzz_make(path)
	else
		self = ...
	end
	if kind == "f" then
		return class[name](self, ...)
	elseif how == 3 then
		self[name] = ...
	elseif how == 4 then
		return self[name][...]
	end
	return self[name]
end
)LUA";

// Every class of the interface and the members a script can use on it.
void build_catalogue(lua_State *p_state) {
	FUZZ_CHECK(luaL_dostring(p_state, "fuzz_classes = {}\n"
									  "local function walk(t, prefix)\n"
									  "	for k, v in pairs(t) do\n"
									  "		if type(k) == 'string' and type(v) == 'table' and v ~= t\n"
									  "				and string.sub(tolua.type(v), 1, 6) == 'class ' then\n"
									  "			local members = {}\n"
									  "			for name, member in pairs(v) do\n"
									  "				if type(name) == 'string' and type(member) == 'function' and string.sub(name, 1, 2) ~= '__' then\n"
									  "					members[#members + 1] = 'f' .. name\n"
									  "				end\n"
									  "			end\n"
									  "			for name in pairs(rawget(v, '.get') or {}) do\n"
									  "				members[#members + 1] = 'v' .. name\n"
									  "			end\n"
									  "			fuzz_classes[prefix .. k] = members\n"
									  "			walk(v, prefix .. k .. '.')\n"
									  "		end\n"
									  "	end\n"
									  "end\n"
									  "walk(_G, '')\n"
									  "walk(Corvelle, 'Corvelle.')\n"
									  "walk(GUI, 'GUI.')\n")
			== 0);
	lua_getglobal(p_state, "fuzz_classes");
	for (lua_pushnil(p_state); lua_next(p_state, -2); lua_pop(p_state, 1)) {
		BoundClass bound;
		bound.path = lua_tostring(p_state, -2);
		if (left_out_classes.count(bound.path))
			continue;
		for (lua_pushnil(p_state); lua_next(p_state, -2); lua_pop(p_state, 1)) {
			std::string entry = lua_tostring(p_state, -1);
			Member member = { entry.substr(1), entry[0] };
			if (!left_out_members.count(member.name))
				bound.members.push_back(member);
		}
		std::sort(bound.members.begin(), bound.members.end(), [](const Member &a, const Member &b) { return a.name < b.name; });
		if (!bound.members.empty())
			catalogue.push_back(bound);
	}
	lua_pop(p_state, 1);
	std::sort(catalogue.begin(), catalogue.end(), [](const BoundClass &a, const BoundClass &b) { return a.path < b.path; });
	FUZZ_CHECK(!catalogue.empty());
}

// Pushes the result of a Lua function of the helpers, or nil when it raised.
void push_made(lua_State *p_state, const char *p_function, const char *p_path) {
	lua_getglobal(p_state, p_function);
	if (p_path)
		lua_pushstring(p_state, p_path);
	if (lua_pcall(p_state, p_path ? 1 : 0, 1, 0) != 0) {
		lua_pop(p_state, 1);
		lua_pushnil(p_state);
	}
}

void push_value(lua_State *p_state, InputReader &p_input) {
	switch (p_input.get_u8() % 12) {
		case 0:
			lua_pushnil(p_state);
			break;
		case 1:
			lua_pushboolean(p_state, p_input.get_u8() & 1);
			break;
		case 2:
			lua_pushnumber(p_state, double(int(p_input.get_u32() % 2001) - 1000));
			break;
		case 3:
			lua_pushnumber(p_state, edge_numbers[p_input.get_u8() % (sizeof(edge_numbers) / sizeof(edge_numbers[0]))]);
			break;
		case 4: {
			std::string text = p_input.get_bytes(p_input.get_u8() % 24);
			lua_pushlstring(p_state, text.data(), text.size());
		} break;
		case 5: {
			int count = p_input.get_u8() % 4;
			lua_createtable(p_state, count, 0);
			for (int i = 1; i <= count; i++) {
				lua_pushnumber(p_state, p_input.get_u8());
				lua_rawseti(p_state, -2, i);
			}
		} break;
		case 6:
			lua_getglobal(p_state, "print");
			break;
		case 7:
			push_made(p_state, "fuzz_deleted", nullptr);
			break;
		default: // a fresh object of any class, the most common value
			push_made(p_state, "fuzz_make", catalogue[p_input.get_u8() % catalogue.size()].path.c_str());
			break;
	}
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	fail_on_report("*CRITICAL*");
	register_script_api_func = register_script_api;
	// The slot owner of the handles values make; it has no database.
	static IAPI_Persist *persist = pool_new(IAPI_Persist(nullptr));
	(void)persist;
	lua_State *state = LuaManager::create_lua_state();
	FUZZ_CHECK(state);
	build_catalogue(state);
	lua_close(state);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 3)
		return 0;
	PoolBalance balance;
	const BoundClass &bound = catalogue[p_data[0] % catalogue.size()];
	const Member &member = bound.members[p_data[1] % bound.members.size()];
	// 0: on the class table, 1: on a fresh object, 2: on the first value;
	// for a variable 3 writes the first value, 4 reads [first value].
	int how = p_data[2] % (member.kind == 'v' ? 5 : 3);
	InputReader input(p_data + 3, p_size - 3);
	if (getenv("QUINDLE_FUZZ_CALLS")) // which use an input makes
		fprintf(stderr, "%s %s (%c) how %d\n", bound.path.c_str(), member.name.c_str(), member.kind, how);

	lua_State *state = LuaManager::create_lua_state();
	FUZZ_CHECK(state);
	FUZZ_CHECK(luaL_dostring(state, helpers) == 0);
	int top = lua_gettop(state);
	lua_getglobal(state, "fuzz_use");
	lua_pushstring(state, bound.path.c_str());
	lua_pushstring(state, member.name.c_str());
	lua_pushstring(state, std::string(1, member.kind).c_str());
	lua_pushnumber(state, how);
	int count = 0;
	while (!input.is_done() && count < MAX_ARGUMENTS) {
		push_value(state, input);
		count++;
	}
	lua_pcall(state, 4 + count, 0, 0);
	lua_settop(state, top);
	lua_close(state);
	return 0;
}
