// The generated script interface as a reader of script values: each input
// picks a bound class and one of its functions or variables (or an element
// of an array member), and uses it the way a script can, on the class
// table, on a fresh object of the class or on one of the values, with values
// built from the input: numbers (NaN, infinities, numbers no integer
// holds and the integers either side of the 32-bit limits among them), any
// bytes as text, tables, functions, fresh objects of any bound class,
// script subclasses bound to an instance, and a deleted object.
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
//
// A third byte of 0xff starts a session instead (run_session): the rest of
// the input builds a small world the way scripts build one - windows on a
// timer service, containers and widgets put into them, script timers on the
// windows, map data and maps reading it, signal fields with handlers - and
// then uses it, deletes its objects, drops and collects them in the order
// the input gives: containers before their children or after, windows
// before their timers, the data before its maps, and handlers that delete
// while a signal runs. Whatever went, each later use of it raises a Lua
// error or reports; nothing reads freed memory, and once the state is
// closed no timer is left on the service.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gui/base/skin.h"
#include "gui/base/timer.h"
#include "lua/bindings/script_interface.h"
#include "lua/lua_manager.h"
#include "lua/script_api.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/null_painter.h"
#include "types/iapi/iapi_persist.h"

#include <lua.hpp>
#include <tolua++.h>

namespace {

enum { MAX_ARGUMENTS = 6 };

// Numbers an integer parameter cannot hold, and the limits of 32 bits. Other
// numbers are small (below 1000), so that no size a value asks for (an
// image, a vector) makes the input slow. The top picks give the integers at
// the edges of an index, count or size, each side of the 32-bit limits.
const double edge_numbers[] = { NAN, INFINITY, -INFINITY, -0.0, 0.5, -1.5, 1e300, 4294967296.0, -2147483648.0, 2147483647.0 };
const double boundary_integers[] = { -1.0, 0.0, 2147483647.0, -2147483648.0, 2147483648.0, -2147483649.0 };

double edge_number(Uint8 p_pick) {
	const int first_boundary = 256 - int(sizeof(boundary_integers) / sizeof(boundary_integers[0]));
	if (p_pick >= first_boundary)
		return boundary_integers[p_pick - first_boundary];
	return edge_numbers[p_pick % (sizeof(edge_numbers) / sizeof(edge_numbers[0]))];
}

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

// A session keeps its windows' painter, timer service and skin alive to the
// end, so it uses windows and script timers too, and puts root frames into
// windows; deleting is a step of its own.
const std::set<std::string> session_classes = { "GUI.Window", "GUI.SignalTimer" };
const std::set<std::string> session_members = { "set_root_frame" };

struct Member {
	std::string name;
	char kind; // 'f' function, 'v' variable
};

struct BoundClass {
	std::string path; // "IAPI.PropertyInfo"
	std::vector<Member> members;
	std::vector<std::string> bases; // the bound classes it derives from, nearest first
};

std::vector<BoundClass> catalogue;
// The classes a session may use, by path; and the frame classes that a
// fresh object can be made of, which sessions put into containers.
std::map<std::string, BoundClass> session_catalogue;
std::vector<std::string> frame_paths;

// Defined on every state: fuzz_make(path) is a fresh object of the class,
// Lua's, bound to an empty instance when it is a script subclass (so that a
// pure virtual method raises into the script, as with a Lua class that
// lacks it), or nil when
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
	-- A script subclass of a namespace's class is "GUI::Lua__Container".
	if string.find(tolua.type(object), "Lua__", 1, true) then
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

-- A session's world: fuzz_world[i] is its i-th value, nil once dropped. The
-- handlers it connects belong to fuzz_owner, which lives to the end.
fuzz_world = {}
fuzz_owner = {}
function fuzz_window(parent, mode, size_mode)
	if parent == nil then
		return GUI.Window(fuzz_painter, fuzz_timer, fuzz_skin)
	end
	return GUI.Window(parent, mode, size_mode)
end
local container_kinds = { "VBoxContainer", "HBoxContainer", "FixedContainer", "GridContainer", "CenterContainer", "StackContainer", "ScrollContainer" }
function fuzz_container(kind)
	local name = container_kinds[kind % #container_kinds + 1]
	if name == "GridContainer" then
		return GUI[name](2), "GUI." .. name
	end
	return GUI[name](), "GUI." .. name
end
-- The frame goes into the holder: a window's root frame, or a container's
-- child, whichever the holder takes.
function fuzz_put(frame, holder)
	if pcall(function() holder:set_root_frame(frame) end) then
		return
	end
	if not pcall(function() holder:add_frame(frame) end) then
		pcall(function() holder:set_frame(frame) end)
	end
end
-- What a handler does: deletes a value of the world, or collects.
function fuzz_act(k)
	if k == 0 then
		collectgarbage("collect")
		return
	end
	local v = fuzz_world[k]
	if v ~= nil then
		pcall(function() v:delete() end)
	end
end
function fuzz_timer_on(window, interval, k)
	local t = GUI.SignalTimer(window, interval)
	t.timeout_signal:connect(fuzz_owner, function() fuzz_act(k) end)
	return t
end
function fuzz_map(new_data, with_node)
	local d = Corvelle.MapData:get_singleton()
	if new_data or d == nil then
		d = Corvelle.MapData()
	end
	local m = Corvelle.Map(2, 2, 1, 2, 2)
	m:set_map_data(d)
	local c = Corvelle.Cell()
	c.floor_theme = 0
	m:get_floor(0):set_cell(0, 0, c)
	local node
	if with_node then
		node = Corvelle.MapRender(m, d)
	end
	return d, m, node
end
function fuzz_signal(object, field, k)
	local s = object[field]
	s:connect(fuzz_owner, function() fuzz_act(k) end)
	return s
end
function fuzz_signal_use(s, how, k)
	if how == 0 then
		return s:connect(fuzz_owner, function() fuzz_act(k) end)
	end
	return s:disconnect(k)
end
function fuzz_delete(v)
	v:delete()
end
function fuzz_update(window)
	window:check_for_updates()
end
function fuzz_call(path, name, kind, self, ...)
	local class = class_of(path)
	if kind == "f" then
		return class[name](self, ...)
	elseif select("#", ...) > 0 then
		self[name] = ...
		return
	end
	return self[name]
end
)LUA";

// The windows' timer service in a session: time moves when the input says,
// and each timer fires at most once per move.
class ManualTimer : public GUI::Timer {
	struct Entry {
		Method callback;
		int interval = 0; // ms
		int left = 0; // ms until it fires
		bool active = false;
	};
	std::vector<Entry> timers; // by id
	unsigned int now = 0; // ms

