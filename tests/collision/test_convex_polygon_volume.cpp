// The convex polyhedron: its queries, its caches and its properties, on the
// cube (+-1)^3 as the box builder makes it (faces y+, y-, x+, x-, z+, z-).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/collision/collision_test_support.h"
#include "tests/support/report_recorder.h"

// Each test gets a cube of its own, built in SetUp, so a test may move vertices and rewrite
// indices without disturbing another.
class CubeTest : public VolumeTest {
protected:
	IRef<ConvexPolygonVolume> cube;

	void SetUp() override {
		VolumeTest::SetUp();
		cube = pool_new(ConvexPolygonVolume(Vector3(1, 1, 1)));
		ASSERT_TRUE(cube->is_valid());
		ASSERT_EQ(cube->get_face_count(), 6);
		ASSERT_EQ(cube->get_edge_count(), 12);
		ASSERT_EQ(cube->get_vertex_count(), 8);
	}
	void TearDown() override {
		// Undoes SetUp in reverse: the cube was made after the base fixture was ready and is let
		// go before that is taken down.
		cube.unref();
		VolumeTest::TearDown();
	}

	// The vertices of face p_face in the face's order, its first p_count.
	std::vector<Vector3> face_vertices(int p_face, int p_count = -1) {
		std::vector<Vector3> points;
		int count = p_count < 0 ? cube->get_face_index_count(p_face) : p_count;
		for (int k = 0; k < count; k++)
			points.push_back(cube->get_vertex(cube->get_face_index(p_face, k)));
		return points;
	}
};

TEST_F(CubeTest, SupportIsAFaceAnEdgeOrAVertex) {
	const real_t h = std::sqrt(0.5f);
	const real_t t = 1 / std::sqrt(3.0f);

	// The top face, whole and in its own order.
	std::vector<Vector3> top = support_of(*cube.ptr(), Vector3(0, 1, 0));
	EXPECT_TRUE(same_points(top, face_vertices(0)));
	for (const Vector3 &v : top)
		EXPECT_EQ(v.y, 1);
	EXPECT_TRUE(same_points(support_of(*cube.ptr(), Vector3(0, 1, 0), Matrix4(), 3), face_vertices(0, 3)));

	// The edge x = 1, y = 1, first vertex then second.
	std::vector<Vector3> edge = support_of(*cube.ptr(), Vector3(h, h, 0));
	ASSERT_EQ(edge.size(), 2u);
	// Multiplying by (1, 1, 0) clears z, so x and y are compared while either end of the edge may
	// come first; the z values, -1 and 1, are covered by the difference of 2 below.
	EXPECT_TRUE(near(edge[0] * Vector3(1, 1, 0), Vector3(1, 1, 0)));
	EXPECT_TRUE(near(edge[1] * Vector3(1, 1, 0), Vector3(1, 1, 0)));
	EXPECT_EQ(std::fabs(edge[0].z - edge[1].z), 2);

	EXPECT_TRUE(same_points(support_of(*cube.ptr(), Vector3(t, t, t)), { Vector3(1, 1, 1) }));

	// Room for one point: a vertex, whatever the axis.
	const Vector3 axes[] = { Vector3(0, 1, 0), Vector3(h, h, 0), Vector3(t, t, t), Vector3(-1, 0, 0) };
	for (const Vector3 &axis : axes)
		EXPECT_EQ(support_of(*cube.ptr(), axis, Matrix4(), 1).size(), 1u) << text_of(axis);

	// The axis goes into local space and only the points come out placed.
	std::vector<Vector3> placed = support_of(*cube.ptr(), Vector3(-1, 0, 0), turned_z(Vector3(10, 0, 0)));
	// The placed cube spans x from 9 to 11, so its face toward -x lies at 9. An axis left in world
	// space could pick the wrong local face once the cube is turned.
	ASSERT_EQ(placed.size(), 4u);
	for (const Vector3 &v : placed)
		EXPECT_NEAR(v.x, 9, 1e-5f);
}

