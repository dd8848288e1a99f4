// Points reports at the script behind them. A state watched here is looked
// at whenever a report is made on its thread: when a script of it is
// running, the report is followed by a line naming the innermost script
// frame's chunk and line ("  called from res://main.lua:42"), so a wrong
// value a script passes is traced to the line that passed it. Frames of the
// engine's built-in scripts (chunks named "tolua embedded: ...", such as the
// bootstrap's require) are passed over for the game script that called
// them, when there is one.
//
// A coroutine runs on a stack of its own, which its state's does not show:
// a watched state's coroutine.resume and coroutine.wrap note the coroutine
// while it runs, and a report made then names the coroutine's line, not the
// line that resumed it.
//
// Every state LuaManager::create_lua_state makes is watched, on the thread
// that made it, until lua_close finalizes it. Reports on other threads (the
// audio mixer, the resolver) never touch a state.
#pragma once

struct lua_State;

// Watches p_state from now until it is closed; inside a protected call (it
// makes a userdata), after the state's coroutine library is open. Installs
// the report hook on first use.
void report_origin_watch(lua_State *p_state);

// The line that would follow a report made now on this thread, written to
// r_text (at most p_size bytes, terminator included); false when no script
// of this thread is running.
bool report_script_origin(char *r_text, int p_size);

// The stack of p_state is the innermost script stack from now until the
// matching report_origin_leave: the engine notes each of its calls into a
// script so (lua_dbcall, an override's call), and the coroutine functions
// each resume. So a report made
// under an engine call that a coroutine made names the line of the script
// the engine called, and one made in the coroutine itself its own line.
// Calls nest: every enter is matched by one leave on the same thread.
void report_origin_enter(lua_State *p_state);
void report_origin_leave();

// The stack a call into a script made now from the engine belongs on: the
// coroutine of p_state's interpreter that runs innermost on this thread
// (the engine was called from it), else p_state itself. A call made on
// p_state while one of its coroutines runs would raise its error past the
// coroutine's resume, which cannot hand it on: Lua's resume takes any
// error that leaves the coroutine as the coroutine's own.
lua_State *report_origin_running_thread(lua_State *p_state);

// Notes p_state from construction to destruction, however the scope is left
// (a Lua error unwinds C++ frames): for an unprotected call into a script.
struct ReportOriginScope {
	explicit ReportOriginScope(lua_State *p_state) { report_origin_enter(p_state); }
	~ReportOriginScope() { report_origin_leave(); }
	ReportOriginScope(const ReportOriginScope &) = delete;
	ReportOriginScope &operator=(const ReportOriginScope &) = delete;
};
