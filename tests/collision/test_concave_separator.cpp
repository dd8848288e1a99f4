// The concave separator: each other volume against mesh triangles, with the
// mesh as the caller's A and as its B, and what it refuses.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "collision/concave_separator.h"
#include "collision/ellipsoid_volume.h"
#include "collision/pill_volume.h"
#include "collision/sphere_volume.h"
#include "tests/collision/collision_test_support.h"
#include "tests/collision/contact_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

// A floor triangle large enough to hold every footprint below, facing up.
Face3 big_floor() {
	// Its corners are (-5, 0, -5), (15, 0, -5) and (-5, 0, 15), so the long edge runs along x + z
	// = 10, well away from footprints around the origin.
	return floor_triangle(Vector3(-5, 0, -5), 20);
}

// The square [0, 2] x [0, 2] on the floor, cut along its diagonal from
// (2, 0, 0) to (0, 0, 2); both halves face up.
std::vector<Face3> floor_square() {
	// The midpoint of the cut is (1, 0, 1); a volume centred over it meets both halves.
	return { Face3(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 0, 2)), Face3(Vector3(2, 0, 0), Vector3(2, 0, 2), Vector3(0, 0, 2)) };
}

} // namespace

TEST_F(VolumeTest, AMeshAgainstAMeshGivesNothing) {
	IRef<TriangleMeshVolume> mesh = mesh_of({ big_floor() });
	ConcaveSeparator separator;
	// An empty list of pairs cannot tell a miss from a refusal. The recorder can: two meshes only
	// 0.01 apart must give no contact and no error report either.
	ReportRecorder recorder;
	EXPECT_TRUE(separates_both_ways(separator, *mesh.ptr(), Matrix4(), *mesh.ptr(), translated(Vector3(0, 0.01f, 0)), {}));
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(VolumeTest, ASphereTouchesMeshTrianglesFromEitherSide) {
	IRef<TriangleMeshVolume> floor = mesh_of({ big_floor() });
	IRef<TriangleMeshVolume> square = mesh_of(floor_square());
	IRef<TriangleMeshVolume> corner = mesh_of({ floor_triangle() });
	// Its distance from the corner at the origin is sqrt(0.22), about 0.47, so a radius of 0.5
	// just reaches it. At (-0.4, 0, -0.4) the distance is about 0.57 and the sphere misses.
	const Vector3 near_corner(-0.3f, 0.2f, -0.3f);
	struct Case {
		const char *name;
		TriangleMeshVolume *mesh;
		Matrix4 mesh_transform;
		Vector3 center;
		std::vector<ContactPair> want; // (point of the triangle, point of the sphere)
	};
	// The wanted sphere point is the centre moved 0.5 towards the triangle. Over a face that is
	// against the normal, even from just behind it: a centre at y = -0.2 gives -0.7, not 0.3.
	// Beside a corner or an edge it is along the line to the nearest point. Over the shared edge
	// the same pair is wanted twice, once for each triangle.
	const Case cases[] = {
		{ "resting inside a triangle: the foot and the lowest point", floor.ptr(), Matrix4(), Vector3(0, 0.4f, 0), { { Vector3(0, 0, 0), Vector3(0, -0.1f, 0) } } },
		{ "over a shared edge: each triangle reports it", square.ptr(), Matrix4(), Vector3(1, 0.3f, 1),
				{ { Vector3(1, 0, 1), Vector3(1, -0.2f, 1) }, { Vector3(1, 0, 1), Vector3(1, -0.2f, 1) } } },
		{ "centre a little behind the triangle", floor.ptr(), Matrix4(), Vector3(0, -0.2f, 0), { { Vector3(0, 0, 0), Vector3(0, -0.7f, 0) } } },
		{ "near a corner, the foot outside: the corner", corner.ptr(), Matrix4(), near_corner,
				{ { Vector3(0, 0, 0), near_corner - near_corner.get_normalized() * 0.5f } } },
		{ "beside an edge: the nearest point of the edge", corner.ptr(), Matrix4(), Vector3(0.5f, 0.3f, -0.3f),
				{ { Vector3(0.5f, 0, 0), Vector3(0.5f, 0.3f, -0.3f) - Vector3(0, 0.3f, -0.3f).get_normalized() * 0.5f } } },
		{ "above, out of reach", floor.ptr(), Matrix4(), Vector3(0, 0.6f, 0), {} },
		{ "beside the corner, out of reach", corner.ptr(), Matrix4(), Vector3(-0.4f, 0, -0.4f), {} },
		{ "the mesh placed", floor.ptr(), translated(Vector3(0, 1, 0)), Vector3(0, 1.4f, 0), { { Vector3(0, 1, 0), Vector3(0, 0.9f, 0) } } },
	};
	ConcaveSeparator separator;
	SphereVolume sphere(0.5f);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		// The pairs in want have the mesh point first; the helper swaps them for the run with the
		// sphere as A.
		EXPECT_TRUE(separates_both_ways(separator, *c.mesh, c.mesh_transform, sphere, translated(c.center), c.want));
		EXPECT_TRUE(recorder.messages().empty());
	}
}

