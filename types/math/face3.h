// Face3: a triangle V0, V1, V2, as handed to collision, the geometry tools
// and scripts ("Face3"). It carries the engine's triangle tests: splitting
// by a plane, box overlap by separating axes, support points for collision,
// and ray and segment hits (no back-face culling). The face's plane, with
// the default CLOCKWISE, has its normal on the side from which V0, V1, V2
// appear clockwise. No invariant: degenerate faces are allowed and simply
// never hit; only split_by_plane refuses them.
#pragma once

#include "types/math/plane.h"
#include "types/math/rect3.h"
#include "types/math/vector3.h"

struct Matrix4;

struct Face3 {
	enum Side {
		SIDE_OVER = 0,
		SIDE_UNDER = 1,
		SIDE_SPANNING = 2,
		SIDE_COPLANAR = 3
	};
	static constexpr ClockDirection CLOCKWISE = ::CLOCKWISE;
	static constexpr ClockDirection COUNTERCLOCKWISE = ::COUNTERCLOCKWISE;

	Vector3 vertex[3];

	Face3() {}
	Face3(const Vector3 &p_v1, const Vector3 &p_v2, const Vector3 &p_v3) {
		vertex[0] = p_v1;
		vertex[1] = p_v2;
		vertex[2] = p_v3;
	}

	Plane get_plane(ClockDirection p_dir = CLOCKWISE) const { return Plane(vertex[0], vertex[1], vertex[2], p_dir); }
	Vector3 get_median_point() const { return (vertex[0] + vertex[1] + vertex[2]) / 3; }
	Rect3 get_aabb() const;

	// Whether the corner at V0 is open wider than p_epsilon (as the sine of
	// its angle): faces whose vertices are (nearly) on one line have none.
	bool has_area(real_t p_epsilon = PLANE_EPSILON) const;
	// Where p_face lies against this face's plane; vertices within
	// p_epsilon of it count for neither side.
	Side get_side_of(const Face3 &p_face, real_t p_epsilon = PLANE_EPSILON, ClockDirection p_dir = CLOCKWISE) const;
	// True when the vertices appear counter-clockwise seen from the origin.
	bool get_clock_dir() const;

	// The hit of the ray from p_from along p_dir, strictly in front of
	// p_from (t above 0.00001), written to p_result when it is given.
	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *p_result = nullptr) const;
	// As the ray from p_from toward p_to, accepted up to and including p_to.
	bool intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *p_result = nullptr) const;

	// Minimum and maximum of p_axis.vertex over the transformed vertices.
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) const;
	// The points of the transformed face farthest along p_dir: the whole
	// face, an edge or a vertex, at most p_max of them, into p_points with
	// their number in *p_count. With p_max 0 or below nothing is written.
	void get_support(const Vector3 &p_dir, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) const;
	// Separating-axis test against the box.
	bool intersects_aabb(const Rect3 &p_box) const;

	// Cuts the face by the plane into at most three faces written to
	// p_res (room for 4), each flagged in p_is_over; faces over the plane
	// come first. Returns how many were written; 0 with a report for a face
	// without area.
	int split_by_plane(const Plane &p_plane, Face3 *p_res, bool *p_is_over, real_t _epsilon = PLANE_EPSILON) const;
};
