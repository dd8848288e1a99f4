// AnimationNode: how tracks bind to what lies around the player and how
// animations are written into it, the channels and their queues as scripts
// drive them, its properties and calls, and a player and a skeleton in one
// loop iteration.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/scene/skeletal_test_support.h"
#include "tests/support/report_recorder.h"

// A scene of: parent(Body, Skel with bones hip and arm_l, Player).
class AnimationNodeTest : public SkeletalTest {
protected:
	const float STEP = 0.25f; // exact in binary: positions add up without rounding

	IRef<Node> parent;
	IRef<PropertyLog> body;
	IRef<SkeletonNode> skel;
	IRef<AnimationNode> player;
	IRef<AnimationSet> set;

	void SetUp() override {
		SkeletalTest::SetUp();
		parent = make("parent");
		body = make_log("Body");
		skel = make_skeleton("Skel", { { "hip", -1 }, { "arm_l", 0 } });
		player = make_player("Player");
		EXPECT_FALSE(parent->add_child(body));
		EXPECT_FALSE(parent->add_child(skel));
		EXPECT_FALSE(parent->add_child(player));
		set = pool_new(AnimationSet);
		player->set_animation_set(set);
	}
	void TearDown() override {
		parent.unref();
		body.unref();
		skel.unref();
		player.unref();
		set.unref();
		SkeletalTest::TearDown();
	}

	void step(float p_time) { player->process_signal.call(Node::CALLBACK_FLAG_NORMAL, p_time); }
	void steps(int p_count) {
		for (int i = 0; i < p_count; i++)
			step(STEP);
	}
	float body_x() { return body->get_global_matrix().get_translation().x; }
	// An animation in the set whose track "Body" moves x from 0 at the
	// start to its length at its end.
	IRef<Animation> add_mover(const char *p_name, float p_length, bool p_loop) {
		IRef<Animation> animation = make_animation(p_length, p_loop);
		add_location_track(animation, "Body", { { 0, Vector3() }, { p_length, Vector3(p_length, 0, 0) } });
		set->add_animation(p_name, animation);
		return animation;
	}
};

TEST_F(AnimationNodeTest, TracksBindByNameBelowTheParent) {
	IRef<Animation> all = make_animation(1, true);
	const char *names[] = { "Body", "Skel", "Body:visible", "Skel:arm_l", "Skel:nobone", "Missing", "Skel/x", "Body:visible:extra" };
	for (int i = 0; i < 8; i++)
		add_location_track(all, names[i], { { 0, Vector3(float(i + 1), 0, 0) } });
	set->add_animation("all", all);

	// Tracks place their nodes in the world, wherever the parent is.
	parent->set_local_matrix(translated(Vector3(100, 0, 0)));
	ReportRecorder recorder;
	player->play("all");
	step(STEP);
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_TRUE(near(body->get_global_matrix(), translated(Vector3(1, 0, 0))));
	EXPECT_TRUE(near(skel->get_global_matrix(), translated(Vector3(2, 0, 0))));
	EXPECT_EQ(body->sets, (Lines{ "visible=(3, 0, 0)", "visible=(8, 0, 0)" }));
	EXPECT_TRUE(near(skel->get_bone_pose(1), translated(Vector3(4, 0, 0))));
	EXPECT_TRUE(skel->get_bone_pose(0).is_identity());

	// A player without a parent binds nothing and writes nothing.
	IRef<AnimationNode> alone = make_player("alone");
	alone->set_animation_set(set);
	alone->play("all");
	alone->process_signal.call(Node::CALLBACK_FLAG_NORMAL, STEP);
	EXPECT_EQ(body->sets.size(), 2u);
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_TRUE(near(body->get_global_matrix(), translated(Vector3(1, 0, 0))));
}

