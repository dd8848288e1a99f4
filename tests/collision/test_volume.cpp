// The Volume interface across the seven volume classes, and the geometry of
// the simple volumes: one table per operation.
#include <gtest/gtest.h>

#include <functional>

#include "collision/ellipsoid_volume.h"
#include "collision/pill_volume.h"
#include "collision/plane_volume.h"
#include "collision/sphere_volume.h"
#include "collision/triangle_volume.h"
#include "tests/collision/collision_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

// A row stores a maker instead of a volume, so nothing is allocated while the table is built; the
// loop makes the row's volume and hands it straight to an IRef.
typedef std::function<Volume *()> MakeVolume;

// Returns a raw pointer with no owner yet, so the caller has to put it in an IRef at once, as the
// loops and the volumes array below do.
TriangleVolume *make_triangle() {
	// Its plane's normal is (0, -1, 0): the corners run clockwise seen from below.
	TriangleVolume *triangle = pool_new(TriangleVolume);
	triangle->set_face(Face3(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0)));
	return triangle;
}

// Counts how often a volume calls back with a face. The face and normal are ignored, since the
// table compares only the number of calls.
struct FaceCounter : public SignalTarget {
	int calls = 0;
	void on_face(const Face3 &p_face, const Vector3 &p_normal) { calls++; }
};

} // namespace

