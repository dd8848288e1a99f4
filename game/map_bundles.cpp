// The map's render blocks. Far from the camera a map is drawn block by
// block: each cube of BUNDLE_SIZE floors x rows x columns becomes one mesh
// in which every non-empty cell is a box textured with its floor model's
// tile of the floor LOD atlas, and faces covered by a neighbour are left
// out. All blocks share one material, so a far block is a single draw.
//
//   generate_bundles
//     for each block:  generate_bundle_block (count)  -> n vertices
//                      a mesh, a surface of n vertices, three arrays
//                      generate_bundle_block (fill)
//                        generate_bundle_cell for each occupied cell,
//                        column outermost, then floor, then row
//
// The boxes are 2 x 2 units and 2, 1 or 0.2 high whatever the map's cell
// size and floor height: they fill a cell exactly only at the default sizes.
#include "game/map.h"

#include <cmath>

#include "game/map_data.h"
#include "render/renderer.h"

namespace Corvelle {

namespace {

// Face f of a box is the outward axis face_axes[f]; its corners c0..c3
// before the height division, in the order the two triangles (c0, c1, c2)
// and (c2, c3, c0) take them, which is clockwise seen from outside: the
// winding the renderer draws as front.
const Vector3 face_axes[6] = {
	Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1),
	Vector3(-1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, -1),
};

const real_t face_corners[6][4][3] = {
	{ { 1, 2, 1 }, { 1, 2, -1 }, { 1, 0, -1 }, { 1, 0, 1 } },
	{ { 1, 2, -1 }, { 1, 2, 1 }, { -1, 2, 1 }, { -1, 2, -1 } },
	{ { -1, 2, 1 }, { 1, 2, 1 }, { 1, 0, 1 }, { -1, 0, 1 } },
	{ { -1, 2, -1 }, { -1, 2, 1 }, { -1, 0, 1 }, { -1, 0, -1 } },
	{ { 1, 0, 1 }, { 1, 0, -1 }, { -1, 0, -1 }, { -1, 0, 1 } },
	{ { 1, 2, -1 }, { -1, 2, -1 }, { -1, 0, -1 }, { 1, 0, -1 } },
};

// Where each corner lies inside its tile of the atlas.
const double corner_uvs[4][2] = { { 0.05, 0.05 }, { 0.95, 0.05 }, { 0.95, 0.95 }, { 0.05, 0.95 } };

const int triangle_corners[6] = { 0, 1, 2, 2, 3, 0 };

const int BLOCK = Map::BUNDLE_SIZE;
const double TILE_SIZE = 1.0 / MapData::FLOOR_LOD_DIVISOR; // of the atlas, in texture units

// Heights 2, 1 and 0.2 for a box, a half block and a floor. A type outside
// the table is drawn as a box.
real_t height_divisor(int p_type) {
	switch (p_type) {
		case TYPE_HALF_BLOCK:
			return 2;
		case TYPE_FLOOR:
			return 10;
		default:
			return 1;
	}
}

} // namespace

bool Map::is_face_hidden(int p_neighbour_type, int p_own_type, int p_dy) {
	if (p_own_type < 0 || p_own_type >= FLOOR_TYPE_MAX) {
		REPORT("model has invalid floor type set, FIXME");
		p_own_type = TYPE_BOX;
	}
	if (p_neighbour_type < 0 || p_neighbour_type >= FLOOR_TYPE_MAX) {
		REPORT("model has invalid floor type set, FIXME");
		p_neighbour_type = TYPE_BOX;
	}
	switch (p_dy) {
		case 0:
			// Types run from the fullest to the emptiest: a side is covered
			// by a neighbour at least as full.
			return p_neighbour_type <= p_own_type;
		case 1:
			return p_own_type == TYPE_BOX && p_neighbour_type != TYPE_FLOOR_NONE;
		case -1:
			return p_neighbour_type == TYPE_BOX;
		default:
			return false;
	}
}

