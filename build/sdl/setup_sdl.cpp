#include "build/sdl/setup_sdl.h"

#include <cstdio>
#include <cstdlib>

#include "audio/audio_stream_ogg_vorbis.h"
#include "build/sdl/cmdline.h"
#include "drivers/libc/memory_pool_dynamic_malloc.h"
#include "drivers/libc/memory_pool_static_malloc.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/posix/shell_posix.h"
#include "drivers/posix/time_posix.h"
#include "drivers/sdl/audio_server_sdl.h"
#include "drivers/sdl/main_sdl.h"
#include "fileio/audio_format_loader_wav.h"
#include "fileio/audio_loader.h"
#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/image_loader.h"
#include "fileio/image_loader_png.h"
#include "fileio/sql_client_postgres.h"
#include "fileio/sql_client_sqlite.h"
#include "gui_bindings/file_system_dir_access.h"
#include "lua/bindings/script_interface.h"
#include "lua/lua_manager.h"
#include "lua/script_api.h"
#include "main/os_hooks.h"
#include "os/dir_access.h"
#include "os/memory.h"
#include "os/resolver.h"
#include "os/stop_request.h"
#include "physics/broad_phase_basic.h"
#include "scene/main/scene_main_loop.h"
#include "tools/FCollada/collada_animation_loader.h"
#include "types/iapi/iapi_persist.h"

#include <SDL.h>

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>

IRef<GlobalVars> global_variables;

static void on_stop_signal(int p_signal) {
	int saved_errno = errno;
	switch (StopRequest::post()) {
		case StopRequest::ACTION_QUIT_REQUEST:
			break;
		case StopRequest::ACTION_INTERRUPT_SCRIPT:
			LuaManager::interrupt_script();
			break;
		case StopRequest::ACTION_END_PROGRAM:
			signal(p_signal, SIG_DFL);
			raise(p_signal);
			break;
	}
	errno = saved_errno;
}

static const int stop_signals[] = { SIGINT, SIGTERM };
static const int STOP_SIGNAL_COUNT = sizeof(stop_signals) / sizeof(stop_signals[0]);
static struct sigaction stop_signals_before[STOP_SIGNAL_COUNT]; // what install found
static bool stop_signals_installed[STOP_SIGNAL_COUNT] = {};

void install_stop_signals() {
	StopRequest::reset();
	struct sigaction action = {};
	action.sa_handler = on_stop_signal;
	sigemptyset(&action.sa_mask);
	// A system call the signal breaks into goes on: the request waits for
	// the frame loop or the script.
	action.sa_flags = SA_RESTART;
	for (int i = 0; i < STOP_SIGNAL_COUNT; i++) {
		// A signal the program was started with ignored (a background job
		// of a shell script, nohup) stays ignored.
		stop_signals_installed[i] = sigaction(stop_signals[i], nullptr, &stop_signals_before[i]) == 0 &&
				stop_signals_before[i].sa_handler != SIG_IGN && sigaction(stop_signals[i], &action, nullptr) == 0;
	}
}

void remove_stop_signals() {
	for (int i = 0; i < STOP_SIGNAL_COUNT; i++) {
		if (stop_signals_installed[i])
			sigaction(stop_signals[i], &stop_signals_before[i], nullptr);
		stop_signals_installed[i] = false;
	}
	StopRequest::reset();
}

void print_error(const char *p_file, int p_line, const char *p_text) {
	printf("***ERROR*** %s:%i - %s\n", p_file, p_line, p_text);
}

void print_error_origin(const char *p_text) {
	printf("%s\n", p_text);
}

void print_line(String p_text) {
	printf("%s\n", p_text.utf8().get_data());
}

