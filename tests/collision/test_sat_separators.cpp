// The sphere, convex, pill-convex, sphere-convex and plane separators on
// small hand-placed pairs, each run in both argument orders.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "collision/pill_volume.h"
#include "collision/plane_volume.h"
#include "collision/sat_separators.h"
#include "collision/sphere_volume.h"
#include "tests/collision/collision_test_support.h"
#include "tests/collision/contact_test_support.h"
#include "tests/support/report_recorder.h"
#include "types/math/math_funcs.h"

namespace {

// The four corners of the cube's face at height p_y, x and z at +-p_half.
std::vector<Vector3> corners_at(real_t p_half, real_t p_y) {
	return { Vector3(-p_half, p_y, -p_half), Vector3(p_half, p_y, -p_half), Vector3(p_half, p_y, p_half), Vector3(-p_half, p_y, p_half) };
}

// Each corner at p_from paired with the same corner at p_to.
std::vector<ContactPair> corner_pairs(real_t p_half, real_t p_from, real_t p_to) {
	std::vector<ContactPair> pairs;
	std::vector<Vector3> to = corners_at(p_half, p_to);
	std::vector<Vector3> from = corners_at(p_half, p_from);
	for (size_t i = 0; i < from.size(); i++)
		pairs.push_back({ from[i], to[i] });
	return pairs;
}

} // namespace

