#include "collision/sat_separators.h"

#include "collision/plane_volume.h"
#include "collision/volume_casts.h"

#include <cstring>
#include <typeinfo>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Below this squared length a constructed axis is too short to trust its
// direction, and it is not tested.
static const real_t MIN_AXIS_SQUARED = 0.0001f;

static Vector3 rotated(const Matrix4 &p_transform, Vector3 p_direction) {
	p_transform.transform_no_translation(p_direction);
	return p_direction;
}

// Tests p_axis when it is long enough to have a direction. False only when
// it was tested and separates the pair.
template <class Search>
static bool test_built_axis(Search &p_search, Vector3 p_axis) {
	if (p_axis.squared_length() < MIN_AXIS_SQUARED)
		return true;
	p_axis.normalize();
	return p_search.test(p_axis);
}

// The outward normal of every face of the placed polyhedron.
template <class Search>
static bool test_face_axes(Search &p_search, ConvexPolygonVolume &p_convex, const Matrix4 &p_transform, bool p_negate = false) {
	for (int i = 0; i < p_convex.get_face_count(); i++) {
		Vector3 axis = rotated(p_transform, p_convex.get_face_plane(i).normal);
		if (!p_search.test(p_negate ? -axis : axis))
			return false;
	}
	return true;
}

// A polyhedron and a volume of p_other_type, in either order. The
// polyhedron takes the A role of the axis search whichever of the caller's
// volumes it is.
struct ConvexPairing {
	bool convex_is_A; // else the caller's B is the polyhedron
	Volume &convex_volume;
	const Matrix4 &convex_transform;
	Volume &other;
	const Matrix4 &other_transform;

	static bool accepts(Volume &p_A, Volume &p_B, int p_other_type) {
		int type_A = p_A.get_volume_type();
		int type_B = p_B.get_volume_type();
		return (type_A == Volume::CONVEX_POLYGON && type_B == p_other_type) || (type_A == p_other_type && type_B == Volume::CONVEX_POLYGON);
	}

	ConvexPairing(int p_other_type, Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform) :
			convex_is_A(p_A.get_volume_type() == Volume::CONVEX_POLYGON && p_B.get_volume_type() == p_other_type),
			convex_volume(convex_is_A ? p_A : p_B),
			convex_transform(convex_is_A ? p_A_transform : p_B_transform),
			other(convex_is_A ? p_B : p_A),
			other_transform(convex_is_A ? p_B_transform : p_A_transform) {}
};

bool SphereSeparator::can_separate(Volume &p_A, Volume &p_B) {
	return p_A.get_volume_type() == Volume::SPHERE && p_B.get_volume_type() == Volume::SPHERE;
}

void SphereSeparator::separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) {
	if (!p_handler)
		return;
	FAIL_IF(p_A.get_volume_type()!=Volume::SPHERE || p_B.get_volume_type()!=Volume::SPHERE);
	FAIL_IF(!is_placement_finite(p_A_transform) || !is_placement_finite(p_B_transform));

	Vector3 axis = (p_B_transform.get_translation() - p_A_transform.get_translation()).get_normalized();
	real_t min_A = 0, max_A = 0, min_B = 0, max_B = 0;
	p_A.project_range(axis, p_A_transform, min_A, max_A);
	p_B.project_range(axis, p_B_transform, min_B, max_B);
	// Written as "not overlapping" so that an interval holding a NaN (from a
	// script's volume), which makes every comparison false, gives no contact.
	if (!(min_B <= max_A && max_B >= min_A))
		return;

	Vector3 points_A[Volume::MAX_SUPPORTS];
	Vector3 points_B[Volume::MAX_SUPPORTS];
	int c;
	if (!fetch_support(p_A, axis, p_A_transform, points_A, 1, c))
		return;
	FAIL_IF(c!=1);
	if (!fetch_support(p_B, -axis, p_B_transform, points_B, 1, c))
		return;
	FAIL_IF(c!=1);

	Vector3 pair[2] = { points_A[0], points_B[0] };
	p_handler->add_contact(pair, 1);
}

