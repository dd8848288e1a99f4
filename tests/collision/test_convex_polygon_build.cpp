// Building convex volumes from planes, triangle sets, half widths and prism
// parameters, and the convex and closed tests on triangle sets.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/collision/collision_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

// Bit 4 of i picks the sign of x, bit 2 that of y and bit 1 that of z: i = 5 gives (+x, -y, +z).
// For positive half widths the points come out already ordered by x, then y, then z.
std::vector<Vector3> corners(const Vector3 &p_half) {
	std::vector<Vector3> points;
	for (int i = 0; i < 8; i++)
		points.push_back(Vector3(i & 4 ? p_half.x : -p_half.x, i & 2 ? p_half.y : -p_half.y, i & 1 ? p_half.z : -p_half.z));
	return points;
}

// Every face of a built volume lists its vertices clockwise seen from
// outside: the plane computed from its fan points away from the volume, and
// no vertex of the volume lies over it.
void expect_faces_outward(ConvexPolygonVolume &p_volume) {
	Vector3 center; // the mean of the vertices lies inside, as the box centre need not
	for (int v = 0; v < p_volume.get_vertex_count(); v++)
		center += p_volume.get_vertex(v);
	// Divides by the vertex count, so the volume must have been built: the callers assert
	// is_valid() before they come here.
	center /= real_t(p_volume.get_vertex_count());
	for (int f = 0; f < p_volume.get_face_count(); f++) {
		SCOPED_TRACE(f);
		Plane plane = p_volume.get_face_plane(f);
		Vector3 face_center;
		int count = p_volume.get_face_index_count(f);
		ASSERT_GE(count, 3);
		for (int k = 0; k < count; k++)
			face_center += p_volume.get_vertex(p_volume.get_face_index(f, k));
		face_center /= real_t(count);
		// A positive dot product puts the normal on the side away from the centre. A face wound
		// the other way would give a negative one.
		EXPECT_GT(plane.normal.dot(face_center - center), 0);
		EXPECT_NEAR(plane.normal.length(), 1, 1e-4f);
		// This is the convexity check: for each face, the vertices lie on or under its plane, with
		// 1e-4 allowed for rounding.
		for (int v = 0; v < p_volume.get_vertex_count(); v++)
			EXPECT_LE(plane.distance_to_point(p_volume.get_vertex(v)), 1e-4f) << text_of(p_volume.get_vertex(v));
	}
}

::testing::AssertionResult same_vertex_set(ConvexPolygonVolume &p_volume, std::vector<Vector3> p_want) {
	// Puts the wanted points in order by x, then y, then z, which has to stay the order
	// sorted_vertices uses for the two lists to line up.
	std::sort(p_want.begin(), p_want.end(), [](const Vector3 &a, const Vector3 &b) {
		return a.x != b.x ? a.x < b.x : (a.y != b.y ? a.y < b.y : a.z < b.z);
	});
	return same_points(sorted_vertices(p_volume), p_want);
}

} // namespace

TEST_F(VolumeTest, TheBoxOfHalfWidths) {
	ReportRecorder recorder;
	ConvexPolygonVolume box(Vector3(1, 2, 3));
	EXPECT_EQ(recorder.count(), 0u);
	ASSERT_TRUE(box.is_valid());
	EXPECT_EQ(box.get_vertex_count(), 8);
	EXPECT_EQ(box.get_face_count(), 6);
	EXPECT_EQ(box.get_edge_count(), 12);
	EXPECT_TRUE(same_vertex_set(box, corners(Vector3(1, 2, 3))));
	for (int f = 0; f < 6; f++)
		EXPECT_EQ(box.get_face_index_count(f), 4);
	Rect3 aabb = box.compute_AABB(Matrix4());
	EXPECT_TRUE(near(aabb.pos, Vector3(-1, -2, -3)));
	EXPECT_TRUE(near(aabb.size, Vector3(2, 4, 6)));
	expect_faces_outward(box);

	// Each edge joins two vertices that differ along one axis only.
	for (int e = 0; e < box.get_edge_count(); e++) {
		Vector3 d = box.get_vertex(box.get_edge_v1(e)) - box.get_vertex(box.get_edge_v2(e));
		// Counts the axes on which the two ends differ at all. The test is exact, so even a
		// rounding difference along a second axis would make it 2.
		EXPECT_EQ((d.x != 0) + (d.y != 0) + (d.z != 0), 1) << e;
	}
}

