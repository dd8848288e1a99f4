/*
 * Answers the collision queries for a ball from two inputs alone, the stored radius and the
 * placement's translation, so rotation or scale in the placement changes nothing. Creation runs
 * from instance_func through create_sphere, which checks the parameter table, to the constructor,
 * which checks the radius again once it is a real_t.
 */
#include "collision/sphere_volume.h"

#include "collision/volume_params.h"
#include "types/math/finite.h"

#include <cmath>

String SphereVolume::get_type_static() {
	return "SphereVolume";
}

String SphereVolume::get_type() const {
	return get_type_static();
}

bool SphereVolume::is_type(const String &p_type) const {
	return p_type == get_type_static() || Volume::is_type(p_type);
}

void SphereVolume::set(String p_path, const Variant &p_value) {
}

Variant SphereVolume::get(String p_path) {
	if (p_path == "radius")
		return radius;
	return Variant();
}

void SphereVolume::get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::REAL, "radius", PropertyInfo::USAGE_CREATION_PARAM));
}

int SphereVolume::get_volume_type() {
	return SPHERE;
}

// The radius is added unscaled, so the range is true only for a unit axis: a centre at 5 along it
// with radius 2 gives 3 to 7.
void SphereVolume::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) {
	real_t center = p_axis.dot(p_transform.get_translation());
	r_min = center - radius;
	r_max = center + radius;
}

void SphereVolume::get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) {
	// Returns with p_count unwritten, so the caller must have set it beforehand.
	FAIL_IF(p_max<1);
	p_points[0] = p_transform.get_translation() + p_axis * radius;
	*p_count = 1;
}

bool SphereVolume::intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) {
	return false;
}

Vector3 SphereVolume::get_local_inertia(real_t p_mass) {
	// The moment of a solid ball, equal about every axis: mass 10 and radius 2 give 0.4 * 10 * 4 =
	// 16.
	real_t moment = 0.4f * p_mass * radius * radius;
	return Vector3(moment, moment, moment);
}

Rect3 SphereVolume::compute_AABB(const Matrix4 &p_transform) {
	// Rect3 takes a corner and a size, hence the doubling: radius 2 at the origin gives corner -2
	// and size 4 on each axis.
	return Rect3(p_transform.get_translation() - Vector3(radius, radius, radius), Vector3(radius, radius, radius) * 2);
}

Vector3 SphereVolume::get_center(const Matrix4 &p_transform) {
	return p_transform.get_translation();
}

void SphereVolume::set_radius(real_t p_radius) {
	FAIL_IF(p_radius <=0.0);
	// A NaN passes the test above; it, or an infinity, would give every
	// body on the volume a box the broad phase refuses and contacts that
	// are not numbers.
	FAIL_IF(!std::isfinite(p_radius));
	radius = p_radius;
}

static IAPIRef create_sphere(const VolumeParams &p_params) {
	FAIL_IF_V(!p_params.has("radius"), IRef<IAPI>());
	// An integer radius is refused too, since only REAL matches.
	FAIL_IF_V(p_params["radius"].get_type()!=Variant::REAL, IRef<IAPI>());
	FAIL_IF_V(p_params.get("radius").get_real()<=0.0, IRef<IAPI>());
	return volume_make_ref(pool_new(SphereVolume(real_t(p_params.get("radius").get_real()))));
}

IAPIRef SphereVolume::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	return create_sphere(VolumeParams(p_params));
}

// The radius starts at 1 because a failed check returns early and must still leave a usable ball.
SphereVolume::SphereVolume(real_t p_radius) :
		radius(1) {
	FAIL_IF(!is_finite(p_radius));
	// As set_radius: a ball of no size or a negative one would sink through
	// whatever it lies on.
	FAIL_IF(p_radius <=0.0);
	radius = p_radius;
}
