/*
 * Fills a MapData with floor models for cell tests, on a renderer that notes texture requests
 * instead of carrying them out. SetUp replaces the renderer and the MapData of the base fixture,
 * then adds the models in the order of `Theme`, so an enumerator can serve directly as a cell's
 * floor_theme. make_map and put build maps from those themes.
 */
#include "tests/game/support/cell_map_test_support.h"

#include "collision/convex_polygon_volume.h"
#include "drivers/opengl/texture_gl.h"

using namespace Corvelle;

namespace {

// A driver texture that never gets storage: it only tells its renderer
// what it was asked to load.
class UnloadedTexture : public Texture_GL {
	// Not owned: the renderer has to outlive a texture that may still be asked to load.
	RecordingRenderer *renderer;

public:
	Error load(const String &p_path, int p_flags) override {
		renderer->calls.push_back("load(" + utf8_of(p_path) + ", " + std::to_string(p_flags) + ")");
		return OK;
	}

	explicit UnloadedTexture(RecordingRenderer *p_renderer) :
			renderer(p_renderer) {}
};

} // namespace

IRef<Texture> CellRenderer::create_texture() {
	calls.push_back("create_texture()");
	return IRef<Texture>(pool_new(UnloadedTexture(this)));
}

// Each plane is an outward normal with its distance along that normal, so the lower sides take the
// negated coordinate: a minimum x of -1 gives the normal (-1, 0, 0) at distance 1. p_min must lie
// below p_max on each axis, or the planes enclose nothing.
IRef<Volume> CellMapTest::box_between(const Vector3 &p_min, const Vector3 &p_max) {
	const Plane planes[6] = {
		Plane(Vector3(1, 0, 0), p_max.x),
		Plane(Vector3(-1, 0, 0), -p_min.x),
		Plane(Vector3(0, 1, 0), p_max.y),
		Plane(Vector3(0, -1, 0), -p_min.y),
		Plane(Vector3(0, 0, 1), p_max.z),
		Plane(Vector3(0, 0, -1), -p_min.z),
	};
	return IRef<Volume>(pool_new(ConvexPolygonVolume(planes, 6)));
}

void CellMapTest::SetUp() {
	MapTest::SetUp();
	// The MapData takes its atlas from the renderer that is current when
	// it is made.
	pool_delete(map_data);
	pool_delete(renderer);
	renderer = pool_new(CellRenderer);
	renderer->record_resources = true;
	map_data = pool_new(MapData);
	struct Model {
		int type;
		int tile;
		IRef<Volume> volume;
	};
	const Model models[THEME_COUNT] = {
		{ TYPE_BOX, 0, box_between(Vector3(-1, 0, -1), Vector3(1, 2, 1)) },
		{ TYPE_HALF_BLOCK, 1, box_between(Vector3(-1, 0, -1), Vector3(1, 1, 1)) },
		{ TYPE_FLOOR, 2, box_between(Vector3(-1, 0, -1), Vector3(1, 0.2f, 1)) },
		{ TYPE_FLOOR_NONE, 3, IRef<Volume>() },
		{ TYPE_BOX, 255, IRef<Volume>() },
		{ TYPE_BOX, 17, IRef<Volume>() },
		{ 7, 0, IRef<Volume>() },
		{ TYPE_BOX, 0, box_between(Vector3(0, 0, -1), Vector3(1, 2, 1)) },
	};
	// An empty handle takes pack slot 0, the one the models below name, so they need no real pack.
	map_data->add_content_pack(IRef<IAPI>());
	for (int i = 0; i < THEME_COUNT; i++) {
		FloorThemeModel model;
		model.content_pack = 0;
		model.floor_index = i;
		model.floor_type = models[i].type;
		model.lod_texture_index = models[i].tile;
		model.volume = models[i].volume;
		// A model that landed in another slot would make its `Theme` name stand for the wrong
		// model, so SetUp stops there.
		ASSERT_EQ(map_data->add_floor(model), i);
	}
}

IRef<Map> CellMapTest::make_map(int p_floors, int p_columns, int p_rows, real_t p_cell_size, real_t p_floor_height) {
	return IRef<Map>(pool_new(Map(p_floor_height, p_cell_size, p_floors, p_columns, p_rows)));
}

void CellMapTest::put(const IRef<Map> &p_map, int p_floor, int p_column, int p_row, int p_theme, int p_orientation) {
	Cell cell;
	cell.floor_theme = Uint16(p_theme);
	cell.floor_orientation = Uint8(p_orientation);
	p_map->get_floor(p_floor)->set_cell(p_column, p_row, &cell);
}
