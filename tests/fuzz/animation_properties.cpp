// Stored animations and animation sets: what an object file or a database
// row holds for them, read the way a load reads it. The creation block goes
// to the type's creator, the property block through deserialize to the
// property setters; then the object is evaluated and stored again.
//
// Input: one byte choosing the type (even: "Animation", odd:
// "AnimationSet"), a u32 length, that many bytes of creation block, and the
// rest as the property block.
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
#include "fileio/deserializer_buffer.h"
#include "fileio/iapi_data.h"
#include "fileio/serializer_array.h"
#include "tests/fuzz/fuzz_support.h"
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

// A stored object: the creation block and the property block, as bytes.
struct Stored {
	std::string creation;
	std::string properties;
};

static std::string bytes_of(const SerializerArray &p_writer) {
	DVector<Uint8> array = p_writer.get_array();
	std::string bytes(size_t(array.size()), '\0');
	array.lock();
	if (array.data())
		std::copy(array.data(), array.data() + array.size(), bytes.begin());
	array.unlock();
	return bytes;
}

static Stored store(IAPIRef p_obj) {
	SerializerArray creation, properties;
	p_obj->serialize_creation_params(&creation);
	p_obj->serialize(&properties, IAPI::PropertyInfo::USAGE_SERIALIZE);
	return { bytes_of(creation), bytes_of(properties) };
}

static IAPIRef load(const String &p_type, const Stored &p_stored) {
	Table<String, Variant> params;
	if (!p_stored.creation.empty()) {
		DeserializerBuffer reader(reinterpret_cast<const Uint8 *>(p_stored.creation.data()), int(p_stored.creation.size()));
		IAPI::deserialize_creation_params(&reader, params);
	}
	IAPIRef obj = IAPI_Persist::get_singleton()->instance_type(p_type, params);
	if (obj.is_null() || p_stored.properties.empty())
		return obj;
	DeserializerBuffer reader(reinterpret_cast<const Uint8 *>(p_stored.properties.data()), int(p_stored.properties.size()));
	obj->deserialize(&reader);
	return obj;
}

// "path=<byte form>" of every listed property, sorted: two objects that
// hold the same give the same lines (the blend times of a set list in the
// order they were set in, hence the sort).
static std::vector<std::string> state_of(IAPIRef p_obj) {
	List<IAPI::PropertyInfo> list;
	p_obj->get_property_list(&list);
	std::vector<std::string> state;
	for (const List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next()) {
		Variant value = p_obj->get(I->get().path);
		FUZZ_CHECK(value.get_type() != Variant::NIL);
		SerializerArray writer;
		writer.add_variant(value);
		state.push_back(std::string(I->get().path.utf8().get_data()) + "=" + bytes_of(writer));
	}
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
	InputReader input(p_data, p_size);
	bool is_set = input.get_u8() & 1;
	uint32_t creation_size = input.get_u32();
	Stored stored;
	stored.creation = input.get_bytes(creation_size);
	stored.properties = input.get_rest();
	String type = is_set ? "AnimationSet" : "Animation";

	IAPIRef obj = load(type, stored);
	if (obj.is_null())
		return 0;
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
		IAPIRef again = load(type, store(obj));
		FUZZ_CHECK(!again.is_null());
		FUZZ_CHECK(state_of(again) == state);
	}
	return 0;
}
