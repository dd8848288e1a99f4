// The main of every test program. By default it runs GoogleTest as its own
// main does. With TEST_PROCESS_PER_TEST=1 in the environment, each test runs
// in a process of its own, forked from this one once the program has
// started: a test still sees nothing another test left behind (the child
// begins where a freshly started program would), but the program's start
// (loading its libraries, which for the programs that link SDL, GL, libpq and
// the rest costs more than most tests take) is paid once rather than per
// test. GoogleTest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX pick the share
// of the tests this process runs, by GoogleTest's own rule, and
// --gtest_filter is honoured.
//
// A window test program first moves to the X display CTest gave it (below).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// GoogleTest's filter patterns: '*' any run of characters, '?' any one.
bool matches_pattern(const char *p_pattern, const char *p_pattern_end, const char *p_name) {
	if (p_pattern == p_pattern_end)
		return *p_name == '\0';
	if (*p_pattern == '*') {
		for (const char *rest = p_name;; ++rest) {
			if (matches_pattern(p_pattern + 1, p_pattern_end, rest))
				return true;
			if (*rest == '\0')
				return false;
		}
	}
	if (*p_name == '\0' || (*p_pattern != '?' && *p_pattern != *p_name))
		return false;
	return matches_pattern(p_pattern + 1, p_pattern_end, p_name + 1);
}

// One of a ':'-separated list of patterns matches.
bool matches_any(const std::string &p_patterns, const std::string &p_name) {
	size_t start = 0;
	for (;;) {
		size_t end = p_patterns.find(':', start);
		if (end == std::string::npos)
			end = p_patterns.size();
		if (matches_pattern(p_patterns.data() + start, p_patterns.data() + end, p_name.c_str()))
			return true;
		if (end == p_patterns.size())
			return false;
		start = end + 1;
	}
}

// "positive:patterns-negative:patterns", as --gtest_filter reads it.
bool passes_filter(const std::string &p_filter, const std::string &p_name) {
	size_t dash = p_filter.find('-');
	std::string positive = p_filter.substr(0, dash);
	if (positive.empty())
		positive = "*";
	if (!matches_any(positive, p_name))
		return false;
	return dash == std::string::npos || !matches_any(p_filter.substr(dash + 1), p_name);
}

int environment_number(const char *p_name, int p_default) {
	const char *value = getenv(p_name);
	return value && *value ? atoi(value) : p_default;
}

// The full names of the tests this process runs, in GoogleTest's order.
std::vector<std::string> tests_to_run() {
	std::string filter = GTEST_FLAG_GET(filter);
	bool also_disabled = GTEST_FLAG_GET(also_run_disabled_tests);
	int shards = environment_number("GTEST_TOTAL_SHARDS", 1);
	int shard = environment_number("GTEST_SHARD_INDEX", 0);
	std::vector<std::string> names;
	int matching = 0;
	const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
	for (int s = 0; s < unit.total_test_suite_count(); s++) {
		const testing::TestSuite &suite = *unit.GetTestSuite(s);
		for (int t = 0; t < suite.total_test_count(); t++) {
			const testing::TestInfo &info = *suite.GetTestInfo(t);
			std::string name = std::string(info.test_suite_name()) + "." + info.name();
			bool disabled = name.rfind("DISABLED_", 0) == 0 || name.find(".DISABLED_") != std::string::npos;
			if ((disabled && !also_disabled) || !passes_filter(filter, name))
				continue;
			if (matching++ % shards == shard)
				names.push_back(name);
		}
	}
	return names;
}

// The suite's window test programs each hold one of its X displays while
// they run: CTest hands such a program a slot of the resource "display" (its
// RESOURCE_GROUPS), and TEST_DISPLAYS lists the display of each slot in slot
// order (":99 :100"), as scripts/test starts them. Without that list every
// slot is the DISPLAY the suite runs under. A slot the list does not reach
// is refused: its program would share another's display.
bool use_the_display_of_its_slot() {
	const char *group = getenv("CTEST_RESOURCE_GROUP_0");
	const char *displays = getenv("TEST_DISPLAYS");
	if (!group || std::string(group) != "display" || !displays)
		return true;
	const char *given = getenv("CTEST_RESOURCE_GROUP_0_DISPLAY"); // "id:1,slots:1"
	std::string slot_text = given ? given : "";
	int slot = slot_text.rfind("id:", 0) == 0 ? atoi(slot_text.c_str() + 3) : -1;
	std::istringstream list(displays);
	std::string display;
	for (int i = 0; list >> display; i++) {
		if (i == slot) {
			setenv("DISPLAY", display.c_str(), 1);
			return true;
		}
	}
	fprintf(stderr, "test_main: CTest gave display slot \"%s\", which TEST_DISPLAYS \"%s\" does not list\n", slot_text.c_str(), displays);
	return false;
}

int run_each_in_its_own_process() {
	std::vector<std::string> names = tests_to_run();
	std::vector<std::string> failed;
	pid_t parent = getpid();
	for (const std::string &name : names) {
		fflush(nullptr); // nothing buffered here may be written twice
		pid_t pid = fork();
		if (pid < 0) {
			perror("fork");
			return 1;
		}
		if (pid == 0) {
			// The child dies with this process, so a run stopped for taking too
			// long leaves no test behind.
			prctl(PR_SET_PDEATHSIG, SIGKILL);
			if (getppid() != parent)
				_exit(1);
			// The child runs its one test as a plain run, and so does any
			// program a death test starts again from it.
			unsetenv("TEST_PROCESS_PER_TEST");
			unsetenv("GTEST_TOTAL_SHARDS");
			unsetenv("GTEST_SHARD_INDEX");
			GTEST_FLAG_SET(filter, name);
			// The test's verdict is in once RUN_ALL_TESTS returns: the child
			// ends there, its output flushed, without the exit handlers and
			// static destructors of every library the program loaded (the
			// program itself still runs them when it ends). They cost about
			// a third of a forked test's own overhead.
			int result = RUN_ALL_TESTS();
			fflush(nullptr);
			_exit(result);
		}
		int status = 0;
		while (waitpid(pid, &status, 0) < 0) {
			if (errno != EINTR) {
				perror("waitpid");
				return 1;
			}
		}
		if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
			continue;
		if (WIFSIGNALED(status))
			failed.push_back(name + " (ended by signal " + std::to_string(WTERMSIG(status)) + ")");
		else
			failed.push_back(name + " (exit status " + std::to_string(WEXITSTATUS(status)) + ")");
	}
	printf("[ process per test ] %zu tests, each in a process of its own: %zu failed\n", names.size(), failed.size());
	for (const std::string &failure : failed)
		printf("[ process per test ] FAILED %s\n", failure.c_str());
	return failed.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
	if (!use_the_display_of_its_slot())
		return 1;
	testing::InitGoogleTest(&argc, argv);
	const char *per_test = getenv("TEST_PROCESS_PER_TEST");
	if (!per_test || std::string(per_test) != "1" || GTEST_FLAG_GET(list_tests))
		return RUN_ALL_TESTS();
	return run_each_in_its_own_process();
}
