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
const char *const REFINEMENT_EXHAUSTED = "Condition ' refinement_passes>=1024 ' failed. returned: false";

GJK_Separator::Context context_of(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform) {
	GJK_Separator::Context context;
	context.A = &p_A;
	context.B = &p_B;
	context.A_transform = p_A_transform;
	context.B_transform = p_B_transform;
	return context;
}

// A placement from its twelve numbers: the three basis columns, then the
// origin.
Matrix4 placement_of(const float (&p_values)[12]) {
	Matrix4 m;
	for (int column = 0; column < 4; column++) {
		for (int row = 0; row < 3; row++)
			m.elements[column][row] = p_values[column * 3 + row];
	}
	return m;
}

TriangleVolume *triangle_of(const Face3 &p_face) {
	TriangleVolume *triangle = pool_new(TriangleVolume);
	triangle->set_face(p_face);
	return triangle;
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

// Overlapping pairs met in a random sweep whose portals take between 128 and
// 1024 passes to settle (the numbers are exact). The overlap is found early;
// the refinement must run to its own end, or at least keep what it found.
TEST_F(VolumeTest, APortalThatSettlesSlowlyStillFindsTheOverlap) {
	struct Case {
		const char *name;
		IRef<Volume> A;
		float A_placement[12];
		IRef<Volume> B;
		float B_placement[12];
	};
	const Case cases[] = {
		{ "two ellipsoids", pool_new(EllipsoidVolume(Vector3(0x1.a7be14p-1f, 0x1.cac526p-1f, 0x1.46c5f4p+0f))),
				{ -0x1.b74a4p-1f, -0x1.37dbdp-3f, 0x1.f65a7ap-2f, 0x1.cefb7cp-2f, 0x1.d5ccd4p-3f, 0x1.b95154p-1f, -0x1.f347ccp-3f, 0x1.ec35d8p-1f,
						-0x1.061504p-3f, 0x1.3be1fp-1f, -0x1.2281b2p-2f, 0x1.d55eeep-1f },
				pool_new(EllipsoidVolume(Vector3(0x1.43aae8p+0f, 0x1.69bf72p+0f, 0x1.cd609p-2f))),
				{ 0x1.74f624p-1f, 0x1.489a08p-1f, -0x1.eaf3c6p-3f, -0x1.4c8cb4p-1f, 0x1.843a5ap-1f, 0x1.ce02ecp-5f, 0x1.be65e6p-3f, 0x1.d57be2p-4f,
						0x1.f03b3ap-1f, -0x1.1694f6p-2f, 0x1.9d3c22p-1f, 0x1.2d06ep+0f } },
		{ "a pill and a triangle", pool_new(PillVolume(0x1.57bdecp-1f, 0x1.40f934p-3f)),
				{ 0x1.2f40a8p-4f, 0x1.5522dcp-1f, 0x1.7be97cp-1f, 0x1.3d47e4p-3f, -0x1.7c445ap-1f, 0x1.4d8a5ep-1f, 0x1.f8656p-1f, 0x1.114d4p-4f,
						-0x1.440348p-3f, -0x1.091cd6p+0f, -0x1.13eadcp+0f, -0x1.fb7074p-2f },
				triangle_of(Face3(Vector3(-0x1.25c488p+0f, 0x1.73a37p+0f, 0x1.1873eep+0f), Vector3(0x1.54ea32p-1f, 0x1.0164p-1f, 0x1.dd558p-3f),
						Vector3(-0x1.5fcd04p+0f, 0x1.400aa2p-1f, 0x1.479348p+0f))),
				{ 0x1.024b2p-2f, 0x1.ede368p-1f, -0x1.39e32p-4f, 0x1.3f69e8p-1f, -0x1.c7faf8p-3f, -0x1.7f9148p-1f, -0x1.7abc1ap-1f, 0x1.2117fcp-3f,
						-0x1.50de66p-1f, -0x1.be365p-1f, -0x1.3cc9b6p-1f, 0x1.6515fcp-2f } },
	};
	GJK_Separator separator;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Volume &A = *c.A.ptr();
		Volume &B = *c.B.ptr();
		Matrix4 A_transform = placement_of(c.A_placement);
		Matrix4 B_transform = placement_of(c.B_placement);
		ReportRecorder recorder;
		Vector3 dir;
		EXPECT_TRUE(GJK_Separator::intersect(context_of(A, A_transform, B, B_transform), dir));
		EXPECT_TRUE(dir.is_normalized());
		RecordingContactHandler handler;
		separator.separate(A, A_transform, B, B_transform, &handler);
		EXPECT_FALSE(handler.pairs.empty());
		EXPECT_TRUE(recorder.messages().empty()) << recorder.messages()[0];
	}
}

// A ball that grows a little with every support request, so the portal never
// stops moving outward and the refinement runs to its bound, long after the
// origin was found inside. Its centre is off the point it reports as its
// centre, so the line of centres does not settle the test at once.
class GrowingBall : public StandInVolume {
public:
	real_t radius = 1;

	void get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) override {
		support_calls++;
		p_points[0] = p_transform.get_translation() + Vector3(0, 0.3f, 0) + p_axis * radius;
		*p_count = 1;
		radius += 0.001f;
	}
};

TEST_F(VolumeTest, AnOverlapFoundBeforeTheRefinementBoundStands) {
	GrowingBall growing;
	EllipsoidVolume ball;
	ReportRecorder recorder;
	Vector3 dir;
	EXPECT_TRUE(GJK_Separator::intersect(context_of(growing, Matrix4(), ball, translated(Vector3(0.5f, 0.2f, 0.1f))), dir));
	EXPECT_TRUE(dir.is_normalized());
	EXPECT_GT(growing.support_calls, 1024); // the bound, not the shape, ended it
	EXPECT_TRUE(recorder.messages().empty()) << recorder.messages()[0];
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
