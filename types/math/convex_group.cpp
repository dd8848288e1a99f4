#include "types/math/convex_group.h"

#include "types/math/matrix4.h"

// The plane of the four-vector (a, b, c, w) of a projection's rows: the
// clip test row.p + w >= 0 written as an outward plane, made unit length.
static Plane plane_from_rows(real_t p_a, real_t p_b, real_t p_c, real_t p_w) {
	Plane p(Vector3(-p_a, -p_b, -p_c), p_w);
	real_t l = p.normal.length();
	if (l == 0)
		return Plane();
	p.normal /= l;
	p.d /= l;
	return p;
}

void ConvexGroup::create_from_projection(const Matrix4 &p_projection) {
	const real_t(*e)[4] = p_projection.elements;
	// Row r of the matrix is (e[0][r], e[1][r], e[2][r], e[3][r]).
	auto combine = [e](int p_row, real_t p_sign, int p_base) {
		return plane_from_rows(
				e[0][p_base] + p_sign * e[0][p_row],
				e[1][p_base] + p_sign * e[1][p_row],
				e[2][p_base] + p_sign * e[2][p_row],
				e[3][p_base] + p_sign * e[3][p_row]);
	};
	const Plane planes[6] = {
		combine(2, 1, 3), // near
		combine(2, -1, 3), // far
		combine(0, 1, 3), // left
		combine(1, -1, 3), // top
		combine(0, -1, 3), // right
		combine(1, 1, 3), // bottom
	};

	resize(0);
	if (resize(6) != OK)
		return;
	for (int i = 0; i < 6; i++)
		set(i, planes[i]);
}

bool ConvexGroup::intersects_with_aabb(const Rect3 &p_box) const {
	lock();
	bool res = p_box.intersects_convex_poly(data(), size());
	unlock();
	return res;
}

bool ConvexGroup::intersects(const Vector3 *p_points, int p_count) const {
	lock();
	const Plane *planes = data();
	int count = size();
	bool res = true;
	for (int p = 0; p < count && res; p++) {
		bool all_over = true;
		for (int i = 0; i < p_count && all_over; i++)
			all_over = planes[p].is_point_over(p_points[i]);
		if (all_over)
			res = false;
	}
	unlock();
	return res;
}
