// The triangle mesh: building (welding, the box tree), the "triangles"
// property, its queries, and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/collision/collision_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

typedef Method2<const Face3 &, const Vector3 &> FaceCallback;

// Keeps every face and normal the box query hands out, and lets a test act
// from inside the callback.
struct FaceRecorder : public SignalTarget {
	std::vector<Face3> faces;
	std::vector<Vector3> normals;
	std::function<void()> on_face;

	void add(const Face3 &p_face, const Vector3 &p_normal) {
		faces.push_back(p_face);
		normals.push_back(p_normal);
		if (on_face)
			on_face();
	}
	FaceCallback callback() { return FaceCallback(this, &FaceRecorder::add); }
};

const Rect3 EVERYWHERE(Vector3(-100, -100, -100), Vector3(200, 200, 200));

// Four unit floor triangles side by side along x, given out of order: their
// median points' x are 3.33, 0.33, 2.33 and 1.33.
std::vector<Face3> four_along_x() {
	return { floor_triangle(Vector3(3, 0, 0)), floor_triangle(Vector3(0, 0, 0)), floor_triangle(Vector3(2, 0, 0)), floor_triangle(Vector3(1, 0, 0)) };
}

// The twelve triangles of the box from (0, 0, 0) to (1, 1, 1).
std::vector<Face3> unit_box() {
	DVector<Face3> cube = cube_faces();
	std::vector<Face3> faces;
	for (int i = 0; i < cube.size(); i++) {
		Face3 face = cube[i];
		for (Vector3 &v : face.vertex)
			v = (v + Vector3(1, 1, 1)) * 0.5f;
		faces.push_back(face);
	}
	return faces;
}

::testing::AssertionResult same_face(const Face3 &p_got, const Face3 &p_want) {
	return same_points({ p_got.vertex[0], p_got.vertex[1], p_got.vertex[2] }, { p_want.vertex[0], p_want.vertex[1], p_want.vertex[2] });
}

// Whether the node's box encloses every vertex of every triangle below it;
// counts the leaves into r_leaves.
bool encloses_its_triangles(TriangleMeshVolume &p_mesh, int p_node, int &r_leaves) {
	TriangleMeshVolume::Node node = p_mesh.get_node(p_node);
	std::vector<int> below;
	std::function<void(int)> collect = [&](int p_index) {
		TriangleMeshVolume::Node n = p_mesh.get_node(p_index);
		if (n.triangle != -1) {
			below.push_back(n.triangle);
			return;
		}
		collect(n.left);
		collect(n.right);
	};
	collect(p_node);
	if (node.triangle != -1)
		r_leaves++;
	for (int t : below) {
		for (int index : p_mesh.get_triangle(t).indices) {
			Rect3 point(p_mesh.get_vertex(index), Vector3());
			if (!node.aabb.contains(point))
				return false;
		}
	}
	return true;
}

} // namespace

