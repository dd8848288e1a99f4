/*
 * Gives an ellipsoid its support point and builds its projection from it. The axis is taken into
 * local space, scaled by the semi-axes and carried back to world space, and a projection does this
 * once for each end. The semi-axes are set only at construction, through the creator or directly,
 * and everything else reads them.
 */
#include "collision/ellipsoid_volume.h"

#include "collision/volume_params.h"
#include "types/math/finite.h"

String EllipsoidVolume::get_type_static() {
	return "EllipsoidVolume";
}

String EllipsoidVolume::get_type() const {
	return get_type_static();
}

bool EllipsoidVolume::is_type(const String &p_type) const {
	return p_type == get_type_static() || Volume::is_type(p_type);
}

// Ignores every path: the radius is a creation parameter and stays as constructed.
void EllipsoidVolume::set(String p_path, const Variant &p_value) {
}

Variant EllipsoidVolume::get(String p_path) {
	if (p_path == "radius")
		return radius;
	return Variant();
}

void EllipsoidVolume::get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::VECTOR3, "radius", PropertyInfo::USAGE_CREATION_PARAM));
}

int EllipsoidVolume::get_volume_type() {
	return ELLIPSOID;
}

void EllipsoidVolume::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) {
	Vector3 point;
	int count;
	get_support(p_axis, p_transform, &point, &count, 1);
	r_max = p_axis.dot(point);
	// The opposite support point gives the lower end, still measured along the original axis.
	get_support(-p_axis, p_transform, &point, &count, 1);
	r_min = p_axis.dot(point);
}

void EllipsoidVolume::get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) {
	FAIL_IF(p_max<1);
	Vector3 local = p_axis;
	// The axis is a direction, so the translation must stay out of it.
	p_transform.inverse_transform_no_translation(local);
	local.normalize(); // a zero axis stays zero
	// With radius (2, 1, 1), no transform and axis (0.6, 0.8, 0), the point is (1.2, 0.8, 0).
	p_points[0] = p_transform.transform_copy(local * radius);
	*p_count = 1;
}

bool EllipsoidVolume::intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) {
	return false;
}

Vector3 EllipsoidVolume::get_local_inertia(real_t p_mass) {
	return Vector3(radius.x * radius.x, radius.y * radius.y, radius.z * radius.z) * (0.4f * p_mass);
}

Rect3 EllipsoidVolume::compute_AABB(const Matrix4 &p_transform) {
	Rect3 box(-radius, radius * 2);
	p_transform.transform_aabb(box);
	return box;
}

Vector3 EllipsoidVolume::get_center(const Matrix4 &p_transform) {
	return p_transform.get_translation();
}

static IAPIRef create_ellipsoid(const VolumeParams &p_params) {
	FAIL_IF_V(!p_params.has("radius"), IRef<IAPI>());
	// A missing or mistyped radius yields a null handle, while a VECTOR3 with bad values still
	// yields a volume, with radius (1, 1, 1).
	FAIL_IF_V(p_params["radius"].get_type()!=Variant::VECTOR3, IRef<IAPI>());
	return volume_make_ref(pool_new(EllipsoidVolume(p_params.get("radius").get_vector3())));
}

IAPIRef EllipsoidVolume::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	return create_ellipsoid(VolumeParams(p_params));
}

EllipsoidVolume::EllipsoidVolume() :
		radius(1, 1, 1) {}

EllipsoidVolume::EllipsoidVolume(const Vector3 &p_radius) :
		radius(1, 1, 1) {
	// Tested first because NaN compares false with 0 and would pass the next check.
	FAIL_IF(!is_finite(p_radius));
	FAIL_IF(p_radius.x<=0 || p_radius.y<=0 || p_radius.z<=0);
	radius = p_radius;
}
