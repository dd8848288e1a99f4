// The portal separator: its cases by hand, its bounded loops, and a fixed-seed
// sweep of random convex pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "collision/ellipsoid_volume.h"
#include "collision/gjk_separator.h"
#include "collision/pill_volume.h"
#include "collision/plane_volume.h"
#include "collision/triangle_volume.h"
#include "tests/collision/collision_test_support.h"
#include "tests/collision/contact_test_support.h"
#include "tests/support/report_recorder.h"
#include "types/math/math_funcs.h"

namespace {

const char *const DISCOVERY_EXHAUSTED = "Condition ' discovery_passes>=64 ' failed. returned: false";
const char *const REFINEMENT_EXHAUSTED = "Condition ' refinement_passes>=128 ' failed. returned: false";

GJK_Separator::Context context_of(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform) {
	GJK_Separator::Context context;
	context.A = &p_A;
	context.B = &p_B;
	context.A_transform = p_A_transform;
	context.B_transform = p_B_transform;
	return context;
}

} // namespace

TEST_F(VolumeTest, ThePortalSeparatorOnHandPlacedPairs) {
	EllipsoidVolume ball; // (1, 1, 1)
	GJK_Separator separator;
	ReportRecorder recorder;
	// Coincident centres: the test starts from a nudged v0 and still finds
	// the overlap; the axis search turns it into one pair.
	// Both orders look alike here, so both give A's point first at -x.
	RecordingContactHandler handler;
	separator.separate(ball, Matrix4(), ball, Matrix4(), &handler);
	EXPECT_TRUE(same_pairs(handler.pairs, { { Vector3(-1, 0, 0), Vector3(1, 0, 0) } }));
	// Overlapping by 0.5 along x: the line of centres.
	EXPECT_TRUE(separates_both_ways(separator, ball, Matrix4(), ball, translated(Vector3(1.5f, 0, 0)), { { Vector3(1, 0, 0), Vector3(0.5f, 0, 0) } }));
	// Exactly touching does not count as overlapping.
	EXPECT_TRUE(separates_both_ways(separator, ball, Matrix4(), ball, translated(Vector3(2, 0, 0)), {}));
	EXPECT_TRUE(separates_both_ways(separator, ball, Matrix4(), ball, translated(Vector3(1.5f, 1.5f, 0)), {}));
	// Two planes have no support points at all.
	PlaneVolume plane;
	EXPECT_TRUE(separates_both_ways(separator, plane, Matrix4(), plane, translated(Vector3(0, 1, 0)), {}));
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(VolumeTest, ThePortalTestLeavesOnItsOwnTests) {
	EllipsoidVolume ball;
	PillVolume pill(1, 0.5f);
	struct Case {
		const char *name;
		Matrix4 pill_transform;
		bool overlap;
	};
	// Off the line of centres, so the test has to find and refine a portal.
	const Case cases[] = {
		{ "overlapping off-axis", translated(Vector3(0.9f, 0.8f, 0.3f)), true },
		{ "apart off-axis", translated(Vector3(1.6f, 1.4f, 0.3f)), false },
		{ "turned and overlapping", turned_z(Vector3(0.5f, 1.2f, -0.4f)), true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		Vector3 dir;
		EXPECT_EQ(GJK_Separator::intersect(context_of(ball, Matrix4(), pill, c.pill_transform), dir), c.overlap);
		EXPECT_TRUE(dir.is_normalized());
		EXPECT_TRUE(recorder.messages().empty());
	}
}

// The separators refuse such placements before they get here; the bound
// keeps the test itself from running forever on them.
TEST_F(VolumeTest, APlacementHoldingANaNEndsThePortalTestAtItsBound) {
	EllipsoidVolume ball;
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const real_t inf = std::numeric_limits<real_t>::infinity();
	const Matrix4 placements[] = { translated(Vector3(nan, 0, 0)), translated(Vector3(0, inf, 0)) };
	for (const Matrix4 &bad : placements) {
		ReportRecorder recorder;
		Vector3 dir;
		EXPECT_FALSE(GJK_Separator::intersect(context_of(ball, bad, ball, Matrix4()), dir));
		ASSERT_EQ(recorder.count(), 1u);
		EXPECT_TRUE(recorder.has(DISCOVERY_EXHAUSTED) || recorder.has(REFINEMENT_EXHAUSTED)) << recorder.messages()[0];

	}
}

// Rigid placements of ellipsoids, pills and triangles, overlapping or not,
// never run a loop of the portal test to its bound.
TEST_F(VolumeTest, RandomConvexPairsNeverExhaustThePortalTest) {
	std::mt19937 random(29);
	std::uniform_real_distribution<float> unit(-1, 1);
	std::uniform_real_distribution<float> size(0.2f, 1.5f);
	auto random_vector = [&](real_t p_scale) { return Vector3(unit(random), unit(random), unit(random)) * p_scale; };
	auto random_placement = [&](real_t p_spread) {
		Matrix4 m;
		Vector3 axis = random_vector(1);
		if (axis.is_almost_zero())
			axis = Vector3(0, 1, 0);
		m.load_rotate(axis.get_normalized(), unit(random) * real_t(Math_PI));
		m.set_translation(random_vector(p_spread));
		return m;
	};

	const int kinds = 3;
	auto make = [&](int p_kind) -> Volume * {
		switch (p_kind) {
			case 0:
				return pool_new(EllipsoidVolume(Vector3(size(random), size(random), size(random))));
			case 1:
				return pool_new(PillVolume(size(random), size(random) * 0.5f));
			default: {
				TriangleVolume *triangle = pool_new(TriangleVolume);
				triangle->set_face(Face3(random_vector(1.5f), random_vector(1.5f), random_vector(1.5f)));
				return triangle;
			}
		}
	};

	int overlaps = 0, apart = 0;
	ReportRecorder recorder;
	for (int i = 0; i < 3000; i++) {
		IRef<Volume> a = make(i % kinds);
		IRef<Volume> b = make((i / kinds) % kinds);
		Matrix4 a_transform = random_placement(1.5f);
		Matrix4 b_transform = random_placement(1.5f);
		Vector3 dir;
		if (GJK_Separator::intersect(context_of(*a.ptr(), a_transform, *b.ptr(), b_transform), dir))
			overlaps++;
		else
			apart++;
	}
	EXPECT_FALSE(recorder.has(DISCOVERY_EXHAUSTED));
	EXPECT_FALSE(recorder.has(REFINEMENT_EXHAUSTED));
	// Both outcomes were met often enough to mean something.
	EXPECT_GT(overlaps, 300);
	EXPECT_GT(apart, 300);
}
