/*
 * Answers containment, overlap and separation questions about axis-aligned boxes, and clips
 * segments against them. The box-to-box methods turn pos and size into minimum and maximum
 * corners, work on those, and convert back where they store or return a box. The projection and
 * plane tests instead scan the eight points of get_corner(), whose bit numbering the edge table
 * also relies on. Comparisons between boxes are inclusive, so shared faces count as contact.
 */
#include "types/math/rect3.h"

#include <cmath>

Vector3 Rect3::get_corner(int p_index) const {
	return Vector3(
			pos.x + ((p_index & 4) ? size.x : 0),
			pos.y + ((p_index & 2) ? size.y : 0),
			pos.z + ((p_index & 1) ? size.z : 0));
}

bool Rect3::is_empty_area() const {
	return size.x <= 0 || size.y <= 0 || size.z <= 0;
}

bool Rect3::contains(const Rect3 &p_r) const {
	Vector3 end = pos + size;
	Vector3 r_end = p_r.pos + p_r.size;
	return p_r.pos.x >= pos.x && p_r.pos.y >= pos.y && p_r.pos.z >= pos.z &&
			r_end.x <= end.x && r_end.y <= end.y && r_end.z <= end.z;
}

void Rect3::merge_with(const Rect3 &p_r) {
	Vector3 begin = pos;
	// Both ends are taken before pos changes. An all-zero p_r still counts as a point at the
	// origin, so merging one stretches the box to reach it.
	Vector3 end = pos + size;
	begin.min(p_r.pos);
	end.max(p_r.pos + p_r.size);
	pos = begin;
	size = end - begin;
}

Rect3 Rect3::get_intersection_with(const Rect3 &p_r) const {
	Vector3 begin = pos;
	Vector3 end = pos + size;
	Vector3 r_end = p_r.pos + p_r.size;
	// Boxes that only touch pass this test and give a box with a zero size component but a real
	// position, unlike the all-zero answer for separate boxes.
	if (end.x < p_r.pos.x || r_end.x < begin.x ||
			end.y < p_r.pos.y || r_end.y < begin.y ||
			end.z < p_r.pos.z || r_end.z < begin.z)
		return Rect3();
	begin.max(p_r.pos);
	end.min(r_end);
	return Rect3(begin, end - begin);
}

Rect3::IntersectType Rect3::get_intersection_type(const Rect3 &p_r, int p_epsilon) const {
	// Truncated in double: an int conversion of a huge volume would be
	// undefined.
	double v = std::trunc(get_intersection_with(p_r).get_area());
	if (v <= p_epsilon)
		return INTERSECT_NONE;
	// Tested before the other containment, so two equal boxes answer INTERSECT_IS_CONTAINED. A box
	// of volume 8 inside one of 1000 has v = 8 and stops here as well.
	if (std::fabs(v - get_area()) <= p_epsilon)
		return INTERSECT_IS_CONTAINED;
	if (std::fabs(v - p_r.get_area()) <= p_epsilon)
		return INTERSECT_CONTAINS;
	return INTERSECT_CROSS;
}

void Rect3::grow_by(real_t p_amount) {
	pos -= Vector3(p_amount, p_amount, p_amount);
	// Twice the amount, because the minimum corner has already moved out by one: pos 0, size 2
	// grown by 1 gives pos -1, size 4. A negative amount shrinks the box and can push size below
	// 0.
	size += Vector3(p_amount, p_amount, p_amount) * 2;
}

int Rect3::get_longest_axis_index() const {
	int axis = 0;
	real_t longest = size.x;
	if (size.y > longest) {
		axis = 1;
		longest = size.y;
	}
	if (size.z > longest)
		axis = 2;
	return axis;
}

Vector3 Rect3::get_longest_axis() const {
	switch (get_longest_axis_index()) {
		case 0:
			return Vector3(1, 0, 0);
		case 1:
			return Vector3(0, 1, 0);
		default:
			return Vector3(0, 0, 1);
	}
}

real_t Rect3::get_longest_axis_size() const {
	switch (get_longest_axis_index()) {
		case 0:
			return size.x;
		case 1:
			return size.y;
		default:
			return size.z;
	}
}

