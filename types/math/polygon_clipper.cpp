#include "types/math/polygon_clipper.h"

PolygonClipper::PolygonClipper() {
	// The buffers start zeroed by Vector3's own default.
	polygon = buffer_a;
	scratch = buffer_b;
}

void PolygonClipper::add_point(const Vector3 &p_point) {
	FAIL_IF(polygon_len>=polygon_max);
	polygon[polygon_len++] = p_point;
}

Vector3 PolygonClipper::get_point(int p_which) const {
	FAIL_INDEX_V(p_which, polygon_len, Vector3());
	return polygon[p_which];
}

void PolygonClipper::clip(const Plane &p_plane) {
	if (polygon_len == 0)
		return;

	const real_t epsilon = 0.00001f;
	int inside = 0;
	int outside = 0;
	for (int i = 0; i < polygon_len; i++) {
		real_t dist = p_plane.distance_to_point(polygon[i]);
		if (dist < -epsilon) {
			side[i] = 1;
			inside++;
		} else if (dist > epsilon) {
			side[i] = -1;
			outside++;
		} else {
			side[i] = 0;
		}
	}

	if (outside == 0)
		return;
	if (inside == 0) {
		polygon_len = 0;
		return;
	}

	// The crossing of the edge a-b with the plane, from a's side.
	auto crossing = [&p_plane](const Vector3 &p_a, const Vector3 &p_b) {
		Vector3 dir = p_a - p_b;
		real_t k = -p_plane.distance_to_point(p_a) / p_plane.normal.dot(dir);
		return p_a + dir * k;
	};

	// A plane crossing two edges adds one point; with a full polygon that
	// point has no room, so the output stops at polygon_max.
	int written = 0;
	bool points_dropped = false;
	auto emit = [&](const Vector3 &p_point) {
		if (written >= polygon_max) {
			points_dropped = true;
			return false;
		}
		scratch[written++] = p_point;
		return true;
	};

	for (int m = 0; m < polygon_len; m++) {
		int prev = m == 0 ? polygon_len - 1 : m - 1;
		if (side[m] != -1) {
			if (side[m] == 1 && side[prev] == -1 && !emit(crossing(polygon[m], polygon[prev])))
				break;
			if (!emit(polygon[m]))
				break;
		} else if (side[prev] == 1) {
			if (!emit(crossing(polygon[prev], polygon[m])))
				break;
		}
	}

	Vector3 *swap = polygon;
	polygon = scratch;
	scratch = swap;
	polygon_len = written;

	FAIL_IF(points_dropped);
}
