/*
 * Builds planes and tests points, lines and segments against them, all through the equation
 * normal.p = d. Tolerances are true distances only while the normal has unit length; the
 * three-point constructor and normalize() establish that, and the other methods take normal and d
 * as they find them. The line tests solve for a parameter along the line and leave p_result alone
 * when they answer INTERSECT_NONE. The two clippers run the segment test first, then choose which
 * endpoint to move.
 */
#include "types/math/plane.h"

#include <cmath>

Plane::Plane(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c, ClockDirection p_dir) {
	// For a = (0,0,0), b = (1,0,0), c = (0,1,0), CLOCKWISE gives the normal (0,0,-1) and
	// COUNTERCLOCKWISE (0,0,1).
	if (p_dir == CLOCKWISE)
		normal = (p_c - p_a).cross(p_b - p_a);
	else
		normal = (p_b - p_a).cross(p_c - p_a);
	normal.normalize();
	// Must follow the normalizing, or d would be scaled by the length of the cross product.
	d = normal.dot(p_a);
}

bool Plane::has_point(const Vector3 &p_point, real_t p_epsilon) const {
	return std::fabs(normal.dot(p_point) - d) <= p_epsilon;
}

bool Plane::is_almost_like(const Plane &p_plane) const {
	return normal.dot(p_plane.normal) > 0.999f && std::fabs(p_plane.d - d) < 0.0001f;
}

void Plane::normalize() {
	real_t l = normal.length();
	if (l == 0) {
		*this = Plane();
		return;
	}
	normal /= l;
	// Scaling d along with the normal keeps the same points on the plane: (0,0,2) with d = 6
	// becomes (0,0,1) with d = 3.
	d /= l;
}

Vector3 Plane::get_any_perpendicular_normal() const {
	Vector3 p(1, 0, 0);
	// An axis nearly parallel to the normal would leave almost nothing after the projection below,
	// so y replaces x.
	if (std::fabs(normal.dot(p)) > 0.99f)
		p = Vector3(0, 1, 0);
	Vector3 r = p - normal * p.dot(normal);
	r.normalize();
	return r;
}

bool Plane::get_intersection_with_planes(const Plane &p_plane2, const Plane &p_plane3, Vector3 *p_result) const {
	const Vector3 &n1 = normal;
	const Vector3 &n2 = p_plane2.normal;
	const Vector3 &n3 = p_plane3.normal;
	real_t q = n1.dot(n2.cross(n3));
	// q is also 0 when no two planes are parallel but their normals are coplanar, as for x = 0, y
	// = 0 and x + y = 1.
	if (std::fabs(q) <= 0.00001f)
		return false;
	if (p_result)
		*p_result = (n2.cross(n3) * d + n3.cross(n1) * p_plane2.d + n1.cross(n2) * p_plane3.d) / q;
	return true;
}

Plane::IntersectResult Plane::get_intersection_with_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 *p_result, real_t p_epsilon) const {
	real_t den = normal.dot(p_begin - p_end);
	if (std::fabs(den) <= p_epsilon)
		return INTERSECT_NONE;
	// From z = 3 to z = 0 against the plane z = 1, den is 3 and t is 2/3.
	real_t t = (normal.dot(p_begin) - d) / den;
	if (t < -p_epsilon || t > 1 + p_epsilon)
		return INTERSECT_NONE;
	if (p_result)
		*p_result = p_begin + (p_end - p_begin) * t;
	return INTERSECT_POINT;
}

Plane::IntersectResult Plane::get_intersection_with_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *p_result, real_t p_epsilon) const {
	real_t den = normal.dot(p_dir);
	if (std::fabs(den) <= p_epsilon)
		return INTERSECT_NONE;
	real_t s = (d - normal.dot(p_from)) / den;
	if (s < -p_epsilon)
		return INTERSECT_NONE; // the plane is behind the ray
	if (p_result)
		*p_result = p_from + p_dir * s;
	return INTERSECT_POINT;
}

Plane::IntersectResult Plane::get_intersection_with_rect(const Vector3 &p_point, const Vector3 &p_dir, Vector3 *p_result, real_t p_epsilon) const {
	real_t f = normal.dot(p_point) - d;
	real_t m = normal.dot(p_dir);
	if (std::fabs(f) <= p_epsilon) {
		// The point is on the plane: the line either lies in it or
		// crosses it right there.
		if (p_result)
			*p_result = p_point;
		return std::fabs(m) <= p_epsilon ? INTERSECT_COPLANAR : INTERSECT_POINT;
	}
	// A line parallel to the plane and off it never meets it; dividing by
	// m here would hand the caller an infinite or NaN point.
	if (std::fabs(m) <= p_epsilon)
		return INTERSECT_NONE;
	if (p_result)
		*p_result = p_point + p_dir * (-f / m);
	return INTERSECT_POINT;
}

bool Plane::get_segment_over(Vector3 &p_p, Vector3 &p_q, real_t p_epsilon) const {
	Vector3 crossing;
	if (get_intersection_with_segment(p_p, p_q, &crossing, p_epsilon) == INTERSECT_POINT) {
		if (is_point_over(p_p))
			p_q = crossing;
		else
			p_p = crossing;
		return true;
	}
	return is_point_over(p_p);
}

bool Plane::get_segment_under(Vector3 &p_p, Vector3 &p_q, real_t p_epsilon) const {
	Vector3 crossing;
	if (get_intersection_with_segment(p_p, p_q, &crossing, p_epsilon) == INTERSECT_POINT) {
		if (is_point_over(p_p))
			p_p = crossing;
		else
			p_q = crossing;
		return true;
	}
	return !is_point_over(p_p);
}
