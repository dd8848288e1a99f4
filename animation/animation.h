// Animation: the keyframe animation resource. Scenes play it, the COLLADA
// importer and the animation format loaders make it, and it travels as
// IRef<Animation> handles (a shared persistent type: one live object per
// stored id).
//
// It holds named tracks; each track has three transform key lists
// (location, rotation, scale) and a list of value keys, each naming a
// property of the animated node and the value it gets at that moment. The
// animation also has a length and a loop flag, which the player reads and
// nothing here does.
//
// Evaluation:
//   get_track_state        the interpolated transform of a track at a time
//   get_value_track_state  the value keys one playback step passed over
// Both are binary searches over contiguous key arrays and allocate nothing:
// the player calls them for every track at every step.
//
// Invariants: the add_ operations keep every key list in ascending offset
// order, offsets >= 0. Lists set through the property interface are stored
// as received (stored files are trusted for order); the searches on such a
// list still only ever read inside it. Tracks are separate blocks, so a
// track's address stays when tracks are added; they are only appended or
// all removed. Used from the main thread only.
#pragma once

#include "types/iapi/iapi.h"
#include "types/math/quat.h"
#include "types/math/vector3.h"
#include "types/vector.h"

class Animation : public IAPI {
public:
	// What a value key assigns: the animated node's property `name` gets `value`.
	struct Value {
		String name;
		Variant value;
	};

	// Offsets are seconds from the start of the animation.
	struct LocationKey {
		float offset = 0;
		Vector3 value;
	};
	typedef LocationKey ScaleKey;
	struct RotationKey {
		float offset = 0;
		Quat value;
	};
	struct ValueKey {
		float offset = 0;
		Value value;
	};

	// A track's transform at one time; a component whose list is empty keeps
	// its value and has its flag cleared.
	struct TrackState {
		Vector3 location;
		Quat rotation;
		Vector3 scale;
		bool has_location = false;
		bool has_rotation = false;
		bool has_scale = false;
	};

	// The value keys a step passed: start_frame .. end_frame - 1, in playing
	// order. A negative frame i stands for i + the number of value keys: after
	// a step that wrapped past the end, the keys at the end of the list come
	// first. The frames mean something only when has_frames is set.
	struct ValueTrackState {
		bool has_frames = false;
		int start_frame = 0;
		int end_frame = 0;
	};

private:
	struct Track {
		String name; // unique and non-empty when made by add_track
		Vector<LocationKey> loc_keys;
		Vector<RotationKey> rot_keys;
		Vector<ScaleKey> scale_keys;
		Vector<ValueKey> value_keys;
	};

	bool loop = false;
	float length = 0; // seconds
	Vector<Track *> tracks; // owned

	// Name -> index of the first track with that name. Stored animations
	// can hold many tracks, and add_track checks every name, so finding a
	// name must not walk the tracks. Renames through the property interface
	// and "import" only mark it stale; the next lookup rebuilds it.
	mutable Table<String, int> track_index;
	mutable bool track_index_stale = false;

	// -1 when no track has the name.
	int find_track(const String &p_name) const;
	// False when the index could not be built (the pool refused).
	bool rebuild_track_index() const;
	// Frees every track; the list and the index become empty.
	void free_tracks();
	// The tracks become p_tracks, whose blocks this animation now owns; the
	// old ones are freed. False (nothing changed) when the pool refuses.
	bool replace_tracks(const Vector<Track *> &p_tracks);
	// A new block holding a deep copy of p_from; null when the pool refuses.
	static Track *copy_track(const Track &p_from);

	// The body of the "import" call; NIL whatever happens.
	Variant import_from(const String &p_path);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// The creator of the registered type "Animation" (scripts see it under
	// this name): a new animation, with one track per name when the
	// creation parameters hold "track_names". Null when "track_names" is not
	// a STRING_ARRAY or one of its names is refused by add_track.
	static IAPIRef IAPI_DEFAULT_INSTANCE_FUNC(const String &p_type, const Table<String, Variant> &p_params);

	// Paths: "track_names" (creation parameter, read only), "length",
	// "loops", and "tracks/<index>/<item>" with the items "name",
	// "loc_keys", "rot_keys", "scale_keys" (offset and components per key,
	// flattened into a REAL_ARRAY) and "value_keys" (offset, name, value per
	// key in a VARIANT_ARRAY). A key list set here replaces the whole list.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;
	PropertyHint get_property_hint(String p_path) override;
	// "add_track"(name), "import"(path), "clear"(). Always answers NIL.
	Variant call(String p_method, const List<Variant> &p_params) override;
	void get_method_list(List<MethodInfo> *p_list) override;

	// The new track's index; -1 (reported) for an empty or a taken name.
	int add_track(String p_name);
	bool has_track(String p_name) const;
	int get_track_count() const;
	// "" (reported) for a bad index.
	String get_track_name(int p_track) const;
	// The first track with the name; -1 without a report when none has it.
	int get_track_index(String p_name) const;

	// Put a key in its place by offset, replacing the key at the same
	// offset. A negative offset, one that is not a number, or a bad track is
	// reported and changes nothing.
	void add_location_key(int p_track, float p_offset, const Vector3 &p_location);
	void add_rotation_key(int p_track, float p_offset, const Quat &p_rotation);
	void add_scale_key(int p_track, float p_offset, const Vector3 &p_scale);
	// The index the key now has, -1 (reported) for a negative offset, one
	// that is not a number, or a bad track. At a taken offset, p_replace
	// overwrites that key; otherwise the new key goes just after it
	// (offset + 0.00001, or further on when that is taken too).
	int add_value_key(int p_track, float p_offset, const String &p_name, const Variant &p_value, bool p_replace = false);
	void remove_value_key(int p_track, int p_key);
	// -1 (reported) for a bad track.
	int get_value_frames_count(int p_track) const;
	// An empty Value (reported) for a bad track or frame.
	Value get_value_frame(int p_track, int p_frame) const;
	// -1.0 (reported) for a bad track or frame.
	float get_value_offset(int p_track, int p_frame) const;

	// The value keys passed by the playback step that ends at p_time and
	// lasted p_delta: from p_time - p_delta (included) to just before
	// p_time. A negative start means the step wrapped past the end, so the
	// keys from length + (p_time - p_delta) to the end come first.
	// ERR_INVALID_PARAMETER (reported) for a negative time, a time or a
	// delta that is not a number, or a bad track.
	Error get_value_track_state(int p_track, float p_time, float p_delta, ValueTrackState &r_state) const;
	// The track's transform at p_time: each component interpolated between
	// the keys around the time (location and scale linearly, rotation by
	// slerp), held at the first and last key outside them.
	// ERR_INVALID_PARAMETER (reported) for a negative time, one that is not
	// a number, or a bad track; ERR_BUG (reported) when the two keys around
	// the time share an offset, with the components before it already
	// written.
	Error get_track_state(int p_track, float p_time, TrackState &r_state) const;

	void set_loop(bool p_loop);
	bool has_loop() const;
	// A negative length, or one that is not a finite number, is reported and
	// changes nothing.
	void set_length(float p_length);
	float get_length() const;

	// Frees every track; length 0, loop off. Emits nothing.
	void clear();

	Animation() {}
	~Animation() override;
};
