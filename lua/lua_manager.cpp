#include "lua/lua_manager.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "lua/lua_report_origin.h"
#include "lua/lua_state_memory.h"
#include "lua/lua_variant.h"
#include "lua/script_api.h"
#include "lua/script_lua.h"
#include "lua/tolua_base.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "os/path_translator.h"
#include "os/script_calls.h"
#include "os/stop_request.h"
#include "types/iapi/iapi_persist.h"

#include <lua.hpp>

LuaManager *LuaManager::singleton = nullptr;

static int absolute_index(lua_State *p_state, int p_index) {
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX)
		return lua_gettop(p_state) + p_index + 1;
	return p_index;
}

/* Protected calls */

// Prints the error value at the top, a text Lua made without allocating,
// and the script line that made the call, when a script did.
static void print_unhandled_error(lua_State *p_state) {
	const char *text = lua_type(p_state, -1) == LUA_TSTRING ? lua_tostring(p_state, -1) : "(error object is not a string)";
	printf("%s\n", text);
	char origin[256];
	if (report_script_origin(origin, int(sizeof(origin))))
		printf("%s\n", origin);
}

int lua_dbcall(lua_State *p_state, int p_args, int p_results, const String &p_handler) {
	FAIL_IF_V(p_args < 0 || lua_gettop(p_state) <= p_args, LUA_ERRRUN);
	int pos = lua_gettop(p_state) - p_args;
	String::Shared name = p_handler.ascii();
	lua_getglobal(p_state, name.get_data());
	lua_insert(p_state, pos);
	int code;
	{
		ScriptCalls::Protected protected_call;
		report_origin_enter(p_state);
		code = lua_pcall(p_state, p_args, p_results, lua_isnil(p_state, pos) ? 0 : pos);
		report_origin_leave();
	}
	if (code != 0) {
		// Lua runs no message handler for a memory error, and ends a handler
		// that raises one of its own: nothing was printed then, and the text
		// Lua left ("not enough memory", "error in error handling") is all
		// that tells why the call ended.
		if (code == LUA_ERRMEM || code == LUA_ERRERR)
			print_unhandled_error(p_state);
		return code;
	}
	lua_remove(p_state, pos);
	return 0;
}

/* Stack guards */

LuaManager::retop::retop(lua_State *p_state, int p_pos) :
		ls(p_state) {
	if (p_pos == -10000)
		top = lua_gettop(ls);
	else if (p_pos >= 0)
		top = p_pos;
	else
		top = p_pos < lua_gettop(ls) - INT_MAX ? INT_MAX : lua_gettop(ls) - p_pos;
}

LuaManager::retop::~retop() {
	// Setting a top past the stack's end would write beyond it.
	int grow = top - lua_gettop(ls);
	FAIL_IF(grow > 0 && !lua_checkstack(ls, grow));
	lua_settop(ls, top);
}

static int ptop_count = 0;

LuaManager::ptop::ptop(lua_State *p_state) :
		id(++ptop_count), top(lua_gettop(p_state)), ls(p_state) {
}

LuaManager::ptop::~ptop() {
	FAIL_IF(top != lua_gettop(ls));
}

/* The state */

static const lua_CFunction library_openers[] = {
	luaopen_base, // also opens coroutine
	luaopen_table,
	luaopen_string,
	luaopen_math,
	luaopen_debug,
	luaopen_os,
	luaopen_io,
};

// The registry key under which an interpreter keeps its main thread.
static char main_thread_key;

// Records p_state, the main thread, in its registry.
static void record_main_thread(lua_State *p_state) {
	lua_pushlightuserdata(p_state, &main_thread_key);
	lua_pushthread(p_state);
	lua_rawset(p_state, LUA_REGISTRYINDEX);
}

lua_State *lua_main_thread(lua_State *p_state) {
	lua_pushlightuserdata(p_state, &main_thread_key);
	lua_rawget(p_state, LUA_REGISTRYINDEX);
	lua_State *main = lua_tothread(p_state, -1);
	lua_pop(p_state, 1);
	if (main)
		return main;
	// An interpreter made elsewhere: it is recorded once its main thread
	// comes by.
	bool is_main = lua_pushthread(p_state) == 1;
	lua_pop(p_state, 1);
	if (is_main)
		record_main_thread(p_state);
	return p_state;
}

