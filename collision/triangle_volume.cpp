/*
 * Answers the volume queries for a single triangle, mostly by passing them to the stored Face3.
 * Projection and support give the face the placement to apply, while the centre is the face's
 * median point carried through the placement here. A segment is never reported as hit, and the
 * inertia is the same whatever the mass.
 */
#include "collision/triangle_volume.h"

String TriangleVolume::get_type_static() {
	return "TriangleVolume";
}

String TriangleVolume::get_type() const {
	return get_type_static();
}

// Tries its own name first, then lets Volume try its name and the base's.
bool TriangleVolume::is_type(const String &p_type) const {
	return p_type == get_type_static() || Volume::is_type(p_type);
}

void TriangleVolume::set(String p_path, const Variant &p_value) {
}

Variant TriangleVolume::get(String p_path) {
	return Variant();
}

void TriangleVolume::get_property_list(List<PropertyInfo> *p_list) {
}

int TriangleVolume::get_volume_type() {
	return TRIANGLE;
}

void TriangleVolume::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) {
	face.project_range(p_axis, p_transform, r_min, r_max);
}

void TriangleVolume::get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) {
	face.get_support(p_axis, p_transform, p_points, p_count, p_max);
}

bool TriangleVolume::intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) {
	return false;
}

Vector3 TriangleVolume::get_local_inertia(real_t p_mass) {
	return Vector3(1, 1, 1);
}

Rect3 TriangleVolume::compute_AABB(const Matrix4 &p_transform) {
	return face.get_aabb();
}

Vector3 TriangleVolume::get_center(const Matrix4 &p_transform) {
	return p_transform.transform_copy(face.get_median_point());
}
