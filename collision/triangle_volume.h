// TriangleVolume: one triangle, through which the concave separator presents
// a mesh's faces one at a time to the convex separators. It is never stored:
// it has no property and no creator.
//
// Its box is the triangle's own, in local space: compute_AABB does not apply
// the transform, since its one user hands it world-space faces under the
// identity.
#pragma once

#include "collision/volume.h"

class TriangleVolume : public Volume {
	Face3 face; // local space; all corners (0, 0, 0) at first

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// No properties: set ignores everything, get gives NIL.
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

	const Face3 &get_face() const { return face; }
	void set_face(const Face3 &p_face) { face = p_face; }

	TriangleVolume() {}
};
