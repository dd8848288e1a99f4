// One channel of the animation player: what it applies at each step, how a
// queued animation waits, fades in and takes over, and how it ends.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "scene/nodes/animation_channel.h"
#include "tests/scene/scene_test_support.h"
#include "tests/support/test_text.h"

typedef std::vector<std::string> Lines;

// Logs "name@time" for an application at weight 1, "name@time*weight"
// below it, and the value-key windows as "values name@time+delta".
class RecordingApplier : public AnimationChannel::Applier {
public:
	Lines applied;
	Lines values;
	std::function<void(const AnimationQueueItem *)> on_apply;

	void apply_animation(const AnimationQueueItem *qi, float p_time, float p_weight) override {
		std::ostringstream line;
		line << utf8_of(qi->name) << "@" << p_time;
		if (p_weight != 1)
			line << "*" << p_weight;
		// The line is stored before the handler runs, so a handler that edits the queue cannot
		// change or lose the record.
		applied.push_back(line.str());
		if (on_apply)
			on_apply(qi);
	}
	void apply_value_tracks(const AnimationQueueItem *qi, float p_time, float p_delta) override {
		std::ostringstream line;
		line << "values " << utf8_of(qi->name) << "@" << p_time << "+" << p_delta;
		values.push_back(line.str());
	}
	// Swapping with an empty list hands over the lines and resets the log, so each expectation
	// covers just the steps since the last take. The value windows are not reset and pile up over
	// the whole test.
	Lines take() {
		Lines lines;
		lines.swap(applied);
		return lines;
	}
};

class AnimationChannelTest : public SceneTest {
protected:
	const float STEP = 0.25f; // exact in binary: positions add up without rounding

	static IRef<Animation> animation(float p_length, bool p_loop) {
		IRef<Animation> a(pool_new(Animation));
		a->set_length(p_length);
		a->set_loop(p_loop);
		return a;
	}
	// p_in_time is the wait in seconds before the item comes in, p_blend_time the length of its
	// fade. With both at 0 it replaces the playing animation without a wait or a fade.
	static AnimationQueueItem item(const char *p_name, const IRef<Animation> &p_animation, float p_in_time = 0, float p_blend_time = 0) {
		AnimationQueueItem qi;
		qi.name = p_name;
		qi.animation = p_animation;
		qi.in_time = p_in_time;
		qi.blend_time = p_blend_time;
		return qi;
	}
	// Queue order: the front item is the one playing, the next one is waiting or fading in.
	static Lines names_in(const AnimationChannel &p_channel) {
		Lines names;
		for (const List<AnimationQueueItem>::Iterator *i = p_channel.queue.begin(); i; i = i->next())
			names.push_back(utf8_of(i->get().name));
		return names;
	}
	void steps(AnimationChannel &p_channel, RecordingApplier &p_applier, int p_count) {
		for (int i = 0; i < p_count; i++)
			p_channel.step(STEP, p_applier);
	}
};

TEST_F(AnimationChannelTest, ThePlayingAnimationAdvancesAndEndsUnlessItLoops) {
	for (bool loop : { false, true }) {
		SCOPED_TRACE(loop ? "looping" : "once");
		AnimationChannel channel;
		RecordingApplier applier;
		channel.queue.push_back(item("walk", animation(1, loop)));
		steps(channel, applier, 4);
		// A step applies the position it starts from and advances afterwards, so four steps of
		// 0.25 over a length of 1 show 0 to 0.75. The end itself is not applied; reaching it wraps
		// or ends the animation.
		EXPECT_EQ(applier.take(), (Lines{ "walk@0", "walk@0.25", "walk@0.5", "walk@0.75" }));
		EXPECT_EQ(applier.values, (Lines{ "values walk@0+0.25", "values walk@0.25+0.25", "values walk@0.5+0.25", "values walk@0.75+0.25" }));
		EXPECT_EQ(channel.pos, 0);
		if (loop) {
			EXPECT_EQ(names_in(channel), Lines{ "walk" });
			steps(channel, applier, 1);
			EXPECT_EQ(applier.take(), Lines{ "walk@0" });
		} else {
			EXPECT_TRUE(channel.queue.empty());
			// pos is 0 here as well, so -1 from get_position is what tells an idle channel from
			// one at its start.
			EXPECT_EQ(channel.get_position(), -1);
			steps(channel, applier, 1);
			EXPECT_TRUE(applier.take().empty());
		}
	}
}

