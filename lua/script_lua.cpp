#include "lua/script_lua.h"

#include "lua/lua_manager.h"
#include "lua/lua_variant.h"
#include "lua/script_path.h"
#include "os/file_access.h"
#include "os/memory.h"

#include <lua.hpp>
#include <tolua++.h>

/* ScriptLua */

String ScriptLua::get_type_static() {
	return "ScriptLua";
}

String ScriptLua::get_type() const {
	return get_type_static();
}

bool ScriptLua::is_type(const String &p_type) const {
	return p_type == get_type_static() || Script::is_type(p_type);
}

ScriptLua::ScriptLua() {
	LuaManager *manager = LuaManager::get_singleton();
	lua_state = manager ? manager->get_lua_state() : nullptr;
}

ScriptLua::~ScriptLua() {
	if (lua_state && script_instance != LUA_NOREF)
		luaL_unref(lua_state, LUA_REGISTRYINDEX, script_instance);
}

Error ScriptLua::parse(String p_code) {
	return FAILED;
}

Error ScriptLua::load(String p_path) {
	FAIL_IF_V(!lua_state, ERR_BUG);
	if (script_instance != LUA_NOREF) {
		luaL_unref(lua_state, LUA_REGISTRYINDEX, script_instance);
		script_instance = LUA_NOREF;
	}

	LuaManager::retop saved(lua_state);
	lua_getglobal(lua_state, "require");
	FAIL_IF_V((lua_type(lua_state, (-1)) == 0), ERR_BUG);
	String::Shared path = p_path.ascii();
	lua_pushstring(lua_state, path.get_data());
	lua_pushboolean(lua_state, 1); // a fresh environment: scripts do not share globals
	FAIL_IF_V(lua_dbcall(lua_state, 2, 1) != 0, FAILED);
	FAIL_IF_V((lua_type(lua_state, (-1)) == 0), ERR_BUG);
	// The script `require` answers a file it could not open or compile, and
	// a script that raised, with a text: that is no class.
	FAIL_IF_V(!lua_istable(lua_state, -1) && !lua_isuserdata(lua_state, -1), FAILED);
	script_instance = luaL_ref(lua_state, LUA_REGISTRYINDEX);
	FAIL_IF_V(script_instance == (-2), FAILED);

	file = p_path;
	storage_mode = STORAGE_FILE;
	return OK;
}

IRef<ScriptInstance> ScriptLua::instance(IRef<IAPI> p_owner) {
	FAIL_IF_V(!lua_state, IRef<ScriptInstance>());
	FAIL_IF_V(script_instance == (-2), IRef<ScriptInstance>());

	LuaManager::retop saved(lua_state);
	lua_getglobal(lua_state, "instance_script");
	FAIL_IF_V((lua_type(lua_state, (-1)) == 0), IRef<ScriptInstance>());
	lua_rawgeti(lua_state, LUA_REGISTRYINDEX, script_instance);
	FAIL_IF_V((lua_type(lua_state, (-1)) == 0), IRef<ScriptInstance>());
	push_iobj(lua_state, IObjRef(p_owner), "");
	FAIL_IF_V(lua_dbcall(lua_state, 2, 1), IRef<ScriptInstance>());
	FAIL_IF_V((lua_type(lua_state, (-1)) == 0), IRef<ScriptInstance>());

	ScriptInstanceLua *made = pool_new(ScriptInstanceLua(this));
	FAIL_IF_V(!made, IRef<ScriptInstance>());
	IRef<ScriptInstanceLua> handle(made);
	if (handle.is_null()) {
		pool_delete(made);
		return IRef<ScriptInstance>();
	}

	// For the owner's userdata that instance_script returns, the instance is
	// its peer. Hooks reach the instance as an environment, which must be a
	// table: anything else would corrupt the owner's userdata.
	if (!lua_istable(lua_state, -1))
		lua_getfenv(lua_state, -1);
	FAIL_IF_V(!lua_istable(lua_state, -1), IRef<ScriptInstance>());
	int ref = luaL_ref(lua_state, LUA_REGISTRYINDEX);
	handle->set_instance(lua_state, p_owner, ref, file);
	return IRef<ScriptInstance>(handle);
}