TEST_F(VolumeTest, SpheresTouchAlongTheLineOfCentres) {
	SphereVolume one(1);
	SphereVolume other(1);
	SphereSeparator separator;
	ReportRecorder recorder;
	// Coincident centres: the zero axis, and each sphere offers its centre.
	EXPECT_TRUE(separates_both_ways(separator, one, translated(Vector3(1, 2, 3)), other, translated(Vector3(1, 2, 3)),
			{ { Vector3(1, 2, 3), Vector3(1, 2, 3) } }));
	EXPECT_TRUE(separates_both_ways(separator, one, Matrix4(), other, translated(Vector3(1.5f, 0, 0)), { { Vector3(1, 0, 0), Vector3(0.5f, 0, 0) } }));
	EXPECT_TRUE(separates_both_ways(separator, one, Matrix4(), other, translated(Vector3(2, 0, 0)), { { Vector3(1, 0, 0), Vector3(1, 0, 0) } }));
	EXPECT_TRUE(separates_both_ways(separator, one, Matrix4(), other, translated(Vector3(2.1f, 0, 0)), {}));
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(VolumeTest, CubesFaceToFace) {
	ConvexPolygonVolume cube(Vector3(1, 1, 1));
	ConvexSeparator separator;
	ReportRecorder recorder;
	// B rests 0.1 into A's top: A's top corners with their projections on
	// B's bottom face.
	EXPECT_TRUE(separates_both_ways(separator, cube, Matrix4(), cube, translated(Vector3(0, 1.9f, 0)), corner_pairs(1, 1, 0.9f)));
	// Turned about the vertical, the same contacts.
	Matrix4 turned;
	turned.load_rotate(Vector3(0, 1, 0), real_t(Math_PI / 2));
	turned.set_translation(Vector3(0, 1.9f, 0));
	EXPECT_TRUE(separates_both_ways(separator, cube, Matrix4(), cube, turned, corner_pairs(1, 1, 0.9f)));
	// 0.1 apart: separated at a face axis.
	EXPECT_TRUE(separates_both_ways(separator, cube, Matrix4(), cube, translated(Vector3(0, 2.1f, 0)), {}));
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(VolumeTest, CubesEdgeToEdge) {
	// Two cubes turned 45 degrees about different axes meet edge to edge: the
	// best axis comes from crossing their edges, and the two edges give one
	// pair.
	ConvexPolygonVolume cube(Vector3(1, 1, 1));
	Matrix4 edge_up;
	edge_up.load_rotate(Vector3(0, 0, 1), real_t(Math_PI / 4)); // an edge along z on top, at height sqrt 2
	Matrix4 edge_down;
	edge_down.load_rotate(Vector3(1, 0, 0), real_t(Math_PI / 4)); // an edge along x below
	const real_t r2 = std::sqrt(2.0f);
	edge_down.set_translation(Vector3(0, 2 * r2 - 0.1f, 0));
	ConvexSeparator separator;
	ReportRecorder recorder;
	EXPECT_TRUE(separates_both_ways(separator, cube, edge_up, cube, edge_down, { { Vector3(0, r2, 0), Vector3(0, r2 - 0.1f, 0) } }));
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(VolumeTest, PillsAgainstACube) {
	ConvexPolygonVolume cube(Vector3(1, 1, 1));
	PillVolume pill(1, 0.5f); // reaches 1 below and above its centre
	PillConvexSeparator separator;
	struct Case {
		const char *name;
		Matrix4 pill_transform;
		std::vector<ContactPair> want; // cube point first
	};
	const Case cases[] = {
		// Its lower cap point, 0.1 into the top face, with its projection.
		{ "standing 0.1 into the top", translated(Vector3(0.2f, 1.9f, 0.3f)), { { Vector3(0.2f, 1, 0.3f), Vector3(0.2f, 0.9f, 0.3f) } } },
		// Its side segment: both ends within the face.
		{ "lying 0.1 into the top", turned_z(Vector3(0, 1.4f, 0)),
				{ { Vector3(0.5f, 1, 0), Vector3(0.5f, 0.9f, 0) }, { Vector3(-0.5f, 1, 0), Vector3(-0.5f, 0.9f, 0) } } },
		{ "standing 0.1 above", translated(Vector3(0, 2.1f, 0)), {} },
		{ "beside a vertical edge", translated(Vector3(1.5f, 0, 1.5f)), {} },
	};
	ReportRecorder recorder;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_TRUE(separates_both_ways(separator, cube, Matrix4(), pill, c.pill_transform, c.want));
	}
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(VolumeTest, SpheresAgainstACube) {
	ConvexPolygonVolume cube(Vector3(1, 1, 1));
	SphereVolume small(0.8f);
	SphereConvexSeparator separator;
	struct Case {
		const char *name;
		Matrix4 sphere_transform;
		std::vector<ContactPair> want; // cube point first
	};
	const Case cases[] = {
		{ "0.1 into a side face", translated(Vector3(1.7f, 0.2f, 0)), { { Vector3(1, 0.2f, 0), Vector3(0.9f, 0.2f, 0) } } },
		// Overlapping the cube on every face and edge axis, but not on the
		// one from the corner (1, 1, 1) toward its centre.
		{ "off the corner", translated(Vector3(1.5f, 1.5f, 1.5f)), {} },
		// Within the corner's reach: the corner against the sphere's point
		// toward it.
		{ "on the corner", translated(Vector3(1.4f, 1.4f, 1.4f)),
				{ { Vector3(1, 1, 1), Vector3(1.4f, 1.4f, 1.4f) - Vector3(0.8f, 0.8f, 0.8f) / std::sqrt(3.0f) } } },
	};
	ReportRecorder recorder;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_TRUE(separates_both_ways(separator, cube, Matrix4(), small, c.sphere_transform, c.want));
	}
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(VolumeTest, ACubeOnAPlane) {
	ConvexPolygonVolume cube(Vector3(1, 1, 1));
	PlaneVolume floor; // y = 0, facing up
	PlaneSeparator separator;
	ReportRecorder recorder;
	// Each bottom corner with its projection on the plane, plane point first.
	EXPECT_TRUE(separates_both_ways(separator, floor, Matrix4(), cube, translated(Vector3(0, 0.95f, 0)), corner_pairs(1, 0, -0.05f)));
	EXPECT_TRUE(separates_both_ways(separator, floor, Matrix4(), cube, translated(Vector3(0, 1.05f, 0)), {}));
	// The plane is carried by its placement: raised by 2, it meets a cube
	// resting at 2.95.
	EXPECT_TRUE(separates_both_ways(separator, floor, translated(Vector3(0, 2, 0)), cube, translated(Vector3(0, 2.95f, 0)), corner_pairs(1, 2, 1.95f)));
	// A sphere offers one point.
	SphereVolume ball(1);
	EXPECT_TRUE(separates_both_ways(separator, floor, Matrix4(), ball, translated(Vector3(3, 0.5f, 0)), { { Vector3(3, 0, 0), Vector3(3, -0.5f, 0) } }));
	EXPECT_TRUE(recorder.messages().empty());
}

// A plane stands where normal.p = d puts it whatever the length of its
// normal: each plane below is y = 1, which a cube resting 0.05 into it
// touches at its bottom corners. A normal of length 2 once put the floor at
// y = 4, a whole cube above the one resting on it.
TEST_F(VolumeTest, APlaneStandsWhereItsEquationSaysWhateverItsNormalsLength) {
	struct Case {
		const char *name;
		Plane plane;
	};
	const Case cases[] = {
		{ "unit normal", Plane(Vector3(0, 1, 0), 1) },
		{ "normal of length 2", Plane(Vector3(0, 2, 0), 2) },
		{ "normal of length 0.25", Plane(Vector3(0, 0.25f, 0), 0.25f) },
	};
	ConvexPolygonVolume cube(Vector3(1, 1, 1));
	PlaneSeparator separator;
	ReportRecorder recorder;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PlaneVolume floor(c.plane);
		EXPECT_TRUE(separates_both_ways(separator, floor, Matrix4(), cube, translated(Vector3(0, 1.95f, 0)), corner_pairs(1, 1, 0.95f)));
		// Raised by its placement, to y = 3.
		EXPECT_TRUE(separates_both_ways(separator, floor, translated(Vector3(0, 2, 0)), cube, translated(Vector3(0, 3.95f, 0)), corner_pairs(1, 3, 2.95f)));
	}
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(VolumeTest, TheSphereAndPlaneSeparatorsRefuseOtherPairs) {
	SphereVolume sphere(1);
	ConvexPolygonVolume cube(Vector3(1, 1, 1));
	PlaneVolume plane;
	SphereSeparator sphere_separator;
	PlaneSeparator plane_separator;
	RecordingContactHandler handler;
	ReportRecorder recorder;
	sphere_separator.separate(sphere, Matrix4(), cube, Matrix4(), &handler);
	plane_separator.separate(plane, Matrix4(), plane, Matrix4(), &handler);
	plane_separator.separate(sphere, Matrix4(), cube, Matrix4(), &handler);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
											"Condition ' p_A.get_volume_type()!=Volume::SPHERE || p_B.get_volume_type()!=Volume::SPHERE ' failed.",
											"Condition ' !(( p_A.get_volume_type()==Volume::PLANE || p_B.get_volume_type()==Volume::PLANE ) && p_A.get_volume_type()!=p_B.get_volume_type()) ' failed.",
											"Condition ' !(( p_A.get_volume_type()==Volume::PLANE || p_B.get_volume_type()==Volume::PLANE ) && p_A.get_volume_type()!=p_B.get_volume_type()) ' failed.",
									}));
	EXPECT_EQ(handler.calls, 0);
}