// Each query of a mesh without triangles, and of one given none, gives its
// report (the first failing check) and its failure value.
TEST_F(VolumeTest, AMeshWithoutTrianglesAnswersEveryQueryWithItsReport) {
	struct Query {
		const char *name;
		std::function<void(TriangleMeshVolume &)> ask;
		std::string unconfigured; // the report of a mesh never given triangles
		std::string empty; // the report of a mesh given none
	};
	const Query queries[] = {
		{ "project_range",
				[](TriangleMeshVolume &mesh) {
					real_t min = 7, max = 7;
					mesh.project_range(Vector3(1, 0, 0), Matrix4(), min, max);
					EXPECT_EQ(min, 7);
					EXPECT_EQ(max, 7);
				},
				"Condition ' root_idx==-1 ' failed.", "Condition ' root_idx==-1 ' failed." },
		{ "get_support",
				[](TriangleMeshVolume &mesh) {
					Vector3 point(7, 7, 7);
					int count = -7;
					mesh.get_support(Vector3(1, 0, 0), Matrix4(), &point, &count, 1);
					EXPECT_EQ(count, -7);
					EXPECT_EQ(point, Vector3(7, 7, 7));
				},
				"Condition ' !configured ' failed.", "Condition ' root_idx==-1 ' failed." },
		{ "intersect_segment",
				[](TriangleMeshVolume &mesh) {
					Vector3 point(7, 7, 7), normal(7, 7, 7);
					EXPECT_FALSE(mesh.intersect_segment(Matrix4(), Vector3(0, 1, 0), Vector3(0, -1, 0), point, normal));
					EXPECT_EQ(point, Vector3(7, 7, 7));
					EXPECT_EQ(normal, Vector3(7, 7, 7));
				},
				"Condition ' !configured ' failed. returned: false", "Condition ' root_idx==-1 ' failed. returned: false" },
		{ "get_local_inertia", [](TriangleMeshVolume &mesh) { EXPECT_EQ(mesh.get_local_inertia(2), Vector3()); },
				"Condition ' !configured ' failed. returned: Vector3()", "Condition ' aabb_tree.size()==0 ' failed. returned: AABB()" },
		{ "compute_AABB", [](TriangleMeshVolume &mesh) { EXPECT_EQ(mesh.compute_AABB(translated(Vector3(1, 2, 3))), Rect3()); },
				"Condition ' !configured ' failed. returned: AABB()", "Condition ' aabb_tree.size()==0 ' failed. returned: AABB()" },
		{ "intersect_AABB_with_faces",
				[](TriangleMeshVolume &mesh) {
					FaceRecorder recorder;
					mesh.intersect_AABB_with_faces(Matrix4(), EVERYWHERE, recorder.callback());
					EXPECT_TRUE(recorder.faces.empty());
				},
				"Condition ' !configured ' failed.", "Condition ' root_idx==-1 ' failed." },
	};

	// No value holds an empty array: a value that is no array, and an array
	// too short for one triangle, both give an empty list.
	const Variant no_triangles[] = { Variant(), real_array({ 1, 2, 3, 4, 5, 6, 7, 8 }) };
	for (const Variant &none : no_triangles) {
		TriangleMeshVolume empty;
		ReportRecorder build_reports;
		empty.set("triangles", none);
		EXPECT_EQ(build_reports.messages(), std::vector<std::string>{ "Condition ' p_faces.size()==0 ' failed. returned: -1" });
		EXPECT_TRUE(empty.is_configured());
		EXPECT_EQ(empty.get_root_index(), -1);
		EXPECT_EQ(empty.get("triangles").get_type(), Variant::NIL);

		TriangleMeshVolume unconfigured;
		EXPECT_FALSE(unconfigured.is_configured());
		EXPECT_EQ(unconfigured.get("triangles").get_type(), Variant::NIL);
		for (const Query &query : queries) {
			SCOPED_TRACE(query.name);
			ReportRecorder recorder;
			query.ask(unconfigured);
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ query.unconfigured });
			recorder.clear();
			query.ask(empty);
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ query.empty });
		}
		EXPECT_EQ(unconfigured.get_center(translated(Vector3(1, 2, 3))), Vector3(1, 2, 3));
	}

	// Built from no faces, the mesh is configured without a report.
	ReportRecorder recorder;
	TriangleMeshVolume from_no_faces((DVector<Face3>()));
	EXPECT_TRUE(from_no_faces.is_configured());
	EXPECT_EQ(from_no_faces.get_root_index(), -1);
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(VolumeTest, TrianglesAreWeldedAndReadBackInTreeOrder) {
	ReportRecorder recorder;

	// 20 reals: two triangles, and the last two reals are ignored.
	TriangleMeshVolume twenty;
	std::vector<double> reals;
	for (int i = 0; i < 20; i++)
		reals.push_back(i);
	twenty.set("triangles", real_array(reals));
	EXPECT_EQ(twenty.get_triangle_count(), 2);
	EXPECT_EQ(twenty.get_vertex_count(), 6);
	EXPECT_EQ(twenty.get("triangles").size(), 18);

	// Two triangles sharing an edge weld to four vertices, in order of first
	// appearance, and read back as given (their keys ascend, so the tree
	// keeps their order). -0.0 welds with 0.0.
	const std::vector<double> square = { 0, 0, 0, 1, 0, 0, 0, 0, 1, /**/ 1, 0, 0, 1, 0, 1, -0.0, 0, 1 };
	TriangleMeshVolume shared_edge;
	shared_edge.set("triangles", real_array(square));
	EXPECT_EQ(shared_edge.get_vertex_count(), 4);
	EXPECT_TRUE(same_points({ shared_edge.get_vertex(0), shared_edge.get_vertex(1), shared_edge.get_vertex(2), shared_edge.get_vertex(3) },
			{ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1) }));
	const int want_indices[2][3] = { { 0, 1, 2 }, { 1, 3, 2 } };
	for (int t = 0; t < 2; t++) {
		TriangleMeshVolume::Triangle triangle = shared_edge.get_triangle(t);
		for (int k = 0; k < 3; k++)
			EXPECT_EQ(triangle.indices[k], want_indices[t][k]) << t << "/" << k;
		EXPECT_TRUE(near(triangle.normal, Vector3(0, 1, 0)));
	}
	Variant back = shared_edge.get("triangles");
	ASSERT_EQ(back.get_type(), Variant::REAL_ARRAY);
	ASSERT_EQ(back.size(), 18);
	for (int i = 0; i < 18; i++)
		EXPECT_EQ(back.array_get_real(i), square[size_t(i)]) << i;

	// A valid array replaces everything.
	shared_edge.set("triangles", real_array({ 5, 5, 5, 6, 5, 5, 5, 5, 6 }));
	EXPECT_EQ(shared_edge.get_triangle_count(), 1);
	EXPECT_EQ(shared_edge.get_vertex_count(), 3);
	EXPECT_EQ(shared_edge.get_node_count(), 1);
	EXPECT_EQ(shared_edge.get_root_index(), 0);
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(VolumeTest, TheTreeSplitsAtTheMedianOfTheLongestAxis) {
	struct Case {
		const char *name;
		std::vector<Face3> faces;
		int nodes;
		int root;
	};
	const Case cases[] = {
		{ "one triangle: one leaf", { floor_triangle() }, 1, 0 },
		{ "two triangles", { floor_triangle(), floor_triangle(Vector3(1, 0, 0)) }, 3, 2 },
		{ "four along x", four_along_x(), 7, 6 },
		{ "the unit box", unit_box(), 23, 22 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		IRef<TriangleMeshVolume> mesh = mesh_of(c.faces);
		EXPECT_EQ(mesh->get_node_count(), c.nodes);
		EXPECT_EQ(mesh->get_root_index(), c.root);
		int leaves = 0;
		for (int i = 0; i < mesh->get_node_count(); i++) {
			EXPECT_TRUE(encloses_its_triangles(*mesh.ptr(), i, leaves)) << "node " << i;
			TriangleMeshVolume::Node node = mesh->get_node(i);
			if (node.triangle == -1) {
				// Children come before their parent.
				EXPECT_LT(node.left, i);
				EXPECT_LT(node.right, i);
			} else {
				EXPECT_EQ(node.left, -1);
				EXPECT_EQ(node.right, -1);
			}
		}
		EXPECT_EQ(leaves, int(c.faces.size()));
	}

	// Four along x: the root's children hold the two smaller and the two
	// larger keys, each pair again split along x.
	IRef<TriangleMeshVolume> mesh = mesh_of(four_along_x());
	TriangleMeshVolume::Node root = mesh->get_node(6);
	EXPECT_TRUE(near(root.aabb.pos, Vector3(0, 0, 0)));
	EXPECT_TRUE(near(root.aabb.size, Vector3(4, 0, 1)));
	const int halves[2] = { root.left, root.right };
	const real_t corners[2][2] = { { 0, 1 }, { 2, 3 } };
	for (int h = 0; h < 2; h++) {
		TriangleMeshVolume::Node half = mesh->get_node(halves[h]);
		ASSERT_EQ(half.triangle, -1);
		const int leaves[2] = { half.left, half.right };
		for (int l = 0; l < 2; l++) {
			TriangleMeshVolume::Node leaf = mesh->get_node(leaves[l]);
			ASSERT_NE(leaf.triangle, -1);
			EXPECT_EQ(mesh->get_vertex(mesh->get_triangle(leaf.triangle).indices[0]).x, corners[h][l]);
		}
	}
	EXPECT_EQ(mesh->get_vertex_count(), 9);
}

TEST_F(VolumeTest, ASegmentHitsTheNearestTriangleItCrosses) {
	// Two stacked triangles facing apart: the upper one up, the lower one down.
	Face3 upper = floor_triangle(Vector3(0, 1, 0));
	Face3 lower = floor_triangle();
	std::swap(lower.vertex[1], lower.vertex[2]);
	IRef<TriangleMeshVolume> stacked = mesh_of({ lower, upper });
	IRef<TriangleMeshVolume> single = mesh_of({ floor_triangle(Vector3(), 3) });

	struct Case {
		const char *name;
		TriangleMeshVolume *mesh;
		Matrix4 transform;
		Vector3 from, to;
		bool hit;
		Vector3 point, normal;
	};
	const Case cases[] = {
		{ "down through both: the upper one", stacked.ptr(), Matrix4(), Vector3(0.25f, 2, 0.25f), Vector3(0.25f, -1, 0.25f), true, Vector3(0.25f, 1, 0.25f), Vector3(0, 1, 0) },
		{ "up through both: the lower one", stacked.ptr(), Matrix4(), Vector3(0.25f, -1, 0.25f), Vector3(0.25f, 2, 0.25f), true, Vector3(0.25f, 0, 0.25f), Vector3(0, -1, 0) },
		{ "between them, down", stacked.ptr(), Matrix4(), Vector3(0.25f, 0.5f, 0.25f), Vector3(0.25f, -1, 0.25f), true, Vector3(0.25f, 0, 0.25f), Vector3(0, -1, 0) },
		{ "beside them", stacked.ptr(), Matrix4(), Vector3(0.75f, 2, 0.75f), Vector3(0.75f, -1, 0.75f), false, Vector3(), Vector3() },
		{ "short of the triangle", single.ptr(), Matrix4(), Vector3(1, 2, 1), Vector3(1, 0.5f, 1), false, Vector3(), Vector3() },
		{ "through the middle", single.ptr(), Matrix4(), Vector3(1, 1, 1), Vector3(1, -3, 1), true, Vector3(1, 0, 1), Vector3(0, 1, 0) },
		{ "starting on it", single.ptr(), Matrix4(), Vector3(1, 0, 1), Vector3(1, -3, 1), false, Vector3(), Vector3() },
		// Turned a quarter about z and moved: the floor becomes a wall at
		// x = 5 facing -x.
		{ "placed", single.ptr(), turned_z(Vector3(5, 0, 0)), Vector3(3, 1, 1), Vector3(7, 1, 1), true, Vector3(5, 1, 1), Vector3(-1, 0, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		Vector3 point(7, 7, 7), normal(7, 7, 7);
		ASSERT_EQ(c.mesh->intersect_segment(c.transform, c.from, c.to, point, normal), c.hit);
		if (c.hit) {
			EXPECT_TRUE(near(point, c.point));
			EXPECT_TRUE(near(normal, c.normal));
		}
		EXPECT_TRUE(recorder.messages().empty());
	}
}

TEST_F(VolumeTest, TheBoxQueryHandsOutTheTrianglesUnderTheBoxLeftFirst) {
	IRef<TriangleMeshVolume> mesh = mesh_of(four_along_x());
	const Matrix4 moved = translated(Vector3(10, 0, 0));
	struct Case {
		const char *name;
		Matrix4 transform;
		Rect3 box; // world space
		std::vector<real_t> corners; // the x of each face's first corner, in order
	};
	const Case cases[] = {
		{ "everything", Matrix4(), EVERYWHERE, { 0, 1, 2, 3 } },
		{ "touching two leaf boxes", Matrix4(), Rect3(Vector3(1.5f, -1, 0.5f), Vector3(1, 2, 0.1f)), { 1, 2 } },
		{ "moved with the mesh", moved, Rect3(Vector3(10.2f, -1, 0.2f), Vector3(0.1f, 2, 0.1f)), { 10 } },
		{ "beside the mesh", Matrix4(), Rect3(Vector3(0, 1, 0), Vector3(4, 1, 1)), {} },
		{ "where the mesh was before it moved", moved, Rect3(Vector3(0.2f, -1, 0.2f), Vector3(0.1f, 2, 0.1f)), {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		FaceRecorder faces;
		mesh->intersect_AABB_with_faces(c.transform, c.box, faces.callback());
		ASSERT_EQ(faces.faces.size(), c.corners.size());
		for (size_t i = 0; i < c.corners.size(); i++) {
			Vector3 corner(c.corners[i], 0, 0);
			EXPECT_TRUE(same_face(faces.faces[i], Face3(corner, corner + Vector3(1, 0, 0), corner + Vector3(0, 0, 1))));
			EXPECT_TRUE(near(faces.normals[i], Vector3(0, 1, 0)));
		}
	}

	// The normal turns with the placement.
	FaceRecorder turned;
	mesh->intersect_AABB_with_faces(turned_z(), EVERYWHERE, turned.callback());
	ASSERT_EQ(turned.faces.size(), 4u);
	EXPECT_TRUE(near(turned.normals[0], Vector3(-1, 0, 0)));
	EXPECT_TRUE(same_face(turned.faces[0], Face3(Vector3(), Vector3(0, 1, 0), Vector3(0, 0, 1))));
}

TEST_F(VolumeTest, TheMeshAnswersConvexQueriesFromItsVertices) {
	IRef<TriangleMeshVolume> box = mesh_of(unit_box());
	const Matrix4 placed = turned_z(Vector3(5, 0, 0));

	// Exactly one vertex, whatever the axis; the first one on ties.
	struct Case {
		Vector3 axis;
		Matrix4 transform;
		Vector3 want;
	};
	const Case cases[] = {
		{ Vector3(1, 1, 1).get_normalized(), Matrix4(), Vector3(1, 1, 1) },
		// The box turned a quarter about z and moved: world (5 - y, x, z).
		{ Vector3(-1, 1, 1).get_normalized(), placed, Vector3(4, 1, 1) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(text_of(c.axis));
		std::vector<Vector3> support = support_of(*box.ptr(), c.axis, c.transform);
		ASSERT_EQ(support.size(), 1u);
		EXPECT_TRUE(near(support[0], c.want));
	}
	std::vector<Vector3> lowest;
	for (int i = 0; i < box->get_vertex_count(); i++) {
		if (box->get_vertex(i).y == 0)
			lowest.push_back(box->get_vertex(i));
	}
	ASSERT_EQ(lowest.size(), 4u);
	EXPECT_EQ(support_of(*box.ptr(), Vector3(0, -1, 0))[0], lowest[0]);

	real_t min = 0, max = 0;
	box->project_range(Vector3(1, 0, 0), placed, min, max);
	EXPECT_NEAR(min, 4, 1e-5f);
	EXPECT_NEAR(max, 5, 1e-5f);

	Vector3 inertia = box->get_local_inertia(12);
	EXPECT_TRUE(near(inertia, Vector3(12 * 2 * 0.0833333f, 12 * 2 * 0.0833333f, 12 * 2 * 0.0833333f)));

	Rect3 aabb = box->compute_AABB(placed);
	EXPECT_TRUE(near(aabb.pos, Vector3(4, 0, 0)));
	EXPECT_TRUE(near(aabb.size, Vector3(1, 1, 1)));
	EXPECT_EQ(box->get_center(placed), Vector3(5, 0, 0));
}

// "triangles" comes from stored objects: what it cannot use is refused
// whole, with the mesh left as it was.
TEST_F(VolumeTest, TrianglesThatAreNotNumbersAreRefusedWhole) {
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const double inf = std::numeric_limits<double>::infinity();
	const std::vector<double> bad[] = {
		{ 0, 0, 0, 1, 0, 0, 0, 0, nan },
		{ 0, 0, 0, 1, 0, 0, 0, 0, 1, /**/ 0, -inf, 0, 1, 0, 0, 0, 0, 1 },
		{ 1e300, 0, 0, 1, 0, 0, 0, 0, 1 }, // beyond what a float holds
	};
	IRef<TriangleMeshVolume> mesh = mesh_of(four_along_x());
	Variant before = mesh->get("triangles");
	for (const std::vector<double> &reals : bad) {
		ReportRecorder recorder;
		mesh->set("triangles", real_array(reals));
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !is_finite(p_faces) ' failed." });
		EXPECT_EQ(mesh->get_triangle_count(), 4);
		EXPECT_EQ(mesh->get_node_count(), 7);
		EXPECT_EQ(mesh->get_root_index(), 6);
		Variant after = mesh->get("triangles");
		ASSERT_EQ(after.size(), before.size());
		for (int i = 0; i < after.size(); i++)
			EXPECT_EQ(after.array_get_real(i), before.array_get_real(i));
	}

	// A face list holding one stays unbuilt.
	ReportRecorder recorder;
	IRef<TriangleMeshVolume> unbuilt = mesh_of({ floor_triangle(), Face3(Vector3(0, std::numeric_limits<real_t>::quiet_NaN(), 0), Vector3(), Vector3()) });
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !is_finite(p_faces) ' failed." });
	EXPECT_FALSE(unbuilt->is_configured());
}

TEST_F(VolumeTest, TrianglesOfTheWrongTypeOrLengthGiveTheirReportsAndADefinedMesh) {
	const std::string ELEMENT_REPORT = "Condition ' _type != REAL_ARRAY ' failed. returned: 0";
	Variant ints(Variant::INT_ARRAY, 10);
	for (int i = 0; i < 10; i++)
		ints.array_set_int(i, i + 1);
	Variant texts(Variant::STRING_ARRAY, 9);
	struct Case {
		const char *name;
		Variant value;
		int triangles;
		int element_reports; // each element read from an array of another type
		bool empty_report;
	};
	const Case cases[] = {
		{ "ten ints: one triangle of zeros", ints, 1, 9, false },
		{ "nine texts", texts, 1, 9, false },
		{ "a number", Variant(5), 0, 0, true },
		{ "a vector", Variant(Vector3(1, 2, 3)), 0, 0, true },
		{ "17 reals", real_array(std::vector<double>(17, 1.0)), 1, 0, false },
		{ "27 reals", real_array(std::vector<double>(27, 1.0)), 3, 0, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TriangleMeshVolume mesh;
		ReportRecorder recorder;
		mesh.set("triangles", c.value);
		size_t element_reports = 0;
		for (const std::string &message : recorder.messages())
			element_reports += message == ELEMENT_REPORT;
		EXPECT_EQ(element_reports, size_t(c.element_reports));
		EXPECT_EQ(recorder.has("Condition ' p_faces.size()==0 ' failed. returned: -1"), c.empty_report);
		EXPECT_EQ(recorder.count(), element_reports + (c.empty_report ? 1 : 0));
		EXPECT_TRUE(mesh.is_configured());
		EXPECT_EQ(mesh.get_triangle_count(), c.triangles);
		if (c.triangles > 0) {
			// Triangles without area: the zero normal, welded to one vertex.
			EXPECT_EQ(mesh.get_vertex_count(), 1);
			EXPECT_EQ(mesh.get_triangle(0).normal, Vector3());
		}
	}

	// Other paths are ignored.
	IRef<TriangleMeshVolume> mesh = mesh_of({ floor_triangle() });
	ReportRecorder recorder;
	mesh->set("triangle", real_array({ 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
	EXPECT_EQ(mesh->get("triangle").get_type(), Variant::NIL);
	EXPECT_EQ(mesh->get_vertex(1), Vector3(1, 0, 0));
	EXPECT_TRUE(recorder.messages().empty());
}

// The caches of a running tree walk belong to it: a second walk of the same
// mesh, or new triangles, are refused until it ends.
TEST_F(VolumeTest, AQueryStartedFromInsideAQueryIsRefused) {
	IRef<TriangleMeshVolume> mesh = mesh_of(four_along_x());
	FaceRecorder outer;
	ReportRecorder recorder;
	int inner_faces = 0;
	bool inner_hit = true;
	real_t min = 0, max = 0;
	outer.on_face = [&] {
		FaceRecorder inner;
		mesh->intersect_AABB_with_faces(Matrix4(), EVERYWHERE, inner.callback());
		inner_faces += int(inner.faces.size());
		Vector3 point, normal;
		inner_hit = mesh->intersect_segment(Matrix4(), Vector3(0.25f, 1, 0.25f), Vector3(0.25f, -1, 0.25f), point, normal);
		mesh->set("triangles", real_array({ 0, 0, 0, 1, 0, 0, 0, 0, 1 }));
		// The queries over the vertex list lock for themselves.
		mesh->project_range(Vector3(1, 0, 0), Matrix4(), min, max);
	};
	mesh->intersect_AABB_with_faces(Matrix4(), EVERYWHERE, outer.callback());

	EXPECT_EQ(inner_faces, 0);
	EXPECT_FALSE(inner_hit);
	EXPECT_EQ(min, 0);
	EXPECT_EQ(max, 4);
	std::vector<std::string> once = { "Condition ' locked ' failed.", "Condition ' locked ' failed. returned: false", "Condition ' locked ' failed." };
	std::vector<std::string> want;
	for (int i = 0; i < 4; i++)
		want.insert(want.end(), once.begin(), once.end());
	EXPECT_EQ(recorder.messages(), want);
	// The outer query went on over the whole mesh, which kept its triangles.
	ASSERT_EQ(outer.faces.size(), 4u);
	EXPECT_TRUE(same_face(outer.faces[3], floor_triangle(Vector3(3, 0, 0))));
	EXPECT_EQ(mesh->get_triangle_count(), 4);

	// Once it has ended, both run again.
	recorder.clear();
	FaceRecorder after;
	mesh->intersect_AABB_with_faces(Matrix4(), EVERYWHERE, after.callback());
	EXPECT_EQ(after.faces.size(), 4u);
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(VolumeTest, TheTreeWalksAllocateNothing) {
	IRef<TriangleMeshVolume> mesh = mesh_of(unit_box());
	FaceRecorder faces;
	faces.faces.reserve(64);
	faces.normals.reserve(64);
	int before = pool->allocations;
	mesh->intersect_AABB_with_faces(turned_z(), EVERYWHERE, faces.callback());
	Vector3 point, normal;
	EXPECT_TRUE(mesh->intersect_segment(turned_z(), Vector3(-5, 0.5f, 0.5f), Vector3(5, 0.5f, 0.5f), point, normal));
	EXPECT_EQ(pool->allocations, before);
	EXPECT_EQ(faces.faces.size(), 12u);
}
