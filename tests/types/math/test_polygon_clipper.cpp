#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/report_recorder.h"
#include "tests/types/math/math_expect.h"
#include "types/math/math_funcs.h"
#include "types/math/polygon_clipper.h"

static void add_square(PolygonClipper &p_clipper) {
	p_clipper.add_point(Vector3(0, 0, 0));
	p_clipper.add_point(Vector3(2, 0, 0));
	p_clipper.add_point(Vector3(2, 2, 0));
	p_clipper.add_point(Vector3(0, 2, 0));
}

static void expect_points(const PolygonClipper &p_clipper, const std::vector<Vector3> &p_want) {
	ASSERT_EQ(p_clipper.get_point_count(), int(p_want.size()));
	for (int i = 0; i < p_clipper.get_point_count(); i++) {
		SCOPED_TRACE(i);
		EXPECT_VEC3_NEAR(p_clipper.get_point(i), p_want[i]);
	}
}

TEST(PolygonClipper, ClipKeepsThePartUnderThePlane) {
	const std::vector<Vector3> square = { Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(2, 2, 0), Vector3(0, 2, 0) };
	struct Case {
		const char *what;
		Plane plane;
		std::vector<Vector3> want;
	};
	const Case cases[] = {
		{ "x = 1", Plane(Vector3(1, 0, 0), 1), { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 2, 0), Vector3(0, 2, 0) } },
		{ "x = 1 from the other side", Plane(Vector3(-1, 0, 0), -1), { Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(2, 2, 0), Vector3(1, 2, 0) } },
		{ "cutting a corner off", Plane(Vector3(1, 1, 0), 3), { Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(2, 1, 0), Vector3(1, 2, 0), Vector3(0, 2, 0) } },
		{ "the square's own plane", Plane(Vector3(0, 0, 1), 0.000005f), square },
		{ "every point under", Plane(Vector3(1, 0, 0), 5), square },
		{ "every point over", Plane(Vector3(1, 0, 0), -1), {} },
		// Points on the plane stay and make no crossing of their own.
		{ "through two corners", Plane(Vector3(1, 1, 0), 2), { Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 2, 0) } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		PolygonClipper clipper;
		add_square(clipper);
		clipper.clip(c.plane);
		expect_points(clipper, c.want);
	}
}

TEST(PolygonClipper, SuccessiveClipsAlternateTheBuffers) {
	PolygonClipper clipper;
	add_square(clipper);
	clipper.clip(Plane(Vector3(1, 0, 0), 1));
	clipper.clip(Plane(Vector3(0, 1, 0), 1));
	clipper.clip(Plane(Vector3(0, 0, 1), 3)); // no point over: unchanged
	// The output starts where the walk from point 0 first writes: point 0
	// is entered from an outside predecessor, so its crossing comes first.
	expect_points(clipper, { Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0) });

	clipper.clear();
	EXPECT_EQ(clipper.get_point_count(), 0);
	clipper.clip(Plane(Vector3(1, 0, 0), 0)); // nothing to clip
	EXPECT_EQ(clipper.get_point_count(), 0);
	clipper.add_point(Vector3(3, 4, 5));
	expect_points(clipper, { Vector3(3, 4, 5) });
}

TEST(PolygonClipper, CapacityAndBadIndices) {
	PolygonClipper clipper;
	for (int i = 0; i < 128; i++)
		clipper.add_point(Vector3(real_t(i), 0, 0));

	ReportRecorder recorder;
	clipper.add_point(Vector3(-1, -1, -1));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({ "Condition ' polygon_len>=polygon_max ' failed." }));
	EXPECT_EQ(clipper.get_point_count(), 128);
	EXPECT_EQ(clipper.get_point(127), Vector3(127, 0, 0));

	recorder.clear();
	EXPECT_EQ(clipper.get_point(128), Vector3());
	EXPECT_EQ(clipper.get_point(-1), Vector3());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({ "Index p_which out of size (polygon_len).", "Index p_which out of size (polygon_len)." }));
}

// A full 128-point polygon with one vertex cut off would need 129 points:
// the clip keeps the first 128 it produces and reports once.
TEST(PolygonClipper, ClipOfAFullPolygonStopsAtCapacity) {
	PolygonClipper clipper;
	std::vector<Vector3> ring;
	for (int i = 0; i < 128; i++) {
		double a = 2 * Math_PI * i / 128;
		ring.push_back(Vector3(real_t(std::cos(a)), real_t(std::sin(a)), 0));
		clipper.add_point(ring.back());
	}

	ReportRecorder recorder;
	const Plane cut(Vector3(1, 0, 0), 0.9999f); // only point 0 is over it
	clipper.clip(cut);
	EXPECT_EQ(recorder.count(), 1u);
	ASSERT_EQ(clipper.get_point_count(), 128);

	// The walk leaves through the edge 127 -> 0, enters through 0 -> 1 and
	// then copies points 1..126; point 127 has no room.
	EXPECT_NEAR(clipper.get_point(0).x, 0.9999, 1e-5);
	EXPECT_LT(clipper.get_point(0).y, 0);
	EXPECT_NEAR(clipper.get_point(1).x, 0.9999, 1e-5);
	EXPECT_GT(clipper.get_point(1).y, 0);
	for (int i = 2; i < 128; i++)
		EXPECT_EQ(clipper.get_point(i), ring[i - 1]) << i;

	// What is left is an ordinary polygon: it clips on without reports.
	recorder.clear();
	clipper.clip(Plane(Vector3(-1, 0, 0), 0));
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_LT(clipper.get_point_count(), 128);
	for (int i = 0; i < clipper.get_point_count(); i++)
		EXPECT_GE(clipper.get_point(i).x, -0.00001f);
}
