/*
 * Checks the animation resource through its own methods: tracks and their names, transform and
 * value key lists, evaluation at a time, and the refusal of bad input. The tests build a fresh
 * animation, act on it, and compare the result, the reports a ReportRecorder collected, or both.
 * Evaluation tests pass in a state already filled with marker values, so that fields left alone
 * can be told from fields written. Property paths serve to store key lists the typed methods would
 * reorder or replace, and to read whole lists back. A recorder keeps adding up messages, so tests
 * with several phases clear it between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/animation/animation_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

const float PI = 3.14159265f;
// The report for a track index outside the list, shared by key editing, accessors and both
// evaluations. Reports are compared as whole texts, so renaming p_track or tracks in the engine's
// checks changes what these tests expect.
const char *BAD_TRACK = "Index p_track out of size (tracks.size()).";

::testing::AssertionResult near(const Vector3 &p_got, const Vector3 &p_want) {
	if (std::fabs(p_got.x - p_want.x) < 1e-5f && std::fabs(p_got.y - p_want.y) < 1e-5f && std::fabs(p_got.z - p_want.z) < 1e-5f)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << p_got.x << ", " << p_got.y << ", " << p_got.z << ") is not (" << p_want.x << ", " << p_want.y << ", " << p_want.z << ")";
}

::testing::AssertionResult near(const Quat &p_got, const Quat &p_want) {
	// Components are compared one by one, so q and -q count as different although they turn a
	// vector the same way. A wanted rotation must therefore have the sign the evaluation gives.
	if (std::fabs(p_got.x - p_want.x) < 1e-5f && std::fabs(p_got.y - p_want.y) < 1e-5f && std::fabs(p_got.z - p_want.z) < 1e-5f && std::fabs(p_got.w - p_want.w) < 1e-5f)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << p_got.x << ", " << p_got.y << ", " << p_got.z << ", " << p_got.w << ") is not (" << p_want.x << ", " << p_want.y << ", " << p_want.z << ", " << p_want.w << ")";
}

// A state whose fields hold values no evaluation gives, to see what it wrote.
Animation::TrackState marked_state() {
	Animation::TrackState state;
	state.location = Vector3(-7, -7, -7);
	state.rotation = Quat(0.5f, 0.5f, 0.5f, 0.5f);
	state.scale = Vector3(-9, -9, -9);
	// All three flags start as true, so a component without keys shows up as a flag the evaluation
	// turned to false.
	state.has_location = state.has_rotation = state.has_scale = true;
	return state;
}

} // namespace

TEST_F(AnimationTest, IsTheRegisteredTypeAnimationAndStartsEmpty) {
	IAPIRef made = persist->instance_type("Animation");
	IRef<Animation> animation = made;
	ASSERT_FALSE(animation.is_null());
	EXPECT_EQ(utf8_of(animation->get_type()), "Animation");
	for (const char *type : { "Animation", "IAPI", "IObj" })
		EXPECT_TRUE(animation->is_type(type)) << type;
	EXPECT_FALSE(animation->is_type("animation"));
	EXPECT_EQ(animation->get_track_count(), 0);
	EXPECT_EQ(animation->get_length(), 0);
	EXPECT_FALSE(animation->has_loop());
}

TEST_F(AnimationTest, TracksAreAppendedUnderUniqueNames) {
	IRef<Animation> animation = make_animation();
	ReportRecorder recorder;
	EXPECT_EQ(animation->add_track("root"), 0);
	EXPECT_EQ(animation->add_track("arm"), 1);
	// add_track gives the index of the new track, or -1 when it refuses. The empty name and the
	// taken name are caught by separate checks, each with its own report, and neither adds a
	// track: the count below is still 2.
	EXPECT_EQ(animation->add_track(""), -1);
	EXPECT_EQ(animation->add_track("root"), -1);
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' p_name==\"\" ' failed. returned: -1", "Condition ' (tracks[i]->name==p_name) ' failed. returned: -1" }));
	recorder.clear();

	EXPECT_EQ(animation->get_track_count(), 2);
	EXPECT_TRUE(animation->has_track("arm"));
	EXPECT_FALSE(animation->has_track("leg"));
	EXPECT_EQ(animation->get_track_index("arm"), 1);
	EXPECT_EQ(animation->get_track_index("leg"), -1);
	EXPECT_EQ(utf8_of(animation->get_track_name(1)), "arm");
	EXPECT_TRUE(recorder.messages().empty()); // a name not found is no fault

	EXPECT_EQ(utf8_of(animation->get_track_name(2)), "");
	EXPECT_EQ(recorder.messages(), Lines{ BAD_TRACK });
}

TEST_F(AnimationTest, NameLookupsFollowRenamesThroughTheProperties) {
	IRef<Animation> animation = make_animation({ "a", "b", "c" });
	// A rename through the property does not pass the uniqueness check of add_track, so tracks 0
	// and 2 now share the name "a".
	animation->set("tracks/2/name", "a");
	EXPECT_EQ(animation->get_track_index("a"), 0); // the first of two
	// Lookups have to follow the current names: once track 0 is "z", the name "a" leads to track
	// 2. A cached name table not updated by the rename would still answer 0.
	animation->set("tracks/0/name", "z");
	EXPECT_EQ(animation->get_track_index("a"), 2);
	EXPECT_EQ(animation->get_track_index("z"), 0);
	EXPECT_FALSE(animation->has_track("c"));
	EXPECT_EQ(animation->add_track("c"), 3);
	EXPECT_EQ(animation->add_track("z"), -1);
}

TEST_F(AnimationTest, ClearFreesTracksLengthAndLoop) {
	IRef<Animation> animation = make_animation({ "root" });
	animation->add_location_key(0, 1, Vector3(1, 2, 3));
	animation->set_length(4);
	animation->set_loop(true);
	// Watching starts after the setup, so an entry could come from clear() alone. Called directly
	// it sends no property_changed_signal; a caller that needs listeners told must see to it
	// itself.
	ChangeWatcher watcher;
	watcher.watch(animation.ptr());
	animation->clear();
	EXPECT_EQ(animation->get_track_count(), 0);
	EXPECT_EQ(animation->get_length(), 0);
	EXPECT_FALSE(animation->has_loop());
	EXPECT_FALSE(animation->has_track("root"));
	EXPECT_EQ(animation->add_track("root"), 0);
	EXPECT_TRUE(watcher.changed.empty());
}

TEST_F(AnimationTest, TrackStateAtATime) {
	const Quat quarter_turn(Vector3(0, 1, 0), PI / 2);
	struct Case {
		const char *name;
		std::vector<std::pair<float, Vector3>> loc_keys;
		std::vector<std::pair<float, Quat>> rot_keys;
		float time;
		Vector3 location; // wanted when there are location keys
		Quat rotation; // wanted when there are rotation keys
	};
	// At time 0.5 between keys at 0 and 2 a quarter of the way is done, so (0, 0, 0) and (2, 4, 6)
	// give (0.5, 1, 1.5). Halfway through a quarter turn is an eighth, PI / 4. Outside the keys
	// the nearest end key holds, without extrapolation. No case sets a length, so it stays 0, and
	// evaluation at later times shows that it does not limit the time.
	const Case cases[] = {
		{ "one key, before it", { { 1, Vector3(1, 2, 3) } }, {}, 0, Vector3(1, 2, 3), Quat() },
		{ "one key, on it", { { 1, Vector3(1, 2, 3) } }, {}, 1, Vector3(1, 2, 3), Quat() },
		{ "one key, after it", { { 1, Vector3(1, 2, 3) } }, {}, 5, Vector3(1, 2, 3), Quat() },
		{ "between two keys", { { 0, Vector3() }, { 2, Vector3(2, 4, 6) } }, {}, 0.5f, Vector3(0.5f, 1, 1.5f), Quat() },
		{ "before the first of two", { { 1, Vector3(1, 1, 1) }, { 2, Vector3(2, 2, 2) } }, {}, 0.5f, Vector3(1, 1, 1), Quat() },
		{ "past the last, and past the length", { { 0, Vector3() }, { 2, Vector3(2, 4, 6) } }, {}, 100, Vector3(2, 4, 6), Quat() },
		{ "rotation halfway", {}, { { 0, Quat() }, { 1, quarter_turn } }, 0.5f, Vector3(), Quat(Vector3(0, 1, 0), PI / 4) },
		{ "on the middle key of three", { { 0, Vector3() }, { 1, Vector3(5, 5, 5) }, { 2, Vector3() } }, {}, 1, Vector3(5, 5, 5), Quat() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		IRef<Animation> animation = make_animation({ "t" });
		for (const auto &key : c.loc_keys)
			animation->add_location_key(0, key.first, key.second);
		for (const auto &key : c.rot_keys)
			animation->add_rotation_key(0, key.first, key.second);
		Animation::TrackState state = marked_state();
		ReportRecorder recorder;
		EXPECT_EQ(animation->get_track_state(0, c.time, state), OK);
		EXPECT_TRUE(recorder.messages().empty());
		EXPECT_EQ(state.has_location, !c.loc_keys.empty());
		EXPECT_EQ(state.has_rotation, !c.rot_keys.empty());
		EXPECT_FALSE(state.has_scale);
		// A component without keys keeps what the caller had there.
		EXPECT_TRUE(near(state.location, c.loc_keys.empty() ? marked_state().location : c.location));
		EXPECT_TRUE(near(state.rotation, c.rot_keys.empty() ? marked_state().rotation : c.rotation));
		EXPECT_TRUE(near(state.scale, marked_state().scale));
	}
}

TEST_F(AnimationTest, TrackStateRefusesBadArgumentsAndEqualOffsets) {
	IRef<Animation> animation = make_animation({ "t" });
	ReportRecorder recorder;
	Animation::TrackState state = marked_state();
	EXPECT_EQ(animation->get_track_state(0, -0.5f, state), ERR_INVALID_PARAMETER);
	EXPECT_EQ(animation->get_track_state(1, 0, state), ERR_INVALID_PARAMETER);
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' p_time<0 ' failed. returned: ERR_INVALID_PARAMETER", BAD_TRACK }));
	EXPECT_TRUE(state.has_location); // untouched
	recorder.clear();

	// Keys in one place can only come through the properties. The location
	// is computed, the rotation search lands on the first of two equal
	// offsets, and the scale is not reached.
	animation->add_location_key(0, 0, Vector3(1, 1, 1));
	// Each rotation key is five reals, the offset and then the quaternion, so these twenty make
	// keys at 0, 1, 1 and 2. Asking for time 1 hits the pair.
	animation->set("tracks/0/rot_keys", real_array({ 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0, 2, 0, 0, 0, 1 }));
	animation->add_scale_key(0, 0, Vector3(3, 3, 3));
	// Components are worked out in the order location, rotation, scale, and the first fault ends
	// the call. After ERR_BUG the state can be half new: here the location is written while
	// rotation and scale still hold the markers, unlike ERR_INVALID_PARAMETER, which left all of
	// it alone above.
	EXPECT_EQ(animation->get_track_state(0, 1.0f, state), ERR_BUG);
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' a.offset==b.offset ' failed. returned: ERR_BUG" });
	EXPECT_TRUE(near(state.location, Vector3(1, 1, 1)));
	EXPECT_TRUE(near(state.rotation, marked_state().rotation));
	EXPECT_TRUE(near(state.scale, marked_state().scale));
	recorder.clear();

	animation->set("tracks/0/loc_keys", real_array({ 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3 }));
	state = marked_state();
	EXPECT_EQ(animation->get_track_state(0, 1.0f, state), ERR_BUG);
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' a.offset==b.offset ' failed. returned: ERR_BUG" });
	EXPECT_TRUE(near(state.location, marked_state().location));
}

TEST_F(AnimationTest, AnExactHitOnTwoEqualOffsetsIsAFaultOnlyOnTheFirst) {
	// The search that settles exact hits halves the list and stops at the
	// first key found equal: on the first of a pair the next key has the
	// same offset, on the second it does not. Short and long lists alike.
	struct Case {
		const char *name;
		std::vector<float> offsets; // key i has the location (i, 0, 0)
		Error want;
		float x; // the location's x when OK
	};
	// The results fit a first probe at (0 + count - 1) / 2: index 1 of four, index 2 of five,
	// index 5 of twelve. In the first list index 1 is the first of the pair, whose next key has
	// the same offset, hence ERR_BUG. In the second, index 2 is the later one, followed by 1.5,
	// and its own location (2, 0, 0) comes back. Changing how the middle is rounded would change
	// these expectations.
	const Case cases[] = {
		{ "four keys, lands on the first", { 0, 1, 1, 2 }, ERR_BUG, 0 },
		{ "five keys, lands on the second", { 0, 1, 1, 1.5f, 2 }, OK, 2 },
		{ "twelve keys, lands on the first", { 0, 0.1f, 0.2f, 0.3f, 0.4f, 1, 1, 1.5f, 2, 2.5f, 3, 3.5f }, ERR_BUG, 0 },
		{ "twelve keys, lands on the second", { 0, 0.1f, 0.2f, 0.3f, 1, 1, 1.2f, 1.5f, 2, 2.5f, 3, 3.5f }, OK, 5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Flattens the keys to four reals each. The x of key i is i, so the location that comes
		// back tells which key was hit.
		std::vector<double> reals;
		for (size_t i = 0; i < c.offsets.size(); i++)
			reals.insert(reals.end(), { c.offsets[i], double(i), 0, 0 });
		Variant keys(Variant::REAL_ARRAY, int(reals.size()));
		for (size_t i = 0; i < reals.size(); i++)
			keys.array_set_real(int(i), reals[i]);
		IRef<Animation> animation = make_animation({ "t" });
		animation->set("tracks/0/loc_keys", keys);
		ReportRecorder recorder;
		Animation::TrackState state = marked_state();
		EXPECT_EQ(animation->get_track_state(0, 1.0f, state), c.want);
		if (c.want == OK)
			EXPECT_TRUE(near(state.location, Vector3(c.x, 0, 0)));
		else
			EXPECT_EQ(recorder.count(), 1u);
	}
}

TEST_F(AnimationTest, EvaluationAllocatesNothing) {
	IRef<Animation> animation = make_animation({ "t" });
	// Sixteen keys in each of the four lists, one per second from 0 to 15. Adding keys may
	// allocate, so all of it happens before the counters are read.
	for (int k = 0; k < 16; k++) {
		animation->add_location_key(0, float(k), Vector3(float(k), 0, 0));
		animation->add_rotation_key(0, float(k), Quat(Vector3(0, 1, 0), float(k)));
		animation->add_scale_key(0, float(k), Vector3(1, 1, float(k)));
		animation->add_value_key(0, float(k), "visible", Variant(k % 2 == 0));
	}
	animation->set_length(16);
	// Three views of memory: requests made to the static pool, blocks it holds, and dynamic memory
	// in use. Counting requests also catches a block taken and freed again within one evaluation,
	// which the other two would miss.
	int allocations = pool->allocations;
	int blocks = pool->get_alloc_count();
	int dynamic = Memory::get_dynamic_mem_usage();
	Animation::TrackState state;
	Animation::ValueTrackState steps;
	for (int i = 0; i < 1000; i++) {
		// The times run from 0 to 16.9 and start over, so they reach past the last key at 15 and
		// past the length 16. At time 0 the step of 0.1 begins before the start, so the wrapped
		// form of the value search runs too.
		float time = float(i % 170) * 0.1f;
		ASSERT_EQ(animation->get_track_state(0, time, state), OK);
		ASSERT_EQ(animation->get_value_track_state(0, time, 0.1f, steps), OK);
	}
	EXPECT_EQ(pool->allocations, allocations);
	EXPECT_EQ(pool->get_alloc_count(), blocks);
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), dynamic);
}

TEST_F(AnimationTest, TransformKeysReplaceAtATakenOffsetAndStayInOrder) {
	IRef<Animation> animation = make_animation({ "t" });
	// Added out of order: 2, 0, 1. The fourth call meets the offset 1 again and overwrites that
	// key, so the list ends up as three keys in rising order, twelve reals in all.
	animation->add_location_key(0, 2, Vector3(2, 0, 0));
	animation->add_location_key(0, 0, Vector3(0, 0, 0));
	animation->add_location_key(0, 1, Vector3(1, 0, 0));
	animation->add_location_key(0, 1, Vector3(9, 9, 9));
	EXPECT_EQ(floats_of(animation->get("tracks/0/loc_keys")), (std::vector<float>{ 0, 0, 0, 0, 1, 9, 9, 9, 2, 2, 0, 0 }));

	ReportRecorder recorder;
	animation->add_location_key(0, -1, Vector3());
	animation->add_rotation_key(0, -1, Quat());
	animation->add_scale_key(0, -1, Vector3());
	animation->add_location_key(3, -1, Vector3()); // the offset is checked first
	animation->add_rotation_key(3, 0, Quat());
	animation->add_scale_key(-1, 0, Vector3());
	const char *negative = "Condition ' p_offset<0 ' failed.";
	EXPECT_EQ(recorder.messages(), (Lines{ negative, negative, negative, negative, BAD_TRACK, BAD_TRACK }));
	EXPECT_EQ(animation->get("tracks/0/loc_keys").size(), 12);
	EXPECT_EQ(animation->get("tracks/0/rot_keys").get_type(), Variant::NIL);
}

// A time that is not a number passes no "< 0" test, yet would break the
// order of a key list and make an animation that never ends: it is refused
// as a negative one is, and the animation stays as it was. An endless key
// offset is a key never reached, and stays allowed; an endless length is
// not a length.
TEST_F(AnimationTest, TimesThatAreNotANumberAreRefusedLikeNegativeOnes) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const char *not_a_number = "Condition ' std::isnan(p_offset) ' failed.";
	const char *no_length = "Condition ' !std::isfinite(p_length) ' failed.";
	struct Case {
		const char *name;
		std::function<void(Animation *)> call;
		Lines reports;
	};
	// Minus infinity is caught by the "< 0" check, which is why its report differs from the one
	// for plus infinity. The typed setter and the "length" property give the same report for NaN.
	const Case cases[] = {
		{ "a location key", [&](Animation *a) { a->add_location_key(0, nan, Vector3(5, 5, 5)); }, { not_a_number } },
		{ "a rotation key", [&](Animation *a) { a->add_rotation_key(0, nan, Quat()); }, { not_a_number } },
		{ "a scale key", [&](Animation *a) { a->add_scale_key(0, nan, Vector3(5, 5, 5)); }, { not_a_number } },
		{ "a value key", [&](Animation *a) { EXPECT_EQ(a->add_value_key(0, nan, "x", 5), -1); },
				{ "Condition ' std::isnan(p_offset) ' failed. returned: -1" } },
		{ "a value key replacing", [&](Animation *a) { EXPECT_EQ(a->add_value_key(0, nan, "x", 5, true), -1); },
				{ "Condition ' std::isnan(p_offset) ' failed. returned: -1" } },
		{ "the length", [&](Animation *a) { a->set_length(nan); }, { no_length } },
		{ "an endless length", [&](Animation *a) { a->set_length(inf); }, { no_length } },
		{ "the length property", [&](Animation *a) { a->set("length", Variant(double(nan))); }, { no_length } },
		{ "a negative endless length", [&](Animation *a) { a->set_length(-inf); }, { "Condition ' p_length<0 ' failed." } },
		// Key values that are not finite: a node would refuse them at every
		// frame that plays them.
		{ "a NaN location", [&](Animation *a) { a->add_location_key(0, 1.5f, Vector3(nan, 0, 0)); }, { "Condition ' !is_finite(p_location) ' failed." } },
		{ "an endless rotation", [&](Animation *a) { a->add_rotation_key(0, 1.5f, Quat(0, inf, 0, 1)); }, { "Condition ' !is_finite(p_rotation) ' failed." } },
		{ "a NaN scale", [&](Animation *a) { a->add_scale_key(0, 1.5f, Vector3(1, 1, nan)); }, { "Condition ' !is_finite(p_scale) ' failed." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		IRef<Animation> animation = make_animation({ "t" });
		for (float offset : { 0.0f, 1.0f, 2.0f }) {
			animation->add_location_key(0, offset, Vector3(offset, 0, 0));
			animation->add_rotation_key(0, offset, Quat());
			animation->add_scale_key(0, offset, Vector3(1, 1, 1));
			animation->add_value_key(0, offset, "v", offset);
		}
		animation->set_length(2);
		Lines before = property_state(animation.ptr());
		ReportRecorder recorder;
		c.call(animation.ptr());
		EXPECT_EQ(recorder.messages(), c.reports);
		EXPECT_EQ(property_state(animation.ptr()), before);
		EXPECT_EQ(animation->get_length(), 2.0f);
	}

	// Keys at endless offsets keep their place after every other.
	IRef<Animation> animation = make_animation({ "t" });
	ReportRecorder recorder;
	// The endless key goes in first, so the key at 1 has to be placed before it. Both are accepted
	// without a report, whereas an endless length is refused above.
	animation->add_location_key(0, inf, Vector3(9, 9, 9));
	animation->add_location_key(0, 1, Vector3(1, 1, 1));
	EXPECT_EQ(floats_of(animation->get("tracks/0/loc_keys")), (std::vector<float>{ 1, 1, 1, 1, inf, 9, 9, 9 }));
	EXPECT_EQ(recorder.messages(), Lines{});
}

// The same holds for the times a player and a set are asked about. A NaN
// time or step found some key all the same (the first or the last, by the
// length of the list) and reported value keys as passed; a NaN or endless
// blend time made a change that never ends and never shows the animation
// it leads to. Each is refused, and the caller's state and the set stay as
// they were.
TEST_F(AnimationTest, EvaluationAndBlendTimesThatAreNotANumberAreRefused) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const char *bad_time = "Condition ' std::isnan(p_time) ' failed. returned: ERR_INVALID_PARAMETER";
	const char *bad_step = "Condition ' std::isnan(p_time) || std::isnan(p_delta) ' failed. returned: ERR_INVALID_PARAMETER";
	const char *bad_blend = "Condition ' !std::isfinite(p_time) ' failed.";
	struct Case {
		const char *name;
		std::function<void(Animation *, AnimationSet *)> call;
		Lines reports;
	};
	// Builds a call for a given time. The inner lambda copies p_time, since it runs long after the
	// outer call has returned.
	auto track_state = [](float p_time) {
		return [p_time](Animation *a, AnimationSet *) {
			Animation::TrackState state = marked_state();
			EXPECT_EQ(a->get_track_state(0, p_time, state), ERR_INVALID_PARAMETER);
			EXPECT_TRUE(near(state.location, marked_state().location));
			EXPECT_TRUE(near(state.rotation, marked_state().rotation));
			EXPECT_TRUE(near(state.scale, marked_state().scale));
		};
	};
	auto value_state = [](float p_time, float p_delta) {
		return [p_time, p_delta](Animation *a, AnimationSet *) {
			Animation::ValueTrackState state;
			state.has_frames = false;
			EXPECT_EQ(a->get_value_track_state(0, p_time, p_delta, state), ERR_INVALID_PARAMETER);
			EXPECT_FALSE(state.has_frames);
		};
	};
	// The same refusal by way of the generic call, whose parameters are the two animation names
	// and then the time. It returns NIL, so the refusal shows in the report and the unchanged set.
	auto blend_call = [](Variant p_time) {
		return [p_time](Animation *, AnimationSet *s) {
			List<Variant> params;
			params.push_back(Variant("walk"));
			params.push_back(Variant("*"));
			params.push_back(p_time);
			EXPECT_EQ(s->call("add_blend_time", params).get_type(), Variant::NIL);
		};
	};
	const Case cases[] = {
		{ "a track state", track_state(nan), { bad_time } },
		{ "a value track step ending at NaN", value_state(nan, 0.5f), { bad_step } },
		{ "a value track step lasting NaN", value_state(1.5f, nan), { bad_step } },
		{ "a blend time", [&](Animation *, AnimationSet *s) { s->add_blend_time("walk", "*", nan); }, { bad_blend } },
		{ "an endless blend time", [&](Animation *, AnimationSet *s) { s->add_blend_time("*", "walk", inf); }, { bad_blend } },
		{ "a negative endless blend time", [&](Animation *, AnimationSet *s) { s->add_blend_time("*", "*", -inf); },
				{ "Condition ' p_time<0 ' failed." } },
		{ "the blend time property", [&](Animation *, AnimationSet *s) { s->set("blend/walk:walk", Variant(double(nan))); }, { bad_blend } },
		{ "the blend time call", blend_call(Variant(double(nan))), { bad_blend } },
	};
	// Long enough lists for the halving search, and a short one beside them.
	for (int keys : { 3, 12 }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(::testing::Message() << c.name << ", " << keys << " keys");
			IRef<Animation> animation = make_animation({ "t" });
			for (int i = 0; i < keys; i++) {
				float offset = i * 0.25f;
				animation->add_location_key(0, offset, Vector3(offset, 0, 0));
				animation->add_rotation_key(0, offset, Quat());
				animation->add_scale_key(0, offset, Vector3(1, 1, 1));
				animation->add_value_key(0, offset, "v", offset);
			}
			animation->set_length(keys * 0.25f);
			IRef<AnimationSet> set = make_set();
			set->add_animation("walk", animation);
			set->add_blend_time("walk", "*", 0.5f);
			Lines before = property_state(set.ptr());
			ReportRecorder recorder;
			c.call(animation.ptr(), set.ptr());
			EXPECT_EQ(recorder.messages(), c.reports);
			EXPECT_EQ(property_state(set.ptr()), before);
			// "walk" to "walk" has no entry of its own and falls back to "walk" to "*", 0.5.
			// "other" to "walk" matches nothing and gives 0. A bad entry that got in, be it
			// "walk:walk", "*" to "walk" or "*" to "*", would show up in one of the two.
			EXPECT_FLOAT_EQ(set->get_blend_time("walk", "walk"), 0.5f);
			EXPECT_EQ(set->get_blend_time("other", "walk"), 0.0f);
		}
	}
}

TEST_F(AnimationTest, ValueKeysAtATakenOffset) {
	IRef<Animation> animation = make_animation({ "t" });
	EXPECT_EQ(animation->add_value_key(0, 1, "a", 1), 0);
	EXPECT_EQ(animation->add_value_key(0, 2, "b", 2), 1);
	// Taken, not replaced: just after the key there.
	EXPECT_EQ(animation->add_value_key(0, 1, "c", 3, false), 1);
	EXPECT_FLOAT_EQ(animation->get_value_offset(0, 1), 1.00001f);
	// And again: past that one too.
	EXPECT_EQ(animation->add_value_key(0, 1, "d", 4, false), 2);
	// Offsets now run 1, 1.00001, 1.00002, 2, so the key at 2 has moved from index 1 to 3; the
	// replacement below finds it there.
	EXPECT_FLOAT_EQ(animation->get_value_offset(0, 2), 1.00002f);
	// Replaced: same index, same count.
	EXPECT_EQ(animation->add_value_key(0, 2, "e", 5, true), 3);
	EXPECT_EQ(animation->get_value_frames_count(0), 4);
	EXPECT_EQ(utf8_of(animation->get_value_frame(0, 3).name), "e");
	EXPECT_EQ(animation->get_value_frame(0, 3).value.get_int(), 5);
	// Before every key.
	EXPECT_EQ(animation->add_value_key(0, 0.5f, "f", 6), 0);
	// An insertion at the front shifts the index of all later keys, so an index from an earlier
	// add_value_key is good only until the next insertion or removal.
	EXPECT_EQ(animation->get_value_frames_count(0), 5);

	ReportRecorder recorder;
	EXPECT_EQ(animation->add_value_key(0, -0.1f, "x", 0), -1);
	EXPECT_EQ(animation->add_value_key(1, 0, "x", 0), -1);
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' p_offset < 0 ' failed. returned: -1", BAD_TRACK }));
	EXPECT_EQ(animation->get_value_frames_count(0), 5);
}

TEST_F(AnimationTest, ValueKeysAtLongAndEndlessOffsetsStillFindAPlace) {
	// From 256 s on a float cannot hold the 0.00001 s step: the new key goes
	// to the next float instead of meeting the same key again forever.
	const float inf = std::numeric_limits<float>::infinity();
	IRef<Animation> animation = make_animation({ "t" });
	// Floats between 256 and 512 lie 2^-15, about 0.0000305, apart. 300 + 0.00001 is less than
	// half a gap above 300 and rounds back to it, so a plain step would not move the key.
	EXPECT_EQ(animation->add_value_key(0, 300, "a", 1), 0);
	EXPECT_EQ(animation->add_value_key(0, 300, "b", 2), 1);
	EXPECT_GT(animation->get_value_offset(0, 1), 300.0f);
	EXPECT_EQ(animation->add_value_key(0, inf, "c", 3), 2);
	// There is no float after infinity to move to, so the new key is placed behind the one already
	// there, and the search for a place still ends.
	EXPECT_EQ(animation->add_value_key(0, inf, "d", 4), 3);
	EXPECT_EQ(utf8_of(animation->get_value_frame(0, 3).name), "d");
	EXPECT_EQ(animation->get_value_frames_count(0), 4);
}

TEST_F(AnimationTest, ValueKeyAccessorsReportBadIndices) {
	IRef<Animation> animation = make_animation({ "t" });
	animation->add_value_key(0, 1, "visible", true);
	ReportRecorder recorder;
	EXPECT_EQ(animation->get_value_frames_count(1), -1);
	Animation::Value none = animation->get_value_frame(0, 1);
	EXPECT_EQ(utf8_of(none.name), "");
	EXPECT_EQ(none.value.get_type(), Variant::NIL);
	EXPECT_EQ(animation->get_value_frame(2, 0).value.get_type(), Variant::NIL);
	EXPECT_EQ(animation->get_value_offset(0, 5), -1.0f);
	EXPECT_EQ(animation->get_value_offset(-1, 0), -1.0f);
	animation->remove_value_key(0, 1);
	animation->remove_value_key(1, 0);
	// Seven calls, seven reports in call order. remove_value_key names its index p_key where the
	// readers say p_frame, so the texts differ.
	EXPECT_EQ(recorder.messages(), (Lines{ BAD_TRACK, "Index p_frame out of size (t.value_keys.size()).", BAD_TRACK,
											   "Index p_frame out of size (t.value_keys.size()).", BAD_TRACK,
											   "Index p_key out of size (t.value_keys.size()).", BAD_TRACK }));
	EXPECT_EQ(animation->get_value_frames_count(0), 1);

	animation->add_value_key(0, 2, "hidden", false);
	animation->remove_value_key(0, 0);
	EXPECT_EQ(animation->get_value_frames_count(0), 1);
	EXPECT_EQ(utf8_of(animation->get_value_frame(0, 0).name), "hidden");
}

TEST_F(AnimationTest, ValueKeysPassedByAPlaybackStep) {
	// A step covers the times from time - delta up to, but not including, time. The keys passed
	// are start_frame up to, but not including, end_frame; both count only when has_frames is
	// true.
	struct Step {
		float time, delta;
		bool has_frames;
		int start_frame, end_frame;
	};
	struct Case {
		const char *name;
		std::vector<float> offsets;
		std::vector<Step> steps;
	};
	// With length 1, a step to 0.2 by 0.3 begins at -0.1, which wraps to 0.9: the key at 0.95 is
	// passed in the tail and the key at 0.1 in the head. The range is then -1 to 1, where -1
	// counts back from the end and stands for the last key, index 2 of three. If just the tail
	// holds keys the range ends at 0, as in the step to 0.0625 by 0.25, which starts at 0.8125 and
	// passes 0.875.
	const Case cases[] = {
		{ "inside the step", { 0.7f }, { { 1.0f, 0.5f, true, 0, 1 } } },
		{ "before the step", { 0.3f }, { { 1.0f, 0.5f, false, 0, 0 } } },
		{ "at the end of one step, the start of the next", { 1.0f }, { { 1.0f, 0.5f, false, 0, 0 }, { 1.5f, 0.5f, true, 0, 1 } } },
		{ "three keys in one step", { 0.2f, 0.4f, 0.6f }, { { 0.7f, 0.6f, true, 0, 3 } } },
		{ "some keys of several", { 0.2f, 0.4f, 0.6f, 0.8f }, { { 0.65f, 0.3f, true, 1, 3 }, { 0.9f, 0.25f, true, 3, 4 } } },
		{ "between two keys", { 0.2f, 0.6f }, { { 0.5f, 0.2f, false, 0, 0 } } },
		{ "wrapped past the end", { 0.1f, 0.5f, 0.95f }, { { 0.2f, 0.3f, true, -1, 1 } } },
		{ "wrapped, only the head", { 0.1f, 0.5f }, { { 0.2f, 0.3f, true, 0, 1 } } },
		{ "wrapped, only the tail", { 0.5f, 0.875f }, { { 0.0625f, 0.25f, true, -1, 0 } } },
		{ "wrapped, no key", { 0.5f }, { { 0.05f, 0.1f, false, 0, 0 } } },
		{ "no time passed", { 0.5f }, { { 0.5f, 0, false, 0, 0 } } },
		{ "a step shorter than the end's margin", { 0.4f, 0.5f }, { { 0.5f, 0.0000005f, false, 0, 0 } } },
		// Past 64 s a float cannot tell the end's margin from the time: the
		// key on the boundary still belongs to the second step only.
		{ "on the boundary of two steps, long after the start", { 100 }, { { 100, 0.5f, false, 0, 0 }, { 100.5f, 0.5f, true, 0, 1 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		IRef<Animation> animation = make_animation({ "t" });
		// The wrap needs the length. Times past it, such as 1.5 or 100.5, are evaluated as they
		// are, not folded back into 0 to 1.
		animation->set_length(1.0f);
		for (float offset : c.offsets)
			animation->add_value_key(0, offset, "k", Variant());
		// Steps that follow each other run against the same keys, so a key on their shared
		// boundary must be passed exactly once: not by the step ending there, but by the one
		// starting there.
		for (const Step &step : c.steps) {
			SCOPED_TRACE(::testing::Message() << "step to " << step.time << " by " << step.delta);
			Animation::ValueTrackState state;
			// Starts as the opposite of what is wanted, so the check can pass only if the call
			// writes the flag.
			state.has_frames = !step.has_frames;
			ASSERT_EQ(animation->get_value_track_state(0, step.time, step.delta, state), OK);
			EXPECT_EQ(state.has_frames, step.has_frames);
			if (step.has_frames) {
				EXPECT_EQ(state.start_frame, step.start_frame);
				EXPECT_EQ(state.end_frame, step.end_frame);
			}
		}
	}
}

TEST_F(AnimationTest, ValueTrackStateRefusesBadArguments) {
	IRef<Animation> animation = make_animation({ "t" });
	Animation::ValueTrackState state;
	// Set to true so the refusals show that they leave the state alone, and the last call, which
	// succeeds on a track without value keys, shows that it clears the flag.
	state.has_frames = true;
	ReportRecorder recorder;
	EXPECT_EQ(animation->get_value_track_state(0, -1, 0.1f, state), ERR_INVALID_PARAMETER);
	EXPECT_EQ(animation->get_value_track_state(1, 1, 0.1f, state), ERR_INVALID_PARAMETER);
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' p_time<0 ' failed. returned: ERR_INVALID_PARAMETER", BAD_TRACK }));
	EXPECT_TRUE(state.has_frames);
	EXPECT_EQ(animation->get_value_track_state(0, 1, 0.1f, state), OK); // no value keys
	EXPECT_FALSE(state.has_frames);
}

TEST_F(AnimationTest, LengthRefusesNegativeValuesOnly) {
	IRef<Animation> animation = make_animation();
	ReportRecorder recorder;
	animation->set_length(50000); // the editor's range is advice only
	EXPECT_EQ(animation->get_length(), 50000);
	animation->set_length(-1);
	EXPECT_EQ(animation->get_length(), 50000);
	animation->set("length", Variant(-2.5));
	EXPECT_EQ(animation->get_length(), 50000);
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' p_length<0 ' failed.", "Condition ' p_length<0 ' failed." }));
}
