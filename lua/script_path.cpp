#include "lua/script_path.h"

#include "types/error_macros.h"
#include "types/global_vars.h"

static bool refuse_script_path(const char *p_why, const String &p_path) {
	String message = String("script path refused (") + p_why + "): " + p_path;
	REPORT(message.utf8().get_data());
	return false;
}

bool is_safe_script_path(const String &p_path) {
	GlobalVars *vars = GlobalVars::get_singleton();
	FAIL_IF_V(!vars, false);
	if (p_path.empty())
		return refuse_script_path("empty", p_path);
	// The forms the script `require` keeps as they are, besides "res://":
	// "/x" and "C:x". The content check refuses the first; a drive is no
	// scheme to it.
	if (p_path.length() > 1 && p_path[1] == ':')
		return refuse_script_path("drive", p_path);
	if (p_path.find("://") != -1 && p_path.find("res://") != 0)
		return refuse_script_path("scheme", p_path);
	// Reports its own refusals: absolute, "..", backslash, a second scheme.
	return !vars->translate_content_path(p_path).empty();
}