	bool is_running(GUI::TimerID p_timer) const { return p_timer >= 0 && size_t(p_timer) < timers.size() && timers[p_timer].active; }

public:
	GUI::TimerID create_timer(const Method &p_callback, int p_interval_ms) override {
		Entry entry;
		entry.callback = p_callback;
		entry.interval = entry.left = p_interval_ms;
		entry.active = true;
		timers.push_back(entry);
		return GUI::TimerID(timers.size() - 1);
	}
	void remove_timer(GUI::TimerID p_timer) override {
		if (is_running(p_timer))
			timers[p_timer].active = false;
	}
	int get_interval(GUI::TimerID p_timer) override { return is_running(p_timer) ? timers[p_timer].interval : -1; }
	void change_timer_interval(GUI::TimerID p_timer, int p_interval_ms) override {
		if (is_running(p_timer))
			timers[p_timer].interval = p_interval_ms;
	}
	unsigned int get_tick_ms() override { return now; }

	void advance(int p_ms) {
		now += unsigned(p_ms);
		// By index, on a copy of the callback: a callback may make and
		// remove timers, the vector may move.
		for (size_t i = 0; i < timers.size(); i++) {
			if (!timers[i].active)
				continue;
			timers[i].left -= p_ms;
			if (timers[i].left > 0)
				continue;
			timers[i].left = std::max(timers[i].interval, 1);
			Method callback = timers[i].callback;
			callback.call();
		}
	}
	int active_count() const {
		int count = 0;
		for (const Entry &entry : timers)
			count += entry.active;
		return count;
	}
	void reset() {
		timers.clear();
		now = 0;
	}
};

// Made once, alive for the whole process, as a host's are.
NullPainter *session_painter = nullptr;
ManualTimer *session_timer = nullptr;
GUI::Skin *session_skin = nullptr;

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
									  "			fuzz_paths[v] = prefix .. k\n"
									  "			walk(v, prefix .. k .. '.')\n"
									  "		end\n"
									  "	end\n"
									  "end\n"
									  "fuzz_paths = {}\n"
									  "walk(_G, '')\n"
									  "walk(Corvelle, 'Corvelle.')\n"
									  "walk(GUI, 'GUI.')\n"
									  // A class table's metatable is its base's.
									  "fuzz_bases = {}\n"
									  "for class, path in pairs(fuzz_paths) do\n"
									  "	local bases = {}\n"
									  "	local base = getmetatable(class)\n"
									  "	while base and #bases < 16 do\n"
									  "		if fuzz_paths[base] then bases[#bases + 1] = fuzz_paths[base] end\n"
									  "		base = getmetatable(base)\n"
									  "	end\n"
									  "	fuzz_bases[path] = bases\n"
									  "end\n")
			== 0);
	lua_getglobal(p_state, "fuzz_classes");
	for (lua_pushnil(p_state); lua_next(p_state, -2); lua_pop(p_state, 1)) {
		BoundClass bound;
		bound.path = lua_tostring(p_state, -2);
		std::vector<Member> session_members_found;
		for (lua_pushnil(p_state); lua_next(p_state, -2); lua_pop(p_state, 1)) {
			std::string entry = lua_tostring(p_state, -1);
			Member member = { entry.substr(1), entry[0] };
			if (!left_out_members.count(member.name))
				bound.members.push_back(member);
			else if (session_members.count(member.name))
				session_members_found.push_back(member);
		}
		std::sort(bound.members.begin(), bound.members.end(), [](const Member &a, const Member &b) { return a.name < b.name; });
		lua_getglobal(p_state, "fuzz_bases");
		lua_getfield(p_state, -1, bound.path.c_str());
		for (int i = 1; i <= int(lua_objlen(p_state, -1)); i++) {
			lua_rawgeti(p_state, -1, i);
			bound.bases.push_back(lua_tostring(p_state, -1));
			lua_pop(p_state, 1);
		}
		lua_pop(p_state, 2);
		if (!left_out_classes.count(bound.path) && !bound.members.empty())
			catalogue.push_back(bound);
		if (!left_out_classes.count(bound.path) || session_classes.count(bound.path)) {
			BoundClass &in_session = session_catalogue[bound.path];
			in_session = bound;
			in_session.members.insert(in_session.members.end(), session_members_found.begin(), session_members_found.end());
		}
	}
	lua_pop(p_state, 1);
	std::sort(catalogue.begin(), catalogue.end(), [](const BoundClass &a, const BoundClass &b) { return a.path < b.path; });
	FUZZ_CHECK(!catalogue.empty());
	for (const auto &entry : session_catalogue) {
		const std::vector<std::string> &bases = entry.second.bases;
		if (entry.first.compare(0, 4, "GUI.") == 0 && std::find(bases.begin(), bases.end(), "GUI.Frame") != bases.end())
			frame_paths.push_back(entry.first);
	}
	FUZZ_CHECK(!frame_paths.empty());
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
			lua_pushnumber(p_state, edge_number(p_input.get_u8()));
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