TEST_F(AnimationChannelTest, AQueuedAnimationWaitsForTheRestThenFadesInOverItsBlendTime) {
	AnimationChannel channel;
	RecordingApplier applier;
	channel.queue.push_back(item("walk", animation(2, true)));
	channel.pos = 0.5f;
	// A negative wait asks the channel to work it out: length 2 less position 0.5 leaves 1.5.
	float in_time = channel.get_queue_in_time(-1);
	EXPECT_EQ(in_time, 1.5f);
	channel.queue.push_back(item("run", animation(1, true), in_time, 0.5f));

	// 1.5 s of walk, then the step that runs past the wait starts the fade
	// with what it overshot already counted.
	steps(channel, applier, 6);
	EXPECT_EQ(applier.take(), (Lines{ "walk@0.5", "walk@0.75", "walk@1", "walk@1.25", "walk@1.5", "walk@1.75" }));
	// Six steps use up the 1.5 s exactly. A wait of 0 is not yet past, so run is still not
	// applied.
	EXPECT_EQ(channel.get_second()->in_time, 0);
	steps(channel, applier, 1);
	// The seventh step overshoots the wait by 0.25, which leaves 0.25 of the 0.5 blend. Run is
	// therefore sampled at 0.5 - 0.25 = 0.25 with weight 0.25 / 0.5 = 0.5, and the wait turns to
	// -1 to mark that the fade has begun.
	EXPECT_EQ(applier.take(), (Lines{ "walk@0", "run@0.25*0.5" }));
	EXPECT_EQ(channel.get_second()->in_time, -1);
	EXPECT_EQ(channel.blend_left, 0);
	EXPECT_EQ(channel.get_position(), 0.5f);

	// The last step of the fade applies it whole, and run plays on from
	// its blend time.
	steps(channel, applier, 1);
	EXPECT_EQ(applier.take(), (Lines{ "walk@0.25", "run@0.5" }));
	EXPECT_EQ(names_in(channel), Lines{ "run" });
	EXPECT_EQ(channel.pos, 0.5f);
	EXPECT_EQ(channel.blend_left, -1);
	steps(channel, applier, 1);
	// The takeover set pos to the blend time without advancing it, so 0.5 is sampled a second
	// time, now as the playing animation.
	EXPECT_EQ(applier.take(), Lines{ "run@0.5" });
	EXPECT_EQ(applier.values.back(), "values run@0.5+0.25");
}

TEST_F(AnimationChannelTest, AnAnimationWithoutBlendTimeTakesOverFromZero) {
	AnimationChannel channel;
	RecordingApplier applier;
	channel.queue.push_back(item("walk", animation(2, true)));
	channel.queue.push_back(item("idle", animation(1, true), 0.25f, 0));
	steps(channel, applier, 3);
	// The first step brings the wait to 0 and the second runs past it, still showing walk. Idle
	// then starts at 0, not at the 0.25 overshot, because there is no fade to count it into.
	EXPECT_EQ(applier.take(), (Lines{ "walk@0", "walk@0.25", "idle@0" }));
	EXPECT_EQ(channel.pos, 0.25f);
}

TEST_F(AnimationChannelTest, WhenTheOutgoingAnimationEndsFirstTheIncomingOnePlaysFromZero) {
	AnimationChannel channel;
	RecordingApplier applier;
	channel.queue.push_back(item("walk", animation(0.5f, false)));
	channel.queue.push_back(item("run", animation(2, true), 0, 1));
	steps(channel, applier, 2);
	// Each step takes 0.25 off the blend of 1, so run has weights 0.25 and 0.5 when walk reaches
	// its end at 0.5. Run then drops its fade time and restarts at 0 as the only item.
	EXPECT_EQ(applier.take(), (Lines{ "walk@0", "run@0.25*0.25", "walk@0.25", "run@0.5*0.5" }));
	EXPECT_EQ(names_in(channel), Lines{ "run" });
	EXPECT_EQ(channel.blend_left, 0.25f); // left over: no second item counts it down
	EXPECT_EQ(channel.get_position(), 0);
	steps(channel, applier, 1);
	EXPECT_EQ(applier.take(), Lines{ "run@0" });
}

