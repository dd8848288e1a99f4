#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "types/math/geometry_tools.h"
#include "types/string/rstring.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

std::vector<std::string> printed;

void record_print(String p_text) {
	printed.push_back(p_text.utf8().get_data());
}

class GeometryTest : public PoolTest {
	PrintSinkFunc previous_print = nullptr;

protected:
	void SetUp() override {
		PoolTest::SetUp();
		printed.clear();
		previous_print = print_sink;
		print_sink = record_print;
	}
	void TearDown() override {
		print_sink = previous_print;
		PoolTest::TearDown();
	}
};

typedef std::vector<Face3> Faces;

DVector<Face3> vector_of(const Faces &p_faces) {
	DVector<Face3> v;
	v.resize(int(p_faces.size()));
	for (int i = 0; i < int(p_faces.size()); i++)
		v.set(i, p_faces[i]);
	return v;
}

Faces faces_of(const DVector<Face3> &p_vector) {
	Faces out;
	for (int i = 0; i < p_vector.size(); i++)
		out.push_back(p_vector.get(i));
	return out;
}

Faces moved(Faces p_faces, const Vector3 &p_by, real_t p_scale = 1) {
	for (Face3 &f : p_faces)
		for (Vector3 &v : f.vertex)
			v = v * p_scale + p_by;
	return p_faces;
}

// Faces wound the same way seen from outside, so every shared edge runs
// opposite in its two faces.
Faces tetrahedron() {
	Vector3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0), p3(0, 0, 1);
	return { Face3(p0, p2, p1), Face3(p0, p1, p3), Face3(p0, p3, p2), Face3(p1, p2, p3) };
}

// Twelve faces of the unit cube, two per side in the order -z, +z, -y, +y, -x, +x.
Faces cube() {
	const int quads[6][4][3] = {
		{ { 0, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 }, { 1, 0, 0 } },
		{ { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } },
		{ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 1 }, { 0, 0, 1 } },
		{ { 0, 1, 0 }, { 0, 1, 1 }, { 1, 1, 1 }, { 1, 1, 0 } },
		{ { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 1 }, { 0, 1, 0 } },
		{ { 1, 0, 0 }, { 1, 1, 0 }, { 1, 1, 1 }, { 1, 0, 1 } },
	};
	Faces faces;
	for (const auto &q : quads) {
		Vector3 c[4];
		for (int k = 0; k < 4; k++)
			c[k] = Vector3(real_t(q[k][0]), real_t(q[k][1]), real_t(q[k][2]));
		faces.push_back(Face3(c[0], c[1], c[2]));
		faces.push_back(Face3(c[0], c[2], c[3]));
	}
	return faces;
}

bool same_face(const Face3 &p_a, const Face3 &p_b) {
	for (int v = 0; v < 3; v++)
		if (!(p_a.vertex[v] == p_b.vertex[v]))
			return false;
	return true;
}

// Which input face each output face is, so groups compare as index lists.
std::vector<std::vector<int>> group_indices(const DVector<DVector<Face3>> &p_groups, const Faces &p_input) {
	std::vector<std::vector<int>> out;
	for (int g = 0; g < p_groups.size(); g++) {
		std::vector<int> indices;
		for (const Face3 &f : faces_of(p_groups.get(g))) {
			int found = -1;
			for (int i = 0; i < int(p_input.size()) && found < 0; i++)
				if (same_face(f, p_input[i]))
					found = i;
			indices.push_back(found);
		}
		out.push_back(indices);
	}
	return out;
}

