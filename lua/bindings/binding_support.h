// What the generated units of the script interface build on: the
// allocation and deletion that tolua++'s output calls, the crossing of
// engine text, numbers and object handles, the results of script overrides,
// and who frees what when Lua lets go of a value.
//
// Every generated unit includes this header first. Its rules:
//
//  - Objects come from the static pool: `new` and the copies of class values
//    returned by value are described by the generated unit's file and line
//    and the type expression ("(Vector3)(p_x,p_y,p_z)").
//  - A collector (Lua collects a value it owns) frees the object, except an
//    engine object that has a slot by then: its IRef handles own it, and the
//    last of them deletes it (a script subclass's object whose own value's
//    box holds the only one goes with its value: tolua_base.h). Whoever
//    calls it (a script can call a class's ".collector" itself), it frees
//    nothing Lua does not own and nothing of another type. `delete` (the script's request) frees the same
//    way and reports instead of freeing an object that handles hold. Either
//    way the userdata stays whole while the destructor runs: a script
//    subclass finalizes its Lua instance there, and that instance is this
//    very userdata, whose __finalize__ hooks read its fields and call its
//    methods. Only then does the address leave tolua++'s caches and the
//    userdata become a dead reference (dead_references.h), so a new object
//    at the same address gets a fresh userdata, and a script that uses a
//    deleted value, as self or as an argument, gets a script error instead
//    of freed memory. So does a value whose object anyone else freed. A
//    hook that deletes or collects its own object while it is being
//    destroyed changes nothing: each object is destroyed once. The painter,
//    timer or skin of a live root window waits for the window, value and
//    all (gui_window_bridges.h).
//  - A Lua number becomes an integer parameter by truncation toward zero; a
//    number no integer holds (NaN, infinities, beyond 64 bits) becomes 0, and
//    a narrower type keeps the low bits. A conversion of such a number is
//    undefined in C++, and scripts may pass any number.
//  - String crosses as UTF-8 text; IRef<T> handles cross as the object
//    itself (push_iobj, is_iobj, to_iobj), so the object lives while Lua
//    holds it.
#pragma once

#include <type_traits>
#include <typeinfo>

#include "lua/bindings/dead_references.h"
#include "lua/bindings/script_class_index.h"
#include "lua/bindings/script_enum_checks.h"
#include "lua/bindings/script_overloads.h"
#include "lua/bindings/script_type_checks.h"
#include "lua/bindings/script_values.h"
#include "lua/lua_kept_values.h"
#include "lua/lua_variant.h"
#include "lua/tolua_base.h"
#include "os/memory.h"
#include "types/iapi/iref.h"
#include "types/string/rstring.h"

#include <lua.hpp>
#include <tolua++.h>

/* Allocation */

// The value classes: the engine hands a script their values that live
// inside other objects (a list's element, a table's value, an element of a
// Variant array, a node's spline, a record's field, the list an override
// fills) by reference, and never one for the script to free. A `delete` of
// such a value frees only one that Lua owns or the script made (`new`);
// any other belongs to its holder and is refused.
struct Face3;
struct Quat;
class Spline;
class Variant;
template <class T>
class DVector;
template <class T>
class List;
template <class K, class V>
class Table;
template <class T>
struct ScriptValueClass : std::false_type {};
template <>
struct ScriptValueClass<Face3> : std::true_type {};
template <>
struct ScriptValueClass<Quat> : std::true_type {};
template <>
struct ScriptValueClass<Spline> : std::true_type {};
template <>
struct ScriptValueClass<Variant> : std::true_type {};
template <class T>
struct ScriptValueClass<DVector<T>> : std::true_type {};
template <class T>
struct ScriptValueClass<List<T>> : std::true_type {};
template <class K, class V>
struct ScriptValueClass<Table<K, V>> : std::true_type {};

// The values of those classes that the generated code made (a constructor,
// a copy returned by value) until script_destroy frees them.
void script_note_made(const void *p_value);
template <class T>
T *script_made(T *p_object) {
	if constexpr (ScriptValueClass<T>::value) {
		if (p_object)
			script_note_made(p_object);
	}
	return p_object;
}

