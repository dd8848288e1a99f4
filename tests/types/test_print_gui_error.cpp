/*
 * Checks that print_gui_error turns file, line and text into a single report, and that print_text
 * reaches a callback only while print_sink is set. The sinks are globals, so a test that installs
 * one must clear it again. A block count of zero shows the temporary strings were released.
 */
#include <gtest/gtest.h>

#include "types/string/rstring.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

class PrintGuiError : public PoolTest {};

TEST_F(PrintGuiError, BuildsOneEightBitMessage) {
	ReportRecorder recorder;
	print_gui_error("gui/base/window.cpp", 7, "Not Root!");
	// Each high byte becomes its own '?', with no UTF-8 decoding: E9 gives one, C3 A9 gives two.
	print_gui_error("gui/skin.cpp", 85, "caf\xE9 \xC3\xA9"); // bytes above 127
	std::vector<std::string> want = {
		"GUI: gui/base/window.cpp:7 - Not Root!",
		"GUI: gui/skin.cpp:85 - caf? ??",
	};
	EXPECT_EQ(recorder.messages(), want);
	EXPECT_EQ(recorder.reports[0].file, "types/typedefs.cpp");
	EXPECT_EQ(static_pool->get_block_count(), 0); // its strings are gone again
}

TEST_F(PrintGuiError, NoSinkNoReport) {
	ASSERT_EQ(error_sink, nullptr);
	print_gui_error("gui/skin.cpp", 1, "Invalid Font");
	EXPECT_EQ(static_pool->get_block_count(), 0);
}

static String printed;
static int print_calls = 0;
static void record_print(String p_text) {
	printed = p_text;
	print_calls++;
}

TEST_F(PrintGuiError, PrintTextReachesThePrintSinkWhenInstalled) {
	print_calls = 0;
	print_text("lost"); // no sink: nothing happens
	EXPECT_EQ(print_calls, 0);
	print_sink = record_print;
	print_text("AABB Size: ");
	print_sink = nullptr;
	EXPECT_EQ(print_calls, 1);
	EXPECT_TRUE(printed == "AABB Size: ");
	// A static outlives the test, so drop its text while the fixture's pool still exists.
	printed = String();
}
