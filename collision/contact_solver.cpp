#include "collision/contact_solver.h"

#include "types/math/face3.h"
#include "types/math/polygon_clipper.h"

#include <cmath>

// True while generate_contacts runs, so a handler calling back in is refused
// instead of overwriting the workspace under the caller's loop.
static bool generating = false;

// Made on first use and kept until exit: no allocation per call, and nothing
// built during static initialisation.
static PolygonClipper &get_workspace() {
	static PolygonClipper workspace;
	return workspace;
}

static void report_pair(VolumeContactHandler *p_handler, const Vector3 &p_on_A, const Vector3 &p_on_B) {
	Vector3 pair[2] = { p_on_A, p_on_B };
	p_handler->add_contact(pair, 1);
}

static Plane polygon_plane(const Vector3 *p_polygon) {
	return Face3(p_polygon[0], p_polygon[1], p_polygon[2]).get_plane();
}

static Vector3 project_on_plane(const Plane &p_plane, const Vector3 &p_point) {
	return p_point - p_plane.normal * p_plane.distance_to_point(p_point);
}

static Vector3 closest_point_of_segment(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_point) {
	Vector3 dir = p_to - p_from;
	real_t length = dir.length();
	if (length < 1e-10)
		return p_from;
	Vector3 unit = dir / length;
	real_t t = (p_point - p_from).dot(unit);
	if (t <= 0)
		return p_from;
	if (t >= length)
		return p_to;
	return p_from + unit * t;
}

static void segment_against_segment(VolumeContactHandler *p_handler, const Vector3 *p_A, const Vector3 *p_B) {
	Vector3 dir_A = p_A[1] - p_A[0];
	Vector3 dir_B = p_B[1] - p_B[0];
	// m lies in the plane of both directions, across B's: measured along
	// it, B's line is one value, and A's segment meets it at t.
	Vector3 m = dir_A.cross(dir_B).cross(dir_B);
	real_t denominator = m.dot(dir_A);
	if (std::fabs(denominator) < 0.00001f)
		return; // parallel or degenerate: no single closest pair

	real_t t = (m.dot(p_B[0]) - m.dot(p_A[0])) / denominator;
	if (t < 0)
		t = 0;
	else if (t > 1)
		t = 1;
	Vector3 on_A = p_A[0] + dir_A * t;
	report_pair(p_handler, on_A, closest_point_of_segment(p_B[0], p_B[1], on_A));
}

// Keeps the part of the segment under the plane, by the clipper's rules:
// points within 0.00001 of the plane are on it, and with a point over and
// none under nothing is left (false). The clipper itself would treat the two
// points as a closed polygon and give every cut end twice.
static bool clip_segment(Vector3 *p_segment, const Plane &p_plane) {
	const real_t epsilon = 0.00001f;
	real_t dist[2] = { p_plane.distance_to_point(p_segment[0]), p_plane.distance_to_point(p_segment[1]) };
	bool over[2] = { dist[0] > epsilon, dist[1] > epsilon };
	bool under[2] = { dist[0] < -epsilon, dist[1] < -epsilon };
	if (!over[0] && !over[1])
		return true;
	if (!under[0] && !under[1])
		return false;
	// One end over, the other under: that end moves to the crossing.
	int cut = over[0] ? 0 : 1;
	Vector3 kept = p_segment[1 - cut];
	p_segment[cut] = kept + (p_segment[cut] - kept) * (dist[1 - cut] / (dist[1 - cut] - dist[cut]));
	return true;
}

// Clips the feature p_A (2 or more points) by the prism over the polygon p_B
// (3 or more points) and reports each remaining point that is not above
// p_B's plane with its projection on it. p_reversed: p_B belongs to the
// caller's A, so the projection comes first in the pair.
static void clip_feature(VolumeContactHandler *p_handler, const Vector3 *p_A, int p_A_count, const Vector3 *p_B, int p_B_count, bool p_reversed) {
	FAIL_IF(p_B_count < 3);
	FAIL_IF(p_A_count < 2);

	PolygonClipper &workspace = get_workspace();
	workspace.clear();
	Plane plane = polygon_plane(p_B);
	Vector3 segment[2] = { p_A[0], p_A[1] };
	bool segment_left = true;
	if (p_A_count > 2) {
		for (int i = 0; i < p_A_count; i++)
			workspace.add_point(p_A[i]);
	}

	// The side planes face out of the prism whatever the polygon's winding:
	// the normal came from the same points.
	for (int i = 0; i < p_B_count; i++) {
		const Vector3 &prev = p_B[i == 0 ? p_B_count - 1 : i - 1];
		Vector3 side = plane.normal.cross(p_B[i] - prev);
		side.normalize();
		Plane side_plane(side, side.dot(p_B[i]));
		if (p_A_count > 2)
			workspace.clip(side_plane);
		else if (segment_left)
			segment_left = clip_segment(segment, side_plane);
	}
	if (p_A_count == 2 && segment_left) {
		workspace.add_point(segment[0]);
		workspace.add_point(segment[1]);
	}

	for (int i = 0; i < workspace.get_point_count(); i++) {
		Vector3 point = workspace.get_point(i);
		real_t height = plane.distance_to_point(point);
		if (height > 0.00001f)
			continue;
		Vector3 projection = point - plane.normal * height;
		if (p_reversed)
			report_pair(p_handler, projection, point);
		else
			report_pair(p_handler, point, projection);
	}
}

void ContactSolver::generate_contacts(VolumeContactHandler *p_handler, const Vector3 *p_A, int p_A_count, const Vector3 *p_B, int p_B_count) {
	if (!p_handler)
		return;
	FAIL_IF(generating);
	FAIL_IF(p_A_count<=0);
	FAIL_IF(p_B_count<=0);

	generating = true;
	if (p_A_count == 1) {
		if (p_B_count == 1)
			report_pair(p_handler, p_A[0], p_B[0]);
		else if (p_B_count == 2)
			report_pair(p_handler, p_A[0], closest_point_of_segment(p_B[0], p_B[1], p_A[0]));
		else
			report_pair(p_handler, p_A[0], project_on_plane(polygon_plane(p_B), p_A[0]));
	} else if (p_A_count == 2) {
		if (p_B_count == 1)
			report_pair(p_handler, closest_point_of_segment(p_A[0], p_A[1], p_B[0]), p_B[0]);
		else if (p_B_count == 2)
			segment_against_segment(p_handler, p_A, p_B);
		else
			clip_feature(p_handler, p_A, 2, p_B, p_B_count, false);
	} else {
		if (p_B_count == 1)
			report_pair(p_handler, project_on_plane(polygon_plane(p_A), p_B[0]), p_B[0]);
		else if (p_B_count == 2)
			clip_feature(p_handler, p_B, 2, p_A, p_A_count, true);
		else
			clip_feature(p_handler, p_A, p_A_count, p_B, p_B_count, false);
	}
	generating = false;
}