TEST_F(VolumeTest, Prisms) {
	// Whole numbers, floats and doubles all build the prism.
	ConvexPolygonVolume ints(4, 1, 1);
	ConvexPolygonVolume floats(4, 1.0f, 1.0f);
	ConvexPolygonVolume doubles(4, 1.0, 1.0);
	// The size arguments reach from the centre to the flat faces, not to the corners: with 4 sides
	// and 1, 1 the prism is the cube of half width 1.
	for (ConvexPolygonVolume *prism : { &ints, &floats, &doubles }) {
		ASSERT_TRUE(prism->is_valid());
		EXPECT_EQ(prism->get_face_count(), 6);
		EXPECT_EQ(prism->get_edge_count(), 12);
		EXPECT_TRUE(same_vertex_set(*prism, corners(Vector3(1, 1, 1))));
		expect_faces_outward(*prism);
	}

	ConvexPolygonVolume hexagonal(6, 1, 2);
	ASSERT_TRUE(hexagonal.is_valid());
	// A prism of n sides has 2n vertices, n + 2 faces and 3n edges: for 6 sides, 12, 8 and 18.
	EXPECT_EQ(hexagonal.get_vertex_count(), 12);
	EXPECT_EQ(hexagonal.get_face_count(), 8);
	EXPECT_EQ(hexagonal.get_edge_count(), 18);
	expect_faces_outward(hexagonal);

	ReportRecorder recorder;
	ConvexPolygonVolume none(0, 1, 1);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "prism refused: 0 sides, at least 3" });
	EXPECT_FALSE(none.is_valid());
	EXPECT_EQ(none.get_vertex_count(), 0);
}

TEST_F(VolumeTest, TheLatitudeLongitudeConstructorBuildsNothing) {
	ReportRecorder recorder;
	ConvexPolygonVolume volume(ConvexPolygonVolume::LatLonTag(), 8, 8, 1);
	// Both 8s are within the accepted range, so there is no report, and still nothing is built.
	// Other tests use this constructor to get an empty volume.
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_FALSE(volume.is_valid());
	EXPECT_EQ(volume.get_vertex_count() + volume.get_face_count() + volume.get_edge_count(), 0);
}

TEST_F(VolumeTest, PlanesThatBoundNothingBuildNothing) {
	// Two half-spaces that exclude each other.
	const Plane apart[] = { Plane(Vector3(0, 1, 0), -1), Plane(Vector3(0, -1, 0), -1), Plane(Vector3(1, 0, 0), 1), Plane(Vector3(-1, 0, 0), 1),
		Plane(Vector3(0, 0, 1), 1), Plane(Vector3(0, 0, -1), 1) };
	// A plane keeps the points whose dot product with its normal is at most d. The first two
	// therefore ask for y <= -1 and y >= 1, and each point where three of the planes meet fails
	// one of them.
	ReportRecorder recorder;
	ConvexPolygonVolume volume(apart, 6);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' valid_vertices.size()==0 ' failed." });
	EXPECT_FALSE(volume.is_valid());

	// A redundant plane touches no vertex and makes no face.
	const Plane with_spare[] = { Plane(Vector3(0, 1, 0), 1), Plane(Vector3(0, 1, 0), 5), Plane(Vector3(0, -1, 0), 1), Plane(Vector3(1, 0, 0), 1),
		Plane(Vector3(-1, 0, 0), 1), Plane(Vector3(0, 0, 1), 1), Plane(Vector3(0, 0, -1), 1) };
	ConvexPolygonVolume cube(with_spare, 7);
	EXPECT_TRUE(cube.is_valid());
	// Seven planes go in and six faces come out. The spare one asks for y <= 5, and where it meets
	// the sides, as at (1, 5, 1), the points lie over the plane y = 1 and are dropped.
	EXPECT_EQ(cube.get_face_count(), 6);
	EXPECT_TRUE(same_vertex_set(cube, corners(Vector3(1, 1, 1))));
}