TEST_F(VolumeTest, EveryClassAnswersTheInterfaceForItsKind) {
	struct Case {
		const char *name;
		MakeVolume make;
		int type;
		// True for the box and the cube mesh: y = z = 0.5 lies within their faces, so the segment
		// enters at x = -1. The default plane and the triangle both lie in y = 0, half a unit
		// below the segment and parallel to it, so they are missed.
		bool segment_enters; // of (-5, 0.5, 0.5) to (5, 0.5, 0.5)
		// A solid box gives m / 12 times the sum of the squares of the other two sides: the cube
		// of side 2 has 2 / 12 * (4 + 4) = 1.3333. The pill's x is 2 / 12 * (3.4^2 + 1.4^2) =
		// 2.2533 and its y is 2 / 12 * (1.4^2 + 1.4^2) = 0.6533. The sphere gives 2 / 5 * 2 * 1^2
		// = 0.8.
		Vector3 inertia; // for mass 2
		bool concave = false;
		int faces = 0; // handed to the face callback for a box around everything
	};
	const Case cases[] = {
		{ "SphereVolume", [] { return pool_new(SphereVolume(1)); }, Volume::SPHERE, false, Vector3(0.8f, 0.8f, 0.8f) },
		{ "ConvexPolygonVolume", [] { return pool_new(ConvexPolygonVolume(Vector3(1, 1, 1))); }, Volume::CONVEX_POLYGON, true, Vector3(1.3333328f, 1.3333328f, 1.3333328f) },
		{ "PlaneVolume", [] { return pool_new(PlaneVolume); }, Volume::PLANE, false, Vector3(1e8f, 1e8f, 1e8f) },
		{ "TriangleVolume", [] { return make_triangle(); }, Volume::TRIANGLE, false, Vector3(1, 1, 1) },
		// The margin box (1.4, 3.4, 1.4) as a solid box.
		{ "PillVolume", [] { return pool_new(PillVolume(2, 0.5f)); }, Volume::PILL, false, Vector3(2.2533324f, 0.6533331f, 2.2533324f) },
		{ "EllipsoidVolume", [] { return pool_new(EllipsoidVolume(Vector3(1, 2, 3))); }, Volume::ELLIPSOID, false, Vector3(0.8f, 3.2f, 7.2f) },
		// The twelve triangles of the cube (+-1)^3; its box as a solid box.
		{ "TriangleMeshVolume", [] { return pool_new(TriangleMeshVolume(cube_faces())); }, Volume::TRIANGLE_MESH, true, Vector3(1.3333328f, 1.3333328f, 1.3333328f), true, 12 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		IRef<Volume> volume = c.make();
		ASSERT_FALSE(volume.is_null());
		// In this table the name is also the expected value, so a row must carry the exact class
		// name and not a free description as in the later tables.
		EXPECT_EQ(utf8_of(volume->get_type()), c.name);
		EXPECT_TRUE(volume->is_type("Volume"));
		EXPECT_TRUE(volume->is_type("IAPI"));
		EXPECT_EQ(volume->get_volume_type(), c.type);
		EXPECT_EQ(volume->is_concave(), c.concave);

		Vector3 point(7, 7, 7), normal(7, 7, 7);
		EXPECT_EQ(volume->intersect_segment(Matrix4(), Vector3(-5, 0.5f, 0.5f), Vector3(5, 0.5f, 0.5f), point, normal), c.segment_enters);

		Vector3 inertia = volume->get_local_inertia(2);
		// The tolerance is relative above 1 and absolute below. The plane's 1e8 gets a slack of
		// 1000, while 0.8 keeps 1e-5; neighbouring floats near 1e8 are 8 apart, so a fixed 1e-5
		// would demand exact equality there.
		EXPECT_NEAR(inertia.x, c.inertia.x, 1e-5f * std::max(1.0f, c.inertia.x));
		EXPECT_NEAR(inertia.y, c.inertia.y, 1e-5f * std::max(1.0f, c.inertia.y));
		EXPECT_NEAR(inertia.z, c.inertia.z, 1e-5f * std::max(1.0f, c.inertia.z));

		// Only concave volumes hand out faces.
		FaceCounter counter;
		// The box runs from -10 to 10 on the three axes and so holds the whole cube, which must
		// report all 12 triangles. The convex polygon has faces too, but it is not concave and
		// must report none.
		volume->intersect_AABB_with_faces(Matrix4(), Rect3(Vector3(-10, -10, -10), Vector3(20, 20, 20)),
				Method2<const Face3 &, const Vector3 &>(&counter, &FaceCounter::on_face));
		EXPECT_EQ(counter.calls, c.faces);
	}
}

// Supports are the points farthest along the axis, given in world space after the transform. The
// sphere of radius 2 at x = 1 answers 1 + 2 = 3. The turned and moved pill has its long axis along
// x, so its tip is at 2 / 2 + 0.5 = 1.5, with z = 3 from the move.
TEST_F(VolumeTest, SupportFeatures) {
	struct Case {
		const char *name;
		MakeVolume make;
		Matrix4 transform;
		Vector3 axis;
		// The room the caller offers, which can change the answer: the same pill and axis give
		// both ends of the side segment for 2 but a single point for 1.
		int max;
		std::vector<Vector3> want;
	};
	const Case cases[] = {
		{ "sphere r 2 at (1, 0, 0)", [] { return pool_new(SphereVolume(2)); }, translated(Vector3(1, 0, 0)), Vector3(1, 0, 0), 32, { Vector3(3, 0, 0) } },
		{ "plane: no feature", [] { return pool_new(PlaneVolume); }, turned_z(Vector3(3, 4, 5)), Vector3(0, 1, 0), 32, {} },
		{ "ellipsoid (2, 1, 1)", [] { return pool_new(EllipsoidVolume(Vector3(2, 1, 1))); }, Matrix4(), Vector3(1, 0, 0), 32, { Vector3(2, 0, 0) } },
		{ "ellipsoid turned: the axis goes into local space", [] { return pool_new(EllipsoidVolume(Vector3(2, 1, 1))); }, turned_z(), Vector3(0, 1, 0), 32, { Vector3(0, 2, 0) } },
		{ "pill along its axis", [] { return pool_new(PillVolume(2, 0.5f)); }, Matrix4(), Vector3(0, 1, 0), 32, { Vector3(0, 1.5f, 0) } },
		{ "pill across: the side segment", [] { return pool_new(PillVolume(2, 0.5f)); }, Matrix4(), Vector3(1, 0, 0), 2, { Vector3(0.5f, 1, 0), Vector3(0.5f, -1, 0) } },
		{ "pill across with room for one: the lower cap", [] { return pool_new(PillVolume(2, 0.5f)); }, Matrix4(), Vector3(1, 0, 0), 1, { Vector3(0.5f, -1, 0) } },
		{ "pill turned and moved", [] { return pool_new(PillVolume(2, 0.5f)); }, turned_z(Vector3(0, 0, 3)), Vector3(1, 0, 0), 32, { Vector3(1.5f, 0, 3) } },
		{ "triangle facing the axis: the whole face", [] { return make_triangle(); }, Matrix4(), Vector3(0, -1, 0), 32, { Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0) } },
		{ "triangle: its farthest corner", [] { return make_triangle(); }, translated(Vector3(5, 0, 0)), Vector3(1, 0, 0), 32, { Vector3(6, 0, 0) } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		IRef<Volume> volume = c.make();
		EXPECT_TRUE(same_points(support_of(*volume.ptr(), c.axis, c.transform, c.max), c.want));
	}
}

TEST_F(VolumeTest, ProjectedRanges) {
	struct Case {
		const char *name;
		MakeVolume make;
		Matrix4 transform;
		Vector3 axis;
		// The expected interval along the axis. The moved triangle has corners at x = 0 and 1, so
		// it covers 5 to 6. The pill reaches half its height plus its radius, 1 + 0.5 = 1.5,
		// either way, even though the axis has length 2.
		real_t min, max;
	};
	const Case cases[] = {
		{ "sphere r 2 at (1, 0, 0)", [] { return pool_new(SphereVolume(2)); }, translated(Vector3(1, 0, 0)), Vector3(1, 0, 0), -1, 3 },
		{ "plane: always [0, 0]", [] { return pool_new(PlaneVolume); }, turned_z(Vector3(3, 4, 5)), Vector3(0, 1, 0), 0, 0 },
		{ "ellipsoid (2, 1, 1)", [] { return pool_new(EllipsoidVolume(Vector3(2, 1, 1))); }, Matrix4(), Vector3(1, 0, 0), -2, 2 },
		// In units of the axis: the ellipsoid does not normalize it...
		{ "ellipsoid, axis of length 2", [] { return pool_new(EllipsoidVolume(Vector3(2, 1, 1))); }, Matrix4(), Vector3(2, 0, 0), -4, 4 },
		// ...but the pill measures along the normalized axis.
		{ "pill, axis of length 2", [] { return pool_new(PillVolume(2, 0.5f)); }, Matrix4(), Vector3(0, 2, 0), -1.5f, 1.5f },
		{ "triangle moved by (5, 0, 0)", [] { return make_triangle(); }, translated(Vector3(5, 0, 0)), Vector3(1, 0, 0), 5, 6 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		IRef<Volume> volume = c.make();
		// Both start at a value that no row expects, so a volume that leaves them unwritten fails.
		// This matters for the plane, which has to write 0 and not merely skip the call.
		real_t min = 99, max = 99;
		volume->project_range(c.axis, c.transform, min, max);
		EXPECT_NEAR(min, c.min, 1e-5f);
		EXPECT_NEAR(max, c.max, 1e-5f);
	}
}

TEST_F(VolumeTest, BoundingBoxesAndCentres) {
	struct Case {
		const char *name;
		MakeVolume make;
		Matrix4 transform;
		// Position and size, not two corners: the sphere of radius 2 at x = 1 starts at 1 - 2 = -1
		// and is 4 wide. The pill's margin adds 0.2 to each side, so its half extents are 0.7 and
		// 1.7 where the bare shape has 0.5 and 1.5.
		Rect3 box;
		Vector3 center;
	};
	const Rect3 world(Vector3(-1e10f, -1e10f, -1e10f), Vector3(2e10f, 2e10f, 2e10f));
	const Case cases[] = {
		{ "sphere r 2 at (1, 0, 0)", [] { return pool_new(SphereVolume(2)); }, translated(Vector3(1, 0, 0)), Rect3(Vector3(-1, -2, -2), Vector3(4, 4, 4)), Vector3(1, 0, 0) },
		{ "plane: the whole world wherever it is", [] { return pool_new(PlaneVolume); }, turned_z(Vector3(3, 4, 5)), world, Vector3(3, 4, 5) },
		{ "ellipsoid turned", [] { return pool_new(EllipsoidVolume(Vector3(2, 1, 1))); }, turned_z(), Rect3(Vector3(-1, -2, -1), Vector3(2, 4, 2)), Vector3() },
		{ "pill with its margin", [] { return pool_new(PillVolume(2, 0.5f)); }, Matrix4(), Rect3(Vector3(-0.7f, -1.7f, -0.7f), Vector3(1.4f, 3.4f, 1.4f)), Vector3() },
		{ "triangle at the identity", [] { return make_triangle(); }, Matrix4(), Rect3(Vector3(0, 0, 0), Vector3(1, 0, 1)), Vector3(1.0f / 3, 0, 1.0f / 3) },
		// The box stays in local space; the centre does not.
		{ "triangle moved by (5, 0, 0)", [] { return make_triangle(); }, translated(Vector3(5, 0, 0)), Rect3(Vector3(0, 0, 0), Vector3(1, 0, 1)), Vector3(5 + 1.0f / 3, 0, 1.0f / 3) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		IRef<Volume> volume = c.make();
		Rect3 box = volume->compute_AABB(c.transform);
		// The plane's box is compared exactly, since neighbouring floats near 1e10 are about 1000
		// apart and a small tolerance would mean nothing there.
		if (c.box == world) {
			EXPECT_EQ(box, world);
		} else {
			EXPECT_TRUE(near(box.pos, c.box.pos));
			EXPECT_TRUE(near(box.size, c.box.size));
		}
		EXPECT_TRUE(near(volume->get_center(c.transform), c.center));
	}
}

// A caller with no room gets nothing written, points nor count.
TEST_F(VolumeTest, ASupportRequestWithoutRoomWritesNothing) {
	struct Case {
		const char *name;
		MakeVolume make;
		int max;
		// Empty where the class turns the request down silently. The pill reports different
		// conditions for 0 and -1, so the rows keep the two apart.
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		{ "sphere, 0", [] { return pool_new(SphereVolume(1)); }, 0, { "Condition ' p_max<1 ' failed." } },
		{ "sphere, -1", [] { return pool_new(SphereVolume(1)); }, -1, { "Condition ' p_max<1 ' failed." } },
		{ "ellipsoid, 0", [] { return pool_new(EllipsoidVolume(Vector3(1, 2, 3))); }, 0, { "Condition ' p_max<1 ' failed." } },
		{ "ellipsoid, -1", [] { return pool_new(EllipsoidVolume(Vector3(1, 2, 3))); }, -1, { "Condition ' p_max<1 ' failed." } },
		{ "pill, 0", [] { return pool_new(PillVolume(2, 0.5f)); }, 0, { "Condition ' p_max==0 ' failed." } },
		{ "pill, -1", [] { return pool_new(PillVolume(2, 0.5f)); }, -1, { "Condition ' p_max<1 ' failed." } },
		{ "triangle, 0", [] { return make_triangle(); }, 0, {} },
		{ "convex, 0", [] { return pool_new(ConvexPolygonVolume(Vector3(1, 1, 1))); }, 0, {} },
		{ "convex, -1", [] { return pool_new(ConvexPolygonVolume(Vector3(1, 1, 1))); }, -1, {} },
		{ "mesh, 0", [] { return pool_new(TriangleMeshVolume(cube_faces())); }, 0, { "Condition ' p_max<1 ' failed." } },
		{ "mesh, -1", [] { return pool_new(TriangleMeshVolume(cube_faces())); }, -1, { "Condition ' p_max<1 ' failed." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		IRef<Volume> volume = c.make();
		// The call receives points + 1, so a write at index 0 or at index -1 lands in one of the
		// two marked slots and is seen.
		Vector3 points[2] = { Vector3(7, 7, 7), Vector3(7, 7, 7) };
		// No real count is negative, so this also catches a volume that writes a count of 0
		// without storing a point.
		int count = -7;
		// Recording starts after the volume is made, so only what get_support reports is compared.
		ReportRecorder recorder;
		volume->get_support(Vector3(1, 0, 0), Matrix4(), points + 1, &count, c.max);
		EXPECT_EQ(recorder.messages(), c.reports);
		EXPECT_EQ(count, -7);
		EXPECT_EQ(points[0], Vector3(7, 7, 7));
		EXPECT_EQ(points[1], Vector3(7, 7, 7));
	}
}

// The physics step asks these for every candidate axis of every pair.
TEST_F(VolumeTest, QueriesAllocateNothing) {
	IRef<Volume> volumes[] = { pool_new(SphereVolume(1)), pool_new(PlaneVolume), pool_new(EllipsoidVolume(Vector3(1, 2, 3))), pool_new(PillVolume(2, 0.5f)),
		make_triangle(), pool_new(ConvexPolygonVolume(Vector3(1, 2, 3))), pool_new(TriangleMeshVolume(cube_faces())) };
	// Two coordinate axes, which can meet whole faces and sides, and a slanted one that is still
	// of unit length: 0.36 + 0.64 = 1.
	const Vector3 axes[] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.6f, 0.8f, 0) };
	// Read after the volumes exist, because making them uses the pool; from here on the number
	// must not move.
	int before = pool->allocations;
	for (IRef<Volume> &volume : volumes) {
		for (const Vector3 &axis : axes) {
			Vector3 points[Volume::MAX_SUPPORTS];
			int count;
			real_t min, max;
			volume->get_support(axis, turned_z(Vector3(1, 2, 3)), points, &count, Volume::MAX_SUPPORTS);
			volume->project_range(axis, turned_z(Vector3(1, 2, 3)), min, max);
			volume->compute_AABB(turned_z());
			volume->get_center(turned_z());
		}
	}
	EXPECT_EQ(pool->allocations, before);
}
