// The hand-written script functions as readers of script values: each input
// picks one function and the values it is called with (numbers NaN,
// infinite, beyond 64 bits and at the edges of 32 bits included, text,
// tables, functions, threads, full and light userdata of engine and foreign
// types, a buffer of Lua source to load
// and run).
//
// Whatever the values, a call answers or raises a Lua error into its
// protected call, without a crash or undefined behaviour; once the state is
// closed every static pool block it used is back.
//
// Input: one byte naming the function, one byte n, then values, each a kind
// byte and its payload (see push_value), up to MAX_ARGUMENTS of them; the
// last n bytes are Lua source, which the buffer and the scratch file hold.
#include <cmath>
#include <cstring>
#include <string>

#include "fileio/iapi_data.h"
#include "lua/bindings/script_interface.h"
#include "lua/lua_manager.h"
#include "lua/lua_variant.h"
#include "lua/script_api.h"
#include "lua/script_functions.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/lua_input.h"
#include "types/dvector.h"
#include "types/signals/signals.h"

#include <lua.hpp>
#include <tolua++.h>

namespace {

enum { MAX_ARGUMENTS = 8 };

const lua_CFunction functions[] = {
	IAPI_call, IAPI_call_changed_signal, bw_and, bw_or, LuaManager_load_file, LuaManager_load_buffer,
	variant_tostring, global_disconnect_signal, get_registry, take_ref, use_ref
};
const int FUNCTION_COUNT = int(sizeof(functions) / sizeof(functions[0]));

// What the values may point at, alive for one input.
struct Stage {
	Signal<Method1<int>> signal;
	IAPIData object;
	DVector<Uint8> buffer;
	String source_path; // the scratch file load_file is given
	int which = 0; // index into functions
};

int light_target = 0;

// A chunk that runs longer than this many instructions is stopped: Lua
// source in an input may loop for ever.
void stop_long_runs(lua_State *p_state, lua_Debug *p_debug) {
	luaL_error(p_state, "instruction limit");
}

void push_value(lua_State *p_state, InputReader &p_input, Stage &p_stage, bool p_is_path) {
	int kind = p_input.get_u8() % 16;
	if (push_scalar(p_state, p_input, kind))
		return;
	switch (kind) {
		case 4: {
			std::string text = p_input.get_bytes(p_input.get_u8() % 32);
			// Paths name the scratch file only: an input never opens
			// anything else.
			if (p_is_path)
				lua_pushstring(p_state, p_stage.source_path.utf8().get_data());
			else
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
		case 6: // a table that holds itself
			lua_newtable(p_state);
			lua_pushvalue(p_state, -1);
			lua_rawseti(p_state, -2, 1);
			break;
		case 7:
			tolua_pushusertype(p_state, &p_stage.signal, "Signal<Method1<int> >");
			break;
		case 8:
			tolua_pushusertype(p_state, &p_stage.object, "IAPI");
			break;
		case 9:
			tolua_pushusertype(p_state, LuaManager::get_singleton(), "LuaManager");
			break;
		case 10:
			tolua_pushusertype(p_state, &p_stage.buffer, "DVector<Uint8>");
			break;
		case 11:
			lua_getglobal(p_state, "print");
			break;
		case 12:
			lua_newthread(p_state);
			break;
		case 13: {
			Variant numbers(Variant::INT_ARRAY, 2);
			push_variant(p_input.get_u8() & 1 ? numbers : Variant(Vector3(1, 2, 3)), p_state);
		} break;
		case 14: // a userdata of no registered type
			memset(lua_newuserdata(p_state, sizeof(void *)), 0xA5, sizeof(void *));
			break;
		default:
			lua_pushlightuserdata(p_state, &light_target);
			break;
	}
}

int call_function(lua_State *p_state) {
	InputReader &input = *static_cast<InputReader *>(lua_touserdata(p_state, 1));
	Stage &stage = *static_cast<Stage *>(lua_touserdata(p_state, 2));
	lua_settop(p_state, 0);
	int which = stage.which;
	lua_pushcfunction(p_state, functions[which]);
	int count = 0;
	while (!input.is_done() && count < MAX_ARGUMENTS) {
		// load_file's second argument (after self) is its path.
		push_value(p_state, input, stage, functions[which] == LuaManager_load_file && count == 1);
		count++;
	}
	lua_call(p_state, count, LUA_MULTRET);
	return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	register_script_api_func = register_script_api; // every state gets the interface
	static LuaManager manager; // the singleton load_file runs through
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	if (p_size < 2)
		return 0;
	size_t source_size = p_data[1] < p_size - 2 ? p_data[1] : p_size - 2;
	const uint8_t *source = p_data + p_size - source_size;
	InputReader input(p_data + 2, p_size - 2 - source_size);
	{
		Stage stage;
		stage.which = p_data[0] % FUNCTION_COUNT;
		lua_State *state = LuaManager::create_lua_state();
		FUZZ_CHECK(state);
		// Source from an input runs with nothing that reaches outside the
		// state (no files, no processes, no console) and cannot lift the
		// instruction limit; print_traceback keeps debug.traceback.
		FUZZ_CHECK(luaL_dostring(state, "local loaded = debug.getregistry()._LOADED\n"
										"for _, name in ipairs({ 'os', 'io' }) do\n"
										"	_G[name] = nil\n"
										"	if loaded then loaded[name] = nil end\n"
										"end\n"
										"debug.sethook, debug.debug = nil, nil\n"
										"dofile, loadfile, require = nil, nil, nil\n")
				== 0);
		lua_sethook(state, stop_long_runs, LUA_MASKCOUNT, 100000);

		stage.buffer.resize(int(source_size));
		for (size_t i = 0; i < source_size; i++)
			stage.buffer.set(int(i), source[i]);
		stage.source_path = write_scratch_file("chunk.lua", source, source_size);

		// The calls print (take_ref, tracebacks): libFuzzer's -close_fd_mask
		// quiets them.
		int top = lua_gettop(state);
		lua_pushcfunction(state, call_function);
		lua_pushlightuserdata(state, &input);
		lua_pushlightuserdata(state, &stage);
		int status = lua_pcall(state, 2, 0, 0);
		FUZZ_CHECK(lua_gettop(state) == top + (status ? 1 : 0));
		lua_settop(state, top);
		stage.signal.call(1);
		lua_close(state);
	}
	return 0;
}
