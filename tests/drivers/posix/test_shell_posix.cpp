#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

#include "drivers/posix/shell_posix.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/temp_dir.h"

class ShellPosixTest : public PoolTest {
protected:
	std::string saved_path;
	void SetUp() override {
		PoolTest::SetUp();
		const char *p = getenv("PATH");
		saved_path = p ? p : "";
	}
	void TearDown() override {
		setenv("PATH", saved_path.c_str(), 1);
		PoolTest::TearDown();
	}
};

// A stub xdg-open first on PATH records its arguments: the text reaches it as
// one argument, never through a shell.
TEST_F(ShellPosixTest, PathReachesTheHandlerAsOneArgument) {
	TempDir dir;
	std::string record = dir / "args";
	dir.write_file("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record + ".tmp'\nmv '" + record + ".tmp' '" + record + "'\n");
	chmod((dir / "xdg-open").c_str(), 0755);
	setenv("PATH", (dir.get_path() + ":" + saved_path).c_str(), 1);

	ShellPosix shell;
	EXPECT_EQ(Shell::get_singleton(), &shell);
	std::string text = "a b;$(touch x) \"q\"";
	// Run from the temporary folder, so a stray "touch x" would land there.
	std::string cwd = std::getenv("PWD") ? std::getenv("PWD") : "";
	ASSERT_EQ(chdir(dir.get_path().c_str()), 0);
	shell.execute(String::from_utf8(text.c_str()));
	for (int i = 0; i < 500 && !dir.exists("args"); i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	if (!cwd.empty()) {
		EXPECT_EQ(chdir(cwd.c_str()), 0);
	}
	EXPECT_EQ(dir.read_file("args"), "1\n" + text + "\n");
	EXPECT_FALSE(dir.exists("x"));
}

TEST_F(ShellPosixTest, MissingHandlerIsQuiet) {
	TempDir dir;
	setenv("PATH", dir.get_path().c_str(), 1);
	ShellPosix shell;
	shell.execute("anything");
	SUCCEED();
}
