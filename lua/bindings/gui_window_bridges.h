// The bridges of a root window that a script makes: its painter, its timer
// service and its skin. The toolkit keeps them as plain pointers for the
// window's whole life and hears of no end of theirs, so none of them may go
// before the window. A script easily lets one go first - a skin made as a
// local, which Lua collects while the window draws with it, or a clean-up
// that deletes the skin before the window - so every root window made from
// a script (GUI.Window(painter, timer, skin), new, new_local, and the same
// of GUI.Lua__Window) keeps its bridges:
//   - the script values of the three stay referenced while the window
//     lives, and Lua does not collect them;
//   - their destruction meanwhile - a script's delete (reported), or Lua
//     collecting them as the state closes - waits until the last window
//     using the object has gone; the script value lives until then too (a
//     script subclass of the timer still answers the window through it).
// A window's watch ends first thing in its destructor, which goes on using
// the bridges: what its end lets go is let go only once the outermost
// script_destroy has returned (script_release_gone_bridges).
#pragma once

struct lua_State;

// Wraps the constructors of GUI.Window and GUI.Lua__Window so that each
// root window they make keeps its bridges. Once, after every class is
// mapped.
void script_keep_window_bridges(lua_State *p_state);

// True when p_object is a bridge that a live window uses; p_destroy then
// runs once the last such window has gone, and the caller destroys nothing.
bool script_postpone_bridge_destruction(void *p_object, void (*p_destroy)(void *));

// Whether a live window uses p_object as a bridge.
bool script_bridge_in_use(const void *p_object);

// Lets go of what the windows that have gone kept: the script values, and
// the objects whose destruction waited for them.
void script_release_gone_bridges();