enum { MAX_STEPS = 48 };

// A session (see the file's head). Its values live in the Lua table
// fuzz_world, from 1, nil once dropped; `paths` says what each one is.
class Session {
	lua_State *state;
	InputReader &input;
	bool tracing = getenv("QUINDLE_FUZZ_CALLS") != nullptr; // what each step does, to stderr
	std::vector<std::string> paths; // of fuzz_world[i + 1]: its class, "" for a signal

	void push_world(size_t p_index) {
		lua_getglobal(state, "fuzz_world");
		lua_rawgeti(state, -1, int(p_index) + 1);
		lua_remove(state, -2);
	}
	size_t pick() { return paths.empty() ? 0 : input.get_u8() % paths.size(); }
	// A value of the world, nil while it is empty.
	void push_picked() {
		if (paths.empty())
			lua_pushnil(state);
		else
			push_world(pick());
	}
	// What a handler does (fuzz_act): 0 collects, k deletes world value k.
	void push_act() { lua_pushnumber(state, input.get_u8() % (paths.size() + 1)); }
	void push_argument() {
		if (!paths.empty() && input.get_u8() % 3 == 0)
			push_world(pick());
		else
			push_value(state, input);
	}
	// Calls the global p_function on the p_args values on top; its
	// p_results results take their place, nils when it raised.
	void call(const char *p_function, int p_args, int p_results) {
		lua_getglobal(state, p_function);
		lua_insert(state, -(p_args + 1));
		if (lua_pcall(state, p_args, p_results, 0) == 0)
			return;
		lua_pop(state, 1);
		for (int i = 0; i < p_results; i++)
			lua_pushnil(state);
	}
	// The value on top (popped) joins the world, unless it is nil.
	void add(const std::string &p_path) {
		if (lua_isnil(state, -1)) {
			lua_pop(state, 1);
			return;
		}
		lua_getglobal(state, "fuzz_world");
		lua_insert(state, -2);
		lua_rawseti(state, -2, int(paths.size()) + 1);
		lua_pop(state, 1);
		paths.push_back(p_path);
	}
	// The frame on top goes into a window or container of the world, then
	// joins it.
	void put_and_add(const std::string &p_path) {
		if (!lua_isnil(state, -1)) {
			lua_pushvalue(state, -1);
			push_picked();
			call("fuzz_put", 2, 0);
		}
		add(p_path);
	}
	const BoundClass *bound_class(const std::string &p_path) const {
		auto found = session_catalogue.find(p_path);
		return found == session_catalogue.end() ? nullptr : &found->second;
	}
	// The class or one of its bases, as the input picks.
	const BoundClass *pick_class(const std::string &p_path) {
		const BoundClass *own = bound_class(p_path);
		if (!own)
			return nullptr;
		size_t which = input.get_u8() % (own->bases.size() + 1);
		return which == 0 ? own : bound_class(own->bases[which - 1]);
	}
	void use(size_t p_index) {
		if (paths[p_index].empty()) {
			push_world(p_index);
			lua_pushnumber(state, input.get_u8() % 2);
			lua_pushnumber(state, input.get_u8() % 4);
			call("fuzz_signal_use", 3, 0);
			return;
		}
		const BoundClass *bound = pick_class(paths[p_index]);
		if (!bound || bound->members.empty())
			return;
		const Member &member = bound->members[input.get_u8() % bound->members.size()];
		lua_pushstring(state, bound->path.c_str());
		lua_pushstring(state, member.name.c_str());
		lua_pushstring(state, std::string(1, member.kind).c_str());
		push_world(p_index);
		int count = input.get_u8() % (member.kind == 'v' ? 2 : 4);
		if (tracing)
			fprintf(stderr, "  use %zu as %s: %s (%c), %d values\n", p_index + 1, bound->path.c_str(), member.name.c_str(), member.kind, count);
		for (int i = 0; i < count; i++)
			push_argument();
		call("fuzz_call", 4 + count, 0);
	}
	void connect_field(size_t p_index) {
		std::vector<std::string> fields;
		const BoundClass *own = bound_class(paths[p_index]);
		if (!own)
			return;
		std::vector<std::string> classes = own->bases;
		classes.insert(classes.begin(), own->path);
		for (const std::string &path : classes) {
			const BoundClass *bound = bound_class(path);
			for (size_t m = 0; bound && m < bound->members.size(); m++) {
				const std::string &name = bound->members[m].name;
				if (bound->members[m].kind == 'v' && name.size() > 7 && name.compare(name.size() - 7, 7, "_signal") == 0)
					fields.push_back(name);
			}
		}
		if (fields.empty())
			return;
		push_world(p_index);
		lua_pushstring(state, fields[input.get_u8() % fields.size()].c_str());
		push_act();
		call("fuzz_signal", 3, 1);
		add("");
	}

