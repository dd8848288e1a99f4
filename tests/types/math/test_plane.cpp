/*
 * Checks plane geometry against results worked out by hand, with a plane holding the points whose
 * dot product with the normal equals d, and "over" meaning a larger dot product. The later plane
 * tests build on the meaning of normal and d that the construction test fixes, many of them
 * against the same plane y = 1. Queries that return a success value and write through an output
 * are checked on both, including that a miss leaves the output alone. The last test covers color
 * packing and gray, which share nothing with the planes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/types/math/math_expect.h"
#include "types/math/color.h"
#include "types/math/plane.h"

TEST(Plane, ConstructionFromThreePointsFollowsTheWinding) {
	struct Case {
		Vector3 a, b, c;
		ClockDirection dir;
		Vector3 normal;
		real_t d;
	};
	// The first two rows use the same triangle, so only the winding argument flips the normal. The
	// third lies in z = 5, where normal (0, 0, 1) gives d = 5; its legs of 3 and 2 show that the
	// normal is scaled to unit length.
	const Case cases[] = {
		{ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), CLOCKWISE, Vector3(0, 0, -1), 0 },
		{ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), COUNTERCLOCKWISE, Vector3(0, 0, 1), 0 },
		{ Vector3(0, 0, 5), Vector3(3, 0, 5), Vector3(0, 2, 5), COUNTERCLOCKWISE, Vector3(0, 0, 1), 5 },
		// Points on one line leave the normal zero instead of NaN.
		{ Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2), CLOCKWISE, Vector3(0, 0, 0), 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(describe(c.b) + describe(c.c));
		Plane p(c.a, c.b, c.c, c.dir);
		EXPECT_VEC3_NEAR(p.normal, c.normal);
		EXPECT_NEAR(p.d, c.d, MATH_TOLERANCE);
	}
	EXPECT_EQ(Plane(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)).normal, Vector3(0, 0, -1)); // CLOCKWISE by default
	// A normal passed in is kept as given: d is (1, 2, 3) dot (0, 2, 0) = 4, where a normalized
	// plane would have 2.
	EXPECT_EQ(Plane(Vector3(1, 2, 3), Vector3(0, 2, 0)).d, 4);
	EXPECT_EQ(Plane(1, 2, 3, 4).normal, Vector3(1, 2, 3));
	// Negation flips the normal and d together, so the same points stay on the plane while its
	// over and under sides swap.
	Plane flipped = -Plane(Vector3(0, 1, 0), 2);
	EXPECT_EQ(flipped.normal, Vector3(0, -1, 0));
	EXPECT_EQ(flipped.d, -2);
}

TEST(Plane, PointQueries) {
	Plane y1(Vector3(0, 1, 0), 1);
	EXPECT_EQ(y1.distance_to_point(Vector3(5, 3, 5)), 2);
	EXPECT_TRUE(y1.is_point_over(Vector3(0, 1.5f, 0)));
	EXPECT_FALSE(y1.is_point_over(Vector3(0, 1, 0))); // on the plane is not over
	// The default tolerance accepts an offset of 0.000005 and rejects 0.0001; the third argument
	// widens it for one call.
	EXPECT_TRUE(y1.has_point(Vector3(7, 1.000005f, 0)));
	EXPECT_FALSE(y1.has_point(Vector3(7, 1.0001f, 0)));
	EXPECT_TRUE(y1.has_point(Vector3(7, 1.0001f, 0), 0.001f));
	EXPECT_EQ(y1.get_any_point(), Vector3(0, 1, 0));
	// The length is that of the normal (0, 3, 4) alone; d has no part in it.
	EXPECT_EQ(Plane(Vector3(0, 3, 4), 1).get_length(), 5);

	EXPECT_TRUE(y1.is_almost_like(Plane(Vector3(0, 1, 0), 1.00005f)));
	EXPECT_FALSE(y1.is_almost_like(Plane(Vector3(0, 1, 0), 1.001f)));
	EXPECT_FALSE(y1.is_almost_like(Plane(Vector3(0.1f, 0.99f, 0), 1)));
	// The negated plane holds the same points but faces the other way, so the comparison must tell
	// them apart.
	EXPECT_FALSE(y1.is_almost_like(-y1));
}

TEST(Plane, NormalizeAndPerpendicular) {
	// Both parts are divided by the normal's length 2, so d goes from 4 to 2 and the plane stays
	// at y = 2.
	Plane p(Vector3(0, 2, 0), 4);
	p.normalize();
	EXPECT_VEC3_NEAR(p.normal, Vector3(0, 1, 0));
	EXPECT_NEAR(p.d, 2, MATH_TOLERANCE);

	// A zero normal has no length to divide by, so d is cleared as well instead of keeping 3.
	Plane zero(Vector3(), 3);
	zero.normalize();
	EXPECT_EQ(zero.normal, Vector3());
	EXPECT_EQ(zero.d, 0);

	// Normals along an axis are included because a perpendicular made by crossing with one fixed
	// axis would vanish there. Only unit length and a right angle are required, not a particular
	// direction.
	const Vector3 normals[] = { Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0.6f, 0.8f, 0), Vector3(-1, 0, 0) };
	for (const Vector3 &n : normals) {
		SCOPED_TRACE(describe(n));
		Vector3 perp = Plane(n, 0).get_any_perpendicular_normal();
		EXPECT_NEAR(perp.length(), 1, MATH_TOLERANCE);
		EXPECT_NEAR(perp.dot(n), 0, MATH_TOLERANCE);
	}
}

TEST(Plane, IntersectionsWithSegmentsRaysAndLines) {
	enum Kind { SEGMENT, RAY, LINE };
	struct Case {
		const char *what;
		Kind kind;
		Vector3 a, b; // begin and end, or origin and direction
		Plane::IntersectResult want;
		Vector3 point; // the output; untouched stays (99, 99, 99)
	};
	// No expected hit lies at this point, so an output still holding it proves that nothing was
	// written.
	const Vector3 untouched(99, 99, 99);
	// All rows meet the plane y = 1. The ray from y = 3 with direction -2 gets there at factor 1;
	// the line from the origin with direction -1 needs factor -1, which a ray must refuse. A line
	// starting on the plane has factor 0 and must still count as a point, not as coplanar.
	const Case cases[] = {
		{ "segment through", SEGMENT, Vector3(0, 0, 0), Vector3(0, 2, 0), Plane::INTERSECT_POINT, Vector3(0, 1, 0) },
		{ "segment short of it", SEGMENT, Vector3(0, 0, 0), Vector3(0, 0.5f, 0), Plane::INTERSECT_NONE, untouched },
		{ "segment ending on it", SEGMENT, Vector3(1, 0, 0), Vector3(1, 1, 0), Plane::INTERSECT_POINT, Vector3(1, 1, 0) },
		{ "segment parallel", SEGMENT, Vector3(0, 0, 0), Vector3(3, 0, 0), Plane::INTERSECT_NONE, untouched },
		{ "ray toward it", RAY, Vector3(0, 3, 0), Vector3(0, -2, 0), Plane::INTERSECT_POINT, Vector3(0, 1, 0) },
		{ "ray away from it", RAY, Vector3(0, 0, 0), Vector3(0, -1, 0), Plane::INTERSECT_NONE, untouched },
		{ "ray parallel", RAY, Vector3(0, 0, 0), Vector3(1, 0, 0), Plane::INTERSECT_NONE, untouched },
		{ "line meets it behind its point", LINE, Vector3(0, 0, 0), Vector3(0, -1, 0), Plane::INTERSECT_POINT, Vector3(0, 1, 0) },
		{ "line lying in it", LINE, Vector3(5, 1, 0), Vector3(1, 0, 0), Plane::INTERSECT_COPLANAR, Vector3(5, 1, 0) },
		{ "line crossing it at its own point", LINE, Vector3(2, 1, 3), Vector3(0, 1, 0), Plane::INTERSECT_POINT, Vector3(2, 1, 3) },
		// Parallel and off the plane: no meeting point rather than a
		// division by zero.
		{ "line parallel off it", LINE, Vector3(0, 0, 0), Vector3(1, 0, 0), Plane::INTERSECT_NONE, untouched },
		{ "line nearly parallel off it", LINE, Vector3(0, 0, 0), Vector3(1, 0.000001f, 0), Plane::INTERSECT_NONE, untouched },
	};
	const Plane y1(Vector3(0, 1, 0), 1);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Reset for each case, or a hit from the row before could hide a missing write.
		Vector3 out = untouched;
		Plane::IntersectResult got;
		// LINE falls to get_intersection_with_rect, which takes a point and a direction and
		// accepts meetings on either side of that point.
		if (c.kind == SEGMENT)
			got = y1.get_intersection_with_segment(c.a, c.b, &out);
		else if (c.kind == RAY)
			got = y1.get_intersection_with_ray(c.a, c.b, &out);
		else
			got = y1.get_intersection_with_rect(c.a, c.b, &out);
		EXPECT_EQ(got, c.want);
		EXPECT_VEC3_NEAR(out, c.point);
	}
	// The numeric values are part of the contract: reordering the enum fails here.
	EXPECT_EQ(Plane::INTERSECT_NONE, 0);
	EXPECT_EQ(Plane::INTERSECT_COPLANAR, 1);
	EXPECT_EQ(Plane::INTERSECT_POINT, 2);
}

TEST(Plane, IntersectionOfThreePlanes) {
	Vector3 out(99, 99, 99);
	EXPECT_TRUE(Plane(Vector3(1, 0, 0), 1).get_intersection_with_planes(Plane(Vector3(0, 1, 0), 2), Plane(Vector3(0, 0, 1), 3), &out));
	EXPECT_VEC3_NEAR(out, Vector3(1, 2, 3));

	// Normals need not be unit length: x + y = 3, y = 1 and 2z = -4 give (2, 1, -2).
	EXPECT_TRUE(Plane(Vector3(1, 1, 0), 3).get_intersection_with_planes(Plane(Vector3(0, 1, 0), 1), Plane(Vector3(0, 0, 2), -4), &out));
	EXPECT_VEC3_NEAR(out, Vector3(2, 1, -2));

	// The planes x = 1 and 2x = 5 are parallel, so no single point exists. The output is reset
	// first because it still holds the previous answer.
	out = Vector3(99, 99, 99);
	EXPECT_FALSE(Plane(Vector3(1, 0, 0), 1).get_intersection_with_planes(Plane(Vector3(2, 0, 0), 5), Plane(Vector3(0, 0, 1), 3), &out));
	EXPECT_EQ(out, Vector3(99, 99, 99));
}

TEST(Plane, SegmentOverAndUnderClipToTheirSide) {
	const Plane y1(Vector3(0, 1, 0), 1);
	Vector3 p(0, 0, 0), q(0, 2, 0);
	// The first point lies under the plane and moves up to the crossing at y = 1; the second is
	// already over and stays.
	EXPECT_TRUE(y1.get_segment_over(p, q));
	EXPECT_VEC3_NEAR(p, Vector3(0, 1, 0));
	EXPECT_VEC3_NEAR(q, Vector3(0, 2, 0));

	p = Vector3(0, 2, 0);
	q = Vector3(0, 0, 0);
	EXPECT_TRUE(y1.get_segment_under(p, q));
	EXPECT_VEC3_NEAR(p, Vector3(0, 1, 0));
	EXPECT_VEC3_NEAR(q, Vector3(0, 0, 0));

	// No crossing: the answer is the side of the first point, and both stay.
	p = Vector3(0, 0, 0);
	q = Vector3(0, 0.5f, 0);
	// Both calls share p and q, which works only because neither changes a segment that does not
	// cross.
	EXPECT_FALSE(y1.get_segment_over(p, q));
	EXPECT_TRUE(y1.get_segment_under(p, q));
	EXPECT_EQ(p, Vector3(0, 0, 0));
	EXPECT_EQ(q, Vector3(0, 0.5f, 0));
}

TEST(Color, PackedFormAndGray) {
	Color c;
	EXPECT_EQ(c, Color(0, 0, 0, 255));

	Color rgba(1, 2, 3, 4);
	// Alpha takes the top byte, then red, green and blue, so (1, 2, 3, 4) packs to 04 01 02 03.
	EXPECT_EQ(rgba.to_32(), 0x04010203u);
	Color back;
	back.from_32(rgba.to_32());
	EXPECT_EQ(back, rgba);
	back.from_32(0xff80ff01u);
	EXPECT_EQ(back, Color(0x80, 0xff, 0x01, 0xff));

	EXPECT_EQ(Color(255, 255, 255, 255).get_gray(), 255);
	// The sum 1 + 2 + 4 = 7 over three channels truncates to 2; counting alpha as a fourth would
	// give 1.
	EXPECT_EQ(Color(1, 2, 4, 0).get_gray(), 2);
}
