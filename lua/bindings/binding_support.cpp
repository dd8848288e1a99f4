#include "lua/bindings/binding_support.h"

#include "lua/bindings/gui_window_bridges.h"
#include "audio/audio_server.h"
#include "fileio/iapi_db.h"
#include "game/map_floor.h"
#include "gui/base/frame.h"
#include "gui/base/window.h"
#include "gui/widgets/range.h"
#include "lua/lua_iapi_factory.h"
#include "main/main.h"
#include "os/file_access.h"
#include "os/script_calls.h"
#include "physics/physics.h"
#include "physics/static_body.h"
#include "render/renderer.h"
#include "render/spatial_indexer.h"
#include "scene/main/scene_main_loop.h"
#include "types/iapi/iapi_persist.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

void script_forget_userdata(lua_State *p_state, void *p_object) {
	// The object's own notice, when its class sends one, did this already;
	// for the others it happens here.
	if (lua_type(p_state, 1) == LUA_TUSERDATA && *static_cast<void **>(lua_touserdata(p_state, 1)) == p_object)
		script_kill_value(p_state, 1);
	script_object_gone(p_state, p_object, nullptr);
}

// The objects being destroyed by script_destroy, innermost first: one link
// on the stack of each call. Their destructors run Lua code, which may ask
// for the same object again. Bound objects belong to the main thread, so one
// list serves every state.
struct ScriptDestruction {
	const void *object;
	const ScriptDestruction *outer;
};
static const ScriptDestruction *script_destructions = nullptr;

// Bound objects belong to the main thread. Never destroyed: a value may be
// freed after every static destructor ran.
static std::unordered_set<const void *> &made_values() {
	static std::unordered_set<const void *> *made = new std::unordered_set<const void *>;
	return *made;
}

void script_note_made(const void *p_value) {
	made_values().insert(p_value);
}

bool script_value_deletable(lua_State *p_state, const void *p_value) {
	if (made_values().count(p_value) || script_kept_value(p_state, 1) == p_value)
		return true;
	if (lua_type(p_state, 1) == LUA_TUSERDATA) {
		tolua_typename(p_state, 1);
		bool owned = script_owned(p_state, lua_tostring(p_state, -1)) == p_value;
		lua_pop(p_state, 1);
		if (owned)
			return true;
	}
	REPORT("delete of a value that belongs to another object: it goes with its holder");
	return false;
}

bool script_destroy(lua_State *p_state, void *p_object, void (*p_destroy)(void *)) {
	for (const ScriptDestruction *d = script_destructions; d; d = d->outer) {
		if (d->object == p_object)
			return false;
	}
	// A made value's address may be the engine's next, inside another object.
	made_values().erase(p_object);
	// A window's painter, timer or skin waits for the windows that use it,
	// and so does its script value: a script subclass still answers the
	// window through it.
	if (script_postpone_bridge_destruction(p_object, p_destroy))
		return true;
	// A destructor never raises (a script subclass finalizes its instance
	// inside a protected call), so the link always comes off again.
	ScriptDestruction destruction = { p_object, script_destructions };
	script_destructions = &destruction;
	// A value its userdata keeps has no block to give back.
	if (script_kept_value(p_state, 1) == p_object)
		script_destroy_kept_value(p_state, 1);
	else
		p_destroy(p_object);
	script_destructions = destruction.outer;
	script_forget_userdata(p_state, p_object);
	// Only the outermost destruction: a window further up may still be
	// running its destructor with its bridges.
	if (!script_destructions) {
		script_destroy_postponed_windows();
		script_release_gone_bridges();
	}
	return true;
}

namespace {

// An object whose collection waits: the collector's object and how to free
// it, and a watch that turns null if anything else begins to destroy the
// object meanwhile.
template <class T>
struct Postponed {
	GoneWatch<T> watched;
	void *object;
	void (*destroy)(void *);

