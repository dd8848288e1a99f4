// Points reports at the script behind them. A state watched here is looked
// at whenever a report is made on its thread: when a script of it is
// running, the report is followed by a line naming the innermost script
// frame's chunk and line ("  called from res://main.lua:42"), so a wrong
// value a script passes is traced to the line that passed it. Frames of the
// engine's built-in scripts (chunks named "tolua embedded: ...", such as the
// bootstrap's require) are passed over for the game script that called
// them, when there is one.
//
// Every state LuaManager::create_lua_state makes is watched, on the thread
// that made it, until lua_close finalizes it. Reports on other threads (the
// audio mixer, the resolver) never touch a state.
#pragma once

struct lua_State;

// Watches p_state from now until it is closed; inside a protected call (it
// makes a userdata). Installs the report hook on first use.
void report_origin_watch(lua_State *p_state);

// The line that would follow a report made now on this thread, written to
// r_text (at most p_size bytes, terminator included); false when no script
// of this thread is running.
bool report_script_origin(char *r_text, int p_size);
