/*
 * Checks vector arithmetic and the scalar math helpers, mostly through tables of inputs and
 * expected results. Vector operations run as small functions that return a vector, so methods that
 * change their object and methods that return a new one share one loop. Lengths get a test of
 * their own for values whose squares no longer fit a float. The random tests fix exact sequences,
 * so a change to the generator's arithmetic or starting seed shows up as a different number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/support/report_recorder.h"
#include "tests/types/math/math_expect.h"
#include "types/math/math_funcs.h"
#include "types/math/vector3.h"

TEST(Vector3, OperationsGiveTheirResults) {
	struct Case {
		const char *what;
		// Each function builds its own vectors, so no row can see what another one changed.
		std::function<Vector3()> run;
		Vector3 want;
	};
	// Some results are easy to misread. The orthogonal vector swaps x and y with one sign changed,
	// but (0, 0, 5) has neither and falls back to x. cartesianize divides by z, so (4, 6, 2)
	// becomes (2, 3, 1). Rotating (0, 3, 4) about z loses z but keeps the full length 5, giving
	// (0, -5, 0) rather than (0, -3, 0). In the first slide row v x u is +z and v x z is -y, so -2
	// * 1 * -y gives (0, 2, 0).
	const Case cases[] = {
		{ "normalize (3, 4, 0)", [] { Vector3 v(3, 4, 0); v.normalize(); return v; }, Vector3(0.6f, 0.8f, 0) },
		{ "normalize keeps a zero vector", [] { Vector3 v; v.normalize(); return v; }, Vector3() },
		{ "get_normalized leaves the original", [] { Vector3 v(0, 0, 2); Vector3 n = v.get_normalized(); return v + n; }, Vector3(0, 0, 3) },
		{ "reflect (1, -1, 0) on y", [] { return Vector3(1, -1, 0).reflect(Vector3(0, 1, 0)); }, Vector3(1, 1, 0) },
		{ "orthogonal of (0, 0, 5)", [] { return Vector3(0, 0, 5).get_orthogonal_vector(); }, Vector3(5, 0, 0) },
		{ "orthogonal of (1, 2, 3)", [] { return Vector3(1, 2, 3).get_orthogonal_vector(); }, Vector3(-2, 1, 0) },
		{ "snap(1) of (1.4, 1.6, 2.0)", [] { Vector3 v(1.4f, 1.6f, 2.0f); v.snap(1.0f); return v; }, Vector3(1, 2, 2) },
		{ "snap(0.5) of (0.2, 0.3, 0.7)", [] { Vector3 v(0.2f, 0.3f, 0.7f); v.snap(0.5f); return v; }, Vector3(0, 0.5f, 0.5f) },
		{ "cross x by y", [] { return Vector3(1, 0, 0).cross(Vector3(0, 1, 0)); }, Vector3(0, 0, 1) },
		{ "set_as_cross_with", [] { Vector3 v(0, 1, 0); v.set_as_cross_with(Vector3(0, 0, 1)); return v; }, Vector3(1, 0, 0) },
		{ "set_as_normal_of a counter-clockwise triangle", [] { Vector3 v; v.set_as_normal_of(Vector3(), Vector3(2, 0, 0), Vector3(0, 3, 0)); return v; }, Vector3(0, 0, 1) },
		{ "set_as_normal_of points on a line stays unnormalized", [] { Vector3 v(9, 9, 9); v.set_as_normal_of(Vector3(), Vector3(1, 0, 0), Vector3(2, 0, 0)); return v; }, Vector3() },
		{ "lerp a quarter of the way", [] { return Vector3::lerp(Vector3(0, 0, 0), Vector3(4, 8, -4), 0.25f); }, Vector3(1, 2, -1) },
		{ "min in place", [] { Vector3 v(1, 5, -1); v.min(Vector3(2, 3, -4)); return v; }, Vector3(1, 3, -4) },
		{ "max in place", [] { Vector3 v(1, 5, -1); v.max(Vector3(2, 3, -4)); return v; }, Vector3(2, 5, -1) },
		{ "adjust_min_bounds", [] { Vector3 v(-1, 2, -0.5f); v.adjust_min_bounds(); return v; }, Vector3(0, 2, 0) },
		{ "cartesianize", [] { Vector3 v(4, 6, 2); v.cartesianize(); return v; }, Vector3(2, 3, 1) },
		{ "neg and abs", [] { Vector3 v(1, -2, 3); v.neg(); Vector3 a = v; a.abs(); return v + a * 10; }, Vector3(9, 22, 27) },
		{ "project onto (0, 2, 0)", [] { return Vector3(3, 4, 5).project(Vector3(0, 2, 0)); }, Vector3(0, 4, 0) },
		// -L(1 + u.v)(v x (v x u)) with L = 2, u = (0, 1, 0), v = (1, 0, 0).
		{ "slide scales by the normal's length", [] { return Vector3(0, 2, 0).slide(Vector3(1, 0, 0)); }, Vector3(0, 2, 0) },
		{ "slide on a zero normal", [] { return Vector3().slide(Vector3(1, 2, 3)); }, Vector3() },
		{ "rotate x about z by a quarter turn", [] { Vector3 v(1, 0, 0); v.rotate(Vector3(0, 0, 1), real_t(Math_PI / 2)); return v; }, Vector3(0, 1, 0) },
		{ "rotate drops the part along the axis", [] { Vector3 v(0, 3, 4); v.rotate(Vector3(0, 0, 1), real_t(Math_PI)); return v; }, Vector3(0, -5, 0) },
		{ "cubic at 0 is p0", [] { Vector3 v; v.cubic(Vector3(1, 2, 3), Vector3(5, 0, 0), Vector3(0, 5, 0), Vector3(7, 8, 9), 0); return v; }, Vector3(1, 2, 3) },
		{ "cubic at 1 is p1", [] { Vector3 v; v.cubic(Vector3(1, 2, 3), Vector3(5, 0, 0), Vector3(0, 5, 0), Vector3(7, 8, 9), 1); return v; }, Vector3(7, 8, 9) },
		{ "cubic at 0.5 with zero tangents is the midpoint", [] { Vector3 v; v.cubic(Vector3(0, 0, 0), Vector3(), Vector3(), Vector3(2, 4, 6), 0.5f); return v; }, Vector3(1, 2, 3) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_VEC3_NEAR(c.run(), c.want);
	}
}

TEST(Vector3, ScalarQueries) {
	struct Case {
		const char *what;
		// The value is computed while the table is built, before the loop sets any trace.
		double got;
		double want;
	};
	const Case cases[] = {
		{ "length of (3, 4, 0)", Vector3(3, 4, 0).length(), 5 },
		{ "squared_length of (1, 2, 2)", Vector3(1, 2, 2).squared_length(), 9 },
		{ "distance_to", Vector3(1, 1, 1).distance_to(Vector3(1, 4, 5)), 5 },
		{ "squared_distance_to", Vector3(1, 1, 1).squared_distance_to(Vector3(1, 4, 5)), 25 },
		{ "dot", Vector3(1, 2, 3).dot(Vector3(4, -5, 6)), 12 },
		{ "cos_with of perpendicular vectors", Vector3(2, 0, 0).cos_with(Vector3(0, 0, 3)), 0 },
		{ "angle_with of opposite vectors", Vector3(2, 0, 0).angle_with(Vector3(-1, 0, 0)), Math_PI },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_NEAR(c.got, c.want, 1e-5);
	}

	// The tolerance lies between these two: the squared lengths are 1.00000025 and 1.0001.
	EXPECT_TRUE(Vector3(1, 0, 0.0005f).is_normalized());
	EXPECT_FALSE(Vector3(1, 0, 0.01f).is_normalized());
	// Almost zero accepts 0.000001 but not 0.0001, while is_zero allows no deviation at all.
	EXPECT_TRUE(Vector3(0.000001f, 0, 0).is_almost_zero());
	EXPECT_FALSE(Vector3(0.000001f, 0, 0).is_zero());
	EXPECT_FALSE(Vector3(0.0001f, 0, 0).is_almost_zero());
	EXPECT_TRUE(Vector3(1, 2, 3).is_colinear_with(Vector3(2, 4, 6)));
	// The cross product here is about (0.002, -0.001, 0), already too far from zero to count as
	// colinear.
	EXPECT_FALSE(Vector3(1, 2, 3).is_colinear_with(Vector3(2, 4, 6.001f)));
	// The order is component-wise strict: neither of these is less than the other.
	EXPECT_TRUE(Vector3(0, 0, 0) < Vector3(1, 1, 1));
	EXPECT_FALSE(Vector3(0, 2, 0) < Vector3(1, 1, 1));
	EXPECT_FALSE(Vector3(1, 1, 1) < Vector3(0, 2, 0));
	// One equal component is enough to fail, here x. Vectors can thus be unordered without being
	// equal, so this operator does not give the ordering that std::sort or std::map needs.
	EXPECT_FALSE(Vector3(1, 1, 1) < Vector3(1, 2, 2));
	// Zero vectors give a result that is not a number, not a crash.
	EXPECT_TRUE(std::isnan(Vector3().cos_with(Vector3(1, 0, 0))));
}

// Past about 1.8e19 a component's square overflows a float: the length was
// infinite for a finite vector, so distances were infinite and normalize
// turned the vector into (0, 0, 0). Lengths below that are the plain square
// root, bit for bit.
TEST(Vector3, HugeFiniteVectorsHaveFiniteLengths) {
	// Its square is 9e38, above the float limit of about 3.4e38, though the value itself fits
	// easily.
	const float big = 3e19f;
	struct Case {
		const char *what;
		Vector3 v;
		double want; // relative to the largest component
		// Divides both lengths before they are compared, so a failure prints numbers of ordinary
		// size.
		double scale;
	};
	// The three equal components have a length of about 3.29e38, just under the float limit, so
	// the result itself must not overflow on the way. The last row's length is about 4.24e38,
	// which no finite float can hold.
	const Case cases[] = {
		{ "(3, 4, 0) x 1e19", Vector3(big, 4e19f, 0), 5e19, 1e19 },
		{ "one huge component", Vector3(0, 0, -3e38f), 3e38, 1e38 },
		{ "a huge and a tiny component", Vector3(2e30f, 1, 0), 2e30, 1e30 },
		{ "three equal components near the limit", Vector3(1.9e38f, 1.9e38f, 1.9e38f), 1.9e38 * std::sqrt(3.0), 1e38 },
		{ "a length past what a float holds", Vector3(3e38f, 3e38f, 0), 3e38 * std::sqrt(2.0), 1e38 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Guards the table: a row whose squared length stayed finite would not exercise the
		// overflow at all.
		ASSERT_TRUE(std::isinf(c.v.squared_length()));
		double length = c.v.length();
		if (c.want > 3.4028234e38) {
			// Past what a float holds: infinite, rightly.
			EXPECT_TRUE(std::isinf(length));
			// Such a row has no finite length to compare, so the normalizing checks are left out
			// for it.
			continue;
		}
		// The allowed error is a 1e-5 share of the expected length, which suits every magnitude in
		// the table.
		EXPECT_NEAR(length / c.scale, c.want / c.scale, 1e-5 * c.want / c.scale);
		Vector3 n = c.v.get_normalized();
		EXPECT_NEAR(n.length(), 1, 1e-5);
		EXPECT_TRUE(n.is_normalized());
	}
	// Distances must survive the overflow too: the difference is the vector (3, 4, 0) x 1e19 up to
	// sign, of length 5e19.
	EXPECT_NEAR(Vector3().distance_to(Vector3(big, 4e19f, 0)) / 1e19, 5, 1e-5);
	Vector3 n(big, 4e19f, 0);
	n.normalize();
	EXPECT_VEC3_NEAR(n, Vector3(0.6f, 0.8f, 0));

	// Infinite and NaN components keep their results.
	EXPECT_TRUE(std::isinf(Vector3(INFINITY, 1, 0).length()));
	// The square of 1e30 overflows as well, so NaN must win over the handling of huge components.
	EXPECT_TRUE(std::isnan(Vector3(NAN, 1e30f, 0).length()));

	// Below the overflow, the length is the square root of the squared
	// length exactly, as before.
	for (const Vector3 &v : { Vector3(3, 4, 0), Vector3(1e19f, 1e19f, -0.5e19f), Vector3(0.1f, 0.2f, 0.3f), Vector3(1e-20f, 0, 0) }) {
		SCOPED_TRACE(::testing::PrintToString(v.x));
		// Compared exactly, not within a tolerance, so rescaling ordinary vectors would show. The
		// row with 1e19 has a squared length of 2.25e38, still below the limit; the square of
		// 1e-20 is so small that it loses precision, and the length must keep that loss.
		EXPECT_EQ(v.length(), std::sqrt(v.squared_length()));
	}
}

TEST(Vector3, SetByAxisRefusesABadAxis) {
	Vector3 v(1, 2, 3);
	v.set(1, 7);
	EXPECT_EQ(v, Vector3(1, 7, 3));

	ReportRecorder recorder;
	// Axes run from 0 to 2. One step past either end is reported once per call and changes no
	// component.
	v.set(3, 9);
	v.set(-1, 9);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({ "Index p_axis out of size (3).", "Index p_axis out of size (3)." }));
	EXPECT_EQ(v, Vector3(1, 7, 3));
}

TEST(Math, Round) {
	// Halves go away from zero on both sides: floor(x + 0.5) would turn -2.5 into -2 instead of
	// -3.
	const double cases[][2] = {
		{ -2.5, -3 }, { 2.5, 3 }, { 2.49, 2 }, { -2.49, -2 }, { 0, 0 }, { 0.5, 1 }, { -0.5, -1 }
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c[0]);
		EXPECT_EQ(Math::round(c[0]), c[1]);
	}
}

TEST(Math, ScalarHelpers) {
	EXPECT_EQ(Math::absf(-2.5f), 2.5f);
	EXPECT_EQ(Math::absd(3.0), 3.0);
	// In binary, 1100 and 1010 share only 1000, and together they cover 1110.
	EXPECT_EQ(Math::bw_and(0xc, 0xa), 0x8);
	EXPECT_EQ(Math::bw_or(0xc, 0xa), 0xe);
	// The first argument is y: y = 1 and x = -1 lie in the second quadrant, at three quarters of
	// pi.
	EXPECT_NEAR(Math::atan2(1, -1), 3 * Math_PI / 4, 1e-12);
	EXPECT_NEAR(Math::fmod(7.5, 2), 1.5, 1e-12);
	EXPECT_EQ(int(Math::RANDOM_MAX), 2147483647);
}

TEST(Math, RandFromSeedStepsTheCallersSeed) {
	struct Case {
		Uint32 seed;
		Uint32 next_seed;
		Uint32 result;
	};
	// Seed 1 shows the multiplier 16807 directly. Seed 2147483647 steps to 0, and a further call
	// would take that 0 as in the first row. In the last row the two outputs differ by exactly the
	// top bit: 4294092763 - 2147483648 = 2146609115.
	const Case cases[] = {
		{ 0, 719435623, 719435623 }, // 0 is taken as 305420679
		{ 305420679, 719435623, 719435623 },
		{ 1, 16807, 16807 },
		{ 2147483647, 0, 0 },
		// The product wraps past 2^31: the seed keeps the top bit, the
		// result drops it.
		{ 43187279, 4294092763u, 2146609115 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.seed);
		// The call writes the next seed through the pointer, so it works on a copy of the constant
		// row.
		Uint32 seed = c.seed;
		EXPECT_EQ(Math::rand_from_seed(&seed), c.result);
		// The stored seed carries the sequence on, and it is not always equal to the returned
		// number.
		EXPECT_EQ(seed, c.next_seed);
	}
}

// The only test touching the global generator; ctest runs each test in a
// process of its own, so it sees the generator as the program starts.
TEST(Math, RandWalksTheGlobalSeedFrom1234567) {
	// Each call advances the shared state, so the order of these calls is part of the test. The
	// first value is 1234567 * 16807 = 20749367569, less 9 * 2147483647, which leaves 1422014746.
	EXPECT_EQ(Math::rand(), 1422014746u);
	EXPECT_EQ(Math::rand(), 456328559u);
	double f = Math::randf();
	// randf takes the third number of the same sequence and divides it by RANDOM_MAX.
	EXPECT_NEAR(f, 849987676 / 2147483647.0, 1e-12);
	for (int i = 0; i < 100; i++) {
		// The lower bound may be reached but the upper may not. The draws continue the fixed
		// sequence, so each run sees the same hundred values.
		double r = Math::random(-2, 3);
		EXPECT_GE(r, -2);
		EXPECT_LT(r, 3);
	}
}
