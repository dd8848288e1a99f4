// Test support for what the map builds from its cells (render blocks,
// collision).
//
// CellRenderer: MapRenderer whose textures are the OpenGL driver's, as a
// material takes no other, but read no file: load logs as MapRenderer's do.
//
// CellMapTest: MapTest with a CellRenderer, which records what its surfaces
// and materials are handed (RecordingRenderer::record_resources), and a
// MapData holding one floor model of each kind in the slots `Theme` names,
// registered as a content pack registers its models. A model's volume fills its
// part of a cell of the default size about the cell's origin, the middle of
// the cell's floor: x and z from -1 to 1, y from 0 to the model's height.
#pragma once

#include "tests/game/support/map_test_support.h"

class CellRenderer : public MapRenderer {
public:
	IRef<Texture> create_texture() override;
};

class CellMapTest : public MapTest {
protected:
	enum Theme {
		BOX, // TYPE_BOX, tile 0, a box volume 2 high
		HALF_BLOCK, // TYPE_HALF_BLOCK, tile 1, a box volume 1 high
		FLOOR, // TYPE_FLOOR, tile 2, a slab volume 0.2 high
		FLOOR_NONE, // TYPE_FLOOR_NONE, tile 3, no volume
		TILE_255, // TYPE_BOX, tile 255, no volume
		TILE_17, // TYPE_BOX, tile 17, no volume
		BAD_TYPE, // floor type 7, tile 0, no volume
		WEDGE, // TYPE_BOX, tile 0, a volume on the cell's +x half only
		THEME_COUNT,
	};

	void SetUp() override;

	// A map of the given size (constructor order: floor height first).
	static IRef<Corvelle::Map> make_map(int p_floors, int p_columns, int p_rows, real_t p_cell_size = 2, real_t p_floor_height = 2);
	// Stores a cell of p_theme, turned p_orientation quarter turns.
	static void put(const IRef<Corvelle::Map> &p_map, int p_floor, int p_column, int p_row, int p_theme, int p_orientation = 0);
	// A convex box from p_min to p_max.
	static IRef<Volume> box_between(const Vector3 &p_min, const Vector3 &p_max);
};
