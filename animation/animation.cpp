#include "animation/animation.h"

#include "types/math/finite.h"

#include <cmath>

/* Key searches */

// Lists of up to this many keys are searched from the front: on lists this
// short the halving search costs more in mispredicted branches than it
// saves in comparisons.
static const int SHORT_KEY_LIST = 8;

// The index of the last key whose offset is <= p_time; -1 when p_time lies
// before the first key, -2 for an empty list. An exact hit sets *r_exact.
// On a list that is not in order (set through the properties) the answer is
// some index of the list, never outside it. The time is a float where the
// caller's is (the evaluation of every track at every step) and a double
// where a step's bounds need more.
//
// Where several keys share an offset, the halving search (stop at the first
// key found equal) decides which of them an exact hit lands on, and that
// decides whether an evaluation meets two keys in one place; the walk from
// the front of a short list leaves every exact hit to it.
template <class K, class T>
static inline int find_key(const Vector<K> &p_keys, T p_time, bool *r_exact = nullptr) {
	if (r_exact)
		*r_exact = false;
	int count = p_keys.size();
	if (count == 0)
		return -2;
	const K *keys = p_keys.ptr();
	if (count <= SHORT_KEY_LIST) {
		int last = -1;
		while (last + 1 < count && keys[last + 1].offset <= p_time)
			last++;
		if (last < 0 || !(keys[last].offset == p_time))
			return last;
	}

	int lo = 0, hi = count - 1, mid = 0;
	while (lo <= hi) {
		mid = (lo + hi) / 2;
		if (keys[mid].offset == p_time) {
			if (r_exact)
				*r_exact = true;
			return mid;
		}
		if (p_time < keys[mid].offset)
			hi = mid - 1;
		else
			lo = mid + 1;
	}
	return p_time < keys[mid].offset ? mid - 1 : mid;
}

// The index of the first key whose offset is >= p_time (p_inclusive) or
// > p_time, in 0 .. count; count when there is none.
template <class K>
static int first_key_from(const Vector<K> &p_keys, double p_time, bool p_inclusive) {
	int count = p_keys.size();
	if (count == 0)
		return 0;
	const K *keys = p_keys.ptr();
	int lo = 0, hi = count; // the answer lies in lo .. hi
	while (lo < hi) {
		int mid = lo + (hi - lo) / 2;
		bool before = p_inclusive ? keys[mid].offset < p_time : keys[mid].offset <= p_time;
		if (before)
			lo = mid + 1;
		else
			hi = mid;
	}
	return lo;
}

// Puts a key with p_value at p_offset into its place and returns its index,
// -1 when the list cannot grow (reported). A key already at p_offset is
// overwritten when p_replace is set; otherwise the new key moves on by
// 0.00001 s until its offset is free. Where that step is below the float's
// resolution (offsets from 256 s on) it moves on by one float instead, and
// at an offset nothing can follow (infinity) it goes right after the key
// it met: each pass moves strictly forward, so the walk always ends.
template <class K, class V>
static int insert_key(Vector<K> &p_keys, float p_offset, const V &p_value, bool p_replace) {
	K key;
	key.value = p_value;
	while (true) {
		bool exact;
		int idx = find_key(p_keys, p_offset, &exact);
		key.offset = p_offset;
		if (idx == -2)
			return p_keys.push_back(key) ? -1 : 0;
		if (!exact)
			return p_keys.insert(idx + 1, key) == OK ? idx + 1 : -1;
		if (p_replace) {
			p_keys[idx] = key;
			return idx;
		}
		float next = p_offset + 0.00001;
		if (!(next > p_offset))
			next = std::nextafter(p_offset, INFINITY);
		if (!(next > p_offset))
			return p_keys.insert(idx + 1, key) == OK ? idx + 1 : -1;
		p_offset = next;
	}
}

/* Evaluation */

static Vector3 interpolate(const Vector3 &p_a, const Vector3 &p_b, float p_t) {
	return Vector3::lerp(p_a, p_b, p_t);
}

static Quat interpolate(const Quat &p_a, const Quat &p_b, float p_t) {
	Quat q;
	q.slerp(p_a, p_b, p_t);
	return q;
}

// One component of a track state. Its value and flag are written only when
// the result is OK.
template <class K, class V>
static inline Error sample_keys(const Vector<K> &p_keys, float p_time, V &r_value, bool &r_has) {
	int c = find_key(p_keys, p_time);
	if (c == -2) {
		r_has = false;
		return OK;
	}
	int count = p_keys.size();
	const K *keys = p_keys.ptr();
	if (c == -1) {
		r_value = keys[0].value;
	} else if (c == count - 1) {
		r_value = keys[c].value;
	} else {
		const K &a = keys[c];
		const K &b = keys[c + 1];
		FAIL_IF_V(a.offset==b.offset, ERR_BUG);
		float t = (p_time - a.offset) / (b.offset - a.offset);
		r_value = interpolate(a.value, b.value, t);
	}
	r_has = true;
	return OK;
}