int Map::get_bundle_idx(int p_floor, int p_row, int p_column) const {
	// Checked first: the sum below would overflow far outside the map.
	FAIL_INDEX_V(p_floor, get_floor_count(), -1);
	FAIL_INDEX_V(p_row, get_row_count(), -1);
	FAIL_INDEX_V(p_column, get_column_count(), -1);
	int row_blocks = get_row_count() / BLOCK + 1;
	int column_blocks = get_column_count() / BLOCK + 1;
	return (row_blocks * (p_floor / BLOCK) + p_row / BLOCK) * column_blocks + p_column / BLOCK;
}

int Map::generate_bundle_cell(int p_column, int p_floor, int p_row, const Cell &p_cell, int p_base, double *r_vertices, double *r_uvs, double *r_normals) const {
	// generate_bundles has reported a missing map data once already.
	if (p_cell.is_empty() || !map_data)
		return 0;
	const FloorThemeModel &model = map_data->get_floor(p_cell.floor_theme);
	int type = model.floor_type;
	int tile = model.lod_texture_index;
	if (type == TYPE_FLOOR_NONE)
		return 0;
	real_t divisor = height_divisor(type);
	Matrix4 transform = get_position_for_item(p_floor, p_column, p_row, p_cell.floor_orientation);
	double tile_u = tile % MapData::FLOOR_LOD_DIVISOR;
	double tile_v = tile / MapData::FLOOR_LOD_DIVISOR;
	bool filling = p_base >= 0 && r_vertices;

	int written = 0;
	for (int face = 0; face < 6; face++) {
		Vector3 normal = face_axes[face];
		transform.transform_no_translation(normal);
		real_t length = normal.length();
		if (length != 0)
			normal = normal / length;

		// Rounding halves away from zero: a turned axis such as
		// (-4.4e-8, 0, -1) names the neighbour at dz -1.
		int dx = int(std::round(normal.x));
		int dy = int(std::round(normal.y));
		int dz = int(std::round(normal.z));
		Cell neighbour = get_cell(p_floor + dy, p_column + dx, p_row + dz);
		if (!neighbour.is_empty() && is_face_hidden(map_data->get_floor(neighbour.floor_theme).floor_type, type, dy))
			continue;

		if (filling) {
			for (int k = 0; k < 6; k++) {
				int corner = triangle_corners[k];
				const real_t *c = face_corners[face][corner];
				Vector3 position = transform.transform_copy(Vector3(c[0], c[1] / divisor, c[2]));
				int at = p_base + written + k;
				r_vertices[3 * at] = position.x;
				r_vertices[3 * at + 1] = position.y;
				r_vertices[3 * at + 2] = position.z;
				r_normals[3 * at] = normal.x;
				r_normals[3 * at + 1] = normal.y;
				r_normals[3 * at + 2] = normal.z;
				r_uvs[2 * at] = (tile_u + corner_uvs[corner][0]) * TILE_SIZE;
				r_uvs[2 * at + 1] = (tile_v + corner_uvs[corner][1]) * TILE_SIZE;
			}
		}
		written += 6;
	}
	return written;
}

int Map::generate_bundle_block(int p_column, int p_floor, int p_row, int p_base, double *r_vertices, double *r_uvs, double *r_normals) const {
	// The block's cells, looked up once: each of its rows is searched from
	// the block's first column, so an empty block costs a look at each of
	// its 64 rows and a map's size costs nothing where it has no cells.
	Cell cells[BLOCK][BLOCK][BLOCK]; // [column][floor][row]; default cells are empty
	bool occupied = false;
	for (int f = 0; f < BLOCK && p_floor + f < floor_count; f++) {
		Floor *floor = floors[p_floor + f];
		for (int r = 0; r < BLOCK && p_row + r < floor->get_row_count(); r++) {
			const Row *row = floor->get_row(p_row + r);
			int first = row->find(p_column);
			if (first < 0)
				continue;
			int n = row->size();
			row->lock();
			const Cell *stored = row->data();
			for (int i = first; stored && i < n && stored[i].col < p_column + BLOCK; i++) {
				cells[stored[i].col - p_column][f][r] = stored[i];
				occupied = true;
			}
			row->unlock();
		}
	}
	if (!occupied)
		return 0;

	bool filling = p_base >= 0 && r_vertices;
	int count = 0;
	for (int c = 0; c < BLOCK; c++) {
		for (int f = 0; f < BLOCK; f++) {
			for (int r = 0; r < BLOCK; r++) {
				if (cells[c][f][r].is_empty())
					continue;
				count += generate_bundle_cell(p_column + c, p_floor + f, p_row + r, cells[c][f][r], filling ? p_base + count : -1, r_vertices, r_uvs, r_normals);
			}
		}
	}
	return count;
}

