// The launcher is tested as the program it is: each case builds a fresh
// folder, starts the built Corvelle in it as a real child process and looks
// only at what a user could see: which "game.exe" ran and what it saw, which
// files moved, the exit status and the two output streams.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The delivered program stands in for the runtime: it records what it sees
// into "marker" in its working directory and exits with 42, a status the
// launcher itself never returns. For a script the kernel replaces argv[0]
// with the path that was passed to execv, so "$0" shows exactly the path the
// launcher started.
std::string game_script(const std::string &p_tag) {
	return "#!/bin/sh\n"
	       "{\n"
	       "  echo \"tag=" + p_tag + "\"\n"
	       "  echo \"arg0=$0\"\n"
	       "  echo \"argc=$#\"\n"
	       "  echo \"cwd=$(pwd -P)\"\n"
	       "  echo \"pid=$$\"\n"
	       "  echo \"probe=$CORVELLE_PROBE\"\n"
	       "} > marker\n"
	       "exit 42\n";
}

const int GAME_STATUS = 42;
const int LAUNCH_FAILED_STATUS = 255; // main returning -1
const int CHILD_SETUP_FAILED = 120;   // the test's own fork/exec went wrong
const char *PROBE_VALUE = "seen-by-game";

struct Outcome {
	pid_t pid = 0;
	int status = -1; // exit status, or -1 when the child did not exit normally
	std::string out;
	std::string err;
};

// One fresh temporary folder per case: "run" is the launcher's working
// directory; the captured output streams sit beside it, outside "run".
class LaunchFolder {
public:
	LaunchFolder() {
		const char *tmp = getenv("TMPDIR");
		std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/corvelle.XXXXXX";
		std::vector<char> name(pattern.begin(), pattern.end());
		name.push_back('\0');
		if (mkdtemp(name.data())) {
			root = fs::path(name.data());
			fs::create_directory(root / "run");
		} else {
			ADD_FAILURE() << "mkdtemp failed for " << pattern;
		}
	}
	~LaunchFolder() {
		std::error_code ignored;
		fs::remove_all(root, ignored);
	}
	LaunchFolder(const LaunchFolder &) = delete;
	LaunchFolder &operator=(const LaunchFolder &) = delete;

	fs::path run() const { return root / "run"; }
	fs::path outside() const { return root; }

	// Writes p_bytes to p_rel below "run", creating its folders.
	void put(const fs::path &p_rel, const std::string &p_bytes, mode_t p_mode = 0644) const {
		put_at(run() / p_rel, p_bytes, p_mode);
	}
	void put_game(const fs::path &p_rel, const std::string &p_tag, mode_t p_mode = 0755) const {
		put(p_rel, game_script(p_tag), p_mode);
	}
	static void put_at(const fs::path &p_path, const std::string &p_bytes, mode_t p_mode) {
		fs::create_directories(p_path.parent_path());
		std::ofstream file(p_path, std::ios::binary);
		file.write(p_bytes.data(), std::streamsize(p_bytes.size()));
		file.close();
		chmod(p_path.c_str(), p_mode);
	}

	// Starts the launcher with the test's environment plus CORVELLE_PROBE,
	// and PATH replaced when p_path_var is given. With p_drop_file_override,
	// a root child first gives up its power to ignore file permissions, so
	// an unreadable file is unreadable for it too.
	Outcome launch(const std::optional<std::string> &p_path_var = std::nullopt,
			bool p_drop_file_override = false) const {
		std::vector<std::string> env;
		for (char **e = environ; *e; e++) {
			std::string entry = *e;
			if (entry.rfind("CORVELLE_PROBE=", 0) == 0 || (p_path_var && entry.rfind("PATH=", 0) == 0)) {
				continue;
			}
			env.push_back(entry);
		}
		env.push_back("CORVELLE_PROBE="s + PROBE_VALUE);
		if (p_path_var) {
			env.push_back("PATH=" + *p_path_var);
		}
		std::vector<char *> envp;
		for (std::string &entry : env) {
			envp.push_back(&entry[0]);
		}
		envp.push_back(nullptr);
		char program_name[] = "Corvelle";
		char *argv[] = { program_name, nullptr };
		const std::string out_path = (root / "stdout").string();
		const std::string err_path = (root / "stderr").string();
		const std::string dir = run().string();

		Outcome outcome;
		outcome.pid = fork();
		if (outcome.pid < 0) {
			ADD_FAILURE() << "fork failed";
			return outcome;
		}
		if (outcome.pid == 0) {
			int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) {
				_exit(CHILD_SETUP_FAILED);
			}
			if (p_drop_file_override && geteuid() == 0) {
				if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
						prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0) {
					_exit(CHILD_SETUP_FAILED);
				}
			}
			execve(CORVELLE_PATH, argv, envp.data());
			_exit(CHILD_SETUP_FAILED);
		}

		// A bound, not a measurement: a launcher that hangs fails the case
		// instead of the whole run.
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		int wait_status = 0;
		pid_t done = 0;
		while ((done = waitpid(outcome.pid, &wait_status, WNOHANG)) == 0) {
			if (std::chrono::steady_clock::now() > deadline) {
				kill(outcome.pid, SIGKILL);
				waitpid(outcome.pid, &wait_status, 0);
				ADD_FAILURE() << "launcher did not finish in time";
				return outcome;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		if (done == outcome.pid && WIFEXITED(wait_status)) {
			outcome.status = WEXITSTATUS(wait_status);
		}
		EXPECT_NE(outcome.status, CHILD_SETUP_FAILED) << "the test could not start the launcher";
		outcome.out = read_all(root / "stdout");
		outcome.err = read_all(root / "stderr");
		return outcome;
	}

	// The delivered program's record, empty when no program ran.
	std::map<std::string, std::string> marker() const {
		std::map<std::string, std::string> fields;
		std::istringstream lines(read_all(run() / "marker"));
		std::string line;
		while (std::getline(lines, line)) {
			size_t eq = line.find('=');
			if (eq != std::string::npos) {
				fields[line.substr(0, eq)] = line.substr(eq + 1);
			}
		}
		return fields;
	}

	static std::string read_all(const fs::path &p_path) {
		std::ifstream file(p_path, std::ios::binary);
		std::ostringstream bytes;
		bytes << file.rdbuf();
		return bytes.str();
	}

private:
	fs::path root;
};