	Postponed(T *p_watched, void *p_object, void (*p_destroy)(void *)) :
			watched(p_watched), object(p_object), destroy(p_destroy) {}
};

// Bound objects belong to the main thread, so one list of each serves every
// state.
// Windows waiting for a child's destruction to return, or for a walk of
// their trees to end.
std::vector<std::unique_ptr<Postponed<GUI::Window>>> postponed_windows;
// Frames waiting for the end of a walk of their tree outside any window.
// The script may reach such a frame again from its tree meanwhile: a
// container or window that takes it makes it theirs.
std::vector<std::unique_ptr<Postponed<GUI::Frame>>> postponed_frames;

// Frees the entries of p_list whose wait is over (p_waits answers false),
// each as an outermost script destruction; an entry whose object went, or
// that p_taken says another holder frees, is dropped. A destruction may
// postpone more objects or end the wait of others: the list is read again
// after each.
template <class T, class Waits, class Taken>
void destroy_postponed(std::vector<std::unique_ptr<Postponed<T>>> &p_list, Waits p_waits, Taken p_taken) {
	for (size_t i = 0; i < p_list.size();) {
		T *watched = p_list[i]->watched;
		if (watched && p_waits(watched)) {
			i++;
			continue;
		}
		std::unique_ptr<Postponed<T>> entry = std::move(p_list[i]);
		p_list.erase(p_list.begin() + i);
		if (!watched || p_taken(watched))
			continue;
		ScriptDestruction destruction = { entry->object, script_destructions };
		script_destructions = &destruction;
		entry->destroy(entry->object);
		script_destructions = destruction.outer;
		i = 0;
	}
}

} // namespace

bool script_collect_postponed(GUI::Frame *p_frame, void *p_object, void (*p_destroy)(void *)) {
	if (p_frame->is_part())
		return true;
	// The walk goes on with the whole tree once the collector returns.
	if (p_frame->is_being_destroyed() || !p_frame->is_in_loose_walk())
		return false;
	postponed_frames.push_back(std::make_unique<Postponed<GUI::Frame>>(p_frame, p_object, p_destroy));
	return true;
}

bool script_collect_postponed(GUI::RangeBase *p_range, void *, void (*)(void *)) {
	return p_range->is_part();
}

bool script_collect_postponed(SpatialObject *, void *, void (*)(void *)) {
	return true;
}

// An object with a BusyCount: the end of its outermost busy call frees it.
template <class T>
static bool postponed_while_busy(T *p_busy, void *p_object, void (*p_destroy)(void *)) {
	if (!p_busy->is_busy())
		return false;
	p_busy->set_idle_release(p_object, p_destroy);
	return true;
}

bool script_collect_postponed(IAPI_DB *p_db, void *p_object, void (*p_destroy)(void *)) {
	return postponed_while_busy(p_db, p_object, p_destroy);
}

bool script_collect_postponed(FileAccess *p_file, void *p_object, void (*p_destroy)(void *)) {
	return postponed_while_busy(p_file, p_object, p_destroy);
}

bool script_collect_postponed(GUI::Window *p_window, void *p_object, void (*p_destroy)(void *)) {
	if (p_window->is_part())
		return true; // its widget frees it
	if (p_window->is_being_destroyed())
		return true; // whoever began it frees it, and sends its notice
	// A layout, drawing or search goes on with the window once the collector
	// returns.
	if (!p_window->is_destroying_a_child() && !p_window->is_walking_tree_within())
		return false;
	postponed_windows.push_back(std::make_unique<Postponed<GUI::Window>>(p_window, p_object, p_destroy));
	return true;
}

void script_destroy_postponed_windows() {
	// A frame goes when the walk is over, unless a holder took it again.
	destroy_postponed(
			postponed_frames,
			[](GUI::Frame *p_frame) { return !p_frame->is_held() && p_frame->is_in_loose_walk(); },
			[](GUI::Frame *p_frame) { return p_frame->is_held(); });
	destroy_postponed(
			postponed_windows,
			[](GUI::Window *p_window) { return p_window->is_being_destroyed() || p_window->is_destroying_a_child() || p_window->is_walking_tree_within(); },
			[](GUI::Window *) { return false; });
}