Error ScriptLua::construct_instance(ScriptInstanceLua *p_instance) {
	FAIL_IF_V(!p_instance || !lua_state, FAILED);
	FAIL_IF_V(script_instance == (-2), FAILED);

	LuaManager::retop saved(lua_state);
	lua_getglobal(lua_state, "construct_script");
	FAIL_IF_V((lua_type(lua_state, (-1)) == 0), FAILED);
	lua_rawgeti(lua_state, LUA_REGISTRYINDEX, script_instance);
	FAIL_IF_V((lua_type(lua_state, (-1)) == 0), FAILED);
	FAIL_IF_V(p_instance->push_instance() != OK, FAILED);
	FAIL_IF_V(lua_dbcall(lua_state, 2, 0), FAILED);
	return OK;
}

String ScriptLua::get_file() {
	return file;
}

void ScriptLua::set_storage_mode(int p_mode) {
	storage_mode = p_mode;
}

int ScriptLua::get_storage_mode() {
	return storage_mode;
}

void ScriptLua::set_storage_file(String p_file) {
}

String ScriptLua::get_code() {
	if (!code.empty() || file.empty())
		return code;
	// The file the script `require` reads for this path.
	FileAccessHolder access;
	FileAccess *source = access.get();
	if (!source || source->open(script_require_name(file), FileAccess::READ) != OK)
		return String();
	unsigned int len = source->get_len();
	Uint8 piece[1024];
	String::CharType units[1024];
	String text;
	for (unsigned int pos = 0; pos < len;) {
		unsigned int count = len - pos < sizeof(piece) ? len - pos : sizeof(piece);
		source->get_buffer(piece, int(count));
		// One character per byte, as stored: no decoding.
		for (unsigned int i = 0; i < count; i++)
			units[i] = piece[i];
		text += String(units, int(count));
		pos += count;
	}
	code = text;
	return code;
}

void ScriptLua::set_file_property(const String &p_path) {
	FAIL_IF(!is_safe_script_path(p_path));
	if (storage_mode == STORAGE_FILE)
		load(p_path);
	file = p_path;
}

void ScriptLua::set(String p_path, const Variant &p_value) {
	if (p_path == "storage_mode") {
		set_storage_mode(p_value.get_int());
	} else if (p_path == "code") {
		// Text cannot become a script: in built-in mode this fails, and in
		// file mode the file is the script.
		if (storage_mode == STORAGE_BUILT_IN)
			parse(p_value.get_string());
	} else if (p_path == "file") {
		set_file_property(p_value.get_string());
	}
}

Variant ScriptLua::get(String p_path) {
	if (p_path == "storage_mode")
		return storage_mode;
	if (p_path == "code")
		return storage_mode == STORAGE_BUILT_IN ? get_code() : String();
	if (p_path == "file")
		return file;
	return Variant();
}

void ScriptLua::get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::INT, "storage_mode"));
	p_list->push_back(PropertyInfo(Variant::STRING, "code"));
	p_list->push_back(PropertyInfo(Variant::STRING, "file"));
}

IAPI::PropertyHint ScriptLua::get_property_hint(String p_path) {
	if (p_path == "storage_mode")
		return PropertyHint(PropertyHint::HINT_ENUM, "File, Built in");
	if (p_path == "file")
		return PropertyHint(PropertyHint::HINT_FILE, "*.lua");
	return PropertyHint();
}

/* ScriptInstanceLua */

String ScriptInstanceLua::get_type_static() {
	return "ScriptInstanceLua";
}

String ScriptInstanceLua::get_type() const {
	return get_type_static();
}

bool ScriptInstanceLua::is_type(const String &p_type) const {
	return p_type == get_type_static() || ScriptInstance::is_type(p_type);
}

ScriptInstanceLua::ScriptInstanceLua(ScriptLua *p_script) :
		script(p_script) {
}

ScriptInstanceLua::~ScriptInstanceLua() {
	clear();
}