	void step() {
		int op = input.get_u8() % 11;
		if (tracing)
			fprintf(stderr, "step %d, world of %zu\n", op, paths.size());
		switch (op) {
			case 0: { // a root window on the service, or a child of a world value
				if (input.get_u8() & 1)
					push_picked();
				else
					lua_pushnil(state);
				lua_pushnumber(state, input.get_u8() % 3);
				lua_pushnumber(state, input.get_u8() % 3);
				call("fuzz_window", 3, 1);
				add("GUI.Window");
			} break;
			case 1: { // a layout container
				lua_pushnumber(state, input.get_u8());
				call("fuzz_container", 1, 2);
				std::string path = lua_isstring(state, -1) ? lua_tostring(state, -1) : "";
				lua_pop(state, 1);
				put_and_add(path);
			} break;
			case 2: { // a fresh frame of any class
				const std::string &path = frame_paths[input.get_u8() % frame_paths.size()];
				if (tracing)
					fprintf(stderr, "  a %s\n", path.c_str());
				push_made(state, "fuzz_make", path.c_str());
				put_and_add(path);
			} break;
			case 3: { // a script timer whose handler deletes or collects
				push_picked();
				lua_pushnumber(state, input.get_u8() % 50);
				push_act();
				call("fuzz_timer_on", 3, 1);
				add("GUI.SignalTimer");
			} break;
			case 4: { // map data (the singleton, or a new one), a map reading it, its node
				int flags = input.get_u8();
				lua_pushboolean(state, flags & 1);
				lua_pushboolean(state, flags & 2);
				call("fuzz_map", 2, 3);
				add("Corvelle.MapRender");
				add("Corvelle.Map");
				add("Corvelle.MapData");
			} break;
			case 5: // a signal field with a handler that deletes or collects
				if (!paths.empty())
					connect_field(pick());
				break;
			case 6: // delete
				push_picked();
				call("fuzz_delete", 1, 0);
				break;
			case 7: // drop
				if (!paths.empty()) {
					lua_getglobal(state, "fuzz_world");
					lua_pushnil(state);
					lua_rawseti(state, -2, int(pick()) + 1);
					lua_pop(state, 1);
				}
				break;
			case 8:
				lua_gc(state, LUA_GCCOLLECT, 0);
				break;
			case 9:
				if (!paths.empty())
					use(pick());
				break;
			case 10: // time passes; a window lays out and draws
				session_timer->advance(input.get_u8() % 200);
				push_picked();
				call("fuzz_update", 1, 0);
				break;
		}
	}

public:
	Session(lua_State *p_state, InputReader &p_input) :
			state(p_state), input(p_input) {}