TEST_F(VolumeTest, TriangleSets) {
	struct Case {
		const char *name;
		DVector<Face3> faces;
		bool convex;
		// The text shows the path taken. A convex and closed set prints one line and does not go
		// on to collect its points; a convex set that is not closed is built from its unique
		// points; the counter-clockwise cube fails the convex test first, so its output has no
		// line about being closed.
		std::string output; // on the standard output while building
		std::vector<std::string> reports;
		int face_count; // 0: nothing is built
		// The values fit adding half a grid step and cutting toward 0: 1.00016 becomes 10001.6 +
		// 0.5, cut to 10002 steps, so 1.0002, while -0.99984 becomes -9998.4 + 0.5 = -9997.9, cut
		// to -9997 steps, so -0.9997. In the same way -1 ends at -0.9999.
		Vector3 low, high; // the built volume's box
	};
	const Face3 square[] = { Face3(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1)), Face3(Vector3(0, 0, 0), Vector3(1, 0, 1), Vector3(1, 0, 0)) };
	// Four points make four triples. In a flat set each triple's plane has no point over or under
	// it, so each is skipped with this report, and with no plane left the build ends in a fifth.
	const std::string flat_triple = "Condition ' over==0 && under==0 ' failed. Continuing..:";
	// Coordinates snap to the 0.0001 grid, and a negative one moves toward 0.
	const Case cases[] = {
		{ "closed clockwise cube", cube_faces(), true, "closed\n", {}, 6, Vector3(-0.9999f, -0.9999f, -0.9999f), Vector3(1, 1, 1) },
		{ "cube with a triangle missing", cube_faces(true, 5), true, "match is 0, not closed\nfound 8 unique vertices\n", {}, 6, Vector3(-0.9999f, -0.9999f, -0.9999f), Vector3(1, 1, 1) },
		{ "cube off the grid", cube_faces(true, -1, Vector3(0.00016f, 0.00004f, 0.00006f)), true, "closed\n", {}, 6, Vector3(-0.9997f, -0.9999f, -0.9998f), Vector3(1.0002f, 1, 1.0001f) },
		// Seen from outside these run the other way: every face has the
		// whole cube over its plane.
		{ "counter-clockwise cube", cube_faces(false), false, "found 8 unique vertices\n", {}, 6, Vector3(-0.9999f, -0.9999f, -0.9999f), Vector3(1, 1, 1) },
		{ "flat square", face_set({ square[0], square[1] }), true, "match is 0, not closed\nfound 4 unique vertices\n",
				{ flat_triple, flat_triple, flat_triple, flat_triple, "Condition ' valid_planes.size()==0 ' failed." }, 0, Vector3(), Vector3() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(ConvexPolygonVolume::is_geometry_convex(c.faces), c.convex);

		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		ConvexPolygonVolume volume(c.faces);
		EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
		EXPECT_EQ(recorder.messages(), c.reports);
		if (c.face_count == 0) {
			EXPECT_FALSE(volume.is_valid());
			EXPECT_EQ(volume.get_vertex_count() + volume.get_face_count() + volume.get_edge_count(), 0);
			continue;
		}
		ASSERT_TRUE(volume.is_valid());
		EXPECT_EQ(volume.get_face_count(), c.face_count);
		EXPECT_EQ(volume.get_edge_count(), 12);
		EXPECT_EQ(volume.get_vertex_count(), 8);
		Rect3 box = volume.compute_AABB(Matrix4());
		EXPECT_TRUE(near(box.pos, c.low));
		EXPECT_TRUE(near(box.pos + box.size, c.high));
		expect_faces_outward(volume);
	}
}

