// AnimationSet: animations gathered under names, and the cross-fade times
// between them. The animation player plays the animations of one set by
// name and, when one follows another, asks the set how long to blend.
//
// Blend times are keyed "source:target"; either name may be "*" for any
// animation, so a set can give one default for every change ("*:*"),
// defaults per target ("*:run") or per source ("walk:*"), and exact pairs.
//
// Invariants: an animation name is non-empty and holds none of ".", "/",
// ":" (it is a piece of the property paths and of the blend keys), and its
// reference is never null. A blend time is finite and >= 0, and each of
// its names was "*" or a name in the set when it was stored; removing an
// animation keeps the blend times that name it.
//
// Stored through its properties: "set/<name>" (the animation as an object
// reference, stored as an object of its own) and "blend/<source>:<target>".
// The list gives every "set/" entry before the "blend/" ones, so loading
// finds the names a blend key needs already in the set.
#pragma once

#include "animation/animation.h"
#include "types/iapi/iapi.h"
#include "types/table.h"

class AnimationSet : public IAPI {
	Table<String, IRef<Animation>> animation_set;
	Table<String, float> blend_time; // seconds, by "source:target"

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// The creator of the registered type "AnimationSet": a new, empty set;
	// the type name and the parameters are not used.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	// The animations in name order, then the blend times.
	void get_property_list(List<PropertyInfo> *p_list) override;
	PropertyHint get_property_hint(String p_path) override;
	// "add_animation"(name, object), "add_blend_time"(from, to, time); with
	// too few parameters a call does nothing. Always answers NIL.
	Variant call(String p_method, const List<Variant> &p_params) override;
	void get_method_list(List<MethodInfo> *p_list) override;

	// Stores or replaces the animation of the name and emits
	// property_changed_signal(""); a bad name or a null animation is
	// reported and changes nothing.
	void add_animation(String p_name, IRef<Animation> p_animation);
	// Null (reported) when the name is not in the set.
	IRef<Animation> get_animation(String p_name) const;
	void remove_animation(String p_name);
	// Empties p_list, then fills it with every name, ascending.
	void get_animation_list(List<String> *p_list) const;

	// Stores or replaces the time of the change; a negative time, one that
	// is not a finite number, or a name that is neither "*" nor in the set,
	// is reported and stores nothing.
	void add_blend_time(String p_anim_from, String p_anim_to, float p_time);
	// The time of the first key present among from:to, *:to, from:* and
	// *:*; 0 when none is.
	float get_blend_time(String p_anim_from, String p_anim_to) const;
	// Removes exactly the key from:to and emits property_changed_signal("").
	void clear_blend_time(String p_anim_from, String p_anim_to);

	// Empties both tables. Emits nothing.
	void clear();

	AnimationSet() {}
	~AnimationSet() override;
};
