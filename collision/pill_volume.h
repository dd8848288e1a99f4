// PillVolume: a capsule, every point within `radius` of the core segment from
// (0, -height/2, 0) to (0, height/2, 0); its axis is local Y.
//
// Its queries keep their historical forms, which the separators are tuned
// to: the interval of project_range is measured along the normalized axis
// (unlike the sphere's and the ellipsoid's), the box has a margin of 0.2 on
// every side, and the inertia is that of a solid box of the margin box's
// size.
#pragma once

#include "collision/volume.h"

class PillVolume : public Volume {
	real_t height; // length of the core segment
	real_t radius;

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// "radius" and "height" (REAL, creation parameters).
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;

	int get_volume_type() override;
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) override;
	// The side segment (2 points) when p_max allows and the axis is within
	// 0.02 of perpendicular to the pill's axis, else one point on a cap; an
	// axis exactly perpendicular picks the lower cap. Nothing at all with
	// p_max below 1.
	void get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) override;
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) override;
	Vector3 get_local_inertia(real_t p_mass) override;
	Rect3 compute_AABB(const Matrix4 &p_transform) override;
	Vector3 get_center(const Matrix4 &p_transform) override;

	real_t get_height() const { return height; }
	real_t get_radius() const { return radius; }

	// The creator of "PillVolume": needs "radius" and "height", both REAL;
	// their signs are the constructor's to check.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	// A height or radius that is not a finite number, a height below 0 or a
	// radius of 0 or below is reported and both taken as 1.
	PillVolume(real_t p_height, real_t p_radius);
};
