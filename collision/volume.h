// Volume: a collision shape. It describes one rigid shape in its own local
// coordinates and answers geometric questions about it at a placement that
// every query takes as a Matrix4 (a rigid transform: orthonormal basis and
// origin). A volume never stores where it is, so one volume object can be
// shared by any number of bodies.
//
// The nine virtual operations follow the sixteen of IAPI in a fixed order
// (is_concave .. intersect_AABB_with_faces) because scripts derive from this
// class and override them; never reorder them.
//
// Conventions every volume keeps:
//  - project_range and get_support take the axis as given: callers pass unit
//    axes, and the interval is in units of the axis.
//  - get_support writes at most p_max world-space points into the caller's
//    array (MAX_SUPPORTS of them in this engine) and their number into
//    *p_count: 0 no feature, 1 a vertex, 2 an edge, 3 or more a face polygon
//    whose points follow each other around the face.
//  - The queries used by the physics step allocate nothing.
//
// The queries are not const: the convex volume recomputes cached face planes
// and edge directions inside them. Volumes are used on the main thread only.
#pragma once

#include "types/iapi/iapi.h"
#include "types/math/face3.h"
#include "types/math/matrix4.h"
#include "types/math/rect3.h"
#include "types/signals/method.h"

class Volume : public IAPI {
public:
	// What get_volume_type answers; scripts see these as constants of Volume.
	enum VolumeType {
		SPHERE = 0,
		CONVEX_POLYGON = 1,
		PLANE = 2,
		TRIANGLE = 3,
		PILL = 4,
		ELLIPSOID = 5,
		TRIANGLE_MESH = 6,
	};

	enum {
		MAX_SUPPORTS = 32, // the points a caller's support array holds
		SUPPORT_TYPE_CIRCLE = -1, // a support count for a circular feature; no volume here gives it
	};

	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// False unless the volume has faces a separator must walk one by one.
	virtual bool is_concave();
	virtual int get_volume_type() = 0;
	// The interval of the placed volume projected on p_axis.
	virtual void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) = 0;
	// The feature of the placed volume farthest along p_axis (see above).
	virtual void get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) = 0;
	// True when the segment enters the placed volume: where (r_point) and
	// the surface normal there (r_normal).
	virtual bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) = 0;
	// The diagonal of the inertia tensor about the local axes, for p_mass.
	virtual Vector3 get_local_inertia(real_t p_mass) = 0;
	virtual Rect3 compute_AABB(const Matrix4 &p_transform) = 0;
	virtual Vector3 get_center(const Matrix4 &p_transform) = 0;
	// Calls p_callback with each face (and its normal) of the placed volume
	// that meets p_box, both in world space. Only concave volumes have faces
	// to give: by default nothing is called.
	virtual void intersect_AABB_with_faces(const Matrix4 &p_transform, const Rect3 &p_box, Method2<const Face3 &, const Vector3 &> p_callback);

	Volume() {}
};

// Gives a new, unmanaged volume its first handle. A volume the registry
// refuses (no free slot) is nobody's: it is deleted here and the handle is
// null. A null volume gives a null handle.
IAPIRef volume_make_ref(Volume *p_volume);

// The interval of the placed points projected on p_axis (the first point
// starts both ends); nothing is written for no points.
void volume_project_points(const Vector3 *p_points, int p_count, const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max);

// The principal moments of a solid box of size p_size and mass p_mass. The
// pill and the convex volume take their inertia from their boxes.
Vector3 volume_box_inertia(const Vector3 &p_size, real_t p_mass);
