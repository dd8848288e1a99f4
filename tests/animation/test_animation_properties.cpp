/*
 * Checks the animation as the generic object interface sees it: listed properties, values set and
 * read by path, hints, methods reached through call, the creator, and storing and loading. Key
 * lists cross this border as flat arrays and are cut back into keys on the way in, so the tests
 * write arrays, then compare what get and the typed accessors return. property_state turns the
 * whole object into text, which proves that a refused set changes nothing and that an import or a
 * reload gives equal content. Import runs against two small loaders defined here, which have to
 * leave the loader registry after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fileio/animation_loader.h"
#include "tests/animation/animation_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

const char *BAD_INDEX = "Index idx out of size (tracks.size()).";
const char *NOT_REALS = "Condition ' p_value.get_type()!=Variant::REAL_ARRAY ' failed.";
const char *NOT_VARIANTS = "Condition ' p_value.get_type()!=Variant::VARIANT_ARRAY ' failed.";

// A format of its own: any path ending in ".anim" gives an animation with
// two tracks, a length and the loop flag; every other path gives nothing.
class TestAnimationLoader : public AnimationFormatLoader {
public:
	IRef<Animation> load_animation(String p_path, FileAccess *p_file) override {
		IRef<Animation> animation;
		// The length is tested first because a four-letter path would make length() - 5 equal -1,
		// which is no position. The last ".anim" then has to start exactly five characters before
		// the end, so "a.anim.bak" is turned down.
		if (p_path.length() < 5 || p_path.find_last(".anim") != p_path.length() - 5)
			return animation;
		animation.create();
		animation->add_track("hips");
		animation->add_track("head");
		animation->add_location_key(0, 0.5f, Vector3(1, 2, 3));
		animation->add_rotation_key(1, 0.25f, Quat(0, 1, 0, 0));
		animation->add_scale_key(1, 1, Vector3(2, 2, 2));
		animation->add_value_key(1, 0.75f, "visible", false);
		animation->set_length(2.5f);
		animation->set_loop(true);
		return animation;
	}
};

// Gives back the animation it was told to: a shared animation loaded by its
// stored path is the live object, which may be the one importing.
class SameAnimationLoader : public AnimationFormatLoader {
public:
	IRef<Animation> animation;
	IRef<Animation> load_animation(String p_path, FileAccess *p_file) override { return animation; }
};

// "type value" of every element of an array, for comparing arrays of mixed types.
Lines elements_of(const Variant &p_array) {
	Lines elements;
	for (int i = 0; i < p_array.size(); i++) {
		Variant element = p_array.array_get(i);
		elements.push_back(utf8_of(Variant::get_type_string(element.get_type()) + " " + element.get_string()));
	}
	return elements;
}

} // namespace

class AnimationPropertiesTest : public AnimationTest {
protected:
	void TearDown() override {
		// Tests register loaders that are their own local variables, and those are gone once the
		// test body ends. The registration must not outlive them into the next test.
		AnimationLoader::reset_for_tests();
		AnimationTest::TearDown();
	}
};

TEST_F(AnimationPropertiesTest, TheListFollowsTheTracksAndTheirKeys) {
	IRef<Animation> animation = make_animation();
	EXPECT_EQ(property_paths(animation.ptr()), (Lines{ "length", "loops" }));

	// track_names appears with the first track; an empty animation has nothing to name, so it
	// lists the two plain properties alone.
	animation->add_track("root");
	EXPECT_EQ(property_paths(animation.ptr()), (Lines{ "track_names", "length", "loops", "tracks/0/name" }));

	animation->add_track("arm");
	animation->add_scale_key(0, 0, Vector3(1, 1, 1));
	animation->add_location_key(1, 0, Vector3());
	animation->add_rotation_key(1, 0, Quat());
	animation->add_scale_key(1, 0, Vector3());
	animation->add_value_key(1, 0, "visible", true);
	// A key list is shown only while it holds keys, and within a track the order is fixed: name,
	// location, rotation, scale, values. Track 0 has scale keys alone, so nothing stands for its
	// other lists.
	EXPECT_EQ(property_paths(animation.ptr()), (Lines{ "track_names", "length", "loops", "tracks/0/name", "tracks/0/scale_keys", "tracks/1/name",
													   "tracks/1/loc_keys", "tracks/1/rot_keys", "tracks/1/scale_keys", "tracks/1/value_keys" }));

	List<IAPI::PropertyInfo> list;
	animation->get_property_list(&list);
	const IAPI::PropertyInfo &names = list[0];
	EXPECT_EQ(names.type, Variant::STRING_ARRAY);
	EXPECT_EQ(names.usage_flags, Uint32(IAPI::PropertyInfo::USAGE_CREATION_PARAM));
	const Variant::Type types[] = { Variant::STRING_ARRAY, Variant::REAL, Variant::BOOL, Variant::STRING, Variant::REAL_ARRAY, Variant::STRING,
		Variant::REAL_ARRAY, Variant::REAL_ARRAY, Variant::REAL_ARRAY, Variant::VARIANT_ARRAY };
	// Starts at 1 because track_names, at 0, is the one listed property with the
	// creation-parameter flag instead of the default one. The ten types line up with the ten paths
	// above.
	for (int i = 1; i < list.size(); i++) {
		EXPECT_EQ(list[i].type, types[i]) << utf8_of(list[i].path);
		EXPECT_EQ(list[i].usage_flags, Uint32(IAPI::PropertyInfo::USAGE_DEFAULT)) << utf8_of(list[i].path);
	}
	EXPECT_EQ(elements_of(animation->get("track_names")), (Lines{ "String root", "String arm" }));
}

TEST_F(AnimationPropertiesTest, KeyListsTravelAsFlatArrays) {
	IRef<Animation> animation = make_animation({ "t" });
	ReportRecorder recorder;
	// Seven reals are one whole key and three left over.
	animation->set("tracks/0/loc_keys", real_array({ 0.1, 1, 2, 3, 9, 9, 9 }));
	animation->set("tracks/0/rot_keys", real_array({ 0, 0, 0, 0, 1, 2, 0, 1, 0, 0 }));
	animation->set("tracks/0/scale_keys", real_array({ 1, 2, 2, 2, 3, 4, 4, 4 }));
	// Value keys come in threes: offset, name, value. Seven elements make two keys, and the
	// trailing 9 is dropped without a report. The integer offset 2 comes back as a real, since
	// offsets are stored as floats, while the values keep their types.
	animation->set("tracks/0/value_keys", variant_array({ 1.5, "visible", true, 2, "name", "x", 9 }));
	EXPECT_TRUE(recorder.messages().empty());

	// Reals are stored as floats: 0.1 comes back with float rounding.
	EXPECT_EQ(floats_of(animation->get("tracks/0/loc_keys")), (std::vector<float>{ 0.1f, 1, 2, 3 }));
	EXPECT_EQ(floats_of(animation->get("tracks/0/rot_keys")), (std::vector<float>{ 0, 0, 0, 0, 1, 2, 0, 1, 0, 0 }));
	EXPECT_EQ(floats_of(animation->get("tracks/0/scale_keys")), (std::vector<float>{ 1, 2, 2, 2, 3, 4, 4, 4 }));
	EXPECT_EQ(elements_of(animation->get("tracks/0/value_keys")), (Lines{ "real_t 1.5", "String visible", "bool true", "real_t 2", "String name", "String x" }));
	EXPECT_EQ(animation->get("tracks/0/loc_keys").get_type(), Variant::REAL_ARRAY);
	EXPECT_EQ(animation->get_value_frames_count(0), 2);

	// A new list replaces the whole list; an empty one leaves no keys.
	animation->set("tracks/0/loc_keys", real_array({ 5, 0, 0, 0, 6, 1, 1, 1 }));
	EXPECT_EQ(floats_of(animation->get("tracks/0/loc_keys")), (std::vector<float>{ 5, 0, 0, 0, 6, 1, 1, 1 }));
	// Two reals are less than one key, so the list ends up empty: it reads as NIL and its path
	// leaves the property list.
	animation->set("tracks/0/scale_keys", real_array({ 1, 2 }));
	EXPECT_EQ(animation->get("tracks/0/scale_keys").get_type(), Variant::NIL);
	EXPECT_EQ(property_paths(animation.ptr()), (Lines{ "track_names", "length", "loops", "tracks/0/name", "tracks/0/loc_keys", "tracks/0/rot_keys", "tracks/0/value_keys" }));

	animation->set("length", 3); // any number
	animation->set("loops", 1);
	animation->set("tracks/0/name", "spine");
	EXPECT_EQ(animation->get("length").get_type(), Variant::REAL);
	EXPECT_EQ(animation->get("length").get_real(), 3.0);
	EXPECT_EQ(animation->get("loops").get_type(), Variant::BOOL);
	EXPECT_TRUE(animation->get("loops").get_bool());
	EXPECT_EQ(utf8_of(animation->get("tracks/0/name").get_string()), "spine");
	EXPECT_TRUE(animation->has_track("spine"));
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(AnimationPropertiesTest, BadPathsAndValuesChangeNothing) {
	struct Case {
		const char *path;
		Variant value;
		Lines reports;
	};
	// Three outcomes: a bad index or wrong array type is reported, an unknown path is ignored
	// silently, and "length" takes a text as 0 after a report. The index is checked before the
	// value, so NIL for track 2 gives just the index report. track_names names the tracks at
	// creation; setting it later does nothing.
	const Case cases[] = {
		{ "tracks/5/name", "x", { BAD_INDEX } },
		{ "tracks/-1/loc_keys", real_array({ 0, 0, 0, 0 }), { BAD_INDEX } },
		{ "tracks/2/value_keys", Variant(), { BAD_INDEX } },
		{ "tracks/0/loc_keys", 7, { NOT_REALS } },
		{ "tracks/0/rot_keys", "0,0,0,0,1", { NOT_REALS } },
		{ "tracks/1/scale_keys", variant_array({ 0, 1, 1, 1 }), { NOT_REALS } },
		{ "tracks/0/value_keys", real_array({ 1, 2, 3 }), { NOT_VARIANTS } },
		{ "tracks/0/bogus", 1, {} },
		{ "tracks/0", "x", {} },
		{ "track_names", string_array({ "x", "y" }), {} },
		{ "nothing", 1, {} },
		{ "length", "long", { "Incompatible Types" } }, // read as 0, a length like any other
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		IRef<Animation> animation = make_animation({ "a", "b" });
		animation->add_location_key(0, 1, Vector3(1, 1, 1));
		animation->add_value_key(0, 1, "visible", true);
		animation->set_length(2);
		Lines before = property_state(animation.ptr());
		ReportRecorder recorder;
		animation->set(c.path, c.value);
		EXPECT_EQ(recorder.messages(), c.reports);
		// The one case that does change the object: the length goes from 2 to 0, so the states
		// differ.
		if (std::string(c.path) != "length") {
			EXPECT_EQ(property_state(animation.ptr()), before);
		}
	}
}

TEST_F(AnimationPropertiesTest, TrackPathsReadTheIndexAsTextToInt) {
	// The index is the integer part of the text: odd paths name a track
	// rather than fail, and never one outside the list.
	IRef<Animation> animation = make_animation({ "a", "b" });
	ReportRecorder recorder;
	// "x" reads as 0 and "1.9" as 1, so these rename the first and second track.
	animation->set("tracks/x/name", "first");
	animation->set("tracks/1.9/name", "second");
	EXPECT_EQ(utf8_of(animation->get_track_name(0)), "first");
	EXPECT_EQ(utf8_of(animation->get_track_name(1)), "second");
	// A number too large for an int must still end up outside the list. This gives the single
	// report below: an unknown name under a valid index, or an unknown path, reads as NIL quietly.
	EXPECT_EQ(animation->get("tracks/99999999999/name").get_type(), Variant::NIL);
	EXPECT_EQ(animation->get("tracks/0/bogus").get_type(), Variant::NIL);
	EXPECT_EQ(animation->get("bogus").get_type(), Variant::NIL);
	EXPECT_EQ(recorder.messages(), Lines{ BAD_INDEX });
}

TEST_F(AnimationPropertiesTest, ValueKeyElementsAreReadByTheVariantGetters) {
	IRef<Animation> animation = make_animation({ "t" });
	ReportRecorder recorder;
	// The type check covers the array, not its elements. "soon" read as a real gives offset 0 and
	// the report, the 5 becomes the name "5" without one, and the value keeps the type it came
	// with.
	animation->set("tracks/0/value_keys", variant_array({ "soon", 5, Vector3(1, 2, 3) }));
	EXPECT_EQ(recorder.messages(), Lines{ "Incompatible Types" });
	EXPECT_EQ(animation->get_value_offset(0, 0), 0.0f);
	Animation::Value value = animation->get_value_frame(0, 0);
	EXPECT_EQ(utf8_of(value.name), "5");
	EXPECT_EQ(value.value.get_type(), Variant::VECTOR3);
}

TEST_F(AnimationPropertiesTest, UnorderedAndNaNKeysGiveDefinedResults) {
	// Stored lists are taken as they are. Whatever their order, an
	// evaluation reads inside them and names only keys that exist; a time
	// that is not a number is refused before any search.
	const double nan = std::numeric_limits<double>::quiet_NaN();
	// Offsets that fall, NaN among the offsets, and NaN in a location beside a negative and a huge
	// offset. The setter neither sorts nor refuses them, so the search has to cope with a list its
	// order rule does not hold for.
	const std::initializer_list<double> lists[] = {
		{ 3, 1, 1, 1, 2, 2, 2, 2, 1, 3, 3, 3, 0, 4, 4, 4 },
		{ nan, 1, 1, 1, 1, 2, 2, 2, nan, 3, 3, 3 },
		{ 1, nan, nan, nan, -5, 1, 1, 1, 1e30, 2, 2, 2 },
	};
	for (const auto &reals : lists) {
		IRef<Animation> animation = make_animation({ "t" });
		animation->set_length(4);
		animation->set("tracks/0/loc_keys", real_array(reals));
		// The same offsets again as value keys: four reals make one location key, three elements
		// one value key. The third element is left unset.
		Variant values(Variant::VARIANT_ARRAY, int(reals.size() / 4) * 3);
		for (int i = 0; i < int(reals.size() / 4); i++) {
			values.array_set(i * 3, *(reals.begin() + i * 4));
			values.array_set(i * 3 + 1, "k");
		}
		animation->set("tracks/0/value_keys", values);
		int count = animation->get_value_frames_count(0);
		ReportRecorder recorder;
		for (float time : { 0.0f, 0.5f, 1.0f, 2.5f, 3.0f, 100.0f, std::numeric_limits<float>::quiet_NaN() }) {
			const bool refused = std::isnan(time);
			Animation::TrackState state;
			Error err = animation->get_track_state(0, time, state);
			EXPECT_TRUE(refused ? err == ERR_INVALID_PARAMETER : err == OK || err == ERR_BUG) << time;
			// The steps include one of no length, one longer than the whole animation (50 against
			// 4) and one running backwards.
			for (float delta : { 0.0f, 0.5f, 3.5f, 50.0f, -1.0f }) {
				Animation::ValueTrackState steps;
				EXPECT_EQ(animation->get_value_track_state(0, time, delta, steps), refused ? ERR_INVALID_PARAMETER : OK);
				if (!steps.has_frames)
					continue;
				// Whatever the order of the keys, the range is not empty and stays between -count
				// and count; negative indices count back from the end for a wrapped step.
				EXPECT_LT(steps.start_frame, steps.end_frame);
				EXPECT_GE(steps.start_frame, -count);
				EXPECT_LE(steps.end_frame, count);
			}
		}
	}
}

TEST_F(AnimationPropertiesTest, LengthHasARangeHintAndTheRestNone) {
	IRef<Animation> animation = make_animation({ "t" });
	IAPI::PropertyHint hint = animation->get_property_hint("length");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_RANGE);
	// The hint guides an editor and is not enforced: set_length takes 50000 without a report.
	EXPECT_EQ(utf8_of(hint.hint), "0,36000,0.001");
	EXPECT_EQ(utf8_of(hint.description), "Total time of animtion");
	EXPECT_EQ(hint.default_value.get_type(), Variant::NIL);
	for (const char *path : { "loops", "tracks/0/name", "track_names" }) {
		hint = animation->get_property_hint(path);
		EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_NONE) << path;
		EXPECT_EQ(utf8_of(hint.hint + hint.description), "") << path;
	}
}

TEST_F(AnimationPropertiesTest, MethodListNamesTheThreeCalls) {
	IRef<Animation> animation = make_animation();
	List<IAPI::MethodInfo> methods;
	animation->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 3);
	EXPECT_EQ(utf8_of(methods[0].name), "add_track");
	ASSERT_EQ(methods[0].parameters.size(), 1);
	EXPECT_EQ(methods[0].parameters[0].type, Variant::STRING);
	EXPECT_EQ(utf8_of(methods[0].parameters[0].name), "name");
	EXPECT_EQ(methods[0].parameters[0].hint.type, IAPI::PropertyHint::HINT_NONE);
	EXPECT_EQ(utf8_of(methods[1].name), "import");
	ASSERT_EQ(methods[1].parameters.size(), 1);
	EXPECT_EQ(utf8_of(methods[1].parameters[0].name), "path");
	EXPECT_EQ(methods[1].parameters[0].hint.type, IAPI::PropertyHint::HINT_FILE);
	// The filter is for choosing a file; the call itself hands other paths to the loaders too, as
	// the import of a ".anim" path shows.
	EXPECT_EQ(utf8_of(methods[1].parameters[0].hint.hint), "*.dae");
	EXPECT_EQ(utf8_of(methods[2].name), "clear");
	EXPECT_TRUE(methods[2].parameters.empty());
}

TEST_F(AnimationPropertiesTest, CallsAddTrackAndClear) {
	IRef<Animation> animation = make_animation();
	ChangeWatcher watcher;
	watcher.watch(animation.ptr());
	animation->add_track("direct");
	EXPECT_TRUE(watcher.changed.empty());

	List<Variant> params;
	params.push_back("called");
	EXPECT_EQ(animation->call("add_track", params).get_type(), Variant::NIL);
	EXPECT_EQ(animation->get_track_index("called"), 1);
	// Through call, add_track sends one signal with an empty path, which the direct method above
	// does not.
	EXPECT_EQ(watcher.changed, Lines{ "" });

	ReportRecorder recorder;
	EXPECT_EQ(animation->call("add_track", List<Variant>()).get_type(), Variant::NIL);
	EXPECT_EQ(animation->call("import", List<Variant>()).get_type(), Variant::NIL);
	EXPECT_EQ(animation->call("fly", params).get_type(), Variant::NIL);
	const char *no_param = "Condition ' p_params.size()<1 ' failed. returned: Variant()";
	// A missing parameter is reported and the call returns before any track is added. A method
	// name that is not known gives NIL without a report, so three calls make two reports.
	EXPECT_EQ(recorder.messages(), (Lines{ no_param, no_param }));
	EXPECT_EQ(animation->get_track_count(), 2);

	EXPECT_EQ(animation->call("clear", List<Variant>()).get_type(), Variant::NIL);
	EXPECT_EQ(animation->get_track_count(), 0);
	// The list was not emptied, so the single entry is still the one from add_track: clear sends
	// no signal even through call.
	EXPECT_EQ(watcher.changed, Lines{ "" });
}

TEST_F(AnimationPropertiesTest, ImportReplacesTheContentWithWhatTheLoaderGives) {
	TestAnimationLoader loader;
	AnimationLoader::add_loader(&loader);
	IRef<Animation> animation = make_animation({ "old", "older" });
	animation->add_location_key(1, 3, Vector3(7, 7, 7));
	animation->set_length(9);
	ChangeWatcher watcher;
	watcher.watch(animation.ptr());
	Lines before = property_state(animation.ptr());

	List<Variant> params;
	// The loader gives nothing for ".dae", and the old content survives, so the load has to finish
	// before the animation is cleared. A failed import sends no signal either.
	params.push_back(path("walk.dae"));
	ReportRecorder recorder;
	EXPECT_EQ(animation->call("import", params).get_type(), Variant::NIL);
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' anim.is_null() ' failed. returned: Variant()" });
	EXPECT_EQ(property_state(animation.ptr()), before);
	EXPECT_TRUE(watcher.changed.empty());
	recorder.clear();

	params[0] = path("walk.anim");
	EXPECT_EQ(animation->call("import", params).get_type(), Variant::NIL);
	EXPECT_TRUE(recorder.messages().empty());
	EXPECT_EQ(watcher.changed, Lines{ "" });
	IRef<Animation> want = loader.load_animation("x.anim", nullptr);
	EXPECT_EQ(property_state(animation.ptr()), property_state(want.ptr()));
	EXPECT_TRUE(animation->has_loop());
	EXPECT_EQ(animation->get_length(), 2.5f);
	EXPECT_FALSE(animation->has_track("old"));
	EXPECT_EQ(animation->get_track_index("head"), 1);
}

TEST_F(AnimationPropertiesTest, ImportOfItselfKeepsTheContent) {
	SameAnimationLoader loader;
	AnimationLoader::add_loader(&loader);
	IRef<Animation> animation = make_animation({ "hips", "head" });
	animation->add_location_key(0, 1, Vector3(1, 2, 3));
	animation->add_value_key(1, 0.5f, "visible", true);
	animation->set_length(2);
	Lines before = property_state(animation.ptr());
	// From here on the loader gives back the very object that imports. Clearing it before copying
	// would wipe the source as well, so import has to notice the case or copy first.
	loader.animation = animation;

	List<Variant> params;
	params.push_back("self.anim");
	ReportRecorder recorder;
	animation->call("import", params);
	loader.animation.unref();
	EXPECT_TRUE(recorder.messages().empty());
	EXPECT_EQ(property_state(animation.ptr()), before);
}

TEST_F(AnimationPropertiesTest, CreatorMakesTheNamedTracks) {
	Table<String, Variant> params;
	IRef<Animation> plain = Animation::IAPI_DEFAULT_INSTANCE_FUNC("Animation", params);
	ASSERT_FALSE(plain.is_null());
	EXPECT_EQ(plain->get_track_count(), 0);

	params.set("track_names", string_array({ "hips", "head" }));
	IRef<Animation> named = persist->instance_type("Animation", params);
	ASSERT_FALSE(named.is_null());
	EXPECT_EQ(named->get_track_count(), 2);
	EXPECT_EQ(named->get_track_index("head"), 1);

	struct Case {
		Variant names;
		Lines reports;
	};
	// A wrong type is refused before any track is made. With the right type, add_track refuses the
	// repeated or empty name and reports it, then the creator reports its own failure, so two
	// texts appear in that order. "hips" alone as a string is not taken for a list of one.
	const Case cases[] = {
		{ 3, { "Condition ' v.get_type()!=Variant::STRING_ARRAY ' failed. returned: IRef<IAPI>()" } },
		{ "hips", { "Condition ' v.get_type()!=Variant::STRING_ARRAY ' failed. returned: IRef<IAPI>()" } },
		{ string_array({ "hips", "head", "hips" }),
				{ "Condition ' (tracks[i]->name==p_name) ' failed. returned: -1", "Condition ' err ' failed. returned: IRef<IAPI>()" } },
		{ string_array({ "hips", "" }), { "Condition ' p_name==\"\" ' failed. returned: -1", "Condition ' err ' failed. returned: IRef<IAPI>()" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(utf8_of(c.names.get_string()));
		params.set("track_names", c.names);
		ReportRecorder recorder;
		// The half-built animation goes with the creator's handle: the
		// registry's end finds nothing left alive.
		EXPECT_TRUE(persist->instance_type("Animation", params).is_null());
		EXPECT_EQ(recorder.messages(), c.reports);
	}
}

TEST_F(AnimationPropertiesTest, StoredAndLoadedThroughTheObjectDatabase) {
	IAPI_DB_File *files = open_db();
	// The object the value key will refer to is saved first, so it has an ID the stored animation
	// can name.
	IAPIRef target = make_data({ { "hue", 3 } });
	ASSERT_EQ(persist->save("lamp", target), OK);

	IRef<Animation> animation = make_animation({ "hips", "lamp" });
	animation->add_location_key(0, 0, Vector3(0, 1, 0));
	animation->add_location_key(0, 1.5f, Vector3(0, 2, 0));
	animation->add_rotation_key(0, 0.5f, Quat(Vector3(1, 0, 0), 0.3f));
	animation->add_scale_key(1, 0.25f, Vector3(2, 2, 2));
	animation->add_value_key(1, 0.75f, "target", IObjRef(target));
	animation->add_value_key(1, 1.0f, "visible", true);
	animation->set_length(1.5f);
	animation->set_loop(true);
	Lines state = property_state(animation.ptr());

	testing::internal::CaptureStdout();
	ASSERT_EQ(persist->save("walk", animation), OK);
	testing::internal::GetCapturedStdout();
	ObjID id = animation->get_ID();
	ASSERT_NE(id, OBJ_INVALID_ID);
	// The test's handle goes before loading, so load has to build a new animation from the stored
	// data instead of handing back a live one.
	animation.unref();

	Table<String, Variant> params;
	// The track names are kept apart as creation parameters, because the tracks must exist before
	// paths such as "tracks/0/loc_keys" can be set: an index outside the list is refused.
	ASSERT_EQ(files->get_creation_params(id, params), OK);
	ASSERT_TRUE(params.has("track_names"));
	EXPECT_EQ(elements_of(params.get("track_names")), (Lines{ "String hips", "String lamp" }));

	IRef<Animation> loaded = persist->load(id);
	ASSERT_FALSE(loaded.is_null());
	EXPECT_EQ(property_state(loaded.ptr()), state);
	IObjRef value = loaded->get_value_frame(1, 0).value.get_IOBJ();
	EXPECT_EQ(IAPIRef(value)->get_ID(), target->get_ID());
	// A shared type: the stored animation is live once.
	IRef<Animation> again = persist->load(id);
	EXPECT_EQ(again.ptr(), loaded.ptr());

	// Without tracks nothing is a creation parameter, and the plain
	// creator brings it back.
	IRef<Animation> empty = make_animation();
	empty->set_length(4);
	testing::internal::CaptureStdout();
	ASSERT_EQ(persist->save("idle", empty), OK);
	testing::internal::GetCapturedStdout();
	ObjID empty_id = empty->get_ID();
	empty.unref();
	// Emptied first, or the names of the other animation could pass for this one's.
	params.clear();
	ASSERT_EQ(files->get_creation_params(empty_id, params), OK);
	EXPECT_TRUE(params.empty());
	IRef<Animation> empty_loaded = persist->load(empty_id);
	ASSERT_FALSE(empty_loaded.is_null());
	EXPECT_EQ(empty_loaded->get_length(), 4.0f);
	EXPECT_EQ(empty_loaded->get_track_count(), 0);
}