void *script_owned(lua_State *p_state, const char *p_type) {
	tolua_Error error;
	if (lua_type(p_state, 1) != LUA_TUSERDATA || !tolua_isusertype(p_state, 1, p_type, 0, &error))
		return nullptr;
	void *object = *static_cast<void **>(lua_touserdata(p_state, 1));
	if (!object)
		return nullptr;
	int top = lua_gettop(p_state);
	lua_pushstring(p_state, "tolua_gc");
	lua_rawget(p_state, LUA_REGISTRYINDEX);
	bool owned = false;
	if (lua_istable(p_state, -1)) {
		lua_pushlightuserdata(p_state, object);
		lua_rawget(p_state, -2);
		owned = !lua_isnil(p_state, -1);
	}
	lua_settop(p_state, top);
	return owned ? object : nullptr;
}

bool script_object_has_slot(IObj *p_object) {
	return !WeakRef<IObj>(p_object).is_null();
}

bool script_delete_refused(const Physics *p_world) {
	// Its step walks its pairs and bodies again once the hook returns.
	if (p_world->is_processing()) {
		REPORT("delete of a physics world in the middle of its own step: the world stays");
		return true;
	}
	// Its registration or query goes on with the world once the body has
	// answered.
	if (p_world->is_asking_bodies()) {
		REPORT("delete of a physics world while it asks its bodies: the world stays");
		return true;
	}
	// The loop steps it every frame and deletes it with itself.
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	if (loop && loop->get_physics() == p_world) {
		REPORT("delete of the physics world that the main loop owns: the world stays");
		return true;
	}
	return false;
}

bool script_delete_refused(const StaticBody *p_body) {
	// The node frees it on its next volume and with itself, and steps on
	// with it until then.
	if (!p_body->is_node_part())
		return false;
	REPORT("delete of the body of a collision node: it goes with the node");
	return true;
}

bool script_delete_refused(const PhysicsBody *p_body) {
	// The node frees it with itself and steps on with it until then.
	if (!p_body->is_node_part())
		return false;
	REPORT("delete of the body of a node: it goes with the node");
	return true;
}

bool script_delete_refused(const PhysicsWorldSettings *p_settings) {
	// They are a member of the world, no block of their own.
	if (!p_settings->is_world_part())
		return false;
	REPORT("delete of a physics world's own settings: they go with the world");
	return true;
}

bool script_delete_refused(const Corvelle::Floor *p_floor) {
	// The map walks its floors to draw, collide and save, and frees them on
	// its next size and with itself.
	if (!p_floor->is_map_part())
		return false;
	REPORT("delete of a floor of a map: it goes with the map");
	return true;
}

bool script_delete_refused(const Main *p_main) {
	if (p_main->is_running()) {
		REPORT("delete of the main object in the middle of its frame loop: the main object stays");
		return true;
	}
	return false;
}

bool script_delete_refused(const MainLoop *p_loop) {
	// The main object keeps the loop it was given for as long as it lives,
	// and its frame loop calls it on the way out of every hook.
	Main *main = Main::get_singleton();
	if (main && main->get_main_loop() == p_loop) {
		REPORT("delete of the main loop that the main object runs: the loop stays");
		return true;
	}
	return false;
}

bool script_delete_refused(const SceneMainLoop *p_loop) {
	// Its iteration goes on with the queue, the signals and the world once
	// the hook returns.
	if (p_loop->is_iterating()) {
		REPORT("delete of a main loop in the middle of its own iteration: the loop stays");
		return true;
	}
	return script_delete_refused(static_cast<const MainLoop *>(p_loop));
}

bool script_delete_refused(const SpatialObject *) {
	// Freeing it here would leave the indexer culling and drawing freed
	// memory, and its storage is the indexer's own.
	REPORT("delete of a spatial object: its indexer frees it on remove_spatial_object");
	return true;
}

// One of a script class is the script's to delete; the engine's is
// refused with p_refusal.
template <class T>
static bool refused_unless_scripted(const T *p_object, const char *p_refusal) {
	if (dynamic_cast<const ToluaBase *>(p_object))
		return false;
	REPORT(p_refusal);
	return true;
}

bool script_delete_refused(const Renderer *p_renderer) {
	// The engine's draws every frame and holds every resource's driver state
	// until the engine ends.
	return refused_unless_scripted(p_renderer, "delete of the engine's renderer: the renderer stays");
}

