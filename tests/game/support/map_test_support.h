// Test support for the game module.
//
// MapRenderer: the recording renderer with a real spatial indexer (so item
// scenes can hold visual nodes), whose textures log what they are asked to
// load into the renderer's calls:
//   "create_texture()"  "load(res://textures/floor_lod.png, 22)"
//
// MapDataTest: the pools, the object registry and the broad-phase hook of a
// scene test, with a MapRenderer made before each test (the renderer
// singleton) and deleted after it. A MapData a test leaves behind fails it.
//
// MapTest: MapDataTest with `map_data`, the MapData singleton, made before
// each test and deleted after it.
#pragma once

#include "game/map_data.h"
#include "tests/render/support/indexing_renderer.h"
#include "tests/scene/node_test_support.h"

class MapRenderer : public IndexingRenderer {
public:
	IRef<Texture> create_texture() override;
};

class MapDataTest : public NodeTest {
protected:
	MapRenderer *renderer = nullptr;

	void SetUp() override;
	void TearDown() override;
};

class MapTest : public MapDataTest {
protected:
	Corvelle::MapData *map_data = nullptr;

	void SetUp() override;
	void TearDown() override;
};