void ScriptInstanceLua::set_instance(lua_State *p_state, const IRef<IAPI> &p_owner, int p_instance, const String &p_file) {
	if (lua_state && instance != LUA_NOREF)
		clear();
	lua_state = p_state;
	owner = p_owner.is_null() ? WeakRef<IAPI>() : WeakRef<IAPI>(p_owner);
	instance = p_instance;
	file = p_file;
}

Error ScriptInstanceLua::push_instance() {
	FAIL_IF_V(!lua_state, FAILED);
	IRef<IAPI> alive = owner.get();
	if (!alive.is_null()) {
		push_iobj(lua_state, IObjRef(alive), "");
		if (instance != LUA_NOREF) {
			// A new userdata of the owner starts without a peer: the
			// instance becomes it again on every push.
			lua_rawgeti(lua_state, LUA_REGISTRYINDEX, instance);
			FAIL_IF_V(lua_setfenv(lua_state, -2) == 0, FAILED);
		}
	} else {
		FAIL_IF_V(instance == (-2), FAILED);
		lua_rawgeti(lua_state, LUA_REGISTRYINDEX, instance);
	}
	if (lua_isnil(lua_state, -1)) {
		lua_pop(lua_state, 1);
		return FAILED;
	}
	return OK;
}

// class.finalize on the pushed instance (argument 1), under the traceback
// handler.
static int finalize_instance(lua_State *p_state) {
	LuaManager::finalize(p_state, 1);
	return 0;
}

// Runs through lua_cpcall from clear(), which destructors call: nothing may
// leave it, not even a memory error while the call is set up.
static int finalize_protected(lua_State *p_state) {
	ScriptInstanceLua *self = static_cast<ScriptInstanceLua *>(lua_touserdata(p_state, 1));
	lua_pop(p_state, 1);
	lua_pushcfunction(p_state, finalize_instance);
	if (self->push_instance() != OK)
		return 0;
	lua_dbcall(p_state, 1, 0);
	return 0;
}

void ScriptInstanceLua::clear() {
	if (lua_state && instance != LUA_NOREF) {
		int top = lua_gettop(lua_state);
		lua_cpcall(lua_state, finalize_protected, this);
		lua_settop(lua_state, top);
		luaL_unref(lua_state, LUA_REGISTRYINDEX, instance);
		instance = LUA_NOREF;
		owner = WeakRef<IAPI>();
	}
	file = String();
	lua_state = nullptr;
}

Error ScriptInstanceLua::construct() {
	// A strong handle on each for the run: the constructor may drop the
	// owner's script, or the owner's hold on this instance.
	IRef<ScriptLua> alive = script.get();
	FAIL_IF_V(script.is_null(), FAILED);
	IRef<ScriptInstanceLua> self(this);
	Error err = alive->construct_instance(this);
	FAIL_IF_V(err != OK, err);
	return OK;
}

// With the object the hooks are called on at the top: replaces it by the
// hook p_name and the object again, as self, ready for the arguments. False,
// with the stack as it was, when there is no such hook or only a native
// function (the engine class's own method reached through the object).
static bool push_hook(lua_State *p_state, const char *p_name) {
	lua_getfield(p_state, -1, p_name);
	if (lua_isnil(p_state, -1) || lua_iscfunction(p_state, -1)) {
		lua_pop(p_state, 1);
		return false;
	}
	lua_insert(p_state, -2);
	return true;
}

static void push_text(lua_State *p_state, const String &p_text) {
	String::Shared text = p_text.utf8();
	lua_pushstring(p_state, text.get_data());
}

// A hook may drop the last hold on its own instance (the owner's
// set_script(nil), say): the caller keeps one until it has read the hook's
// answer. An instance no handle ever took (none made by a script) stays as
// it is.
static IRef<ScriptInstanceLua> hold(ScriptInstanceLua *p_instance) {
	return WeakRef<ScriptInstanceLua>(p_instance).get();
}

void ScriptInstanceLua::set(String p_path, const Variant &p_value) {
	FAIL_IF(!lua_state || instance == (-2));
	IRef<ScriptInstanceLua> alive = hold(this);
	LuaManager::retop saved(lua_state);
	FAIL_IF(push_instance() != OK);
	if (!push_hook(lua_state, "_set"))
		return;
	push_text(lua_state, p_path);
	push_variant(p_value, lua_state);
	FAIL_IF(lua_dbcall(lua_state, 3, 0) != 0);
}

