// Start-up of the runtime program and its default report and print sinks.
//
// setup builds every platform service once, on the main thread, before any
// script runs, in this order: the memory pools (from the process heap, as no
// pool exists yet), the sinks, the image loaders and the COLLADA animation loader, the creator hooks of the
// operating-system interfaces and of the engine's drivers (broad phase,
// renderer, main object), the time, shell and host-name services, the GUI's
// file-system hook, the object registry (IAPI_Persist, with no database yet), the settings
// (GlobalVars, read from the game directory's "game.cfg" and then
// "game_override.cfg"), the resource directory (printed as "current dir is
// ..."), the object database the settings choose, the audio server on the
// SDL audio device (its sample store sized by "audio/sample_ram"), the
// sound loaders, and the registration of the script interface on every
// interpreter state.
// Nothing it builds is ever destroyed: the process end reclaims it all.
#pragma once

#include "types/global_vars.h"
#include "types/iapi/iref.h"
#include "types/string/rstring.h"

class IAPI_DB;
class SQL_Client;

// The settings of the whole run; setup makes the object.
extern IRef<GlobalVars> global_variables;

// p_argv[1], when there is one, is the game directory.
void setup(int p_argc, char **p_argv);

// Closes what SDL opened (the window, its GL context, the audio device),
// once the script state that drew into them is closed. Called as the main
// script's run ends, so the context goes while the GL driver is whole:
// left to the exit handlers, SDL ran after the driver's own teardown,
// which the driver registers once the window has opened. SDL's exit
// handler then finds nothing to close.
void close_platform();

// The creator hooks of the engine's own drivers, beside those of the
// operating-system interfaces: the broad phase every physics world gets, the
// OpenGL renderer and the SDL main object that opens the window; and the
// frame signal a playing Ogg Vorbis stream refills its ring on, the scene
// main loop's while one exists, with the loop's notice that it was made,
// which connects the streams that started to play before it.
void install_engine_hooks();

// The settings steps of setup, over the GlobalVars singleton: loads
// p_game_dir + "/game.cfg" and then p_game_dir + "/game_override.cfg" (a
// later file overrides an earlier one key by key; a file that cannot be
// read changes nothing and is reported, but for a game_override.cfg that
// is not there at all), then resolves the resource folder: p_game_dir +
// "/" + the setting "path/resources", taken from the process's current
// directory. It prints "current dir is <folder>" and stores the folder's
// absolute path into "path/resources"; when that folder cannot be entered,
// the process's current directory is stored. The process's own current
// directory is never changed.
void load_game_settings(const String &p_game_dir);

// The object database that the setting "iapi_db_type" names, made from the
// settings (printed as "db type is <type>"): "sqlite" (a file below the
// resource folder, named by "sqlite_db_file"), "postgres" (a server named
// by "postgres_db_info") or "local" (a folder of object files below the
// resource folder, named by "local_db_path"). The names are compared
// exactly; any other value gives no database, which is reported. For the SQL databases the
// schema is created when it is missing. Both objects come from the static
// pool and belong to the caller; sql_client is null but for the SQL ones.
struct GameDatabase {
	SQL_Client *sql_client = nullptr;
	IAPI_DB *db = nullptr;
};
GameDatabase create_game_database();

// Ctrl+C (SIGINT) and SIGTERM while the main script runs, through
// StopRequest: a quit request for the frame loop, else an interrupt of the
// script (LuaManager::interrupt_script), else the signal's own default
// action. Installed before the main script (SDL's video, which the script
// starts, leaves a handler it finds in place) and removed after it, which
// puts back what was there before; a signal the program was started with
// ignored stays ignored.
void install_stop_signals();
void remove_stop_signals();

// The default error sink: "***ERROR*** file:line - text" on standard output.
void print_error(const char *p_file, int p_line, const char *p_text);
// The default origin sink: the line naming the script behind the report just
// printed, as it stands, on a line of its own on standard output.
void print_error_origin(const char *p_text);
// The default print sink: the text as UTF-8 and a line end on standard output.
void print_line(String p_text);
