#include "lua/bindings/gui_window_bridges.h"

#include "gui/base/window.h"
#include "lua/bindings/binding_support.h"
#include "lua/lua_manager.h"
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
	bridges->state = lua_main_thread(p_state);
	kept_bridges.push_back(bridges);
	for (int i = 0; i < BRIDGE_COUNT; i++) {
		void *object = tolua_tousertype(p_state, 2 + i, nullptr);
		if (!object)
			continue; // no timer service: nothing to keep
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

// After a window constructor ran (its result on top, its arguments below):
// a root window it made keeps its bridges. Answers 1, the window.
int keep_made_window_bridges(lua_State *p_state, int p_args) {
	// By its absolute index: tolua++'s check of a derived class (a
	// Lua__Window) pushes before it reads the value again.
	int made = lua_gettop(p_state);
	tolua_Error error;
	bool root = p_args == 1 + BRIDGE_COUNT && tolua_isusertype(p_state, 2, "GUI::Painter", 0, &error) &&
			tolua_isusertype(p_state, 3, "GUI::Timer", 0, &error) && tolua_isusertype(p_state, 4, "GUI::Skin", 0, &error) &&
			tolua_isusertype(p_state, made, "GUI::Window", 0, &error);
	if (root) {
		GUI::Window *window = static_cast<GUI::Window *>(tolua_tousertype(p_state, made, nullptr));
		if (window && !window->get_parent())
			keep_bridges(p_state, window);
	}
	return 1;
}

// The constructors wrapped: new, new_local and .call of GUI.Window and of
// GUI.Lua__Window.
const char *const WRAPPED_CLASSES[] = { "GUI::Window", "GUI::Lua__Window" };
const char *const WRAPPED_CONSTRUCTORS[] = { "new", "new_local", ".call" };
constexpr int WRAPPED_COUNT = 6;
static_assert(WRAPPED_COUNT == sizeof(WRAPPED_CLASSES) / sizeof(*WRAPPED_CLASSES) * sizeof(WRAPPED_CONSTRUCTORS) / sizeof(*WRAPPED_CONSTRUCTORS), "one wrapper per class and constructor");

// The original of each, a generated C function, the same in every state.
lua_CFunction original_constructors[WRAPPED_COUNT];

// The wrapper of constructor p_which, itself a C function without upvalues,
// runs the original on its own frame, and the wrapper runs on the frame of
// its caller where one runs such a function so (a class's __call, see
// script_class_index.cpp). So the original's argument errors carry the
// script's position, luaL_where's level 1: one frame more and that level
// would be a C function, which has none.
template <int p_which>
int construct_keeping_bridges(lua_State *p_state) {
	int args = lua_gettop(p_state);
	if (!lua_checkstack(p_state, LUA_MINSTACK))
		luaL_error(p_state, "stack overflow");
	if (original_constructors[p_which](p_state) < 1)
		lua_pushnil(p_state);
	return keep_made_window_bridges(p_state, args);
}

const lua_CFunction WRAPPERS[WRAPPED_COUNT] = {
	construct_keeping_bridges<0>,
	construct_keeping_bridges<1>,
	construct_keeping_bridges<2>,
	construct_keeping_bridges<3>,
	construct_keeping_bridges<4>,
	construct_keeping_bridges<5>,
};

// The same for a constructor of another kind (a Lua function, a closure),
// upvalue 1, called through lua_call.
int construct_through_call_keeping_bridges(lua_State *p_state) {
	int args = lua_gettop(p_state);
	lua_pushvalue(p_state, lua_upvalueindex(1));
	for (int i = 1; i <= args; i++)
		lua_pushvalue(p_state, i);
	lua_call(p_state, args, 1);
	return keep_made_window_bridges(p_state, args);
}

// The function at the top replaced by its wrapper number p_which.
void wrap_constructor(lua_State *p_state, int p_which) {
	lua_CFunction original = lua_tocfunction(p_state, -1);
	bool plain = original && !lua_getupvalue(p_state, -1, 1);
	if (!plain && original)
		lua_pop(p_state, 1); // the upvalue
	if (original == WRAPPERS[p_which])
		return; // wrapped already
	if (plain && (!original_constructors[p_which] || original_constructors[p_which] == original)) {
		original_constructors[p_which] = original;
		lua_pop(p_state, 1);
		lua_pushcfunction(p_state, WRAPPERS[p_which]);
		return;
	}
	lua_pushcclosure(p_state, construct_through_call_keeping_bridges, 1);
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

	int which = 0;
	for (const char *name : WRAPPED_CLASSES) {
		luaL_getmetatable(p_state, name);
		for (const char *constructor : WRAPPED_CONSTRUCTORS) {
			if (!lua_istable(p_state, -1)) {
				which++;
				continue;
			}
			lua_pushstring(p_state, constructor);
			lua_rawget(p_state, -2);
			if (!lua_isfunction(p_state, -1)) {
				lua_pop(p_state, 1);
				which++;
				continue;
			}
			wrap_constructor(p_state, which++);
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
