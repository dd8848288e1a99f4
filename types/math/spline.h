// Spline: a path through a list of points walked at constant speed by a
// parameter t from 0 to 1. Despite the name it is a polyline: consecutive
// points are joined by straight segments and t is the fraction of the total
// length travelled. Scripts see it as "Spline".
//
// offsets and length are derived from the points and brought up to date
// lazily: every change of the points only marks the spline dirty, and the
// next get_length or interpolate recomputes. Invariant when not dirty:
// offsets has one entry per point, rising from 0 (first point) to 1 (last
// point), or all 0 when the path has no length.
#pragma once

#include "types/dvector.h"
#include "types/math/vector3.h"

class Spline {
	DVector<Vector3> points;
	DVector<real_t> offsets; // fraction of the length at which each point is reached
	bool dirty = false;
	real_t length = 0;

	void update();

public:
	int get_point_count() const { return points.size(); }
	// New points are zero vectors.
	void set_point_count(int p_count);
	void add_point(const Vector3 &p_point);
	// (0, 0, 0) with a report for a bad index.
	Vector3 get_point(int p_idx) const;
	// A bad index is reported and changes nothing.
	void set_point(int p_idx, const Vector3 &p_point);

	real_t get_length();
	// The point at fraction p_t (0..1) of the length. A path of one point
	// or of no length answers its first point for every t.
	Vector3 interpolate(real_t p_t);
};