TEST_F(CubeTest, ProjectRangeFollowsThePlacement) {
	real_t min = 99, max = 99;
	cube->project_range(Vector3(1, 0, 0), translated(Vector3(5, 0, 0)), min, max);
	EXPECT_NEAR(min, 4, 1e-5f);
	EXPECT_NEAR(max, 6, 1e-5f);

	// Without vertices nothing is written.
	ConvexPolygonVolume empty(ConvexPolygonVolume::LatLonTag(), 4, 4, 1);
	min = max = 99;
	empty.project_range(Vector3(1, 0, 0), Matrix4(), min, max);
	// A caller that projects an empty volume keeps what it put into min and max, so it must give
	// them a value first.
	EXPECT_EQ(min, 99);
	EXPECT_EQ(max, 99);
}

TEST_F(CubeTest, SegmentsEnterThroughAFace) {
	struct Case {
		const char *name;
		Matrix4 transform;
		Vector3 from, to;
		bool enters;
		Vector3 point, normal;
	};
	// The first case enters at x = -1, a third of the way along; the second drops from y = 4 to 0
	// and meets y = 1 at three quarters. The short one ends at x = -2, one unit before the face at
	// -1.
	const Case cases[] = {
		{ "across", Matrix4(), Vector3(-3, 0, 0), Vector3(3, 0, 0), true, Vector3(-1, 0, 0), Vector3(-1, 0, 0) },
		{ "down through the top", Matrix4(), Vector3(0.5f, 4, 0.5f), Vector3(0.5f, 0, 0.5f), true, Vector3(0.5f, 1, 0.5f), Vector3(0, 1, 0) },
		{ "placed: the plane moves with the cube", translated(Vector3(5, 0, 0)), Vector3(0, 0, 0), Vector3(10, 0, 0), true, Vector3(4, 0, 0), Vector3(-1, 0, 0) },
		{ "passing above", Matrix4(), Vector3(-3, 5, 0), Vector3(3, 5, 0), false, Vector3(), Vector3() },
		{ "stopping short", Matrix4(), Vector3(-3, 0, 0), Vector3(-2, 0, 0), false, Vector3(), Vector3() },
		{ "starting inside: the start and no normal", Matrix4(), Vector3(0, 0, 0), Vector3(3, 0, 0), true, Vector3(0, 0, 0), Vector3(0, 0, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Filled with 7s so that untouched outputs are seen: for a start inside, the zero normal
		// has to be written, not merely left.
		Vector3 point(7, 7, 7), normal(7, 7, 7);
		ASSERT_EQ(cube->intersect_segment(c.transform, c.from, c.to, point, normal), c.enters);
		if (!c.enters)
			continue;
		EXPECT_TRUE(near(point, c.point));
		EXPECT_TRUE(near(normal, c.normal));
	}
}

TEST_F(CubeTest, BoxCentreAndInertia) {
	Rect3 box = cube->compute_AABB(turned_z(Vector3(1, 2, 3)));
	EXPECT_TRUE(near(box.pos, Vector3(0, 1, 2)));
	EXPECT_TRUE(near(box.size, Vector3(2, 2, 2)));
	EXPECT_TRUE(near(cube->get_center(translated(Vector3(1, 2, 3))), Vector3(1, 2, 3)));

	ConvexPolygonVolume empty(ConvexPolygonVolume::LatLonTag(), 4, 4, 1);
	// The placement moves the centre of an empty volume but not its box, which stays the default
	// Rect3 instead of becoming a point at (1, 2, 3).
	EXPECT_EQ(empty.compute_AABB(translated(Vector3(1, 2, 3))), Rect3());
	EXPECT_TRUE(near(empty.get_center(translated(Vector3(1, 2, 3))), Vector3(1, 2, 3)));
}

TEST_F(CubeTest, FacePlanesFollowTheVerticesButNotTheIndices) {
	Plane top = cube->get_face_plane(0);
	EXPECT_TRUE(near(top.normal, Vector3(0, 1, 0)));
	EXPECT_NEAR(top.d, 1, 1e-5f);

	// set_face_index marks nothing stale: the plane read before stays.
	int original = cube->get_face_index(0, 0);
	int bottom_vertex = cube->get_face_index(1, 0);
	// Puts a bottom vertex into the top face. A plane recomputed through it would tilt, so exact
	// equality with the earlier plane shows that the cached one is returned.
	cube->set_face_index(0, 0, bottom_vertex);
	EXPECT_EQ(cube->get_face_index(0, 0), bottom_vertex);
	Plane after_index = cube->get_face_plane(0);
	EXPECT_EQ(after_index.normal, top.normal);
	EXPECT_EQ(after_index.d, top.d);

	// A vertex set makes the planes be recomputed from the vertices.
	cube->set_face_index(0, 0, original);
	// The right index is back in place by now, so the loop lifts the four top vertices from y = 1
	// to y = 2, each once, and leaves the bottom alone.
	for (int k = 0; k < 4; k++) {
		int v = cube->get_face_index(0, k);
		cube->set_vertex(v, cube->get_vertex(v) + Vector3(0, 1, 0));
	}
	Plane raised = cube->get_face_plane(0);
	EXPECT_TRUE(near(raised.normal, Vector3(0, 1, 0)));
	EXPECT_NEAR(raised.d, 2, 1e-5f);
}

TEST_F(CubeTest, EdgeDirectionsRunFromTheSecondVertexToTheFirst) {
	for (int i = 0; i < cube->get_edge_count(); i++) {
		Vector3 direction = cube->get_vertex(cube->get_edge_v1(i)) - cube->get_vertex(cube->get_edge_v2(i));
		EXPECT_TRUE(near(cube->get_edge_normal(i), direction.get_normalized())) << i;
	}

	// Setting an end recomputes that edge at once.
	int far = -1;
	// Looks for a vertex that is not an end of edge 0. With two ends to avoid, it is found by
	// vertex 2 at the latest, and the edge keeps two different ends, without which it has no
	// direction.
	for (int v = 0; v < cube->get_vertex_count() && far == -1; v++) {
		if (v != cube->get_edge_v1(0) && v != cube->get_edge_v2(0))
			far = v;
	}
	cube->set_edge_v2(0, far);
	EXPECT_EQ(cube->get_edge_v2(0), far);
	Vector3 direction = cube->get_vertex(cube->get_edge_v1(0)) - cube->get_vertex(far);
	EXPECT_TRUE(near(cube->get_edge_normal(0), direction.get_normalized()));
}

// The distinct edges name, in edge order, the first edge of each direction
// (bit for bit), and are found again whenever the directions change.
TEST_F(CubeTest, DistinctEdgesFollowTheEdgeDirections) {
	// Works out the expected list on its own: walks the edges, skips one whose direction is
	// already listed, and wants each new direction to be the next entry. The refresh comes first
	// because get_distinct_edges answers null while the directions are stale.
	auto expect_distinct = [&](int p_want_count) {
		cube->get_edge_normal(0); // brings the directions up to date
		int count = -1;
		const int *edges = cube->get_distinct_edges(64, count);
		ASSERT_NE(edges, nullptr);
		EXPECT_EQ(count, p_want_count);
		int next = 0;
		for (int i = 0; i < cube->get_edge_count(); i++) {
			Vector3 direction = cube->get_edge_normal(i);
			bool earlier = false;
			for (int k = 0; k < next && !earlier; k++) {
				Vector3 listed = cube->get_edge_normal(edges[k]);
				// Compares bits, so opposite directions count as two, as 0 and -0 would. The cube
				// still gives 3, which means its parallel edges run the same way from v2 to v1.
				earlier = memcmp(&direction, &listed, sizeof(Vector3)) == 0;
			}
			if (earlier)
				continue;
			// Stops before edges[next] would be read past the count entries of the list.
			ASSERT_LT(next, count) << "edge " << i << " has a direction not listed";
			EXPECT_EQ(edges[next++], i);
		}
		EXPECT_EQ(next, count);
	};
	int count = -1;
	expect_distinct(3);
	EXPECT_EQ(cube->get_distinct_edges(2, count), nullptr) << "more than the room";

	// A moved corner turns its three edges: each a direction of its own.
	cube->set_vertex(0, cube->get_vertex(0) * 1.5f);
	EXPECT_EQ(cube->get_distinct_edges(64, count), nullptr) << "stale after set_vertex";
	// The three edges at the moved corner get directions of their own and the other nine keep the
	// three axes: 3 + 3 = 6.
	expect_distinct(6);

	cube->set_vertex(0, cube->get_vertex(0) / 1.5f);
	cube->get_edge_normal(0);
	// Gives edge 0 another second vertex, 7 unless that is already its first, when 6 keeps the
	// ends apart. Its new direction joins the three axes, which still have other edges, so 4 are
	// expected.
	cube->set_edge_v2(0, cube->get_edge_v1(0) == 7 ? 6 : 7);
	EXPECT_EQ(cube->get_distinct_edges(64, count), nullptr) << "stale after set_edge_v2";
	expect_distinct(4);
}

TEST_F(CubeTest, ElementAccessOutOfRangeReportsAndGivesTheDefault) {
	ReportRecorder recorder;
	EXPECT_EQ(cube->get_face_plane(6).normal, Vector3());
	EXPECT_EQ(cube->get_face_index_count(-1), -1);
	EXPECT_EQ(cube->get_face_index(0, 4), -1);
	EXPECT_EQ(cube->get_edge_v1(12), -1);
	EXPECT_EQ(cube->get_edge_v2(-1), -1);
	// This one used to read past the edge array.
	EXPECT_EQ(cube->get_edge_normal(12), Vector3());
	EXPECT_EQ(cube->get_edge_normal(-1), Vector3());
	EXPECT_EQ(cube->get_vertex(8), Vector3());
	cube->set_face_index(0, 0, 8);
	cube->set_edge_v1(0, -1);
	cube->set_vertex(8, Vector3(5, 5, 5));
	// One report for each of the eleven calls above, in call order. In the setters p_vertex names
	// a bad vertex index given as the value and p_which a bad element to write to. The extra
	// parentheses keep the macro from splitting the list at its commas.
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
			"Index p_which out of size (face_count).",
			"Index p_which out of size (face_count).",
			"Index p_index out of size (faces[p_which].index_count).",
			"Index p_which out of size (edge_count).",
			"Index p_which out of size (edge_count).",
			"Index p_which out of size (edge_count).",
			"Index p_which out of size (edge_count).",
			"Index p_which out of size (vertex_count).",
			"Index p_vertex out of size (vertex_count).",
			"Index p_vertex out of size (vertex_count).",
			"Index p_which out of size (vertex_count).",
	}));
	EXPECT_NE(cube->get_face_index(0, 0), 8);
	EXPECT_NE(cube->get_edge_v1(0), -1);
}