void expect_silent(const Outcome &p_outcome) {
	EXPECT_EQ(p_outcome.out, "");
	EXPECT_EQ(p_outcome.err, "");
}

// A printable name for folders made of odd bytes.
std::string visible(const std::string &p_bytes) {
	std::string text;
	for (unsigned char c : p_bytes) {
		if (c >= 0x20 && c < 0x7f) {
			text += char(c);
		} else {
			char hex[8];
			snprintf(hex, sizeof(hex), "\\x%02x", c);
			text += hex;
		}
	}
	return text;
}

} // namespace

TEST(Launcher, GameDirectoryComesFromFirstUsableLine) {
	struct Case {
		const char *what;
		std::optional<std::string> cmdline;
		std::string folder;
	};
	const Case cases[] = {
		{ "option, empty and CRLF lines", "-opt\n\ngames/one\r\n"s, "games/one" },
		{ "last line without line end", "-opt\ngames/two"s, "games/two" },
		{ "one character, no line end", "g"s, "g" },
		{ "no cmdline", std::nullopt, "." },
		{ "only option lines", "-a\n-b\r\n-c"s, "." },
		{ "empty cmdline", ""s, "." },
		// Lines are read 254 characters at a time: the rest of a long line
		// is never part of the name...
		{ "300-character line", std::string(254, 'a') + std::string(46, 'b') + "\n", std::string(254, 'a') },
		// ...and the second piece of a long option line is a line of its own.
		{ "later piece of a long option line", "-" + std::string(253, 'x') + "piece\n", "piece" },
		{ "NUL bytes", "\0skip\nab\0cd\n"s, "ab" },
		{ "CR-only lines, then a name", "\r\r\r\n\r\ncr\n"s, "cr" },
		{ "CR-only file", "\r\r\r"s, "." },
		{ "binary data", "\xff\xfe\x01\x7f\n\x80\x00"s, "\xff\xfe\x01\x7f"s },
		{ "a name after leading binary noise", "\x00\x01\x02\n-\x80\nbin\n"s, "bin" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.what) + ": folder " + visible(c.folder));
		LaunchFolder folder;
		if (c.cmdline) {
			folder.put("cmdline", *c.cmdline);
		}
		folder.put_game(fs::path(c.folder) / "BINARY.WINDOWS", "delivered");

		Outcome outcome = folder.launch();

		EXPECT_EQ(outcome.status, GAME_STATUS);
		EXPECT_EQ(folder.marker()["tag"], "delivered");
		// The delivery moves out of the game directory into the current one.
		EXPECT_TRUE(fs::is_regular_file(folder.run() / "game.exe"));
		EXPECT_FALSE(fs::exists(folder.run() / c.folder / "BINARY.WINDOWS"));
		if (c.folder != ".") {
			EXPECT_FALSE(fs::exists(folder.run() / c.folder / "game.exe"));
		}
		expect_silent(outcome);
	}
}

