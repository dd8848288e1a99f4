#include "collision/gjk_separator.h"

namespace {

// Support points of the Minkowski difference: A's point along the direction
// minus B's point against it, one point asked of each. The buffers hold
// MAX_SUPPORTS so a volume that writes more than it was asked for stays in
// them; only the first point is read, and it is zeroed before each request,
// so a volume without a support feature (the plane) contributes the origin.
class MinkowskiSupport {
	const GJK_Separator::Context &context;
	Vector3 points_A[Volume::MAX_SUPPORTS];
	Vector3 points_B[Volume::MAX_SUPPORTS];

public:
	// False, after a report, when a volume claims more than one point.
	bool get(const Vector3 &p_dir, Vector3 &r_point) {
		int count;
		points_A[0] = Vector3();
		points_B[0] = Vector3();
		if (!VolumeSeparator::fetch_support(*context.A, p_dir, context.A_transform, points_A, 1, count))
			return false;
		if (!VolumeSeparator::fetch_support(*context.B, -p_dir, context.B_transform, points_B, 1, count))
			return false;
		r_point = points_A[0] - points_B[0];
		return true;
	}

	explicit MinkowskiSupport(const GJK_Separator::Context &p_context) :
			context(p_context) {}
};

} // namespace

bool GJK_Separator::intersect(const Context &p_context, Vector3 &r_dir) {
	MinkowskiSupport support(p_context);

	// v0: a point inside the difference; the origin is inside exactly when
	// the volumes overlap, and the search looks from v0 toward it.
	Vector3 v0 = p_context.A->get_center(p_context.A_transform) - p_context.B->get_center(p_context.B_transform);
	if (v0.is_almost_zero())
		v0 = Vector3(0.00001f, 0, 0);

	Vector3 n = (-v0).get_normalized();
	Vector3 v1;
	if (!support.get(n, v1))
		return false;
	if (v1.dot(n) <= 0) {
		r_dir = n;
		return false;
	}

	n = v1.cross(v0).get_normalized();
	if (n.is_almost_zero()) {
		// v0, v1 and the origin lie on one line, and v1 is past the origin.
		r_dir = (v1 - v0).get_normalized();
		return true;
	}

	Vector3 v2;
	if (!support.get(n, v2))
		return false;
	if (v2.dot(n) <= 0) {
		r_dir = n;
		return false;
	}

	n = (v1 - v0).cross(v2 - v0).get_normalized();
	FAIL_IF_V(n==Vector3(), false);
	if (n.dot(v0) > 0) {
		Vector3 swap = v1;
		v1 = v2;
		v2 = swap;
		n = -n;
	}

	// Portal discovery: a triangle v1 v2 v3 through which the ray from v0
	// toward the origin leaves the difference.
	Vector3 v3;
	for (int discovery_passes = 0;; discovery_passes++) {
		FAIL_IF_V(discovery_passes>=64, false);
		if (!support.get(n, v3))
			return false;
		if (v3.dot(n) <= 0) {
			r_dir = n;
			return false;
		}
		if (v1.cross(v3).dot(v0) < 0) {
			v2 = v3;
			n = (v1 - v0).cross(v3 - v0).get_normalized();
		} else if (v3.cross(v2).dot(v0) < 0) {
			v1 = v3;
			n = (v3 - v0).cross(v2 - v0).get_normalized();
		} else {
			break;
		}
	}

	// Portal refinement: push the portal out toward the boundary until it
	// stops moving; the origin is inside once it is behind the portal.
	bool hit = false;
	for (int refinement_passes = 0;; refinement_passes++) {
		if (refinement_passes >= 1024) {
			// An overlap already found stands: the portal only sharpens the
			// direction from here, and the latest normal is the best one
			// known. Only a search that never found the origin is refused.
			if (hit) {
				r_dir = n;
				return true;
			}
			FAIL_IF_V(refinement_passes>=1024, false);
		}
		n = (v2 - v1).cross(v3 - v1);
		FAIL_IF_V(n==Vector3(), true);
		n.normalize();
		if (n.dot(v1) >= 0 && !hit) {
			hit = true;
			r_dir = n;
		}

		Vector3 v4;
		if (!support.get(n, v4))
			return false;
		if ((v4 - v3).dot(n) <= 0.00001f || v4.dot(n) <= 0) {
			r_dir = n;
			return hit;
		}

		if (v4.cross(v1).dot(v0) < 0) {
			if (v4.cross(v2).dot(v0) < 0)
				v1 = v4;
			else
				v3 = v4;
		} else {
			if (v4.cross(v3).dot(v0) < 0)
				v2 = v4;
			else
				v1 = v4;
		}
	}
}

bool GJK_Separator::can_separate(Volume &p_A, Volume &p_B) {
	return !p_A.is_concave() && !p_B.is_concave();
}

void GJK_Separator::separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) {
	if (!p_handler)
		return;
	FAIL_IF(!is_placement_finite(p_A_transform) || !is_placement_finite(p_B_transform));
	Context context;
	context.A = &p_A;
	context.B = &p_B;
	context.A_transform = p_A_transform;
	context.B_transform = p_B_transform;

	Vector3 dir;
	if (!intersect(context, dir))
		return;
	dir.normalize();
	if (dir.squared_length() < 0.000001f)
		return;

	AxisSearch search(p_A, p_A_transform, p_B, p_B_transform);
	if (!search.test(dir))
		return;
	search.finish(p_handler);
}