TEST_F(AnimationNodeTest, AnEmptyTrackNameBindsNothing) {
	IRef<Animation> animation = make_animation(1, true);
	add_location_track(animation, "Body", { { 0, Vector3(5, 0, 0) } });
	add_location_track(animation, "Skel", { { 0, Vector3(6, 0, 0) } });
	animation->set("tracks/0/name", "");
	set->add_animation("a", animation);
	ReportRecorder recorder;
	player->play("a");
	step(STEP);
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' p_name==\"\" ' failed. returned: 0" });
	EXPECT_TRUE(body->get_global_matrix().is_identity());
	EXPECT_TRUE(near(skel->get_global_matrix(), translated(Vector3(6, 0, 0))));
}

TEST_F(AnimationNodeTest, ATrackNameSharesOneBindingAcrossAnimations) {
	add_mover("walk", 2, true);
	IRef<Animation> run = make_animation(2, true);
	add_location_track(run, "Body", { { 0, Vector3(0, 7, 0) } });
	set->add_animation("run", run);
	player->play("walk", 0);
	player->play("run", 1);

	// Body is replaced by another node of the same name: both animations
	// keep writing the first until one of them is bound again.
	IRef<Node> old_body = body;
	parent->take_child(old_body);
	body = make_log("Body");
	ASSERT_FALSE(parent->add_child(body));
	steps(1);
	EXPECT_TRUE(near(old_body->get_global_matrix(), translated(Vector3(0, 7, 0))));
	EXPECT_TRUE(body->get_global_matrix().is_identity());
	player->redo_animation_link("walk");
	steps(1);
	EXPECT_TRUE(near(body->get_global_matrix(), translated(Vector3(0, 7, 0)))) << "run, applied last, rebound by walk's binding";
	EXPECT_TRUE(near(old_body->get_global_matrix(), translated(Vector3(0, 7, 0))));

	ReportRecorder recorder;
	player->redo_animation_link("jump");
	player->set_animation_set(IRef<AnimationSet>());
	player->redo_animation_link("walk");
	EXPECT_EQ(recorder.messages(), (Lines{
											   "Condition ' !animation_set.has(p_name) ' failed. returned: IRef<Animation>()",
											   "Condition ' !anim ' failed.",
											   "Condition ' animation_set.is_null() ' failed.",
									   }));
}

TEST_F(AnimationNodeTest, AnIncomingAnimationBlendsFromWhatWasWrittenLast) {
	IRef<Animation> still = make_animation(2, true);
	add_location_track(still, "Body", { { 0, Vector3() } });
	IRef<Animation> away = make_animation(2, true);
	add_location_track(away, "Body", { { 0, Vector3(2, 0, 0) } });
	set->add_animation("still", still);
	set->add_animation("away", away);
	set->add_blend_time("still", "away", 0.5f);

	player->play("still");
	steps(1);
	player->play("away");
	EXPECT_EQ(utf8_of(player->get_animation_name()), "still");
	steps(1); // the fade starts: away at weight 0.5 over what still wrote
	EXPECT_TRUE(near(body->get_global_matrix(), translated(Vector3(1, 0, 0))));
	EXPECT_EQ(utf8_of(player->get_animation_name()), "away");
	EXPECT_EQ(player->get_animation_pos(), 0.5f) << "its blend time less what is left of it";
	steps(1); // weight 1 overwrites
	EXPECT_TRUE(near(body->get_global_matrix(), translated(Vector3(2, 0, 0))));
	EXPECT_EQ(utf8_of(player->get_animation_name()), "away");

	// A rotation-only track writes no translation and unit scale, whatever
	// the memory holds.
	IRef<Animation> turn = make_animation(1, true);
	int track = turn->add_track("Body");
	turn->add_rotation_key(track, 0, Quat(Vector3(0, 0, 1), 1));
	set->add_animation("turn", turn);
	player->play("turn", 1);
	steps(1);
	Matrix4 want;
	want.load_rotate(Quat(Vector3(0, 0, 1), 1));
	EXPECT_TRUE(near(body->get_global_matrix(), want));
}