// The vertices of a polyhedron placed once for a whole axis search: every
// candidate axis projects the same placed points, where project_range would
// place each vertex again for each axis. Only for the engine's own volume
// (a script's subclass may answer project_range its own way) with few
// enough vertices for the stack; otherwise `placed` stays false.
struct PlacedVertices {
	enum {
		// Every vertex of the largest volume the builders make, rounded up
		// to the four a projection takes at a time.
		MAX_VERTICES = (2 * ConvexPolygonVolume::MAX_PRISM_SIDES + 3) / 4 * 4,
	};
	// The placed vertices by coordinate, filled up to a multiple of four
	// with copies of the first (which add no new projection).
	alignas(16) real_t xs[MAX_VERTICES];
	alignas(16) real_t ys[MAX_VERTICES];
	alignas(16) real_t zs[MAX_VERTICES];
	int count = 0;
	bool placed = false;

	// Holds nothing: every reader places the vertices itself.
	PlacedVertices() {}
	PlacedVertices(ConvexPolygonVolume &p_convex, const Matrix4 &p_transform) {
		if (typeid(p_convex) != typeid(ConvexPolygonVolume) || p_convex.get_vertex_count() > MAX_VERTICES)
			return;
		count = p_convex.get_vertex_count();
		const Vector3 *vertices = p_convex.get_vertices();
		for (int i = 0; i < count; i++) {
			Vector3 point = p_transform.transform_copy(vertices[i]);
			xs[i] = point.x;
			ys[i] = point.y;
			zs[i] = point.z;
		}
		for (int i = count; i % 4 && i > 0; i++) {
			xs[i] = xs[0];
			ys[i] = ys[0];
			zs[i] = zs[0];
		}
		placed = true;
	}

	real_t first_zero(const real_t *p_ds) const {
		int i = 0;
		while (p_ds[i] != 0)
			i++;
		return p_ds[i];
	}

	// As volume_project_points projects the vertices: the first smallest and
	// the first largest, nothing written for no points.
	void project(const Vector3 &p_axis, real_t &r_min, real_t &r_max) const {
		if (!count)
			return;
#ifdef __SSE2__
		// Four at a time. Equal projections have equal bits unless they are
		// zeros of two signs: a zero answer is the first zero. A NaN never
		// compares, so with one the projections are taken one by one.
		__m128 axis_x = _mm_set1_ps(p_axis.x);
		__m128 axis_y = _mm_set1_ps(p_axis.y);
		__m128 axis_z = _mm_set1_ps(p_axis.z);
		__m128 low = _mm_setzero_ps(), high = _mm_setzero_ps(), unordered = _mm_setzero_ps();
		alignas(16) real_t ds[MAX_VERTICES];
		for (int i = 0; i < count; i += 4) {
			__m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(axis_x, _mm_load_ps(xs + i)), _mm_mul_ps(axis_y, _mm_load_ps(ys + i))), _mm_mul_ps(axis_z, _mm_load_ps(zs + i)));
			_mm_store_ps(ds + i, d);
			unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(d, d));
			low = i ? _mm_min_ps(low, d) : d;
			high = i ? _mm_max_ps(high, d) : d;
		}
		if (!_mm_movemask_ps(unordered)) {
			low = _mm_min_ps(low, _mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 0, 3, 2)));
			low = _mm_min_ps(low, _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 3, 0, 1)));
			high = _mm_max_ps(high, _mm_shuffle_ps(high, high, _MM_SHUFFLE(1, 0, 3, 2)));
			high = _mm_max_ps(high, _mm_shuffle_ps(high, high, _MM_SHUFFLE(2, 3, 0, 1)));
			r_min = _mm_cvtss_f32(low);
			r_max = _mm_cvtss_f32(high);
			if (r_min == 0)
				r_min = first_zero(ds);
			if (r_max == 0)
				r_max = first_zero(ds);
			return;
		}
#else
		real_t ds[MAX_VERTICES];
		for (int i = 0; i < count; i++)
			ds[i] = p_axis.x * xs[i] + p_axis.y * ys[i] + p_axis.z * zs[i];
#endif
		for (int i = 0; i < count; i++) {
			real_t d = ds[i];
			if (i == 0 || d < r_min)
				r_min = d;
			if (i == 0 || d > r_max)
				r_max = d;
		}
	}
};

