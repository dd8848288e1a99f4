// SphereVolume: a ball of `radius` around the local origin. Its radius is a
// creation parameter: the reflective set ignores every path, and only
// set_radius changes the shape after construction.
#pragma once

#include "collision/volume.h"

class SphereVolume : public Volume {
	real_t radius; // above 0 and finite: the constructor takes 1 for any other, set_radius keeps what it has

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// "radius" (REAL, a creation parameter).
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;

	int get_volume_type() override;
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) override;
	// One point, origin + axis x radius; nothing at all with p_max below 1.
	void get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) override;
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) override;
	Vector3 get_local_inertia(real_t p_mass) override;
	Rect3 compute_AABB(const Matrix4 &p_transform) override;
	Vector3 get_center(const Matrix4 &p_transform) override;

	real_t get_radius() const { return radius; }
	// A radius of 0 or below, or not a finite number, is reported and the
	// radius kept.
	void set_radius(real_t p_radius);

	// The creator of "SphereVolume": needs "radius", a REAL above 0.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	// A radius that is not a finite number, or of 0 or below, is reported
	// and 1 taken.
	explicit SphereVolume(real_t p_radius);
};
