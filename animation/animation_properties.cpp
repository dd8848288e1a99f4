// The reflective face of Animation: its creator, the property paths the
// object database stores it through, and the calls scripts and editors make.
//
// Loading runs the creator with "track_names" first, so every track exists
// under its index before the stored "tracks/<index>/..." paths are set.
#include "animation/animation.h"

#include "fileio/animation_loader.h"

/* Key lists as flat arrays */

// A location or scale key is 4 reals: offset, x, y, z. A rotation key is 5:
// offset, x, y, z, w. A value key is 3 elements: offset, property name, value.
static int elements_per_key(const Animation::LocationKey &) {
	return 4;
}

static int elements_per_key(const Animation::RotationKey &) {
	return 5;
}

static int elements_per_key(const Animation::ValueKey &) {
	return 3;
}

static void read_key(Animation::LocationKey &r_key, const double *p_reals) {
	r_key.offset = float(p_reals[0]);
	r_key.value = Vector3(real_t(p_reals[1]), real_t(p_reals[2]), real_t(p_reals[3]));
}

static void read_key(Animation::RotationKey &r_key, const double *p_reals) {
	r_key.offset = float(p_reals[0]);
	r_key.value = Quat(real_t(p_reals[1]), real_t(p_reals[2]), real_t(p_reals[3]), real_t(p_reals[4]));
}

// Through the Variant getters: an offset that is not a number reports and
// reads as 0, and any value is taken as it is.
static void read_key(Animation::ValueKey &r_key, const Variant *p_elements) {
	r_key.offset = float(p_elements[0].get_real());
	r_key.value.name = p_elements[1].get_string();
	r_key.value.value = p_elements[2];
}

static void write_key(const Animation::LocationKey &p_key, double *r_reals) {
	r_reals[0] = p_key.offset;
	r_reals[1] = p_key.value.x;
	r_reals[2] = p_key.value.y;
	r_reals[3] = p_key.value.z;
}

static void write_key(const Animation::RotationKey &p_key, double *r_reals) {
	r_reals[0] = p_key.offset;
	r_reals[1] = p_key.value.x;
	r_reals[2] = p_key.value.y;
	r_reals[3] = p_key.value.z;
	r_reals[4] = p_key.value.w;
}

static void write_key(const Animation::ValueKey &p_key, Variant *r_elements) {
	r_elements[0] = Variant(p_key.offset);
	r_elements[1] = Variant(p_key.value.name);
	r_elements[2] = p_key.value.value;
}

// The whole list becomes the keys of the array; elements past the last
// whole key are ignored. The list is resized only once the array could be
// locked, so a refusal of the pools leaves it as it was.
template <class K, class E>
static void set_keys(Vector<K> &r_keys, const DVector<E> &p_elements) {
	const int width = elements_per_key(K());
	int count = p_elements.size() / width;
	p_elements.lock();
	const E *from = p_elements.data();
	if ((from || count == 0) && r_keys.resize(count) == OK) {
		for (int i = 0; i < count; i++)
			read_key(r_keys[i], from + i * width);
	}
	p_elements.unlock();
}

// Empty for an empty list (or when the pools refuse).
template <class E, class K>
static DVector<E> get_keys(const Vector<K> &p_keys) {
	const int width = elements_per_key(K());
	int count = p_keys.size();
	DVector<E> elements;
	if (count == 0 || elements.resize(count * width) != OK)
		return DVector<E>();
	elements.write_lock();
	E *to = elements.data();
	for (int i = 0; to && i < count; i++)
		write_key(p_keys[i], to + i * width);
	elements.unlock();
	return to ? elements : DVector<E>();
}

// NIL for an empty list, which is not listed either.
static Variant array_value(const DVector<double> &p_reals) {
	Variant v;
	if (p_reals.size())
		v.set_real_array(p_reals);
	return v;
}

