/*
 * Keeps a table of animation handles by name and a second table of blend times, keyed by the two
 * names joined with a colon, where "*" stands for any animation. The property paths and the
 * scripted calls both end in add_animation and add_blend_time, so stored data and scripts pass the
 * same checks. A blend time is accepted only when each of its ends is "*" or a name already in the
 * set, so animations have to be added before the times that mention them.
 */
#include "animation/animation_set.h"

#include "types/iapi/iobj.h"

#include <cmath>

static const char *SET_PATH_PREFIX = "set/";
static const char *BLEND_PATH_PREFIX = "blend/";

// The set and get paths split this key again at ":", which works because add_animation refuses
// names that contain one. The order matters: "walk:run" and "run:walk" are separate entries.
static String blend_key(const String &p_anim_from, const String &p_anim_to) {
	return p_anim_from + ":" + p_anim_to;
}

/* Animations */

// The name check below is spelled as users see it reported; its && and ||
// read as intended (an empty name is refused just before), so the
// compiler's advice on grouping them is not taken.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
void AnimationSet::add_animation(String p_name, IRef<Animation> p_animation) {
	FAIL_IF(p_name=="");
	// "/" separates the parts of a property path and ":" the two ends of a blend key: an animation
	// stored as "a/b" would be read back from "set/a/b" as just "a".
	FAIL_IF(p_name!="" && p_name.find(".")!=-1 || p_name.find("/")!=-1 || p_name.find(":")!=-1);
	FAIL_IF(p_animation.is_null());

	// Handles on shared objects change hands under the object model's lock.
	IObjOwner *owner = IObjOwner::get_singleton();
	if (owner)
		owner->lock();
	// A name already in the set gets the new animation in place of its old one; blend times stored
	// under that name go on applying.
	animation_set.set(p_name, p_animation);
	if (owner)
		owner->unlock();
	// Sent after the unlock, so whatever answers the signal does not run under the owner's lock.
	call_changed_signal("");
}
#pragma GCC diagnostic pop

IRef<Animation> AnimationSet::get_animation(String p_name) const {
	FAIL_IF_V(!animation_set.has(p_name), IRef<Animation>());
	return animation_set.get(p_name);
}

void AnimationSet::remove_animation(String p_name) {
	FAIL_IF(!animation_set.has(p_name));
	animation_set.erase(p_name);
}

void AnimationSet::get_animation_list(List<String> *p_list) const {
	// Whatever the caller's list held is dropped, and sorting makes the result independent of the
	// table's own order.
	p_list->clear();
	for (const String *name = animation_set.next(nullptr); name; name = animation_set.next(name))
		p_list->push_back(*name);
	p_list->sort();
}

/* Blend times */

void AnimationSet::add_blend_time(String p_anim_from, String p_anim_to, float p_time) {
	FAIL_IF(p_time<0);
	// Not a number, or endless: the fade would never end, and the animation
	// it leads to would never show.
	FAIL_IF(!std::isfinite(p_time));
	FAIL_IF((p_anim_from != "*" && !animation_set.has(p_anim_from)) || (p_anim_to != "*" && !animation_set.has(p_anim_to)));
	blend_time.set(blend_key(p_anim_from, p_anim_to), p_time);
}

float AnimationSet::get_blend_time(String p_anim_from, String p_anim_to) const {
	// From most to least specific, with a match on the target ahead of one on the source: given
	// "*:run" = 0.2 and "walk:*" = 0.5, going from walk to run takes 0.2.
	const String keys[] = {
		blend_key(p_anim_from, p_anim_to),
		blend_key("*", p_anim_to),
		blend_key(p_anim_from, "*"),
		blend_key("*", "*"),
	};
	for (const String &key : keys) {
		const float *time = blend_time.getptr(key);
		// Tests for the entry, not its value: a stored "walk:run" = 0 ends the search and hides a
		// "*:*" of 0.3.
		if (time)
			return *time;
	}
	return 0;
}

void AnimationSet::clear_blend_time(String p_anim_from, String p_anim_to) {
	String key = blend_key(p_anim_from, p_anim_to);
	// Exact entries only: with just "*:run" stored, clearing walk to run is reported and removes
	// nothing.
	FAIL_IF(!blend_time.has(key));
	blend_time.erase(key);
	call_changed_signal("");
}

void AnimationSet::clear() {
	blend_time.clear();
	animation_set.clear();
}

/* Properties */

