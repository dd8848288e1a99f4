/*
 * Checks axis-aligned boxes stored as a position and a size: how they overlap, grow, list their
 * edges, and meet planes and segments. Expected values are small enough to follow by hand, and the
 * edge test also checks properties that must hold over the whole edge table. Several tests measure
 * against one shared unit box, while those that change a box work on a copy. Bad edge numbers are
 * checked through the recorded reports as well as through the untouched outputs.
 */
#include <gtest/gtest.h>

#include "tests/support/report_recorder.h"
#include "tests/types/math/math_expect.h"
#include "types/math/rect3.h"

// The second argument is a size, not the far corner; the two coincide here only because the box
// starts at the origin.
static const Rect3 UNIT(Vector3(0, 0, 0), Vector3(1, 1, 1));

TEST(Rect3, OverlapTests) {
	struct Case {
		const char *what;
		Rect3 other;
		bool intersects;
		bool contains;
	};
	// Sharing just a face counts as intersecting, but 0.01 of a gap does not. Containment includes
	// equality, so the same box contains itself.
	const Case cases[] = {
		{ "touching on x", Rect3(Vector3(1, 0, 0), Vector3(1, 1, 1)), true, false },
		{ "apart on x", Rect3(Vector3(1.01f, 0, 0), Vector3(1, 1, 1)), false, false },
		{ "apart on y", Rect3(Vector3(0, -2, 0), Vector3(1, 1.5f, 1)), false, false },
		{ "apart on z below", Rect3(Vector3(0.5f, 0.5f, -3), Vector3(1, 1, 2)), false, false },
		{ "inside", Rect3(Vector3(0.2f, 0.2f, 0.2f), Vector3(0.5f, 0.5f, 0.5f)), true, true },
		{ "the same box", UNIT, true, true },
		{ "around it", Rect3(Vector3(-1, -1, -1), Vector3(3, 3, 3)), true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(UNIT.intersects(c.other), c.intersects);
		// Intersection must not depend on which box asks, so it runs both ways; containment has a
		// direction and is asked of UNIT only.
		EXPECT_EQ(c.other.intersects(UNIT), c.intersects);
		EXPECT_EQ(UNIT.contains(c.other), c.contains);
	}
}

TEST(Rect3, IntersectionBoxAndType) {
	const Rect3 big(Vector3(0, 0, 0), Vector3(4, 4, 4));
	const Rect3 inner(Vector3(1, 1, 1), Vector3(2, 2, 2));
	const Rect3 crossing(Vector3(2, 2, 2), Vector3(4, 4, 4));
	const Rect3 half(Vector3(0.5f, 0, 0), Vector3(1, 1, 1)); // overlap with UNIT: volume 0.5

	// The spans 0 to 4 and 2 to 6 share 2 to 4 on each axis, which is position 2 and size 2.
	Rect3 overlap = big.get_intersection_with(crossing);
	EXPECT_EQ(overlap, Rect3(Vector3(2, 2, 2), Vector3(2, 2, 2)));
	EXPECT_EQ(UNIT.get_intersection_with(Rect3(Vector3(3, 0, 0), Vector3(1, 1, 1))), Rect3());

	struct Case {
		const char *what;
		Rect3 a, b;
		int epsilon;
		Rect3::IntersectType want;
	};
	// The result is seen from a, so swapping the boxes turns CONTAINS into IS_CONTAINED. The
	// crossing pair shares a volume of 2 * 2 * 2 = 8: that is a cross at epsilon 0 but none at
	// epsilon 8. NONE therefore does not prove that the boxes are apart.
	const Case cases[] = {
		{ "inner inside big", big, inner, 0, Rect3::INTERSECT_CONTAINS },
		{ "big around inner", inner, big, 0, Rect3::INTERSECT_IS_CONTAINED },
		{ "crossing", big, crossing, 0, Rect3::INTERSECT_CROSS },
		{ "volume under one unit", UNIT, half, 0, Rect3::INTERSECT_NONE },
		{ "overlap within epsilon", big, crossing, 8, Rect3::INTERSECT_NONE },
		{ "apart", UNIT, Rect3(Vector3(5, 5, 5), Vector3(3, 3, 3)), 0, Rect3::INTERSECT_NONE },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.a.get_intersection_type(c.b, c.epsilon), c.want);
	}
}