// Runs protected (lua_cpcall), so a state that runs out of memory while it
// is being prepared is refused instead of ending the process.
static int prepare_state(lua_State *p_state) {
	// lua_cpcall runs this on the main thread.
	record_main_thread(p_state);
	// The script cache: weak values, falling back to the globals.
	lua_newtable(p_state);
	lua_newtable(p_state);
	lua_pushstring(p_state, "v");
	lua_setfield(p_state, -2, "__mode");
	lua_pushvalue(p_state, LUA_GLOBALSINDEX);
	lua_setfield(p_state, -2, "__index");
	lua_setmetatable(p_state, -2);
	lua_setfield(p_state, LUA_REGISTRYINDEX, ".script_cache");

	for (lua_CFunction opener : library_openers) {
		lua_pushcfunction(p_state, opener);
		lua_call(p_state, 0, 0);
	}
	report_origin_watch(p_state);

	if (register_script_api_func)
		register_script_api_func(p_state);
	return 0;
}

// A script subclass of an engine class: its overrides are Lua code, which
// may raise through the engine's calls of them.
static bool is_script_subclass(IAPI *p_object) {
	return dynamic_cast<ToluaBase *>(p_object) != nullptr;
}

lua_State *LuaManager::create_lua_state() {
	IAPI::script_subclass_func = is_script_subclass;
	lua_State *state = lua_new_pool_state();
	FAIL_IF_V(!state, nullptr);
	int code = lua_cpcall(state, prepare_state, nullptr);
	if (code != 0) {
		lua_close(state);
		FAIL_IF_V(code != 0, nullptr);
	}
	return state;
}

lua_State *LuaManager::get_lua_state() {
	if (!lua_state)
		lua_state = create_lua_state();
	return lua_state;
}

void LuaManager::load_args(int p_argc, char **p_argv, lua_State *p_state) {
	lua_State *state = p_state ? p_state : get_lua_state();
	FAIL_IF(!state);
	FAIL_IF(p_argc < 0);
	lua_createtable(state, p_argc, 0);
	for (int i = 0; i < p_argc; i++) {
		lua_pushstring(state, p_argv[i]);
		lua_rawseti(state, -2, i - 1);
	}
	lua_setglobal(state, "arg");
}

/* Loading and running scripts */

// Absolute paths ("/x", "C:/x", "C:\x") and paths with a three-letter scheme
// ("res://", "tex://") are used as they stand; anything else is a game
// resource. A longer scheme is not one: "script://a" becomes
// "res://script://a".
static String apply_path_rule(const String &p_path) {
	int len = p_path.length();
	if (len > 0 && p_path[0] == '/')
		return p_path;
	if (len > 2 && p_path[1] == ':' && (p_path[2] == '/' || p_path[2] == '\\'))
		return p_path;
	if (p_path.find("://") == 3)
		return p_path;
	return String("res://") + p_path;
}

namespace {

// Hands a file to lua_load in pieces of at most 256 bytes, so a script is
// never read whole into memory.
struct FileReader {
	FileAccess *file;
	char buffer[256];
};

} // namespace

static const char *read_file_piece(lua_State *p_state, void *p_data, size_t *r_size) {
	FileReader *reader = static_cast<FileReader *>(p_data);
	*r_size = 0;
	if (reader->file->eof_reached())
		return nullptr;
	unsigned int len = reader->file->get_len();
	unsigned int pos = reader->file->get_pos();
	if (pos >= len)
		return nullptr;
	unsigned int count = len - pos < sizeof(reader->buffer) ? len - pos : sizeof(reader->buffer);
	reader->file->get_buffer(reinterpret_cast<Uint8 *>(reader->buffer), int(count));
	*r_size = count;
	return reader->buffer;
}