// True when nothing is at p_path: no file, no folder, not even one that
// cannot be read.
static bool is_missing(const String &p_path) {
	struct stat info;
	return stat(p_path.utf8().get_data(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

void load_game_settings(const String &p_game_dir) {
	GlobalVars *vars = GlobalVars::get_singleton();
	FAIL_IF(!vars);
	// A file that cannot be read leaves the settings as they were: both are
	// optional. Most games have no game_override.cfg, which is a user's
	// local changes, and a game run as its main script (quindle main.lua)
	// has no settings folder at all: a missing file is no news, and only
	// one that is there and cannot be read (or has a broken line) is
	// reported.
	for (const char *name : { "/game.cfg", "/game_override.cfg" }) {
		String path = p_game_dir + name;
		if (!is_missing(path))
			vars->load_from_file(path);
	}

	// Straight through the hook: the directory object of this platform. It
	// keeps a current directory of its own, starting at the process's, so
	// the process's current directory never changes here; a change that
	// fails leaves it where it was.
	DirAccess *dir = DirAccess::create_func ? DirAccess::create_func() : nullptr;
	FAIL_IF(!dir);
	dir->change_dir(p_game_dir + "/" + vars->get("path/resources").get_string());
	String resources = dir->get_current_dir();
	printf("current dir is %s\n", resources.ascii().get_data());
	vars->set("path/resources", resources);
	pool_delete(dir);
}

// The object database over an SQL client, its tables made when they are
// missing: nothing else creates them. A database whose tables cannot be made
// (a server that cannot be reached, a file that cannot be written) is still
// installed; its operations then fail one by one, with their reports.
static IAPI_DB *make_sql_database(SQL_Client *p_sql_client, IAPI_DB_SQL::SchemaDialect p_dialect) {
	FAIL_IF_V(!p_sql_client, nullptr);
	IAPI_DB_SQL *database = pool_new(IAPI_DB_SQL( p_sql_client ));
	FAIL_IF_V(!database, nullptr);
	// A failure has been reported by the client.
	database->create_schema(p_dialect);
	return database;
}

GameDatabase create_game_database() {
	GameDatabase made;
	GlobalVars *vars = GlobalVars::get_singleton();
	FAIL_IF_V(!vars, made);
	String db_type = vars->get("iapi_db_type").get_string();
	printf("db type is %s\n", db_type.utf8().get_data());

	if (db_type == "sqlite") {
		printf("using sqlite\n");
		String sqlite_path = vars->translate_path("res://" + vars->get("sqlite_db_file").get_string());
		SQL_Client *sql_client = pool_new(SQL_Client_SQLite( sqlite_path ));
		made.sql_client = sql_client;
		made.db = make_sql_database(sql_client, IAPI_DB_SQL::SCHEMA_SQLITE);
	}
	if (db_type == "postgres") {
		printf("using postgres\n");
		String db_info = vars->get("postgres_db_info").get_string();
		SQL_Client *sql_client = pool_new(SQL_Client_Postgres( db_info ));
		made.sql_client = sql_client;
		made.db = make_sql_database(sql_client, IAPI_DB_SQL::SCHEMA_POSTGRES);
	}
	if (db_type == "local") {
		printf("using local\n");
		String db_path = vars->get("local_db_path").get_string();
		// The file drivers resolve the prefix when the folder is read.
		made.db = pool_new(IAPI_DB_File( "res://"+db_path ));
	}
	if (db_type != "sqlite" && db_type != "postgres" && db_type != "local") {
		// Nothing fails here: each save fails later, far from the setting
		// that caused it (a typo, a name in capitals).
		String text = String("unknown iapi_db_type \"") + db_type + "\" (one of \"sqlite\", \"postgres\", \"local\"): no object database, saves and loads fail";
		// A name without its quotes is read as the number 0.
		if (vars->get("iapi_db_type").get_type() != Variant::STRING)
			text += "; the setting is not text: write the name in double quotes";
		REPORT(text.utf8().get_data());
	}
	return made;
}

static Signal<Method1<float>> *scene_frame_process_signal() {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	return loop ? &loop->frame_process_signal : nullptr;
}

// A scene main loop was just made: the Ogg Vorbis streams that play refill
// on it from now on, those played at the top of a main script before any
// loop existed among them.
static void scene_main_loop_made(SceneMainLoop *p_loop) {
	AudioStreamOGGVorbis::connect_playing_polls();
}

void install_engine_hooks() {
	BroadPhaseBasic::register_driver();
	Renderer_GL14::register_driver();
	Main_SDL::register_driver();
	AudioStreamOGGVorbis::frame_process_signal_func = scene_frame_process_signal;
	SceneMainLoop::made_func = scene_main_loop_made;
}

// SDL's closing of the audio device waits for a lock a script still holds.
// The engine's server is the audio singleton while it lives.
static void release_audio_lock() {
	if (AudioServer_SDL *server = dynamic_cast<AudioServer_SDL *>(AudioServer::get_singleton()))
		server->release_held_lock();
}

void close_platform() {
	release_audio_lock();
	SDL_Quit();
}

void setup(int p_argc, char **p_argv) {
	SDL_Init(0);
	// At exit SDL closes the audio device, so its thread has stopped mixing
	// before the static objects go.
	atexit(SDL_Quit);

	MemoryPoolStaticMalloc *static_pool = new MemoryPoolStaticMalloc;
	static_pool->set_debug_level(MemoryPoolStatic::LEVEL_DETAIL);
	Memory::add_dynamic_pool(new MemoryPoolDynamicMalloc);

	error_sink = print_error;
	error_origin_sink = print_error_origin;
	print_sink = print_line;

	ImageLoader::add_image_format_loader(pool_new(ImageLoader_PNG));
	AnimationLoader::add_loader(pool_new(AnimationFormatLoaderCollada));

	install_os_hooks();
	install_engine_hooks();

	pool_new(TimePosix);
	pool_new(ShellPosix);
	pool_new(Resolver); // starts its worker thread
	// Every file dialog of the GUI lists folders through the engine.
	FileSystem_DirAccess::register_driver();

	IAPI_DB *iapi_db = nullptr; // chosen once the settings are read
	IAPI_Persist *persist = pool_new(IAPI_Persist( iapi_db ));
	// Installs the settings' path translator: "res://" and the other
	// prefixes resolve from here on.
	global_variables = IRef<GlobalVars>(pool_new(GlobalVars));

	String game_dir = p_argc > 1 ? arg_text(p_argv[1]) : String(".");
	load_game_settings(game_dir);

	GameDatabase database = create_game_database();
	if (persist)
		persist->set_db(database.db);

	// The audio server becomes the AudioServer singleton and opens the
	// device; its sample store is what the sound loaders fill.
	GlobalVars *vars = GlobalVars::get_singleton();
	pool_new(AudioServer_SDL( vars ? vars->get("audio/sample_ram").get_int() : 0 ));
	// Run before SDL_Quit (registered first), whichever way the program ends.
	atexit(release_audio_lock);

	AudioLoader::add_audio_format_loader(pool_new(AudioFormatLoaderWAV));

	// Every interpreter state the LuaManager makes gets the script interface.
	register_script_api_func = register_script_api;
}
