// What the narrow phase does with input it cannot trust: volumes that lie
// about their class or their support, placements that are not numbers,
// handlers that are missing; and that none of it allocates.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "collision/ellipsoid_volume.h"
#include "collision/gjk_separator.h"
#include "collision/pill_volume.h"
#include "collision/plane_volume.h"
#include "collision/sat_separators.h"
#include "collision/sphere_volume.h"
#include "tests/collision/collision_test_support.h"
#include "tests/collision/contact_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

// A volume of p_type that offers 40 support points, around the origin.
StandInVolume *make_crowd(int p_type) {
	StandInVolume *crowd = pool_new(StandInVolume(p_type));
	for (int i = 0; i < 40; i++) {
		// Forty steps of 0.157 end at 39 * 0.157 = 6.12 radians, just short of a full turn, so the
		// points go once round a circle of radius 0.5 in the xz plane and none repeats. The count
		// is what matters: it exceeds both the 1 and the 32 points the separators leave room for.
		real_t angle = real_t(i) * 0.157f;
		crowd->points.push_back(Vector3(std::cos(angle), 0, std::sin(angle)) * 0.5f);
	}
	return crowd;
}

// A volume of p_type that is no volume class of the engine: the corners of
// a cube of half side 0.5.
StandInVolume *make_impostor(int p_type) {
	// It claims p_type but stays a StandInVolume, so a dispatch on the type accepts it and only
	// the cast to the concrete class can find it out. The caller gets a raw pointer and has to put
	// it in an IRef.
	StandInVolume *impostor = pool_new(StandInVolume(p_type));
	impostor->points = StandInVolume::cube_corners(0.5f);
	return impostor;
}

// The six separators, and one honest volume of each convex kind.
class SeparatorInputTest : public VolumeTest {
protected:
	SphereSeparator sphere_separator;
	ConvexSeparator convex_separator;
	PillConvexSeparator pill_convex_separator;
	SphereConvexSeparator sphere_convex_separator;
	PlaneSeparator plane_separator;
	GJK_Separator gjk;
	IRef<Volume> cube, sphere, pill, plane, ellipsoid;

	void SetUp() override {
		// The base is set up first and torn down last, so the volumes are made and released while
		// its state stands.
		VolumeTest::SetUp();
		cube = pool_new(ConvexPolygonVolume(Vector3(1, 1, 1)));
		sphere = pool_new(SphereVolume(1));
		pill = pool_new(PillVolume(1, 0.5f));
		plane = pool_new(PlaneVolume);
		ellipsoid = pool_new(EllipsoidVolume);
	}
	void TearDown() override {
		// Members are destroyed only after TearDown has returned, so without this the volumes
		// would still be held during the base's teardown. The loop goes over pointers because a
		// list of IRef values would release copies and leave the members holding on.
		for (IRef<Volume> *volume : { &cube, &sphere, &pill, &plane, &ellipsoid })
			volume->unref();
		VolumeTest::TearDown();
	}
};

} // namespace