TEST_F(CubeTest, PropertiesListCountsFirstAsCreationParameters) {
	List<IAPI::PropertyInfo> list;
	cube->get_property_list(&list);
	std::vector<std::pair<std::string, Uint32>> got;
	for (const List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next())
		got.push_back({ utf8_of(I->get().path), I->get().usage_flags });
	// Four entries for the counts, then two for each of 6 faces, one for each of 12 edges and one
	// for each of 8 vertices, 36 together. The edges therefore begin at 4 + 12 = 16.
	ASSERT_EQ(got.size(), 4u + 2 * 6 + 12 + 8);
	const std::vector<std::pair<std::string, Uint32>> head = {
		{ "face_count", 32 }, { "vertex_count", 32 }, { "edge_count", 32 }, { "face_indices", 32 },
		{ "faces/0/plane", 4 }, { "faces/0/indices", 7 }, { "faces/1/plane", 4 },
	};
	typedef std::vector<std::pair<std::string, Uint32>> Listing;
	EXPECT_EQ(Listing(got.begin(), got.begin() + 7), head);
	EXPECT_EQ(got[16], (std::pair<std::string, Uint32>("edges/0", 7)));
	EXPECT_EQ(got.back(), (std::pair<std::string, Uint32>("verts/7", 7)));
}