// A triangle without area has the zero normal: the foot of any centre would
// count as inside it.
TEST_F(VolumeTest, ASphereBesideATriangleWithoutAreaTouchesNothing) {
	// Three points on one line, so the cross product of the edges is zero.
	IRef<TriangleMeshVolume> sliver = mesh_of({ Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)) });
	// Asserted, not expected: the rest of the test means nothing unless the mesh hands out this
	// triangle with a zero normal.
	ASSERT_EQ(sliver->get_triangle(0).normal, Vector3());
	ConcaveSeparator separator;
	SphereVolume sphere(0.5f);
	ReportRecorder recorder;
	// The centre is sqrt(0.13), about 0.36, from the line and so within the radius of 0.5. The
	// empty result therefore comes from the missing area and not from the distance.
	EXPECT_TRUE(separates_both_ways(separator, *sliver.ptr(), Matrix4(), sphere, translated(Vector3(0.5f, 0.3f, 0.2f)), {}));
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(VolumeTest, ACubeIsPushedOnlyFromTheFrontOfATriangle) {
	IRef<TriangleMeshVolume> floor = mesh_of({ big_floor() });
	// The numbers are half extents: with its centre at y = 0.9 the cube's bottom is at -0.1, and
	// at 1.1 it hovers 0.1 above the floor.
	ConvexPolygonVolume cube(Vector3(1, 1, 1));
	struct Case {
		const char *name;
		Vector3 center;
		std::vector<ContactPair> want;
	};
	// In the last case the cube spans y from -1.2 to 0.8 and still crosses the floor, yet nothing
	// is wanted because its centre is behind the plane. The sphere test wants a contact from a
	// centre at the same height.
	const Case cases[] = {
		{ "hovering", Vector3(0, 1.1f, 0), {} },
		{ "sunk 0.1: the corners of its footprint", Vector3(0, 0.9f, 0),
				{ { Vector3(-1, 0, -1), Vector3(-1, -0.1f, -1) }, { Vector3(1, 0, -1), Vector3(1, -0.1f, -1) }, { Vector3(1, 0, 1), Vector3(1, -0.1f, 1) },
						{ Vector3(-1, 0, 1), Vector3(-1, -0.1f, 1) } } },
		{ "its centre below the plane", Vector3(0, -0.2f, 0), {} },
	};
	ConcaveSeparator separator;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		EXPECT_TRUE(separates_both_ways(separator, *floor.ptr(), Matrix4(), cube, translated(c.center), c.want));
		EXPECT_TRUE(recorder.messages().empty());
	}
}