	void run() {
		tolua_pushusertype(state, static_cast<GUI::Painter *>(session_painter), "GUI::Painter");
		lua_setglobal(state, "fuzz_painter");
		tolua_pushusertype(state, static_cast<GUI::Timer *>(session_timer), "GUI::Timer");
		lua_setglobal(state, "fuzz_timer");
		tolua_pushusertype(state, session_skin, "GUI::Skin");
		lua_setglobal(state, "fuzz_skin");
		int top = lua_gettop(state);
		for (int steps = 0; steps < MAX_STEPS && !input.is_done(); steps++) {
			step();
			lua_settop(state, top);
		}
	}
};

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
	session_painter = new NullPainter;
	session_timer = new ManualTimer;
	session_skin = new GUI::Skin;
	return 0;
}

// A session's input: everything after the three bytes.
static void run_session(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	InputReader input(p_data, p_size);
	lua_State *state = LuaManager::create_lua_state();
	FUZZ_CHECK(state);
	FUZZ_CHECK(luaL_dostring(state, helpers) == 0);
	Session(state, input).run();
	lua_close(state);
	// Every window and script timer went with the state: none left a timer
	// on the service that would call into it.
	FUZZ_CHECK(session_timer->active_count() == 0);
	session_timer->reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 3)
		return 0;
	if (p_data[2] == 0xff) {
		run_session(p_data + 3, p_size - 3);
		return 0;
	}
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
