#include "lua/lua_report_origin.h"

#include <cstdio>
#include <cstring>

#include "types/typedefs.h"

#include <lua.hpp>

// This thread's watched states, oldest first. A fixed table: the hook runs
// inside reports and allocates nothing. A state made when it is full goes
// unwatched; its reports just lack the script line.
enum { WATCHED_STATES_MAX = 32 };
static thread_local lua_State *watched_states[WATCHED_STATES_MAX];
static thread_local int watched_count = 0;

// The watch's collector, run by lua_close (or never, for a state that
// lives as long as the process).
static int end_origin_watch(lua_State *p_state) {
	lua_State *state = *static_cast<lua_State **>(lua_touserdata(p_state, 1));
	for (int i = 0; i < watched_count; i++) {
		if (watched_states[i] != state)
			continue;
		memmove(&watched_states[i], &watched_states[i + 1], sizeof(lua_State *) * size_t(watched_count - i - 1));
		watched_count--;
		break;
	}
	return 0;
}

// The stacks this thread's scripts were entered on, outermost first: the
// coroutines being resumed and the states the engine calls into. A fixed
// table, as above; a stack entered deeper than it holds is not noted, and a
// report made on it names the line of the innermost one noted.
enum { RUNNING_STACKS_MAX = 64 };
static thread_local lua_State *running_stacks[RUNNING_STACKS_MAX];
static thread_local int running_depth = 0; // may pass the table's size

void report_origin_enter(lua_State *p_state) {
	if (running_depth < RUNNING_STACKS_MAX)
		running_stacks[running_depth] = p_state;
	running_depth++;
}

void report_origin_leave() {
	if (running_depth > 0)
		running_depth--;
}

lua_State *report_origin_running_thread(lua_State *p_state) {
	// A stack entered deeper than the table holds is not known: p_state, as
	// before the table was full.
	if (running_depth == 0 || running_depth > RUNNING_STACKS_MAX)
		return p_state;
	lua_State *innermost = running_stacks[running_depth - 1];
	if (innermost == p_state || lua_status(innermost) != 0)
		return p_state;
	// Threads of one interpreter share its registry.
	lua_pushvalue(p_state, LUA_REGISTRYINDEX);
	const void *registry = lua_topointer(p_state, -1);
	lua_pop(p_state, 1);
	if (!lua_checkstack(innermost, 1))
		return p_state;
	lua_pushvalue(innermost, LUA_REGISTRYINDEX);
	bool same = lua_topointer(innermost, -1) == registry;
	lua_pop(innermost, 1);
	return same ? innermost : p_state;
}

// Runs Lua's own resume (the function below p_args arguments at the top)
// with p_thread noted as running. Lua's resume raises only for a bad first
// argument, which the callers check before: whatever the coroutine does
// comes back as a result, so the note is always taken off again.
static void resume_noted(lua_State *p_state, lua_State *p_thread, int p_args) {
	report_origin_enter(p_thread);
	int code = lua_pcall(p_state, p_args, LUA_MULTRET, 0);
	report_origin_leave();
	if (code != 0)
		lua_error(p_state); // out of memory before the coroutine ran
}

// coroutine.resume: upvalue 1 is Lua's own.
static int resume_coroutine(lua_State *p_state) {
	lua_State *thread = lua_tothread(p_state, 1);
	luaL_argcheck(p_state, thread, 1, "coroutine expected");
	luaL_checkstack(p_state, 1, "too many arguments to resume");
	int args = lua_gettop(p_state);
	lua_pushvalue(p_state, lua_upvalueindex(1));
	lua_insert(p_state, 1);
	resume_noted(p_state, thread, args);
	return lua_gettop(p_state);
}

// The function coroutine.wrap gives: upvalue 1 is its coroutine, 2 Lua's
// own resume. As Lua's own, it raises the coroutine's error again, a text
// with the caller's position put before it.
static int call_wrapped_coroutine(lua_State *p_state) {
	luaL_checkstack(p_state, 2, "too many arguments to resume");
	int args = lua_gettop(p_state);
	lua_pushvalue(p_state, lua_upvalueindex(2));
	lua_insert(p_state, 1);
	lua_pushvalue(p_state, lua_upvalueindex(1));
	lua_insert(p_state, 2);
	resume_noted(p_state, lua_tothread(p_state, 2), args + 1);
	if (!lua_toboolean(p_state, 1)) {
		if (lua_isstring(p_state, -1)) {
			luaL_where(p_state, 1);
			lua_insert(p_state, -2);
			lua_concat(p_state, 2);
		}
		lua_error(p_state);
	}
	lua_remove(p_state, 1);
	return lua_gettop(p_state);
}

