// Float comparisons for the math tests: every component within 1e-5 unless
// a test asks for another tolerance, reported with both values in full.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "types/math/matrix4.h"
#include "types/math/quat.h"
#include "types/math/rect3.h"
#include "types/math/vector3.h"

// An absolute bound, inclusive and not scaled by the size of the values: 0 against 0.00002 fails.
constexpr double MATH_TOLERANCE = 1e-5;

inline std::string describe(const Vector3 &p_v) {
	std::ostringstream s;
	s << "(" << p_v.x << ", " << p_v.y << ", " << p_v.z << ")";
	return s.str();
}

inline std::string describe(const Rect3 &p_r) {
	return describe(p_r.pos) + " size " + describe(p_r.size);
}

inline std::string describe(const Quat &p_q) {
	std::ostringstream s;
	s << "(" << p_q.x << ", " << p_q.y << ", " << p_q.z << ", " << p_q.w << ")";
	return s.str();
}

// Groups the elements by their first index, with a bar between groups.
inline std::string describe(const Matrix4 &p_m) {
	std::ostringstream s;
	for (int c = 0; c < 4; c++)
		s << (c ? " | " : "") << p_m.elements[c][0] << " " << p_m.elements[c][1] << " " << p_m.elements[c][2] << " " << p_m.elements[c][3];
	return s.str();
}

// The signature is the one EXPECT_PRED_FORMAT2 calls: the source text of both arguments, then
// their values. A NaN component makes its comparison false, so it is reported as a failure even
// when both sides hold NaN.
inline ::testing::AssertionResult vec3_near(const char *p_a_expr, const char *p_b_expr, const Vector3 &p_a, const Vector3 &p_b) {
	if (std::fabs(p_a.x - p_b.x) <= MATH_TOLERANCE && std::fabs(p_a.y - p_b.y) <= MATH_TOLERANCE && std::fabs(p_a.z - p_b.z) <= MATH_TOLERANCE)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << p_a_expr << " is " << describe(p_a) << ", " << p_b_expr << " is " << describe(p_b);
}

// Compares component by component, so a quaternion and its negation count as different although
// they describe the same rotation.
inline ::testing::AssertionResult quat_near(const char *p_a_expr, const char *p_b_expr, const Quat &p_a, const Quat &p_b) {
	if (std::fabs(p_a.x - p_b.x) <= MATH_TOLERANCE && std::fabs(p_a.y - p_b.y) <= MATH_TOLERANCE &&
			std::fabs(p_a.z - p_b.z) <= MATH_TOLERANCE && std::fabs(p_a.w - p_b.w) <= MATH_TOLERANCE)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << p_a_expr << " is " << describe(p_a) << ", " << p_b_expr << " is " << describe(p_b);
}

// Stops at the first element out of tolerance but prints both matrices whole. The test is a
// negated <= and not a plain >, because a NaN difference is false for both and would slip through
// the latter.
inline ::testing::AssertionResult matrix4_near(const char *p_a_expr, const char *p_b_expr, const Matrix4 &p_a, const Matrix4 &p_b) {
	for (int c = 0; c < 4; c++)
		for (int r = 0; r < 4; r++)
			if (!(std::fabs(p_a.elements[c][r] - p_b.elements[c][r]) <= MATH_TOLERANCE))
				return ::testing::AssertionFailure() << p_a_expr << " is " << describe(p_a) << "\n"
													 << p_b_expr << " is " << describe(p_b);
	return ::testing::AssertionSuccess();
}

// These are non-fatal, so a test goes on after a mismatch and can report several.
#define EXPECT_VEC3_NEAR(m_a, m_b) EXPECT_PRED_FORMAT2(vec3_near, m_a, m_b)
#define EXPECT_QUAT_NEAR(m_a, m_b) EXPECT_PRED_FORMAT2(quat_near, m_a, m_b)
#define EXPECT_MATRIX4_NEAR(m_a, m_b) EXPECT_PRED_FORMAT2(matrix4_near, m_a, m_b)