void Rect3::get_edge(int p_edge, Vector3 &r_from, Vector3 &r_to) const {
	FAIL_INDEX(p_edge, 12);
	// (first corner, second corner) of each edge.
	static const int edges[12][2] = {
		{ 4, 0 }, { 5, 4 }, { 1, 5 }, { 0, 1 },
		{ 2, 6 }, { 6, 7 }, { 7, 3 }, { 3, 2 },
		{ 1, 3 }, { 0, 2 }, { 4, 6 }, { 5, 7 }
	};
	// Edge 8 is { 1, 3 }: only the y bit differs, so it runs from pos + (0, 0, sz) to pos + (0,
	// sy, sz).
	r_from = get_corner(edges[p_edge][0]);
	r_to = get_corner(edges[p_edge][1]);
}

void Rect3::project_range(const Vector3 &p_axis, real_t &r_min, real_t &r_max) const {
	for (int i = 0; i < 8; i++) {
		real_t d = p_axis.dot(get_corner(i));
		// The first corner seeds both outputs, so whatever the caller left in them is ignored.
		if (i == 0 || d < r_min)
			r_min = d;
		if (i == 0 || d > r_max)
			r_max = d;
	}
}

bool Rect3::intersects_plane(const Plane &p_plane) const {
	bool over = false;
	bool under = false;
	for (int i = 0; i < 8; i++) {
		// A corner exactly on the plane counts as under. With normal (0,0,1), a box from z = 0 to
		// z = 1 therefore intersects the plane z = 0 but not z = 1.
		if (p_plane.distance_to_point(get_corner(i)) > 0)
			over = true;
		else
			under = true;
	}
	return over && under;
}

bool Rect3::intersects_convex_poly(const Plane *p_planes, int p_count) const {
	for (int p = 0; p < p_count; p++) {
		bool all_over = true;
		// Stops at the first corner not over this plane, since that plane can no longer separate
		// the box. The normals must point out of the volume.
		for (int i = 0; i < 8 && all_over; i++)
			all_over = p_planes[p].is_point_over(get_corner(i));
		if (all_over)
			return false;
	}
	return true;
}

bool Rect3::intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const {
	const Plane faces[6] = {
		Plane(Vector3(1, 0, 0), pos.x + size.x),
		Plane(Vector3(-1, 0, 0), -pos.x),
		Plane(Vector3(0, 1, 0), pos.y + size.y),
		Plane(Vector3(0, -1, 0), -pos.y),
		Plane(Vector3(0, 0, 1), pos.z + size.z),
		Plane(Vector3(0, 0, -1), -pos.z),
	};
	const real_t epsilon = 0.00001f;
	auto classify = [epsilon](const Plane &p_plane, const Vector3 &p_point) {
		real_t dist = p_plane.distance_to_point(p_point);
		if (std::fabs(dist) <= epsilon)
			return 0;
		return dist > 0 ? 1 : -1;
	};

	Vector3 from = p_from;
	Vector3 to = p_to;
	// Written before the outcome is known, so after a false return the outputs may hold the start
	// or an earlier crossing.
	r_point = from;
	r_normal = Vector3();

	// Clip the segment to each face's inner half-space in turn.
	for (const Plane &face : faces) {
		int from_side = classify(face, from);
		int to_side = classify(face, to);
		if (from_side != to_side) {
			Vector3 crossing;
			if (face.get_intersection_with_segment(from, to, &crossing, epsilon) == Plane::INTERSECT_POINT) {
				// Entering a half-space moves the start, leaving it moves the end. For the unit
				// box at the origin and x from -1 to 2 at y = z = 0.5, the first face cuts the end
				// to x = 1, the second moves the start to x = 0 with normal (-1,0,0). Later
				// entries overwrite earlier ones, as each lies further along the segment.
				if (from_side == 1) {
					from = crossing;
					r_point = crossing;
					r_normal = face.normal;
				} else if (to_side == 1) {
					to = crossing;
				}
			}
		} else if (from_side != -1) {
			return false; // wholly outside this face, or lying in it
		}
	}
	return true;
}