#undef Mtolua_new
#define Mtolua_new(m_expr) script_made(pool_new(m_expr))
#undef Mtolua_new_dim
#define Mtolua_new_dim(m_type, m_len) pool_new_array(m_type, m_len)
#undef Mtolua_delete_dim
#define Mtolua_delete_dim(m_array) pool_delete_array(m_array)

// The address leaves tolua++'s tables of owned values ("tolua_gc") and of
// userdata by address ("tolua_ubox"), and the userdata at index 1, the one
// being collected or deleted, and the values tied to the object become dead
// references.
void script_forget_userdata(lua_State *p_state, void *p_object);

// Whether the engine object's handles own it.
bool script_object_has_slot(IObj *p_object);

// Reports a `delete` of an object that handles own.
void script_report_held_delete();

// The userdata at index 1, which Lua is collecting and its object keeps as
// its instance again, is the value of its address once more when that
// address has none (the table of values by address lost it first).
void script_relist_instance(lua_State *p_state);

// Destroys p_object, whose userdata is at index 1, with p_destroy (a value
// that its userdata keeps, with its destructor alone), then forgets the
// userdata (script_forget_userdata). False, with nothing done,
// when the object's destruction is already under way further up the stack.
bool script_destroy(lua_State *p_state, void *p_object, void (*p_destroy)(void *));

// Reports a `delete` of an object whose destruction is under way.
void script_report_repeated_delete();

// A method that the abstract class T leaves pure, called on an object whose
// destruction has come down to T's destructor (a frame's deleted_signal
// handler calling `draw`): there is no code to run, and the call would end
// the process. It raises a script error instead. A live object of an
// abstract class is always of a class derived from it: only then is its
// dynamic type T itself.
template <class T>
inline void script_refuse_pure_call(lua_State *p_state, const T *p_self, const char *p_method, const char *p_type) {
	if (p_self && typeid(*p_self) == typeid(T))
		luaL_error(p_state, "attempt to use '%s' of an object being destroyed: only its %s part is left, which leaves it to the parts that are gone", p_method, p_type);
}

// Whether the value of a value class at index 1 is the script's to free:
// Lua owns it or the generated code made it (script_made); else reports.
bool script_value_deletable(lua_State *p_state, const void *p_value);

// Whether a live window uses the object as its painter, timer or skin, and
// the report of a `delete` of one (gui_window_bridges.h).
bool script_bridge_in_use(const void *p_object);
void script_report_bridge_delete();

// Objects the engine is using where a script cannot see it: a `delete` of
// one is reported and refused, and the object stays usable: a physics world
// in the middle of its own step (a body's hook asks), the world the scene's
// main loop owns, the main loop the main object runs, a scene main loop in
// the middle of its own iteration (one of its hooks asks), the body a
// collision node made (the node frees it), and those below.
class AudioServer;
class FileAccess;
class IAPI_DB;
class IAPI_Persist;
class LuaIAPIFactory;
class Main;
class MainLoop;
class MemoryPoolStatic;
class Physics;
class PhysicsBody;
class PhysicsWorldSettings;
class Renderer;
class SceneMainLoop;
class SpatialIndexer;
class SpatialObject;
class StaticBody;
namespace Corvelle {
class Floor;
} // namespace Corvelle
namespace GUI {
class Frame;
class RangeBase;
class Window;
} // namespace GUI
inline bool script_delete_refused(const void *) {
	return false;
}
bool script_delete_refused(const Physics *p_world);
bool script_delete_refused(const StaticBody *p_body);
// The body of a rigid body node or of a map's render node: the node frees
// it.
bool script_delete_refused(const PhysicsBody *p_body);
// A world's own settings (get_world_settings), which live inside the world.
bool script_delete_refused(const PhysicsWorldSettings *p_settings);
// A floor of a map (get_floor): the map frees it.
bool script_delete_refused(const Corvelle::Floor *p_floor);
// The engine's audio server, static pool, object registry and script type
// factory (get_singleton): start-up or the script manager owns them, and
// the engine goes on using them. A server or pool of a script class is the
// script's.
bool script_delete_refused(const AudioServer *p_server);
bool script_delete_refused(const MemoryPoolStatic *p_pool);
bool script_delete_refused(const IAPI_Persist *p_persist);
bool script_delete_refused(const LuaIAPIFactory *p_factory);
// The main object while its frame loop runs: the loop goes on with it once
// the hook that deleted it returns.
bool script_delete_refused(const Main *p_main);
bool script_delete_refused(const MainLoop *p_loop);
bool script_delete_refused(const SceneMainLoop *p_loop);
// A spatial object: its indexer made it and frees it on removal, and no
// script class makes one.
bool script_delete_refused(const SpatialObject *p_object);
// A renderer or spatial indexer of the engine's (no script class made it):
// start-up owns the renderer, and the renderer its indexer.
bool script_delete_refused(const Renderer *p_renderer);
bool script_delete_refused(const SpatialIndexer *p_indexer);
// An object database in the middle of a save or load, which goes on with
// its own state once the object's script code returns.
bool script_delete_refused(const IAPI_DB *p_db);
// A file in the middle of one of the engine's reads or writes that call
// its script's get_8 or store_8 (or the like) again once it returns, or of
// a load it was given to.
bool script_delete_refused(const FileAccess *p_file);
// A frame or window whose destruction began (a handler that runs meanwhile
// asks): the destruction goes on, and deletes it once. And a window with
// such a window inside it, whose destruction goes on with its parents.
// A frame whose window is laying its tree out, drawing it or searching it
// for the frame under the mouse, or whose tree outside any window a
// container is walking, and a window that is, or has a window inside it
// that is (an override the walk calls asks): the walk goes on with them
// once the override returns.
bool script_delete_refused(const GUI::Frame *p_frame);
bool script_delete_refused(const GUI::Window *p_window);
// A part of a widget (a spin box's line edit, a dialog's button, a slider's
// own range, a combo box's pop-up): the widget frees it with itself.
bool script_delete_refused(const GUI::RangeBase *p_range);

