/*
 * Answers a capsule's collision queries from its two sizes, which only the constructor writes:
 * `set` ignores every path. `get_support` does the geometric work in local space, and
 * `project_range` calls it once per direction to build its interval. The inertia comes from
 * `compute_AABB` in the same way. The creator checks that both parameters are present and REAL,
 * then leaves their values to the constructor.
 */
#include "collision/pill_volume.h"

#include <cmath>

#include "collision/volume_params.h"
#include "types/math/finite.h"

String PillVolume::get_type_static() {
	return "PillVolume";
}

String PillVolume::get_type() const {
	return get_type_static();
}

bool PillVolume::is_type(const String &p_type) const {
	return p_type == get_type_static() || Volume::is_type(p_type);
}

void PillVolume::set(String p_path, const Variant &p_value) {
}

Variant PillVolume::get(String p_path) {
	if (p_path == "radius")
		return radius;
	if (p_path == "height")
		return height;
	return Variant();
}

void PillVolume::get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::REAL, "radius", PropertyInfo::USAGE_CREATION_PARAM));
	p_list->push_back(PropertyInfo(Variant::REAL, "height", PropertyInfo::USAGE_CREATION_PARAM));
}

int PillVolume::get_volume_type() {
	return PILL;
}

void PillVolume::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) {
	Vector3 axis = p_axis.get_normalized();
	Vector3 point;
	int count;
	// Room for one point keeps `get_support` on its cap branch. It normalizes the axis itself; the
	// dot product needs the unit copy. With height 2, radius 0.5, no placement and axis (0, 2, 0),
	// r_max is 1.5, not 3.
	get_support(p_axis, p_transform, &point, &count, 1);
	r_max = axis.dot(point);
	get_support(-p_axis, p_transform, &point, &count, 1);
	r_min = axis.dot(point);
}

void PillVolume::get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) {
	FAIL_IF(p_max==0);
	FAIL_IF(p_max<1);
	Vector3 local = p_axis;
	p_transform.inverse_transform_no_translation(local);
	// Unit length is needed below, where `local` is scaled by the radius and its y is compared
	// with 0.02.
	local.normalize();
	Vector3 half(0, height * 0.5f, 0);

	if (p_max > 1 && std::fabs(local.y) < 0.02f) {
		Vector3 side(local.x, 0, local.z);
		side.normalize();
		side *= radius;
		p_points[0] = p_transform.transform_copy(side + half);
		p_points[1] = p_transform.transform_copy(side - half);
		*p_count = 2;
		return;
	}

	// With height 2, radius 0.5 and local (0.6, 0.8, 0) this gives (0.3, 0.4, 0), then (0.3, 1.4,
	// 0) on the upper cap.
	Vector3 point = local * radius;
	if (local.y > 0)
		point += half;
	else
		point -= half;
	p_points[0] = p_transform.transform_copy(point);
	*p_count = 1;
}

bool PillVolume::intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) {
	return false;
}

Vector3 PillVolume::get_local_inertia(real_t p_mass) {
	return volume_box_inertia(compute_AABB(Matrix4()).size, p_mass);
}

Rect3 PillVolume::compute_AABB(const Matrix4 &p_transform) {
	const real_t margin = 0.2f;
	real_t half_y = radius + height * 0.5f;
	// The second vector is a size, so it holds the margin twice.
	Rect3 box(Vector3(-radius - margin, -half_y - margin, -radius - margin), Vector3(2 * radius + 2 * margin, 2 * half_y + 2 * margin, 2 * radius + 2 * margin));
	p_transform.transform_aabb(box);
	return box;
}

Vector3 PillVolume::get_center(const Matrix4 &p_transform) {
	return p_transform.get_translation();
}

static IAPIRef create_pill(const VolumeParams &p_params) {
	FAIL_IF_V(!p_params.has("radius"), IRef<IAPI>());
	FAIL_IF_V(!p_params.has("height"), IRef<IAPI>());
	FAIL_IF_V(p_params["radius"].get_type()!=Variant::REAL, IRef<IAPI>());
	FAIL_IF_V(p_params["height"].get_type()!=Variant::REAL, IRef<IAPI>());
	// The constructor takes the height first; swapped arguments would still compile.
	return volume_make_ref(pool_new(PillVolume(real_t(p_params.get("height").get_real()), real_t(p_params.get("radius").get_real()))));
}

IAPIRef PillVolume::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	return create_pill(VolumeParams(p_params));
}

PillVolume::PillVolume(real_t p_height, real_t p_radius) :
		height(1), radius(1) {
	// Tested first, since a NaN makes both comparisons below false and would get past them.
	FAIL_IF(!is_finite(p_height) || !is_finite(p_radius));
	// A height of 0 is a ball; a negative one turns the caps inside out.
	FAIL_IF(p_height<0 || p_radius<=0);
	height = p_height;
	radius = p_radius;
}