// A rebinding starts the track's blend memory afresh: the incoming
// animation then blends from zero, not from what was written before.
TEST_F(AnimationNodeTest, RebindingClearsTheBlendMemory) {
	IRef<Animation> still = make_animation(2, true);
	add_location_track(still, "Body", { { 0, Vector3(4, 0, 0) } });
	IRef<Animation> idle = make_animation(2, true);
	add_location_track(idle, "Skel", { { 0, Vector3() } });
	IRef<Animation> away = make_animation(2, true);
	add_location_track(away, "Body", { { 0, Vector3(2, 0, 0) } });
	set->add_animation("still", still);
	set->add_animation("idle", idle);
	set->add_animation("away", away);
	set->add_blend_time("idle", "away", 0.5f);

	for (bool rebind : { false, true }) {
		SCOPED_TRACE(rebind ? "rebound" : "as bound");
		player->play("still");
		steps(1);
		player->play("idle");
		steps(2);
		ASSERT_EQ(utf8_of(player->get_animation_name()), "idle");
		if (rebind)
			player->redo_animation_link("away");
		player->play("away");
		steps(1);
		EXPECT_TRUE(near(body->get_global_matrix(), translated(Vector3(rebind ? 1 : 3, 0, 0))));
		player->clear_queue();
	}
}

TEST_F(AnimationNodeTest, ValueKeysSetPropertiesOfTheirTargets) {
	IRef<Animation> keys = make_animation(1, true);
	int to_node = keys->add_track("Body");
	int to_property = keys->add_track("Body:visible");
	int to_bone = keys->add_track("Skel:arm_l");
	keys->add_value_key(to_node, 0, "visible", true);
	keys->add_value_key(to_node, 0.5f, "name", "Renamed");
	keys->add_value_key(to_property, 0.25f, "ignored", false);
	keys->add_value_key(to_bone, 0, "pose", Matrix4());
	keys->add_value_key(to_bone, 0.1f, "pose", Matrix4());
	set->add_animation("keys", keys);

	ReportRecorder recorder;
	player->play("keys");
	steps(1);
	EXPECT_EQ(body->sets, Lines{ "visible=true" });
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' true ' failed. Continuing..:", "Condition ' true ' failed. Continuing..:" }));
	steps(2);
	EXPECT_EQ(body->sets, (Lines{ "visible=true", "visible=false", "name=Renamed" }));
	EXPECT_EQ(utf8_of(body->get_name()), "Renamed");
}

TEST_F(AnimationNodeTest, StaleBindingsAndDeadTargetsAreReportedAtEveryStep) {
	IRef<Animation> walk = add_mover("walk", 2, true);
	player->play("walk");
	steps(1);

	ReportRecorder recorder;
	add_location_track(walk, "Skel", { { 0, Vector3(0, 3, 0) } });
	steps(2);
	const char *stale = "Condition ' a->get_track_count()!=qi->chanlink->tracks.size() ' failed.";
	EXPECT_EQ(recorder.messages(), (Lines{ stale, stale, stale, stale }));
	EXPECT_TRUE(skel->get_global_matrix().is_identity());
	recorder.clear();
	player->redo_animation_link("walk");
	steps(1);
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_TRUE(near(skel->get_global_matrix(), translated(Vector3(0, 3, 0))));

	parent->take_child(body);
	body.unref();
	steps(2);
	const char *dead = "Condition ' tl->node.is_null() ' failed. Continuing..:";
	EXPECT_EQ(recorder.messages(), (Lines{ dead, dead }));
}