// coroutine.wrap: upvalue 1 is Lua's own coroutine.create, 2 its resume.
static int wrap_coroutine(lua_State *p_state) {
	luaL_argcheck(p_state, lua_isfunction(p_state, 1) && !lua_iscfunction(p_state, 1), 1, "Lua function expected");
	lua_settop(p_state, 1);
	lua_pushvalue(p_state, lua_upvalueindex(1));
	lua_insert(p_state, 1);
	lua_call(p_state, 1, 1);
	lua_pushvalue(p_state, lua_upvalueindex(2));
	lua_pushcclosure(p_state, call_wrapped_coroutine, 2);
	return 1;
}

// Replaces coroutine.resume and coroutine.wrap of p_state by the ones above,
// when its coroutine library is open.
static void note_running_coroutines(lua_State *p_state) {
	lua_getglobal(p_state, "coroutine");
	if (!lua_istable(p_state, -1)) {
		lua_pop(p_state, 1);
		return;
	}
	lua_getfield(p_state, -1, "resume");
	if (lua_iscfunction(p_state, -1)) {
		lua_pushvalue(p_state, -1);
		lua_pushcclosure(p_state, resume_coroutine, 1);
		lua_setfield(p_state, -3, "resume");
		lua_getfield(p_state, -2, "create");
		lua_insert(p_state, -2);
		lua_pushcclosure(p_state, wrap_coroutine, 2);
		lua_setfield(p_state, -2, "wrap");
		lua_pop(p_state, 1);
		return;
	}
	lua_pop(p_state, 2);
}

void report_origin_watch(lua_State *p_state) {
	report_origin_func = report_script_origin;
	note_running_coroutines(p_state);
	if (watched_count == WATCHED_STATES_MAX)
		return;
	lua_State **watch = static_cast<lua_State **>(lua_newuserdata(p_state, sizeof(lua_State *)));
	*watch = p_state;
	lua_newtable(p_state);
	lua_pushcfunction(p_state, end_origin_watch);
	lua_setfield(p_state, -2, "__gc");
	lua_setmetatable(p_state, -2);
	// Kept by the registry, so only lua_close collects it.
	lua_pushlightuserdata(p_state, reinterpret_cast<void *>(&end_origin_watch));
	lua_insert(p_state, -2);
	lua_rawset(p_state, LUA_REGISTRYINDEX);
	watched_states[watched_count++] = p_state;
}

// The chunk name as Lua keeps it: "@" and "=" mark names rather than code,
// and the engine names its chunks by path without either. A chunk that is
// its own code (several lines) is named as Lua's messages name it.
static const char *chunk_name(const lua_Debug &p_frame) {
	const char *source = p_frame.source;
	if (!source)
		return p_frame.short_src;
	if (source[0] == '@' || source[0] == '=')
		return source + 1;
	return strchr(source, '\n') ? p_frame.short_src : source;
}

// The engine's own scripts, built into it (the class model, the bootstrap
// script): their chunks are named so when they are run.
static bool is_embedded(const lua_Debug &p_frame) {
	static const char prefix[] = "tolua embedded: ";
	return p_frame.source && strncmp(p_frame.source, prefix, sizeof(prefix) - 1) == 0;
}

// The innermost frame of p_state's running functions that has a line,
// preferring the game's scripts: a report made inside the engine's own
// scripts (a require of a file that is not there) names the game's line
// that called them. 2 when a game script's frame was found, 1 when only an
// engine script's, 0 when none.
static int innermost_frame(lua_State *p_state, lua_Debug &r_frame) {
	lua_Debug frame;
	int found = 0;
	for (int level = 0; lua_getstack(p_state, level, &frame); level++) {
		if (!lua_getinfo(p_state, "Sl", &frame) || frame.currentline <= 0)
			continue; // a C function or a tail call: no line of its own
		if (!is_embedded(frame)) {
			r_frame = frame;
			return 2;
		}
		if (!found) {
			r_frame = frame;
			found = 1;
		}
	}
	return found;
}

bool report_script_origin(char *r_text, int p_size) {
	if (p_size <= 0)
		return false;
	// Innermost first: the stacks entered, newest first (a state's own stack
	// only reaches the resume that runs a coroutine), then the states, the
	// newest first (a script of one state that runs another state's script
	// has the other's frames innermost). An engine script's line stands only
	// when no game script is on any of them.
	lua_Debug innermost;
	bool found = false;
	int noted = running_depth < RUNNING_STACKS_MAX ? running_depth : int(RUNNING_STACKS_MAX);
	for (int i = noted + watched_count - 1; i >= 0; i--) {
		lua_State *state = i >= watched_count ? running_stacks[i - watched_count] : watched_states[i];
		lua_Debug frame;
		int kind = innermost_frame(state, frame);
		if (kind == 2 || (kind == 1 && !found)) {
			innermost = frame;
			found = true;
		}
		if (kind == 2)
			break;
	}
	if (!found)
		return false;
	snprintf(r_text, size_t(p_size), "  called from %s:%d", chunk_name(innermost), innermost.currentline);
	return true;
}