TEST(Rect3, GrowingAndSizes) {
	Rect3 r = UNIT;
	// Each axis grows by itself: x reaches down to -1 for size 2, y already covers 0.5, and z
	// reaches up to 3.
	r.expand_to(Vector3(-1, 0.5f, 3));
	EXPECT_EQ(r, Rect3(Vector3(-1, 0, 0), Vector3(2, 1, 3)));
	r.expand_to(Vector3(0, 0.5f, 1)); // already inside
	EXPECT_EQ(r, Rect3(Vector3(-1, 0, 0), Vector3(2, 1, 3)));

	Rect3 m = UNIT;
	// The other box spans x 2 to 3 and y -1 to 0, so the union runs from (0, -1, 0) to (3, 1, 1),
	// including the gap between them.
	m.merge_with(Rect3(Vector3(2, -1, 0), Vector3(1, 1, 0.5f)));
	EXPECT_EQ(m, Rect3(Vector3(0, -1, 0), Vector3(3, 2, 1)));

	Rect3 g = UNIT;
	// The amount is added on every side, so each size grows by twice 0.5.
	g.grow_by(0.5f);
	EXPECT_EQ(g, Rect3(Vector3(-0.5f, -0.5f, -0.5f), Vector3(2, 2, 2)));
	// The area is the product of all three sizes, 2 * 2 * 2, not the surface of 24.
	EXPECT_EQ(g.get_area(), 8);

	struct Case {
		Vector3 size;
		bool empty;
		int longest;
		Vector3 axis;
	};
	// Equal sizes go to the earlier axis: (2, 2, 1) gives x and (1, 2, 2) gives y. One zero or
	// negative size makes the box empty, yet the longest axis is still answered.
	const Case cases[] = {
		{ Vector3(2, 2, 1), false, 0, Vector3(1, 0, 0) },
		{ Vector3(1, 2, 2), false, 1, Vector3(0, 1, 0) },
		{ Vector3(1, 1, 3), false, 2, Vector3(0, 0, 1) },
		{ Vector3(1, 0, 3), true, 2, Vector3(0, 0, 1) },
		{ Vector3(-1, 5, 1), true, 1, Vector3(0, 1, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(describe(c.size));
		Rect3 box(Vector3(), c.size);
		EXPECT_EQ(box.is_empty_area(), c.empty);
		EXPECT_EQ(box.get_longest_axis_index(), c.longest);
		EXPECT_EQ(box.get_longest_axis(), c.axis);
		EXPECT_EQ(box.get_longest_axis_size(), c.axis.dot(c.size));
	}
}

TEST(Rect3, EdgesFollowTheirTable) {
	// Three different sizes make an edge's direction readable from its length alone.
	const Rect3 box(Vector3(1, 2, 3), Vector3(10, 20, 30));
	Vector3 from, to;
	// Corner numbers add 4 for the far x side, 2 for far y and 1 for far z, so 5 is far in x and
	// z.
	box.get_edge(0, from, to);
	EXPECT_EQ(from, Vector3(11, 2, 3)); // corner 4
	EXPECT_EQ(to, Vector3(1, 2, 3)); // corner 0
	box.get_edge(11, from, to);
	EXPECT_EQ(from, Vector3(11, 2, 33)); // corner 5
	EXPECT_EQ(to, Vector3(11, 22, 33)); // corner 7

	for (int e = 0; e < 12; e++) {
		SCOPED_TRACE(e);
		box.get_edge(e, from, to);
		Vector3 d = to - from;
		// Some edges run backwards, as edge 0 does from x = 11 to x = 1, so the sign is dropped.
		d.abs();
		// Each edge runs along one axis for that axis' full size.
		EXPECT_TRUE(d == Vector3(10, 0, 0) || d == Vector3(0, 20, 0) || d == Vector3(0, 0, 30));
		// Edges 0 to 3 lie around the bottom, 4 to 7 around the top, and 8 to 11 rise from bottom
		// to top.
		if (e < 4)
			EXPECT_TRUE(from.y == 2 && to.y == 2);
		else if (e < 8)
			EXPECT_TRUE(from.y == 22 && to.y == 22);
		else
			EXPECT_TRUE(from.y == 2 && to.y == 22);
		// Compares with every earlier edge in both directions, since a reversed edge would still
		// be a duplicate.
		for (int other = 0; other < e; other++) {
			Vector3 of, ot;
			box.get_edge(other, of, ot);
			EXPECT_FALSE((of == from && ot == to) || (of == to && ot == from)) << "same as edge " << other;
		}
	}

	ReportRecorder recorder;
	from = to = Vector3(7, 7, 7);
	box.get_edge(12, from, to);
	box.get_edge(-1, from, to);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({ "Index p_edge out of size (12).", "Index p_edge out of size (12)." }));
	EXPECT_EQ(from, Vector3(7, 7, 7));
	EXPECT_EQ(to, Vector3(7, 7, 7));
}

TEST(Rect3, PlaneTests) {
	const Rect3 box(Vector3(0, 0, 0), Vector3(1, 2, 3));
	real_t lo = 99, hi = 99;
	// The lowest and highest dot products come from corners: 0 at the origin and 1 + 2 = 3 at the
	// far side. The second call replaces the range instead of widening it, or hi would stay 3.
	box.project_range(Vector3(1, 1, 0), lo, hi);
	EXPECT_EQ(lo, 0);
	EXPECT_EQ(hi, 3);
	box.project_range(Vector3(0, 0, -1), lo, hi);
	EXPECT_EQ(lo, -3);
	EXPECT_EQ(hi, 0);

	// A plane crosses when its d falls inside the box's projected range; along (1, 1, 1) that
	// range is 0 to 3, so 2.9 still cuts a corner.
	EXPECT_TRUE(UNIT.intersects_plane(Plane(Vector3(1, 0, 0), 0.5f)));
	EXPECT_TRUE(UNIT.intersects_plane(Plane(Vector3(1, 1, 1), 2.9f)));
	EXPECT_FALSE(UNIT.intersects_plane(Plane(Vector3(1, 0, 0), 2)));
	EXPECT_FALSE(UNIT.intersects_plane(Plane(Vector3(1, 0, 0), -2)));
	EXPECT_FALSE(UNIT.intersects_plane(Plane(Vector3(1, 0, 0), 1))); // a face on the plane is not over it

	// The volume is what lies under all planes. UNIT ends at x = 1 and is wholly over the second
	// one, while the box from 1.5 to 2.5 reaches in. With no planes nothing can exclude a box.
	const Plane slab[2] = { Plane(Vector3(1, 0, 0), 3), Plane(Vector3(-1, 0, 0), -2) }; // 2 <= x <= 3
	EXPECT_FALSE(UNIT.intersects_convex_poly(slab, 2));
	EXPECT_TRUE(Rect3(Vector3(1.5f, 0, 0), Vector3(1, 1, 1)).intersects_convex_poly(slab, 2));
	EXPECT_TRUE(UNIT.intersects_convex_poly(slab, 0));
}

TEST(Rect3, IntersectSegment) {
	struct Case {
		const char *what;
		Vector3 from, to;
		bool hit;
		Vector3 point, normal;
	};
	// A hit gives the entry point and the outward normal of the face entered. The slanted segment
	// falls from z = 2 to 0.5 and meets z = 1 after 2/3 of its way, where y is 0.5 - 0.5 * 2/3,
	// about 0.1667. A start inside enters no face, so the start itself is returned with a zero
	// normal.
	const Case cases[] = {
		{ "through from -x", Vector3(-1, 0.5f, 0.5f), Vector3(2, 0.5f, 0.5f), true, Vector3(0, 0.5f, 0.5f), Vector3(-1, 0, 0) },
		{ "passing above", Vector3(-1, 2, 0.5f), Vector3(2, 2, 0.5f), false, Vector3(), Vector3() },
		{ "down through the top", Vector3(0.25f, 3, 0.5f), Vector3(0.25f, -3, 0.5f), true, Vector3(0.25f, 1, 0.5f), Vector3(0, 1, 0) },
		{ "slanted through +z", Vector3(0.5f, 0.5f, 2), Vector3(0.5f, 0, 0.5f), true, Vector3(0.5f, 0.16666667f, 1), Vector3(0, 0, 1) },
		{ "starting inside", Vector3(0.5f, 0.5f, 0.5f), Vector3(5, 0.5f, 0.5f), true, Vector3(0.5f, 0.5f, 0.5f), Vector3() },
		{ "ending before it", Vector3(-3, 0.5f, 0.5f), Vector3(-1, 0.5f, 0.5f), false, Vector3(), Vector3() },
		{ "ending inside", Vector3(-1, 0.5f, 0.5f), Vector3(0.5f, 0.5f, 0.5f), true, Vector3(0, 0.5f, 0.5f), Vector3(-1, 0, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Vector3 point, normal;
		// A wrong hit result ends the whole test here, so the remaining rows are not run. Point
		// and normal are compared only for hits; a miss promises nothing about them here.
		ASSERT_EQ(UNIT.intersect_segment(c.from, c.to, point, normal), c.hit);
		if (c.hit) {
			EXPECT_VEC3_NEAR(point, c.point);
			EXPECT_VEC3_NEAR(normal, c.normal);
		}
	}
}