TEST_F(AnimationNodeTest, TheChannelPlaysQueuesAndEnds) {
	add_mover("walk", 2, true);
	add_mover("once", 2, false);
	add_mover("run", 1, true);
	add_mover("idle", 4, true);
	set->add_blend_time("walk", "run", 0.5f);
	EXPECT_EQ(player->get_process_flags(), 13);

	EXPECT_FALSE(player->is_active());
	EXPECT_EQ(player->get_animation_pos(), -1);
	player->play("walk");
	EXPECT_TRUE(player->is_active());
	EXPECT_TRUE(player->is_queued("walk"));
	EXPECT_FALSE(player->is_queued("run"));
	steps(1);
	EXPECT_EQ(body_x(), 0) << "from 0 at the next step";
	steps(1);
	EXPECT_EQ(body_x(), 0.25f);
	EXPECT_EQ(player->get_animation_pos(), 0.5f);

	// Behind walk at 0.5: 1.5 s to wait, then the fade over walk -> run.
	player->queue("run");
	EXPECT_TRUE(player->is_queued("run"));
	steps(6);
	EXPECT_EQ(utf8_of(player->get_animation_name()), "walk");
	steps(1);
	EXPECT_EQ(utf8_of(player->get_animation_name()), "run");
	EXPECT_EQ(player->get_animation_pos(), 0.5f);

	// A non-looping animation with nothing behind it ends at its length.
	player->play("once", 2);
	steps(7);
	EXPECT_TRUE(player->is_active(2));
	steps(1);
	EXPECT_FALSE(player->is_active(2));
	EXPECT_EQ(player->get_animation_pos(2), -1);
	EXPECT_EQ(utf8_of(player->get_animation_name(2)), "once") << "the last name given";
	player->play("idle", 2);
	steps(1);
	EXPECT_EQ(player->get_animation_pos(2), 0.25f) << "played from the start";
}

TEST_F(AnimationNodeTest, TheTimeScaleScalesEveryStep) {
	add_mover("walk", 4, true);
	player->set("time_scale", 2);
	player->play("walk");
	steps(3);
	EXPECT_EQ(player->get_animation_pos(), 1.5f);
	EXPECT_EQ(body_x(), 1);

	// 0 freezes the position, and the animation is still applied.
	player->set_time_scale(0);
	body->set_global_matrix(Matrix4());
	steps(2);
	EXPECT_EQ(player->get_animation_pos(), 1.5f);
	EXPECT_EQ(body_x(), 1.5f);

	// Outside the hint's range is kept; NaN is refused.
	player->set("time_scale", 50);
	EXPECT_EQ(player->get("time_scale").get_real(), 50);
	ReportRecorder recorder;
	player->set("time_scale", std::nan(""));
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' std::isnan(p_time_scale) ' failed." });
	EXPECT_EQ(player->get_time_scale(), 50);
	recorder.clear();
	player->set_time_scale(-INFINITY);
	player->set("time_scale", INFINITY);
	EXPECT_EQ(recorder.messages(), Lines(2, "Condition ' std::isinf(p_time_scale) ' failed."));
	EXPECT_EQ(player->get_time_scale(), 50);
	// Nor is a NaN position taken: the channel goes on from where it was.
	recorder.clear();
	player->set_current_animation_time(std::nanf(""));
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' std::isnan(p_time) ' failed." });
	EXPECT_EQ(player->get_animation_pos(), 1.5f);
	recorder.clear();

	// A negative scale runs the position back below 0, where the animation
	// cannot be sampled: reported at every step until it is back.
	player->set_time_scale(-4);
	steps(2);
	EXPECT_EQ(player->get_animation_pos(), -0.5f);
	EXPECT_FALSE(recorder.messages().empty());
	player->set_time_scale(1);
	steps(3);
	EXPECT_EQ(player->get_animation_pos(), 0.25f);
}