Variant ScriptInstanceLua::get(String p_path) {
	FAIL_IF_V(!lua_state || instance == (-2), Variant());
	IRef<ScriptInstanceLua> alive = hold(this);
	LuaManager::retop saved(lua_state);
	FAIL_IF_V(push_instance() != OK, Variant());
	if (!push_hook(lua_state, "_get"))
		return Variant();
	push_text(lua_state, p_path);
	FAIL_IF_V(lua_dbcall(lua_state, 2, 1) != 0, Variant());
	return get_variant(lua_state, -1);
}

void ScriptInstanceLua::get_property_list(List<PropertyInfo> *p_list) {
	FAIL_IF(!lua_state || instance == (-2));
	IRef<ScriptInstanceLua> alive = hold(this);
	LuaManager::retop saved(lua_state);
	FAIL_IF(push_instance() != OK);
	if (!push_hook(lua_state, "_get_property_list"))
		return;
	tolua_pushusertype(lua_state, p_list, "List<IAPI::PropertyInfo>");
	FAIL_IF(lua_dbcall(lua_state, 2, 0) != 0);
}

IAPI::PropertyHint ScriptInstanceLua::get_property_hint(String p_path) {
	FAIL_IF_V(!lua_state || instance == (-2), IAPI::PropertyHint());
	IRef<ScriptInstanceLua> alive = hold(this);
	LuaManager::retop saved(lua_state);
	FAIL_IF_V(push_instance() != OK, IAPI::PropertyHint());
	if (!push_hook(lua_state, "_get_property_hint"))
		return IAPI::PropertyHint();
	push_text(lua_state, p_path);
	FAIL_IF_V(lua_dbcall(lua_state, 2, 1) != 0, IAPI::PropertyHint());
	// nil is the hook's way of knowing nothing about the path; anything
	// else must be a hint, or there is nothing to copy from.
	if (lua_isnil(lua_state, -1))
		return IAPI::PropertyHint();
	tolua_Error err;
	FAIL_IF_V(!tolua_isusertype(lua_state, -1, "IAPI::PropertyHint", 0, &err), IAPI::PropertyHint());
	return *static_cast<IAPI::PropertyHint *>(tolua_tousertype(lua_state, -1, nullptr));
}

int(ScriptInstanceLua::tolua_isusertype)(lua_State *p_state, int p_index, const char *p_type, int p_default, tolua_Error *r_error) {
	if (p_index < 0 && p_index > LUA_REGISTRYINDEX)
		p_index = lua_gettop(p_state) + p_index + 1;
	return ::tolua_isusertype(p_state, p_index, p_type, p_default, r_error);
}

Variant ScriptInstanceLua::call(String p_method, const List<Variant> &p_params) {
	FAIL_IF_V(!lua_state || instance == (-2), Variant());
	FAIL_IF_V(lua_checkstack(lua_state, 6 + p_params.size()) == 0, Variant());
	IRef<ScriptInstanceLua> alive = hold(this);
	LuaManager::retop saved(lua_state);
	FAIL_IF_V(push_instance() != OK, Variant());
	if (!push_hook(lua_state, "_call"))
		return Variant();
	push_text(lua_state, p_method);
	for (const List<Variant>::Iterator *I = p_params.begin(); I; I = I->next())
		push_variant(I->get(), lua_state);
	FAIL_IF_V(lua_dbcall(lua_state, 2+p_params.size(), 1) != 0, Variant());
	return get_variant(lua_state, -1);
}

void ScriptInstanceLua::get_method_list(List<MethodInfo> *p_list) {
	FAIL_IF(!lua_state || instance == (-2));
	IRef<ScriptInstanceLua> alive = hold(this);
	LuaManager::retop saved(lua_state);
	FAIL_IF(push_instance() != OK);
	if (!push_hook(lua_state, "_get_method_list"))
		return;
	tolua_pushusertype(lua_state, p_list, "List<IAPI::MethodInfo>");
	FAIL_IF(lua_dbcall(lua_state, 2, 0) != 0);
}