TEST_F(GeometryTest, SeparateObjectsGroupsClosedFacesByEdges) {
	const std::string progress_ok = "connect faces\ngroup faces\ncreated %i groups\ncreation successful\n";
	auto progress = [&](int p_groups) {
		std::string s = progress_ok;
		s.replace(s.find("%i"), 2, std::to_string(p_groups));
		return s;
	};
	const std::string unlinked = "Index p_faces[p_index].links[i].face out of size (len).";

	Faces two;
	Faces a = tetrahedron(), b = moved(tetrahedron(), Vector3(5, 0, 0));
	for (int i = 0; i < 4; i++) {
		two.push_back(a[i]);
		two.push_back(b[i]);
	}
	Faces open_box = cube();
	open_box.erase(open_box.begin() + 2, open_box.begin() + 4); // no +z side
	Faces missing_one = tetrahedron();
	missing_one.pop_back();

	struct Case {
		const char *name;
		Faces faces;
		std::vector<std::vector<int>> groups;
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		// Interleaved input: each group keeps input order.
		{ "two tetrahedra", two, { { 0, 2, 4, 6 }, { 1, 3, 5, 7 } }, {} },
		{ "cube", cube(), { { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } }, {} },
		// No face has all three edges shared: no group is ever started.
		{ "tetrahedron missing a face", missing_one, {}, {} },
		// The four side faces along the open rim are reached and reported,
		// and left out; the six closed faces form one group.
		{ "open box", open_box, { { 0, 1, 2, 5, 7, 8 } }, { unlinked, unlinked, unlinked, unlinked } },
		{ "nothing", {}, {}, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		DVector<Face3> input = vector_of(c.faces);
		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		DVector<DVector<Face3>> groups = Geometry::separate_objects(input);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(group_indices(groups, c.faces), c.groups);
		EXPECT_EQ(recorder.messages(), c.reports);
		EXPECT_EQ(out, progress(int(c.groups.size())));
		EXPECT_EQ(faces_of(input).size(), c.faces.size()); // the input is only read
	}
}

TEST_F(GeometryTest, SeparateObjectsRefusesAnEdgeOfThreeFaces) {
	// The edge (0,0,0)-(1,0,0): run one way by `first`, the other way by two more.
	Face3 first(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
	Face3 up(Vector3(1, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 1));
	Face3 down(Vector3(1, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, -1));
	// Either face of a pair may be the one already linked.
	const Faces orders[] = { { first, up, down }, { up, down, first } };
	for (const Faces &faces : orders) {
		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		DVector<DVector<Face3>> groups = Geometry::separate_objects(vector_of(faces));
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(groups.size(), 0);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "already linked\n", "Condition ' error ' failed. returned: DVector< DVector< Face3 > >()" }));
		EXPECT_EQ(out, "connect faces\n");
	}
}

// Vertices rounded to 1e-4, so edges compare as keys.
typedef std::tuple<long, long, long> Point;
Point point_of(const Vector3 &p_v) {
	return Point(std::lround(p_v.x * 10000), std::lround(p_v.y * 10000), std::lround(p_v.z * 10000));
}

// True when every directed edge appears once and its reverse once: a closed
// hull, wound the same way throughout.
::testing::AssertionResult closed_hull(const Faces &p_faces) {
	std::map<std::pair<Point, Point>, int> edges;
	for (const Face3 &f : p_faces)
		for (int e = 0; e < 3; e++)
			edges[{ point_of(f.vertex[e]), point_of(f.vertex[(e + 1) % 3]) }]++;
	for (const auto &edge : edges) {
		auto reverse = edges.find({ edge.first.second, edge.first.first });
		if (edge.second != 1 || reverse == edges.end() || reverse->second != 1)
			return ::testing::AssertionFailure() << "an edge used " << edge.second << " times, its reverse " << (reverse == edges.end() ? 0 : reverse->second);
	}
	return ::testing::AssertionSuccess();
}

// How many faces lie wholly in the plane axis = value (within 1e-4).
int faces_on_plane(const Faces &p_faces, int p_axis, real_t p_value) {
	int n = 0;
	for (const Face3 &f : p_faces) {
		bool on = true;
		for (const Vector3 &v : f.vertex) {
			real_t c = p_axis == 0 ? v.x : (p_axis == 1 ? v.y : v.z);
			on = on && std::fabs(c - p_value) < 1e-4;
		}
		n += on;
	}
	return n;
}

