// Start-up's settings and database steps, in-process: the test plays the part
// of setup around them (pools, hooks, the object registry and the settings
// object) in a temporary folder that is the process's current directory for
// the length of the test.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "audio/audio_stream_ogg_vorbis.h"
#include "build/sdl/setup_sdl.h"
#include "drivers/sdl/main_sdl.h"
#include "drivers/opengl/renderer_gl14.h"
#include "gui_bindings/file_system_dir_access.h"
#include "main/os_hooks.h"
#include "physics/broad_phase_basic.h"
#include "scene/main/scene_main_loop.h"
#include "os/memory.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"
#include "fileio/iapi_data.h"
#include "fileio/iapi_db.h"
#include "fileio/sql_client.h"
#include "tests/fileio/sql_test_support.h"
#include "types/iapi/iapi_persist.h"

namespace fs = std::filesystem;

namespace {

std::string current_dir() {
	char buffer[4096];
	return getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

bool has_line(const std::string &p_out, const std::string &p_line) {
	return ("\n" + p_out).find("\n" + p_line + "\n") != std::string::npos;
}

// What setup builds around the steps under test: the OS hooks, the object
// registry and the settings, with a temporary folder as the process's
// current directory.
struct Stage {
	TempDir dir;
	std::string root; // the folder, symbolic links resolved
	std::string started_in;
	IAPI_Persist *persist = nullptr;
	GlobalVars *vars = nullptr;

	void enter() {
		install_os_hooks();
		root = fs::canonical(dir.get_path()).string();
		started_in = current_dir();
		ASSERT_EQ(chdir(root.c_str()), 0);
		persist = pool_new(IAPI_Persist(nullptr));
		persist->register_type("IAPIData", IAPIData::instance_func);
		vars = pool_new(GlobalVars);
	}
	void leave() {
		if (persist)
			persist->set_db(nullptr);
		pool_delete(vars);
		pool_delete(persist);
		EXPECT_EQ(chdir(started_in.c_str()), 0);
	}

	// load_game_settings, returning what it printed.
	std::string load_settings(const std::string &p_game_dir) {
		testing::internal::CaptureStdout();
		load_game_settings(String::from_utf8(p_game_dir.c_str()));
		return testing::internal::GetCapturedStdout();
	}
	// create_game_database, with what it printed in *r_out.
	GameDatabase make_database(std::string *r_out) {
		testing::internal::CaptureStdout();
		GameDatabase made = create_game_database();
		*r_out = testing::internal::GetCapturedStdout();
		return made;
	}
	std::string setting(const char *p_key) { return utf8_of(vars->get(p_key).get_string()); }

	// Installs p_database, saves an object under "saves/first" and reads it
	// back through a fresh object.
	void expect_round_trip(const GameDatabase &p_database) {
		persist->set_db(p_database.db);
		IAPIRef saved = IAPIData::instance_func("IAPIData", Table<String, Variant>());
		saved->set("score", Variant(42));
		ASSERT_EQ(persist->save("saves/first", saved), OK);
		IAPIRef loaded = persist->load(String("saves/first"));
		ASSERT_FALSE(loaded.is_null());
		EXPECT_NE(loaded.ptr(), saved.ptr());
		EXPECT_EQ(loaded->get("score").get_int(), 42);
		persist->set_db(nullptr);
	}
};

void free_database(GameDatabase &r_database) {
	if (r_database.db)
		pool_delete(r_database.db);
	if (r_database.sql_client)
		pool_delete(r_database.sql_client);
	r_database = GameDatabase();
}

class SetupTest : public PoolTest {
protected:
	Stage stage;
	GlobalVars *vars = nullptr;

	void SetUp() override {
		PoolTest::SetUp();
		stage.enter();
		vars = stage.vars;
	}
	void TearDown() override {
		stage.leave();
		PoolTest::TearDown();
	}
	std::string load_settings(const std::string &p_game_dir) { return stage.load_settings(p_game_dir); }
	std::string setting(const char *p_key) { return stage.setting(p_key); }
};

} // namespace

TEST_F(SetupTest, ResourceFolderIsResolvedAgainstTheGameDirectory) {
	struct Case {
		const char *name;
		const char *game_cfg; // null: none
		const char *override_cfg; // null: none
		const char *resources; // the folder expected below the root; "" for the root
	};
	const Case cases[] = {
		{ "no settings files", nullptr, nullptr, "game" },
		{ "an existing folder", "[path]\nresources = \"data\"\n", nullptr, "game/data" },
		{ "a missing folder: the process's directory", "[path]\nresources = \"nope\"\n", nullptr, "" },
		{ "the override file wins", "[path]\nresources = \"nope\"\n", "[path]\nresources = \"data\"\n", "game/data" },
		{ "a folder beside the game's", "[path]\nresources = \"../shared\"\n", nullptr, "shared" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir case_dir;
		std::string here = fs::canonical(case_dir.get_path()).string();
		ASSERT_EQ(chdir(here.c_str()), 0);
		fs::create_directories(here + "/game/data");
		fs::create_directories(here + "/shared");
		if (c.game_cfg)
			case_dir.write_file("game/game.cfg", c.game_cfg);
		if (c.override_cfg)
			case_dir.write_file("game/game_override.cfg", c.override_cfg);
		vars->set("path/resources", Variant("."));

		std::string out = load_settings("game");
		std::string expected = std::string(c.resources).empty() ? here : here + "/" + c.resources;
		EXPECT_EQ(setting("path/resources"), expected);
		EXPECT_TRUE(has_line(out, "current dir is " + expected)) << out;
		EXPECT_EQ(current_dir(), here);
		// "res://" now names the folder.
		EXPECT_EQ(utf8_of(vars->translate_path("res://main.lua")), expected + "/main.lua");
	}
}

TEST_F(SetupTest, LaterSettingsFileOverridesKeyByKey) {
	fs::create_directories(stage.root + "/game");
	stage.dir.write_file("game/game.cfg", "a = 1\nb = \"first\"\n");
	stage.dir.write_file("game/game_override.cfg", "b = \"second\"\n");
	load_settings("game");
	EXPECT_EQ(vars->get("a").get_type(), Variant::INT);
	EXPECT_EQ(vars->get("a").get_int(), 1);
	EXPECT_EQ(setting("b"), "second");
}

TEST_F(SetupTest, UnreadableSettingsFilesChangeNothing) {
	fs::create_directories(stage.root + "/game/game.cfg"); // a folder cannot be read as a file
	std::string out = load_settings("game");
	EXPECT_EQ(setting("iapi_db_type"), "sqlite");
	EXPECT_EQ(setting("path/resources"), stage.root + "/game");
	EXPECT_TRUE(has_line(out, "current dir is " + stage.root + "/game")) << out;
}

TEST_F(SetupTest, DatabaseChosenByTheSettings) {
	struct Case {
		const char *name;
		const char *game_cfg;
		const char *using_line; // "" when none is made
		const char *made_below_game; // what the database writes, below the game folder
		std::string report; // "" for none
	};
	const std::string unknown = " (one of \"sqlite\", \"postgres\", \"local\"): no object database, saves and loads fail";
	const Case cases[] = {
		{ "sqlite", "iapi_db_type = \"sqlite\"\nsqlite_db_file = \"store.db\"\n", "using sqlite", "data/store.db", "" },
		{ "sqlite by default", "", "using sqlite", "data/sqlite.db", "" },
		{ "local", "iapi_db_type = \"local\"\nlocal_db_path = \"objects\"\n", "using local", "data/objects/0", "" },
		// The names are compared exactly; one that names no database is
		// said once at start-up, not only by each save that then fails.
		{ "SQLITE", "iapi_db_type = \"SQLITE\"\n", "", nullptr, "unknown iapi_db_type \"SQLITE\"" + unknown },
		{ "an unknown type", "iapi_db_type = \"mysql\"\n", "", nullptr, "unknown iapi_db_type \"mysql\"" + unknown },
		{ "a name without quotes", "iapi_db_type = sqlite\n", "", nullptr,
				"unknown iapi_db_type \"0\"" + unknown + "; the setting is not text: write the name in double quotes" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir case_dir;
		std::string here = fs::canonical(case_dir.get_path()).string();
		ASSERT_EQ(chdir(here.c_str()), 0);
		fs::create_directories(here + "/game/data/objects");
		case_dir.write_file("game/game.cfg", std::string(c.game_cfg) + "[path]\nresources = \"data\"\n");
		vars->set("iapi_db_type", Variant("sqlite"));
		vars->set("sqlite_db_file", Variant("sqlite.db"));
		vars->set("path/resources", Variant("."));
		load_settings("game");

		std::string out;
		ReportRecorder recorder;
		GameDatabase database = stage.make_database(&out);
		EXPECT_TRUE(has_line(out, "db type is " + setting("iapi_db_type"))) << out;
		if (!*c.using_line) {
			EXPECT_EQ(database.db, nullptr);
			EXPECT_EQ(out.find("using"), std::string::npos) << out;
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
			// Without a database nothing can be stored.
			IAPIRef obj = IAPIData::instance_func("IAPIData", Table<String, Variant>());
			EXPECT_EQ(stage.persist->save("saves/first", obj), ERR_UNCONFIGURED);
		} else {
			EXPECT_TRUE(has_line(out, c.using_line)) << out;
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{});
			ASSERT_NE(database.db, nullptr);
			stage.expect_round_trip(database);
			EXPECT_TRUE(fs::exists(here + "/game/" + c.made_below_game));
		}
		free_database(database);
	}
	// Nothing was written where the process was started.
	EXPECT_TRUE(fs::is_empty(stage.root));
}

TEST_F(SetupTest, PostgresDatabaseGetsItsTablesAndStores) {
	REQUIRE_POSTGRES_SERVER();
	ScratchPostgres scratch;
	ASSERT_TRUE(scratch.create());
	fs::create_directories(stage.root + "/game");
	// The connection text goes in as the settings file gives it.
	stage.dir.write_file("game/game.cfg", "iapi_db_type = \"postgres\"\npostgres_db_info = \"" + scratch.conninfo + "\"\n");
	load_settings("game");
	std::string out;
	GameDatabase database = stage.make_database(&out);
	EXPECT_TRUE(has_line(out, "db type is postgres")) << out;
	EXPECT_TRUE(has_line(out, "using postgres")) << out;
	ASSERT_NE(database.db, nullptr);
	EXPECT_EQ(scratch.run_sql("SELECT count(*) FROM objects"), "0");
	stage.expect_round_trip(database);
	EXPECT_EQ(scratch.run_sql("SELECT path FROM objects"), "/saves/first"); // stored normalised
	free_database(database);
}

// Setup's hook step also makes the basic broad phase the one every physics
// world gets.
TEST_F(PoolTest, TheBroadPhaseHookGivesTheBasicBroadPhase) {
	BroadPhaseBasic::register_driver();
	BroadPhase *broad_phase = BroadPhase::create();
	EXPECT_NE(dynamic_cast<BroadPhaseBasic *>(broad_phase), nullptr);
	if (broad_phase)
		pool_delete(broad_phase);
	BroadPhase::create_func = nullptr;
}

// Setup's hook step makes the OpenGL renderer the one the platform creates
// once its window is open; nothing is made before that.
TEST_F(PoolTest, TheRendererHookIsTheOpenGLDriver) {
	Renderer::CreateFunc previous = Renderer::create_func;
	Renderer::create_func = nullptr;
	Renderer_GL14::register_driver();
	EXPECT_NE(Renderer::create_func, nullptr);
	EXPECT_EQ(Renderer::get_singleton(), nullptr);
	Renderer::create_func = previous;
}

// Setup's hook step for the engine's drivers: the main object is the SDL
// window's, and a playing Ogg stream refills on the scene main loop's frame
// signal while a loop exists; a loop made tells start-up, which connects
// the streams that were already playing.
TEST_F(PoolTest, TheEngineHooksReachTheWindowAndTheSceneLoop) {
	Renderer::CreateFunc previous_renderer = Renderer::create_func;
	Main::create_func = nullptr;
	AudioStreamOGGVorbis::frame_process_signal_func = nullptr;
	SceneMainLoop::made_func = nullptr;

	install_engine_hooks();
	EXPECT_EQ(Main::create_func, &Main_SDL::create_func);
	EXPECT_NE(BroadPhase::create_func, nullptr);
	EXPECT_NE(Renderer::create_func, nullptr);
	ASSERT_NE(AudioStreamOGGVorbis::frame_process_signal_func, nullptr);
	EXPECT_EQ(AudioStreamOGGVorbis::frame_process_signal_func(), nullptr);
	EXPECT_NE(SceneMainLoop::made_func, nullptr);
	{
		SceneMainLoop loop;
		EXPECT_EQ(AudioStreamOGGVorbis::frame_process_signal_func(), &loop.frame_process_signal);
	}
	EXPECT_EQ(AudioStreamOGGVorbis::frame_process_signal_func(), nullptr);

	Main::create_func = nullptr;
	BroadPhase::create_func = nullptr;
	Renderer::create_func = previous_renderer;
	AudioStreamOGGVorbis::frame_process_signal_func = nullptr;
	SceneMainLoop::made_func = nullptr;
}

// Setup's hook step makes every file system the GUI creates list folders
// through the engine's directory service.
TEST_F(PoolTest, TheGUIFileSystemHookMakesTheDirectoryBridge) {
	install_os_hooks();
	FileSystem_DirAccess::register_driver();
	ASSERT_TRUE(GUI::FileSystem::has_instance_func());
	GUI::FileSystem *fs = GUI::FileSystem::instance_func();
	EXPECT_NE(dynamic_cast<FileSystem_DirAccess *>(fs), nullptr);
	if (fs) {
		EXPECT_FALSE(fs->get_current_dir().empty());
		pool_delete(fs);
	}
	GUI::FileSystem::instance_func = nullptr;
}
