// The runtime program's entry: finds the arguments, builds the platform,
// chooses the main script and runs it. The whole game, frame loop included,
// runs inside the script host's require; when the main script returns, so
// does the program, with 0 whether the script ran or not.
#include <cstdio>

#include "build/sdl/cmdline.h"
#include "build/sdl/setup_sdl.h"
#include "fileio/iapi_data.h"
#include "lua/lua_manager.h"
#include "types/iapi/iapi_persist.h"

int main(int argc, char **argv) {
	if (argc < 2 && read_cmdline_file(&argv, &argc))
		return 1;
	setup(argc, argv);

	// The one persistent type known before the script runtime starts; the
	// engine's others come with the Main object the script creates.
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	if (persist)
		persist->register_type("IAPIData", IAPIData::instance_func, false, IAPI::MethodInfo(), "");

	String main_script = get_main_script(argc > 1 ? arg_text(argv[1]) : String());

	LuaManager lua_manager;
	GlobalVars *vars = GlobalVars::get_singleton();
	bool from_database = vars && vars->get("script_load_mode").get_string() == "database";
	lua_manager.set_load_mode(from_database ? LuaManager::MODE_DATABASE : LuaManager::MODE_FILESYSTEM);
	lua_manager.load_args(argc, argv);

	String error;
	if (lua_manager.require(main_script, &error) != OK)
		printf("error loading script: %s\n", error.ascii().get_data());
	return 0;
}