// A script subclass's override whose Lua error would have unwound the frame
// loop (ToluaBase::call_lua_method) ends the game in order: the running
// frame loop's main loop is ended by a script error.
void script_error_ends_frame_loop();

// What the destructor of a script subclass runs first, while the object is
// whole: its instance's finalizer (ToluaBase::finalize). A frame's
// destruction begins before it, for a finalizer may delete what a
// deleted_signal handler may (see GUI::Frame::begin_destruction).
inline void script_finalize_subclass(ToluaBase *p_base, const void *) {
	p_base->finalize();
}
void script_finalize_subclass(ToluaBase *p_base, GUI::Frame *p_frame);
// A body leaves its world first, whole, its Lua overrides included: the
// world's remove_body may ask it anything.
void script_finalize_subclass(ToluaBase *p_base, PhysicsBody *p_body);

template <class T>
void script_pool_delete(void *p_object) {
	pool_delete(static_cast<T *>(p_object));
}

// The object of the userdata at index 1 when Lua owns it and it is of
// p_type ("const T", which a T also is), else null: what a collector may
// free.
void *script_owned(lua_State *p_state, const char *p_type);

// A window Lua owns is also its parent window's, which destroys its
// children with itself, and a handler that runs during a window's
// destruction may collect. So a collector that meets a window whose
// destruction began leaves it to that destruction, and one that meets a
// window with such a window inside it destroys it only once that
// destruction returned (script_destroy_postponed_windows): either answers
// true, and the object stays for now. So does a window that is, or has a
// window inside it that is, walking its tree (a layout, a drawing, a
// search for the frame under the mouse), until a
// later outermost destruction finds the walk ended. p_object is the object as the
// collector's class has it, which p_destroy takes.
inline bool script_collect_postponed(const void *, void *, void (*)(void *)) {
	return false;
}
bool script_collect_postponed(GUI::Window *p_window, void *p_object, void (*p_destroy)(void *));
// A part of a widget that Lua came to own (tolua.takeownership) is left to
// the widget. A frame whose tree a container outside any window is walking
// waits like such a window; should a delete of it begin meanwhile, or a
// container or window take it, the collection lets it be.
bool script_collect_postponed(GUI::Frame *p_frame, void *p_object, void (*p_destroy)(void *));
bool script_collect_postponed(GUI::RangeBase *p_range, void *p_object, void (*p_destroy)(void *));
// So is a spatial object to its indexer.
bool script_collect_postponed(SpatialObject *p_spatial, void *p_object, void (*p_destroy)(void *));
// An object database in the middle of its own save or load goes when the
// last of them ends.
bool script_collect_postponed(IAPI_DB *p_db, void *p_object, void (*p_destroy)(void *));
// So does a file in the middle of such a read, write or load, when the
// outermost of them ends.
bool script_collect_postponed(FileAccess *p_file, void *p_object, void (*p_destroy)(void *));

