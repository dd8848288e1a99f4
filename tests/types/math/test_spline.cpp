#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/types/math/math_expect.h"
#include "types/math/spline.h"

class SplineTest : public PoolTest {
protected:
	Spline *spline = nullptr; // lives only while the pools do

	void SetUp() override {
		PoolTest::SetUp();
		spline = new Spline;
	}
	void TearDown() override {
		delete spline;
		PoolTest::TearDown();
	}

	void add_l_shape() {
		spline->add_point(Vector3(0, 0, 0));
		spline->add_point(Vector3(1, 0, 0));
		spline->add_point(Vector3(1, 3, 0));
	}
};

TEST_F(SplineTest, WalksAtConstantSpeed) {
	add_l_shape();
	EXPECT_EQ(spline->get_point_count(), 3);
	EXPECT_NEAR(spline->get_length(), 4, MATH_TOLERANCE);

	const struct {
		real_t t;
		Vector3 want;
	} cases[] = {
		{ 0, Vector3(0, 0, 0) },
		{ 0.125f, Vector3(0.5f, 0, 0) },
		{ 0.25f, Vector3(1, 0, 0) },
		{ 0.5f, Vector3(1, 1, 0) },
		{ 0.625f, Vector3(1, 1.5f, 0) },
		{ 1, Vector3(1, 3, 0) },
	};
	ReportRecorder recorder;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.t);
		EXPECT_VEC3_NEAR(spline->interpolate(c.t), c.want);
	}
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(SplineTest, ChangedPointsAreMeasuredAgain) {
	add_l_shape();
	EXPECT_NEAR(spline->get_length(), 4, MATH_TOLERANCE);
	spline->set_point(2, Vector3(1, 5, 0));
	EXPECT_EQ(spline->get_point(2), Vector3(1, 5, 0));
	EXPECT_NEAR(spline->get_length(), 6, MATH_TOLERANCE);
	spline->add_point(Vector3(-1, 5, 0));
	EXPECT_VEC3_NEAR(spline->interpolate(0.5f), Vector3(1, 3, 0));
	spline->set_point_count(2);
	EXPECT_NEAR(spline->get_length(), 1, MATH_TOLERANCE);
	spline->set_point_count(3); // the new point is a zero vector
	EXPECT_EQ(spline->get_point(2), Vector3());
	EXPECT_NEAR(spline->get_length(), 2, MATH_TOLERANCE);
}

TEST_F(SplineTest, BadArguments) {
	add_l_shape();
	ReportRecorder recorder;
	EXPECT_EQ(spline->interpolate(1.5f), Vector3());
	EXPECT_EQ(spline->interpolate(-0.1f), Vector3());
	EXPECT_EQ(spline->get_point(5), Vector3());
	EXPECT_EQ(spline->get_point(-1), Vector3());
	spline->set_point(3, Vector3(9, 9, 9));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({
			"Condition ' p_t < 0 || p_t > 1 ' failed. returned: Vector3()",
			"Condition ' p_t < 0 || p_t > 1 ' failed. returned: Vector3()",
			"Index p_idx out of size (points.size()).",
			"Index p_idx out of size (points.size()).",
			"Index p_idx out of size (points.size()).",
	}));
	EXPECT_NEAR(spline->get_length(), 4, MATH_TOLERANCE);
}

// Paths whose fractions cannot be shared out normally: no points, one point,
// no length, a segment of no length, a last offset rounded below 1.
TEST_F(SplineTest, DegeneratePaths) {
	ReportRecorder recorder;

	EXPECT_EQ(spline->get_length(), 0);
	EXPECT_EQ(spline->interpolate(0.5f), Vector3());
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_EQ(spline->interpolate(0), Vector3()); // the point list reports the missing point
	EXPECT_EQ(recorder.count(), 1u);
	recorder.clear();

	spline->add_point(Vector3(4, 5, 6));
	for (real_t t : { 0.0f, 0.3f, 0.9999f, 1.0f }) {
		SCOPED_TRACE(t);
		EXPECT_EQ(spline->interpolate(t), Vector3(4, 5, 6));
	}
	EXPECT_EQ(spline->get_length(), 0);

	spline->add_point(Vector3(4, 5, 6));
	spline->add_point(Vector3(4, 5, 6));
	for (real_t t : { 0.0f, 0.5f, 1.0f }) {
		SCOPED_TRACE(t);
		EXPECT_EQ(spline->interpolate(t), Vector3(4, 5, 6));
	}
	EXPECT_EQ(spline->get_length(), 0);
	EXPECT_EQ(recorder.count(), 0u);

	// Two equal points inside the path: the search can land on the segment
	// between them, which has no length to divide by.
	Spline repeated;
	repeated.add_point(Vector3(0, 0, 0));
	repeated.add_point(Vector3(1, 0, 0));
	repeated.add_point(Vector3(1, 0, 0));
	repeated.add_point(Vector3(1, 2, 0));
	EXPECT_VEC3_NEAR(repeated.interpolate(1.0f / 3), Vector3(1, 0, 0));
	EXPECT_VEC3_NEAR(repeated.interpolate(2.0f / 3), Vector3(1, 1, 0));

	// 22 points 0.1 apart: in floats the running fractions end just below 1,
	// so the largest t below 1 lies past the last offset.
	Spline rounded;
	for (int i = 0; i < 22; i++)
		rounded.add_point(Vector3(i * 0.1f, 0, 0));
	Vector3 end = rounded.interpolate(std::nextafter(1.0f, 0.0f));
	EXPECT_VEC3_NEAR(end, Vector3(2.1f, 0, 0));
	EXPECT_EQ(recorder.count(), 0u);
}