static Variant array_value(const DVector<Variant> &p_elements) {
	Variant v;
	if (p_elements.size())
		v.set_variant_array(p_elements);
	return v;
}

/* Paths */

static const char *TRACK_PATH_PREFIX = "tracks/";

static bool is_track_path(const String &p_path) {
	return p_path.left(7) == TRACK_PATH_PREFIX;
}

static String track_path(int p_track, const char *p_item) {
	return TRACK_PATH_PREFIX + String::num(p_track) + "/" + p_item;
}

void Animation::set(String p_path, const Variant &p_value) {
	if (p_path == "length") {
		set_length(float(p_value.get_number_checked()));
		return;
	}
	if (p_path == "loops") {
		set_loop(p_value.get_bool());
		return;
	}
	if (!is_track_path(p_path))
		return; // "track_names" among them: it only travels to the creator

	int idx = p_path.get_slice("/", 1).to_int();
	FAIL_INDEX(idx, tracks.size());
	Track &t = *tracks[idx];
	String item = p_path.get_slice("/", 2);
	if (item == "name") {
		String name = p_value.get_string();
		if (name != t.name) {
			t.name = name;
			track_index_stale = true;
		}
	} else if (item == "loc_keys" || item == "rot_keys" || item == "scale_keys") {
		FAIL_IF(p_value.get_type()!=Variant::REAL_ARRAY);
		if (item == "loc_keys")
			set_keys(t.loc_keys, p_value.get_real_array());
		else if (item == "rot_keys")
			set_keys(t.rot_keys, p_value.get_real_array());
		else
			set_keys(t.scale_keys, p_value.get_real_array());
	} else if (item == "value_keys") {
		FAIL_IF(p_value.get_type()!=Variant::VARIANT_ARRAY);
		set_keys(t.value_keys, p_value.get_variant_array());
	}
}

Variant Animation::get(String p_path) {
	if (p_path == "track_names") {
		DVector<String> names;
		if (tracks.size() == 0 || names.resize(tracks.size()) != OK)
			return Variant();
		for (int i = 0; i < tracks.size(); i++)
			names.set(i, tracks[i]->name);
		Variant v;
		v.set_string_array(names);
		return v;
	}
	if (p_path == "length")
		return Variant(length);
	if (p_path == "loops")
		return Variant(loop);
	if (!is_track_path(p_path))
		return Variant();

	int idx = p_path.get_slice("/", 1).to_int();
	FAIL_INDEX_V(idx, tracks.size(), Variant());
	const Track &t = *tracks[idx];
	String item = p_path.get_slice("/", 2);
	if (item == "name")
		return Variant(t.name);
	if (item == "loc_keys")
		return array_value(get_keys<double>(t.loc_keys));
	if (item == "rot_keys")
		return array_value(get_keys<double>(t.rot_keys));
	if (item == "scale_keys")
		return array_value(get_keys<double>(t.scale_keys));
	if (item == "value_keys")
		return array_value(get_keys<Variant>(t.value_keys));
	return Variant();
}

void Animation::get_property_list(List<PropertyInfo> *p_list) {
	if (tracks.size() > 0)
		p_list->push_back(PropertyInfo(Variant::STRING_ARRAY, "track_names", PropertyInfo::USAGE_CREATION_PARAM));
	p_list->push_back(PropertyInfo(Variant::REAL, "length", PropertyInfo::USAGE_DEFAULT));
	p_list->push_back(PropertyInfo(Variant::BOOL, "loops", PropertyInfo::USAGE_DEFAULT));
	for (int i = 0; i < tracks.size(); i++) {
		const Track &t = *tracks[i];
		p_list->push_back(PropertyInfo(Variant::STRING, track_path(i, "name"), PropertyInfo::USAGE_DEFAULT));
		if (t.loc_keys.size())
			p_list->push_back(PropertyInfo(Variant::REAL_ARRAY, track_path(i, "loc_keys"), PropertyInfo::USAGE_DEFAULT));
		if (t.rot_keys.size())
			p_list->push_back(PropertyInfo(Variant::REAL_ARRAY, track_path(i, "rot_keys"), PropertyInfo::USAGE_DEFAULT));
		if (t.scale_keys.size())
			p_list->push_back(PropertyInfo(Variant::REAL_ARRAY, track_path(i, "scale_keys"), PropertyInfo::USAGE_DEFAULT));
		if (t.value_keys.size())
			p_list->push_back(PropertyInfo(Variant::VARIANT_ARRAY, track_path(i, "value_keys"), PropertyInfo::USAGE_DEFAULT));
	}
}