// Destroys each window whose collection was postponed and whose child's
// destruction or walk has returned by now, and each frame whose walk has.
// The outermost script_destroy and the end of a state call it.
void script_destroy_postponed_windows();

// The handle of the box of a script subclass's object whose box kept it:
// the object is destroyed when it was the last (ToluaBase::take_box_handle).
template <class T>
void script_release_box_handle(void *p_object) {
	IObjRef handle = static_cast<T *>(p_object)->take_box_handle();
}

// A box (lua_variant.h) being freed ends the ring of the object it holds,
// if it was that object's own box (ToluaBase::box_going).
void script_box_going(IObjRef *p_box);

// The collector of every class frees the object script_owned gives it.
// The userdata of a script subclass's object whose handles own it is
// collected only while its box's handle is the only one (tolua_base.h):
// the object goes with it then. Otherwise, Lua collects it only while the
// state closes, or when the engine took the object up again while it was
// being collected: it is kept, and stays the object's instance.
template <class T>
void script_collect(lua_State *p_state, T *p_object) {
	if constexpr (std::is_base_of<IObj, T>::value) {
		if (script_object_has_slot(p_object)) {
			if constexpr (std::is_base_of<ToluaBase, T>::value) {
				if (p_object->held_by_own_value(p_state, 1)) {
					p_object->keep_instance(p_state, 1);
					script_destroy(p_state, p_object, script_release_box_handle<T>);
				} else if (p_object->keep_instance(p_state, 1)) {
					script_relist_instance(p_state);
				}
			}
			return;
		}
	}
	if constexpr (std::is_same<T, IRef<IObj>>::value)
		script_box_going(p_object);
	if (script_collect_postponed(p_object, p_object, script_pool_delete<T>)) {
		// Lua's value goes now, the object when its time comes.
		script_forget_userdata(p_state, p_object);
		return;
	}
	script_destroy(p_state, p_object, script_pool_delete<T>);
}

// `delete`: the object is self, the userdata at index 1.
template <class T>
void script_delete(lua_State *p_state, T *p_object) {
	if constexpr (ScriptValueClass<T>::value) {
		if (!script_value_deletable(p_state, p_object))
			return;
	}
	if constexpr (std::is_base_of<IObj, T>::value) {
		if (script_object_has_slot(p_object)) {
			// An object only its own value's box holds is the script's
			// as one no handle has held: delete frees it.
			if constexpr (std::is_base_of<ToluaBase, T>::value) {
				if (p_object->held_by_own_value(p_state, 1) && !script_delete_refused(p_object)) {
					p_object->keep_instance(p_state, 1);
					script_destroy(p_state, p_object, script_release_box_handle<T>);
					return;
				}
			}
			script_report_held_delete();
			return;
		}
	}
	if (script_delete_refused(p_object))
		return;
	if (script_bridge_in_use(p_object))
		script_report_bridge_delete();
	if constexpr (std::is_same<T, IRef<IObj>>::value)
		script_box_going(p_object);
	if (!script_destroy(p_state, p_object, script_pool_delete<T>))
		script_report_repeated_delete();
}

#undef Mtolua_delete
#define Mtolua_delete(m_object) script_delete(tolua_S, m_object)

// Hands the value at p_index to Lua's care, as tolua_register_gc does; a nil
// there (a null pushed: a failed allocation, a creator that made nothing)
// is left alone, where tolua++ would read through it.
int script_register_gc(lua_State *p_state, int p_index);
#define tolua_register_gc(m_state, m_index) script_register_gc(m_state, m_index)

// Gives the type's metatable p_collector when it has no collector yet: a
// value Lua owns whose type has no class of its own (a DVector<double>
// returned by value) still goes back to the static pool, where tolua++
// would free() it.
void script_default_collector(lua_State *p_state, const char *p_type, lua_CFunction p_collector);

