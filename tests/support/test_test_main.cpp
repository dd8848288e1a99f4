// The test programs' main with each test in a process of its own, run on a
// sample program whose tests leave state behind, fail and crash.
#include "tests/support/program_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

Outcome run_sample(const std::vector<std::string> &p_args) {
	return run_program(TEST_MAIN_SAMPLE_PATH, ".", p_args);
}

// The sample must not inherit the share of the suite this test runs in.
class ProcessPerTest : public testing::Test {
	ScopedEnv no_shards{ "GTEST_TOTAL_SHARDS" };
	ScopedEnv no_share{ "GTEST_SHARD_INDEX" };
};

// The tests a run started, from GoogleTest's "[ RUN      ] Suite.Name" lines.
std::multiset<std::string> started(const std::string &p_out) {
	std::multiset<std::string> names;
	const std::string mark = "[ RUN      ] ";
	for (size_t at = p_out.find(mark); at != std::string::npos; at = p_out.find(mark, at + 1)) {
		size_t end = p_out.find('\n', at);
		names.insert(p_out.substr(at + mark.size(), end - at - mark.size()));
	}
	return names;
}

TEST_F(ProcessPerTest, ATestDoesNotSeeWhatAnotherLeftBehind) {
	std::string both = "--gtest_filter=Sample.LeavesAMark:Sample.SeesNoMark";
	{
		ScopedEnv plain("TEST_PROCESS_PER_TEST");
		Outcome outcome = run_sample({ both });
		EXPECT_EQ(outcome.status, 1) << outcome.out; // one process: the mark is seen
	}
	ScopedEnv per_test("TEST_PROCESS_PER_TEST", "1");
	Outcome outcome = run_sample({ both });
	EXPECT_EQ(outcome.status, 0) << outcome.out;
	EXPECT_TRUE(has_line(outcome.out, "[ process per test ] 2 tests, each in a process of its own: 0 failed")) << outcome.out;
}

TEST_F(ProcessPerTest, FailuresAndCrashesAreNamedAndTheRestStillRun) {
	ScopedEnv per_test("TEST_PROCESS_PER_TEST", "1");
	Outcome outcome = run_sample({});
	EXPECT_EQ(outcome.status, 1) << outcome.out;
	EXPECT_TRUE(has_line(outcome.out, "[ process per test ] 6 tests, each in a process of its own: 2 failed")) << outcome.out;
	EXPECT_TRUE(has_line(outcome.out, "[ process per test ] FAILED Sample.Fails (exit status 1)")) << outcome.out;
	EXPECT_TRUE(has_line(outcome.out, "[ process per test ] FAILED Sample.Crashes (ended by signal 6)")) << outcome.out;
	std::multiset<std::string> expected = { "Sample.LeavesAMark", "Sample.SeesNoMark", "Sample.Fails", "Sample.Crashes", "Other.Passes", "Other.PrintsItsDisplay" };
	EXPECT_EQ(started(outcome.out), expected);
}

TEST_F(ProcessPerTest, FiltersAndSharesPickTheTestsGoogleTestWould) {
	ScopedEnv per_test("TEST_PROCESS_PER_TEST", "1");
	struct Case {
		std::string filter;
		std::multiset<std::string> expected;
	};
	const Case cases[] = {
		{ "--gtest_filter=Other.*", { "Other.Passes", "Other.PrintsItsDisplay" } },
		{ "--gtest_filter=*Mark*", { "Sample.LeavesAMark", "Sample.SeesNoMark" } },
		{ "--gtest_filter=Sample.?eesNoMark:Other.*", { "Sample.SeesNoMark", "Other.Passes", "Other.PrintsItsDisplay" } },
		{ "--gtest_filter=-Sample.Fails:Sample.Crashes", { "Sample.LeavesAMark", "Sample.SeesNoMark", "Other.Passes", "Other.PrintsItsDisplay" } },
		{ "--gtest_filter=Sample.*-*s", { "Sample.LeavesAMark", "Sample.SeesNoMark" } },
		{ "--gtest_filter=Sample.DISABLED_NeverRuns", {} },
	};
	for (const Case &c : cases)
		EXPECT_EQ(started(run_sample({ c.filter }).out), c.expected) << c.filter;

	// Two shares run every test once between them.
	ScopedEnv shards("GTEST_TOTAL_SHARDS", "2");
	std::multiset<std::string> all;
	for (const char *index : { "0", "1" }) {
		ScopedEnv shard("GTEST_SHARD_INDEX", index);
		std::multiset<std::string> share = started(run_sample({ "--gtest_filter=-Sample.Crashes" }).out);
		EXPECT_FALSE(share.empty()) << "share " << index;
		all.insert(share.begin(), share.end());
	}
	std::multiset<std::string> expected = { "Sample.LeavesAMark", "Sample.SeesNoMark", "Sample.Fails", "Other.Passes", "Other.PrintsItsDisplay" };
	EXPECT_EQ(all, expected);
}

// A window test program moves to the display of the slot CTest gave it.
TEST(DisplaySlot, AProgramUsesTheDisplayOfItsSlot) {
	struct Case {
		const char *group;	  // CTEST_RESOURCE_GROUP_0
		const char *slot;	  // CTEST_RESOURCE_GROUP_0_DISPLAY
		const char *displays; // TEST_DISPLAYS
		const char *expected; // the line printed, or nullptr: refused
	};
	const Case cases[] = {
		{ nullptr, nullptr, ":5 :7", "DISPLAY=:1" },			  // not a window test
		{ "display", "id:0,slots:1", ":5 :7", "DISPLAY=:5" },
		{ "display", "id:1,slots:1", ":5  :7 ", "DISPLAY=:7" },
		{ "display", "id:1,slots:1", nullptr, "DISPLAY=:1" },	  // one display for every slot
		{ "display", "id:2,slots:1", ":5 :7", nullptr },		  // a slot without a display
		{ "display", nullptr, ":5 :7", nullptr },
	};
	// p_name set to p_value, or unset for nullptr, for the life of the result.
	auto env = [](const char *p_name, const char *p_value) {
		return p_value ? std::make_unique<ScopedEnv>(p_name, p_value) : std::make_unique<ScopedEnv>(p_name);
	};
	ScopedEnv no_shards("GTEST_TOTAL_SHARDS");
	ScopedEnv no_share("GTEST_SHARD_INDEX");
	ScopedEnv display("DISPLAY", ":1");
	for (const Case &c : cases) {
		auto group = env("CTEST_RESOURCE_GROUP_0", c.group);
		auto slot = env("CTEST_RESOURCE_GROUP_0_DISPLAY", c.slot);
		auto displays = env("TEST_DISPLAYS", c.displays);
		Outcome outcome = run_sample({ "--gtest_filter=Other.PrintsItsDisplay" });
		std::string where = std::string(c.slot ? c.slot : "(no slot)") + " of " + (c.displays ? c.displays : "(no list)");
		if (c.expected) {
			EXPECT_EQ(outcome.status, 0) << where << ":\n" << outcome.out;
			EXPECT_TRUE(has_line(outcome.out, c.expected)) << where << ":\n" << outcome.out;
		} else {
			EXPECT_EQ(outcome.status, 1) << where << ":\n" << outcome.out;
			EXPECT_NE(outcome.out.find("which TEST_DISPLAYS"), std::string::npos) << where << ":\n" << outcome.out;
			EXPECT_EQ(outcome.out.find("DISPLAY="), std::string::npos) << where << ":\n" << outcome.out;
		}
	}
}

} // namespace