TEST_F(VolumeTest, APillLyingOnTwoTrianglesTouchesEach) {
	// Its axis along x, from (-1, 0.4, 0) to (1, 0.4, 0), radius 0.5: sunk
	// 0.1 into the floor, over both halves of a square cut along a diagonal.
	PillVolume pill(2, 0.5f);
	// The pill's own axis is Y, so the quarter turn lays it along x. The lowest line is then at y
	// = 0.4 - 0.5 = -0.1, the depth in the wanted pairs.
	const Matrix4 lying = turned_z(Vector3(0, 0.4f, 0));
	// The two halves meet along x + z = 0, which crosses under the pill at x = 0. Each half
	// therefore gets the part of the pill on its own side.
	const Face3 left(Vector3(-5, 0, -5), Vector3(5, 0, -5), Vector3(-5, 0, 5));
	const Face3 right(Vector3(5, 0, -5), Vector3(5, 0, 5), Vector3(-5, 0, 5));
	// Above the pill's middle: its plane is behind the pill.
	const Face3 above(Vector3(-5, 0.5f, -5), Vector3(5, 0.5f, -5), Vector3(-5, 0.5f, 5));
	// The ends of the stretch over each half: x from -1 to 0 on the left and from 0 to 1 on the
	// right.
	const std::vector<ContactPair> from_left = { { Vector3(-1, 0, 0), Vector3(-1, -0.1f, 0) }, { Vector3(0, 0, 0), Vector3(0, -0.1f, 0) } };
	const std::vector<ContactPair> from_right = { { Vector3(0, 0, 0), Vector3(0, -0.1f, 0) }, { Vector3(1, 0, 0), Vector3(1, -0.1f, 0) } };
	// The point at x = 0 stays in the list twice, since each half reports it for itself.
	std::vector<ContactPair> from_both = from_left;
	from_both.insert(from_both.end(), from_right.begin(), from_right.end());

	struct Case {
		const char *name;
		std::vector<Face3> faces;
		std::vector<ContactPair> want;
	};
	// The plane of the triangle called above is at y = 0.5, over the pill's middle at 0.4. It is
	// listed between the two halves to show that a triangle giving nothing does not end the walk
	// over the others.
	const Case cases[] = {
		{ "the left half", { left }, from_left },
		{ "the right half", { right }, from_right },
		{ "both halves", { left, right }, from_both },
		{ "both halves and one behind its middle", { left, above, right }, from_both },
		{ "only the one behind its middle", { above }, {} },
	};
	ConcaveSeparator separator;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Built anew for each case and held here, because the separator is given a plain reference
		// to the mesh.
		IRef<TriangleMeshVolume> mesh = mesh_of(c.faces);
		ReportRecorder recorder;
		EXPECT_TRUE(separates_both_ways(separator, *mesh.ptr(), Matrix4(), pill, lying, c.want));
		EXPECT_TRUE(recorder.messages().empty());
	}
}