TEST_F(GeometryTest, WrapGeometryOfAUnitCube) {
	Faces hull = faces_of(Geometry::wrap_geometry(vector_of(cube())));
	EXPECT_EQ(printed, (std::vector<std::string>{
			"AABB Size: -0.010000, -0.010000, -0.010000:1.020000, 1.020000, 1.020000",
			"voxelsize: 0.510000, 0.510000, 0.510000",
	}));
	// 2 x 2 x 2 solid cells: four quads, eight triangles, on each side of the grown box.
	ASSERT_EQ(hull.size(), 48u);
	for (int axis = 0; axis < 3; axis++) {
		SCOPED_TRACE(axis);
		EXPECT_EQ(faces_on_plane(hull, axis, -0.01f), 8);
		EXPECT_EQ(faces_on_plane(hull, axis, 1.01f), 8);
	}
	EXPECT_TRUE(closed_hull(hull));
}

TEST_F(GeometryTest, WrapGeometryCases) {
	struct Case {
		const char *name;
		Faces faces;
		size_t triangles;
		std::vector<std::string> printed;
	};
	const Case cases[] = {
		// One cell, reached by the fill: nothing to show.
		{ "nothing", {}, 0, { "AABB Size: -0.010000, -0.010000, -0.010000:0.020000, 0.020000, 0.020000", "voxelsize: 0.020000, 0.020000, 0.020000" } },
		// 11 cells per axis, solid only in two opposite corners: the fill must
		// walk every other cell, or the cells it misses would show sides.
		{ "two specks", [] {
			Faces f = moved(tetrahedron(), Vector3(), 0.1f);
			Faces far = moved(tetrahedron(), Vector3(10, 10, 10), 0.1f);
			f.insert(f.end(), far.begin(), far.end());
			return f;
		}(),
				24, {} },
		// 5 cells per axis: the shell is solid, the 3 x 3 x 3 inside is
		// enclosed and shows nothing, so only the outside remains.
		{ "hollow box", moved(cube(), Vector3(), 4), 6 * 25 * 2, {} },
		// 50 units or more is one cell on that axis: the whole box as one cell.
		{ "large", { Face3(Vector3(0, 0, 0), Vector3(60, 0, 0), Vector3(0, 60, 0)) }, 12, { "AABB Size: -0.010000, -0.010000, -0.010000:60.020000, 60.020000, 0.020000", "voxelsize: 60.020000, 60.020000, 0.020000" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		printed.clear();
		ReportRecorder recorder;
		Faces hull = faces_of(Geometry::wrap_geometry(vector_of(c.faces)));
		EXPECT_EQ(hull.size(), c.triangles);
		EXPECT_TRUE(closed_hull(hull));
		EXPECT_TRUE(recorder.messages().empty());
		if (!c.printed.empty()) {
			EXPECT_EQ(printed, c.printed);
		}
	}
}

TEST_F(GeometryTest, WrapGeometryHullHugsTheSolidCells) {
	// The two specks: every hull vertex is a corner of one of the two corner cells.
	Faces faces = moved(tetrahedron(), Vector3(), 0.1f);
	Faces far = moved(tetrahedron(), Vector3(10, 10, 10), 0.1f);
	faces.insert(faces.end(), far.begin(), far.end());
	Faces hull = faces_of(Geometry::wrap_geometry(vector_of(faces)));
	const real_t voxel = 10.12f / 11;
	for (const Face3 &f : hull) {
		for (const Vector3 &v : f.vertex) {
			bool near_origin = v.x < voxel && v.y < voxel && v.z < voxel;
			bool near_far = v.x > 10 * voxel - 0.02f && v.y > 10 * voxel - 0.02f && v.z > 10 * voxel - 0.02f;
			EXPECT_TRUE(near_origin || near_far) << v.x << ", " << v.y << ", " << v.z;
		}
	}
}

} // namespace
