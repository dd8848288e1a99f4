/*
 * Checks an animation set from four sides: its own methods, its property paths, its call
 * interface, and a save and load through the object database. Most tests build a set, act on it,
 * and then compare its property paths, the error reports gathered by a recorder and the change
 * signals gathered by a watcher. Animations appear under paths such as set/walk and blend times
 * under paths such as blend/walk:run. Error texts are compared whole, so rewording a failed
 * condition in the class under test breaks the match here.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/animation/animation_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

// Reported when either end of a blend is neither "*" nor a name in the set. One text covers both
// ends, so it does not tell which of them was refused.
const char *BAD_NAMES = "Condition ' (p_anim_from != \"*\" && !animation_set.has(p_anim_from)) || (p_anim_to != \"*\" && !animation_set.has(p_anim_to)) ' failed.";

} // namespace

class AnimationSetTest : public AnimationTest {
protected:
	// A set holding a new, empty animation under each name, in the order given.
	static IRef<AnimationSet> make_set_of(std::initializer_list<const char *> p_names) {
		IRef<AnimationSet> set = make_set();
		for (const char *name : p_names)
			set->add_animation(name, make_animation());
		return set;
	}
};

TEST_F(AnimationSetTest, IsTheRegisteredTypeAnimationSetAndStartsEmpty) {
	IRef<AnimationSet> set = persist->instance_type("AnimationSet");
	ASSERT_FALSE(set.is_null());
	EXPECT_EQ(utf8_of(set->get_type()), "AnimationSet");
	EXPECT_TRUE(set->is_type("IAPI"));
	EXPECT_FALSE(set->is_type("Animation"));
	List<String> names;
	set->get_animation_list(&names);
	EXPECT_TRUE(names.empty());
	EXPECT_TRUE(property_paths(set.ptr()).empty());
}

TEST_F(AnimationSetTest, AnimationNamesAreCheckedAndReplaced) {
	IRef<AnimationSet> set = make_set();
	ChangeWatcher watcher;
	watcher.watch(set.ptr());
	IRef<Animation> walk = make_animation();
	// && binds tighter than ||, so a dot, a slash or a colon is each enough to refuse a name.
	// Slash and colon are also the separators in paths such as blend/walk:run.
	const char *bad_name = "Condition ' p_name!=\"\" && p_name.find(\".\")!=-1 || p_name.find(\"/\")!=-1 || p_name.find(\":\")!=-1 ' failed.";
	struct Case {
		const char *name;
		bool null;
		const char *report;
	};
	const Case cases[] = {
		{ "", false, "Condition ' p_name==\"\" ' failed." },
		{ "a.b", false, bad_name },
		{ "a/b", false, bad_name },
		{ "a:b", false, bad_name },
		{ "walk", true, "Condition ' p_animation.is_null() ' failed." },
	};
	// The recorder lives for one pass, so each case must give exactly one report: the empty name,
	// for instance, stops at the first check and does not go on to the next.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		set->add_animation(c.name, c.null ? IRef<Animation>() : walk);
		EXPECT_EQ(recorder.messages(), Lines{ c.report });
	}
	// A refused add leaves no entry behind and signals no change.
	EXPECT_TRUE(property_paths(set.ptr()).empty());
	EXPECT_TRUE(watcher.changed.empty());

	set->add_animation("walk", walk);
	IRef<Animation> other = make_animation();
	set->add_animation("walk", other);
	EXPECT_EQ(set->get_animation("walk").ptr(), other.ptr());
	EXPECT_EQ(property_paths(set.ptr()), Lines{ "set/walk" });
	// One entry for each of the two accepted adds: replacing an animation signals a change just as
	// adding a new one does.
	EXPECT_EQ(watcher.changed, (Lines{ "", "" }));

	// Created only now, so it holds just the two reports for the unknown name. The lookup answers
	// with a null reference.
	ReportRecorder recorder;
	EXPECT_TRUE(set->get_animation("run").is_null());
	set->remove_animation("run");
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' !animation_set.has(p_name) ' failed. returned: IRef<Animation>()", "Condition ' !animation_set.has(p_name) ' failed." }));
}

TEST_F(AnimationSetTest, NamesAreListedInOrderWithTheAnimationsFirst) {
	IRef<AnimationSet> set = make_set_of({ "walk", "idle", "run" });
	set->add_blend_time("walk", "run", 0.3f);
	set->add_blend_time("*", "idle", 0.2f);
	List<String> names;
	// Put in beforehand to show that the listing replaces what the caller's list held: "stale" is
	// missing from the result below.
	names.push_back("stale");
	set->get_animation_list(&names);
	EXPECT_EQ(lines_of(names), (Lines{ "idle", "run", "walk" }));

	Lines paths = property_paths(set.ptr());
	ASSERT_EQ(paths.size(), 5u);
	EXPECT_EQ(Lines(paths.begin(), paths.begin() + 3), (Lines{ "set/idle", "set/run", "set/walk" }));
	Lines blends(paths.begin() + 3, paths.end());
	// Only the animation paths are checked for their order. The blend paths are sorted first, so
	// the test does not depend on how the set orders them.
	std::sort(blends.begin(), blends.end());
	EXPECT_EQ(blends, (Lines{ "blend/*:idle", "blend/walk:run" }));

	List<IAPI::PropertyInfo> list;
	set->get_property_list(&list);
	// With three animations and two blend times, index 0 is set/idle and index 4 is a blend time,
	// whichever of the two comes last.
	EXPECT_EQ(list[0].type, Variant::IOBJ);
	EXPECT_EQ(list[4].type, Variant::REAL);
	EXPECT_EQ(list[4].usage_flags, Uint32(IAPI::PropertyInfo::USAGE_DEFAULT));
	EXPECT_EQ(set->get_property_hint("set/idle").type, IAPI::PropertyHint::HINT_IOBJ_TYPE);
	EXPECT_EQ(utf8_of(set->get_property_hint("set/idle").hint), "Animation");
	EXPECT_EQ(set->get_property_hint("blend/walk:run").type, IAPI::PropertyHint::HINT_NONE);
}

TEST_F(AnimationSetTest, BlendTimesNeedKnownNamesOrWildcards) {
	IRef<AnimationSet> empty = make_set();
	// Wildcards need no animation to exist, so an empty set takes this entry, and a lookup between
	// two unknown names then finds it.
	empty->add_blend_time("*", "*", 0.2f);
	EXPECT_FLOAT_EQ(empty->get_blend_time("a", "b"), 0.2f);

	IRef<AnimationSet> set = make_set_of({ "walk" });
	ChangeWatcher watcher;
	watcher.watch(set.ptr());
	ReportRecorder recorder;
	// Three refusals, one report each: an unknown target, an unknown source, and a negative time
	// between names that are fine.
	set->add_blend_time("walk", "run", 0.5f);
	set->add_blend_time("run", "*", 0.5f);
	set->add_blend_time("walk", "*", -0.1f);
	EXPECT_EQ(recorder.messages(), (Lines{ BAD_NAMES, BAD_NAMES, "Condition ' p_time<0 ' failed." }));
	EXPECT_EQ(property_paths(set.ptr()), Lines{ "set/walk" });
	recorder.clear();

	set->add_blend_time("walk", "*", 0.4f);
	// The same pair again overwrites 0.4 with 0.6; it is not refused as a duplicate.
	set->add_blend_time("walk", "*", 0.6f);
	EXPECT_FLOAT_EQ(set->get_blend_time("walk", "anything"), 0.6f);
	EXPECT_TRUE(watcher.changed.empty()); // storing a blend time emits nothing

	// Clearing does signal a change, unlike storing. The second clear below finds no entry, so it
	// only reports and the watcher still holds one signal.
	set->clear_blend_time("walk", "*");
	EXPECT_EQ(watcher.changed, Lines{ "" });
	EXPECT_EQ(set->get_blend_time("walk", "anything"), 0.0f);
	set->clear_blend_time("walk", "*");
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !blend_time.has(key) ' failed." });
	EXPECT_EQ(watcher.changed, Lines{ "" });
}

TEST_F(AnimationSetTest, BlendTimeLookupFallsBackThroughTheWildcards) {
	IRef<AnimationSet> set = make_set_of({ "walk", "run", "idle", "jump" });
	set->add_blend_time("walk", "run", 0.3f);
	set->add_blend_time("*", "run", 0.5f);
	set->add_blend_time("walk", "*", 0.7f);
	set->add_blend_time("*", "*", 0.1f);
	struct Case {
		const char *from, *to;
		float want;
	};
	// The more exact entry wins. Walk to run matches all four entries and takes its own 0.3; jump
	// to run matches "*" to run and "*" to "*", and takes 0.5 over 0.1; jump to idle is left with
	// 0.1.
	const Case cases[] = {
		{ "walk", "run", 0.3f },
		{ "jump", "run", 0.5f },
		{ "walk", "idle", 0.7f },
		{ "jump", "idle", 0.1f },
		{ "ghost", "spirit", 0.1f }, // names outside the set fall through too
	};
	for (const Case &c : cases)
		EXPECT_FLOAT_EQ(set->get_blend_time(c.from, c.to), c.want) << c.from << " to " << c.to;
	// Without the double wildcard nothing matches jump to idle, and a lookup with no match gives 0
	// without being an error.
	set->clear_blend_time("*", "*");
	EXPECT_EQ(set->get_blend_time("jump", "idle"), 0.0f);
}

TEST_F(AnimationSetTest, RemovingAnAnimationKeepsItsBlendTimes) {
	IRef<AnimationSet> set = make_set_of({ "walk", "run" });
	set->add_blend_time("walk", "run", 0.3f);
	ChangeWatcher watcher;
	watcher.watch(set.ptr());
	set->remove_animation("walk");
	EXPECT_TRUE(set->get_animation("run").ptr());
	// The blend time outlives the animation it names, although adding it anew would now be refused
	// because walk is unknown.
	EXPECT_EQ(property_paths(set.ptr()), (Lines{ "set/run", "blend/walk:run" }));
	EXPECT_FLOAT_EQ(set->get_blend_time("walk", "run"), 0.3f);

	// Clearing the whole set drops the blend times as well. Neither this nor the removal above
	// signals a change.
	set->clear();
	EXPECT_TRUE(property_paths(set.ptr()).empty());
	EXPECT_EQ(set->get_blend_time("walk", "run"), 0.0f);
	EXPECT_TRUE(watcher.changed.empty());
}

TEST_F(AnimationSetTest, PropertiesCarryAnimationsAndBlendTimes) {
	IRef<AnimationSet> set = make_set_of({ "walk", "run" });
	IRef<Animation> jump = make_animation({ "legs" });
	set->set("set/jump", Variant(IObjRef(jump)));
	EXPECT_EQ(set->get_animation("jump").ptr(), jump.ptr());
	EXPECT_EQ(set->get("set/jump").get_IOBJ().ptr(), static_cast<IObj *>(jump.ptr()));

	ChangeWatcher watcher;
	watcher.watch(set.ptr());
	ReportRecorder recorder;
	// A whole number is accepted and reads back as a real, 1 becoming 1.0.
	set->set("blend/walk:run", 1);
	EXPECT_EQ(set->get("blend/walk:run").get_type(), Variant::REAL);
	EXPECT_EQ(set->get("blend/walk:run").get_real(), 1.0);
	// Text is refused with a report, and the 1.0 stored before stays in place.
	set->set("blend/walk:run", "slow");
	set->set("blend/run:walk", 0.25);
	EXPECT_FLOAT_EQ(set->get_blend_time("walk", "run"), 1.0f);
	EXPECT_FLOAT_EQ(set->get_blend_time("run", "walk"), 0.25f);
	EXPECT_TRUE(watcher.changed.empty());
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' p_value.get_type()!=Variant::REAL && p_value.get_type()!=Variant::INT ' failed." });
	recorder.clear();

	EXPECT_EQ(set->get("set/swim").get_type(), Variant::NIL);
	EXPECT_EQ(set->get("blend/run:swim").get_type(), Variant::NIL);
	EXPECT_EQ(set->get("other").get_type(), Variant::NIL);
	set->set("other", 1);
	// Just two reports, from reading set/swim and blend/run:swim. Reading or setting a path with
	// neither prefix is passed over in silence.
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' !animation_set.has(anim) ' failed. returned: Variant()", "Condition ' !blend_time.has(str) ' failed. returned: Variant()" }));
	recorder.clear();

	// An object that is not an animation comes through the cast as null.
	set->set("set/data", Variant(IObjRef(make_data())));
	EXPECT_EQ(recorder.messages(), (Lines{ "Invalid Type Assignment (safe cast failed)", "Condition ' p_animation.is_null() ' failed." }));
	// Three animations and two blend times; the refused set/data added nothing.
	EXPECT_EQ(property_paths(set.ptr()).size(), 5u);
}

TEST_F(AnimationSetTest, CallsAddAnimationsAndBlendTimes) {
	IRef<AnimationSet> set = make_set();
	IRef<Animation> walk = make_animation();
	ReportRecorder recorder;
	List<Variant> params;
	// One argument short: the call does nothing and makes no report.
	params.push_back("walk");
	EXPECT_EQ(set->call("add_animation", params).get_type(), Variant::NIL);
	EXPECT_TRUE(recorder.messages().empty());
	EXPECT_TRUE(property_paths(set.ptr()).empty());

	params.push_back(Variant(IObjRef(walk)));
	// A call that succeeds also returns NIL, so success shows only in the set itself.
	EXPECT_EQ(set->call("add_animation", params).get_type(), Variant::NIL);
	EXPECT_EQ(set->get_animation("walk").ptr(), walk.ptr());

	params[1] = Variant(IObjRef(make_data()));
	EXPECT_EQ(set->call("add_animation", params).get_type(), Variant::NIL);
	// The second condition names anim, not p_animation as in the property test, so the call gives
	// up before it reaches add_animation, and walk keeps its animation.
	EXPECT_EQ(recorder.messages(), (Lines{ "Invalid Type Assignment (safe cast failed)", "Condition ' anim.is_null() ' failed. returned: Variant()" }));
	EXPECT_EQ(set->get_animation("walk").ptr(), walk.ptr());
	recorder.clear();

	List<Variant> blend;
	blend.push_back("walk");
	blend.push_back("*");
	EXPECT_EQ(set->call("add_blend_time", blend).get_type(), Variant::NIL);
	EXPECT_EQ(property_paths(set.ptr()), Lines{ "set/walk" });
	// The integer 2 is accepted as a time. The walk to run lookup below reaches it through the "*"
	// target.
	blend.push_back(2);
	EXPECT_EQ(set->call("add_blend_time", blend).get_type(), Variant::NIL);
	EXPECT_FLOAT_EQ(set->get_blend_time("walk", "run"), 2.0f);
	// An unknown method name gives NIL without a report, like the calls with too few arguments.
	EXPECT_EQ(set->call("fly", blend).get_type(), Variant::NIL);
	EXPECT_TRUE(recorder.messages().empty());

	List<IAPI::MethodInfo> methods;
	set->get_method_list(&methods);
	// Fixes the number and the order of the listed methods, so a method added to the list has to
	// be added here too.
	ASSERT_EQ(methods.size(), 2);
	EXPECT_EQ(utf8_of(methods[0].name), "add_animation");
	ASSERT_EQ(methods[0].parameters.size(), 2);
	EXPECT_EQ(utf8_of(methods[0].parameters[1].name), "object");
	EXPECT_EQ(methods[0].parameters[1].type, Variant::IOBJ);
	EXPECT_EQ(utf8_of(methods[0].parameters[1].hint.hint), "Animation");
	EXPECT_EQ(utf8_of(methods[1].name), "add_blend_time");
	ASSERT_EQ(methods[1].parameters.size(), 3);
	EXPECT_EQ(utf8_of(methods[1].parameters[0].name + " " + methods[1].parameters[1].name + " " + methods[1].parameters[2].name), "anim_from anim_to blend_time");
	const IAPI::PropertyHint &hint = methods[1].parameters[2].hint;
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_RANGE);
	EXPECT_EQ(utf8_of(hint.hint), "0,16,0.01");
	EXPECT_EQ(hint.default_value.get_type(), Variant::REAL);
	EXPECT_EQ(hint.default_value.get_real(), 0.0);
}

TEST_F(AnimationSetTest, StoredAndLoadedThroughTheObjectDatabase) {
	open_db();
	IRef<Animation> walk = make_animation({ "legs" });
	walk->add_location_key(0, 1, Vector3(0, 0, 1));
	IRef<Animation> run = make_animation({ "legs", "arms" });
	// Whatever saving prints is captured and dropped, to keep it out of the test output.
	testing::internal::CaptureStdout();
	ASSERT_EQ(persist->save("walk", walk), OK);
	ASSERT_EQ(persist->save("run", run), OK);

	IRef<AnimationSet> set = make_set();
	set->add_animation("walk", walk);
	set->add_animation("run", run);
	set->add_blend_time("walk", "run", 0.3f);
	set->add_blend_time("*", "*", 0.1f);
	ASSERT_EQ(persist->save("moves", set), OK);
	testing::internal::GetCapturedStdout();
	// The ID and the expected state must be taken while the set is still referenced.
	ObjID id = set->get_ID();
	Lines state = property_state(set.ptr());
	// The test lets go of its own references before loading, so they are not what keeps the old
	// objects alive.
	set.unref();
	walk.unref();
	run.unref();

	testing::internal::CaptureStdout();
	IRef<AnimationSet> loaded = persist->load(id);
	testing::internal::GetCapturedStdout();
	ASSERT_FALSE(loaded.is_null());
	// The blend times come back in the order the table gives them, which
	// follows the order they were set in: compare them as a set.
	Lines loaded_state = property_state(loaded.ptr());
	// The first two lines are the animations and are compared in the order they come; only the
	// blend times after them are sorted.
	std::sort(loaded_state.begin() + 2, loaded_state.end());
	std::sort(state.begin() + 2, state.end());
	EXPECT_EQ(loaded_state, state);
	EXPECT_FLOAT_EQ(loaded->get_blend_time("walk", "run"), 0.3f);
	// No entry was stored for this direction, so 0.1 shows that the double wildcard survived the
	// round trip.
	EXPECT_FLOAT_EQ(loaded->get_blend_time("run", "walk"), 0.1f);
	IRef<Animation> loaded_walk = loaded->get_animation("walk");
	ASSERT_FALSE(loaded_walk.is_null());
	// The tracks show that the animations came back with their content, not just their names.
	EXPECT_EQ(loaded_walk->get_track_index("legs"), 0);
	EXPECT_EQ(loaded->get_animation("run")->get_track_count(), 2);
}