TEST_F(SeparatorInputTest, VolumesThatLieGetTheirReportAndNoContact) {
	struct Case {
		const char *name;
		VolumeSeparator *separator;
		IRef<Volume> A, B;
		const char *report;
	};
	const Case cases[] = {
		{ "convex pair, A no polyhedron", &convex_separator, make_impostor(Volume::CONVEX_POLYGON), cube, "Condition ' !convex ' failed." },
		{ "convex pair, B no polyhedron", &convex_separator, cube, make_impostor(Volume::CONVEX_POLYGON), "Condition ' !convex ' failed." },
		{ "pill and convex, no polyhedron", &pill_convex_separator, pill, make_impostor(Volume::CONVEX_POLYGON), "Condition ' !convex ' failed." },
		{ "pill and convex, no pill", &pill_convex_separator, make_impostor(Volume::PILL), cube, "Condition ' !pill ' failed." },
		{ "sphere and convex, no polyhedron", &sphere_convex_separator, sphere, make_impostor(Volume::CONVEX_POLYGON), "Condition ' !convex ' failed." },
		{ "plane, no plane", &plane_separator, cube, make_impostor(Volume::PLANE), "Condition ' !plane ' failed." },
		// 40 points where 1 was asked for...
		{ "sphere pair, 40 points", &sphere_separator, make_crowd(Volume::SPHERE), sphere, "Condition ' count>capacity ' failed." },
		{ "portal test, 40 points as A", &gjk, make_crowd(Volume::ELLIPSOID), ellipsoid, "Condition ' count>capacity ' failed." },
		{ "portal test, 40 points as B", &gjk, ellipsoid, make_crowd(Volume::ELLIPSOID), "Condition ' count>capacity ' failed." },
		// ...and where 32 were.
		{ "plane, 40 points", &plane_separator, plane, make_crowd(Volume::TRIANGLE), "Condition ' count>capacity ' failed." },
		{ "axis search, 40 points", &sphere_convex_separator, cube, make_crowd(Volume::SPHERE), "Condition ' count>capacity ' failed." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RecordingContactHandler handler;
		ReportRecorder recorder;
		// Both placements are the identity: finite, and with coincident centres, so neither a
		// refused placement nor distance can explain the missing contact.
		c.separator->separate(*c.A.ptr(), Matrix4(), *c.B.ptr(), Matrix4(), &handler);
		// Comparing the whole list also fails on a second report, so a separator has to stop at
		// the first refusal.
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		EXPECT_EQ(handler.calls, 0);
	}
}

// A script's subclass of a volume class is that class: the checked cast
// lets it through.
TEST_F(SeparatorInputTest, ASubclassOfAVolumeClassPassesTheCheckedCast) {
	struct ScriptCube : public ConvexPolygonVolume {
		ScriptCube() :
				ConvexPolygonVolume(Vector3(1, 1, 1)) {}
	};
	ScriptCube scripted;
	RecordingContactHandler handler;
	// B's bottom face lies at 1.9 - 1 = 0.9, which is 0.1 below A's top at 1. The four corner
	// pairs show that the subclass is really separated, not merely let through without a report.
	convex_separator.separate(scripted, Matrix4(), *cube.ptr(), translated(Vector3(0, 1.9f, 0)), &handler);
	EXPECT_EQ(handler.pairs.size(), 4u);
}

// Even where the value would not matter (a sphere's turn), a placement
// holding a NaN or an infinity is refused.
TEST_F(SeparatorInputTest, PlacementsThatAreNotNumbersGiveNoContact) {
	struct Case {
		const char *name;
		VolumeSeparator *separator;
		// Plain pointers are enough here, since the fixture holds the references for the whole
		// test.
		Volume *A, *B;
	};
	const Case cases[] = {
		{ "spheres", &sphere_separator, sphere.ptr(), sphere.ptr() },
		{ "cubes", &convex_separator, cube.ptr(), cube.ptr() },
		{ "cube and pill", &pill_convex_separator, cube.ptr(), pill.ptr() },
		{ "cube and sphere", &sphere_convex_separator, cube.ptr(), sphere.ptr() },
		{ "plane and cube", &plane_separator, plane.ptr(), cube.ptr() },
		{ "cube and plane", &plane_separator, cube.ptr(), plane.ptr() },
		{ "ellipsoids", &gjk, ellipsoid.ptr(), ellipsoid.ptr() },
	};
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const real_t inf = std::numeric_limits<real_t>::infinity();
	Matrix4 nan_turn = turned_z();
	// Only a basis element is spoiled and the origin stays finite, so a check of the translation
	// alone would miss this placement.
	nan_turn.elements[0][0] = nan;
	const Matrix4 placements[] = { translated(Vector3(nan, 0, 0)), translated(Vector3(0, -inf, 0)), nan_turn };
	for (const Case &c : cases) {
		for (const Matrix4 &bad : placements) {
			SCOPED_TRACE(c.name);
			RecordingContactHandler handler;
			ReportRecorder recorder;
			// The bad placement goes in first as A's and then as B's. Exactly two reports must
			// follow, so a check that looked at one side only would fail here.
			c.separator->separate(*c.A, bad, *c.B, Matrix4(), &handler);
			c.separator->separate(*c.A, Matrix4(), *c.B, bad, &handler);
			EXPECT_EQ(recorder.messages(), std::vector<std::string>(2, "Condition ' !is_placement_finite(p_A_transform) || !is_placement_finite(p_B_transform) ' failed."));
			EXPECT_EQ(handler.calls, 0);
		}
	}
}

TEST_F(SeparatorInputTest, WithoutAHandlerNothingIsComputedOrReported) {
	StandInVolume *impostor = make_impostor(Volume::CONVEX_POLYGON);
	// The reference keeps the impostor alive, while the raw pointer above still gives access to
	// support_calls, which is read at the end.
	IRef<Volume> impostor_ref = impostor;
	struct Case {
		VolumeSeparator *separator;
		Volume *A, *B;
	};
	// Overlapping pairs, and pairs that would be reported with a handler.
	const Case cases[] = {
		{ &sphere_separator, sphere.ptr(), sphere.ptr() },
		{ &sphere_separator, sphere.ptr(), cube.ptr() },
		{ &convex_separator, cube.ptr(), cube.ptr() },
		{ &convex_separator, impostor, cube.ptr() },
		{ &pill_convex_separator, pill.ptr(), cube.ptr() },
		{ &sphere_convex_separator, cube.ptr(), sphere.ptr() },
		{ &plane_separator, plane.ptr(), cube.ptr() },
		{ &plane_separator, plane.ptr(), plane.ptr() },
		{ &gjk, sphere.ptr(), pill.ptr() },
	};
	// One recorder spans the whole table, so a report from any of the pairs fails the test. The
	// missing handler therefore has to be noticed before the type checks and the casts, which
	// would otherwise report some of these pairs.
	ReportRecorder recorder;
	for (const Case &c : cases)
		c.separator->separate(*c.A, Matrix4(), *c.B, translated(Vector3(0, 0.5f, 0)), nullptr);
	EXPECT_TRUE(recorder.messages().empty());
	// Silence alone would not show that the work was skipped; a support request made without a
	// report would be counted here.
	EXPECT_EQ(impostor->support_calls, 0);
}

// The physics step separates every touching pair every step.
TEST_F(SeparatorInputTest, SeparationAllocatesNothing) {
	RecordingContactHandler handler;
	// Room is made before the counting starts, so that recording the pairs does not have to grow
	// the vector in between.
	handler.pairs.reserve(64);
	// Near enough for contact between round shapes too: the centres are sqrt(0.09 + 3.24 + 0.04),
	// about 1.84, apart, less than the 2 at which two unit spheres touch. The cubes overlap by 0.2
	// in height.
	const Matrix4 near_by = translated(Vector3(0.3f, 1.8f, 0.2f));
	int before = pool->allocations;
	sphere_separator.separate(*sphere.ptr(), Matrix4(), *sphere.ptr(), near_by, &handler);
	convex_separator.separate(*cube.ptr(), Matrix4(), *cube.ptr(), near_by, &handler);
	pill_convex_separator.separate(*cube.ptr(), Matrix4(), *pill.ptr(), near_by, &handler);
	sphere_convex_separator.separate(*cube.ptr(), Matrix4(), *sphere.ptr(), near_by, &handler);
	plane_separator.separate(*plane.ptr(), Matrix4(), *cube.ptr(), near_by, &handler);
	gjk.separate(*ellipsoid.ptr(), Matrix4(), *pill.ptr(), near_by, &handler);
	EXPECT_EQ(pool->allocations, before);
	// Without contacts the allocation count could hold simply because the separators left early;
	// the pairs show that contact generation ran as well.
	EXPECT_GE(handler.pairs.size(), 6u);
}