// The axis search of two polyhedra, each in its own role, projecting placed
// vertices when both could be placed: the same intervals, so the same
// verdicts and the same best axis as AxisSearch::test.
struct ConvexPairSearch {
	AxisSearch &search;
	const PlacedVertices &A;
	const PlacedVertices &B;

	bool test(const Vector3 &p_axis) {
		if (!A.placed || !B.placed)
			return search.test(p_axis);
		real_t min_A = 0, max_A = 0, min_B = 0, max_B = 0;
		A.project(p_axis, min_A, max_A);
		B.project(p_axis, min_B, max_B);
		return VolumeSeparator::test_axis(p_axis, min_A, max_A, min_B, max_B, search.best_depth, search.best_axis);
	}
};

// The placed vertex p_index of the polyhedron: from p_placed when it
// holds them (transform_copy gave them, so the same numbers), else placed
// now.
static inline Vector3 placed_vertex(const PlacedVertices &p_placed, ConvexPolygonVolume &p_convex, const Matrix4 &p_transform, int p_index) {
	if (p_placed.placed)
		return Vector3(p_placed.xs[p_index], p_placed.ys[p_index], p_placed.zs[p_index]);
	return p_transform.transform_copy(p_convex.get_vertex(p_index));
}

// For each polyhedron edge, the direction from the edge's line toward
// p_point, across the edge; then for each vertex, from the vertex toward
// p_point. Together with the faces these find a separating direction
// between the polyhedron and anything round about p_point.
template <class Search>
static bool test_axes_toward(Search &p_search, ConvexPolygonVolume &p_convex, const Matrix4 &p_transform, const PlacedVertices &p_placed, const Vector3 &p_point) {
	for (int i = 0; i < p_convex.get_edge_count(); i++) {
		Vector3 from = placed_vertex(p_placed, p_convex, p_transform, p_convex.get_edge_v1(i));
		Vector3 to = placed_vertex(p_placed, p_convex, p_transform, p_convex.get_edge_v2(i));
		Vector3 edge = to - from;
		if (!test_built_axis(p_search, edge.cross(to - p_point).cross(edge)))
			return false;
	}
	for (int i = 0; i < p_convex.get_vertex_count(); i++) {
		if (!test_built_axis(p_search, p_point - placed_vertex(p_placed, p_convex, p_transform, i)))
			return false;
	}
	return true;
}

// The axis search of a polyhedron (the A role, placed once) and a sphere
// (the B role): the same intervals as AxisSearch::test, so the same
// verdicts and the same best axis. The engine's own sphere's interval is
// computed here as SphereVolume::project_range computes it; any other is
// asked, as a script's subclass may answer its own way.
struct SphereConvexSearch {
	AxisSearch &search;
	const PlacedVertices &A;
	Volume &sphere;
	const Matrix4 &sphere_transform;
	bool plain_sphere;
	Vector3 center;
	real_t radius;

	SphereConvexSearch(AxisSearch &p_search, const PlacedVertices &p_A, Volume &p_sphere, const Matrix4 &p_sphere_transform) :
			search(p_search), A(p_A), sphere(p_sphere), sphere_transform(p_sphere_transform),
			plain_sphere(typeid(p_sphere) == typeid(SphereVolume)), center(p_sphere_transform.get_translation()),
			radius(plain_sphere ? static_cast<SphereVolume &>(p_sphere).get_radius() : 0) {}

	bool test(const Vector3 &p_axis) {
		if (!A.placed)
			return search.test(p_axis);
		real_t min_A = 0, max_A = 0, min_B = 0, max_B = 0;
		A.project(p_axis, min_A, max_A);
		if (plain_sphere) {
			real_t middle = p_axis.dot(center);
			min_B = middle - radius;
			max_B = middle + radius;
		} else {
			sphere.project_range(p_axis, sphere_transform, min_B, max_B);
		}
		return VolumeSeparator::test_axis(p_axis, min_A, max_A, min_B, max_B, search.best_depth, search.best_axis);
	}
};

