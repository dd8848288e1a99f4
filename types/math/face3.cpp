#include "types/math/face3.h"

#include <cmath>

#include "types/math/matrix4.h"

Rect3 Face3::get_aabb() const {
	Rect3 box(vertex[0], Vector3());
	box.expand_to(vertex[1]);
	box.expand_to(vertex[2]);
	return box;
}

bool Face3::has_area(real_t p_epsilon) const {
	Vector3 a = (vertex[2] - vertex[0]).get_normalized();
	Vector3 b = (vertex[1] - vertex[0]).get_normalized();
	return a.cross(b).length() > p_epsilon;
}

Face3::Side Face3::get_side_of(const Face3 &p_face, real_t p_epsilon, ClockDirection p_dir) const {
	Plane plane = get_plane(p_dir);
	bool over = false;
	bool under = false;
	for (int i = 0; i < 3; i++) {
		real_t dist = plane.distance_to_point(p_face.vertex[i]);
		if (std::fabs(dist) <= p_epsilon)
			continue;
		if (dist > 0)
			over = true;
		else
			under = true;
	}
	if (over && under)
		return SIDE_SPANNING;
	if (over)
		return SIDE_OVER;
	if (under)
		return SIDE_UNDER;
	return SIDE_COPLANAR;
}

bool Face3::get_clock_dir() const {
	Vector3 normal = (vertex[1] - vertex[0]).cross(vertex[2] - vertex[0]);
	return vertex[0].dot(normal) < 0;
}

// Moller-Trumbore: the hit parameter t along p_dir, or false when the ray
// misses or the face is too thin to hit.
static bool ray_hit(const Vector3 *p_vertex, const Vector3 &p_from, const Vector3 &p_dir, real_t &r_t) {
	const real_t epsilon = 0.00001f;
	Vector3 e1 = p_vertex[1] - p_vertex[0];
	Vector3 e2 = p_vertex[2] - p_vertex[0];
	Vector3 p = p_dir.cross(e2);
	real_t det = e1.dot(p);
	if (det > -epsilon && det < epsilon)
		return false;
	Vector3 s = p_from - p_vertex[0];
	real_t u = s.dot(p) / det;
	if (u < 0 || u > 1)
		return false;
	Vector3 q = s.cross(e1);
	real_t v = p_dir.dot(q) / det;
	if (v < 0 || u + v > 1)
		return false;
	r_t = e2.dot(q) / det;
	return true;
}

bool Face3::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *p_result) const {
	real_t t;
	// Hits at or just in front of the origin are rejected with those
	// behind it, so a ray cast from a surface does not hit that surface.
	if (!ray_hit(vertex, p_from, p_dir, t) || t <= 0.00001f)
		return false;
	if (p_result)
		*p_result = p_from + p_dir * t;
	return true;
}

bool Face3::intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *p_result) const {
	Vector3 dir = p_to - p_from;
	real_t t;
	if (!ray_hit(vertex, p_from, dir, t) || t <= 0.00001f || t > 1)
		return false;
	if (p_result)
		*p_result = p_from + dir * t;
	return true;
}

void Face3::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) const {
	for (int i = 0; i < 3; i++) {
		real_t d = p_axis.dot(p_transform.transform_copy(vertex[i]));
		if (i == 0 || d < r_min)
			r_min = d;
		if (i == 0 || d > r_max)
			r_max = d;
	}
}

void Face3::get_support(const Vector3 &p_dir, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) const {
	if (p_max <= 0)
		return;

	Vector3 dir = p_dir;
	p_transform.inverse_transform_no_translation(dir);

	if (p_max >= 2 && get_plane().normal.dot(dir) > 0.95f) {
		// The face looks along dir: all of it is the support.
		*p_count = p_max < 3 ? p_max : 3;
		for (int i = 0; i < *p_count; i++)
			p_points[i] = p_transform.transform_copy(vertex[i]);
		return;
	}

	int farthest = 0;
	real_t farthest_d = vertex[0].dot(dir);
	for (int i = 1; i < 3; i++) {
		real_t d = vertex[i].dot(dir);
		if (d > farthest_d) {
			farthest = i;
			farthest_d = d;
		}
	}

	if (p_max == 1) {
		*p_count = 1;
		p_points[0] = p_transform.transform_copy(vertex[farthest]);
		return;
	}

	// An edge through the farthest vertex that is (nearly) perpendicular to
	// dir is as far as the vertex all along: it is the support instead.
	int best_edge = -1;
	real_t best = 1e10f;
	for (int i = 0; i < 3; i++) {
		int next = (i + 1) % 3;
		if (i != farthest && next != farthest)
			continue;
		Vector3 e = (vertex[next] - vertex[i]).get_normalized();
		real_t dot = std::fabs(e.dot(dir));
		if (dot > 0.05f || dot > best)
			continue;
		best = dot;
		best_edge = i;
	}

	if (best_edge == -1) {
		*p_count = 1;
		p_points[0] = p_transform.transform_copy(vertex[farthest]);
		return;
	}
	*p_count = 2;
	p_points[0] = p_transform.transform_copy(vertex[best_edge]);
	p_points[1] = p_transform.transform_copy(vertex[(best_edge + 1) % 3]);
}