// The object of the userdata at index 1 when Lua owns it, whatever its
// type: what a collector of copies (below) may free.
void *script_owned_copy(lua_State *p_state);

template <class T>
int script_collect_copy(lua_State *p_state) {
	T *self = static_cast<T *>(script_owned_copy(p_state));
	if (self)
		script_collect(p_state, self);
	return 0;
}

// Pushes the userdata of p_object and answers true when p_object is a live
// value that Lua owns, listed under p_type's class; else pushes nothing.
bool script_push_if_owned(lua_State *p_state, const void *p_object, const char *p_type);

// p_copy, a block of the static pool, pushed under p_type and handed to
// Lua, whose collector of p_type frees it; nil when the pool gave no block.
void script_push_pool_copy(lua_State *p_state, void *p_copy, const char *p_type);

// Whether p_type has a script class; one with no collector yet gets
// p_collector, as script_default_collector gives it.
bool script_copy_type(lua_State *p_state, const char *p_type, lua_CFunction p_collector);

// An override's argument that is a value of the caller's (a const reference
// or pointer, or a parameter taken by value, none of which outlives the
// call) reaches the Lua method as a value Lua owns, as a value an engine
// function returns by value does, so a script may keep it for later
// frames: the script's own value when the caller passed one (a script's
// Variant handed to an engine call that reaches an override comes back as
// itself), else a copy that Lua collects. Nil for a type with no script
// class (an enumeration) and when the pool gives no block. Engine objects
// and the out parameters a Lua method writes stay the caller's own
// (script_push_argument).
template <class T>
void script_push_copy(lua_State *p_state, const T &p_value, const char *p_type) {
	if (script_push_if_owned(p_state, &p_value, p_type))
		return;
	if (!script_copy_type(p_state, p_type, script_collect_copy<T>)) {
		lua_pushnil(p_state);
		return;
	}
	script_push_pool_copy(p_state, pool_new((T)(p_value)), p_type);
}

// The same for the classes whose values Lua keeps inside their userdata
// (lua_kept_values.h).
template <class T>
void script_push_kept_copy(lua_State *p_state, const T &p_value, const char *p_type) {
	if (!script_push_if_owned(p_state, &p_value, p_type))
		script_push_value(p_state, p_type, T, (T)(p_value));
}

/* Engine text */

#define tolua_isString tolua_isstring
// The argument's text, or p_default when the argument is absent.
String tolua_toString(lua_State *p_state, int p_index, const char *p_default);
void tolua_pushString(lua_State *p_state, const String &p_value);

/* Numbers */

template <class T>
T script_integer(lua_Number p_value) {
	if (p_value >= -9223372036854775808.0 && p_value < 9223372036854775808.0)
		return T(Sint64(p_value));
	if constexpr (std::is_unsigned<T>::value && sizeof(T) == 8) {
		if (p_value >= 9223372036854775808.0 && p_value < 18446744073709551616.0)
			return T(p_value);
	}
	return T(0);
}

// What tolua_tonumber gives the generated code: converts to any number type
// (and enumeration) as the rule above says.
struct ScriptNumber {
	lua_Number value;

	template <class T>
	operator T() const {
		if constexpr (std::is_floating_point<T>::value)
			return T(value);
		else if constexpr (std::is_same<T, bool>::value)
			return value != 0;
		else if constexpr (std::is_enum<T>::value)
			return T(script_integer<int>(value));
		else
			return script_integer<T>(value);
	}
};

// The count that goes with a pointer to one number of a script (see
// bindings_generator.lua): at most 1, so the engine reads or writes no more
// than that one value.
template <class T>
T script_one_value_count(T p_count) {
	return p_count < T(1) ? p_count : T(1);
}

/* Text that outlives the script's */

// A copy of the text, kept for the rest of the process: for an engine that
// keeps the pointer it is given (the description of a pool block) or is
// handed text that Lua is about to free (the result of an override). Equal
// texts share one copy, so what is kept grows only with the distinct texts
// a game's scripts use.
const char *script_lasting_text(const char *p_text);
// The same for the text of the Lua value at p_index (null for nil).
const char *script_lasting_text(lua_State *p_state, int p_index);

