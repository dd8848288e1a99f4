// Start-up's settings and database steps, in-process: the test plays the part
// of setup around them (pools, hooks, the object registry and the settings
// object) in a temporary folder that is the process's current directory for
// the length of the test.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "build/sdl/setup_sdl.h"
#include "main/os_hooks.h"
#include "os/memory.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/temp_dir.h"
#include "types/iapi/iapi_persist.h"

namespace fs = std::filesystem;

namespace {

std::string current_dir() {
	char buffer[4096];
	return getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

std::string utf8_of(const String &p_text) {
	return p_text.utf8().get_data();
}

class SetupTest : public PoolTest {
protected:
	TempDir dir;
	std::string root; // the folder, symbolic links resolved
	std::string started_in;
	IAPI_Persist *persist = nullptr;
	GlobalVars *vars = nullptr;

	void SetUp() override {
		PoolTest::SetUp();
		install_os_hooks();
		root = fs::canonical(dir.get_path()).string();
		started_in = current_dir();
		ASSERT_EQ(chdir(root.c_str()), 0);
		persist = pool_new(IAPI_Persist(nullptr));
		vars = pool_new(GlobalVars);
	}
	void TearDown() override {
		pool_delete(vars);
		pool_delete(persist);
		EXPECT_EQ(chdir(started_in.c_str()), 0);
		PoolTest::TearDown();
	}

	// load_game_settings, returning what it printed.
	std::string load_settings(const std::string &p_game_dir) {
		testing::internal::CaptureStdout();
		load_game_settings(String::from_utf8(p_game_dir.c_str()));
		return testing::internal::GetCapturedStdout();
	}
	std::string setting(const char *p_key) { return utf8_of(vars->get(p_key).get_string()); }
};

bool has_line(const std::string &p_out, const std::string &p_line) {
	return ("\n" + p_out).find("\n" + p_line + "\n") != std::string::npos;
}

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
	fs::create_directories(root + "/game");
	dir.write_file("game/game.cfg", "a = 1\nb = \"first\"\n");
	dir.write_file("game/game_override.cfg", "b = \"second\"\n");
	load_settings("game");
	EXPECT_EQ(vars->get("a").get_type(), Variant::INT);
	EXPECT_EQ(vars->get("a").get_int(), 1);
	EXPECT_EQ(setting("b"), "second");
}

TEST_F(SetupTest, UnreadableSettingsFilesChangeNothing) {
	fs::create_directories(root + "/game/game.cfg"); // a folder cannot be read as a file
	std::string out = load_settings("game");
	EXPECT_EQ(setting("iapi_db_type"), "sqlite");
	EXPECT_EQ(setting("path/resources"), root + "/game");
	EXPECT_TRUE(has_line(out, "current dir is " + root + "/game")) << out;
}
