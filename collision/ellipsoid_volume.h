// EllipsoidVolume: an ellipsoid with its semi-axes along the local X, Y and
// Z axes. Its support point is a cheap one: the unit local axis scaled by the
// semi-axes, which lies on the surface but is the true farthest point only
// when the semi-axes are equal. The separators are tuned to that point, so
// it stays as it is.
#pragma once

#include "collision/volume.h"

class EllipsoidVolume : public Volume {
	Vector3 radius; // the semi-axes along local X, Y, Z

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// "radius" (VECTOR3, a creation parameter).
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;

	int get_volume_type() override;
	// From the support points along the axis and against it; the axis is
	// not normalized.
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) override;
	// One point; nothing at all with p_max below 1.
	void get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) override;
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) override;
	Vector3 get_local_inertia(real_t p_mass) override;
	Rect3 compute_AABB(const Matrix4 &p_transform) override;
	Vector3 get_center(const Matrix4 &p_transform) override;

	const Vector3 &get_radius() const { return radius; }

	// The creator of "EllipsoidVolume": needs "radius", a VECTOR3.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	EllipsoidVolume();
	// Radii that are not all finite numbers above 0 are reported and
	// (1, 1, 1) taken.
	explicit EllipsoidVolume(const Vector3 &p_radius);
};
