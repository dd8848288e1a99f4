/*
 * Builds small maps from the fixture's models, runs generate_bundles, and checks the meshes that
 * come out, mostly through what the recording renderer was handed. geometry_of turns those
 * recorded calls into a BlockGeometry, and faces_of reduces its vertices to readable face names
 * that the tests compare in exact order. A map must be filled with put before the build and its
 * blocks read after it, since edits reach the blocks only through a new build. The other tests
 * cover the rule for hidden faces, the numbering of blocks, the shared material, and maps that
 * lack floors, data or known themes.
 */
#include "game/map.h"

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/support/cell_map_test_support.h"
#include "tests/support/report_recorder.h"

using namespace Corvelle;

namespace {

// What a block's one surface was handed, vertex by vertex.
struct BlockGeometry {
	std::vector<std::string> calls; // the surface's, in order
	// Six to a face, as two triangles. The normals run in step with them, one to a vertex, so the
	// same index reads both.
	std::vector<Vector3> vertices;
	std::vector<Vector3> normals;
	std::vector<double> uvs; // two a vertex
};

std::vector<double> values_of(const Variant &p_array) {
	std::vector<double> values;
	DVector<double> array = p_array.get_real_array();
	for (int i = 0; i < array.size(); i++)
		values.push_back(array[i]);
	return values;
}

std::vector<Vector3> points_of(const Variant &p_array) {
	std::vector<double> values = values_of(p_array);
	std::vector<Vector3> points;
	// The bound i + 2 keeps the last read inside the array, and a tail of one or two numbers gives
	// no point.
	for (size_t i = 0; i + 2 < values.size(); i += 3)
		points.push_back(Vector3(real_t(values[i]), real_t(values[i + 1]), real_t(values[i + 2])));
	return points;
}

std::string axis_name(const Vector3 &p_normal) {
	const char *names[3] = { "x", "y", "z" };
	for (int axis = 0; axis < 3; axis++) {
		real_t value = axis == 0 ? p_normal.x : axis == 1 ? p_normal.y : p_normal.z;
		// Rounding makes the tiny remainders of a turned normal count as zero: (-0.00000004, 0,
		// -1) gives "-z", not "-x". A vector with no component of at least a half in size gives
		// "none".
		if (std::round(value) != 0)
			return std::string(value > 0 ? "+" : "-") + names[axis];
	}
	return "none";
}

// Each face of the geometry (six vertices) as "floor column row +x": the
// cell of a point just inside the face's middle (cells of size 2), and the
// face's outward axis.
std::vector<std::string> faces_of(const BlockGeometry &p_geometry) {
	std::vector<std::string> faces;
	// Normals are read at the same index as vertices, so both arrays must be equally long.
	// Vertices left over after the last full six are ignored.
	for (size_t first = 0; first + 5 < p_geometry.vertices.size(); first += 6) {
		Vector3 middle;
		for (size_t k = first; k < first + 6; k++)
			middle = middle + p_geometry.vertices[k];
		// The two corners on the shared diagonal count twice, but they lie opposite each other, so
		// the mean is still the face's middle. For (2,2,2), (2,2,0), (2,0,0), (2,0,0), (2,0,2),
		// (2,2,2) it is (2, 1, 1).
		middle = middle / 6;
		Vector3 normal = p_geometry.normals[first];
		// A face lies right on the border between two cells, so its own middle could fall to the
		// neighbour: x = 2 gives column 1, while the step inward to 1.9 gives column 0. The step
		// must stay below 0.2, the height of the thinnest model, or a floor's top would land in
		// the floor beneath.
		Vector3 inside = middle - normal * 0.1f;
		int column = int(std::floor(inside.x / 2));
		int floor = int(std::floor(inside.y / 2));
		int row = int(std::floor(inside.z / 2));
		faces.push_back(std::to_string(floor) + " " + std::to_string(column) + " " + std::to_string(row) + " " + axis_name(normal));
	}
	return faces;
}

::testing::AssertionResult near_point(const Vector3 &p_got, const Vector3 &p_want) {
	// The distance is compared as a whole, not each coordinate, with room for the float error of
	// turned corners.
	if ((p_got - p_want).length() <= 1e-5f)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << p_got.x << ", " << p_got.y << ", " << p_got.z << ") is not (" << p_want.x << ", " << p_want.y << ", " << p_want.z << ")";
}

} // namespace

