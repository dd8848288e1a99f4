#include "lua/bindings/gui_window_bridges.h"

#include "gui/base/window.h"
#include "lua/bindings/binding_support.h"
#include "lua/lua_slot.h"
#include "os/memory.h"
#include "os/script_calls.h"
#include "types/gone_notice.h"
#include "types/signals/signals.h"

#include <lua.hpp>
#include <tolua++.h>

#include <vector>

namespace {

enum {
	BRIDGE_COUNT = 3, // painter, timer, skin: the constructor's arguments 2 to 4
};

// One bridge object and the live windows that use it. While `windows` is
// above 0, `destroy` (set by a destruction that had to wait) is what runs
// when it reaches 0.
struct BridgeUse {
	void *object;
	int windows;
	void (*destroy)(void *);
};

// What one root window keeps. Bound objects belong to the main thread, so
// plain lists serve every state.
class WindowBridges : public SignalTarget {
public:
	GoneWatch<GUI::Window> window;
	lua_State *state = nullptr; // whose values `values` holds
	LuaSlot values[BRIDGE_COUNT];
	void *objects[BRIDGE_COUNT] = {};

	void window_gone();

	WindowBridges() :
			window(nullptr, Method(this, &WindowBridges::window_gone)) {}
};

std::vector<BridgeUse> bridge_uses;
// Every window's, and those of the windows that have gone, whose bridges
// are let go at the next release.
std::vector<WindowBridges *> kept_bridges;
std::vector<WindowBridges *> gone_windows;

void forget(WindowBridges *p_bridges) {
	for (size_t i = 0; i < kept_bridges.size(); i++) {
		if (kept_bridges[i] == p_bridges) {
			kept_bridges[i] = kept_bridges.back();
			kept_bridges.pop_back();
			return;
		}
	}
}

BridgeUse *find_use(const void *p_object) {
	for (BridgeUse &use : bridge_uses) {
		if (use.object == p_object)
			return &use;
	}
	return nullptr;
}

void WindowBridges::window_gone() {
	gone_windows.push_back(this);
}

void keep_bridges(lua_State *p_state, GUI::Window *p_window) {
	WindowBridges *bridges = pool_new(WindowBridges);
	if (!bridges)
		return;
	bridges->state = p_state;
	kept_bridges.push_back(bridges);
	for (int i = 0; i < BRIDGE_COUNT; i++) {
		void *object = tolua_tousertype(p_state, 2 + i, nullptr);
		bridges->values[i].set(p_state, 2 + i);
		bridges->objects[i] = object;
		BridgeUse *use = find_use(object);
		if (use)
			use->windows++;
		else
			bridge_uses.push_back({ object, 1, nullptr });
	}
	bridges->window.set(p_window);
}

// A constructor of a window class, the original as upvalue 1: it runs with
// the arguments as given; a root window it made keeps its bridges.
int construct_keeping_bridges(lua_State *p_state) {
	int args = lua_gettop(p_state);
	lua_pushvalue(p_state, lua_upvalueindex(1));
	for (int i = 1; i <= args; i++)
		lua_pushvalue(p_state, i);
	lua_call(p_state, args, 1);
	tolua_Error error;
	bool root = args == 1 + BRIDGE_COUNT && tolua_isusertype(p_state, 2, "GUI::Painter", 0, &error) &&
			tolua_isusertype(p_state, 3, "GUI::Timer", 0, &error) && tolua_isusertype(p_state, 4, "GUI::Skin", 0, &error) &&
			tolua_isusertype(p_state, -1, "GUI::Window", 0, &error);
	if (root) {
		GUI::Window *window = static_cast<GUI::Window *>(tolua_tousertype(p_state, -1, nullptr));
		if (window && !window->get_parent())
			keep_bridges(p_state, window);
	}
	return 1;
}

struct WaitingDestruction {
	void *object;
	void (*destroy)(void *);
};

// The waiting destruction, as the script's own would have run, with the
// object's value (argument 1) at hand: the value dies with the object.
int destroy_waiting(lua_State *p_state) {
	const WaitingDestruction *waiting = static_cast<const WaitingDestruction *>(lua_touserdata(p_state, 2));
	script_destroy(p_state, waiting->object, waiting->destroy);
	return 0;
}

// Lets go of p_bridges' references and uses. A use that ends destroys its
// object when a destruction waits for it and p_destroy_waiting says so.
void let_go(WindowBridges *p_bridges, bool p_destroy_waiting) {
	for (int i = 0; i < BRIDGE_COUNT; i++) {
		LuaSlot &value = p_bridges->values[i];
		BridgeUse *use = find_use(p_bridges->objects[i]);
		if (use && --use->windows == 0) {
			WaitingDestruction waiting = { use->object, use->destroy };
			*use = bridge_uses.back();
			bridge_uses.pop_back();
			lua_State *state = value.get_state();
			if (waiting.destroy && p_destroy_waiting && state) {
				lua_pushcfunction(state, destroy_waiting);
				value.push();
				lua_pushlightuserdata(state, &waiting);
				ScriptCalls::Protected protected_call;
				if (lua_pcall(state, 2, 0, 0) != 0)
					lua_pop(state, 1);
			}
		}
		value.release();
	}
	forget(p_bridges);
	pool_delete(p_bridges);
}

// The collector of the state's sentinel, made before any script value and
// so finalized after all of them as the state closes. The windows still
// alive then were never freed: they keep their bridges, which stay as they
// are, and only the records of the closing state go.
int end_of_state(lua_State *p_state) {
	script_destroy_postponed_windows();
	script_release_gone_bridges();
	for (size_t i = kept_bridges.size(); i-- > 0;) {
		if (i < kept_bridges.size() && kept_bridges[i]->state == p_state)
			let_go(kept_bridges[i], false);
	}
	return 0;
}

} // namespace

void script_keep_window_bridges(lua_State *p_state) {
	lua_newuserdata(p_state, 1);
	lua_newtable(p_state);
	lua_pushcfunction(p_state, end_of_state);
	lua_setfield(p_state, -2, "__gc");
	lua_setmetatable(p_state, -2);
	lua_pushlightuserdata(p_state, (void *)&end_of_state);
	lua_insert(p_state, -2);
	lua_rawset(p_state, LUA_REGISTRYINDEX);

	static const char *const classes[] = { "GUI::Window", "GUI::Lua__Window" };
	static const char *const constructors[] = { "new", "new_local", ".call" };
	for (const char *name : classes) {
		luaL_getmetatable(p_state, name);
		if (!lua_istable(p_state, -1)) {
			lua_pop(p_state, 1);
			continue;
		}
		for (const char *constructor : constructors) {
			lua_pushstring(p_state, constructor);
			lua_rawget(p_state, -2);
			if (!lua_isfunction(p_state, -1)) {
				lua_pop(p_state, 1);
				continue;
			}
			lua_pushcclosure(p_state, construct_keeping_bridges, 1);
			lua_pushstring(p_state, constructor);
			lua_insert(p_state, -2);
			lua_rawset(p_state, -3);
		}
		lua_pop(p_state, 1);
	}
}

bool script_postpone_bridge_destruction(void *p_object, void (*p_destroy)(void *)) {
	BridgeUse *use = find_use(p_object);
	if (!use)
		return false;
	use->destroy = p_destroy;
	return true;
}

bool script_bridge_in_use(const void *p_object) {
	return find_use(p_object) != nullptr;
}

void script_release_gone_bridges() {
	// A destruction below may end more windows: the list is read again.
	while (!gone_windows.empty()) {
		WindowBridges *bridges = gone_windows.back();
		gone_windows.pop_back();
		let_go(bridges, true);
	}
}