IAPI::PropertyHint Animation::get_property_hint(String p_path) {
	if (p_path == "length")
		return PropertyHint(PropertyHint::HINT_RANGE, "0,36000,0.001", Variant(), "Total time of animtion");
	return PropertyHint();
}

/* Calls */

void Animation::get_method_list(List<MethodInfo> *p_list) {
	MethodInfo add_track_method("add_track");
	add_track_method.parameters.push_back(MethodInfo::ParamInfo(Variant::STRING, "name"));
	p_list->push_back(add_track_method);

	MethodInfo import_method("import");
	import_method.parameters.push_back(MethodInfo::ParamInfo(Variant::STRING, "path", PropertyHint(PropertyHint::HINT_FILE, "*.dae")));
	p_list->push_back(import_method);

	p_list->push_back(MethodInfo("clear"));
}

Variant Animation::call(String p_method, const List<Variant> &p_params) {
	if (p_method == "clear") {
		clear();
	} else if (p_method == "add_track") {
		FAIL_IF_V(p_params.size()<1, Variant());
		add_track(p_params[0].get_string());
		call_changed_signal("");
	} else if (p_method == "import") {
		FAIL_IF_V(p_params.size()<1, Variant());
		return import_from(p_params[0].get_string());
	}
	return Variant();
}

Variant Animation::import_from(const String &p_path) {
	IRef<Animation> anim = AnimationLoader::load_animation(p_path);
	FAIL_IF_V(anim.is_null(), Variant());
	const Animation *src = anim.ptr();
	FAIL_IF_V(!src, Variant());

	// The copies are made before anything here changes: the loader may hand
	// back this very animation (a shared one, loaded by its stored path),
	// and a refusal of the pool must leave the animation as it was.
	Vector<Track *> copies;
	bool copied = copies.resize(src->tracks.size()) == OK;
	int made = 0;
	for (; copied && made < src->tracks.size(); made++) {
		copies[made] = copy_track(*src->tracks[made]);
		copied = copies[made] != nullptr;
	}
	if (!copied || !replace_tracks(copies)) {
		for (int i = 0; i < made; i++) {
			if (copies[i])
				pool_delete(copies[i]);
		}
		FAIL_ALWAYS_V(Variant());
	}
	loop = src->loop;
	length = src->length;
	call_changed_signal("");
	return Variant();
}

/* Creator */

IAPIRef Animation::IAPI_DEFAULT_INSTANCE_FUNC(const String &p_type, const Table<String, Variant> &p_params) {
	const Variant *names = p_params.getptr("track_names");
	if (names) {
		const Variant &v = *names;
		FAIL_IF_V(v.get_type()!=Variant::STRING_ARRAY, IRef<IAPI>());
	}

	Animation *obj = pool_new(Animation);
	IRef<Animation> anim(obj);
	if (obj && anim.is_null())
		pool_delete(obj); // no slot took it: it is nobody else's
	if (anim.is_null())
		return IAPIRef();

	if (names) {
		// One report per failed name, then the half-built animation goes
		// with its last handle, here.
		DVector<String> list = names->get_string_array();
		for (int i = 0; i < list.size(); i++) {
			bool err = anim->add_track(list.get(i)) < 0;
			FAIL_IF_V(err, IRef<IAPI>());
		}
	}
	return anim;
}
