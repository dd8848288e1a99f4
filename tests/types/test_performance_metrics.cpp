/*
 * Drives the area and section timers with a hand-set clock, so expected durations are exact
 * differences of the readings. A begin and its matching end yield a measurement that feeds the
 * minimum, maximum and average at once, while frame and total times change when end_section_frame
 * closes the section. Areas are held in static tables shared by the tests, so the fixture empties
 * them after each one. The last tests swap in a pool that can refuse blocks, to count allocations
 * and to make storing an area fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "os/time.h"
#include "types/performance_metrics.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

// A clock the test sets by hand.
class TestClock : public Time {
public:
	Uint64 now = 0;
	// Does nothing, so time moves only where a test writes now.
	void delay_usec(unsigned int) override {}
	Uint64 get_ticks_usec() override { return now; }
};

class MetricsTest : public PoolTest {
protected:
	TestClock *clock = nullptr;

	// The base fixture goes first and is torn down last, because both the clock and the areas are
	// used while its pools exist.
	void SetUp() override {
		PoolTest::SetUp();
		clock = new TestClock;
	}
	void TearDown() override {
		delete clock;
		// The areas live in the static tables; they go before the pools do.
		PerformanceMetrics::reset_for_tests();
		PoolTest::TearDown();
	}

	// begin at p_from, end at p_to.
	void measure(int p_section, const char *p_name, Uint64 p_from, Uint64 p_to) {
		clock->now = p_from;
		PerformanceMetrics::begin_area(p_section, p_name);
		clock->now = p_to;
		// Closes no frame: the duration reaches minimum, maximum and average here, but frame and
		// total times wait for end_section_frame.
		PerformanceMetrics::end_area(p_section, p_name);
	}
};

typedef PerformanceMetrics PM;
// What get_area_min gives for an existing area with no measurement in its window; an absent area
// gives 0 instead.
const Uint64 ALL_BITS = ~Uint64(0);
const std::string BAD_SECTION = "Index p_section out of size (SECTION_MAX).";

std::vector<std::string> names(const List<String> &p_list) {
	std::vector<std::string> out;
	// utf8() returns a temporary, so its text is copied into a std::string within the same
	// statement.
	for (const List<String>::Iterator *n = p_list.begin(); n; n = n->next())
		out.push_back(n->get().utf8().get_data());
	return out;
}

TEST_F(MetricsTest, MeasurementsAreTheFramesRunningSum) {
	struct Case {
		const char *name;
		bool new_frame_between;
		Uint64 average, min, max, total;
	};
	// The durations are 10 and 20. Inside one frame the samples are 10 and the running sum 30, so
	// the average is 40 / 2 = 20 and the maximum 30. With a frame end between them the sum starts
	// over, the samples are 10 and 20, and the average is 15. The total is 30 both ways.
	const Case cases[] = {
		// One frame: the second measurement is 10 + 20 = 30.
		{ "one frame", false, 20, 10, 30, 30 },
		{ "two frames", true, 15, 10, 20, 30 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		measure(0, "render", 100, 110);
		if (c.new_frame_between)
			PM::end_section_frame(0);
		measure(0, "render", 200, 220);
		PM::end_section_frame(0);
		EXPECT_EQ(PM::get_area_average(0, "render"), c.average);
		EXPECT_EQ(PM::get_area_min(0, "render"), c.min);
		EXPECT_EQ(PM::get_area_max(0, "render"), c.max);
		EXPECT_EQ(PM::get_area_total_time(0, "render"), c.total);
		EXPECT_TRUE(recorder.messages().empty());
		// Totals survive being read, so without this the second case would start from the first
		// one's 30.
		PM::reset_for_tests();
	}
}

TEST_F(MetricsTest, StatisticsResetWhenRead) {
	clock->now = 5;
	PM::begin_area(1, "physics");
	// A new area has no measurement yet.
	EXPECT_EQ(PM::get_area_min(1, "physics"), ALL_BITS);
	EXPECT_EQ(PM::get_area_min(1, "physics"), ALL_BITS);
	EXPECT_EQ(PM::get_area_frame_time(1, "physics"), 0u);
	clock->now = 12;
	PM::end_area(1, "physics");
	EXPECT_EQ(PM::get_area_frame_time(1, "physics"), 0u); // no frame has ended

	// The area ran from 5 to 12, giving 7. Each second read shows the empty value: 0 for maximum
	// and average, ALL_BITS for minimum. Reading one statistic leaves the other two alone.
	EXPECT_EQ(PM::get_area_max(1, "physics"), 7u);
	EXPECT_EQ(PM::get_area_max(1, "physics"), 0u);
	EXPECT_EQ(PM::get_area_min(1, "physics"), 7u);
	EXPECT_EQ(PM::get_area_min(1, "physics"), ALL_BITS);
	EXPECT_EQ(PM::get_area_average(1, "physics"), 7u);
	EXPECT_EQ(PM::get_area_average(1, "physics"), 0u);

	// The average's count went with it: the next window holds one measurement.
	PM::end_section_frame(1);
	// 23 - 20 = 3. Had the old count of one been kept, the average would come out as 3 / 2 = 1.
	measure(1, "physics", 20, 23);
	EXPECT_EQ(PM::get_area_average(1, "physics"), 3u);
	// Totals and frame times are not windows.
	EXPECT_EQ(PM::get_area_frame_time(1, "physics"), 7u);
	EXPECT_EQ(PM::get_area_frame_time(1, "physics"), 7u);
	// Still 7, not 10: the frame holding the 3 has not ended.
	EXPECT_EQ(PM::get_area_total_time(1, "physics"), 7u);
}

TEST_F(MetricsTest, SectionFramesCloseEveryAreaOfTheirSection) {
	measure(0, "render", 10, 40);
	measure(0, "octree_move", 40, 45);
	measure(1, "physics", 45, 60);
	clock->now = 100;
	// Never begun: the frame counts from clock reading 0.
	PM::end_section_frame(0);
	EXPECT_EQ(PM::get_section_frame_time(0), 100u);
	EXPECT_EQ(PM::get_area_frame_time(0, "render"), 30u);
	EXPECT_EQ(PM::get_area_frame_time(0, "octree_move"), 5u);
	EXPECT_EQ(PM::get_area_frame_time(1, "physics"), 0u); // another section

	// The next frame: an area running across the frame's end keeps its start.
	clock->now = 150;
	PM::begin_section_frame(0);
	clock->now = 160;
	PM::begin_area(0, "render");
	clock->now = 170;
	PM::end_section_frame(0);
	// 170 - 150 = 20, counted from begin_section_frame this time. The section total adds the
	// earlier 100 and gives 120.
	EXPECT_EQ(PM::get_section_frame_time(0), 20u);
	EXPECT_EQ(PM::get_section_total_time(0), 120u);
	// render is still running, so this frame gets nothing from it, and octree_move was not timed
	// again; closing a frame clears the old frame times of both.
	EXPECT_EQ(PM::get_area_frame_time(0, "render"), 0u);
	EXPECT_EQ(PM::get_area_frame_time(0, "octree_move"), 0u);
	EXPECT_EQ(PM::get_area_total_time(0, "render"), 30u);
	clock->now = 175;
	PM::end_area(0, "render");
	PM::end_section_frame(0);
	// 175 - 160 = 15, all of it credited to the frame in which the area ended, and the total grows
	// from 30 to 45.
	EXPECT_EQ(PM::get_area_frame_time(0, "render"), 15u);
	EXPECT_EQ(PM::get_area_total_time(0, "render"), 45u);
}

TEST_F(MetricsTest, AreasRefuseUnpairedBeginsAndEnds) {
	ReportRecorder recorder;
	clock->now = 10;
	PM::begin_area(0, "render");
	clock->now = 30;
	// The refused begin must leave the stored start at 10; overwriting it with 30 would make the
	// duration below 20 instead of 40.
	PM::begin_area(0, "render");
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' m->from!=0 ' failed." });
	clock->now = 50;
	PM::end_area(0, "render");
	EXPECT_EQ(PM::get_area_max(0, "render"), 40u); // from the first start

	recorder.clear();
	// Two different refusals: the first area exists but is idle, the second was never created.
	PM::end_area(0, "render");
	PM::end_area(0, "absent");
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' m->from==0 ' failed.", "Condition ' !m ' failed." }));
	EXPECT_EQ(PM::get_area_average(0, "render"), 40u); // the refused end measured nothing
}

// A begin at clock reading 0 is a real start, not an idle area.
TEST_F(MetricsTest, ABeginAtClockZeroStarts) {
	ReportRecorder recorder;
	measure(2, "frame_process", 0, 10);
	EXPECT_TRUE(recorder.messages().empty());
	EXPECT_EQ(PM::get_area_max(2, "frame_process"), 10u);

	clock->now = 0;
	PM::begin_area(2, "frame_process");
	// The repeat is refused just as it is for a nonzero start, so a start at 0 has to be
	// distinguishable from an idle area.
	PM::begin_area(2, "frame_process");
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' m->from!=0 ' failed." });
}

TEST_F(MetricsTest, WithoutAClockEveryReadingIsZero) {
	delete clock;
	// Cleared so that TearDown deletes a null pointer rather than the same clock twice.
	clock = nullptr;
	ASSERT_EQ(Time::get_singleton(), nullptr);
	ReportRecorder recorder;
	PM::begin_area(0, "render");
	PM::end_area(0, "render");
	PM::end_section_frame(0);
	EXPECT_TRUE(recorder.messages().empty());
	// A zero here proves that a measurement of length 0 was recorded; without one the minimum
	// would be ALL_BITS.
	EXPECT_EQ(PM::get_area_min(0, "render"), 0u);
	EXPECT_EQ(PM::get_section_frame_time(0), 0u);
}

TEST_F(MetricsTest, BadSectionsAndAbsentAreas) {
	measure(0, "render", 1, 2);
	PM::end_section_frame(0);
	// Sections 0 to 2 are in use by these tests, so 3 lies just past the end and -1 just before
	// the start.
	for (int section : { 3, -1 }) {
		SCOPED_TRACE(section);
		ReportRecorder recorder;
		List<String> list;
		PM::begin_area(section, "render");
		PM::end_area(section, "render");
		PM::get_area_list(section, list);
		PM::begin_section_frame(section);
		PM::end_section_frame(section);
		EXPECT_EQ(PM::get_area_frame_time(section, "render"), 0u);
		EXPECT_EQ(PM::get_area_average(section, "render"), 0u);
		EXPECT_EQ(PM::get_area_min(section, "render"), 0u);
		EXPECT_EQ(PM::get_area_max(section, "render"), 0u);
		EXPECT_EQ(PM::get_area_total_time(section, "render"), 0u);
		EXPECT_EQ(PM::get_section_frame_time(section), 0u);
		EXPECT_EQ(PM::get_section_total_time(section), 0u);
		EXPECT_EQ(PM::get_area_color(section, "render"), Color(0, 0, 0, 255));
		// Thirteen calls, one report each: a bad section is refused before any area is looked up,
		// so no second message about a missing area follows.
		EXPECT_EQ(recorder.messages(), std::vector<std::string>(13, BAD_SECTION));
		EXPECT_TRUE(list.empty());
	}

	ReportRecorder recorder;
	EXPECT_EQ(PM::get_area_frame_time(0, "absent"), 0u);
	EXPECT_EQ(PM::get_area_average(0, "absent"), 0u);
	EXPECT_EQ(PM::get_area_min(0, "absent"), 0u);
	EXPECT_EQ(PM::get_area_max(0, "absent"), 0u);
	EXPECT_EQ(PM::get_area_total_time(0, "absent"), 0u);
	EXPECT_EQ(PM::get_area_color(0, "absent"), Color(0, 0, 0, 255));
	std::vector<std::string> want(5, "Condition ' !m ' failed. returned: 0");
	want.push_back("Condition ' !m ' failed. returned: Color(0,0,0)");
	EXPECT_EQ(recorder.messages(), want);

	// Nothing above created or changed an area.
	List<String> list;
	PM::get_area_list(0, list);
	EXPECT_EQ(names(list), std::vector<std::string>{ "render" });
	EXPECT_EQ(PM::get_area_total_time(0, "render"), 1u);
	// The section was never begun, so its frame runs from 0 to the clock's 2, while the area
	// itself ran from 1 to 2.
	EXPECT_EQ(PM::get_section_total_time(0), 2u);
}

TEST_F(MetricsTest, ColoursComeFromTheName) {
	struct Case {
		String name;
		Color color;
	};
	const String::CharType wide[] = { 0x141, 0 }; // only the low byte, 0x41, counts
	// The expected reds match the sum of the characters' low bytes modulo 256, with green 85 and
	// blue 170 further on, also wrapping. For "render" the sum is 640, which leaves 128; green is
	// 213, and blue is 298 - 256 = 42.
	const Case cases[] = {
		{ "render", Color(128, 213, 42, 255) },
		{ "physics", Color(3, 88, 173, 255) },
		{ "", Color(0, 85, 170, 255) },
		{ String(wide), Color(65, 150, 235, 255) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name.utf8().get_data());
		PM::begin_area(0, c.name);
		Color got = PM::get_area_color(0, c.name);
		EXPECT_EQ(got.r, c.color.r);
		EXPECT_EQ(got.g, c.color.g);
		EXPECT_EQ(got.b, c.color.b);
		EXPECT_EQ(got.a, c.color.a);
	}
}

TEST_F(MetricsTest, AreaListAppendsEachSectionsNames) {
	for (const char *name : { "render", "octree_move", "post_process" })
		PM::begin_area(0, name);
	PM::begin_area(1, "physics");
	List<String> list;
	list.push_back("kept");
	PM::get_area_list(0, list);
	std::vector<std::string> got = names(list);
	ASSERT_EQ(got.size(), 4u);
	EXPECT_EQ(got[0], "kept");
	// The order of names within a section is not relied on, so only the appended part is sorted;
	// the entry already in the list must stay first.
	std::sort(got.begin() + 1, got.end());
	EXPECT_EQ(got, (std::vector<std::string>{ "kept", "octree_move", "post_process", "render" }));

	List<String> empty;
	PM::get_area_list(2, empty);
	EXPECT_TRUE(empty.empty());
}

class MetricsFailingPoolTest : public WithFailingStaticPool<MetricsTest> {};

// A name given as text and the same name as a String are one area, and
// timing an area that exists under a text name takes no block (the octree
// times every move of every body so).
TEST_F(MetricsFailingPoolTest, TextAndStringNamesAreOneArea) {
	clock->now = 10;
	PM::begin_area(0, String("octree_move"));
	clock->now = 15;
	PM::end_area(0, "octree_move");
	clock->now = 20;
	PM::begin_area(0, "render");
	clock->now = 27;
	PM::end_area(0, String("render"));
	List<String> areas;
	PM::get_area_list(0, areas);
	std::vector<std::string> got = names(areas);
	std::sort(got.begin(), got.end());
	EXPECT_EQ(got, (std::vector<std::string>{ "octree_move", "render" }));

	// Both areas exist by now, so from here the count must stand still through two more begin and
	// end pairs.
	int allocations = failing->allocations;
	measure(0, "octree_move", 30, 33);
	measure(0, "render", 40, 41);
	EXPECT_EQ(failing->allocations, allocations);
	PM::end_section_frame(0);
	// Both spellings add to one sum: 5 + 3 for octree_move and 7 + 1 for render. Split areas would
	// show only a part of the 8.
	EXPECT_EQ(PM::get_area_frame_time(0, "octree_move"), 8u);
	EXPECT_EQ(PM::get_area_frame_time(0, "render"), 8u);
	EXPECT_EQ(PM::get_area_color(0, "render"), PM::get_area_color(0, String("render")));
}

TEST_F(MetricsFailingPoolTest, AnAreaThatCannotBeStoredIsNotStarted) {
	String name = "render"; // made before the pool starts refusing
	// Makes the very next allocation fail, so begin_area cannot create the area.
	failing->fail_from = failing->allocations;
	ReportRecorder recorder;
	PM::begin_area(0, name);
	// Looks for this one message only, so further reports about the failed allocation do not
	// matter.
	EXPECT_TRUE(recorder.has("Condition ' !m ' failed. returned: 0"));
	failing->fail_from = -1;
	recorder.clear();
	// Blocks are available again, yet the area is still absent: the failed begin left nothing
	// behind, and ending does not create an area.
	PM::end_area(0, name);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !m ' failed." });
}

} // namespace