class BundleTest : public CellMapTest {
protected:
	// The geometry of a block's mesh, from what its surface was handed.
	BlockGeometry geometry_of(const IRef<Mesh> &p_mesh) {
		BlockGeometry geometry;
		EXPECT_FALSE(p_mesh.is_null());
		// EXPECT_FALSE records the failure but does not stop, so a null mesh must return here
		// before it is dereferenced. The caller then gets empty arrays and has to check their size
		// before it indexes them.
		if (p_mesh.is_null())
			return geometry;
		EXPECT_EQ(p_mesh->get_surface_count(), 1);
		IRef<Surface> surface = p_mesh->get_surface(0);
		geometry.calls = renderer->calls_of(surface.ptr());
		// The number in the recorded call tells the arrays apart: 0 holds positions, 2 normals and
		// 8 texture coordinates. The last value is taken, so a surface filled twice would show its
		// final contents.
		geometry.vertices = points_of(renderer->last_value(surface.ptr(), "set_array(0,"));
		geometry.normals = points_of(renderer->last_value(surface.ptr(), "set_array(2,"));
		geometry.uvs = values_of(renderer->last_value(surface.ptr(), "set_array(8,"));
		return geometry;
	}

	// The geometry of block 0 after generate_bundles.
	BlockGeometry first_block(const IRef<Map> &p_map) {
		// Each call builds the whole map again, so a mesh fetched earlier is no longer the one in
		// the map's blocks. Block 0 holds the cells whose floor, row and column are all below 8.
		p_map->generate_bundles();
		return geometry_of(p_map->get_bundles()[0].mesh);
	}

	// How many blocks have a mesh.
	static int meshes_in(const IRef<Map> &p_map) {
		DVector<Map::BundleBlock> blocks = p_map->get_bundles();
		int count = 0;
		for (int i = 0; i < blocks.size(); i++)
			count += blocks[i].mesh.is_null() ? 0 : 1;
		return count;
	}
};

// Pins the exact upload: one surface, 6 faces of 6 vertices make 36, hence 108 numbers for
// positions, 108 for normals and 72 for texture coordinates. The order of the calls is compared
// too, with the texture coordinates before the normals.
TEST_F(BundleTest, ALoneBoxIsOneSurfaceOfSixFacesInAxisOrder) {
	IRef<Map> map = make_map(1, 3, 3);
	put(map, 0, 0, 0, BOX);
	map->generate_bundles();
	DVector<Map::BundleBlock> blocks = map->get_bundles();
	ASSERT_EQ(blocks.size(), 1);
	Map::BundleBlock block = blocks[0];
	EXPECT_EQ(block.last_pass, 0);
	BlockGeometry geometry = geometry_of(block.mesh);

	EXPECT_EQ(geometry.calls, (std::vector<std::string>{
									  "create(4, 261, 0, 36, -1, 0)",
									  "set_array(0, 108)",
									  "set_array(8, 72)",
									  "set_array(2, 108)",
									  "set_material(Material_GL)",
							  }));
	EXPECT_EQ(block.mesh->get_surface(0)->get_material().ptr(), map->bundle_material.ptr());
	EXPECT_EQ(faces_of(geometry), (std::vector<std::string>{ "0 0 0 +x", "0 0 0 +y", "0 0 0 +z", "0 0 0 -x", "0 0 0 -y", "0 0 0 -z" }));

	// The two triangles share the diagonal from (2,2,2) to (2,0,0), so those corners appear twice.
	// The order also fixes which corner of the tile each vertex takes.
	const Vector3 first_face[6] = { Vector3(2, 2, 2), Vector3(2, 2, 0), Vector3(2, 0, 0), Vector3(2, 0, 0), Vector3(2, 0, 2), Vector3(2, 2, 2) };
	for (int k = 0; k < 6; k++) {
		SCOPED_TRACE(k);
		EXPECT_TRUE(near_point(geometry.vertices[k], first_face[k]));
		EXPECT_TRUE(near_point(geometry.normals[k], Vector3(1, 0, 0)));
	}
	// The block keeps its own copy of the bounds, which must agree with the mesh. The second
	// argument of Rect3 is a size, not the far corner.
	EXPECT_EQ(block.aabb, block.mesh->get_AABB());
	EXPECT_EQ(block.aabb, Rect3(Vector3(0, 0, 0), Vector3(2, 2, 2)));
}

