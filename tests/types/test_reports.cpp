/*
 * Pins the numeric error codes, the exact text of the reporting macros and the control flow after
 * each one. Small wrapper functions trigger the macros, a recorder collects the reports in call
 * order, and the final test repeats failures with no sink to show that return values do not depend
 * on reporting.
 */
#include <gtest/gtest.h>

#include "os/memory.h"
#include "tests/support/report_recorder.h"

TEST(ErrorCodes, ValuesScriptsSee) {
	EXPECT_EQ(OK, 0);
	EXPECT_EQ(FAILED, 1);
	EXPECT_EQ(ERR_OUT_OF_MEMORY, 6);
	EXPECT_EQ(ERROR_QUERY_FAILED, 19);
	EXPECT_EQ(ERR_LOCKED, 21);
	EXPECT_EQ(ERR_CANT_AQUIRE_RESOURCE, 23);
	EXPECT_EQ(ERR_INVALID_DATA, 24);
	EXPECT_EQ(ERR_INVALID_PARAMETER, 25);
	EXPECT_EQ(ERR_BUG, 32);
	EXPECT_EQ(ERR_OMFG_THIS_IS_VERY_VERY_BAD, 33);
	EXPECT_EQ(ERR_WTF, ERR_OMFG_THIS_IS_VERY_VERY_BAD);
}

// Each form as a function, so the tests see exactly what a site reports.
static int form_returned(int p_size) {
	// The condition's source text becomes part of the message, spacing included, so reformatting
	// p_size<0 breaks the expected string below.
	FAIL_IF_V(p_size<0, ERR_INVALID_PARAMETER);
	return OK;
}

static bool reached_after_plain = false;
static void form_plain(bool p_fail) {
	// Cleared first, so a true left by an earlier call cannot hide a missing early return.
	reached_after_plain = false;
	FAIL_IF(p_fail);
	reached_after_plain = true;
}

static int form_index(int p_index, int p_count) {
	// Valid indexes run from 0 to p_count - 1: with a count of 3, both 3 and -1 report and return
	// -1, while 2 passes through.
	FAIL_INDEX_V(p_index, p_count, -1);
	return p_index;
}

static int form_continue() {
	int visited = 0;
	for (int i = 0; i < 4; i++) {
		// Skips only the round where i is 2, so 0, 1 and 3 are counted and the result is 3.
		CONTINUE_IF(i == 2);
		visited++;
	}
	return visited;
}

static Error form_failed() {
	// The macro itself returns, so no return statement follows.
	FAIL_ALWAYS_V(ERR_UNAVAILABLE);
}

TEST(Reports, MessageFormsAndWhatTheSiteDoesAfter) {
	ReportRecorder recorder;

	EXPECT_EQ(form_returned(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(form_returned(1), OK);
	form_plain(true);
	EXPECT_FALSE(reached_after_plain);
	EXPECT_EQ(form_index(3, 3), -1);
	EXPECT_EQ(form_index(-1, 3), -1);
	EXPECT_EQ(form_index(2, 3), 2);
	EXPECT_EQ(form_continue(), 3);
	EXPECT_EQ(form_failed(), ERR_UNAVAILABLE);
	REPORT("Incompatible Types");

	std::vector<std::string> want = {
		"Condition ' p_size<0 ' failed. returned: ERR_INVALID_PARAMETER",
		"Condition ' p_fail ' failed.",
		"Index p_index out of size (p_count).",
		"Index p_index out of size (p_count).",
		"Condition ' i == 2 ' failed. Continuing..:",
		"Method/Function Failed, returning: ERR_UNAVAILABLE",
		"Incompatible Types",
	};
	EXPECT_EQ(recorder.messages(), want);
	// The file is the check's path below the source root, never an absolute path.
	EXPECT_EQ(recorder.reports[0].file, "tests/types/test_reports.cpp");
	EXPECT_GT(recorder.reports[0].line, 0);
}

TEST(Reports, NoSinkMeansSilentButSameResult) {
	ASSERT_EQ(error_sink, nullptr);
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	// No pools, no sink: the facade still answers with its stated values.
	EXPECT_EQ(Memory::alloc_static(16, "x"), nullptr);
	EXPECT_EQ(Memory::lock(MID()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(Memory::get_size(MID()), -1);
	EXPECT_EQ(form_returned(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