Error LuaManager::run_chunk(lua_State *p_state, int p_status, int p_results, String &r_error, int p_env_index, bool p_keep_error) {
	if (p_status != 0) {
		r_error = lua_to_string(p_state, -1);
		String message = String("error loading: ") + r_error;
		REPORT(message.utf8().get_data());
		return ERR_FILE_UNRECOGNIZED; // the message stays on the stack
	}
	if (p_env_index != 0) {
		// lua_setfenv takes nothing but a table; anything else would corrupt
		// the chunk, which is dropped unrun instead.
		bool env_is_table = lua_istable(p_state, p_env_index);
		if (!env_is_table)
			lua_pop(p_state, 1);
		FAIL_IF_V(!env_is_table, ERR_INVALID_PARAMETER);
		lua_pushvalue(p_state, p_env_index);
		lua_setfenv(p_state, -2);
	}
	int code = lua_dbcall(p_state, 0, p_results);
	if (code != 0 && !p_keep_error)
		lua_error(p_state);
	return Error(code);
}

Error LuaManager::load_file(lua_State *p_state, const String &p_path, int p_results, String &r_error, int p_env_index, bool p_keep_error) {
	FAIL_IF_V(!p_state, ERR_INVALID_PARAMETER);
	String path = apply_path_rule(p_path);
	p_env_index = absolute_index(p_state, p_env_index);

	int status;
	{
		// The holder frees the file on every way out, a raised Lua error
		// included, and before the chunk runs.
		FileAccessHolder file;
		if (!file.get() || file.get()->open(path, FileAccess::READ) != OK) {
			printf("opening %s\n", path.ascii().get_data());
			REPORT("Unable to open file for read.");
			// The engine path alone does not tell the user where to look:
			// the file it stands for does.
			String tried = String("script file cannot be opened: ") + translate_os_path(path);
			REPORT(tried.utf8().get_data());
			r_error = String("Unable to open file ") + path;
			return ERR_FILE_CANT_OPEN;
		}

		String::Shared name = path.ascii();
		FileReader reader;
		reader.file = file.get();
		status = lua_load(p_state, read_file_piece, &reader, name.length() ? name.get_data() : "?");
	}
	return run_chunk(p_state, status, p_results, r_error, p_env_index, p_keep_error);
}

Error LuaManager::load_buffer(const DVector<Uint8> &p_buffer, lua_State *p_state, const String &p_chunk_name, int p_results, String &r_error, int p_env_index, bool p_keep_error) {
	FAIL_IF_V(!p_state, ERR_INVALID_PARAMETER);
	p_env_index = absolute_index(p_state, p_env_index);

	String::Shared name = p_chunk_name.ascii();
	int size = p_buffer.size();
	int status;
	if (size == 0) {
		status = luaL_loadbuffer(p_state, "", 0, name.get_data());
	} else {
		p_buffer.lock();
		const Uint8 *bytes = p_buffer.data();
		// A syntax error is caught inside luaL_loadbuffer, so the buffer is
		// always unlocked again.
		status = bytes ? luaL_loadbuffer(p_state, reinterpret_cast<const char *>(bytes), size_t(size), name.get_data()) : LUA_ERRMEM;
		p_buffer.unlock();
		if (!bytes)
			lua_pushstring(p_state, "buffer could not be locked");
	}
	return run_chunk(p_state, status, p_results, r_error, p_env_index, p_keep_error);
}

// The same rule as script_name in lua/globals.lua: a change to one is a
// change to both.
String script_require_name(const String &p_name) {
	int len = p_name.length();
	if ((len > 0 && p_name[0] == '/') || (len > 1 && p_name[1] == ':') || p_name.find("res://") == 0)
		return p_name;
	return String("res://") + p_name;
}