TEST_F(BundleTest, EachTypeHasItsHeightAndEveryTriangleFacesOut) {
	struct Case {
		int theme;
		real_t top; // -1: no geometry
	};
	const Case cases[] = {
		{ BOX, 2 },
		{ HALF_BLOCK, 1 },
		{ FLOOR, 0.2f },
		{ FLOOR_NONE, -1 },
		{ BAD_TYPE, 2 }, // drawn as a box
	};
	for (const Case &c : cases) {
		// The base of every model here is square, so a quarter turn about the cell's middle must
		// leave the bounds as they were. A turn about any other point would move the box away from
		// (2, 0, 2), the place of column 1, row 1.
		for (int orientation = 0; orientation < 4; orientation++) {
			SCOPED_TRACE(::testing::Message() << "theme " << c.theme << ", orientation " << orientation);
			IRef<Map> map = make_map(2, 3, 3);
			put(map, 0, 1, 1, c.theme, orientation);
			map->generate_bundles();
			IRef<Mesh> mesh = map->get_bundles()[0].mesh;
			if (c.top < 0) {
				EXPECT_TRUE(mesh.is_null());
				continue;
			}
			BlockGeometry geometry = geometry_of(mesh);
			ASSERT_EQ(geometry.vertices.size(), 36u);
			Rect3 box = mesh->get_AABB();
			EXPECT_TRUE(near_point(box.pos, Vector3(2, 0, 2)));
			EXPECT_TRUE(near_point(box.size, Vector3(2, c.top, 2)));
			// Clockwise seen from outside: the right-handed normal of each
			// triangle points into the box.
			for (size_t k = 0; k < geometry.vertices.size(); k += 3) {
				const Vector3 *t = &geometry.vertices[k];
				// For the first +x triangle the edges are (0,0,-2) and (0,-2,-2). Their cross
				// product is (-4,0,0), and its dot product with the normal (1,0,0) is -4, so the
				// triangle faces out.
				Vector3 winding = (t[1] - t[0]).cross(t[2] - t[0]);
				EXPECT_LT(winding.dot(geometry.normals[k]), 0) << "triangle " << k / 3;
			}
		}
	}
	// A map with no cell set has blocks, but none of them gets a mesh.
	IRef<Map> empty = make_map(2, 3, 3);
	empty->generate_bundles();
	EXPECT_EQ(meshes_in(empty), 0);
}

// The texture is a grid of 16 by 16 tiles, each 0.0625 wide, and a face stays 0.003125 inside its
// tile on every side. Tile 255 is column 15, row 15: 15 * 0.0625 + 0.003125 = 0.940625, and the
// far corner is at 0.9375 + 0.059375 = 0.996875. The half block's side is only half as high but
// still spans its tile's full height.
TEST_F(BundleTest, CornersTakeTheirPlaceInTheModelsTile) {
	struct Case {
		int theme;
		double c0[2]; // u, v of corner c0 (the first vertex)
		double c2[2]; // of corner c2 (the third)
	};
	const Case cases[] = {
		{ TILE_255, { 0.940625, 0.940625 }, { 0.996875, 0.996875 } },
		{ BOX, { 0.003125, 0.003125 }, { 0.059375, 0.059375 } },
		{ TILE_17, { 0.065625, 0.065625 }, { 0.121875, 0.121875 } }, // tile column 1, row 1
		{ HALF_BLOCK, { 0.065625, 0.003125 }, { 0.121875, 0.059375 } }, // tile column 1, row 0
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.theme);
		IRef<Map> map = make_map(1, 1, 1);
		put(map, 0, 0, 0, c.theme);
		BlockGeometry geometry = first_block(map);
		ASSERT_EQ(geometry.uvs.size(), 72u);
		// Two numbers belong to a vertex, so indices 0 and 1 are vertex 0 and indices 4 and 5 are
		// vertex 2, the opposite corner of the same triangle.
		EXPECT_NEAR(geometry.uvs[0], c.c0[0], 1e-6);
		EXPECT_NEAR(geometry.uvs[1], c.c0[1], 1e-6);
		EXPECT_NEAR(geometry.uvs[4], c.c2[0], 1e-6);
		EXPECT_NEAR(geometry.uvs[5], c.c2[1], 1e-6);
	}
}

