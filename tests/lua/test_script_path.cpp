/*
 * Runs is_safe_script_path over a table of paths and checks two things for each: the answer, and
 * the exact list of reports the call leaves in a ReportRecorder. An accepted path must leave no
 * report and a refused one exactly one, naming the reason and the path. A second test makes the
 * same call with no GlobalVars object alive.
 */
#include <gtest/gtest.h>

#include "lua/script_path.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"
#include "types/global_vars.h"

// The check for script paths that come from stored data.
TEST_F(PoolTest, ScriptPathsMayNameOnlyGameResources) {
	GlobalVars vars;
	struct Case {
		const char *path;
		bool safe;
		const char *report; // "" for none
	};
	const Case cases[] = {
		{ "res://a.lua", true, "" },
		{ "maps/b.lua", true, "" },
		{ "b.lua", true, "" },
		{ "/etc/x.lua", false, "content path refused (absolute): /etc/x.lua" },
		{ "res:///etc/x.lua", false, "content path refused (absolute): res:///etc/x.lua" },
		{ "C:/x.lua", false, "script path refused (drive): C:/x.lua" },
		{ "C:x.lua", false, "script path refused (drive): C:x.lua" },
		{ "res://../x.lua", false, "content path refused (parent folder): res://../x.lua" },
		{ "a/../../x.lua", false, "content path refused (parent folder): a/../../x.lua" },
		{ "a\\..\\x.lua", false, "content path refused (backslash): a\\..\\x.lua" },
		{ "http://h/x.lua", false, "script path refused (scheme): http://h/x.lua" },
		{ "tex://x.lua", false, "script path refused (scheme): tex://x.lua" },
		{ "script://x.lua", false, "script path refused (scheme): script://x.lua" },
		{ "res://a/tex://x.lua", false, "content path refused (scheme): res://a/tex://x.lua" },
		{ "", false, "script path refused (empty): " },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		// Made anew for each case, so that messages() holds the reports of this path alone.
		ReportRecorder recorder;
		EXPECT_EQ(is_safe_script_path(c.path), c.safe);
		std::vector<std::string> want;
		if (*c.report)
			want.push_back(c.report);
		EXPECT_EQ(recorder.messages(), want);
	}
}

TEST_F(PoolTest, ScriptPathsPassNothingWithoutSettings) {
	ReportRecorder recorder;
	EXPECT_FALSE(is_safe_script_path("res://a.lua"));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !vars ' failed. returned: false" });
}
