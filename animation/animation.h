// Animation: the keyframe animation resource. Scenes play it, the COLLADA
// importer and the animation format loaders make it, and it travels as
// IRef<Animation> handles.
//
// For now it is only the object: type name "Animation", created empty (no
// tracks, length 0), with no properties. The tracks, keys, length, loop
// flag and their evaluation come with the rest of the scene graph.
#pragma once

#include "types/iapi/iapi.h"

class Animation : public IAPI {
public:
	static String get_type_static();

	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// No properties yet: set ignores every path and get answers NIL.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;

	Animation() {}
	~Animation() override;
};