// A seek shows the animation at once and plays on from there. One before
// the start is refused: no track can be sampled there, and every step
// until the position came back (from far enough back, never) reported
// each track.
TEST_F(AnimationNodeTest, SeekingBeforeTheStartIsRefusedAndPastTheEndEnds) {
	add_mover("walk", 2, true);
	add_mover("once", 2, false);
	player->play("walk");
	steps(2);
	ReportRecorder recorder;
	for (float before : { -0.25f, -1e30f, -INFINITY }) {
		SCOPED_TRACE(before);
		player->set_current_animation_time(before);
		EXPECT_EQ(recorder.messages(), Lines{ "Condition ' p_time<0 ' failed." });
		EXPECT_EQ(player->get_animation_pos(), 0.5f);
		recorder.clear();
	}
	steps(1);
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_EQ(body_x(), 0.5f);
	EXPECT_EQ(player->get_animation_pos(), 0.75f);

	// Within the animation: shown at once, and the next step plays from it.
	player->set_current_animation_time(1.5f);
	EXPECT_EQ(body_x(), 1.5f);
	steps(1);
	EXPECT_EQ(player->get_animation_pos(), 1.75f);

	// Past the end: the end is shown, and the next step starts a looping
	// animation again and ends one that does not loop.
	player->set_current_animation_time(1e30f);
	EXPECT_EQ(body_x(), 2);
	steps(1);
	EXPECT_EQ(player->get_animation_pos(), 0);
	EXPECT_TRUE(player->is_active());
	player->play("once", 1);
	steps(1);
	player->set_current_animation_time(INFINITY, 1);
	steps(1);
	EXPECT_FALSE(player->is_active(1));
	EXPECT_EQ(recorder.messages(), Lines{});
}

TEST_F(AnimationNodeTest, ClearingTheQueueAndForcingAnAnimation) {
	add_mover("walk", 2, true);
	add_mover("run", 2, true);
	set->add_blend_time("*", "*", 1);
	player->play("walk");
	steps(2);
	player->play("run");
	steps(1);
	ASSERT_EQ(utf8_of(player->get_animation_name()), "run");
	player->clear_queue();
	EXPECT_EQ(utf8_of(player->get_animation_name()), "walk");
	EXPECT_FALSE(player->is_queued("run"));
	steps(1);
	EXPECT_EQ(player->get_animation_pos(), 1);

	// A forced animation plays at the channel's position for one step,
	// then the one that came in by a fade resumes at its blend time.
	player->force_animation("run");
	EXPECT_EQ(utf8_of(player->get_animation_name()), "run");
	steps(1);
	EXPECT_EQ(body_x(), 1) << "run at 1";

	ReportRecorder recorder;
	player->force_animation("jump");
	player->set_animation_set(IRef<AnimationSet>());
	player->force_animation("run");
	player->queue("run");
	EXPECT_FALSE(player->is_queued("run"));
	EXPECT_EQ(recorder.messages(), (Lines{
											   "Condition ' !animation_set.has(p_name) ' failed. returned: IRef<Animation>()",
											   "Condition ' anim.is_null() ' failed.",
											   "Condition ' animation_set.is_null() ' failed.",
											   "Condition ' animation_set.is_null() ' failed.",
											   "Condition ' animation_set.is_null() ' failed. returned: false",
									   }));
}

TEST_F(AnimationNodeTest, ChannelsOutsideTheFourAreRefused) {
	add_mover("walk", 2, true);
	for (int channel : { 4, -1 }) {
		SCOPED_TRACE(channel);
		ReportRecorder recorder;
		player->play("walk", channel);
		player->queue("walk", -1, channel);
		player->clear_queue(channel);
		player->force_animation("walk", channel);
		player->set_current_animation_time(1, channel);
		EXPECT_FALSE(player->is_active(channel));
		EXPECT_EQ(player->get_animation_pos(channel), -2);
		EXPECT_EQ(utf8_of(player->get_animation_name(channel)), "");
		EXPECT_FALSE(player->is_queued("walk", channel));
		EXPECT_EQ(recorder.messages(), Lines(9, "Index p_channel out of size (MAX_CHANNELS)."));
	}
	for (int channel = 0; channel < 4; channel++)
		EXPECT_FALSE(player->is_active(channel));
}