bool script_delete_refused(const SpatialIndexer *p_indexer) {
	// The engine's renderer hands its indexer to every node and camera, and
	// deletes it with itself.
	return refused_unless_scripted(p_indexer, "delete of a renderer's spatial indexer: it goes with the renderer");
}

bool script_delete_refused(const AudioServer *p_server) {
	// Samples, streams and the mixing thread reach it through the singleton
	// until start-up ends.
	return refused_unless_scripted(p_server, "delete of the engine's audio server: the server stays");
}

bool script_delete_refused(const MemoryPoolStatic *p_pool) {
	// Every block of the program lives in it.
	return refused_unless_scripted(p_pool, "delete of the engine's static memory pool: the pool stays");
}

bool script_delete_refused(const IAPI_Persist *p_persist) {
	// Every handle's slot is in it, and start-up frees it last. A second
	// registry never becomes the singleton, and is the script's.
	if (p_persist != IAPI_Persist::get_singleton())
		return false;
	REPORT("delete of the engine's object registry: the registry stays");
	return true;
}

bool script_delete_refused(const LuaIAPIFactory *p_factory) {
	// The script manager holds it as a member and makes the script types'
	// objects through it; a second factory stands aside and is the script's.
	if (p_factory != LuaIAPIFactory::get_singleton())
		return false;
	REPORT("delete of the engine's factory of script types: the factory stays");
	return true;
}

bool script_delete_refused(const IAPI_DB *p_db) {
	if (p_db->is_busy()) {
		REPORT("delete of an object database in the middle of its own save or load: the database stays");
		return true;
	}
	return false;
}

bool script_delete_refused(const FileAccess *p_file) {
	if (p_file->is_busy()) {
		REPORT("delete of a file in the middle of its own read or write: the file stays");
		return true;
	}
	return false;
}

static void report_part_delete() {
	REPORT("delete of a part of a widget: it goes with the widget");
}

bool script_delete_refused(const GUI::Frame *p_frame) {
	if (p_frame->is_part()) {
		report_part_delete();
		return true;
	}
	if (p_frame->is_being_destroyed()) {
		script_report_repeated_delete();
		return true;
	}
	GUI::Window *window = p_frame->get_window();
	if (window && window->is_walking_tree()) {
		if (window->is_only_hit_testing())
			REPORT("delete of a frame in the middle of its window's search for the frame under the mouse: the frame stays");
		else
			REPORT("delete of a frame in the middle of its window's layout or drawing: the frame stays");
		return true;
	}
	if (p_frame->is_in_loose_walk()) {
		REPORT("delete of a frame in the middle of a walk of its tree: the frame stays");
		return true;
	}
	return false;
}

bool script_delete_refused(const GUI::RangeBase *p_range) {
	if (!p_range->is_part())
		return false;
	report_part_delete();
	return true;
}

bool script_delete_refused(const GUI::Window *p_window) {
	if (p_window->is_part()) {
		report_part_delete();
		return true;
	}
	if (p_window->is_being_destroyed()) {
		script_report_repeated_delete();
		return true;
	}
	if (p_window->is_destroying_a_child()) {
		REPORT("delete of a window while a window inside it is being destroyed: the window stays");
		return true;
	}
	if (p_window->is_walking_tree_within()) {
		if (p_window->is_only_hit_testing_within())
			REPORT("delete of a window in the middle of its search for the frame under the mouse, or of one inside it: the window stays");
		else
			REPORT("delete of a window in the middle of its layout or drawing, or of one inside it: the window stays");
		return true;
	}
	return false;
}

void script_error_ends_frame_loop() {
	ScriptCalls::end_frame_loop();
	Main *main = Main::get_running();
	MainLoop *loop = main ? main->get_main_loop() : nullptr;
	if (loop)
		loop->end_by_script_error();
}

void script_finalize_subclass(ToluaBase *p_base, GUI::Frame *p_frame) {
	p_frame->begin_destruction();
	GUI::Frame::WindowWatch watch(p_frame);
	p_base->finalize();
}

void script_finalize_subclass(ToluaBase *p_base, PhysicsBody *p_body) {
	p_body->leave_world();
	p_base->finalize();
}

