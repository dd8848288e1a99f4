// Plane: the half-space boundary normal.p = d, used for culling, clipping
// and collision. A point is "over" the plane when normal.p > d and "under"
// otherwise. The normal is not kept normalized; the operations that need a
// unit normal say so. Scripts see this class as "Plane".
#pragma once

#include "types/math/vector3.h"

// The winding that a plane built from three points takes as its front:
// seen from the side its normal points to, the points run this way.
// Face3 offers the same constants.
enum ClockDirection {
	CLOCKWISE = 0,
	COUNTERCLOCKWISE = 1
};

// The default tolerance of the intersection tests (also what scripts get
// when they leave the argument out).
constexpr real_t PLANE_EPSILON = 0.00001f;

struct Plane {
	enum IntersectResult {
		INTERSECT_NONE = 0,
		INTERSECT_COPLANAR = 1,
		INTERSECT_POINT = 2
	};

	Vector3 normal;
	real_t d = 0;

	Plane() {}
	Plane(real_t p_a, real_t p_b, real_t p_c, real_t p_d) :
			normal(p_a, p_b, p_c), d(p_d) {}
	Plane(const Vector3 &p_normal, real_t p_d) :
			normal(p_normal), d(p_d) {}
	// The plane through p_point with the given normal.
	Plane(const Vector3 &p_point, const Vector3 &p_normal) :
			normal(p_normal), d(p_point.dot(p_normal)) {}
	// The plane through three points, its normal normalized (left as it is
	// when the points are on one line). CLOCKWISE: the points appear
	// clockwise seen from the side the normal points to.
	Plane(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c, ClockDirection p_dir = CLOCKWISE);

	Plane operator-() const { return Plane(-normal, -d); }

	// Signed: positive over the plane.
	real_t distance_to_point(const Vector3 &p_point) const { return normal.dot(p_point) - d; }
	bool is_point_over(const Vector3 &p_point) const { return normal.dot(p_point) > d; }
	bool has_point(const Vector3 &p_point, real_t p_epsilon = PLANE_EPSILON) const;
	// Normals within 0.999 of each other (as a dot product) and d within
	// 0.0001.
	bool is_almost_like(const Plane &p_plane) const;

	Vector3 get_any_point() const { return normal * d; }
	Vector3 get_normal() const { return normal; }
	void set_normal(const Vector3 &p_normal) { normal = p_normal; }
	real_t get_length() const { return normal.length(); }
	// Divides normal and d by the normal's length; a zero normal makes the
	// whole plane zero.
	void normalize();
	// A unit vector lying in the plane.
	Vector3 get_any_perpendicular_normal() const;

	// The common point of three planes; false (p_result untouched) when two
	// of them are parallel or nearly so.
	bool get_intersection_with_planes(const Plane &p_plane2, const Plane &p_plane3, Vector3 *p_result) const;
	IntersectResult get_intersection_with_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 *p_result, real_t p_epsilon = PLANE_EPSILON) const;
	IntersectResult get_intersection_with_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *p_result, real_t p_epsilon = PLANE_EPSILON) const;
	// The infinite line through p_point along p_dir. A line parallel to the
	// plane answers INTERSECT_COPLANAR (with p_point) when it lies in the
	// plane and INTERSECT_NONE when it does not; a line crossing the plane
	// at p_point itself answers INTERSECT_POINT with p_point.
	IntersectResult get_intersection_with_rect(const Vector3 &p_point, const Vector3 &p_dir, Vector3 *p_result, real_t p_epsilon = PLANE_EPSILON) const;

	// Clip the segment to the part over (or under) the plane: when it
	// crosses, the endpoint on the wrong side becomes the crossing and the
	// answer is true; otherwise the answer is which side p_p lies on.
	bool get_segment_over(Vector3 &p_p, Vector3 &p_q, real_t p_epsilon = PLANE_EPSILON) const;
	bool get_segment_under(Vector3 &p_p, Vector3 &p_q, real_t p_epsilon = PLANE_EPSILON) const;
};