// The directions of the polyhedron's edges, each once, in the order they
// first come: a box has twelve edges in three directions. An axis built
// from a direction seen before is the axis built before, and testing it
// again can change nothing: it separated then, or its depth is no smaller
// than the best, which only shrinks. False when there are more directions
// than room.
static bool distinct_edge_directions(ConvexPolygonVolume &p_convex, Vector3 *r_directions, int p_room, int &r_count) {
	// The volume keeps which edges they are while its directions hold.
	int known = 0;
	if (const int *edges = p_convex.get_distinct_edges(p_room, known)) {
		for (int k = 0; k < known; k++)
			r_directions[k] = p_convex.get_edge_normal(edges[k]);
		r_count = known;
		return true;
	}
	r_count = 0;
	for (int i = 0; i < p_convex.get_edge_count(); i++) {
		Vector3 direction = p_convex.get_edge_normal(i);
		bool seen = false;
		for (int k = 0; k < r_count && !seen; k++)
			seen = memcmp(&r_directions[k], &direction, sizeof(Vector3)) == 0;
		if (seen)
			continue;
		if (r_count == p_room)
			return false;
		r_directions[r_count++] = direction;
	}
	return true;
}

bool ConvexSeparator::can_separate(Volume &p_A, Volume &p_B) {
	return p_A.get_volume_type() == Volume::CONVEX_POLYGON && p_B.get_volume_type() == Volume::CONVEX_POLYGON;
}

void ConvexSeparator::separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) {
	if (!p_handler)
		return;
	FAIL_IF(!is_placement_finite(p_A_transform) || !is_placement_finite(p_B_transform));
	ConvexPolygonVolume *convex_A, *convex_B;
	cast_volume(p_A, convex_A);
	if (!convex_A)
		return;
	cast_volume(p_B, convex_B);
	if (!convex_B)
		return;

	AxisSearch search(p_A, p_A_transform, p_B, p_B_transform);
	PlacedVertices placed_A(*convex_A, p_A_transform);
	PlacedVertices placed_B(*convex_B, p_B_transform);
	ConvexPairSearch pair_search = { search, placed_A, placed_B };
	if (!test_face_axes(pair_search, *convex_A, p_A_transform))
		return;
	if (!test_face_axes(pair_search, *convex_B, p_B_transform, true))
		return;

	enum {
		// Every edge of the largest volume the builders make.
		MAX_DIRECTIONS = 3 * ConvexPolygonVolume::MAX_PRISM_SIDES,
	};
	Vector3 directions_A[MAX_DIRECTIONS];
	Vector3 directions_B[MAX_DIRECTIONS];
	int count_A, count_B;
	if (distinct_edge_directions(*convex_A, directions_A, MAX_DIRECTIONS, count_A) && distinct_edge_directions(*convex_B, directions_B, MAX_DIRECTIONS, count_B)) {
		for (int j = 0; j < count_B; j++)
			directions_B[j] = rotated(p_B_transform, directions_B[j]);
		for (int i = 0; i < count_A; i++) {
			Vector3 edge_A = rotated(p_A_transform, directions_A[i]);
			for (int j = 0; j < count_B; j++) {
				if (!test_built_axis(pair_search, edge_A.cross(directions_B[j])))
					return;
			}
		}
	} else {
		for (int i = 0; i < convex_A->get_edge_count(); i++) {
			Vector3 edge_A = rotated(p_A_transform, convex_A->get_edge_normal(i));
			for (int j = 0; j < convex_B->get_edge_count(); j++) {
				Vector3 edge_B = rotated(p_B_transform, convex_B->get_edge_normal(j));
				if (!test_built_axis(pair_search, edge_A.cross(edge_B)))
					return;
			}
		}
	}
	search.finish(p_handler);
}

bool PillConvexSeparator::can_separate(Volume &p_A, Volume &p_B) {
	return ConvexPairing::accepts(p_A, p_B, Volume::PILL);
}