void script_relist_instance(lua_State *p_state) {
	void *object = *static_cast<void **>(lua_touserdata(p_state, 1));
	int top = lua_gettop(p_state);
	if (!object || !lua_getmetatable(p_state, 1))
		return;
	script_push_ubox(p_state, -1);
	if (lua_istable(p_state, -1)) {
		lua_pushlightuserdata(p_state, object);
		lua_rawget(p_state, -2);
		bool listed = !lua_isnil(p_state, -1);
		lua_pop(p_state, 1);
		if (!listed) {
			lua_pushlightuserdata(p_state, object);
			lua_pushvalue(p_state, 1);
			lua_rawset(p_state, -3);
		}
	}
	lua_settop(p_state, top);
}

void script_box_going(IObjRef *p_box) {
	IObjShared *slot = p_box->get_shared();
	if (!slot || !slot->toggled)
		return;
	ToluaBase *base = dynamic_cast<ToluaBase *>(slot->iobj);
	if (base)
		base->box_going(p_box);
}

void script_report_held_delete() {
	REPORT("delete of an object that handles hold: the last handle deletes it");
}

void script_report_bridge_delete() {
	REPORT("delete of a painter, timer or skin that a window uses: it goes when the last such window has gone");
}

void script_report_repeated_delete() {
	REPORT("delete of an object that is being destroyed: it is destroyed once");
}

int script_register_gc(lua_State *p_state, int p_index) {
	if (lua_type(p_state, p_index) != LUA_TUSERDATA)
		return 0;
	return (tolua_register_gc)(p_state, p_index);
}

void script_push_pool_copy(lua_State *p_state, void *p_copy, const char *p_type) {
	if (!p_copy) {
		lua_pushnil(p_state);
		return;
	}
	tolua_pushusertype(p_state, p_copy, p_type);
	script_register_gc(p_state, lua_gettop(p_state));
}

void script_default_collector(lua_State *p_state, const char *p_type, lua_CFunction p_collector) {
	luaL_getmetatable(p_state, p_type);
	if (lua_istable(p_state, -1)) {
		lua_pushstring(p_state, ".collector");
		lua_rawget(p_state, -2);
		bool has_one = !lua_isnil(p_state, -1);
		lua_pop(p_state, 1);
		if (!has_one) {
			lua_pushstring(p_state, ".collector");
			lua_pushcfunction(p_state, p_collector);
			lua_rawset(p_state, -3);
		}
	}
	lua_pop(p_state, 1);
}

void *script_owned_copy(lua_State *p_state) {
	if (lua_type(p_state, 1) != LUA_TUSERDATA)
		return nullptr;
	tolua_typename(p_state, 1);
	void *object = script_owned(p_state, lua_tostring(p_state, -1));
	lua_pop(p_state, 1);
	return object;
}

bool script_push_if_owned(lua_State *p_state, const void *p_object, const char *p_type) {
	int top = lua_gettop(p_state);
	luaL_getmetatable(p_state, p_type);
	if (!lua_istable(p_state, -1)) {
		lua_settop(p_state, top);
		return false;
	}
	script_push_ubox(p_state, -1);
	void *object = const_cast<void *>(p_object);
	bool owned = false;
	if (lua_istable(p_state, -1)) {
		lua_pushlightuserdata(p_state, object);
		lua_rawget(p_state, -2);
		int entry = lua_gettop(p_state);
		// An entry may be a value that went (a dead reference) or an object
		// pushed by address that Lua does not own, whose address the caller's
		// temporary now has: only a live value of Lua's is the caller's.
		if (lua_type(p_state, entry) == LUA_TUSERDATA && *static_cast<void **>(lua_touserdata(p_state, entry)) == object) {
			owned = script_kept_value(p_state, entry) == object;
			if (!owned) {
				lua_pushstring(p_state, "tolua_gc");
				lua_rawget(p_state, LUA_REGISTRYINDEX);
				if (lua_istable(p_state, -1)) {
					lua_pushlightuserdata(p_state, object);
					lua_rawget(p_state, -2);
					owned = !lua_isnil(p_state, -1);
				}
			}
		}
		if (owned) {
			lua_pushvalue(p_state, entry);
			lua_replace(p_state, top + 1);
		}
	}
	lua_settop(p_state, owned ? top + 1 : top);
	return owned;
}