TEST_F(BundleTest, FacesCoveredByANeighbourAreLeftOut) {
	struct Placed {
		int floor, column, row, theme, orientation;
	};
	struct Case {
		const char *name;
		std::vector<Placed> cells;
		std::vector<std::string> faces; // in the block's order: column, floor, row
	};
	// The expected lists are exact, so they check the order of cells and faces as well as which
	// faces are missing. A face goes only when the neighbour covers it completely, which is why
	// one side of a touching pair can vanish while the other stays.
	const Case cases[] = {
		{ "two boxes, one above the other",
				{ { 0, 0, 0, BOX, 0 }, { 1, 0, 0, BOX, 0 } },
				{ "0 0 0 +x", "0 0 0 +z", "0 0 0 -x", "0 0 0 -y", "0 0 0 -z",
						"1 0 0 +x", "1 0 0 +y", "1 0 0 +z", "1 0 0 -x", "1 0 0 -z" } },
		{ "a floor below a box keeps its top",
				{ { 0, 0, 0, FLOOR, 0 }, { 1, 0, 0, BOX, 0 } },
				{ "0 0 0 +x", "0 0 0 +y", "0 0 0 +z", "0 0 0 -x", "0 0 0 -y", "0 0 0 -z",
						"1 0 0 +x", "1 0 0 +y", "1 0 0 +z", "1 0 0 -x", "1 0 0 -y", "1 0 0 -z" } },
		{ "a half block beside a box loses that side; the box keeps its own",
				{ { 0, 0, 0, HALF_BLOCK, 0 }, { 0, 1, 0, BOX, 0 } },
				{ "0 0 0 +y", "0 0 0 +z", "0 0 0 -x", "0 0 0 -y", "0 0 0 -z",
						"0 1 0 +x", "0 1 0 +y", "0 1 0 +z", "0 1 0 -x", "0 1 0 -y", "0 1 0 -z" } },
		{ "boxes side by side share no face; the faces toward the map's edge stay",
				{ { 0, 0, 0, BOX, 0 }, { 0, 1, 0, BOX, 0 } },
				{ "0 0 0 +y", "0 0 0 +z", "0 0 0 -x", "0 0 0 -y", "0 0 0 -z",
						"0 1 0 +x", "0 1 0 +y", "0 1 0 +z", "0 1 0 -y", "0 1 0 -z" } },
		{ "a box with nothing to hide it beside a model without geometry",
				{ { 0, 0, 0, BOX, 0 }, { 0, 1, 0, FLOOR_NONE, 0 } },
				{ "0 0 0 +x", "0 0 0 +y", "0 0 0 +z", "0 0 0 -x", "0 0 0 -y", "0 0 0 -z" } },
		// Turned once, face 0 points to -z: the neighbour it looks at is
		// the one along -z, and the turned faces follow in face order.
		{ "a box with orientation 1 takes its neighbour along -z",
				{ { 0, 0, 0, BOX, 0 }, { 0, 0, 1, BOX, 1 } },
				{ "0 0 0 +x", "0 0 0 +y", "0 0 0 -x", "0 0 0 -y", "0 0 0 -z",
						"0 0 1 +y", "0 0 1 +x", "0 0 1 +z", "0 0 1 -y", "0 0 1 -x" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		IRef<Map> map = make_map(2, 2, 2);
		for (const Placed &p : c.cells)
			put(map, p.floor, p.column, p.row, p.theme, p.orientation);
		EXPECT_EQ(faces_of(first_block(map)), c.faces);
	}
}

// A quarter turn takes an offset (x, y, z) from the cell's middle to (z, y, -x). The corner's
// offset (1, 2, 1) becomes (1, 2, -1), and adding the origin (1, 0, 1) gives (2, 2, 0).
TEST_F(BundleTest, ATurnedCellTurnsItsNormalsAndCorners) {
	IRef<Map> map = make_map(1, 1, 1);
	put(map, 0, 0, 0, BOX, 1);
	BlockGeometry geometry = first_block(map);
	ASSERT_EQ(geometry.vertices.size(), 36u);
	// Face 0's axis turned a quarter about +y: (cos 90, 0, -sin 90) in floats.
	EXPECT_NEAR(geometry.normals[0].x, 0, 1e-7);
	EXPECT_NEAR(geometry.normals[0].y, 0, 1e-7);
	EXPECT_NEAR(geometry.normals[0].z, -1, 1e-7);
	// Corner (1, 2, 1) of face 0 turned about the cell's origin (1, 0, 1).
	EXPECT_TRUE(near_point(geometry.vertices[0], Vector3(2, 2, 0)));
}

// The arguments are the neighbour's type, the cell's own type and the floor step to the neighbour.
// At step 0 a side is hidden when the neighbour is at least as high. At step 1 a top is hidden
// only if the cell is a full box and the neighbour has geometry. At step -1 a bottom is hidden
// only by a box below, and a step of 2 hides nothing.
TEST_F(BundleTest, HiddenFacesFollowTheTypes) {
	struct Case {
		int neighbour, own, dy;
		bool hidden;
	};
	const Case cases[] = {
		{ TYPE_BOX, TYPE_BOX, 0, true },
		{ TYPE_HALF_BLOCK, TYPE_BOX, 0, false },
		{ TYPE_BOX, TYPE_HALF_BLOCK, 0, true },
		{ TYPE_HALF_BLOCK, TYPE_HALF_BLOCK, 0, true },
		{ TYPE_FLOOR, TYPE_HALF_BLOCK, 0, false },
		{ TYPE_FLOOR, TYPE_FLOOR, 0, true },
		{ TYPE_FLOOR_NONE, TYPE_FLOOR, 0, false },
		{ TYPE_FLOOR, TYPE_BOX, 1, true },
		{ TYPE_FLOOR_NONE, TYPE_BOX, 1, false },
		{ TYPE_BOX, TYPE_HALF_BLOCK, 1, false },
		{ TYPE_BOX, TYPE_FLOOR, -1, true },
		{ TYPE_HALF_BLOCK, TYPE_BOX, -1, false },
		{ TYPE_BOX, TYPE_BOX, 2, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.neighbour << " " << c.own << " " << c.dy);
		EXPECT_EQ(Map::is_face_hidden(c.neighbour, c.own, c.dy), c.hidden);
	}

	// One report is due for each invalid argument: two from the first call, where both types are
	// invalid, and one from the second, where only the cell's own type is.
	ReportRecorder recorder;
	EXPECT_TRUE(Map::is_face_hidden(-1, 9, 0)) << "both taken as boxes";
	EXPECT_TRUE(Map::is_face_hidden(TYPE_BOX, 4, 1)) << "the top of what is taken as a box";
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
											"model has invalid floor type set, FIXME",
											"model has invalid floor type set, FIXME",
											"model has invalid floor type set, FIXME",
									}));
}