// A time that is not a number passes the "< 0" test and compares with no
// key: the searches would still land on one (the first or the last, by the
// length of the list) and answer as if the time were real.
Error Animation::get_track_state(int p_track, float p_time, TrackState &r_state) const {
	FAIL_IF_V(p_time<0, ERR_INVALID_PARAMETER);
	FAIL_IF_V(std::isnan(p_time), ERR_INVALID_PARAMETER);
	FAIL_INDEX_V(p_track, tracks.size(), ERR_INVALID_PARAMETER);
	const Track &t = *tracks.ptr()[p_track];
	Error err = sample_keys(t.loc_keys, p_time, r_state.location, r_state.has_location);
	if (err == OK)
		err = sample_keys(t.rot_keys, p_time, r_state.rotation, r_state.has_rotation);
	if (err == OK)
		err = sample_keys(t.scale_keys, p_time, r_state.scale, r_state.has_scale);
	return err;
}

Error Animation::get_value_track_state(int p_track, float p_time, float p_delta, ValueTrackState &r_state) const {
	FAIL_IF_V(p_time<0, ERR_INVALID_PARAMETER);
	// One unordered compare for both: this runs for every track every step.
	FAIL_IF_V(std::isnan(p_time) || std::isnan(p_delta), ERR_INVALID_PARAMETER);
	FAIL_INDEX_V(p_track, tracks.size(), ERR_INVALID_PARAMETER);
	r_state.has_frames = false;
	const Vector<ValueKey> &keys = tracks[p_track]->value_keys;
	int count = keys.size();
	if (count == 0)
		return OK;

	// In double: at long times a float cannot hold time - 0.000001 apart
	// from time, and a key right at the end of one step would then be
	// passed again by the next.
	double prev = double(p_time) - double(p_delta);
	double end = double(p_time) - 0.000001;
	int from, to; // the keys from .. to - 1 were passed

	if (prev < 0) {
		// Wrapped: the tail of the list from length + prev, then its head.
		from = first_key_from(keys, length + prev, true) - count;
		to = first_key_from(keys, end, false);
	} else {
		int start = find_key(keys, prev);
		int last = find_key(keys, end);
		if (start < 0)
			start = 0;
		if (last < 0)
			last = 0;
		if (start == last) {
			// One key in question: it was passed when it lies in the step.
			float offset = keys[start].offset;
			if (offset < prev || offset > end)
				return OK;
			from = start;
			to = start + 1;
		} else {
			from = first_key_from(keys, prev, true);
			to = first_key_from(keys, end, false);
		}
	}
	if (to <= from)
		return OK;
	r_state.has_frames = true;
	r_state.start_frame = from;
	r_state.end_frame = to;
	return OK;
}

/* Tracks */

int Animation::find_track(const String &p_name) const {
	if (track_index_stale && !rebuild_track_index()) {
		// No index to be had: the slow way, with the same answer.
		for (int i = 0; i < tracks.size(); i++) {
			if (tracks[i]->name == p_name)
				return i;
		}
		return -1;
	}
	const int *found = track_index.getptr(p_name);
	return found ? *found : -1;
}

bool Animation::rebuild_track_index() const {
	track_index.clear();
	for (int i = 0; i < tracks.size(); i++) {
		const String &name = tracks[i]->name;
		if (track_index.has(name))
			continue; // the first track of a name is the one found
		track_index.set(name, i);
		if (!track_index.has(name))
			return false;
	}
	track_index_stale = false;
	return true;
}

int Animation::add_track(String p_name) {
	FAIL_IF_V(p_name=="", -1);
	int i = find_track(p_name);
	if (i >= 0)
		FAIL_IF_V((tracks[i]->name==p_name), -1);

	Track *track = pool_new(Track);
	FAIL_IF_V(!track, -1);
	track->name = p_name;
	if (tracks.push_back(track)) {
		pool_delete(track);
		return -1;
	}
	int index = tracks.size() - 1;
	if (!track_index_stale) {
		track_index.set(p_name, index);
		if (!track_index.has(p_name))
			track_index_stale = true;
	}
	return index;
}

bool Animation::has_track(String p_name) const {
	return find_track(p_name) >= 0;
}

int Animation::get_track_count() const {
	return tracks.size();
}

String Animation::get_track_name(int p_track) const {
	FAIL_INDEX_V(p_track, tracks.size(), "");
	return tracks[p_track]->name;
}

int Animation::get_track_index(String p_name) const {
	return find_track(p_name);
}

void Animation::free_tracks() {
	for (int i = 0; i < tracks.size(); i++)
		pool_delete(tracks[i]);
	tracks.resize(0);
	track_index.clear();
	track_index_stale = false;
}

