// Light_GL: the OpenGL driver's light, a plain holder of values that the
// rasterizer turns into GL light state when the lights are set.
//
// A light is stored under its class name; the renderer registers the
// persistent type "Light" and also "Light_GL" with instance_func, so stored
// lights come back either way.
#pragma once

#include "render/light.h"

class Light_GL : public Light {
public:
	Matrix4 matrix; // placement, always finite; a directional light shines along its +y axis
	Sint32 mode = MODE_DIRECTIONAL; // set_mode stores any value, the "mode" property only 0 to 2
	Color ambient = Color(20, 20, 20, 255);
	Color diffuse = Color(50, 50, 50, 255);
	Color specular = Color(0, 0, 0, 255);
	float spot_angle = 45.0f; // degrees
	float range = 1.0f; // world units, always finite
	float attenuation = 0.5f;
	bool cast_shadows = false;
	// The rasterizer's light assignment only: the stamp of the last light
	// table the light was part of, and whether it already holds a GL slot.
	Sint32 stamp = -1;
	bool assigned = false;

	static String get_type_static() { return "Light_GL"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || Light::is_type(p_type); }

	// Unknown paths are ignored without a report.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;
	PropertyHint get_property_hint(String p_path) override;

	// A matrix or range that is not finite is refused with one report: it
	// would make the light's eye-space direction, or the box add_light
	// reaches, not a number, and what the light falls on would be lit wrong
	// at every draw without a word.
	void set_matrix(const Matrix4 &p_matrix) override;
	Matrix4 get_matrix() const override { return matrix; }
	void set_mode(int p_mode) override { mode = p_mode; }
	int get_mode() const override { return mode; }
	void set_ambient(const Color &p_color) override { ambient = p_color; }
	void set_diffuse(const Color &p_color) override { diffuse = p_color; }
	void set_specular(const Color &p_color) override { specular = p_color; }
	Color get_ambient() const override { return ambient; }
	Color get_diffuse() const override { return diffuse; }
	Color get_specular() const override { return specular; }
	void set_spot_angle(float p_degrees) override { spot_angle = p_degrees; }
	float get_spot_angle() const override { return spot_angle; }
	void set_range(float p_range) override;
	float get_range() const override { return range; }
	void set_attenuation(float p_attenuation) override { attenuation = p_attenuation; }
	float get_attenuation() const override { return attenuation; }
	void set_cast_shadows(bool p_cast) override { cast_shadows = p_cast; }
	bool get_cast_shadows() const override { return cast_shadows; }

	// The instance function of the persistent types "Light" and "Light_GL":
	// a default light; there are no creation parameters.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);
};