void AnimationSet::set(String p_path, const Variant &p_value) {
	if (p_path.left(4) == SET_PATH_PREFIX) {
		// A value that is not an Animation gives a null handle (reported by
		// the cast), which add_animation refuses.
		IRef<Animation> animation = p_value.get_IOBJ();
		add_animation(p_path.get_slice("/", 1), animation);
	} else if (p_path.left(5) == "blend") {
		FAIL_IF(p_value.get_type()!=Variant::REAL && p_value.get_type()!=Variant::INT);
		// "blend/walk:run" gives the key "walk:run", then the ends "walk" and "run".
		String key = p_path.get_slice("/", 1);
		add_blend_time(key.get_slice(":", 0), key.get_slice(":", 1), float(p_value.get_real()));
	}
}

Variant AnimationSet::get(String p_path) {
	if (p_path.left(4) == SET_PATH_PREFIX) {
		String anim = p_path.get_slice("/", 1);
		FAIL_IF_V(!animation_set.has(anim), Variant());
		return Variant(IObjRef(animation_set.get(anim)));
	}
	if (p_path.left(5) == "blend") {
		String key = p_path.get_slice("/", 1);
		String str = blend_key(key.get_slice(":", 0), key.get_slice(":", 1));
		// Unlike get_blend_time, this does not fall back to the "*" entries, so a property reads
		// back just what was stored under its own path.
		FAIL_IF_V(!blend_time.has(str), Variant());
		return Variant(blend_time.get(str));
	}
	return Variant();
}

void AnimationSet::get_property_list(List<PropertyInfo> *p_list) {
	List<String> names;
	get_animation_list(&names);
	// Animations are listed ahead of blend times, so setting the properties in this order meets
	// the name check in add_blend_time.
	for (const List<String>::Iterator *name = names.begin(); name; name = name->next())
		p_list->push_back(PropertyInfo(Variant::IOBJ, SET_PATH_PREFIX + name->get(), PropertyInfo::USAGE_DEFAULT));
	for (const String *key = blend_time.next(nullptr); key; key = blend_time.next(key))
		p_list->push_back(PropertyInfo(Variant::REAL, BLEND_PATH_PREFIX + *key, PropertyInfo::USAGE_DEFAULT));
}

IAPI::PropertyHint AnimationSet::get_property_hint(String p_path) {
	if (p_path.left(4) == SET_PATH_PREFIX)
		return PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Animation");
	return PropertyHint();
}

/* Calls */

void AnimationSet::get_method_list(List<MethodInfo> *p_list) {
	MethodInfo add_animation_method("add_animation");
	add_animation_method.parameters.push_back(MethodInfo::ParamInfo(Variant::STRING, "name"));
	add_animation_method.parameters.push_back(MethodInfo::ParamInfo(Variant::IOBJ, "object", PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Animation")));
	p_list->push_back(add_animation_method);

	MethodInfo add_blend_time_method("add_blend_time");
	add_blend_time_method.parameters.push_back(MethodInfo::ParamInfo(Variant::STRING, "anim_from"));
	add_blend_time_method.parameters.push_back(MethodInfo::ParamInfo(Variant::STRING, "anim_to"));
	// The range is only a hint for editors; add_blend_time has no upper limit and would store 20.
	add_blend_time_method.parameters.push_back(MethodInfo::ParamInfo(Variant::REAL, "blend_time", PropertyHint(PropertyHint::HINT_RANGE, "0,16,0.01", Variant(0.0))));
	p_list->push_back(add_blend_time_method);
}

Variant AnimationSet::call(String p_method, const List<Variant> &p_params) {
	if (p_method == "add_animation") {
		// Too few parameters are ignored without a report, while a null animation is reported.
		if (p_params.size() < 2)
			return Variant();
		IRef<Animation> anim = p_params[1].get_IOBJ();
		FAIL_IF_V(anim.is_null(), Variant());
		add_animation(p_params[0].get_string(), anim);
	} else if (p_method == "add_blend_time") {
		if (p_params.size() < 3)
			return Variant();
		add_blend_time(p_params[0].get_string(), p_params[1].get_string(), float(p_params[2].get_number_checked()));
	}
	return Variant();
}

/* Type */

String AnimationSet::get_type_static() {
	return "AnimationSet";
}

String AnimationSet::get_type() const {
	return get_type_static();
}

bool AnimationSet::is_type(const String &p_type) const {
	return p_type == get_type_static() || IAPI::is_type(p_type);
}

// Both arguments are ignored: the new set starts empty and is filled through its properties or
// calls.
IAPIRef AnimationSet::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	AnimationSet *obj = pool_new(AnimationSet);
	IAPIRef ref(obj);
	if (obj && ref.is_null())
		pool_delete(obj); // no slot took it: it is nobody else's
	return ref;
}

AnimationSet::~AnimationSet() {
	blend_time.clear();
	animation_set.clear();
}