TEST_F(AnimationNodeTest, ScriptsAndEditorsPlayThroughCalls) {
	add_mover("walk", 2, true);
	add_mover("run", 2, true);
	add_mover("idle", 2, true);

	auto params = [](std::initializer_list<Variant> p_values) {
		List<Variant> list;
		for (const Variant &v : p_values)
			list.push_back(v);
		return list;
	};
	player->call("play", params({ "walk", 0.5, 1 }));
	EXPECT_TRUE(player->is_queued("walk", 1));
	EXPECT_FALSE(player->is_active(0));
	player->call("play:run", params({}));
	player->call("play:walk", params({}));
	EXPECT_EQ(utf8_of(player->get_animation_name()), "run");
	steps(1);
	EXPECT_FALSE(player->is_queued("run", 0)) << "replaced, without a blend time at once";
	EXPECT_TRUE(player->is_queued("walk", 0));

	ReportRecorder recorder;
	player->call("play", params({ "walk", 0.5 }));
	player->call("play", params({ 7, "soon", Matrix4() }));
	EXPECT_EQ(recorder.messages(), (Lines{
											   "Condition ' p_params.size()<3 ' failed.",
											   "Incompatible Types",
											   "Incompatible Types",
											   "Condition ' !animation_set.has(p_name) ' failed. returned: IRef<Animation>()",
											   "Condition ' anim.is_null() ' failed.",
									   }));

	List<IAPI::MethodInfo> methods;
	player->get_method_list(&methods);
	Lines names;
	for (const List<IAPI::MethodInfo>::Iterator *I = methods.begin(); I; I = I->next())
		names.push_back(utf8_of(I->get().name));
	EXPECT_EQ(names, (Lines{ "play", "play:idle", "play:run", "play:walk" }));
	const IAPI::MethodInfo &play = methods[0];
	ASSERT_EQ(play.parameters.size(), 3);
	EXPECT_EQ(play.parameters[0].type, Variant::STRING);
	EXPECT_EQ(play.parameters[1].type, Variant::REAL);
	EXPECT_EQ(play.parameters[2].type, Variant::INT);
	EXPECT_EQ(play.parameters[2].hint.type, IAPI::PropertyHint::HINT_NONE);

	player->set("animation_set", Variant());
	methods.clear();
	player->get_method_list(&methods);
	EXPECT_EQ(methods.size(), 1);

	EXPECT_EQ(player->get_property_hint("animation_set").type, IAPI::PropertyHint::HINT_IOBJ_TYPE);
	EXPECT_EQ(utf8_of(player->get_property_hint("animation_set").hint), "AnimationSet");
	EXPECT_EQ(player->get_property_hint("time_scale").type, IAPI::PropertyHint::HINT_RANGE);
	EXPECT_EQ(utf8_of(player->get_property_hint("time_scale").hint), "0.01,16,0.01");
	player->set("animation_set", IObjRef(set));
	EXPECT_EQ(player->get("animation_set").get_IOBJ().ptr(), static_cast<IObj *>(set.ptr()));
}

TEST_F(AnimationNodeTest, APoseSetByAPlayerShowsInTheSameIteration) {
	RecordingLoop loop;
	loop.set_process_flags(Node::MODE_FLAG_GAME);
	IRef<Animation> lift = make_animation(1, true);
	add_location_track(lift, "Skel:arm_l", { { 0, Vector3(0, 0, 3) } });
	set->add_animation("lift", lift);
	player->play("lift");
	parent->set_inside_scene(true);

	loop.iteration(1.0f / 30);
	ASSERT_FALSE(skel->get_skeleton().is_null());
	// arm_l rests at (0, 2, 0) below the skeleton; its pose moves it by (0, 0, 3).
	EXPECT_TRUE(near(skel->get_skeleton()->get_bone_matrix(1), translated(Vector3(0, 0, 3))));
	parent->set_inside_scene(false);
}
