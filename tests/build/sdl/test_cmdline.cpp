/*
 * Checks how the lines of a "cmdline" file become an argument vector, and how a main script is
 * chosen from an argument. read_cmdline() does the work for the file tests: it enters a temporary
 * folder, runs read_cmdline_file under a stdout capture, copies the results into a CmdlineRun and
 * returns to the old folder. The working directory and PWD belong to the whole process, so each is
 * put back before a test ends.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "build/sdl/cmdline.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/temp_dir.h"

// Runs read_cmdline_file in a folder holding p_cmdline (no file when null).
struct CmdlineRun {
	// Neither of the results the tests expect (0 read, 1 no file), so a run that never set it
	// shows.
	int result = -1;
	std::vector<std::string> args; // after the program name
	std::string printed;
	char **argv = nullptr; // freed: only compared with the original
	int argc = 0;
};

static CmdlineRun read_cmdline(const std::string *p_cmdline) {
	TempDir dir;
	if (p_cmdline)
		dir.write_file("cmdline", *p_cmdline);
	char cwd[4096];
	EXPECT_TRUE(getcwd(cwd, sizeof(cwd)));
	EXPECT_EQ(chdir(dir.get_path().c_str()), 0);

	// Static, because run.argv still points here after the return when no file was read; arrays,
	// because argv needs writable strings.
	static char program[] = "quindle";
	static char *original[] = { program, nullptr };
	CmdlineRun run;
	run.argv = original;
	run.argc = 1;
	testing::internal::CaptureStdout();
	run.result = read_cmdline_file(&run.argv, &run.argc);
	run.printed = testing::internal::GetCapturedStdout();
	EXPECT_EQ(chdir(cwd), 0);

	EXPECT_STREQ(run.argv[0], "quindle");
	for (int i = 1; i < run.argc; i++)
		run.args.push_back(run.argv[i]);
	// The vector must end in a null pointer, as main's argv does.
	EXPECT_EQ(run.argv[run.argc], nullptr);
	// The program keeps what it read for good; a test gives it back.
	if (run.argv != original) {
		// Starts at 1: the program name was not read from the file and is not freed here.
		for (int i = 1; i < run.argc; i++)
			free(run.argv[i]);
		free(run.argv);
	}
	return run;
}

TEST(ReadCmdlineFile, OneWholeLinePerArgument) {
	std::string long_line(300, 'x');
	std::vector<std::string> twenty;
	std::string twenty_lines;
	for (int i = 0; i < 20; i++) {
		twenty.push_back("a" + std::to_string(i));
		twenty_lines += twenty.back() + "\n";
	}
	struct Case {
		const char *name;
		std::string file;
		std::vector<std::string> args;
	};
	// Files with a NUL inside are given with their length, as a plain literal would end at the
	// NUL.
	const Case cases[] = {
		{ "CR LF then LF", "gamedir\r\n--option\n", { "gamedir", "--option" } },
		{ "last line without LF", "gamedir", { "gamedir" } },
		{ "first line empty", "\nignored\n", {} },
		{ "first line a bare CR", "\r\nignored\n", {} },
		{ "empty line ends the list", "a\n\nb\n", { "a" } },
		{ "empty file", "", {} },
		{ "300 characters", long_line + "\n", { long_line } },
		{ "more lines than the first vector holds", twenty_lines, twenty },
		{ "lone CR inside a line stays", "a\rb\n", { "a\rb" } },
		{ "a line starting with NUL ends the list", std::string("a\n\0b\n", 5), { "a" } },
		{ "a NUL inside a line ends the argument", std::string("ab\0cd\nnext\n", 11), { "ab", "next" } },
		{ "bytes that are not text", "\xff\xfe\x80\x01z\n", { "\xff\xfe\x80\x01z" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CmdlineRun run = read_cmdline(&c.file);
		EXPECT_EQ(run.result, 0);
		EXPECT_EQ(run.argc, int(c.args.size()) + 1);
		EXPECT_EQ(run.args, c.args);
		std::string printed_args;
		for (size_t i = 0; i < c.args.size(); i++)
			printed_args += "arg " + std::to_string(i + 1) + " is " + c.args[i] + "\n";
		// Searched as one text, so the argument lines must follow "opened" directly, in order and
		// numbered from 1.
		EXPECT_NE(run.printed.find("opened\n" + printed_args), std::string::npos) << run.printed;
	}
}

TEST(ReadCmdlineFile, MissingFileLeavesTheArgumentsAsTheyWere) {
	CmdlineRun run = read_cmdline(nullptr);
	EXPECT_EQ(run.result, 1);
	EXPECT_EQ(run.argc, 1);
	EXPECT_TRUE(run.args.empty());
	EXPECT_EQ(run.printed.find("opened"), std::string::npos);
	// rfind from position 0 can match only at the start, so this tests the prefix.
	EXPECT_EQ(run.printed.rfind("reading from cmdline ", 0), 0u);
}

TEST(ReadCmdlineFile, UnsetPwdPrintsNull) {
	// Copied before unsetenv, which may invalidate the pointer getenv gave.
	std::string pwd = getenv("PWD") ? getenv("PWD") : "";
	unsetenv("PWD");
	std::string file = "x\n";
	CmdlineRun run = read_cmdline(&file);
	setenv("PWD", pwd.c_str(), 1);
	EXPECT_EQ(run.printed.rfind("reading from cmdline (null)\n", 0), 0u) << run.printed;
}

class MainScript : public PoolTest {};

TEST_F(MainScript, IsTheFirstArgumentOnlyWhenItsFirstLuaEndsIt) {
	struct Case {
		const char *arg;
		const char *script;
	};
	// The first ".lua" decides, and case counts: in "a.lua/b.lua" it sits at index 1, not at the
	// end, so the default script is used.
	const Case cases[] = {
		{ "", "res://main.lua" },
		{ "gamedir", "res://main.lua" },
		{ "levels/start.lua", "levels/start.lua" },
		{ "a.lua/b.lua", "res://main.lua" },
		{ ".lua", ".lua" },
		{ "x.luax", "res://main.lua" },
		{ "x.LUA", "res://main.lua" },
		{ "/abs/run.lua", "/abs/run.lua" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.arg);
		EXPECT_EQ(get_main_script(arg_text(c.arg)), String(c.script));
	}
}

TEST_F(MainScript, ArgumentsAreUtf8OrBytes) {
	EXPECT_EQ(arg_text("caf\xc3\xa9"), String::from_utf8("caf\xc3\xa9"));
	// Five bytes but four characters: the last two bytes are one UTF-8 sequence.
	EXPECT_EQ(arg_text("caf\xc3\xa9").length(), 4);
	// 0xFF cannot occur in UTF-8, so the text is taken byte by byte and has two characters.
	String bytes = arg_text("a\xff");
	ASSERT_EQ(bytes.length(), 2);
	EXPECT_EQ(bytes[0], u'a');
	EXPECT_EQ(arg_text(nullptr), String());
}