Error LuaManager::require(const String &p_path, String *r_error, bool *r_ran_to_end) {
	if (r_ran_to_end)
		*r_ran_to_end = false;
	FAIL_IF_V(!get_lua_state(), ERR_OUT_OF_MEMORY);
	retop saved(lua_state);

	lua_getglobal(lua_state, "require");
	FAIL_IF_V((lua_type(lua_state, (-1)) == 0), ERR_BUG);

	String::Shared name = p_path.ascii();
	lua_pushstring(lua_state, name.get_data());
	lua_pushboolean(lua_state, 0);
	int code = lua_dbcall(lua_state, 2, 2);
	if (code != 0) {
		// print_traceback returns nothing, so this is usually empty: the
		// traceback has been printed already.
		if (r_error)
			*r_error = lua_to_string(lua_state, -1);
		return FAILED;
	}

	// The script `require` caches a script exactly when it ran to its end.
	// It answers one that could not be loaded with the reason, as a string
	// it does not cache; one that raised at run time (its traceback printed
	// already) with an empty string; one the database does not hold with
	// nothing.
	int first = lua_gettop(lua_state) - 1;
	String::Shared cache_name = script_require_name(String(name.get_data())).ascii();
	lua_getglobal(lua_state, "_global_scripts");
	bool cached = false;
	if (lua_istable(lua_state, -1)) {
		lua_getfield(lua_state, -1, cache_name.get_data());
		cached = !lua_isnil(lua_state, -1);
	}
	if (r_ran_to_end)
		*r_ran_to_end = cached;
	if (!cached && lua_type(lua_state, first) == LUA_TSTRING && lua_objlen(lua_state, first) > 0) {
		if (r_error)
			*r_error = lua_to_string(lua_state, first);
		return FAILED;
	}
	return OK;
}

void LuaManager::finalize(lua_State *p_state, int p_index) {
	int top = lua_gettop(p_state);
	p_index = absolute_index(p_state, p_index);
	lua_getglobal(p_state, "class");
	lua_getfield(p_state, -1, "finalize");
	lua_pushvalue(p_state, p_index);
	lua_call(p_state, 1, 0);
	lua_settop(p_state, top);
}

/* The manager */

// The hook interrupt_script sets: a count hook, which runs before a Lua
// instruction, inside the function it stops (level 0, always a Lua one,
// whose line luaL_where's level 1 would miss).
static void interrupt_hook(lua_State *p_state, lua_Debug *) {
	lua_sethook(p_state, nullptr, 0, 0);
	StopRequest::interrupt_done();
	lua_Debug where;
	if (lua_getstack(p_state, 0, &where) && lua_getinfo(p_state, "Sl", &where) && where.currentline > 0)
		lua_pushfstring(p_state, "%s:%d: ", where.short_src, where.currentline);
	else
		lua_pushliteral(p_state, "");
	lua_pushliteral(p_state, "interrupted (Ctrl+C or SIGTERM)");
	lua_concat(p_state, 2);
	lua_error(p_state);
}

void LuaManager::interrupt_script() {
	lua_State *state = singleton ? singleton->lua_state : nullptr;
	if (state)
		lua_sethook(state, interrupt_hook, LUA_MASKCOUNT, 1);
}

LuaManager *LuaManager::get_singleton() {
	return singleton;
}

IAPIRef create_script_lua(const String &p_type, const Table<String, Variant> &p_params) {
	FAIL_IF_V(!MemoryPoolStatic::get_singleton(), IAPIRef());
	ScriptLua *script = pool_new(ScriptLua);
	FAIL_IF_V(!script, IAPIRef());
	IAPIRef ref(script);
	// A script no slot took is nobody else's.
	if (ref.is_null())
		pool_delete(script);
	return ref;
}

LuaManager::LuaManager() :
		load_mode(MODE_FILESYSTEM) {
	previous = singleton;
	singleton = this;
	// The registry is start-up's; a manager made without one (a tool, a
	// test) has no persistent types to register.
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	if (persist)
		persist->register_type("ScriptLua", create_script_lua, true, IAPI::MethodInfo());
}

LuaManager::~LuaManager() {
	if (singleton == this) {
		singleton = previous;
		return;
	}
	for (LuaManager *later = singleton; later; later = later->previous) {
		if (later->previous == this) {
			later->previous = previous;
			return;
		}
	}
}