TEST(Launcher, UnreadableCmdlineMeansCurrentFolder) {
	struct Case {
		const char *what;
		bool as_folder;
	};
	const Case cases[] = {
		{ "cmdline without read permission", false },
		{ "cmdline is a folder", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		LaunchFolder folder;
		if (c.as_folder) {
			fs::create_directory(folder.run() / "cmdline");
		} else {
			folder.put("cmdline", "games/named\n", 0);
		}
		// Were "cmdline" read after all, the named folder's delivery would run.
		folder.put_game("games/named/BINARY.WINDOWS", "named");
		folder.put_game("BINARY.WINDOWS", "current");

		Outcome outcome = folder.launch(std::nullopt, true);

		EXPECT_EQ(outcome.status, GAME_STATUS);
		EXPECT_EQ(folder.marker()["tag"], "current");
		EXPECT_TRUE(fs::exists(folder.run() / "games/named/BINARY.WINDOWS"));
		expect_silent(outcome);
	}
}

TEST(Launcher, ExistingGameIsKept) {
	struct Case {
		const char *what;
		bool delivery_is_folder;
	};
	const Case cases[] = {
		{ "a delivered file never replaces game.exe", false },
		{ "a folder named BINARY.WINDOWS is not a delivery", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		LaunchFolder folder;
		folder.put("cmdline", "-opt\ngames/one\n");
		folder.put_game("game.exe", "old");
		const fs::path delivery = folder.run() / "games/one/BINARY.WINDOWS";
		if (c.delivery_is_folder) {
			fs::create_directories(delivery);
		} else {
			folder.put_game("games/one/BINARY.WINDOWS", "new");
		}

		Outcome outcome = folder.launch();

		EXPECT_EQ(outcome.status, GAME_STATUS);
		EXPECT_EQ(folder.marker()["tag"], "old");
		if (c.delivery_is_folder) {
			EXPECT_TRUE(fs::is_directory(delivery));
		} else {
			EXPECT_EQ(LaunchFolder::read_all(delivery), game_script("new"));
		}
		EXPECT_EQ(LaunchFolder::read_all(folder.run() / "game.exe"), game_script("old"));
		expect_silent(outcome);
	}
}

// The launcher replaces itself: the game runs in the very same process, with
// no arguments, in the launcher's folder and environment.
TEST(Launcher, GameReplacesTheLauncher) {
	LaunchFolder folder;
	folder.put_game("BINARY.WINDOWS", "delivered");

	Outcome outcome = folder.launch();

	EXPECT_EQ(outcome.status, GAME_STATUS);
	std::map<std::string, std::string> seen = folder.marker();
	EXPECT_EQ(seen["tag"], "delivered");
	EXPECT_EQ(seen["arg0"], "game.exe");
	EXPECT_EQ(seen["argc"], "0");
	EXPECT_EQ(seen["cwd"], fs::canonical(folder.run()).string());
	EXPECT_EQ(seen["pid"], std::to_string(outcome.pid));
	EXPECT_EQ(seen["probe"], PROBE_VALUE);
	expect_silent(outcome);
}

TEST(Launcher, FailsWith255WhenNoGameCanStart) {
	enum Setup {
		NOTHING,
		GAME_NOT_EXECUTABLE,
		DELIVERY_NOT_EXECUTABLE,
		GAME_ONLY_ON_PATH,
		GAME_DIR_MISSING,
		DELIVERY_IS_FOLDER,
		GAME_IS_FOLDER,
	};
	struct Case {
		const char *what;
		Setup setup;
	};
	const Case cases[] = {
		{ "empty folder", NOTHING },
		{ "game.exe without the execute bit", GAME_NOT_EXECUTABLE },
		{ "delivery without the execute bit", DELIVERY_NOT_EXECUTABLE },
		{ "game.exe only in a folder on PATH", GAME_ONLY_ON_PATH },
		{ "game directory does not exist", GAME_DIR_MISSING },
		{ "BINARY.WINDOWS is a folder", DELIVERY_IS_FOLDER },
		{ "game.exe is a folder", GAME_IS_FOLDER },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		LaunchFolder folder;
		std::optional<std::string> path_var;
		switch (c.setup) {
			case NOTHING:
				break;
			case GAME_NOT_EXECUTABLE:
				folder.put_game("game.exe", "old", 0644);
				break;
			case DELIVERY_NOT_EXECUTABLE:
				folder.put_game("BINARY.WINDOWS", "new", 0644);
				break;
			case GAME_ONLY_ON_PATH:
				LaunchFolder::put_at(folder.outside() / "bin/game.exe", game_script("on-path"), 0755);
				path_var = (folder.outside() / "bin").string() + ":/usr/bin:/bin";
				break;
			case GAME_DIR_MISSING:
				folder.put("cmdline", "nowhere\n");
				break;
			case DELIVERY_IS_FOLDER:
				fs::create_directory(folder.run() / "BINARY.WINDOWS");
				break;
			case GAME_IS_FOLDER:
				fs::create_directory(folder.run() / "game.exe");
				break;
		}

		Outcome outcome = folder.launch(path_var);

		EXPECT_EQ(outcome.status, LAUNCH_FAILED_STATUS);
		EXPECT_TRUE(folder.marker().empty());
		if (c.setup == DELIVERY_IS_FOLDER) {
			EXPECT_TRUE(fs::is_directory(folder.run() / "BINARY.WINDOWS"));
			EXPECT_FALSE(fs::exists(folder.run() / "game.exe"));
		}
		if (c.setup == DELIVERY_NOT_EXECUTABLE) {
			// Moved as it came: the launcher never changes the file's mode.
			EXPECT_FALSE(fs::exists(folder.run() / "BINARY.WINDOWS"));
			struct stat info;
			ASSERT_EQ(stat((folder.run() / "game.exe").c_str(), &info), 0);
			EXPECT_EQ(info.st_mode & 07777, 0644u);
		}
		expect_silent(outcome);
	}
}