TEST_F(BundleTest, AnInvalidTypeIsReportedAndTakenAsABox) {
	IRef<Map> map = make_map(1, 2, 1);
	// The bad cell must hide the box's -x face and lose its own +x face, just as a real box would.
	// Its type is looked up once per cell and pass, not once per visible face, or there would be
	// more than four reports.
	put(map, 0, 0, 0, BAD_TYPE);
	put(map, 0, 1, 0, BOX);
	ReportRecorder recorder;
	BlockGeometry geometry = first_block(map);
	EXPECT_EQ(faces_of(geometry), (std::vector<std::string>{
										  "0 0 0 +y", "0 0 0 +z", "0 0 0 -x", "0 0 0 -y", "0 0 0 -z",
										  "0 1 0 +x", "0 1 0 +y", "0 1 0 +z", "0 1 0 -y", "0 1 0 -z" }));
	// Once as the cell's own type, once as the box's neighbour, in the
	// counting pass and again in the filling one.
	EXPECT_EQ(recorder.messages(), std::vector<std::string>(4, "model has invalid floor type set, FIXME"));
}

// Each side has size / 8 + 1 blocks in whole numbers, so a side that is a multiple of 8 gets one
// more layer that stays empty. A map of 10 floors, 16 rows and 16 columns has 2 * 3 * 3 = 18
// blocks, and floor 9 starts the second layer at index 9.
TEST_F(BundleTest, BlocksCoverTheMapEightCellsASide) {
	struct Case {
		// Rows come before columns here and in get_bundle_idx, but make_map and put take the
		// column first, so the two are swapped at those calls.
		int floors, rows, columns;
		int blocks;
		int floor, row, column; // a cell
		int index; // its block
	};
	const Case cases[] = {
		{ 3, 20, 9, 6, 0, 17, 8, 5 },
		{ 8, 8, 8, 8, 7, 7, 7, 0 },
		{ 10, 16, 16, 18, 9, 0, 0, 9 },
		{ 1, 1, 1, 1, 0, 0, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.floors << " x " << c.rows << " x " << c.columns);
		IRef<Map> map = make_map(c.floors, c.columns, c.rows);
		EXPECT_EQ(map->get_bundle_idx(c.floor, c.row, c.column), c.index);
		put(map, c.floor, c.column, c.row, BOX);
		map->generate_bundles();
		DVector<Map::BundleBlock> blocks = map->get_bundles();
		ASSERT_EQ(blocks.size(), c.blocks);
		for (int i = 0; i < blocks.size(); i++) {
			EXPECT_EQ(blocks[i].mesh.is_null(), i != c.index) << "block " << i;
			EXPECT_EQ(blocks[i].last_pass, 0);
		}
	}
}

