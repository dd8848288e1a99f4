#include "collision/plane_volume.h"

#include "collision/volume_params.h"
#include "types/math/finite.h"

#include <cmath>

String PlaneVolume::get_type_static() {
	return "PlaneVolume";
}

String PlaneVolume::get_type() const {
	return get_type_static();
}

bool PlaneVolume::is_type(const String &p_type) const {
	return p_type == get_type_static() || Volume::is_type(p_type);
}

void PlaneVolume::set(String p_path, const Variant &p_value) {
}

Variant PlaneVolume::get(String p_path) {
	if (p_path == "plane")
		return plane;
	return Variant();
}

void PlaneVolume::get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::PLANE, "plane", PropertyInfo::USAGE_CREATION_PARAM));
}

int PlaneVolume::get_volume_type() {
	return PLANE;
}

void PlaneVolume::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) {
	r_min = 0;
	r_max = 0;
}

void PlaneVolume::get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) {
	*p_count = 0;
}

bool PlaneVolume::intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) {
	return false;
}

Vector3 PlaneVolume::get_local_inertia(real_t p_mass) {
	return Vector3(1e8f, 1e8f, 1e8f);
}

Rect3 PlaneVolume::compute_AABB(const Matrix4 &p_transform) {
	return Rect3(Vector3(-1e10f, -1e10f, -1e10f), Vector3(2e10f, 2e10f, 2e10f));
}

Vector3 PlaneVolume::get_center(const Matrix4 &p_transform) {
	return p_transform.get_translation();
}

static IAPIRef create_plane(const VolumeParams &p_params) {
	FAIL_IF_V(!p_params.has("plane"), IRef<IAPI>());
	FAIL_IF_V(p_params["plane"].get_type()!=Variant::PLANE, IRef<IAPI>());
	return volume_make_ref(pool_new(PlaneVolume(p_params.get("plane").get_plane())));
}

IAPIRef PlaneVolume::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	return create_plane(VolumeParams(p_params));
}

PlaneVolume::PlaneVolume() :
		plane(Vector3(0, 1, 0), 0) {}

PlaneVolume::PlaneVolume(const Plane &p_plane) :
		plane(Vector3(0, 1, 0), 0) {
	set_plane(p_plane);
}

// Further from 1 than this, a normal's length is no rounding of a unit one.
static const real_t UNIT_LENGTH_TOLERANCE = 0.00001f;

void PlaneVolume::set_plane(const Plane &p_plane) {
	FAIL_IF(!is_finite(p_plane));
	// The separators measure heights along the normal and a placement
	// carries the plane's point normal x d: with a normal of another length
	// the plane would stand at d x |normal| rather than at d / |normal|, and
	// every contact would be as many times too deep. The same plane is kept
	// with a unit normal; a unit one is kept as given, bit for bit.
	Plane unit = p_plane;
	if (std::fabs(p_plane.normal.length() - 1) > UNIT_LENGTH_TOLERANCE)
		unit.normalize();
	// A zero normal (or one too short to measure) names no plane.
	FAIL_IF(unit.normal==Vector3() || !is_finite(unit));
	plane = unit;
}
