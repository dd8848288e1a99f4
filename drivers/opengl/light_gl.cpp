/*
 * Stores a light's values and exposes them as named properties for saving and editing; nothing
 * here calls GL. set() and get() translate between property paths and the fields, and
 * get_property_list() names the same paths with their types. A new property therefore has to be
 * added to all three, under the same spelling.
 */
#include "drivers/opengl/light_gl.h"

#include "types/math/finite.h"

void Light_GL::set_matrix(const Matrix4 &p_matrix) {
	// A refused matrix leaves the previous one in place.
	FAIL_IF(!is_finite(p_matrix));
	matrix = p_matrix;
}

void Light_GL::set_range(float p_range) {
	FAIL_IF(!is_finite(p_range));
	range = p_range;
}

void Light_GL::set(String p_path, const Variant &p_value) {
	if (p_path == "matrix") {
		set_matrix(p_value.get_matrix4());
	} else if (p_path == "mode") {
		int value = p_value.get_int();
		// A stored mode outside 0 to 2 is dropped and the current one kept: 3 on a new light
		// leaves it directional.
		if (value >= MODE_DIRECTIONAL && value <= MODE_POINT)
			mode = value;
	} else if (p_path == "color/ambient") {
		ambient = p_value.get_color();
	} else if (p_path == "color/diffuse") {
		diffuse = p_value.get_color();
	} else if (p_path == "color/specular") {
		specular = p_value.get_color();
	} else if (p_path == "spot_angle") {
		spot_angle = float(p_value.get_real());
	} else if (p_path == "range") {
		// Goes through the setter so that a stored range gets the same finite check as one set
		// from code.
		set_range(float(p_value.get_real()));
	} else if (p_path == "attenuation") {
		attenuation = float(p_value.get_real());
	} else if (p_path == "cast_shadows") {
		// Read as a number, so any nonzero value turns shadows on.
		cast_shadows = p_value.get_real() != 0.0;
	}
}

// Each value comes back in the type that get_property_list() declares for it, the floats widened
// to double. Unlike set(), an unknown path is reported here, and the answer is an empty Variant.
Variant Light_GL::get(String p_path) {
	if (p_path == "matrix")
		return Variant(matrix);
	if (p_path == "mode")
		return Variant(mode);
	if (p_path == "color/ambient")
		return Variant(ambient);
	if (p_path == "color/diffuse")
		return Variant(diffuse);
	if (p_path == "color/specular")
		return Variant(specular);
	if (p_path == "spot_angle")
		return Variant(double(spot_angle));
	if (p_path == "range")
		return Variant(double(range));
	if (p_path == "attenuation")
		return Variant(double(attenuation));
	if (p_path == "cast_shadows")
		return Variant(cast_shadows);
	FAIL_ALWAYS_V(Variant());
}

void Light_GL::get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::MATRIX4, "matrix"));
	p_list->push_back(PropertyInfo(Variant::INT, "mode"));
	p_list->push_back(PropertyInfo(Variant::COLOR, "color/ambient"));
	p_list->push_back(PropertyInfo(Variant::COLOR, "color/diffuse"));
	p_list->push_back(PropertyInfo(Variant::COLOR, "color/specular"));
	p_list->push_back(PropertyInfo(Variant::REAL, "spot_angle"));
	p_list->push_back(PropertyInfo(Variant::REAL, "range"));
	p_list->push_back(PropertyInfo(Variant::REAL, "attenuation"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "cast_shadows"));
}

IAPI::PropertyHint Light_GL::get_property_hint(String p_path) {
	// The labels keep their stored order although MODE_SPOT is 1 and
	// MODE_POINT 2: editors and saved scenes know them this way.
	if (p_path == "mode")
		return PropertyHint(PropertyHint::HINT_ENUM, "Directional,Point,Spot");
	// The limits are only a hint: neither set() nor set_spot_angle() clamps, so an angle of 120
	// would be stored as given.
	if (p_path == "spot_angle")
		return PropertyHint(PropertyHint::HINT_RANGE, "0,90,0.01");
	if (p_path == "attenuation")
		return PropertyHint(PropertyHint::HINT_RANGE, "0,1,0.001");
	return PropertyHint();
}

// Both arguments are ignored, so either registered name yields the same default light, whose
// stored properties are applied separately.
IAPIRef Light_GL::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	IRef<Light_GL> light;
	light.create();
	return light;
}