bool Face3::intersects_aabb(const Rect3 &p_box) const {
	if (!p_box.intersects_plane(get_plane()))
		return false;

	// The box's own axes.
	const real_t box_begin[3] = { p_box.pos.x, p_box.pos.y, p_box.pos.z };
	const real_t box_end[3] = { p_box.pos.x + p_box.size.x, p_box.pos.y + p_box.size.y, p_box.pos.z + p_box.size.z };
	for (int axis = 0; axis < 3; axis++) {
		real_t face_min = 0, face_max = 0;
		for (int i = 0; i < 3; i++) {
			const Vector3 &v = vertex[i];
			real_t c = axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
			if (i == 0 || c < face_min)
				face_min = c;
			if (i == 0 || c > face_max)
				face_max = c;
		}
		if (box_end[axis] < face_min || box_begin[axis] > face_max)
			return false;
	}

	// The cross products of the box's edges with the face's edges.
	const Vector3 face_edges[3] = { vertex[0] - vertex[1], vertex[1] - vertex[2], vertex[2] - vertex[0] };
	const Matrix4 identity;
	for (int e = 0; e < 12; e++) {
		Vector3 from, to;
		p_box.get_edge(e, from, to);
		Vector3 b = to - from;
		for (int i = 0; i < 3; i++) {
			const Vector3 &f = face_edges[i];
			Vector3 axis(f.z * b.y - f.y * b.z, f.x * b.z - f.z * b.x, f.y * b.x - f.x * b.y);
			if (axis.squared_length() < 0.0001f)
				continue; // parallel edges give no axis
			axis.normalize();
			real_t box_min, box_max, face_min, face_max;
			p_box.project_range(axis, box_min, box_max);
			project_range(axis, identity, face_min, face_max);
			if (face_min > box_max || box_min > face_max)
				return false;
		}
	}
	return true;
}

int Face3::split_by_plane(const Plane &p_plane, Face3 *p_res, bool *p_is_over, real_t _epsilon) const {
	FAIL_IF_V(!has_area(_epsilon), 0);

	Vector3 above[4];
	int above_count = 0;
	Vector3 below[4];
	int below_count = 0;

	for (int i = 0; i < 3; i++) {
		real_t dist = p_plane.distance_to_point(vertex[i]);
		if (std::fabs(dist) <= _epsilon) {
			// On the plane: the vertex belongs to both halves.
			FAIL_IF_V(above_count>=4, 0);
			above[above_count++] = vertex[i];
			FAIL_IF_V(below_count>=4, 0);
			below[below_count++] = vertex[i];
			continue;
		}
		if (dist > 0) {
			FAIL_IF_V(above_count>=4, 0);
			above[above_count++] = vertex[i];
		} else {
			FAIL_IF_V(below_count>=4, 0);
			below[below_count++] = vertex[i];
		}

		// An edge ending on the plane crosses it at that end, which goes
		// into both halves as a vertex of its own; adding it as a crossing
		// as well would give a half a doubled point and a sliver face.
		const Vector3 &next = vertex[(i + 1) % 3];
		if (std::fabs(p_plane.distance_to_point(next)) <= _epsilon)
			continue;
		Vector3 crossing;
		if (p_plane.get_intersection_with_segment(vertex[i], next, &crossing, _epsilon) == Plane::INTERSECT_POINT) {
			FAIL_IF_V(above_count>=4, 0);
			above[above_count++] = crossing;
			FAIL_IF_V(below_count>=4, 0);
			below[below_count++] = crossing;
		}
	}

	FAIL_IF_V(above_count>=4 && below_count>=4, 0);

	int count = 0;
	if (above_count >= 3) {
		p_res[count] = Face3(above[0], above[1], above[2]);
		p_is_over[count++] = true;
		if (above_count == 4) {
			p_res[count] = Face3(above[2], above[3], above[0]);
			p_is_over[count++] = true;
		}
	}
	if (below_count >= 3) {
		p_res[count] = Face3(below[0], below[1], below[2]);
		p_is_over[count++] = false;
		if (below_count == 4) {
			p_res[count] = Face3(below[2], below[3], below[0]);
			p_is_over[count++] = false;
		}
	}
	return count;
}