/* Object handles */

#define tolua_isIRef(m_state, m_index, m_default, m_error) is_iobj(m_state, m_index, m_default, m_error)
// The generated code casts it to the parameter's IRef<T>: the safe cast.
inline IObjRef tolua_toIRef(lua_State *p_state, int p_index, IObj *p_default) {
	return to_iobj(p_state, p_index, p_default);
}
template <class T>
void tolua_pushIRef(lua_State *p_state, const IRef<T> &p_ref) {
	push_iobj(p_state, IObjRef(p_ref), T::get_type_static().ascii().get_data());
}

// The engine object a script's constructor just made, on the stack top as a
// value Lua owns, goes over to the handles (tolua_handle_owned): it gets its
// handle slot, and the userdata the box that keeps it while the userdata
// lives. Collecting the userdata releases it as before. A script subclass
// is left as it is: its first handle runs init, which a Lua class may
// define, and the class binds its instance only after construction.
template <class T>
void script_hand_to_handles(lua_State *p_state, T *p_object) {
	if constexpr (std::is_base_of<IObj, T>::value && !std::is_base_of<ToluaBase, T>::value) {
		if (p_object)
			to_iobj(p_state, lua_gettop(p_state), nullptr);
	}
}

// An interpreter state handed to a script (LuaManager:get_lua_state()).
inline void tolua_pushstate(lua_State *p_state, lua_State *p_value) {
	lua_pushlightuserdata(p_state, p_value);
}

/* Values read by address */

// tolua_tousertype, and a value kept in its userdata (lua_kept_values.h)
// that it reads enters the table of userdata by address: its address goes
// to engine code that may hand it back, and a push of it must find the
// value. The generated code's reads go through it, but for the functions of
// the kept classes that hand out no address (bindings_generator.lua).
void *script_tousertype(lua_State *p_state, int p_index, void *p_default);

/* Script subclasses */

// tolua__set_instance(self, instance): p_index is the argument's position,
// 0 when it is absent (the object is bound to nil then).
void script_set_instance(ToluaBase *p_self, lua_State *p_state, int p_index);

// The class value an override's Lua method returned (at the top): its
// address when it is one of p_type (or const), else null after a report
// that the engine's own result (p_has_own) or a default value stands in.
const void *script_value_result(lua_State *p_state, const char *p_method, const char *p_type, bool p_has_own);
// Reports that an override's Lua method returned a number that is none of
// the constants of p_enum, its result's enumeration, and that the engine's
// own result (p_has_own) or a default value is used instead.
void script_report_enum_result(const char *p_method, const ScriptEnumValues &p_enum, bool p_has_own);
// The count an override's Lua method answered for records the engine handed
// it room for (Vector3 *p_points, int *p_count, int p_max): the script
// reaches only the first record, so the count is at most one and never past
// p_max. Any other count (more, below 0, not a number) is reported, and the
// nearest the records can take is used.
int script_answered_count(const char *p_method, lua_Number p_count, int p_max);
// The object an override's Lua method returned: null for nil, and null
// after a report for anything that is not a p_type userdata.
void *script_pointer_result(lua_State *p_state, const char *p_method, const char *p_type);

// Last: every tolua_tonumber of the generated code converts as said above,
// its class checks keep a cache each (script_type_checks.h), its reads of
// values list the kept ones (above), and its classes read fields and methods
// through script_class_index.h.
#define tolua_tonumber(m_state, m_index, m_default) (ScriptNumber{ tolua_tonumber(m_state, m_index, m_default) })
#define tolua_isusertype(m_state, m_index, m_type, m_default, m_error) \
	script_isusertype(m_state, m_index, m_type, m_default, m_error, SCRIPT_TYPE_CACHE())
#define tolua_isusertable(m_state, m_index, m_type, m_default, m_error) \
	script_isusertable(m_state, m_index, m_type, m_default, m_error, SCRIPT_TYPE_CACHE())
#define tolua_tousertype(m_state, m_index, m_default) script_tousertype(m_state, m_index, m_default)
#define tolua_cclass(m_state, m_lname, m_name, m_base, m_collector) script_cclass(m_state, m_lname, m_name, m_base, m_collector)
