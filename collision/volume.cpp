/*
 * Supplies the defaults a volume inherits when it does not override them, and the helpers that
 * volumes share for first handles, box inertia and projected intervals.
 */
#include "collision/volume.h"

String Volume::get_type_static() {
	return "Volume";
}

String Volume::get_type() const {
	return get_type_static();
}

bool Volume::is_type(const String &p_type) const {
	return p_type == get_type_static() || IAPI::is_type(p_type);
}

bool Volume::is_concave() {
	return false;
}

void Volume::intersect_AABB_with_faces(const Matrix4 &p_transform, const Rect3 &p_box, Method2<const Face3 &, const Vector3 &> p_callback) {
}

IAPIRef volume_make_ref(Volume *p_volume) {
	IAPIRef ref(p_volume);
	if (p_volume && ref.is_null())
		pool_delete(p_volume);
	return ref;
}

// Each moment is a twelfth of the mass times the sum of the two squared sides across that axis:
// size (1, 2, 3) with mass 12 gives about (13, 10, 5).
Vector3 volume_box_inertia(const Vector3 &p_size, real_t p_mass) {
	Vector3 sq = p_size * p_size;
	return Vector3(p_mass * (sq.y + sq.z), p_mass * (sq.x + sq.z), p_mass * (sq.x + sq.y)) * 0.0833333f;
}

void volume_project_points(const Vector3 *p_points, int p_count, const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) {
	for (int i = 0; i < p_count; i++) {
		real_t d = p_axis.dot(p_transform.transform_copy(p_points[i]));
		if (i == 0 || d < r_min)
			r_min = d;
		if (i == 0 || d > r_max)
			r_max = d;
	}
}
