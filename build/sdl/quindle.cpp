// The runtime program's entry: finds the arguments, builds the platform,
// chooses the main script and runs it. The whole game, frame loop included,
// runs inside the script host's require; when the main script returns, so
// does the program.
//
// Exit status: 0 when the main script ran to its end and no error of a
// script ended the main loop; 1 when there was no argument and no
// "cmdline", when the game folder does not exist or is a file (refused
// before anything is made), when the main script cannot be opened or does
// not compile, when it ends with an error it did not catch, and when a Lua
// error in one of the main loop's hooks ended the game.
#include <cstdio>

#include "build/sdl/cmdline.h"
#include "build/sdl/setup_sdl.h"
#include "fileio/iapi_data.h"
#include "lua/lua_manager.h"
#include "scene/main/main_loop.h"
#include "types/iapi/iapi_persist.h"

int main(int argc, char **argv) {
	// Every line a game prints reaches a pipe or a log file as it is
	// printed, not when a buffer fills or the program ends.
	setvbuf(stdout, nullptr, _IOLBF, 0);

	// Nothing is built without a game; the report says how to name one.
	if (argc < 2 && read_cmdline_file(&argv, &argc)) {
		error_sink = print_error;
		REPORT("no game to run: name its folder (quindle <game folder> [arguments of the game]), or put a file \"cmdline\" in the current folder, one argument a line");
		return 1;
	}

	// Before anything is built: a run in a folder that is not there (or is
	// a file) would fall back to the current one and make its database
	// file there.
	std::string refusal = argc > 1 ? get_game_folder_refusal(argv[1]) : std::string();
	if (!refusal.empty()) {
		error_sink = print_error;
		REPORT(refusal.c_str());
		return 1;
	}

	setup(argc, argv);

	// The one persistent type known before the script runtime starts; the
	// engine's others come with the Main object the script creates.
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	if (persist)
		persist->register_type("IAPIData", IAPIData::instance_func, false, IAPI::MethodInfo(), "");

	String main_script = get_main_script(argc > 1 ? arg_text(argv[1]) : String());

	int status;
	{
		LuaManager lua_manager;
		GlobalVars *vars = GlobalVars::get_singleton();
		bool from_database = vars && vars->get("script_load_mode").get_string() == "database";
		lua_manager.set_load_mode(from_database ? LuaManager::MODE_DATABASE : LuaManager::MODE_FILESYSTEM);
		lua_manager.load_args(argc, argv);

		String error;
		bool ran_to_end = false;
		// From here to the main script's end, Ctrl+C asks the game to quit,
		// and stops a script that does not answer.
		install_stop_signals();
		Error err = lua_manager.require(main_script, &error, &ran_to_end);
		remove_stop_signals();
		if (err != OK)
			printf("error loading script: %s\n", error.ascii().get_data());
		status = err == OK && ran_to_end && !MainLoop::was_any_ended_by_script_error() ? 0 : 1;
	}
	// The script state is closed and the objects it held are gone: the
	// window, its GL context and the audio device close now, while the
	// libraries they call into are whole (a game that ended with an error
	// while a script's frame was drawn had its context destroyed at exit in
	// a GL driver that had freed its state already).
	close_platform();
	return status;
}
