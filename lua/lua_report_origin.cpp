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

void report_origin_watch(lua_State *p_state) {
	report_origin_func = report_script_origin;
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

bool report_script_origin(char *r_text, int p_size) {
	if (p_size <= 0)
		return false;
	// The newest state first: a script of one state that runs another
	// state's script has the other's frames innermost.
	for (int i = watched_count - 1; i >= 0; i--) {
		lua_State *state = watched_states[i];
		// The innermost frame of the game's scripts: a report made inside
		// the engine's own scripts (a require of a file that is not there)
		// names the game's line that called them. Only when no game script
		// is on the stack does an engine script's line stand.
		lua_Debug frame;
		lua_Debug innermost;
		bool found = false;
		for (int level = 0; lua_getstack(state, level, &frame); level++) {
			if (!lua_getinfo(state, "Sl", &frame) || frame.currentline <= 0)
				continue; // a C function or a tail call: no line of its own
			if (!is_embedded(frame)) {
				innermost = frame;
				found = true;
				break;
			}
			if (!found) {
				innermost = frame;
				found = true;
			}
		}
		if (found) {
			snprintf(r_text, size_t(p_size), "  called from %s:%d", chunk_name(innermost), innermost.currentline);
			return true;
		}
	}
	return false;
}
