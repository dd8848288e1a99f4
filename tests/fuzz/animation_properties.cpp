// Stored animations and animation sets: what an object file or a database
// row holds for them, read the way a load reads it. The creation block goes
// to the type's creator, the property block through deserialize to the
// property setters; then the object is evaluated and stored again.
//
// Input: as stored_object_input.h reads it; an even first byte chooses
// "Animation", an odd one "AnimationSet".
//
// Promises checked beyond "no crash":
// - every listed property has a value;
// - a track evaluation gives OK or ERR_BUG, and the value keys a step
//   passed are a non-empty range that names only keys of the track;
// - whatever loaded is stored and loaded again unchanged, unless its track
//   names cannot be creation parameters (a name set twice or set empty
//   through the properties: the creator refuses those) or a value key
//   holds an object (objects of other types need not list their
//   properties in the same order when made again);
// - nothing is left in the pools.
#include <algorithm>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "animation/animation_set.h"
#include "fileio/iapi_data.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stored_object_input.h"
#include "types/iapi/iapi_persist.h"

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	// Never destroyed, like the pools: objects of one input may outlive the
	// next only by a fault, which the pool balance catches.
	IAPI_Persist *persist = pool_new(IAPI_Persist(nullptr));
	persist->register_type("IAPIData", IAPIData::instance_func);
	persist->register_type("Animation", Animation::IAPI_DEFAULT_INSTANCE_FUNC, true);
	persist->register_type("AnimationSet", AnimationSet::instance_func, true);
	return 0;
}

// As the object database loads it: the creator, then the stored properties.
static IAPIRef load(const uint8_t *p_data, size_t p_size) {
	return restore_stored(p_data, p_size, "Animation", "AnimationSet");
}

// The property state, sorted: the blend times of a set list in the order
// they were set in.
static std::vector<std::string> state_of(IAPIRef p_obj) {
	std::vector<std::string> state = property_state(p_obj);
	std::sort(state.begin(), state.end());
	return state;
}

static void evaluate(Animation *p_animation) {
	const float times[] = { 0, 0.01f, 0.5f, 1, 2.5f, 1000 };
	const float deltas[] = { 0, 0.1f, 1, 5000, -1 };
	for (int i = 0; i < p_animation->get_track_count(); i++) {
		int count = p_animation->get_value_frames_count(i);
		for (float time : times) {
			Animation::TrackState state;
			Error err = p_animation->get_track_state(i, time, state);
			FUZZ_CHECK(err == OK || err == ERR_BUG);
			for (float delta : deltas) {
				Animation::ValueTrackState steps;
				FUZZ_CHECK(p_animation->get_value_track_state(i, time, delta, steps) == OK);
				if (!steps.has_frames)
					continue;
				FUZZ_CHECK(steps.start_frame < steps.end_frame);
				FUZZ_CHECK(steps.start_frame >= -count && steps.end_frame <= count);
			}
		}
	}
}

static bool holds_object(const Variant &p_value) {
	if (p_value.get_type() == Variant::IOBJ)
		return true;
	if (p_value.get_type() != Variant::VARIANT_ARRAY)
		return false;
	for (int i = 0; i < p_value.size(); i++) {
		if (holds_object(p_value.array_get(i)))
			return true;
	}
	return false;
}

// Whether storing and loading again must give the same animation.
static bool is_stable(Animation *p_animation) {
	std::vector<std::string> names;
	for (int i = 0; i < p_animation->get_track_count(); i++) {
		names.push_back(p_animation->get_track_name(i).utf8().get_data());
		for (int k = 0; k < p_animation->get_value_frames_count(i); k++) {
			if (holds_object(p_animation->get_value_frame(i, k).value))
				return false;
		}
	}
	std::sort(names.begin(), names.end());
	bool empty = !names.empty() && names.front().empty();
	return !empty && std::adjacent_find(names.begin(), names.end()) == names.end();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	IAPIRef obj = load(p_data, p_size);
	if (obj.is_null())
		return 0;
	bool is_set = p_data[0] & 1;
	std::vector<std::string> state = state_of(obj);

	bool stable = true;
	if (!is_set) {
		IRef<Animation> animation = obj;
		FUZZ_CHECK(!animation.is_null());
		evaluate(animation.ptr());
		stable = is_stable(animation.ptr());
	} else {
		IRef<AnimationSet> set = obj;
		FUZZ_CHECK(!set.is_null());
		List<String> names;
		set->get_animation_list(&names);
		for (const List<String>::Iterator *I = names.begin(); I; I = I->next()) {
			IRef<Animation> member = set->get_animation(I->get());
			FUZZ_CHECK(!member.is_null());
			evaluate(member.ptr());
			stable = stable && is_stable(member.ptr());
		}
	}

	if (stable) {
		std::string stored = stored_input(p_data[0], obj);
		IAPIRef again = load(reinterpret_cast<const uint8_t *>(stored.data()), stored.size());
		FUZZ_CHECK(!again.is_null());
		FUZZ_CHECK(state_of(again) == state);
	}
	return 0;
}
