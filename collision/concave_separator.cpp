#include "collision/concave_separator.h"

#include <cmath>

#include "collision/contact_solver.h"
#include "collision/volume_casts.h"

bool ConcaveSeparator::can_separate(Volume &p_A, Volume &p_B) {
	return p_A.is_concave() || p_B.is_concave();
}

void ConcaveSeparator::separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) {
	if (!p_handler)
		return;
	FAIL_IF(!p_A.is_concave() && !p_B.is_concave());
	FAIL_IF(!is_placement_finite(p_A_transform) || !is_placement_finite(p_B_transform));
	if (p_A.is_concave() && p_B.is_concave())
		return;

	Call current;
	current.handler = p_handler;
	current.mesh_is_B = p_B.is_concave();
	Volume &mesh = current.mesh_is_B ? p_B : p_A;
	const Matrix4 &mesh_transform = current.mesh_is_B ? p_B_transform : p_A_transform;
	Volume &other = current.mesh_is_B ? p_A : p_B;
	const Matrix4 &other_transform = current.mesh_is_B ? p_A_transform : p_B_transform;

	void (ConcaveSeparator::*test)(const Face3 &, const Vector3 &);
	switch (other.get_volume_type()) {
		case Volume::SPHERE:
			cast_volume(other, current.sphere);
			if (!current.sphere)
				return;
			current.sphere_center = other_transform.get_translation();
			current.sphere_radius = current.sphere->get_radius();
			test = &ConcaveSeparator::test_sphere;
			break;
		case Volume::CONVEX_POLYGON:
			cast_volume(other, current.convex);
			if (!current.convex)
				return;
			current.convex_transform = other_transform;
			test = &ConcaveSeparator::test_convex;
			break;
		case Volume::PILL:
			cast_volume(other, current.pill);
			if (!current.pill)
				return;
			current.pill_transform = other_transform;
			test = &ConcaveSeparator::test_pill;
			break;
		default:
			current.other = &other;
			current.other_transform = other_transform;
			test = &ConcaveSeparator::test_general;
	}

	Rect3 box = other.compute_AABB(other_transform);
	Call outer = call;
	call = current;
	mesh.intersect_AABB_with_faces(mesh_transform, box, Method2<const Face3 &, const Vector3 &>(this, test));
	call = outer;
}

void ConcaveSeparator::add_pair(const Vector3 &p_triangle_point, const Vector3 &p_other_point) {
	Vector3 pair[2] = { p_triangle_point, p_other_point };
	if (call.mesh_is_B) {
		pair[0] = p_other_point;
		pair[1] = p_triangle_point;
	}
	call.handler->add_contact(pair, 1);
}

// Whether p_point, on the triangle's plane, lies in the triangle or on its
// border: put in place of each corner in turn, it never turns the triangle
// over.
static bool has_point(const Face3 &p_triangle, const Vector3 &p_normal, const Vector3 &p_point) {
	for (int k = 0; k < 3; k++) {
		Face3 swapped = p_triangle;
		swapped.vertex[k] = p_point;
		const Vector3 *v = swapped.vertex;
		if ((v[2] - v[0]).cross(v[1] - v[0]).dot(p_normal) < 0)
			return false;
	}
	return true;
}

void ConcaveSeparator::test_sphere(const Face3 &p_triangle, const Vector3 &p_normal) {
	if (p_normal == Vector3())
		return; // no area: no plane to measure along
	const Vector3 &center = call.sphere_center;
	real_t radius = call.sphere_radius;
	const Vector3 *t = p_triangle.vertex;

	// Two-sided: a centre a little behind the plane still touches.
	real_t height = p_normal.dot(center) - p_normal.dot(t[0]);
	if (!(height <= radius && height >= -radius))
		return; // out of reach, or not a number
	Vector3 foot = center - p_normal * height;
	if (has_point(p_triangle, p_normal, foot)) {
		add_pair(foot, center - p_normal * radius);
		return;
	}

	// The foot is outside: the first edge whose line is within reach
	// decides, by its inside or one of its ends; the others are not looked
	// at once one has been.
	for (int k = 0; k < 3; k++) {
		const Vector3 &start = t[k];
		const Vector3 &end = t[(k + 1) % 3];
		Vector3 d = start - end;
		Vector3 w = center - end;
		Vector3 toward_center = d.cross(w).cross(d).get_normalized(); // across the line
		real_t distance = toward_center.dot(w);
		if (std::fabs(distance) > radius)
			continue;
		real_t along = w.dot(d);
		if (along >= 0 && along < d.squared_length()) {
			add_pair(center - toward_center * distance, center - toward_center * radius);
			return;
		}
		if ((center - end).squared_length() < radius * radius) {
			add_pair(end, center - (center - end).get_normalized() * radius);
			return;
		}
		if ((center - start).squared_length() < radius * radius)
			add_pair(start, center - (center - start).get_normalized() * radius);
		return;
	}
}