TEST_F(VolumeTest, ClosedMeansEveryEdgeHasOneReversedTwin) {
	struct Case {
		const char *name;
		DVector<Face3> faces;
		bool closed;
		// One line even though a missing triangle leaves three edges without a twin: the search
		// ends at the first edge that does not match exactly once.
		std::string output;
	};
	DVector<Face3> doubled = cube_faces();
	// The edges of this triangle now occur twice, so a neighbour looking for its reversed twin
	// finds two: match is 2.
	doubled.push_back(doubled.get(0));
	const Case cases[] = {
		{ "closed cube", cube_faces(), true, "closed\n" },
		{ "a triangle missing", cube_faces(true, 0), false, "match is 0, not closed\n" },
		{ "a triangle twice", doubled, false, "match is 2, not closed\n" },
		// Twins are matched by exact coordinates.
		{ "one corner nudged", [] {
			DVector<Face3> faces = cube_faces();
			Face3 f = faces.get(0);
			// Floats near 1 are about 1.2e-7 apart, so 1e-6 survives the addition, yet it is far
			// less than the 0.0001 grid that building snaps to.
			f.vertex[0].x += 1e-6f;
			faces.set(0, f);
			return faces;
		}(), false, "match is 0, not closed\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		testing::internal::CaptureStdout();
		EXPECT_EQ(ConvexPolygonVolume::is_geometry_closed(c.faces), c.closed);
		EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
	}
}

TEST_F(VolumeTest, ATetrahedronFromItsPoints) {
	// Open (one face missing), so built from its four points.
	const Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(0, 0, 1);
	// The face left out is the slanted one through b, c and d. Building from the points brings it
	// back as the fourth face counted below.
	DVector<Face3> faces = face_set({ Face3(a, b, c), Face3(a, d, b), Face3(a, c, d) });
	testing::internal::CaptureStdout();
	ConvexPolygonVolume tetrahedron(faces);
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_NE(output.find("found 4 unique vertices\n"), std::string::npos) << output;
	ASSERT_TRUE(tetrahedron.is_valid());
	EXPECT_EQ(tetrahedron.get_vertex_count(), 4);
	EXPECT_EQ(tetrahedron.get_face_count(), 4);
	EXPECT_EQ(tetrahedron.get_edge_count(), 6);
	expect_faces_outward(tetrahedron);
}

namespace {

// p_count triangles from the origin to two points of their own, one over
// the other: 1 + 2 x p_count points, never closed, so built from its points.
DVector<Face3> open_fan(int p_count) {
	DVector<Face3> faces;
	for (int i = 0; i < p_count; i++) {
		// Steps of 0.05 radians keep neighbouring points far more than a 0.0001 grid step apart,
		// and 48 triangles reach 2.35 radians, short of a full turn, so no two points coincide: 1
		// + 2 x 48 = 97, the first count over 96.
		real_t a = real_t(i) * 0.05f;
		faces.push_back(Face3(Vector3(0, 0, 0), Vector3(std::cos(a), 1, std::sin(a)), Vector3(std::cos(a), -1, std::sin(a))));
	}
	return faces;
}

// An FNV-1a hash of everything a built volume holds: its vertices' bits,
// its faces' indices and recomputed planes, its edges' ends and directions.
struct Fingerprint {
	uint32_t hash = 2166136261u;
	void add(const void *p_bytes, size_t p_size) {
		const unsigned char *bytes = static_cast<const unsigned char *>(p_bytes);
		for (size_t i = 0; i < p_size; i++)
			hash = (hash ^ bytes[i]) * 16777619u;
	}
	void add(int p_value) { add(&p_value, sizeof(p_value)); }
	void add(const Vector3 &p_value) { add(&p_value, sizeof(p_value)); }
	void add(ConvexPolygonVolume &p_volume) {
		add(p_volume.get_vertex_count());
		for (int v = 0; v < p_volume.get_vertex_count(); v++)
			add(p_volume.get_vertex(v));
		add(p_volume.get_face_count());
		for (int f = 0; f < p_volume.get_face_count(); f++) {
			for (int k = 0; k < p_volume.get_face_index_count(f); k++)
				add(p_volume.get_face_index(f, k));
			Plane plane = p_volume.get_face_plane(f);
			add(plane.normal);
			add(&plane.d, sizeof(plane.d));
		}
		add(p_volume.get_edge_count());
		for (int e = 0; e < p_volume.get_edge_count(); e++) {
			add(p_volume.get_edge_v1(e));
			add(p_volume.get_edge_v2(e));
			add(p_volume.get_edge_normal(e));
		}
	}
};

} // namespace

TEST_F(VolumeTest, CountsBeyondWhatAVolumeCanBeAreRefused) {
	struct Case {
		const char *name;
		// Building waits until the loop calls make, so that the recorder and the output capture
		// are in place when the constructor runs.
		std::function<ConvexPolygonVolume *()> make;
		std::string report;
	};
	// MAX_BUILD_PLANES is 66, what the largest prism needs: 64 sides and two ends. This list holds
	// one plane more.
	std::vector<Plane> too_many_planes;
	for (int i = 0; i < ConvexPolygonVolume::MAX_BUILD_PLANES + 1; i++)
		too_many_planes.push_back(Plane(Vector3(std::sin(real_t(i)), 0, std::cos(real_t(i))), 1));
	// The least int is written as -2147483647 - 1 because 2147483648 does not fit an int. The
	// sphere with both counts at that value reports the latitudes alone, so these are checked
	// first and one report ends the build.
	const Case cases[] = {
		{ "prism of no side", [] { return pool_new(ConvexPolygonVolume(0, 1, 1)); }, "prism refused: 0 sides, at least 3" },
		{ "prism of two sides", [] { return pool_new(ConvexPolygonVolume(2, 1, 1)); }, "prism refused: 2 sides, at least 3" },
		{ "prism of the least int", [] { return pool_new(ConvexPolygonVolume(-2147483647 - 1, 1, 1)); }, "prism refused: -2147483648 sides, at least 3" },
		{ "prism of 65 sides", [] { return pool_new(ConvexPolygonVolume(65, 1, 1)); }, "prism refused: 65 sides, at most 64" },
		{ "prism of 1000 sides", [] { return pool_new(ConvexPolygonVolume(1000, 1, 1)); }, "prism refused: 1000 sides, at most 64" },
		{ "prism of the largest int", [] { return pool_new(ConvexPolygonVolume(2147483647, 1, 1)); }, "prism refused: 2147483647 sides, at most 64" },
		{ "sphere of the least latitudes", [] { return pool_new(ConvexPolygonVolume(ConvexPolygonVolume::LatLonTag(), -2147483647 - 1, -2147483647 - 1, 1)); },
				"sphere refused: -2147483648 latitudes, at least 1" },
		{ "sphere of 33 latitudes", [] { return pool_new(ConvexPolygonVolume(ConvexPolygonVolume::LatLonTag(), 33, 8, 1)); }, "sphere refused: 33 latitudes, at most 32" },
		{ "sphere of 2 longitudes", [] { return pool_new(ConvexPolygonVolume(ConvexPolygonVolume::LatLonTag(), 8, 2, 1)); }, "sphere refused: 2 longitudes, at least 3" },
		{ "sphere of 1000 longitudes", [] { return pool_new(ConvexPolygonVolume(ConvexPolygonVolume::LatLonTag(), 8, 1000, 1)); }, "sphere refused: 1000 longitudes, at most 64" },
		{ "67 planes", [&] { return pool_new(ConvexPolygonVolume(too_many_planes.data(), int(too_many_planes.size()))); }, "convex volume refused: 67 planes, at most 66" },
		{ "513 triangles", [] { return pool_new(ConvexPolygonVolume(open_fan(513))); }, "convex volume refused: 513 triangles, at most 512" },
		{ "97 points", [] { return pool_new(ConvexPolygonVolume(open_fan(48))); }, "convex volume refused: 97 points, at most 96" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		ConvexPolygonVolume *volume = c.make();
		testing::internal::GetCapturedStdout();
		ASSERT_TRUE(volume);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		EXPECT_FALSE(volume->is_valid());
		EXPECT_EQ(volume->get_vertex_count() + volume->get_face_count() + volume->get_edge_count(), 0);
		// The object from pool_new belongs to this test. The checks after the null test do not
		// return early, so a volume that was made is always given back.
		pool_delete(volume);
	}
}

TEST_F(VolumeTest, PrismsUpToTheLargestBuildAsTheyAlwaysHave) {
	ReportRecorder recorder;
	Fingerprint all;
	// Both ends, and counts on and around the powers of two.
	for (int sides : { 3, 4, 5, 6, 7, 8, 12, 16, 24, 31, 32, 33, 48, 63, 64 }) {
		SCOPED_TRACE(sides);
		ConvexPolygonVolume prism(sides, 0.75f, 1.25f);
		ASSERT_TRUE(prism.is_valid());
		EXPECT_EQ(prism.get_vertex_count(), 2 * sides);
		EXPECT_EQ(prism.get_face_count(), sides + 2);
		EXPECT_EQ(prism.get_edge_count(), 3 * sides);
		all.add(prism);
	}
	ConvexPolygonVolume box(Vector3(0.5f, 1, 2));
	all.add(box);
	EXPECT_EQ(recorder.count(), 0u);
	// Raw float bits go into the hash, so a vertex that moves in its last bit, a face that lists
	// its vertices from another start or edges in another order change it while the counts above
	// still hold.
	EXPECT_EQ(all.hash, 2088805042u);
}