// A REAL_ARRAY of p_values.
static Variant real_array_of(const DVector<double> &p_values) {
	Variant array;
	array.set_real_array(p_values);
	return array;
}

void Map::generate_bundles() {
	int row_count = get_row_count();
	int column_count = get_column_count();
	// One block more than needed on an axis whose count is a multiple of 8;
	// map rendering indexes the list the same way.
	int block_count = (floor_count / BLOCK + 1) * (row_count / BLOCK + 1) * (column_count / BLOCK + 1);
	bundles.resize(0);
	FAIL_IF(bundles.resize(block_count) != OK);

	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);
	FAIL_IF(!map_data);
	bundle_material = renderer->create_material();
	FAIL_IF(bundle_material.is_null());
	write_material_settings(bundle_material.ptr(), {
		{ "color/ambient", Variant(Color(149, 149, 149, 255)) },
		{ "color/diffuse", Variant(Color(255, 255, 255, 255)) },
		{ "color/specular", Variant(Color(0, 0, 0, 255)) },
		{ "color/emission", Variant(Color(0, 0, 0, 255)) },
		{ "flags/visible", Variant(true) },
		{ "flags/double_sided", Variant(false) },
		{ "flags/invert_normals", Variant(false) },
		{ "flags/shaded", Variant(true) },
		{ "flags/draw_z", Variant(true) },
		{ "flags/test_z", Variant(int(Renderer::DEPTH_TEST_LESS)) },
		{ "flags/wireframe", Variant(false) },
		{ "vars/transparency", Variant(0.0) },
		{ "vars/shininess", Variant(0.2) },
		{ "vars/line_thickness", Variant(1.0) },
		{ "vars/normalmap_depth", Variant(0.5) },
		{ "textures/diffuse", Variant(IObjRef(map_data->get_floor_lod())) },
	});

	for (int f0 = 0; f0 < floor_count; f0 += BLOCK) {
		for (int r0 = 0; r0 < row_count; r0 += BLOCK) {
			for (int c0 = 0; c0 < column_count; c0 += BLOCK) {
				int n = generate_bundle_block(c0, f0, r0, -1, nullptr, nullptr, nullptr);
				if (n == 0)
					continue;
				IRef<Mesh> mesh = renderer->create_mesh();
				IRef<Surface> surface = renderer->create_surface();
				CONTINUE_IF(mesh.is_null() || surface.is_null());
				surface->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_TEX_UV_0, 0, n, Surface::NO_INDEX_ARRAY, 0);

				DVector<double> vertices;
				DVector<double> uvs;
				DVector<double> normals;
				CONTINUE_IF(vertices.resize(3 * n) != OK || uvs.resize(2 * n) != OK || normals.resize(3 * n) != OK);
				vertices.write_lock();
				uvs.write_lock();
				normals.write_lock();
				bool written = vertices.data() && uvs.data() && normals.data();
				if (written)
					generate_bundle_block(c0, f0, r0, 0, vertices.data(), uvs.data(), normals.data());
				vertices.unlock();
				uvs.unlock();
				normals.unlock();
				CONTINUE_IF(!written);

				surface->set_array(Surface::ARRAY_VERTEX, real_array_of(vertices));
				surface->set_array(Surface::ARRAY_TEX_UV_0, real_array_of(uvs));
				surface->set_array(Surface::ARRAY_NORMAL, real_array_of(normals));
				surface->set_material(bundle_material);
				mesh->add_surface(surface);

				BundleBlock block;
				block.mesh = mesh;
				block.aabb = mesh->get_AABB();
				bundles.set(get_bundle_idx(f0, r0, c0), block);
			}
		}
	}
}

} // namespace Corvelle
