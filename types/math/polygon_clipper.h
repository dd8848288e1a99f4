// PolygonClipper: clips a convex polygon in 3-D by a sequence of planes,
// keeping the part under each one. It never allocates: two fixed buffers of
// polygon_max points take turns as the source and the destination of a
// clip. Invariant: 0 <= polygon_len <= polygon_max and the current polygon
// is points[0..polygon_len) of the buffer `polygon` names; nothing is ever
// written past a buffer, so a clip that would produce more than polygon_max
// points keeps the first polygon_max and reports.
#pragma once

#include "types/math/plane.h"
#include "types/math/vector3.h"

class PolygonClipper {
	enum {
		MAX_POINTS = 128
	};

	Vector3 buffer_a[MAX_POINTS];
	Vector3 buffer_b[MAX_POINTS];
	int side[MAX_POINTS]; // +1 inside (under), -1 outside (over), 0 on the plane

	Vector3 *polygon; // the current polygon
	Vector3 *scratch; // where the next clip writes
	int polygon_len = 0;
	int polygon_max = MAX_POINTS;

public:
	// Appends a point; a full polygon reports and drops it.
	void add_point(const Vector3 &p_point);
	// Forgets the points; the buffers are not touched.
	void clear() { polygon_len = 0; }
	int get_point_count() const { return polygon_len; }
	// (0, 0, 0) with a report for a bad index.
	Vector3 get_point(int p_which) const;

	// Keeps the part of the polygon under the plane (points within 0.00001
	// of it count as on it). A polygon with no point over the plane is left
	// as it is; one with no point under it becomes empty.
	void clip(const Plane &p_plane);

	PolygonClipper();
};