// Each of the 6 sides of the cube shows 8 * 8 = 64 faces of 6 vertices, 2304 in all. The inner
// faces between the 512 boxes must all be gone.
TEST_F(BundleTest, AFullBlockKeepsOnlyItsOuterFaces) {
	IRef<Map> map = make_map(8, 8, 8);
	for (int f = 0; f < 8; f++)
		for (int c = 0; c < 8; c++)
			for (int r = 0; r < 8; r++)
				put(map, f, c, r, BOX);
	map->generate_bundles();
	EXPECT_EQ(meshes_in(map), 1);
	BlockGeometry geometry = geometry_of(map->get_bundles()[0].mesh);
	EXPECT_EQ(geometry.vertices.size(), size_t(6 * 64 * 6));
	EXPECT_EQ(geometry.calls[0], "create(4, 261, 0, 2304, -1, 0)");
	// The first cell of the block's order (column, floor, row) is 0 0 0,
	// the next one the cell of row 1: its faces follow.
	std::vector<std::string> faces = faces_of(geometry);
	// Five faces reach from the first cell into the second, which is enough to show that the row
	// is the fastest of the three loops.
	EXPECT_EQ(std::vector<std::string>(faces.begin(), faces.begin() + 5),
			(std::vector<std::string>{ "0 0 0 -x", "0 0 0 -y", "0 0 0 -z", "0 0 1 -x", "0 0 1 -y" }));
	EXPECT_EQ(map->get_bundles()[0].aabb, Rect3(Vector3(), Vector3(16, 16, 16)));
}