void PillConvexSeparator::separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) {
	if (!p_handler)
		return;
	FAIL_IF(!is_placement_finite(p_A_transform) || !is_placement_finite(p_B_transform));
	ConvexPairing pairing(Volume::PILL, p_A, p_A_transform, p_B, p_B_transform);
	const Matrix4 &convex_transform = pairing.convex_transform;
	const Matrix4 &pill_transform = pairing.other_transform;
	ConvexPolygonVolume *convex;
	cast_volume(pairing.convex_volume, convex);
	if (!convex)
		return;
	PillVolume *pill;
	cast_volume(pairing.other, pill);
	if (!pill)
		return;

	// The pill's half axis in world space (its local axis is Y).
	Vector3 half = rotated(pill_transform, Vector3(0, pill->get_height() * 0.5f, 0));

	AxisSearch search(*convex, convex_transform, *pill, pill_transform, !pairing.convex_is_A);
	if (!test_face_axes(search, *convex, convex_transform))
		return;
	// Across each edge, toward the pill's axis.
	for (int i = 0; i < convex->get_edge_count(); i++) {
		Vector3 from = convex_transform.transform_copy(convex->get_vertex(convex->get_edge_v1(i)));
		Vector3 to = convex_transform.transform_copy(convex->get_vertex(convex->get_edge_v2(i)));
		Vector3 edge = to - from;
		if (!test_built_axis(search, edge.cross(half).cross(edge)))
			return;
	}
	const Vector3 ends[2] = { pill_transform.get_translation() + half, pill_transform.get_translation() - half };
	const PlacedVertices unplaced;
	for (const Vector3 &end : ends) {
		if (!test_axes_toward(search, *convex, convex_transform, unplaced, end))
			return;
	}
	search.finish(p_handler);
}

bool SphereConvexSeparator::can_separate(Volume &p_A, Volume &p_B) {
	return ConvexPairing::accepts(p_A, p_B, Volume::SPHERE);
}

void SphereConvexSeparator::separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) {
	if (!p_handler)
		return;
	FAIL_IF(!is_placement_finite(p_A_transform) || !is_placement_finite(p_B_transform));
	ConvexPairing pairing(Volume::SPHERE, p_A, p_A_transform, p_B, p_B_transform);
	const Matrix4 &convex_transform = pairing.convex_transform;
	const Matrix4 &sphere_transform = pairing.other_transform;
	ConvexPolygonVolume *convex;
	cast_volume(pairing.convex_volume, convex);
	if (!convex)
		return;

	AxisSearch search(*convex, convex_transform, pairing.other, sphere_transform, !pairing.convex_is_A);
	PlacedVertices placed(*convex, convex_transform);
	SphereConvexSearch sphere_search(search, placed, pairing.other, sphere_transform);
	if (!test_face_axes(sphere_search, *convex, convex_transform))
		return;
	if (!test_axes_toward(sphere_search, *convex, convex_transform, placed, sphere_transform.get_translation()))
		return;
	search.finish(p_handler);
}

bool PlaneSeparator::can_separate(Volume &p_A, Volume &p_B) {
	int type_A = p_A.get_volume_type();
	int type_B = p_B.get_volume_type();
	return (type_A == Volume::PLANE || type_B == Volume::PLANE) && type_A != type_B;
}

void PlaneSeparator::separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) {
	if (!p_handler)
		return;
	FAIL_IF(!(( p_A.get_volume_type()==Volume::PLANE || p_B.get_volume_type()==Volume::PLANE ) && p_A.get_volume_type()!=p_B.get_volume_type()));
	FAIL_IF(!is_placement_finite(p_A_transform) || !is_placement_finite(p_B_transform));

	bool plane_is_A = p_A.get_volume_type() == Volume::PLANE;
	PlaneVolume *plane = dynamic_cast<PlaneVolume *>(plane_is_A ? &p_A : &p_B);
	FAIL_IF(!plane);
	Volume &other = plane_is_A ? p_B : p_A;
	const Matrix4 &other_transform = plane_is_A ? p_B_transform : p_A_transform;

	Plane world = plane->get_plane();
	(plane_is_A ? p_A_transform : p_B_transform).transform(world);

	Vector3 points[Volume::MAX_SUPPORTS];
	int count;
	if (!fetch_support(other, -world.normal, other_transform, points, Volume::MAX_SUPPORTS, count))
		return;
	for (int i = 0; i < count; i++) {
		real_t height = world.distance_to_point(points[i]);
		if (!(height <= 0))
			continue; // in front of the plane, or not a number
		Vector3 on_plane = points[i] - world.normal * height;
		Vector3 pair[2] = { plane_is_A ? on_plane : points[i], plane_is_A ? points[i] : on_plane };
		p_handler->add_contact(pair, 1);
	}
}
