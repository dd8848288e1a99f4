// Script forms of the engine's math operations that take an array through a
// pointer. A script hands over one value where the engine reads or writes
// several (a Face3, a Plane, a Vector3), so these run the engine operation
// on arrays of their own and let the script's value see only the first
// element: no count a script passes can reach past its one value.
#pragma once

#include "types/math/convex_group.h"
#include "types/math/face3.h"
#include "types/math/rect3.h"

// face:split_by_plane(plane, result, over [, epsilon]): how many faces the
// cut makes (up to three); the first of them goes to p_res, its flag to
// *p_is_over.
int face3_split_by_plane(const Face3 *p_self, const Plane &p_plane, Face3 *p_res, bool *p_is_over, real_t p_epsilon);
// face:get_support(dir, transform, points, count, max): the first support
// point goes to p_points, their number (at most 3, or 0 for p_max 0 or
// below) to *p_count.
void face3_get_support(const Face3 *p_self, const Vector3 &p_dir, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max);
// box:intersects_convex_poly(plane, count): the one plane given, or none
// for a count of 0 or below or no plane.
bool rect3_intersects_convex_poly(const Rect3 *p_self, const Plane *p_planes, int p_count);
// group:intersects(point, count): the one point given, or none.
bool convex_group_intersects(const ConvexGroup *p_self, const Vector3 *p_points, int p_count);