TEST_F(CubeTest, GetAnswersEachPath) {
	struct Case {
		const char *path;
		Variant want;
		std::vector<std::string> reports;
	};
	// There are two kinds of empty answer: an index out of range gives an empty Variant and a
	// report, while a path with no such property, such as radius or faces/2/normal, gives an empty
	// Variant in silence.
	const Case cases[] = {
		{ "face_count", Variant(6), {} },
		{ "edge_count", Variant(12), {} },
		{ "vertex_count", Variant(8), {} },
		{ "face_indices", int_array({ 4, 4, 4, 4, 4, 4 }), {} },
		{ "faces/0/plane", Variant(cube->get_face_plane(0)), {} },
		{ "faces/2/indices", int_array({ cube->get_face_index(2, 0), cube->get_face_index(2, 1), cube->get_face_index(2, 2), cube->get_face_index(2, 3) }), {} },
		{ "faces/2/normal", Variant(), {} },
		{ "edges/3", int_array({ cube->get_edge_v1(3), cube->get_edge_v2(3) }), {} },
		{ "verts/5", Variant(cube->get_vertex(5)), {} },
		{ "verts/9", Variant(), { "Index index out of size (get_vertex_count())." } },
		{ "edges/12", Variant(), { "Index index out of size (get_edge_count())." } },
		{ "faces/-1/plane", Variant(), { "Index index out of size (get_face_count())." } },
		{ "verts", Variant(), {} },
		{ "radius", Variant(), {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		ReportRecorder recorder;
		EXPECT_EQ(array_form(cube->get(c.path)), array_form(c.want));
		EXPECT_EQ(recorder.messages(), c.reports);
	}
}

TEST_F(CubeTest, CallAnswersNeedsPresave) {
	EXPECT_EQ(cube->call("needs_presave", List<Variant>()).get_type(), Variant::BOOL);
	EXPECT_TRUE(cube->call("needs_presave", List<Variant>()).get_bool());
	EXPECT_EQ(cube->call("save", List<Variant>()).get_type(), Variant::NIL);
}

// A bad value, from a stored object or a script, reports and leaves the
// volume exactly as it was.
TEST_F(CubeTest, SetRefusesBadValuesWhole) {
	struct Case {
		const char *path;
		Variant value;
		std::string report;
	};
	// For edges/0 with 1 and 8 the first end is good and the second is not, and in the face list
	// the third index is the bad one. Nothing may be written before the last entry has been
	// checked, or the comparison below would find half a change.
	const Case cases[] = {
		{ "edges/0", int_array({ 1, 2, 3 }), "Condition ' p_value.size()!=2 ' failed." },
		{ "edges/0", Variant(Vector3(1, 2, 3)), "Condition ' p_value.get_type()!=Variant::INT_ARRAY ' failed." },
		{ "edges/12", int_array({ 1, 2 }), "Index index out of size (get_edge_count())." },
		{ "edges/0", int_array({ 1, 8 }), "Index p_vertex out of size (vertex_count)." },
		{ "faces/0/indices", int_array({ 1, 2, 3 }), "Condition ' p_value.size()!=get_face_index_count(index) ' failed." },
		{ "faces/0/indices", Variant(7), "Condition ' p_value.get_type()!=Variant::INT_ARRAY ' failed." },
		{ "faces/0/indices", int_array({ 1, 2, -1, 3 }), "Index p_vertex out of size (vertex_count)." },
		{ "faces/6/indices", int_array({ 1, 2, 3, 4 }), "Index index out of size (get_face_count())." },
		{ "verts/8", Variant(Vector3(1, 2, 3)), "Index index out of size (get_vertex_count())." },
		{ "verts/0", Variant(2.5), "Condition ' _type!=VECTOR3 ' failed. returned: Vector3()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		std::string before = array_form(cube->get("face_indices"));
		std::vector<std::string> forms;
		List<IAPI::PropertyInfo> list;
		cube->get_property_list(&list);
		for (const List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next())
			forms.push_back(array_form(cube->get(I->get().path)));

		ReportRecorder recorder;
		cube->set(c.path, c.value);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });

		size_t i = 0;
		// Walks the same list in step with i, so forms[i] is the earlier text of the same path.
		for (const List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next(), i++)
			EXPECT_EQ(array_form(cube->get(I->get().path)), forms[i]) << utf8_of(I->get().path);
	}
}

TEST_F(CubeTest, SetWritesThroughTheElementSetters) {
	ReportRecorder recorder;
	cube->set("edges/0", int_array({ 5, 6 }));
	cube->set("faces/1/indices", int_array({ 3, 2, 1, 0 }));
	cube->set("verts/2", Variant(Vector3(4, 5, 6)));
	// The prefix is read without its slash, as stored objects always were.
	cube->set("verts7/3", Variant(Vector3(7, 8, 9)));
	// Planes are derived, and the counts are fixed at creation.
	cube->set("faces/0/plane", Variant(Plane(Vector3(1, 0, 0), 9)));
	cube->set("face_count", Variant(2));
	// The two sets just above are dropped without a report, unlike the bad values of the previous
	// test.
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_EQ(cube->get_edge_v1(0), 5);
	EXPECT_EQ(cube->get_edge_v2(0), 6);
	EXPECT_EQ(cube->get_face_index(1, 0), 3);
	EXPECT_EQ(cube->get_face_index(1, 3), 0);
	EXPECT_EQ(cube->get_vertex(2), Vector3(4, 5, 6));
	// verts7/3 went to vertex 3: the number after the slash counts, not the 7.
	EXPECT_EQ(cube->get_vertex(3), Vector3(7, 8, 9));
	EXPECT_EQ(cube->get_face_count(), 6);
	EXPECT_NE(cube->get_face_plane(0).d, 9);
}

// A face whose indices are fewer than three keeps its plane and is reported
// each time the planes are recomputed; the others are computed.
TEST_F(VolumeTest, AFaceOfTwoIndicesIsSkippedWhenPlanesAreComputed) {
	DVector<int> counts;
	for (int c : { 3, 3, 2, 3 })
		counts.push_back(c);
	// Four faces with the index counts above. The constructor sizes the volume and the lines below
	// fill in the vertices and face 0; faces 1 and 3 have three indices each, so they are not
	// reported.
	ConvexPolygonVolume volume(4, counts, 3, 3);
	ASSERT_TRUE(volume.is_valid());
	volume.set_vertex(0, Vector3(0, 0, 0));
	volume.set_vertex(1, Vector3(0, 0, 1));
	volume.set_vertex(2, Vector3(1, 0, 0));
	// The cross product of the sides from vertex 0 to 1 and from 0 to 2 is (0, 1, 0). Faces are
	// wound clockwise seen from outside, so the normal is the opposite, (0, -1, 0).
	for (int k = 0; k < 3; k++)
		volume.set_face_index(0, k, k);
	ReportRecorder recorder;
	EXPECT_TRUE(near(volume.get_face_plane(0).normal, Vector3(0, -1, 0)));
	EXPECT_EQ(volume.get_face_plane(2).normal, Vector3());
	// Two planes were read and one report came: the first read recomputes the planes and the
	// second uses the cached ones.
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' faces[i].index_count<3 ' failed. Continuing..:" });
}
