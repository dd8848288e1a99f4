// Lua scripts attached to engine objects.
//
// ScriptLua is the persistent resource that stands for one script file: its
// load runs the file through the script `require` in a fresh environment and
// keeps, by a registry reference, the class the file returns. Many objects
// can carry the same script; each gets its own ScriptInstanceLua:
//
//   owner (a scene node, say)
//     script->instance(owner)       instance_script(class, owner's userdata):
//                                   a table of the class becomes the
//                                   userdata's peer, the instance
//     instance->construct()         construct_script(class, instance): the
//                                   class's __init__ chain
//     instance->get / set / call... the hooks _get, _set, _call, ... of the
//                                   class, called with the owner's userdata
//                                   as self (its peer set again first)
//     last handle on the instance   class.finalize: the __finalize__ chain
//
// Every call into the script is protected with the "print_traceback"
// handler: a script error prints its traceback and the engine caller gets
// the operation's default value. The instance holds its script and its owner
// weakly: it never keeps either alive.
//
// A stored script names its file through the "file" property, and stored
// data is outside input: a path set through that property must pass the
// script-path check, or nothing is recorded and nothing runs. A direct
// load() by the game's own code takes any path.
//
// Main thread only, like every use of the interpreter state.
#pragma once

#include "lua/script.h"

struct lua_State;
struct tolua_Error;
class ScriptInstanceLua;

class ScriptLua : public Script {
	lua_State *lua_state; // the manager's state when this was made; null without a manager
	int script_instance = -2; // registry reference of the script's class; -2 while none is held
	String file; // the script's path as given
	String code; // the file's bytes, one character each, once get_code read them
	int storage_mode = STORAGE_FILE;

	// The script text: read from the file (once) when nothing is cached.
	String get_code();
	// The "file" property: the path checked, then loaded in file mode, then
	// recorded in every mode.
	void set_file_property(const String &p_path);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// "storage_mode", "code" and "file", in this order.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;
	PropertyHint get_property_hint(String p_path) override;

	// Scripts cannot be built from text: always FAILED.
	Error parse(String p_code) override;
	// Runs p_path through the script `require` and keeps the class it
	// returns, releasing the class held before. OK, with the path recorded
	// and the mode STORAGE_FILE; ERR_BUG when there is no state, no
	// `require`, or the script returned nothing; FAILED when the script
	// could not be loaded or run, or returned anything but a table or a
	// userdata (then no class is held).
	Error load(String p_path) override;
	// A new instance of the class bound to p_owner, or null (reported).
	IRef<ScriptInstance> instance(IRef<IAPI> p_owner = IRef<IAPI>()) override;
	String get_file() override;
	void set_storage_mode(int p_mode) override;
	int get_storage_mode() override;
	// Does nothing: the path comes with load.
	void set_storage_file(String p_file) override;

	// Runs the class's constructor chain on p_instance (construct_script).
	Error construct_instance(ScriptInstanceLua *p_instance);

	ScriptLua();
	~ScriptLua() override;
};

class ScriptInstanceLua : public ScriptInstance {
	lua_State *lua_state = nullptr; // null until bound
	String file; // the script's path, for the record
	int instance = -2; // registry reference of the Lua instance table; -2 while unbound
	WeakRef<ScriptLua> script;
	WeakRef<IAPI> owner;

	// Finalizes the instance (its __finalize__ chain, protected) and
	// releases it; the object is unbound afterwards.
	void clear();
	// tolua++'s type check, which pushes values of its own and then reads
	// the index again: here a relative index is made absolute first.
	// The name in parentheses: a unit that also includes the generated
	// code's support (binding_support.h) has a macro of the same name.
	static int(tolua_isusertype)(lua_State *p_state, int p_index, const char *p_type, int p_default, tolua_Error *r_error);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// The reflective operations, answered by the hooks _set, _get,
	// _get_property_list, _get_property_hint, _call and _get_method_list.
	// A missing hook gives the default silently; a failing one prints its
	// traceback, is reported and gives the default. A hook that lets go of
	// the last hold on its own instance (its owner's set_script(nil)) still
	// has its answer read: the instance goes once the operation is over.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;
	PropertyHint get_property_hint(String p_path) override;
	Variant call(String p_method, const List<Variant> &p_params) override;
	void get_method_list(List<MethodInfo> *p_list) override;

	// Runs the script's constructor on the instance. FAILED when the
	// script is gone.
	Error construct() override;

	// Pushes what the hooks are called on: the owner's userdata, with the
	// instance as its peer, while the owner lives; the instance table
	// itself once it is gone. FAILED (nothing left pushed that matters:
	// callers restore their top) when there is neither.
	Error push_instance();
	// Binds the object: called once, by the script that makes it.
	void set_instance(lua_State *p_state, const IRef<IAPI> &p_owner, int p_instance, const String &p_file);

	explicit ScriptInstanceLua(ScriptLua *p_script);
	~ScriptInstanceLua() override;
};