// Any other volume meets each triangle through the general separator, the
// triangle at the identity.
TEST_F(VolumeTest, AnEllipsoidMeetsTheTrianglesThroughTheGeneralTest) {
	IRef<TriangleMeshVolume> floor = mesh_of({ big_floor() });
	// With a radius of 1 the lowest point is at y = -0.1 for a centre at 0.9, and 0.1 clear of the
	// floor for one at 1.1.
	EllipsoidVolume ball; // (1, 1, 1)
	ConcaveSeparator separator;
	ReportRecorder recorder;
	EXPECT_TRUE(separates_both_ways(separator, *floor.ptr(), Matrix4(), ball, translated(Vector3(0, 0.9f, 0)), { { Vector3(0, 0, 0), Vector3(0, -0.1f, 0) } }));
	EXPECT_TRUE(separates_both_ways(separator, *floor.ptr(), Matrix4(), ball, translated(Vector3(0, 1.1f, 0)), {}));
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(VolumeTest, TheConcaveSeparatorRefusesWhatItCannotTake) {
	IRef<TriangleMeshVolume> floor = mesh_of({ big_floor() });
	TriangleMeshVolume unbuilt;
	SphereVolume sphere(0.5f);
	// A real sphere placed here would touch the floor, so the absence of contacts below comes from
	// the refusal and not from the distance.
	const Matrix4 resting = translated(Vector3(0, 0.4f, 0));
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	// Volumes that answer a type code without being of its class.
	StandInVolume fake_sphere(Volume::SPHERE), fake_convex(Volume::CONVEX_POLYGON), fake_pill(Volume::PILL);
	for (StandInVolume *fake : { &fake_sphere, &fake_convex, &fake_pill })
		fake->points = StandInVolume::cube_corners(1);
	// A concave volume with no faces to give.
	StandInVolume faceless(Volume::TRIANGLE_MESH, true);
	faceless.points = StandInVolume::cube_corners(1);

	struct Case {
		const char *name;
		Volume *mesh;
		Volume *other;
		Matrix4 other_transform;
		std::string report;
	};
	// The report quotes the failed condition word for word, so renaming a parameter or rewording
	// that check means changing the text here. An empty report means the case must pass in
	// silence.
	const Case cases[] = {
		{ "no concave volume", &sphere, &sphere, resting, "Condition ' !p_A.is_concave() && !p_B.is_concave() ' failed." },
		{ "a placement that is no number", floor.ptr(), &sphere, translated(Vector3(0, nan, 0)),
				"Condition ' !is_placement_finite(p_A_transform) || !is_placement_finite(p_B_transform) ' failed." },
		{ "a mesh never given triangles", &unbuilt, &sphere, resting, "Condition ' !configured ' failed." },
		{ "a volume claiming to be a sphere", floor.ptr(), &fake_sphere, resting, "Condition ' !sphere ' failed." },
		{ "a volume claiming to be a polyhedron", floor.ptr(), &fake_convex, resting, "Condition ' !convex ' failed." },
		{ "a volume claiming to be a pill", floor.ptr(), &fake_pill, resting, "Condition ' !pill ' failed." },
		{ "a concave volume without faces", &faceless, &sphere, resting, "" },
	};
	ConcaveSeparator separator;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The same report is wanted whichever side the mesh is on, so the checks must not depend
		// on the caller's order.
		for (bool mesh_is_B : { false, true }) {
			// Made inside the loop, so that each order is judged by its own messages.
			ReportRecorder recorder;
			RecordingContactHandler handler;
			if (mesh_is_B)
				separator.separate(*c.other, c.other_transform, *c.mesh, Matrix4(), &handler);
			else
				separator.separate(*c.mesh, Matrix4(), *c.other, c.other_transform, &handler);
			// Stricter than an empty list of pairs: a call with a count of 0 would fail here as
			// well.
			EXPECT_EQ(handler.calls, 0);
			// An empty text stands for no message at all. A vector holding one empty string would
			// not equal the empty list of messages.
			EXPECT_EQ(recorder.messages(), c.report.empty() ? std::vector<std::string>() : std::vector<std::string>{ c.report });
		}
	}

	// With nobody to tell, nothing is computed or reported.
	ReportRecorder recorder;
	// Two spheres are the first refused case above, but without a handler even that report must
	// stay away, so the handler has to be tested before the volumes.
	separator.separate(sphere, Matrix4(), sphere, Matrix4(), nullptr);
	separator.separate(*floor.ptr(), Matrix4(), sphere, resting, nullptr);
	EXPECT_TRUE(recorder.messages().empty());
	// One concave volume is enough, on either side; two spheres have none.
	EXPECT_TRUE(separator.can_separate(*floor.ptr(), sphere));
	EXPECT_TRUE(separator.can_separate(sphere, *floor.ptr()));
	EXPECT_FALSE(separator.can_separate(sphere, sphere));
}