void ConcaveSeparator::test_convex(const Face3 &p_triangle, const Vector3 &p_normal) {
	ConvexPolygonVolume &convex = *call.convex;
	const Matrix4 &transform = call.convex_transform;
	const Vector3 *t = p_triangle.vertex;

	// One-sided: only a polyhedron whose middle is in front of the plane,
	// and which the plane reaches into.
	real_t offset = p_normal.dot(t[0]);
	real_t min = 0, max = 0;
	convex.project_range(p_normal, transform, min, max);
	if (offset <= min || offset > (min + max) * 0.5f)
		return;

	// The least penetration: larger (closer to 0) is better here.
	real_t best = min - offset;
	Vector3 best_axis = p_normal;

	for (int f = 0; f < convex.get_face_count(); f++) {
		Vector3 outward = convex.get_face_plane(f).normal;
		transform.transform_no_translation(outward);
		real_t face_offset = outward.dot(transform.transform_copy(convex.get_vertex(convex.get_face_index(f, 0))));
		real_t deepest = 1e15f;
		for (int k = 0; k < 3; k++) {
			real_t depth = outward.dot(t[k]) - face_offset;
			if (depth < deepest)
				deepest = depth;
		}
		if (deepest >= 0)
			return; // the triangle lies wholly outside this face
		if (deepest > best) {
			best = deepest;
			best_axis = -outward;
		}
	}

	const Matrix4 identity;
	for (int i = 0; i < convex.get_edge_count(); i++) {
		Vector3 edge = convex.get_edge_normal(i);
		transform.transform_no_translation(edge);
		for (int k = 0; k < 3; k++) {
			Vector3 axis = (t[k] - t[(k + 1) % 3]).cross(edge);
			if (axis.squared_length() < 0.0001f)
				continue;
			axis.normalize();
			real_t triangle_min, triangle_max, convex_min = 0, convex_max = 0;
			p_triangle.project_range(axis, identity, triangle_min, triangle_max);
			convex.project_range(axis, transform, convex_min, convex_max);
			if (convex_min > triangle_max || triangle_min > convex_max)
				return;
			// Only this one direction of the axis is measured.
			real_t depth = convex_min - triangle_max;
			if (depth > best) {
				best = depth;
				best_axis = axis;
			}
		}
	}

	Vector3 triangle_points[Volume::MAX_SUPPORTS];
	int triangle_count = 0;
	p_triangle.get_support(best_axis, identity, triangle_points, &triangle_count, Volume::MAX_SUPPORTS);
	Vector3 convex_points[Volume::MAX_SUPPORTS];
	int convex_count;
	if (!fetch_support(convex, -best_axis, transform, convex_points, Volume::MAX_SUPPORTS, convex_count))
		return;
	if (call.mesh_is_B)
		ContactSolver::generate_contacts(call.handler, convex_points, convex_count, triangle_points, triangle_count);
	else
		ContactSolver::generate_contacts(call.handler, triangle_points, triangle_count, convex_points, convex_count);
}

// Tests p_axis once normalized, unless it is (nearly) zero. False only when
// it was tested and separates the pair.
static bool test_pill_axis(AxisSearch &p_search, const Vector3 &p_axis, real_t p_min_squared) {
	Vector3 axis = p_axis.get_normalized();
	if (axis.squared_length() < p_min_squared)
		return true;
	return p_search.test(axis);
}

void ConcaveSeparator::test_pill(const Face3 &p_triangle, const Vector3 &p_normal) {
	PillVolume &pill = *call.pill;
	const Matrix4 &transform = call.pill_transform;
	const Vector3 *t = p_triangle.vertex;

	// One-sided, as for the polyhedron, along the triangle's own plane.
	Vector3 plane_normal = p_triangle.get_plane().normal;
	real_t offset = plane_normal.dot(t[0]);
	real_t min = 0, max = 0;
	pill.project_range(plane_normal, transform, min, max);
	if (min >= offset || offset > (min + max) * 0.5f)
		return;

	triangle_volume.set_face(p_triangle);
	AxisSearch search(triangle_volume, Matrix4(), pill, transform, call.mesh_is_B);
	if (!test_axis(plane_normal, offset, offset, min, max, search.best_depth, search.best_axis))
		return;

	Vector3 origin = transform.get_translation();
	Vector3 half = Vector3(0, pill.get_height() * 0.5f, 0); // the core segment's half, world space
	transform.transform_no_translation(half);
	for (int k = 0; k < 3; k++) {
		if (!test_pill_axis(search, (t[k] - t[(k + 1) % 3]).cross(half), 0.00001f))
			return;
	}
	for (int k = 0; k < 3; k++) {
		if (!test_pill_axis(search, half.cross(t[k] - origin).cross(half), 0.00001f))
			return;
	}
	const Vector3 ends[2] = { origin + half, origin - half };
	for (const Vector3 &end : ends) {
		for (int k = 0; k < 3; k++) {
			const Vector3 &next = t[(k + 1) % 3];
			Vector3 d = next - t[k];
			if (!test_pill_axis(search, d.cross(next - end).cross(d), 0.0001f))
				return;
		}
		for (int k = 0; k < 3; k++) {
			if (!test_pill_axis(search, end - t[k], 0.0001f))
				return;
		}
	}
	search.finish(call.handler);
}

// The triangle as a volume of its own at the identity.
void ConcaveSeparator::test_general(const Face3 &p_triangle, const Vector3 &p_normal) {
	triangle_volume.set_face(p_triangle);
	if (call.mesh_is_B)
		general_separator.separate(*call.other, call.other_transform, triangle_volume, Matrix4(), call.handler);
	else
		general_separator.separate(triangle_volume, Matrix4(), *call.other, call.other_transform, call.handler);
}
