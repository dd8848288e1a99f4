// PlaneVolume: an infinite plane, the floor of a world. It has no support
// feature and no extent a separator could use: its projections are [0, 0],
// its support count 0 and its box spans the whole world, whatever the
// placement. Separators that meet it work from `plane` itself.
#pragma once

#include "collision/volume.h"

class PlaneVolume : public Volume {
	Plane plane; // local space, its normal of unit length; the default is the floor y = 0

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// "plane" (PLANE, a creation parameter).
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;

	int get_volume_type() override;
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) override;
	void get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) override;
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) override;
	Vector3 get_local_inertia(real_t p_mass) override;
	Rect3 compute_AABB(const Matrix4 &p_transform) override;
	Vector3 get_center(const Matrix4 &p_transform) override;

	const Plane &get_plane() const { return plane; }
	// The plane is kept with a unit normal: one of another length is
	// normalized (normal and d divided by its length, the same plane). A
	// plane that is not finite, or whose normal is zero, is reported and the
	// old one kept.
	void set_plane(const Plane &p_plane);

	// The creator of "PlaneVolume": needs "plane", a PLANE.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	PlaneVolume();
	explicit PlaneVolume(const Plane &p_plane);
};
