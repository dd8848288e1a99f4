#include <gtest/gtest.h>

#include "tests/support/pool_fixture.h"
#include "tests/types/math/math_expect.h"
#include "types/math/convex_group.h"
#include "types/math/matrix4.h"

class ConvexGroupTest : public PoolTest {
protected:
	ConvexGroup frustum; // of a 90-degree camera at the origin looking down -z, depth 1..100

	void SetUp() override {
		PoolTest::SetUp();
		Matrix4 projection;
		projection.set_projection(90, 1, 1, 100);
		frustum.create_from_projection(projection);
	}
	void TearDown() override {
		frustum.clear();
		PoolTest::TearDown();
	}

	// Bit i set when the point is over plane i.
	int planes_over(const Vector3 &p_point) const {
		int mask = 0;
		for (int i = 0; i < frustum.size(); i++)
			if (frustum[i].is_point_over(p_point))
				mask |= 1 << i;
		return mask;
	}
};

TEST_F(ConvexGroupTest, PlanesOfAProjectionInTheirOrder) {
	ASSERT_EQ(frustum.size(), 6);
	for (int i = 0; i < 6; i++)
		EXPECT_NEAR(frustum[i].normal.length(), 1, MATH_TOLERANCE) << i;

	enum { NEAR = 1, FAR = 2, LEFT = 4, TOP = 8, RIGHT = 16, BOTTOM = 32 };
	struct Case {
		Vector3 point;
		int over;
	};
	const Case cases[] = {
		{ Vector3(0, 0, -10), 0 },
		{ Vector3(9, -9, -10), 0 },
		{ Vector3(0, 0, 10), NEAR | LEFT | TOP | RIGHT | BOTTOM }, // behind the eye the side planes cross
		{ Vector3(0, 0, -0.5f), NEAR },
		{ Vector3(0, 0, -200), FAR },
		{ Vector3(-20, 0, -10), LEFT },
		{ Vector3(0, 20, -10), TOP },
		{ Vector3(20, 0, -10), RIGHT },
		{ Vector3(0, -20, -10), BOTTOM },
		{ Vector3(20, 20, -10), TOP | RIGHT },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(describe(c.point));
		EXPECT_EQ(planes_over(c.point), c.over);
	}

	// Building again replaces the planes.
	Matrix4 wide;
	wide.set_projection(170, 1, 1, 100);
	frustum.create_from_projection(wide);
	EXPECT_EQ(frustum.size(), 6);
	EXPECT_EQ(planes_over(Vector3(20, 0, -10)), 0);
}

TEST_F(ConvexGroupTest, BoxAndPointTests) {
	EXPECT_TRUE(frustum.intersects_with_aabb(Rect3(Vector3(-1, -1, -11), Vector3(2, 2, 2))));
	EXPECT_TRUE(frustum.intersects_with_aabb(Rect3(Vector3(-1, -1, -2), Vector3(2, 2, 4)))); // across the near plane
	EXPECT_FALSE(frustum.intersects_with_aabb(Rect3(Vector3(-1, -1, 1), Vector3(2, 2, 2)))); // behind the camera
	EXPECT_FALSE(frustum.intersects_with_aabb(Rect3(Vector3(30, -1, -11), Vector3(2, 2, 2)))); // off to the right
	// Conservative near a corner: outside, but not wholly outside one plane.
	EXPECT_TRUE(frustum.intersects_with_aabb(Rect3(Vector3(10, 10, -10), Vector3(1.5f, 1.5f, 0.1f))));

	const Vector3 visible[] = { Vector3(50, 0, -10), Vector3(0, 0, -10) };
	const Vector3 behind[] = { Vector3(0, 0, 5), Vector3(3, 3, 1) };
	EXPECT_TRUE(frustum.intersects(visible, 2));
	EXPECT_FALSE(frustum.intersects(behind, 2));

	ConvexGroup empty;
	EXPECT_TRUE(empty.intersects_with_aabb(Rect3(Vector3(1000, 0, 0), Vector3(1, 1, 1))));
	EXPECT_TRUE(empty.intersects(behind, 2));
}
