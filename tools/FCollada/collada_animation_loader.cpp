#include "tools/FCollada/collada_animation_loader.h"

#include "tools/FCollada/collada.h"
#include "types/global_vars.h"

IRef<Animation> AnimationFormatLoaderCollada::load_animation(String p_path, FileAccess *p_file) {
	// The registry's callers name game resources, as scripts do: the path
	// is theirs, translated without the content-path checks.
	GlobalVars *vars = GlobalVars::get_singleton();
	return Collada::import_animation(vars ? vars->translate_path(p_path) : p_path);
}
