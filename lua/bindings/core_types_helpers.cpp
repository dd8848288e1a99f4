/*
 * Runs four geometry operations for scripts, giving the engine full local arrays to write into and
 * cutting the counts it reads by to 0 or 1.
 */
#include "lua/bindings/core_types_helpers.h"

// A script's pointer stands for one value, or none.
static int one_at_most(const void *p_values, int p_count) {
	if (!p_values || p_count <= 0)
		return 0;
	return 1;
}

int face3_split_by_plane(const Face3 *p_self, const Plane &p_plane, Face3 *p_res, bool *p_is_over, real_t p_epsilon) {
	Face3 faces[4];
	bool over[4] = { false, false, false, false };
	int count = p_self->split_by_plane(p_plane, faces, over, p_epsilon);
	// At a count of 0 both outputs keep their old values; above 0, p_res may be null but p_is_over
	// may not.
	if (count > 0) {
		if (p_res)
			*p_res = faces[0];
		*p_is_over = over[0];
	}
	return count;
}

void face3_get_support(const Face3 *p_self, const Vector3 &p_dir, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) {
	Vector3 points[3];
	int count = 0;
	// A p_max of 8 becomes 3, the size of points; 2 stays 2.
	p_self->get_support(p_dir, p_transform, points, &count, p_max < 3 ? p_max : 3);
	if (count > 0 && p_points)
		*p_points = points[0];
	*p_count = count;
}

bool rect3_intersects_convex_poly(const Rect3 *p_self, const Plane *p_planes, int p_count) {
	// A count of 5 becomes 1.
	return p_self->intersects_convex_poly(p_planes, one_at_most(p_planes, p_count));
}

bool convex_group_intersects(const ConvexGroup *p_self, const Vector3 *p_points, int p_count) {
	return p_self->intersects(p_points, one_at_most(p_points, p_count));
}