TEST_F(AnimationChannelTest, TheWaitOfANewItemDependsOnWhatIsQueued) {
	struct Case {
		const char *what;
		std::vector<float> lengths; // of the queued animations
		float pos;
		float asked;
		float in_time;
		float pos_after;
	};
	// NaN compares false with everything, so a plain "less than 0" test would let it through as a
	// wait; it has to be treated like -1.
	const float nan = std::nanf("");
	const Case cases[] = {
		{ "a wait of its own stays", { 2 }, 0.5f, 0.75f, 0.75f, 0.5f },
		{ "idle: at once, from the start", {}, 0.5f, -1, 0, 0 },
		{ "behind one: the rest of it", { 2 }, 0.5f, -1, 1.5f, 0.5f },
		{ "behind several: the whole last one", { 2, 3, 1.25f }, 0.5f, -1, 1.25f, 0.5f },
		{ "past the end: at once", { 2 }, 2.5f, -1, 0, 2.5f },
		{ "no number: behind what is queued", { 2 }, 0.5f, nan, 1.5f, 0.5f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		AnimationChannel channel;
		for (float length : c.lengths)
			channel.queue.push_back(item("a", animation(length, false)));
		channel.pos = c.pos;
		// A leftover fade is planted so that the check below can tell the idle case, which resets
		// it to -1, from the others, which must leave it alone.
		channel.blend_left = 0.5f;
		EXPECT_EQ(channel.get_queue_in_time(c.asked), c.in_time);
		// Asking for the wait is not a pure query: on an empty queue it also rewinds pos to 0, so
		// the new item starts from its beginning. With anything queued, pos stays, even past the
		// end.
		EXPECT_EQ(channel.pos, c.pos_after);
		EXPECT_EQ(channel.blend_left, c.lengths.empty() ? -1 : 0.5f);
	}
}

TEST_F(AnimationChannelTest, ClearingTheQueueDuringAFadeKeepsTheOldAnimation) {
	AnimationChannel channel;
	RecordingApplier applier;
	channel.queue.push_back(item("walk", animation(2, true)));
	channel.queue.push_back(item("run", animation(2, true), 0, 1));
	channel.queue.push_back(item("idle", animation(2, true), -1, 1));
	steps(channel, applier, 2);
	ASSERT_EQ(applier.take(), (Lines{ "walk@0", "run@0.25*0.25", "walk@0.25", "run@0.5*0.5" }));
	// Everything behind the front item goes, both the fading run and the waiting idle. Walk has
	// advanced by two steps, so it carries on at 0.5 and does not restart.
	channel.clear_queue();
	EXPECT_EQ(names_in(channel), Lines{ "walk" });
	EXPECT_EQ(channel.blend_left, -1);
	steps(channel, applier, 1);
	EXPECT_EQ(applier.take(), Lines{ "walk@0.5" });
	EXPECT_TRUE(channel.has_item("walk"));
	EXPECT_FALSE(channel.has_item("run"));
	EXPECT_EQ(utf8_of(channel.get_last_name()), "walk");
}

TEST_F(AnimationChannelTest, WhatHandlersDoToTheQueueDuringAStepTakesEffectAtOnce) {
	IRef<Animation> walk = animation(2, true);
	IRef<Animation> run = animation(2, true);

	{
		SCOPED_TRACE("the fade is cleared while the incoming animation is applied");
		AnimationChannel channel;
		RecordingApplier applier;
		channel.queue.push_back(item("walk", walk));
		channel.queue.push_back(item("run", run, 0, 1));
		applier.on_apply = [&](const AnimationQueueItem *qi) {
			// Run is applied after walk within the step, so the queue shrinks while the step is
			// still working on its second item. The step must not touch that item again
			// afterwards.
			if (qi->name == "run")
				channel.clear_queue();
		};
		steps(channel, applier, 2);
		EXPECT_EQ(applier.take(), (Lines{ "walk@0", "run@0.25*0.25", "walk@0.25" }));
		EXPECT_EQ(names_in(channel), Lines{ "walk" });
		EXPECT_EQ(channel.pos, 0.5f);
	}
	{
		SCOPED_TRACE("the playing animation is replaced while it is applied");
		AnimationChannel channel;
		RecordingApplier applier;
		// This animation is made in place, unlike the shared walk above, so the queue holds the
		// test's only handle on it. A local reference would keep it alive and hide a step that
		// held none of its own.
		channel.queue.push_back(item("walk", animation(2, true)));
		bool once = true;
		applier.on_apply = [&](const AnimationQueueItem *) {
			// Without this guard the second step would replace run in turn.
			if (!once)
				return;
			once = false;
			// The handler drops the item being applied and every handle on
			// its animation but the step's own copy.
			channel.queue.erase(channel.queue.begin());
			channel.queue.push_back(item("run", animation(1, false)));
		};
		steps(channel, applier, 2);
		// The step in which walk is dropped still advances pos by 0.25, and the replacement
		// inherits that position: run is first seen at 0.25, not at 0.
		EXPECT_EQ(applier.take(), (Lines{ "walk@0", "run@0.25" }));
		EXPECT_EQ(names_in(channel), Lines{ "run" });
	}
}
