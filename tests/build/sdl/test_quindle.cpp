// The runtime program tested as the program it is: each case builds a fresh
// folder, starts the built quindle in it as a child process and looks at what
// a user sees: the output and the exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The built quindle with p_args in p_dir, stopped after p_timeout_seconds.
Outcome run_quindle(const std::string &p_dir, const std::vector<std::string> &p_args, int p_timeout_seconds = 20) {
	return run_program(QUINDLE_PATH, p_dir, p_args, p_timeout_seconds);
}

class Quindle : public ::testing::Test {
protected:
	TempDir dir;
	std::string root; // the folder with symbolic links resolved, as getcwd gives it

	void SetUp() override { root = fs::canonical(dir.get_path()).string(); }
	void make_dir(const std::string &p_name) { fs::create_directories(dir / p_name); }
	Outcome run(const std::vector<std::string> &p_args = {}, int p_timeout_seconds = 20) { return run_quindle(root, p_args, p_timeout_seconds); }
};

} // namespace

// A main script that prints how many arguments the program had.
static const char *count_args_script =
		"local n = 0\n"
		"while arg[n] do n = n + 1 end\n"
		"print('main script ran, argc ' .. (n + 1))\n";

TEST_F(Quindle, ArgumentsGameDirectoryAndMainScript) {
	std::string long_name = std::string(150, 'd') + "/" + std::string(149, 'e'); // 300 characters
	struct Case {
		const char *name;
		bool has_cmdline;
		std::string cmdline;
		std::vector<std::string> args;
		int argc;
		std::vector<std::string> read; // "arg i is ..." lines of the cmdline
		std::string game_dir; // below the folder; "" for the folder itself
		std::string script; // below the game directory
	};
	const Case cases[] = {
		{ "cmdline whose first line is empty", true, "\ngamedir\n", {}, 1, {}, "", "main.lua" },
		{ "cmdline holding gamedir with no line end", true, "gamedir", {}, 2, { "gamedir" }, "gamedir", "main.lua" },
		{ "argument levels/start.lua", false, "", { "levels/start.lua" }, 2, {}, "levels/start.lua", "levels/start.lua" },
		{ "argument a.lua/b.lua", false, "", { "a.lua/b.lua" }, 2, {}, "a.lua/b.lua", "main.lua" },
		{ "cmdline whose first line has 300 characters", true, long_name + "\n", {}, 2, { long_name }, long_name, "main.lua" },
		{ "two cmdline lines", true, "gamedir\r\n--windowed\n", {}, 3, { "gamedir", "--windowed" }, "gamedir", "main.lua" },
		{ "two arguments", false, "", { "gamedir", "x" }, 3, {}, "gamedir", "main.lua" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir case_dir;
		std::string here = fs::canonical(case_dir.get_path()).string();
		if (c.has_cmdline)
			case_dir.write_file("cmdline", c.cmdline);
		// The game directory is also where "res://" points, so the script
		// is found below it.
		std::string game_dir = c.game_dir.empty() ? here : here + "/" + c.game_dir;
		fs::create_directories(fs::path(game_dir + "/" + c.script).parent_path());
		case_dir.write_file((c.game_dir.empty() ? "" : c.game_dir + "/") + c.script, count_args_script);

		Outcome outcome = run_quindle(here, c.args);
		EXPECT_EQ(outcome.status, 0) << outcome.out;
		for (size_t i = 0; i < c.read.size(); i++)
			EXPECT_TRUE(has_line(outcome.out, "arg " + std::to_string(i + 1) + " is " + c.read[i])) << outcome.out;
		EXPECT_EQ(outcome.out.find("arg " + std::to_string(c.read.size() + 1) + " is"), std::string::npos) << outcome.out;
		EXPECT_TRUE(has_line(outcome.out, "current dir is " + game_dir)) << outcome.out;
		EXPECT_TRUE(has_line(outcome.out, "main script ran, argc " + std::to_string(c.argc))) << outcome.out;
		EXPECT_EQ(outcome.out.find("error loading script"), std::string::npos) << outcome.out;
	}
}

TEST_F(Quindle, ScriptOutcomes) {
	struct Case {
		const char *name;
		const char *main_lua; // null: none
		std::string line; // printed
		bool traceback;
		int status;
	};
	const Case cases[] = {
		{ "no main.lua", nullptr, "error loading script: Unable to open file res://main.lua", false, 1 },
		{ "syntax error", "local a = 1\nx = = 2\n", "error loading script: [string \"res://main.lua\"]:2: unexpected symbol near '='", false, 1 },
		{ "run-time error", "error('stopped here')\n", "", true, 1 },
		{ "raises a table", "error({})\n", "(error object is a table value)", true, 1 },
		{ "an error it catches", "print(pcall(error, 'caught'))\n", "false\tcaught", false, 0 },
		{ "runs to its end", "print('done')\n", "done", false, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir case_dir;
		std::string here = fs::canonical(case_dir.get_path()).string();
		fs::create_directories(case_dir / "game");
		if (c.main_lua)
			case_dir.write_file("game/main.lua", c.main_lua);
		Outcome outcome = run_quindle(here, { "game" });
		EXPECT_EQ(outcome.status, c.status) << outcome.out;
		if (!c.line.empty()) {
			EXPECT_TRUE(has_line(outcome.out, c.line)) << outcome.out;
		}
		EXPECT_EQ(outcome.out.find("stack traceback:") != std::string::npos, c.traceback) << outcome.out;
		// After a run-time error nothing but the traceback is printed.
		if (c.line.rfind("error loading script", 0) != 0) {
			EXPECT_EQ(outcome.out.find("error loading script"), std::string::npos) << outcome.out;
		}
	}
}

// A report that a script's call caused is followed by a line naming the
// script's file and line; the report itself reads as ever.
TEST_F(Quindle, AReportCausedByAScriptNamesItsLine) {
	make_dir("game");
	dir.write_file("game/main.lua",
			"local m = Matrix4()\n"
			"m:set_translation(Vector3(0/0, 0, 0))\n"
			"MeshNode():set_local_matrix(m)\n"
			"print('went on')\n");
	Outcome outcome = run({ "game" });
	EXPECT_EQ(outcome.status, 0) << outcome.out;
	const std::string report = " - Condition ' !is_finite(p_matrix) ' failed.\n";
	size_t at = outcome.out.find(report);
	ASSERT_NE(at, std::string::npos) << outcome.out;
	EXPECT_EQ(outcome.out.find(report, at + 1), std::string::npos) << outcome.out;
	size_t line_start = outcome.out.rfind('\n', at);
	line_start = line_start == std::string::npos ? 0 : line_start + 1;
	EXPECT_EQ(outcome.out.compare(line_start, 12, "***ERROR*** "), 0) << outcome.out;
	EXPECT_EQ(outcome.out.compare(at + report.size(), 31, "  called from res://main.lua:3\n"), 0) << outcome.out;
	EXPECT_TRUE(has_line(outcome.out, "went on")) << outcome.out;
}

TEST_F(Quindle, ProcessDirectoryStaysWhereItWasStarted) {
	make_dir("game");
	dir.write_file("game/main.lua",
			"local f = io.open('marker', 'w') f:write('x') f:close()\n");
	Outcome outcome = run({ "game" });
	EXPECT_EQ(outcome.status, 0) << outcome.out;
	EXPECT_TRUE(dir.exists("marker"));
	EXPECT_FALSE(dir.exists("game/marker"));
	EXPECT_TRUE(has_line(outcome.out, "current dir is " + root + "/game")) << outcome.out;
}

// Every regular file below p_dir, as paths relative to it.
static std::set<std::string> files_below(const fs::path &p_dir) {
	std::set<std::string> files;
	for (const fs::directory_entry &entry : fs::recursive_directory_iterator(p_dir)) {
		if (entry.is_regular_file())
			files.insert(fs::relative(entry.path(), p_dir).string());
	}
	return files;
}

TEST_F(Quindle, RunsTheDemoGame) {
	// The demo as committed: a run from the source tree (the suite's
	// demo_run) may be writing its database file there meanwhile.
	make_dir("demo");
	for (const fs::directory_entry &entry : fs::directory_iterator(fs::path(QUINDLE_SOURCE_DIR) / "demo")) {
		if (entry.path().extension() != ".db")
			fs::copy(entry.path(), dir / ("demo/" + entry.path().filename().string()), fs::copy_options::recursive);
	}
	// With the assets the build made; its screenshot goes to TMPDIR.
	make_dir("tmp");
	std::set<std::string> before = files_below(root);
	Outcome outcome;
	{
		ScopedEnv tmpdir("TMPDIR", root + "/tmp");
		ScopedEnv leaks("ASAN_OPTIONS", asan_options_without_leak_check());
		// The whole demo, which under the sanitizers on a busy machine has
		// taken more than 20 s: as long as the suite's demo_run allows.
		outcome = run({ "demo", QUINDLE_DEMO_ASSETS }, 120);
	}
	EXPECT_EQ(outcome.status, 0) << outcome.out;
	EXPECT_TRUE(has_line(outcome.out, "Hello from the quindle demo!")) << outcome.out;
	EXPECT_TRUE(has_line(outcome.out, "using sqlite")) << outcome.out;
	EXPECT_EQ(outcome.out.find("***ERROR***"), std::string::npos) << outcome.out;
	// The run adds its database file and the map's far-look atlas to the
	// game folder, where git ignores them, and its screenshot and map files
	// to TMPDIR, and writes nothing else anywhere.
	std::set<std::string> after = files_below(root);
	before.insert("demo/demo.db");
	before.insert("demo/textures/floor_lod.png");
	before.insert("tmp/quindle-demo-screenshot.png");
	before.insert("tmp/quindle-demo-map-saved.map");
	before.insert("tmp/quindle-demo-map-loaded.map");
	EXPECT_EQ(after, before);
}

TEST_F(Quindle, OpensTheAudioDevice) {
	// SDL's device that takes blocks and drops them, as on a machine with
	// no sound card.
	const char *driver = getenv("SDL_AUDIODRIVER");
	std::string old = driver ? driver : "";
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	make_dir("game");
	dir.write_file("game/main.lua", "print('ran')\n");
	Outcome outcome = run({ "game" });
	if (driver)
		setenv("SDL_AUDIODRIVER", old.c_str(), 1);
	else
		unsetenv("SDL_AUDIODRIVER");
	EXPECT_EQ(outcome.status, 0) << outcome.out;
	EXPECT_NE(outcome.out.find("Audio Open SUCCESS:\n\tMix Rate: 44100\n\tBit Depth: 16\n\tStereo: yes\n\tBuffer Size: 1024\n"), std::string::npos)
			<< outcome.out;
	EXPECT_TRUE(has_line(outcome.out, "ran")) << outcome.out;
}

TEST_F(Quindle, SettingsOfTheGameFolder) {
	struct Case {
		const char *name;
		std::vector<std::pair<std::string, std::string>> files; // below the game folder; "/" at the end: a folder
		std::vector<std::string> lines; // printed; "~" stands for the game folder, "@" for the one it is started in
		std::vector<std::string> absent; // not printed
		std::string created; // the database file, below the folder it is started in; "" for none
	};
	const Case cases[] = {
		{ "resources in a folder of the game",
				{ { "game.cfg", "[path]\nresources = \"data\"\n" }, { "main.lua", "print('from the game folder')\n" },
						{ "data/main.lua", "print('from the data folder')\n" } },
				{ "current dir is ~/data", "from the data folder" }, { "from the game folder" }, "game/data/sqlite.db" },
		{ "a missing resource folder: the process's directory",
				{ { "game.cfg", "[path]\nresources = \"nope\"\n" } },
				{ "current dir is @", "error loading script: Unable to open file res://main.lua" }, {}, "sqlite.db" },
		{ "a database type in upper case installs none",
				{ { "game.cfg", "iapi_db_type = \"SQLITE\"\n" }, { "main.lua", "print('ran')\n" } },
				{ "db type is SQLITE", "ran" }, { "using sqlite" }, "" },
		{ "an unreadable game.cfg is reported and changes nothing",
				{ { "game.cfg/", "" }, { "game_override.cfg", "\xff\xfe\x00[\x01\n=\n" }, { "main.lua", "print('ran')\n" } },
				{ "current dir is ~", "db type is sqlite", "ran" }, {}, "game/sqlite.db" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir case_dir;
		std::string here = fs::canonical(case_dir.get_path()).string();
		std::string game = here + "/game";
		fs::create_directories(game);
		for (const auto &file : c.files) {
			if (file.first.back() == '/') {
				fs::create_directories(game + "/" + file.first);
				continue;
			}
			fs::create_directories(fs::path(game + "/" + file.first).parent_path());
			case_dir.write_file("game/" + file.first, file.second);
		}
		std::set<std::string> before = files_below(here);

		Outcome outcome = run_quindle(here, { "game" });
		bool script_missing = false;
		for (const std::string &line : c.lines)
			script_missing = script_missing || line.rfind("error loading script", 0) == 0;
		EXPECT_EQ(outcome.status, script_missing ? 1 : 0) << outcome.out;
		for (std::string line : c.lines) {
			if (line.find('~') != std::string::npos)
				line.replace(line.find('~'), 1, game);
			if (line.find('@') != std::string::npos)
				line.replace(line.find('@'), 1, here);
			EXPECT_TRUE(has_line(outcome.out, line)) << line << "\n" << outcome.out;
		}
		for (const std::string &line : c.absent)
			EXPECT_FALSE(has_line(outcome.out, line)) << line << "\n" << outcome.out;
		if (!c.created.empty())
			before.insert(c.created);
		EXPECT_EQ(files_below(here), before);
	}
}

// Every regular file below p_dir with its bytes, by its path relative to it.
static std::map<std::string, std::string> file_bytes_below(const TempDir &p_dir) {
	std::map<std::string, std::string> files;
	for (const std::string &file : files_below(p_dir.get_path()))
		files[file] = p_dir.read_file(file);
	return files;
}

// How many times p_text occurs in p_out.
static int count_of(const std::string &p_out, const std::string &p_text) {
	int count = 0;
	for (size_t at = p_out.find(p_text); at != std::string::npos; at = p_out.find(p_text, at + 1))
		count++;
	return count;
}

// A set-up the user got wrong is reported once, with the user's file or
// SDL's own reason; the program goes on as it did, ends with 0 and changes
// none of the user's files.
TEST_F(Quindle, SetUpReportsNameTheUsersFileOrSDLsReason) {
	const std::string window_script = "Main:create(VideoMode(320, 240, false, false))\nprint('ran')\n";
	const std::string no_display = "no display: no window can be opened here (DISPLAY is not set); "
								   "SDL's text-mode video drivers are used only when SDL_VIDEODRIVER names one";
	struct Case {
		const char *name;
		std::vector<std::pair<std::string, std::string>> files; // below the game folder
		std::vector<std::pair<std::string, const char *>> env; // a null value unsets
		std::vector<std::string> once; // each printed exactly once; "~" stands for the game folder
		std::vector<std::string> absent; // printed nowhere
	};
	const Case cases[] = {
		{ "a missing main script", {}, {},
				{ "error loading script: Unable to open file res://main.lua\n", " - script file cannot be opened: ~/main.lua\n" }, {} },
		{ "a database file that is not one",
				{ { "sqlite.db", std::string(4096, 'x') },
						{ "main.lua", "local db = IAPI_Persist:get_singleton():get_db()\n"
									  "for i = 1, 10 do db:get_ID('/object' .. i) end\nprint('ran')\n" } },
				{}, { " - SQLite database cannot be used: ~/sqlite.db: file is not a database\n", "file is not a database", "\nran\n" }, {} },
		{ "a game.cfg with a broken line",
				{ { "game.cfg", "[audio]\nsample_ram 4096\n" }, { "main.lua", "print('ran')\n" } }, {},
				{ " - game/game.cfg:2: neither a [section] nor a key = value setting, ignored\n", "\nran\n" }, {} },
		{ "SDL_VIDEODRIVER naming a driver that does not exist", { { "main.lua", window_script } }, { { "SDL_VIDEODRIVER", "no_such_driver" } },
				{ " - the window cannot be opened: No available video device (SDL_VIDEODRIVER is \"no_such_driver\")\n",
						" - Condition ' err != 0 ' failed.\n", "\nran\n" },
				{ "no display" } },
		// SDL would fall back to a driver that draws in the terminal.
		{ "no display", { { "main.lua", window_script } }, { { "DISPLAY", nullptr }, { "SDL_VIDEODRIVER", nullptr } },
				{ " - " + no_display + "\n", "\nran\n" }, { "\x1b" } },
		// One the user names is still used: this one has no OpenGL.
		{ "no display, a driver the user names", { { "main.lua", window_script } }, { { "DISPLAY", nullptr }, { "SDL_VIDEODRIVER", "dummy" } },
				{ " - the window (320x240, OpenGL) cannot be opened: OpenGL not available (SDL_VIDEODRIVER is \"dummy\")\n", "\nran\n" },
				{ "no display" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir case_dir;
		std::string here = fs::canonical(case_dir.get_path()).string();
		fs::create_directories(case_dir / "game");
		for (const auto &file : c.files)
			case_dir.write_file("game/" + file.first, file.second);
		std::map<std::string, std::string> before = file_bytes_below(case_dir);

		Outcome outcome;
		{
			std::vector<std::unique_ptr<ScopedEnv>> env;
			for (const auto &var : c.env)
				env.emplace_back(var.second ? new ScopedEnv(var.first, var.second) : new ScopedEnv(var.first));
			outcome = run_quindle(here, { "game" });
		}
		bool has_script = false;
		for (const auto &file : c.files)
			has_script = has_script || file.first == "main.lua";
		EXPECT_EQ(outcome.status, has_script ? 0 : 1) << outcome.out;
		for (std::string text : c.once) {
			if (text.find('~') != std::string::npos)
				text.replace(text.find('~'), 1, here + "/game");
			EXPECT_EQ(count_of(outcome.out, text), 1) << text << "\n" << outcome.out;
		}
		for (const std::string &text : c.absent)
			EXPECT_EQ(outcome.out.find(text), std::string::npos) << text << "\n" << outcome.out;
		// The run may make the database file when there was none.
		std::map<std::string, std::string> after = file_bytes_below(case_dir);
		if (!before.count("game/sqlite.db"))
			after.erase("game/sqlite.db");
		EXPECT_EQ(after, before);
	}
}

// Without an argument or a "cmdline" file there is no game: one report
// says how to name it, and nothing is made.
TEST_F(Quindle, WithoutArgumentsOrCmdlineEndsWithOne) {
	Outcome outcome = run();
	EXPECT_EQ(outcome.status, 1);
	const std::string first = "reading from cmdline " + root + "\n";
	const std::string report = " - no game to run: name its folder (quindle <game folder> [arguments of the game]), "
							   "or put a file \"cmdline\" in the current folder, one argument a line\n";
	ASSERT_EQ(outcome.out.compare(0, first.size(), first), 0) << outcome.out;
	std::string rest = outcome.out.substr(first.size());
	EXPECT_EQ(rest.rfind("***ERROR*** build/sdl/quindle.cpp:", 0), 0u) << rest;
	EXPECT_TRUE(rest.size() > report.size() && rest.compare(rest.size() - report.size(), report.size(), report) == 0) << rest;
	EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;
	EXPECT_TRUE(file_bytes_below(dir).empty());
}

// A game folder that is not there, or is a file, is refused before anything
// is made: no database file or anything else appears, here or anywhere below.
TEST_F(Quindle, MissingGameFolderIsRefused) {
	struct Case {
		const char *name;
		std::string cmdline; // empty: none
		std::vector<std::string> args;
		std::string reported; // below the folder it is started in
		const char *what;
	};
	const char *missing = " does not exist";
	const Case cases[] = {
		{ "an argument", "", { "no_such_dir" }, "no_such_dir", missing },
		{ "a path through a folder that is there", "", { "game/../game/nope/" }, "game/nope", missing },
		{ "a script that is not there", "", { "levels/start.lua" }, "levels/start.lua", missing },
		{ "the first line of cmdline", "nowhere\n", {}, "nowhere", missing },
		{ "a file that is not a main script", "", { "game/notes.txt" }, "game/notes.txt", " is not a folder" },
		{ "a file whose \".lua\" does not end its name", "", { "game/main.lua.txt" }, "game/main.lua.txt", " is not a folder" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir case_dir;
		std::string here = fs::canonical(case_dir.get_path()).string();
		fs::create_directories(case_dir / "game");
		case_dir.write_file("main.lua", "print('ran')\n");
		case_dir.write_file("game/main.lua", "print('ran')\n");
		case_dir.write_file("game/notes.txt", "print('ran')\n");
		case_dir.write_file("game/main.lua.txt", "print('ran')\n");
		if (!c.cmdline.empty())
			case_dir.write_file("cmdline", c.cmdline);
		std::set<std::string> before = files_below(here);
		Outcome outcome = run_quindle(here, c.args);
		EXPECT_EQ(outcome.status, 1) << outcome.out;
		std::string report = " - game folder " + here + "/" + c.reported + c.what;
		EXPECT_EQ(count_of(outcome.out, report + "\n"), 1) << outcome.out;
		EXPECT_FALSE(has_line(outcome.out, "ran")) << outcome.out;
		EXPECT_EQ(files_below(here), before);
	}
}

// Each ends with status 1: the script cannot be found.
TEST_F(Quindle, BadInputEndsInAClearResult) {
	struct Case {
		const char *name;
		std::string cmdline; // empty: none
		std::vector<std::string> args;
		std::string game_dir; // made below the folder when not empty
		std::string file; // made below the folder when not empty
		std::vector<std::string> lines; // printed
	};
	const Case cases[] = {
		{ "cmdline starting with NUL", std::string("\0gamedir\n", 9), {}, "", "", { "error loading script: Unable to open file res://main.lua" } },
		{ "cmdline of binary bytes", "\xff\xfe\x80\x01\x7f\r\n\x90\x91\n", {}, "", "", { "game folder ~/\xff\xfe\x80\x01\x7f does not exist" } },
		// Script names reach the interpreter as 8-bit text: "?" for each
		// character beyond ASCII.
		{ "non-ASCII script name", "", { "sc\xc3\xa8ne.lua" }, "", "sc\xc3\xa8ne.lua", { "error loading script: Unable to open file res://sc?ne.lua" } },
		{ "non-ASCII game folder", "", { "jeu-\xc3\xa9t\xc3\xa9" }, "jeu-\xc3\xa9t\xc3\xa9", "", { "current dir is ~/jeu-?t?", "error loading script: Unable to open file res://main.lua" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir case_dir;
		std::string here = fs::canonical(case_dir.get_path()).string();
		if (!c.cmdline.empty())
			case_dir.write_file("cmdline", c.cmdline);
		if (!c.game_dir.empty())
			fs::create_directories(case_dir / c.game_dir);
		if (!c.file.empty())
			case_dir.write_file(c.file, "print('ran')\n");
		Outcome outcome = run_quindle(here, c.args);
		EXPECT_EQ(outcome.status, 1) << outcome.out;
		for (std::string line : c.lines) {
			if (line.find('~') != std::string::npos)
				line.replace(line.find('~'), 1, here);
			EXPECT_NE(outcome.out.find(line + "\n"), std::string::npos) << line << "\n" << outcome.out;
		}
	}
}

// Both settings files are optional: a game without a game_override.cfg
// (most games: it holds a user's local changes), without a game.cfg, or run
// as its main script (which has no settings folder) starts without a
// report; a file that is there is read, and one that cannot be read is
// still reported with its path.
TEST_F(Quindle, SettingsFilesAreOptional) {
	const std::string sqlite = "iapi_db_type = \"sqlite\"\nsqlite_db_file = \"game.db\"\n";
	struct Case {
		const char *name;
		std::string game_file; // "" for none, "/" for a folder in its place
		std::string override_file; // the same
		std::vector<std::string> args; // run from the case's folder
		std::vector<std::string> lines; // printed
		const char *reported; // the file reported as unreadable, or null
	};
	const Case cases[] = {
		{ "no game_override.cfg", sqlite, "", { "game" }, { "db type is sqlite", "ran" }, nullptr },
		{ "one that overrides", sqlite, "iapi_db_type = \"local\"\nlocal_db_path = \".\"\n", { "game" },
				{ "db type is local", "using local", "ran" }, nullptr },
		{ "a folder in game_override.cfg's place", sqlite, "/", { "game" }, { "db type is sqlite", "ran" }, "game/game_override.cfg" },
		{ "no settings files", "", "", { "game" }, { "db type is sqlite", "ran" }, nullptr },
		{ "a folder in game.cfg's place", "/", "", { "game" }, { "db type is sqlite", "ran" }, "game/game.cfg" },
		{ "the main script as the argument", sqlite, "", { "game/main.lua" }, { "db type is sqlite", "ran" }, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir case_dir;
		std::string here = fs::canonical(case_dir.get_path()).string();
		fs::create_directories(case_dir / "game");
		case_dir.write_file("game/main.lua", "print('ran')\n");
		for (const auto &[file, content] : { std::pair{ "game/game.cfg", c.game_file }, std::pair{ "game/game_override.cfg", c.override_file } }) {
			if (content == "/")
				fs::create_directories(case_dir / file);
			else if (!content.empty())
				case_dir.write_file(file, content);
		}
		Outcome outcome = run_quindle(here, c.args);
		EXPECT_EQ(outcome.status, 0) << outcome.out;
		for (const std::string &line : c.lines)
			EXPECT_TRUE(has_line(outcome.out, line)) << line << "\n" << outcome.out;
		EXPECT_EQ(outcome.out.find("***ERROR***") != std::string::npos, c.reported != nullptr) << outcome.out;
		if (c.reported) {
			EXPECT_NE(outcome.out.find(std::string(" - configuration file cannot be opened for reading: ") + c.reported + "\n"), std::string::npos)
					<< outcome.out;
		}
	}
}

// Standard output is line-buffered: a game's print reaches a pipe (or a log
// file) as it is printed. The script waits, up to 10 s, for the test to
// answer the line it printed.
TEST_F(Quindle, PrintReachesAPipeAtOnce) {
	make_dir("game");
	dir.write_file("game/main.lua",
			"print('waiting for the test')\n"
			"local deadline = os.time() + 10\n"
			"while os.time() < deadline do\n"
			"	local answer = io.open('answer', 'r')\n"
			"	if answer then answer:close() print('the test saw the line') return end\n"
			"end\n"
			"print('the test did not see the line')\n");
	std::string answer = root + "/answer";
	Outcome outcome = run_program(QUINDLE_PATH, root, { "game" }, 20, [&](const std::string &p_out) {
		if (has_line(p_out, "waiting for the test") && !fs::exists(answer))
			std::ofstream(answer) << "seen\n";
	});
	EXPECT_EQ(outcome.status, 0) << outcome.out;
	EXPECT_TRUE(has_line(outcome.out, "the test saw the line")) << outcome.out;
}

// A Lua error in a hook of the main loop ends the game in order (the loop's
// finish_user runs, main:run() returns and the script goes on) and the
// program with status 1. The loop runs without a window: its iteration is
// all it needs.
TEST_F(Quindle, AMainLoopHookErrorEndsTheProgramWithOne) {
	make_dir("game");
	dir.write_file("game/main.lua",
			"class('BadLoop', Lua__SceneMainLoop)\n"
			"function BadLoop:iteration_user(t) print('iteration_user') local missing = nil; missing.x = 1 end\n"
			"function BadLoop:finish_user() print('finish_user ran') end\n"
			"local main = Main:create(VideoMode(64, 64, false, false))\n"
			"main:set_main_loop(BadLoop:new())\n"
			"main:run()\n"
			"print('main:run() returned')\n");
	Outcome outcome;
	{
		ScopedEnv display("DISPLAY");
		ScopedEnv driver("SDL_VIDEODRIVER");
		outcome = run({ "game" });
	}
	EXPECT_EQ(outcome.status, 1) << outcome.out;
	size_t hook = outcome.out.find("\niteration_user\n");
	size_t error = outcome.out.find("res://main.lua\"]:2: attempt to index local 'missing' (a nil value)");
	size_t finish = outcome.out.find("\nfinish_user ran\n");
	size_t returned = outcome.out.find("\nmain:run() returned\n");
	ASSERT_NE(returned, std::string::npos) << outcome.out;
	EXPECT_LT(hook, error) << outcome.out;
	EXPECT_LT(error, finish) << outcome.out;
	EXPECT_LT(finish, returned) << outcome.out;
	EXPECT_EQ(count_of(outcome.out, "stack traceback:"), 1) << outcome.out;
}

// Music played at the top of the main script, before its main loop is
// made, is heard: the loop made later refills the stream, which plays to
// its end (loop off) and stops there by itself. A stream that no loop
// refilled stayed in PLAY for ever, silent.
TEST_F(Quindle, MusicPlayedBeforeTheMainLoopIsMadeIsHeard) {
	make_dir("game");
	fs::copy_file(std::string(QUINDLE_DEMO_ASSETS) + "/chime.ogg", dir / "game/chime.ogg");
	dir.write_file("game/main.lua",
			"local chime = AudioStreamOGGVorbis()\n"
			"chime:set_loop(false)\n"
			"print('loaded ' .. chime:load_stream('res://chime.ogg'))\n"
			"chime:play()\n"
			"class('WaitLoop', Lua__SceneMainLoop)\n"
			"local from = os.time()\n"
			"function WaitLoop:iteration_user(t)\n"
			"	if chime:get_status() == AudioStream.STOP then print('the chime ended') return true end\n"
			"	if os.time() - from > 10 then print('the chime still plays') return true end\n"
			"	return false\n"
			"end\n"
			"local main = Main:create(VideoMode(64, 64, false, false))\n"
			"main:set_main_loop(WaitLoop:new())\n"
			"main:run()\n");
	Outcome outcome;
	{
		ScopedEnv display("DISPLAY");
		ScopedEnv video("SDL_VIDEODRIVER");
		ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
		outcome = run({ "game" });
	}
	EXPECT_EQ(outcome.status, 0) << outcome.out;
	EXPECT_TRUE(has_line(outcome.out, "loaded 0")) << outcome.out;
	EXPECT_TRUE(has_line(outcome.out, "the chime ended")) << outcome.out;
}

// A script that took the audio lock and raised before its unlock: the lock
// is released, with a report, before SDL closes the audio device, which
// waits for the audio thread, itself waiting for the lock. The program
// ends as any game ended by an error does, rather than hang at exit.
TEST_F(Quindle, AnAudioLockAScriptLeftHeldIsReleasedAtExit) {
	make_dir("game");
	dir.write_file("game/main.lua",
			"class('LockLoop', Lua__SceneMainLoop)\n"
			"local frames = 0\n"
			"function LockLoop:iteration_user(t)\n"
			"	frames = frames + 1\n"
			"	if frames == 3 then\n"
			"		AudioServer:get_singleton():lock()\n"
			"		-- Long enough for the audio thread to come for the lock.\n"
			"		local from = os.clock() while os.clock() - from < 0.2 do end\n"
			"		error('raised while the audio is locked')\n"
			"	end\n"
			"end\n"
			"function LockLoop:finish_user() print('finish_user ran') end\n"
			"local main = Main:create(VideoMode(64, 64, false, false))\n"
			"main:set_main_loop(LockLoop:new())\n"
			"main:run()\n");
	Outcome outcome;
	{
		ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
		outcome = run({ "game" });
	}
	EXPECT_EQ(outcome.status, 1) << outcome.out;
	EXPECT_TRUE(has_line(outcome.out, "finish_user ran")) << outcome.out;
	EXPECT_NE(outcome.out.find("the audio lock was still held (1 lock() without its unlock()): released, or the audio device could never close"), std::string::npos) << outcome.out;
}

// A game ended by an error while the GUI drew a script's frame (its draw
// tree is a pure method this class lacks): the program closes its window
// and GL context before the libraries' exit handlers run, so the GL driver
// is whole when the context goes (the sanitizer build reported a use of
// freed memory inside the driver at exit).
TEST_F(Quindle, AGameEndedWhileItsGuiDrewClosesItsWindowCleanly) {
	make_dir("game");
	dir.write_file("game/main.lua",
			"class('Box', GUI.Lua__Frame)\n"
			"function Box:get_minimum_size() return GUI.Point(50, 50) end\n"
			"class('Loop', Lua__SceneMainLoop)\n"
			"function Loop:draw_user() self.window:check_for_updates() self.window:redraw_all() end\n"
			"function Loop:finish_user() print('finish_user ran') end\n"
			"local main = Main:create(VideoMode(64, 64, false, false))\n"
			"local loop = Loop:new()\n"
			"loop.painter = PainterRenderer:new() loop.painter:set_screen_size(GUI.Point(64, 64))\n"
			"loop.timer = GUI_Timer:new() loop.skin = GUI.Skin:new() loop.skin:set_default()\n"
			"loop.window = GUI.Window:new(loop.painter, loop.timer, loop.skin) loop.window:set_size(GUI.Point(64, 64))\n"
			"loop.root = GUI.FixedContainer:new() loop.window:set_root_frame(loop.root)\n"
			"loop.root:add_frame(Box:new(), GUI.Point(4, 4), GUI.Point(50, 50))\n"
			"main:set_main_loop(loop)\n"
			"main:run()\n"
			"print('main:run() returned')\n");
	Outcome outcome;
	{
		// The window opens on the suite's display.
		ScopedEnv leaks("ASAN_OPTIONS", asan_options_without_leak_check());
		outcome = run({ "game" }, 60);
	}
	EXPECT_EQ(outcome.status, 1) << outcome.out;
	EXPECT_TRUE(has_line(outcome.out, "finish_user ran")) << outcome.out;
	EXPECT_TRUE(has_line(outcome.out, "main:run() returned")) << outcome.out;
	EXPECT_NE(outcome.out.find("pure-virtual method GUI::Frame::draw_tree not implemented"), std::string::npos) << outcome.out;
	EXPECT_EQ(outcome.out.find("Sanitizer"), std::string::npos) << outcome.out;
}

// Ctrl+C (SIGINT) and SIGTERM, which each script below sends the program
// itself ($PPID of the shell io.popen starts), one at a time: the program
// has taken each before the shell ends. A game's loop is the head, its
// iteration_user, then the tail.
static const char *stop_loop_head =
		"function send(signal) io.popen('kill -' .. signal .. ' $PPID'):close() end\n"
		"class('Loop', Lua__SceneMainLoop)\n"
		"function Loop:__init__() self.steps = 0 end\n"
		"function Loop:request_quit_user() print('request_quit_user') self.quit = true end\n"
		"function Loop:finish_user() print('finish_user ran') end\n";
static const char *stop_loop_tail =
		"local main = Main:create(VideoMode(64, 64, false, false))\n"
		"local loop = Loop:new()\n"
		"main:set_main_loop(loop)\n"
		"main:run()\n"
		"print('main:run() returned')\n";

// The first request asks the game to quit, as the window's close button
// does, and a game that answers ends as it chooses. A script that never
// gives the frame loop back is stopped by the second request: the error
// names its line and the game ends in order (finish_user runs). Without a
// frame loop to ask, the first request stops the script. A program the
// stop does not reach (stuck outside Lua, or in a coroutine) ends at the
// second request, as the signal ends any program.
TEST_F(Quindle, CtrlCAsksTheGameToQuitAndStopsAStuckScript) {
	struct Case {
		const char *name;
		std::string main;
		int status; // -1: ended by SIGINT
		std::vector<std::string> lines; // in this order
		std::vector<std::string> absent;
		bool window = false; // on the suite's display, where SDL's video would take the signals
	};
	const std::string head = stop_loop_head;
	const std::string tail = stop_loop_tail;
	const std::vector<Case> cases = {
		{ "a game that answers",
				head + "function Loop:iteration_user(t)\n"
				"	self.steps = self.steps + 1\n"
				"	if self.steps == 3 then send('INT') end\n"
				"	return self.quit\n"
				"end\n" + tail,
				0, { "request_quit_user", "finish_user ran", "main:run() returned" }, { "interrupted" } },
		{ "a game that answers SIGTERM",
				head + "function Loop:iteration_user(t)\n"
				"	self.steps = self.steps + 1\n"
				"	if self.steps == 3 then send('TERM') end\n"
				"	return self.quit\n"
				"end\n" + tail,
				0, { "request_quit_user", "finish_user ran", "main:run() returned" }, { "interrupted" } },
		{ "a main loop stuck in a hook",
				head + "function Loop:iteration_user(t)\n"
				"	print('stuck')\n"
				"	io.popen('kill -INT $PPID'):close() io.popen('kill -TERM $PPID'):close() while true do end\n"
				"end\n" + tail,
				1, { "stuck", "main.lua\"]:8: interrupted (Ctrl+C or SIGTERM)", "finish_user ran", "main:run() returned" },
				{ "request_quit_user" } },
		{ "a game in its window that answers",
				head + "function Loop:iteration_user(t)\n"
				"	self.steps = self.steps + 1\n"
				"	if self.steps == 3 then send('INT') end\n"
				"	return self.quit\n"
				"end\n" + tail,
				0, { "request_quit_user", "finish_user ran", "main:run() returned" }, { "interrupted" }, true },
		{ "a main loop stuck in a hook in its window",
				head + "function Loop:iteration_user(t)\n"
				"	print('stuck')\n"
				"	io.popen('kill -INT $PPID'):close() io.popen('kill -INT $PPID'):close() while true do end\n"
				"end\n" + tail,
				1, { "stuck", "main.lua\"]:8: interrupted (Ctrl+C or SIGTERM)", "finish_user ran", "main:run() returned" },
				{ "request_quit_user" }, true },
		{ "a main script stuck before any frame loop",
				"print('stuck')\n"
				"io.popen('kill -INT $PPID'):close() while true do end\n"
				"print('not reached')\n",
				1, { "stuck", "main.lua\"]:2: interrupted (Ctrl+C or SIGTERM)" }, { "not reached" } },
		// The stop reaches the main state's Lua, not a coroutine's: the
		// second request finds the first not come to pass, as when the
		// program is stuck outside Lua.
		{ "a script stuck in a coroutine",
				"coroutine.wrap(function()\n"
				"	print('stuck')\n"
				"	io.popen('kill -INT $PPID'):close() io.popen('kill -INT $PPID'):close() while true do end\n"
				"end)()\n"
				"print('not reached')\n",
				-1, { "stuck" }, { "not reached", "interrupted" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		make_dir("game");
		dir.write_file("game/main.lua", c.main);
		Outcome outcome;
		if (c.window) {
			ScopedEnv leaks("ASAN_OPTIONS", asan_options_without_leak_check());
			outcome = run({ "game" });
		} else {
			ScopedEnv display("DISPLAY");
			ScopedEnv driver("SDL_VIDEODRIVER");
			outcome = run({ "game" });
		}
		if (c.status == -1)
			EXPECT_EQ(outcome.signal, SIGINT) << outcome.out;
		else
			EXPECT_EQ(outcome.status, c.status) << outcome.out;
		size_t at = 0;
		for (const std::string &line : c.lines) {
			size_t found = outcome.out.find(line, at);
			EXPECT_NE(found, std::string::npos) << "'" << line << "' in order in:\n" << outcome.out;
			if (found != std::string::npos)
				at = found + line.size();
		}
		for (const std::string &text : c.absent)
			EXPECT_EQ(outcome.out.find(text), std::string::npos) << text << " in:\n" << outcome.out;
	}
}
