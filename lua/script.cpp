/*
 * Gives both classes their run-time type names; is_type tries its own name, then the base's, so a
 * ScriptLua also answers to "Script".
 */
#include "lua/script.h"

String Script::get_type_static() {
	return "Script";
}

String Script::get_type() const {
	return get_type_static();
}

bool Script::is_type(const String &p_type) const {
	return p_type == get_type_static() || IAPI::is_type(p_type);
}

String ScriptInstance::get_type_static() {
	return "ScriptInstance";
}

String ScriptInstance::get_type() const {
	return get_type_static();
}

bool ScriptInstance::is_type(const String &p_type) const {
	return p_type == get_type_static() || IAPI::is_type(p_type);
}
