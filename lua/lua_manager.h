// The process's one Lua 5.1 interpreter and the engine's way into it.
//
// LuaManager makes the interpreter state on first need, with every Lua
// allocation a block of the static pool, opens the standard libraries the
// engine offers (not the package library: scripts load through the script
// `require`), has the script interface registered, publishes the program's
// arguments as `arg` and loads and runs script files and buffers. `main`
// keeps one on its stack; the main script, frame loop included, runs inside
// its require().
//
// Every call from engine code into a script that must not break the engine
// goes through lua_dbcall, a protected call whose message handler is a named
// global ("print_traceback" prints the error with a traceback).
//
// Lua is linked in its C++ build: a Lua error is a C++ exception that unwinds
// engine frames (running their destructors) up to the innermost protected
// call. So no engine code catches everything, and nothing that can raise a
// Lua error runs in a destructor or a noexcept function. There is no panic
// function: an error outside every protected call ends the process.
//
// The state belongs to the main thread and is never closed.
#pragma once

#include "lua/lua_iapi_factory.h"
#include "types/dvector.h"
#include "types/iapi/iapi.h"
#include "types/table.h"
#include "types/string/rstring.h"
#include "types/typedefs.h"

struct lua_State;

// Calls the function that sits below the top p_args values, protected, with
// the global named p_handler as message handler (none when that global is
// nil). On success returns 0 and leaves only the results where the function
// stood. On failure returns lua_pcall's code and leaves the handler and the
// error value (the handler's result) on the stack: every caller restores its
// own top.
int lua_dbcall(lua_State *p_state, int p_args, int p_results, const String &p_handler = "print_traceback");

// The main thread of p_state's interpreter, for whatever keeps a state past
// the call that handed it over (a signal's slot, an object's Lua instance, a
// script type's constructor): a call that reaches the engine from a
// coroutine hands over the coroutine's thread, which ends with the
// coroutine and is collected with it, and on whose suspended stack no later
// call may run. p_state itself when it is the main thread, or when its
// interpreter was not made by create_lua_state and has not yet been seen
// from its main thread.
lua_State *lua_main_thread(lua_State *p_state);

// The instance function of the persistent type "ScriptLua" (a script
// resource): a new, empty script object, or a null handle when none can be
// made.
IAPIRef create_script_lua(const String &p_type, const Table<String, Variant> &p_params);

// The name the script `require` loads and caches a script under: p_name
// itself when it is absolute ("/x", "C:x") or a resource path already,
// else p_name below "res://".
String script_require_name(const String &p_name);

class LuaManager {
	static LuaManager *singleton;
	// The manager that was the singleton when this one was made: the chain
	// a manager leaves when it goes (scripts can make and drop managers).
	LuaManager *previous = nullptr;

	lua_State *lua_state = nullptr; // made on first need, never closed
	// Script-defined object types; its registrations end with the manager.
	LuaIAPIFactory iapi_factory;
	int load_mode;

	// Runs a chunk that lua_load left (status p_status) on the stack: the
	// common tail of load_file and load_buffer.
	static Error run_chunk(lua_State *p_state, int p_status, int p_results, String &r_error, int p_env_index, bool p_keep_error);

public:
	// Read by the script `require`; the manager only stores it.
	enum LoadMode {
		MODE_FILESYSTEM = 0,
		MODE_DATABASE = 1,
		MODE_FILESYSTEM_DATABASE = 2,
	};

	// Sets the stack top back, when it goes out of scope, to the value it
	// saved: the top at construction (p_pos -10000), p_pos itself (p_pos 0
	// or more), or the top at construction minus p_pos (p_pos below 0: the
	// guard then keeps -p_pos values more than the stack holds now). A top
	// the stack cannot grow to (a guard a script made, say) is reported and
	// the stack left as it is.
	struct retop {
		int top;
		lua_State *ls;

		retop(lua_State *p_state, int p_pos = -10000);
		~retop();
	};

	// Reports, when it goes out of scope, a stack top that is not the one it
	// saved at construction; it changes nothing. Ids count the guards made
	// in the process, from 1.
	struct ptop {
		int id;
		int top;
		lua_State *ls;

		ptop(lua_State *p_state);
		~ptop();
	};

	// The manager made last of those still alive: each constructor makes its
	// manager the singleton, and a destroyed one hands the place back to the
	// manager made before it, so the singleton never names a destroyed one.
	static LuaManager *get_singleton();

	void set_load_mode(int p_mode) { load_mode = p_mode; }
	int get_load_mode() const { return load_mode; }

	// A new, fully prepared state (libraries open, script interface
	// registered), or null when Lua cannot get its first blocks. The
	// manager keeps none of the states made here.
	static lua_State *create_lua_state();
	// The manager's own state, made on the first call.
	lua_State *get_lua_state();

	// Sets the global `arg`: argv[0] at index -1, argv[1] at 0, and so on.
	// A null state means the manager's own one.
	void load_args(int p_argc, char **p_argv, lua_State *p_state = nullptr);

	// Loads the script file at p_path and runs it with no arguments,
	// keeping p_results results (-1: all) on the stack. A path that is not
	// absolute ("/x", "C:/x", "C:\x") and has no scheme of three letters
	// ("res://", "tex://") is taken below "res://". With p_env_index not 0,
	// the table at that stack index becomes the chunk's globals.
	//
	// Returns ERR_FILE_CANT_OPEN or ERR_FILE_UNRECOGNIZED (compile error,
	// its message in r_error and left on the stack) when nothing ran;
	// otherwise the run's own code: 0, or a lua_pcall code after the
	// traceback has been printed. With p_keep_error false a failed run is
	// raised again into the caller's Lua context instead of returning.
	Error load_file(lua_State *p_state, const String &p_path, int p_results, String &r_error, int p_env_index = 0, bool p_keep_error = true);
	// The same over bytes in memory, named p_chunk_name in Lua's messages;
	// no path rule applies.
	Error load_buffer(const DVector<Uint8> &p_buffer, lua_State *p_state, const String &p_chunk_name, int p_results, String &r_error, int p_env_index = 0, bool p_keep_error = true);

	// Runs the script `require` on p_path in the manager's state: how
	// `main` starts the main script. Returns OK when the script was found,
	// compiled and ran, and also when it raised at run time (its traceback
	// has been printed by then). Returns FAILED with the reason in
	// *r_error when it could not be loaded, or when the call itself failed;
	// ERR_BUG when no `require` exists. *r_ran_to_end, when given, tells
	// whether the script ran to its end: false after a run-time error, and
	// whenever the script was not run.
	Error require(const String &p_path, String *r_error, bool *r_ran_to_end = nullptr);

	// Calls the script function class.finalize on the value at p_index,
	// unprotected.
	static void finalize(lua_State *p_state, int p_index);

	// Stops the singleton's script (Ctrl+C or SIGTERM, when the script does
	// not give the frame loop back): its next Lua instruction outside a
	// coroutine raises "interrupted (Ctrl+C or SIGTERM)", with the position
	// of the line it stood at, and the hook that raises takes itself off
	// first and tells StopRequest. Only sets the state's hook (Lua allows
	// that from a signal handler): safe in one. A script's own debug hook
	// is replaced.
	static void interrupt_script();

	// Becomes the singleton and, when the object registry exists, registers
	// the shared persistent type "ScriptLua".
	LuaManager();
	~LuaManager();
};