// A handler may separate another pair with the same separator from inside
// add_contact: each call keeps its own volumes and handler, and the outer one
// goes on to its next triangle as it was.
TEST_F(VolumeTest, ASeparationStartedFromAHandlerKeepsToItself) {
	IRef<TriangleMeshVolume> floor = mesh_of({ big_floor() });
	IRef<TriangleMeshVolume> square = mesh_of(floor_square());
	SphereVolume sphere(0.5f);
	ConvexPolygonVolume cube(Vector3(1, 1, 1));
	ConcaveSeparator separator;

	RecordingContactHandler inner;
	RecordingContactHandler outer;
	// Captures by reference, so the separator and both handlers are declared before it and outlive
	// the calls made through it.
	outer.on_contact = [&] {
		// True only in the callback for the first pair. Without this test the second contact would
		// start another inner call and inner would hold eight pairs instead of four.
		if (outer.pairs.size() == 1)
			separator.separate(cube, translated(Vector3(0, 0.9f, 0)), *floor.ptr(), Matrix4(), &inner);
	};
	ReportRecorder recorder;
	// Over the square's diagonal: two triangles, the inner call between them.
	separator.separate(*square.ptr(), Matrix4(), sphere, translated(Vector3(1, 0.3f, 1)), &outer);
	// The second pair is found after the inner call has returned. That call used another volume,
	// another mesh, the opposite order and another handler, so any of these left behind in the
	// separator would show up here.
	EXPECT_TRUE(same_pairs(outer.pairs, { { Vector3(1, 0, 1), Vector3(1, -0.2f, 1) }, { Vector3(1, 0, 1), Vector3(1, -0.2f, 1) } }));
	// The cube is the caller's A in the inner call, so its points at y = -0.1 come first in each
	// pair.
	EXPECT_TRUE(same_pairs(inner.pairs, { { Vector3(-1, -0.1f, -1), Vector3(-1, 0, -1) }, { Vector3(1, -0.1f, -1), Vector3(1, 0, -1) },
												{ Vector3(1, -0.1f, 1), Vector3(1, 0, 1) }, { Vector3(-1, -0.1f, 1), Vector3(-1, 0, 1) } }));
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(VolumeTest, ConcaveSeparationAllocatesNothing) {
	IRef<TriangleMeshVolume> floor = mesh_of(floor_square());
	// Created before the count is taken, so that their own allocations stay out of it. Each
	// reaches 0.5 or more below its centre and so is sunk into the floor at a height of 0.4.
	IRef<Volume> others[] = { pool_new(SphereVolume(0.5f)), pool_new(ConvexPolygonVolume(Vector3(0.5f, 0.5f, 0.5f))), pool_new(PillVolume(1, 0.5f)),
		pool_new(EllipsoidVolume(Vector3(0.5f, 0.5f, 0.5f))) };
	ConcaveSeparator separator;
	RecordingContactHandler handler;
	// Room for the pairs is taken up front, so recording them does not make the vector grow while
	// allocations are being compared.
	handler.pairs.reserve(256);
	// Read last, after the mesh, the volumes and the handler are ready, so that a difference can
	// only come from the separations.
	int before = pool->allocations;
	for (IRef<Volume> &other : others) {
		separator.separate(*floor.ptr(), Matrix4(), *other.ptr(), translated(Vector3(1, 0.4f, 1)), &handler);
		// The other order, and with a rotation too, so the check covers a turned volume and a mesh
		// given as B.
		separator.separate(*other.ptr(), turned_z(Vector3(1, 0.4f, 1)), *floor.ptr(), Matrix4(), &handler);
	}
	EXPECT_EQ(pool->allocations, before);
	// Guards against passing for no reason: if nothing touched, no allocation would prove little.
	// There are eight calls, four volumes in two orders, so this asks for one pair a call on
	// average.
	EXPECT_GE(handler.pairs.size(), 8u);
}