TEST_F(BundleTest, EachBuildMakesANewMaterialAndEarlierMeshesKeepTheirs) {
	IRef<Map> map = make_map(1, 2, 2);
	put(map, 0, 0, 0, BOX);
	map->generate_bundles();
	// Holding these references through the second build keeps the old objects alive. Otherwise a
	// new one could be given the same address, and the pointer comparisons below would prove
	// nothing.
	IRef<Material> first = map->bundle_material;
	IRef<Mesh> first_mesh = map->get_bundles()[0].mesh;
	ASSERT_FALSE(first.is_null());
	EXPECT_EQ(renderer->calls_of(first.ptr()), (std::vector<std::string>{
													   "set(color/ambient)",
													   "set(color/diffuse)",
													   "set(color/specular)",
													   "set(color/emission)",
													   "set(flags/visible)",
													   "set(flags/double_sided)",
													   "set(flags/invert_normals)",
													   "set(flags/shaded)",
													   "set(flags/draw_z)",
													   "set(flags/test_z)",
													   "set(flags/wireframe)",
													   "set(vars/transparency)",
													   "set(vars/shininess)",
													   "set(vars/line_thickness)",
													   "set(vars/normalmap_depth)",
													   "set(textures/diffuse)",
											   }));
	struct Value {
		const char *path;
		Variant value;
	};
	const Value values[] = {
		{ "set(color/ambient", Variant(Color(149, 149, 149, 255)) },
		{ "set(color/diffuse", Variant(Color(255, 255, 255, 255)) },
		{ "set(color/specular", Variant(Color(0, 0, 0, 255)) },
		{ "set(color/emission", Variant(Color(0, 0, 0, 255)) },
		{ "set(flags/visible", Variant(true) },
		{ "set(flags/double_sided", Variant(false) },
		{ "set(flags/invert_normals", Variant(false) },
		{ "set(flags/shaded", Variant(true) },
		{ "set(flags/draw_z", Variant(true) },
		{ "set(flags/test_z", Variant(2) },
		{ "set(flags/wireframe", Variant(false) },
		{ "set(vars/transparency", Variant(0.0) },
		{ "set(vars/shininess", Variant(0.2) },
		{ "set(vars/line_thickness", Variant(1.0) },
		{ "set(vars/normalmap_depth", Variant(0.5) },
	};
	for (const Value &v : values) {
		SCOPED_TRACE(v.path);
		Variant got = renderer->last_value(first.ptr(), v.path);
		// The type is compared as well as the text, so a flag stored as a number or a whole number
		// in place of a real one would be noticed.
		EXPECT_EQ(got.get_type(), v.value.get_type());
		EXPECT_EQ(utf8_of(got.get_string()), utf8_of(v.value.get_string()));
	}
	Variant texture = renderer->last_value(first.ptr(), "set(textures/diffuse");
	ASSERT_EQ(texture.get_type(), Variant::IOBJ);
	EXPECT_EQ(texture.get_IOBJ().get_shared(), map_data->get_floor_lod().get_shared());
	EXPECT_FALSE(texture.get_IOBJ().is_null());

	map->generate_bundles();
	EXPECT_NE(map->bundle_material.ptr(), first.ptr());
	EXPECT_NE(map->get_bundles()[0].mesh.ptr(), first_mesh.ptr());
	EXPECT_EQ(first_mesh->get_surface(0)->get_material().ptr(), first.ptr());
	EXPECT_EQ(map->get_bundles()[0].mesh->get_surface(0)->get_material().ptr(), map->bundle_material.ptr());
}

TEST_F(BundleTest, CellEditsWaitForTheNextBuild) {
	IRef<Map> map = make_map(1, 9, 1);
	put(map, 0, 0, 0, BOX);
	map->generate_bundles();
	IRef<Mesh> built = map->get_bundles()[0].mesh;

	// Column 8 is in block 1, as 8 / 8 = 1. One edit therefore adds to an empty block while the
	// next empties block 0, and neither may show before the build.
	put(map, 0, 8, 0, BOX);
	map->get_floor(0)->set_cell(0, 0, nullptr);
	EXPECT_EQ(map->get_bundles()[0].mesh.ptr(), built.ptr());
	EXPECT_TRUE(map->get_bundles()[1].mesh.is_null());

	map->generate_bundles();
	EXPECT_TRUE(map->get_bundles()[0].mesh.is_null());
	EXPECT_FALSE(map->get_bundles()[1].mesh.is_null());

	// The size is the same as before, so the blocks are dropped by the call itself and not by a
	// difference in size.
	map->set_map_size(1, 9, 1);
	EXPECT_EQ(map->get_bundles().size(), 0) << "a new size drops the blocks";
}

