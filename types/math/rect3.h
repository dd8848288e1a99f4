// Rect3: an axis-aligned box (the Variant type RECT3, also called AABB):
// bounding volumes, the spatial index, broad phase and the game's map cells.
// pos is the minimum corner and size the extent, so the maximum corner is
// pos + size. Nothing keeps size non-negative; the tests then compare the
// corners as computed. Scripts see this class as "Rect3".
//
// Corners are numbered by three bits, x the highest: corner 0 is pos,
// 1 = pos + (0, 0, sz), 2 = pos + (0, sy, 0), ... 7 = pos + size; every scan
// over corners goes in that order.
#pragma once

#include "types/math/plane.h"
#include "types/math/vector3.h"

struct Rect3 {
	enum IntersectType {
		INTERSECT_NONE = 0,
		INTERSECT_CROSS = 1,
		INTERSECT_CONTAINS = 2,
		INTERSECT_IS_CONTAINED = 3
	};

	Vector3 pos;
	Vector3 size;

	Rect3() {}
	Rect3(const Vector3 &p_pos, const Vector3 &p_size) :
			pos(p_pos), size(p_size) {}

	bool operator==(const Rect3 &p_r) const { return pos == p_r.pos && size == p_r.size; }
	bool operator!=(const Rect3 &p_r) const { return !(*this == p_r); }

	// Corner p_index (0..7) by the numbering above.
	Vector3 get_corner(int p_index) const;

	// Some size component is 0 or below.
	bool is_empty_area() const;
	// The volume.
	real_t get_area() const { return size.x * size.y * size.z; }

	// Touching boxes intersect.
	bool intersects(const Rect3 &p_r) const {
		if (pos.x + size.x < p_r.pos.x || pos.x > p_r.pos.x + p_r.size.x)
			return false;
		if (pos.y + size.y < p_r.pos.y || pos.y > p_r.pos.y + p_r.size.y)
			return false;
		if (pos.z + size.z < p_r.pos.z || pos.z > p_r.pos.z + p_r.size.z)
			return false;
		return true;
	}
	bool contains(const Rect3 &p_r) const;
	void expand_to(const Vector3 &p_point) {
		Vector3 begin = pos;
		Vector3 end = pos + size;
		begin.min(p_point);
		end.max(p_point);
		pos = begin;
		size = end - begin;
	}
	void merge_with(const Rect3 &p_r);
	// The overlap; the all-zero box when the boxes are apart on some axis.
	Rect3 get_intersection_with(const Rect3 &p_r) const;
	// Compares whole-number volumes (overlap volume truncated toward zero)
	// within p_epsilon: volumes below one unit count as no intersection.
	IntersectType get_intersection_type(const Rect3 &p_r, int p_epsilon) const;
	void grow_by(real_t p_amount);

	// The axis with the largest size; ties go to x, then y.
	Vector3 get_longest_axis() const;
	int get_longest_axis_index() const;
	real_t get_longest_axis_size() const;

	// The end points of edge 0..11: edges 0-3 border the face y = pos.y,
	// 4-7 the face y = pos.y + size.y, 8-11 rise between them. Another
	// index is reported and the outputs keep their values.
	void get_edge(int p_edge, Vector3 &r_from, Vector3 &r_to) const;
	// Minimum and maximum of p_axis.corner over the corners.
	void project_range(const Vector3 &p_axis, real_t &r_min, real_t &r_max) const;
	// Some corner is over the plane and some is not.
	bool intersects_plane(const Plane &p_plane) const;
	// False once some plane has every corner over it (no plane: true).
	// Conservative: a box outside the volume but not wholly outside any one
	// plane counts as intersecting.
	bool intersects_convex_poly(const Plane *p_planes, int p_count) const;
	// Where the segment, travelled from p_from, enters the box, and the
	// normal of the face it enters through. A segment starting inside hits
	// at p_from with a zero normal.
	bool intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) const;
};
