// ConvexGroup: a convex volume given as planes whose normals point outward,
// used for view-frustum culling. A point is inside when it is over none of
// the planes. Built from a projection matrix; scripts see it as
// "ConvexGroup".
//
// The tests are conservative: something outside the volume but not wholly
// outside any single plane (near a corner of the frustum) counts as
// intersecting. That is what culling wants: never drop what may be seen.
#pragma once

#include "types/dvector.h"
#include "types/math/plane.h"
#include "types/math/rect3.h"

struct Matrix4;

class ConvexGroup : public DVector<Plane> {
public:
	// The six planes of the view volume of a projection matrix, in the
	// order near, far, left, top, right, bottom, normalized.
	void create_from_projection(const Matrix4 &p_projection);
	// False when some plane has all eight corners of the box over it.
	bool intersects_with_aabb(const Rect3 &p_box) const;
	// False when some plane has all the points over it.
	bool intersects(const Vector3 *p_points, int p_count) const;
};
