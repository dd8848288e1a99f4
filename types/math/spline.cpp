#include "types/math/spline.h"

void Spline::set_point_count(int p_count) {
	points.resize(p_count);
	dirty = true;
}

void Spline::add_point(const Vector3 &p_point) {
	points.push_back(p_point);
	dirty = true;
}

Vector3 Spline::get_point(int p_idx) const {
	FAIL_INDEX_V(p_idx, points.size(), Vector3());
	return points.get(p_idx);
}

void Spline::set_point(int p_idx, const Vector3 &p_point) {
	FAIL_INDEX(p_idx, points.size());
	points.set(p_idx, p_point);
	dirty = true;
}

void Spline::update() {
	int count = points.size();
	offsets.resize(count);
	length = 0;
	dirty = false;
	if (count == 0)
		return;

	points.lock();
	offsets.write_lock();
	const Vector3 *p = points.data();
	real_t *o = offsets.data();
	o[0] = 0;
	for (int j = 1; j < count; j++) {
		o[j] = p[j].distance_to(p[j - 1]);
		length += o[j];
	}
	// A path of no length (all points equal) has no fractions to share
	// out: every point sits at 0 rather than at 0/0.
	for (int j = 1; j < count; j++)
		o[j] = length > 0 ? o[j - 1] + o[j] / length : 0;
	offsets.unlock();
	points.unlock();
}

real_t Spline::get_length() {
	if (dirty)
		update();
	return length;
}

Vector3 Spline::interpolate(real_t p_t) {
	FAIL_IF_V(p_t < 0 || p_t > 1, Vector3());
	if (dirty)
		update();

	// An empty spline reports through the point list's own index check.
	if (p_t == 0)
		return points.get(0);
	if (p_t == 1)
		return points.get(points.size() - 1);

	int count = points.size();
	if (count == 0)
		return Vector3();
	if (count == 1 || length == 0)
		return points.get(0);

	points.lock();
	offsets.lock();
	const Vector3 *p = points.data();
	const real_t *o = offsets.data();

	int lo = 0;
	int hi = count - 1;
	int mid = 0;
	while (hi >= lo) {
		mid = (lo + hi) / 2;
		if (o[mid] == p_t)
			break;
		if (p_t < o[mid])
			hi = mid - 1;
		else
			lo = mid + 1;
	}
	int i = mid;
	if (p_t < o[mid] && i > 0)
		i--;

	Vector3 res;
	// Rounding can leave the last offset a hair below 1, so t may lie past
	// it: that is the last point. A segment of no length (two equal points)
	// is its first point.
	if (i + 1 >= count)
		res = p[count - 1];
	else if (o[i + 1] == o[i])
		res = p[i];
	else
		res = Vector3::lerp(p[i], p[i + 1], (p_t - o[i]) / (o[i + 1] - o[i]));

	offsets.unlock();
	points.unlock();
	return res;
}