bool script_copy_type(lua_State *p_state, const char *p_type, lua_CFunction p_collector) {
	luaL_getmetatable(p_state, p_type);
	bool known = lua_istable(p_state, -1);
	if (known) {
		lua_pushstring(p_state, ".collector");
		lua_rawget(p_state, -2);
		if (lua_isnil(p_state, -1)) {
			lua_pushstring(p_state, ".collector");
			lua_pushcfunction(p_state, p_collector);
			lua_rawset(p_state, -4);
		}
		lua_pop(p_state, 1);
	}
	lua_pop(p_state, 1);
	return known;
}

String tolua_toString(lua_State *p_state, int p_index, const char *p_default) {
	if (lua_gettop(p_state) < abs(p_index))
		return p_default ? String::from_utf8(p_default) : String();
	return lua_to_string(p_state, p_index);
}

void tolua_pushString(lua_State *p_state, const String &p_value) {
	lua_push_string(p_state, p_value);
}

void *script_tousertype(lua_State *p_state, int p_index, void *p_default) {
	void *object = (tolua_tousertype)(p_state, p_index, p_default);
	if (object)
		script_list_kept_value(p_state, p_index);
	return object;
}

void script_set_instance(ToluaBase *p_self, lua_State *p_state, int p_index) {
	if (p_index) {
		p_self->tolua__set_instance(p_state, p_index);
		return;
	}
	lua_pushnil(p_state);
	p_self->tolua__set_instance(p_state, lua_gettop(p_state));
	lua_pop(p_state, 1);
}

// "Lua method IAPIData::get returned no Variant: the engine's result is used."
static void report_result(const char *p_method, const char *p_type, const char *p_instead) {
	char text[256];
	snprintf(text, sizeof(text), "Lua method %s returned no %s: %s is used.", p_method, p_type, p_instead);
	REPORT(text);
}

const void *script_value_result(lua_State *p_state, const char *p_method, const char *p_type, bool p_has_own) {
	int top = lua_gettop(p_state);
	char const_type[128];
	snprintf(const_type, sizeof(const_type), "const %s", p_type);
	tolua_Error error;
	if (!lua_isnil(p_state, top) && tolua_isusertype(p_state, top, const_type, 0, &error)) {
		const void *value = tolua_tousertype(p_state, top, nullptr);
		if (value)
			return value;
	}
	report_result(p_method, p_type, p_has_own ? "the engine's result" : "a default value");
	return nullptr;
}

void script_report_enum_result(const char *p_method, const ScriptEnumValues &p_enum, bool p_has_own) {
	report_result(p_method, p_enum.type, p_has_own ? "the engine's result" : "a default value");
}

int script_answered_count(const char *p_method, lua_Number p_count, int p_max) {
	int room = p_max < 1 ? 0 : 1;
	if (p_count >= 0 && p_count <= room)
		return int(p_count);
	int used = p_count > room ? room : 0;
	char text[256];
	snprintf(text, sizeof(text), "Lua method %s answered a count of %g where it has room for %d: %d is used.", p_method, double(p_count), room, used);
	REPORT(text);
	return used;
}

void *script_pointer_result(lua_State *p_state, const char *p_method, const char *p_type) {
	int top = lua_gettop(p_state);
	if (lua_isnil(p_state, top))
		return nullptr;
	tolua_Error error;
	if (tolua_isusertype(p_state, top, p_type, 0, &error))
		return tolua_tousertype(p_state, top, nullptr);
	report_result(p_method, p_type, "null");
	return nullptr;
}

const char *script_lasting_text(const char *p_text) {
	if (!p_text)
		return nullptr;
	// Never destroyed: the pools keep these pointers in their records until
	// the process ends, past every static destructor. A set's elements stay
	// where they are as it grows.
	static std::set<std::string> *kept = new std::set<std::string>;
	return kept->insert(p_text).first->c_str();
}

const char *script_lasting_text(lua_State *p_state, int p_index) {
	return script_lasting_text(lua_tostring(p_state, p_index));
}