bool Animation::replace_tracks(const Vector<Track *> &p_tracks) {
	// Both copies of the pointer list are made before anything is freed, so
	// a refusal of the pool leaves the animation as it was.
	Vector<Track *> old = tracks;
	if (old.size() != tracks.size())
		return false;
	tracks = p_tracks;
	if (tracks.size() != p_tracks.size())
		return false;
	for (int i = 0; i < old.size(); i++)
		pool_delete(old[i]);
	track_index_stale = true;
	return true;
}

Animation::Track *Animation::copy_track(const Track &p_from) {
	Track *track = pool_new(Track);
	if (!track)
		return nullptr;
	track->name = p_from.name;
	track->loc_keys = p_from.loc_keys;
	track->rot_keys = p_from.rot_keys;
	track->scale_keys = p_from.scale_keys;
	track->value_keys = p_from.value_keys;
	if (track->loc_keys.size() != p_from.loc_keys.size() || track->rot_keys.size() != p_from.rot_keys.size() ||
			track->scale_keys.size() != p_from.scale_keys.size() || track->value_keys.size() != p_from.value_keys.size()) {
		pool_delete(track);
		return nullptr;
	}
	return track;
}

/* Keys */

// An offset that is not a number passes the "< 0" test, but compares with no
// key: put in a list, it would break the order every search relies on.
void Animation::add_location_key(int p_track, float p_offset, const Vector3 &p_location) {
	FAIL_IF(p_offset<0);
	FAIL_IF(std::isnan(p_offset));
	FAIL_INDEX(p_track, tracks.size());
	// A key that is not finite would be refused by the node it moves, at
	// every frame that plays it: it is refused once, here.
	FAIL_IF(!is_finite(p_location));
	insert_key(tracks[p_track]->loc_keys, p_offset, p_location, true);
}

void Animation::add_rotation_key(int p_track, float p_offset, const Quat &p_rotation) {
	FAIL_IF(p_offset<0);
	FAIL_IF(std::isnan(p_offset));
	FAIL_INDEX(p_track, tracks.size());
	FAIL_IF(!is_finite(p_rotation));
	insert_key(tracks[p_track]->rot_keys, p_offset, p_rotation, true);
}

void Animation::add_scale_key(int p_track, float p_offset, const Vector3 &p_scale) {
	FAIL_IF(p_offset<0);
	FAIL_IF(std::isnan(p_offset));
	FAIL_INDEX(p_track, tracks.size());
	FAIL_IF(!is_finite(p_scale));
	insert_key(tracks[p_track]->scale_keys, p_offset, p_scale, true);
}

int Animation::add_value_key(int p_track, float p_offset, const String &p_name, const Variant &p_value, bool p_replace) {
	FAIL_IF_V(p_offset < 0, -1);
	FAIL_IF_V(std::isnan(p_offset), -1);
	FAIL_INDEX_V(p_track, tracks.size(), -1);
	Value value;
	value.name = p_name;
	value.value = p_value;
	return insert_key(tracks[p_track]->value_keys, p_offset, value, p_replace);
}

void Animation::remove_value_key(int p_track, int p_key) {
	FAIL_INDEX(p_track, tracks.size());
	Track &t = *tracks[p_track];
	FAIL_INDEX(p_key, t.value_keys.size());
	t.value_keys.remove(p_key);
}

int Animation::get_value_frames_count(int p_track) const {
	FAIL_INDEX_V(p_track, tracks.size(), -1);
	return tracks[p_track]->value_keys.size();
}

Animation::Value Animation::get_value_frame(int p_track, int p_frame) const {
	FAIL_INDEX_V(p_track, tracks.size(), Value());
	const Track &t = *tracks[p_track];
	FAIL_INDEX_V(p_frame, t.value_keys.size(), Value());
	return t.value_keys[p_frame].value;
}

float Animation::get_value_offset(int p_track, int p_frame) const {
	FAIL_INDEX_V(p_track, tracks.size(), -1.0);
	const Track &t = *tracks[p_track];
	FAIL_INDEX_V(p_frame, t.value_keys.size(), -1.0);
	return t.value_keys[p_frame].offset;
}

/* Length and loop */

void Animation::set_loop(bool p_loop) {
	loop = p_loop;
}

bool Animation::has_loop() const {
	return loop;
}

void Animation::set_length(float p_length) {
	FAIL_IF(p_length<0);
	// Not a number, or endless: an animation that would never end.
	FAIL_IF(!std::isfinite(p_length));
	length = p_length;
}

float Animation::get_length() const {
	return length;
}

void Animation::clear() {
	free_tracks();
	length = 0;
	loop = false;
}

/* Type */

String Animation::get_type_static() {
	return "Animation";
}

String Animation::get_type() const {
	return get_type_static();
}

bool Animation::is_type(const String &p_type) const {
	return p_type == get_type_static() || IAPI::is_type(p_type);
}

Animation::~Animation() {
	free_tracks();
}
