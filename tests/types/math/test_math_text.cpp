#include <gtest/gtest.h>

#include <string>

#include "types/math/math_text.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/test_text.h"

namespace {

class MathTextTest : public PoolTest {};

TEST_F(MathTextTest, VectorAndBoxTexts) {
	EXPECT_EQ(utf8_of(to_text(Vector3(1, -2.5f, 0))), "1, -2.5, 0");
	// Floats are widened to double first: 0.51f is 0.50999999..., which
	// String::num rounds at its sixth decimal and so shows all six.
	EXPECT_EQ(utf8_of(to_text(Vector3(0.51f, 0.25f, 1.02f))), "0.510000, 0.25, 1.020000");
	EXPECT_EQ(utf8_of(to_text(Rect3(Vector3(1, 2, 3), Vector3(4, 5, 6)))), "1, 2, 3:4, 5, 6");
	EXPECT_EQ(utf8_of(to_text(Rect3(Vector3(-0.01f, -0.01f, -0.01f), Vector3(1.02f, 1.02f, 1.02f)))), "-0.010000, -0.010000, -0.010000:1.020000, 1.020000, 1.020000");
}

} // namespace
