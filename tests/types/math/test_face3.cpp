/*
 * Tests the triangle's queries: normals and winding, which side of it another face lies on,
 * splitting by a plane, ray and segment hits, support points and overlap with a box. Much of it
 * runs as tables of labelled cases, with the label put in the trace so a failure names its row.
 * Winding matters throughout: the default one gives the shared corner triangle a normal of -z, and
 * tests that want +z ask for the counterclockwise one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/report_recorder.h"
#include "tests/types/math/math_expect.h"
#include "types/math/face3.h"
#include "types/math/math_funcs.h"
#include "types/math/matrix4.h"

// The triangle most tests use: a right corner at the origin in z = 0.
static const Face3 CORNER(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));

// Half the length of the cross product of two edges. For CORNER that is (1, 0, 0) x (0, 1, 0) =
// (0, 0, 1), so 0.5. The winding does not change the result.
static real_t area(const Face3 &p_face) {
	return (p_face.vertex[1] - p_face.vertex[0]).cross(p_face.vertex[2] - p_face.vertex[0]).length() / 2;
}

TEST(Face3, BasicQueries) {
	EXPECT_VEC3_NEAR(CORNER.get_median_point(), Vector3(1.0f / 3, 1.0f / 3, 0));
	EXPECT_EQ(CORNER.get_aabb(), Rect3(Vector3(0, 0, 0), Vector3(1, 1, 0)));
	EXPECT_EQ(CORNER.get_plane().normal, Vector3(0, 0, -1));
	EXPECT_EQ(CORNER.get_plane(Face3::COUNTERCLOCKWISE).normal, Vector3(0, 0, 1));

	EXPECT_TRUE(CORNER.has_area());
	// Three points on one line, then a repeated vertex.
	EXPECT_FALSE(Face3(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(3, 3, 3)).has_area());
	EXPECT_FALSE(Face3(Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(3, 3, 3)).has_area());
	// It is the corner's sine that counts, not the size: a long sliver with
	// a tiny angle at V0 has none.
	EXPECT_FALSE(Face3(Vector3(0, 0, 0), Vector3(1000, 0, 0), Vector3(1000, 0.001f, 0)).has_area());

	// Exchanging two vertices reverses the winding, so the two answers must differ.
	const Face3 seen(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
	EXPECT_FALSE(seen.get_clock_dir());
	EXPECT_TRUE(Face3(seen.vertex[0], seen.vertex[2], seen.vertex[1]).get_clock_dir());

	real_t lo, hi;
	// The vertices' dot products with (1, 1, 0) are 0, 1 and 1.
	CORNER.project_range(Vector3(1, 1, 0), Matrix4(), lo, hi);
	EXPECT_EQ(lo, 0);
	EXPECT_EQ(hi, 1);
	Matrix4 moved;
	moved.load_translate(0, 0, 5);
	// The transform applies to the vertices before projecting: each lands on z = 5, so the range
	// shrinks to one value.
	CORNER.project_range(Vector3(0, 0, 1), moved, lo, hi);
	EXPECT_EQ(lo, 5);
	EXPECT_EQ(hi, 5);
}

TEST(Face3, SideOf) {
	struct Case {
		const char *what;
		Face3 other;
		Face3::Side want;
	};
	const Case cases[] = {
		{ "over", Face3(Vector3(0, 0, 1), Vector3(1, 0, 2), Vector3(5, 5, 0.5f)), Face3::SIDE_OVER },
		{ "under", Face3(Vector3(0, 0, -1), Vector3(1, 0, -2), Vector3(5, 5, -0.5f)), Face3::SIDE_UNDER },
		{ "over, one vertex on the plane", Face3(Vector3(0, 0, 0), Vector3(1, 0, 2), Vector3(5, 5, 0.5f)), Face3::SIDE_OVER },
		{ "spanning", Face3(Vector3(0, 0, 1), Vector3(1, 0, -2), Vector3(5, 5, 0)), Face3::SIDE_SPANNING },
		{ "coplanar within epsilon", Face3(Vector3(0, 0, 0.000005f), Vector3(9, 0, -0.000005f), Vector3(5, 5, 0)), Face3::SIDE_COPLANAR },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Counterclockwise turns CORNER's normal to +z, so a vertex's z is its signed distance.
		// The spanning row has 1, -2 and 0; the coplanar row stays within 0.000005, half the
		// epsilon.
		EXPECT_EQ(CORNER.get_side_of(c.other, 0.00001f, Face3::COUNTERCLOCKWISE), c.want);
	}
	// With the default winding the normal points the other way.
	EXPECT_EQ(CORNER.get_side_of(cases[0].other), Face3::SIDE_UNDER);
}

TEST(Face3, SplitByPlane) {
	const Plane z0(Vector3(0, 0, 1), 0);
	struct Case {
		const char *what;
		Face3 face;
		int over; // faces flagged over, written first
		int under;
	};
	// A cut through two edges leaves a triangle on one side and a quad on the other. The quad
	// comes back as two triangles, hence 1 and 2, or 2 and 1 with the signs reversed. A cut
	// through a vertex and the opposite edge gives one triangle a side.
	const Case cases[] = {
		{ "wholly over", Face3(Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, 1, 2)), 1, 0 },
		{ "wholly under", Face3(Vector3(0, 0, -1), Vector3(1, 0, -1), Vector3(0, 1, -2)), 0, 1 },
		{ "one vertex on it, the others over", Face3(Vector3(0, 0, 0), Vector3(1, 0, 1), Vector3(0, 1, 1)), 1, 0 },
		{ "one vertex on it, the last one", Face3(Vector3(1, 0, -1), Vector3(0, 1, -1), Vector3(0, 0, 0)), 0, 1 },
		{ "one vertex on it, the others either side", Face3(Vector3(0, 0, 0), Vector3(1, 0, 1), Vector3(0, 1, -1)), 1, 1 },
		{ "an edge on it", Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 1)), 1, 0 },
		{ "cut through two edges", Face3(Vector3(0, 0, 1), Vector3(1, 0, -1), Vector3(0, 1, -1)), 1, 2 },
		{ "cut the other way", Face3(Vector3(0, 0, -1), Vector3(1, 0, 1), Vector3(0, 1, 1)), 2, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Face3 res[4];
		bool is_over[4];
		int count = c.face.split_by_plane(z0, res, is_over);
		ASSERT_EQ(count, c.over + c.under);
		real_t total = 0;
		for (int i = 0; i < count; i++) {
			SCOPED_TRACE(i);
			// With one face over and two under, the flags must read true, false, false.
			EXPECT_EQ(is_over[i], i < c.over);
			EXPECT_GT(area(res[i]), 0.01f); // no slivers
			total += area(res[i]);
			for (const Vector3 &v : res[i].vertex) {
				// Vertices made by the cut lie on the plane and belong to both sides, so each side
				// allows a little rounding past zero.
				if (is_over[i])
					EXPECT_GE(v.z, -0.00001f);
				else
					EXPECT_LE(v.z, 0.00001f);
			}
		}
		// The pieces must add up to the original. In the first two-edge cut, 0.375 over and 1.125
		// under make 1.5.
		EXPECT_NEAR(total, area(c.face), MATH_TOLERANCE);
	}

	ReportRecorder recorder;
	Face3 res[4];
	bool is_over[4];
	// The vertices lie on one line that crosses the plane, yet the face is refused for having no
	// area, with a report and no pieces.
	EXPECT_EQ(Face3(Vector3(0, 0, -1), Vector3(1, 1, 0), Vector3(2, 2, 1)).split_by_plane(z0, res, is_over), 0);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({ "Condition ' !has_area(_epsilon) ' failed. returned: 0" }));
}

TEST(Face3, RayAndSegmentHits) {
	const Face3 reversed(CORNER.vertex[0], CORNER.vertex[2], CORNER.vertex[1]);
	// Both windings, since a ray must hit from either side.
	for (const Face3 &face : { CORNER, reversed }) {
		SCOPED_TRACE(describe(face.vertex[1]));
		Vector3 hit(9, 9, 9);
		// Aimed exactly at a vertex, which counts as a hit.
		EXPECT_TRUE(face.intersects_ray(Vector3(0, 0, 1), Vector3(0, 0, -1), &hit));
		EXPECT_VEC3_NEAR(hit, Vector3(0, 0, 0));
		// The direction need not be unit length: from z = -2, half of (0, 0, 4) reaches the face.
		EXPECT_TRUE(face.intersects_ray(Vector3(0.25f, 0.25f, -2), Vector3(0, 0, 4), &hit));
		EXPECT_VEC3_NEAR(hit, Vector3(0.25f, 0.25f, 0));
		EXPECT_TRUE(face.intersects_ray(Vector3(0.25f, 0.25f, -2), Vector3(0, 0, 4))); // no output asked for

		// A marker value, to show that a miss leaves the output alone.
		hit = Vector3(9, 9, 9);
		EXPECT_FALSE(face.intersects_ray(Vector3(0, 0, -1), Vector3(0, 0, -1), &hit)); // behind
		// Here x + y is 1.6, beyond the slanted edge where it is 1.
		EXPECT_FALSE(face.intersects_ray(Vector3(0.8f, 0.8f, 1), Vector3(0, 0, -1), &hit)); // beside
		EXPECT_FALSE(face.intersects_ray(Vector3(0.2f, 0.2f, 1), Vector3(1, 0, 0), &hit)); // parallel
		EXPECT_EQ(hit, Vector3(9, 9, 9));
	}
	// The ray passes through a point of this flattened face, but a face without area is never hit.
	EXPECT_FALSE(Face3(Vector3(), Vector3(1, 1, 0), Vector3(2, 2, 0)).intersects_ray(Vector3(1, 1, 1), Vector3(0, 0, -1)));

	struct Case {
		const char *what;
		Vector3 from, to;
		bool hit;
	};
	// The end of a segment counts and its start does not, so a path broken in two at the face hits
	// it once.
	const Case cases[] = {
		{ "through", Vector3(0.2f, 0.2f, 1), Vector3(0.2f, 0.2f, -1), true },
		{ "ending on it", Vector3(0.2f, 0.2f, 1), Vector3(0.2f, 0.2f, 0), true },
		{ "starting on it", Vector3(0.2f, 0.2f, 0), Vector3(0.2f, 0.2f, -1), false },
		{ "stopping short", Vector3(0.2f, 0.2f, 1), Vector3(0.2f, 0.2f, 0.1f), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Vector3 hit;
		EXPECT_EQ(CORNER.intersects_segment(c.from, c.to, &hit), c.hit);
		if (c.hit) {
			EXPECT_VEC3_NEAR(hit, Vector3(0.2f, 0.2f, 0));
		}
	}
}

TEST(Face3, Support) {
	struct Case {
		const char *what;
		Vector3 dir;
		int max;
		std::vector<Vector3> want;
	};
	// The farthest vertices along the direction win, and max caps how many are returned, in vertex
	// order. For (1, 0.5, 0) the dot products are 0, 1 and 0.5, leaving one vertex. For (0, -1, 0)
	// two tie at 0, and max 1 keeps the first.
	const Case cases[] = {
		// CLOCKWISE, the face's normal is -z.
		{ "along the normal, max 3", Vector3(0, 0, -1), 3, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) } },
		{ "along the normal, max 2", Vector3(0, 0, -1), 2, { Vector3(0, 0, 0), Vector3(1, 0, 0) } },
		{ "along the normal, max 1", Vector3(0, 0, -1), 1, { Vector3(0, 0, 0) } },
		{ "across the edge on y = 0", Vector3(0, -1, 0), 4, { Vector3(0, 0, 0), Vector3(1, 0, 0) } },
		{ "toward a vertex", Vector3(1, 0.5f, 0), 4, { Vector3(1, 0, 0) } },
		{ "toward a vertex, max 1", Vector3(0, -1, 0), 1, { Vector3(0, 0, 0) } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Vector3 points[4];
		int count = -1;
		CORNER.get_support(c.dir, Matrix4(), points, &count, c.max);
		// Fatal, because the loop below indexes the wanted points by count.
		ASSERT_EQ(count, int(c.want.size()));
		for (int i = 0; i < count; i++)
			EXPECT_VEC3_NEAR(points[i], c.want[i]);
	}

	// The direction is taken in the transform's frame, the points come out
	// transformed: turned a quarter about z and moved by 10 along z, the
	// edge on y = 0 now faces +x.
	Matrix4 xform;
	// A turn about z leaves a shift along z alone, so the order of these two calls does not affect
	// the result.
	xform.load_translate(0, 0, 10);
	xform.rotate_z(real_t(Math_PI / 2));
	Vector3 points[4];
	int count = -1;
	// Turned back into the face's own frame, +x becomes -y, the direction of the edge case in the
	// table.
	CORNER.get_support(Vector3(1, 0, 0), xform, points, &count, 4);
	ASSERT_EQ(count, 2);
	EXPECT_VEC3_NEAR(points[0], Vector3(0, 0, 10));
	EXPECT_VEC3_NEAR(points[1], Vector3(0, 1, 10));

	// With max 0 neither the count nor the points may be written, so both start with marker
	// values.
	count = -1;
	points[0] = Vector3(7, 7, 7);
	CORNER.get_support(Vector3(0, 0, -1), Matrix4(), points, &count, 0);
	EXPECT_EQ(count, -1);
	EXPECT_EQ(points[0], Vector3(7, 7, 7));
}

TEST(Face3, IntersectsAabb) {
	const Rect3 unit(Vector3(0, 0, 0), Vector3(1, 1, 1));
	struct Case {
		const char *what;
		Face3 face;
		bool want;
	};
	// The last two rows are one face, 1.5 apart in z. It lies on x + y = 1.8, and above the box
	// corner its lowest point is about z = 1.37, clear of the top at 1. Lowered, that becomes
	// about -0.13 and the face enters the box.
	const Case cases[] = {
		{ "cutting through", Face3(Vector3(-1, 0.5f, -1), Vector3(2, 0.5f, -1), Vector3(0.5f, 0.5f, 2)), true },
		{ "inside", Face3(Vector3(0.2f, 0.2f, 0.2f), Vector3(0.8f, 0.2f, 0.2f), Vector3(0.2f, 0.8f, 0.8f)), true },
		{ "its plane misses the box", Face3(Vector3(0, 0, 5), Vector3(1, 0, 5), Vector3(0, 1, 5)), false },
		{ "beside the box on x", Face3(Vector3(5, 0.5f, -1), Vector3(6, 0.5f, -1), Vector3(5, 0.5f, 2)), false },
		// Its plane cuts the box near the edge x = y = 1 and the bounding
		// boxes overlap, but the face passes over that corner: only an
		// axis built from the edges separates them.
		{ "past a box edge", Face3(Vector3(0.2f, 1.6f, 2.0f), Vector3(1.6f, 0.2f, 0.9f), Vector3(1.6f, 0.2f, 2.0f)), false },
		{ "the same face lowered into the box", Face3(Vector3(0.2f, 1.6f, 0.5f), Vector3(1.6f, 0.2f, -0.6f), Vector3(1.6f, 0.2f, 0.5f)), true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.face.intersects_aabb(unit), c.want);
	}
}