TEST_F(BundleTest, AMapWithoutFloorsHasOneEmptyBlock) {
	ReportRecorder recorder;
	IRef<Map> map = make_map(0, 3, 3);
	// Making a map with no floors may report too. Clearing here leaves just the two reports of the
	// build.
	recorder.clear();
	map->generate_bundles();
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
											"Condition ' floor_count<=0 ' failed. returned: 0",
											"Condition ' floor_count<=0 ' failed. returned: 0",
									}));
	ASSERT_EQ(map->get_bundles().size(), 1);
	EXPECT_TRUE(map->get_bundles()[0].mesh.is_null());
	// The material is made and its 16 values set even though no mesh will use it.
	EXPECT_EQ(renderer->calls_of(map->bundle_material.ptr()).size(), 16u);
	for (const std::string &call : renderer->names())
		EXPECT_TRUE(call != "create_mesh" && call != "create_surface") << call;
}

TEST_F(BundleTest, ThemesTheTableDoesNotHoldAreDrawnAsTheDefaultModel) {
	IRef<Map> map = make_map(1, 2, 1);
	put(map, 0, 0, 0, TILE_255);
	put(map, 0, 1, 0, 999);
	ReportRecorder recorder;
	BlockGeometry geometry = first_block(map);
	// The default model is a box of tile 0: the two boxes share no face.
	EXPECT_EQ(geometry.vertices.size(), 60u);
	EXPECT_NEAR(geometry.uvs[30 * 2], 0.003125, 1e-6);
	EXPECT_FALSE(recorder.messages().empty());
	for (const std::string &message : recorder.messages())
		EXPECT_EQ(message, "Index p_theme out of size (last_floor+1).");

	// The table emptied between two builds: every cell is an unknown theme.
	map_data->clear();
	recorder.clear();
	geometry = first_block(map);
	EXPECT_EQ(geometry.vertices.size(), 60u);
	EXPECT_FALSE(recorder.messages().empty());
	for (const std::string &message : recorder.messages())
		EXPECT_EQ(message, "Index p_theme out of size (last_floor+1).");
}

TEST_F(BundleTest, TheLargestMapIsBuiltWhereItHasCells) {
	IRef<Map> map = make_map(255, 255, 255);
	put(map, 0, 0, 0, BOX);
	put(map, 254, 254, 254, HALF_BLOCK);
	ReportRecorder recorder;
	map->generate_bundles();
	EXPECT_EQ(recorder.count(), 0u);
	DVector<Map::BundleBlock> blocks = map->get_bundles();
	// 255 / 8 + 1 = 32 blocks a side. Cell 254 is in block 31 on each axis, which makes its block
	// the very last, and its corner is at 254 * 2 = 508.
	ASSERT_EQ(blocks.size(), 32 * 32 * 32);
	EXPECT_EQ(meshes_in(map), 2);
	int last = map->get_bundle_idx(254, 254, 254);
	EXPECT_EQ(last, 32 * 32 * 32 - 1);
	ASSERT_FALSE(blocks[last].mesh.is_null());
	EXPECT_TRUE(near_point(blocks[last].aabb.pos, Vector3(508, 508, 508)));
	EXPECT_TRUE(near_point(blocks[last].aabb.size, Vector3(2, 1, 2)));
}

TEST_F(BundleTest, WithoutMapDataTheBlocksStayEmpty) {
	IRef<Map> map = make_map(1, 9, 1);
	put(map, 0, 0, 0, BOX);
	map->set_map_data(nullptr);
	ReportRecorder recorder;
	map->generate_bundles();
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !map_data ' failed." }));
	// The blocks are laid out before the missing data is noticed, 9 columns giving two of them,
	// while the material would only be made afterwards and stays null.
	EXPECT_EQ(map->get_bundles().size(), 2);
	EXPECT_EQ(meshes_in(map), 0);
	EXPECT_TRUE(map->bundle_material.is_null());
}
