#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "os/keyboard.h"
#include "tests/render/support/recording_renderer.h"
#include "tests/scene/scene_test_support.h"
#include "tests/support/report_recorder.h"
#include "types/performance_metrics.h"

namespace {

const float step = 1.0f / 30.0f; // a little above 1/30
const float inf = std::numeric_limits<float>::infinity();
const float not_a_number = std::numeric_limits<float>::quiet_NaN();

// The section's measured areas, sorted.
std::vector<std::string> area_names(int p_section) {
	List<String> areas;
	PerformanceMetrics::get_area_list(p_section, areas);
	std::vector<std::string> names;
	for (const List<String>::Iterator *node = areas.begin(); node; node = node->next())
		names.push_back(node->get().utf8().get_data());
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace

class SceneMainLoopTest : public SceneTest {};

TEST_F(SceneMainLoopTest, ElapsedTimeRunsWholeFixedSteps) {
	struct Case {
		const char *name;
		std::vector<float> times; // one iteration each, from a new loop
		std::vector<float> processed; // what each processed call's frame signal carried
	};
	const Case cases[] = {
		{ "half a second", { 0.5f }, { step * 14 } },
		{ "two seconds count as half of one", { 2.0f }, { step * 14 } },
		{ "endless time too", { inf }, { step * 14 } },
		{ "three steps and a bit", { 0.11f }, { step * 3 } },
		// 0.1 is a hair under three steps a little longer than 1/30.
		{ "a tenth runs two steps", { 0.1f }, { step * 2 } },
		{ "a tenth leaves just under a step", { 0.1f, 0.0f }, { step * 2 } },
		{ "what is left joins the next call", { 0.1f, 0.001f }, { step * 2, step } },
		{ "below a step nothing runs", { 0.01f, 0.01f, 0.01f }, {} },
		{ "the fourth hundredth reaches a step", { 0.01f, 0.01f, 0.01f, 0.01f }, { step } },
		{ "two seconds leave just under a step", { 2.0f, 0.0f }, { step * 14 } },
		{ "the next call adds to it", { 2.0f, 0.001f }, { step * 14, step } },
		// No time, negative time and no number all count as nothing.
		{ "no time", { 0.0f, 0.0f }, {} },
		{ "negative time takes nothing away", { -1.0f, 0.04f }, { step } },
		{ "negative endless time", { -inf, 0.04f }, { step } },
		{ "not a number", { not_a_number, 0.04f }, { step } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RecordingLoop loop;
		for (float time : c.times)
			EXPECT_FALSE(loop.iteration(time));

		EXPECT_EQ(loop.frame_times, c.processed);
		EXPECT_EQ(loop.post_times, c.processed);
		size_t steps = 0;
		for (float processed : c.processed)
			steps += size_t(std::lround(processed / step));
		EXPECT_EQ(loop.physics_times, std::vector<float>(steps, step));
		EXPECT_EQ(loop.logged("iteration_user").size(), c.processed.size());
	}
}

TEST_F(SceneMainLoopTest, AProcessedCallRunsItsPartsInOrder) {
	RecordingLoop loop;
	loop.event(key_event(KEY_a));
	loop.event(key_event(KEY_b));
	EXPECT_FALSE(loop.iteration(0.07f));
	EXPECT_EQ(loop.log, (std::vector<std::string>{ "event 46", "event 47", "frame 0.0666667", "physics 0.0333333",
								"physics 0.0333333", "post 0.0666667", "iteration_user 0.0666667" }));

	// Every part is measured in its section.
	EXPECT_EQ(area_names(PerformanceMetrics::SECTION_PROCESS), (std::vector<std::string>{ "frame_process", "post_process" }));
	EXPECT_EQ(area_names(PerformanceMetrics::SECTION_PHYSICS), (std::vector<std::string>{ "physics", "physics_process" }));
}

TEST_F(SceneMainLoopTest, EventsWaitForADueStep) {
	RecordingLoop loop;
	loop.event(key_event(KEY_a));
	EXPECT_FALSE(loop.iteration(0.01f));
	EXPECT_TRUE(loop.log.empty());

	EXPECT_FALSE(loop.iteration(0.03f));
	EXPECT_EQ(loop.logged("event"), (std::vector<std::string>{ "event 46" }));

	// Delivered once: the next due step finds the queue empty.
	EXPECT_FALSE(loop.iteration(0.04f));
	EXPECT_EQ(loop.logged("event").size(), 1u);
}

TEST_F(SceneMainLoopTest, TheQueueHoldsFiveHundredTwelveEvents) {
	for (int queued : { 600, 10000 }) {
		SCOPED_TRACE(queued);
		RecordingLoop loop;
		// Queuing copies records into the loop itself: no block is asked for.
		int blocks = static_pool->get_block_count();
		for (int i = 0; i < queued; i++)
			loop.event(key_event(i));
		EXPECT_EQ(static_pool->get_block_count(), blocks);
		loop.iteration(0.04f);
		ASSERT_EQ(loop.events.size(), 512u);
		for (int i = 0; i < 512; i++)
			ASSERT_EQ(loop.events[i].key.scancode, i);

		// The rest were lost, not kept for later.
		loop.iteration(0.04f);
		EXPECT_EQ(loop.events.size(), 512u);
	}
}

TEST_F(SceneMainLoopTest, EventsQueuedByAHookAreDeliveredInTheSamePass) {
	RecordingLoop loop;
	loop.on_event = [&loop](const InputEvent &p_event) {
		if (p_event.key.scancode == KEY_a)
			loop.event(key_event(KEY_z));
	};
	loop.event(key_event(KEY_a));
	loop.iteration(0.04f);
	EXPECT_EQ(loop.logged("event"), (std::vector<std::string>{ "event 46", "event 71" }));

	// A hook that queues on every delivery still ends: the queue fills.
	RecordingLoop greedy;
	greedy.on_event = [&greedy](const InputEvent &p_event) { greedy.event(p_event); };
	greedy.event(key_event(KEY_a));
	greedy.iteration(0.04f);
	EXPECT_EQ(greedy.events.size(), 512u);
}

TEST_F(SceneMainLoopTest, ThePhysicsWorldStepsOnlyInGameModeUnpaused) {
	struct Case {
		int flags;
		int world_steps; // of the 14 steps half a second runs
	};
	const Case cases[] = {
		{ 0, 0 },
		{ SceneMainLoop::MODE_FLAG_GAME, 14 },
		{ SceneMainLoop::MODE_FLAG_GAME | SceneMainLoop::MODE_FLAG_PAUSE, 0 },
		{ SceneMainLoop::MODE_FLAG_PAUSE, 0 },
		{ SceneMainLoop::MODE_FLAG_EDITOR, 0 },
		{ SceneMainLoop::MODE_FLAG_GAME | SceneMainLoop::MODE_FLAG_EDITOR, 14 },
		{ -1, 0 }, // every bit, pause included
		{ 10000, 0 }, // bits 4, 8, 9, 10 and 13: no mode the loop knows
		{ 10001, 14 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.flags);
		RecordingLoop loop;
		StepCounter *body = pool_new(StepCounter);
		ASSERT_NE(loop.get_physics(), nullptr);
		loop.get_physics()->register_body(body);

		loop.set_process_flags(c.flags);
		EXPECT_EQ(loop.get_process_flags(), c.flags);
		loop.iteration(0.5f);
		EXPECT_EQ(body->steps, c.world_steps);
		// The signals run whatever the mode.
		EXPECT_EQ(loop.physics_times.size(), 14u);
		pool_delete(body);
	}
}

TEST_F(SceneMainLoopTest, IterationUserAnswersForTheFrameLoop) {
	{
		RecordingLoop loop;
		loop.quit = true;
		EXPECT_FALSE(loop.iteration(0.01f)); // no step due: the hook is not asked
		EXPECT_TRUE(loop.iteration(0.03f));
		EXPECT_EQ(loop.logged("iteration_user"), (std::vector<std::string>{ "iteration_user 0.0333333" }));
	}
	// The default hook never ends the frame loop.
	SceneMainLoop plain;
	for (int i = 0; i < 3; i++)
		EXPECT_FALSE(plain.iteration(0.5f));
}

TEST_F(SceneMainLoopTest, TheOtherOperationsReachTheirHooks) {
	RecordingLoop loop;
	loop.init();
	loop.request_quit();
	loop.finish();
	EXPECT_EQ(loop.log, (std::vector<std::string>{ "init_user", "request_quit_user", "finish_user" }));
	// A loop offered while this one is installed is ignored.
	SceneMainLoop &base = loop;
	base.set_main_loop(&loop);
	EXPECT_EQ(loop.log.size(), 3u);
}

TEST_F(SceneMainLoopTest, DrawClearsTheScreenThenCallsDrawUser) {
	RecordingRenderer renderer;
	RecordingLoop loop;
	loop.draw();
	EXPECT_EQ(renderer.calls, (std::vector<std::string>{ "render_clear(3, (80, 80, 100, 255), 1)" }));
	EXPECT_EQ(loop.log, (std::vector<std::string>{ "draw_user" }));
	EXPECT_EQ(area_names(PerformanceMetrics::SECTION_PROCESS), (std::vector<std::string>{ "render" }));
}

TEST_F(SceneMainLoopTest, WithoutARendererDrawOnlyCallsDrawUser) {
	ASSERT_EQ(Renderer::get_singleton(), nullptr);
	RecordingLoop loop;
	loop.draw();
	EXPECT_EQ(loop.log, (std::vector<std::string>{ "draw_user" }));
}

TEST_F(SceneMainLoopTest, OneLoopIsTheSingletonAtATime) {
	EXPECT_EQ(SceneMainLoop::get_singleton(), nullptr);
	RecordingLoop *first = new RecordingLoop;
	EXPECT_EQ(SceneMainLoop::get_singleton(), first);

	ReportRecorder recorder;
	RecordingLoop *second = new RecordingLoop;
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' singleton && singleton!=this ' failed." }));
	EXPECT_EQ(SceneMainLoop::get_singleton(), first);
	EXPECT_EQ(second->get_physics(), nullptr);

	// The refused loop still steps at 30 per second; in game mode it has
	// no world to step, and says nothing of it.
	recorder.clear();
	second->set_process_flags(SceneMainLoop::MODE_FLAG_GAME);
	EXPECT_FALSE(second->iteration(0.5f));
	EXPECT_EQ(second->physics_times, std::vector<float>(14, step));
	EXPECT_EQ(second->frame_times, std::vector<float>{ step * 14 });
	EXPECT_TRUE(recorder.messages().empty());

	// Destroying the refused loop leaves the singleton alone; destroying
	// the first one frees the place for a new loop.
	delete second;
	EXPECT_EQ(SceneMainLoop::get_singleton(), first);
	delete first;
	EXPECT_EQ(SceneMainLoop::get_singleton(), nullptr);

	RecordingLoop *third = new RecordingLoop;
	EXPECT_EQ(SceneMainLoop::get_singleton(), third);
	EXPECT_NE(third->get_physics(), nullptr);
	EXPECT_TRUE(recorder.messages().empty());
	delete third;
}
