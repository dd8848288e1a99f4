// The two faces of a script attached to an engine object, as the engine sees
// them whatever the language: Script, a persistent resource standing for one
// script file (or built-in text), and ScriptInstance, the binding of one
// script to one owner object, whose reflective operations the script
// answers. The Lua forms are ScriptLua and ScriptInstanceLua.
//
// Scripts derive from both (Lua__Script), which is why their virtual slots
// keep a fixed order after those of IAPI: Script adds parse, load, instance,
// get_file, set_storage_mode, get_storage_mode, set_storage_file;
// ScriptInstance adds construct.
#pragma once

#include "types/iapi/iapi.h"

class ScriptInstance;

class Script : public IAPI {
public:
	// Where the script's text comes from.
	enum StorageMode {
		STORAGE_FILE = 0, // the file named by get_file
		STORAGE_BUILT_IN = 1, // text kept in the object itself
	};

	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// Takes p_code as the script's text.
	virtual Error parse(String p_code) = 0;
	// Reads the script from p_path.
	virtual Error load(String p_path) = 0;
	// Binds the script to p_owner; a null handle when it cannot.
	virtual IRef<ScriptInstance> instance(IRef<IAPI> p_owner = IRef<IAPI>()) = 0;
	virtual String get_file() = 0;
	// STORAGE_FILE or STORAGE_BUILT_IN.
	virtual void set_storage_mode(int p_mode) = 0;
	virtual int get_storage_mode() = 0;
	virtual void set_storage_file(String p_file) = 0;
};

class ScriptInstance : public IAPI {
public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// Runs the script's constructor on the bound instance.
	virtual Error construct() = 0;
};
