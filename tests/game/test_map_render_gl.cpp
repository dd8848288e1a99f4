// The map drawn by the OpenGL renderer through its own indexer, read back
// from the window: what the recording tests cannot show is that the cells'
// placement, the culling and the renderer agree on screen.
#include "game/map_render.h"

#include <filesystem>

#include "drivers/posix/dir_access_posix.h"
#include "drivers/posix/file_access_posix.h"
#include "fileio/image_loader.h"
#include "fileio/image_loader_png.h"
#include "fileio/png_mem_compress.h"
#include "game/map_data.h"
#include "scene/main/scene_main_loop.h"
#include "tests/drivers/opengl/renderer_fixture.h"
#include "tests/support/temp_dir.h"
#include "types/global_vars.h"
#include "types/performance_metrics.h"

using namespace Corvelle;

// The resource folder is the test's own: the MapData loads its floor LOD
// atlas from there, written by the test with tile 0 green and the rest white.
class MapRenderGLTest : public RendererGLTest {
protected:
	TempDir dir;
	ImageLoader_PNG png_loader;
	GlobalVars *vars = nullptr;
	MapData *map_data = nullptr;

	void SetUp() override {
		RendererGLTest::SetUp();
		if (!renderer)
			return;
		FileAccessPosix::register_driver();
		DirAccessPosix::register_driver();
		ImageLoader::add_image_format_loader(&png_loader);
		vars = pool_new(GlobalVars);
		vars->set("path/resources", String::from_utf8(dir.get_path().c_str()));
		write_atlas();
		map_data = pool_new(MapData);
	}
	void TearDown() override {
		if (map_data)
			pool_delete(map_data);
		map_data = nullptr;
		if (vars)
			pool_delete(vars);
		vars = nullptr;
		ImageLoader::reset_for_tests();
		// Moving nodes and spatial objects opens timing areas whose tables
		// live in the pools the fixture checks and closes.
		PerformanceMetrics::reset_for_tests();
		FileAccess::create_func = nullptr;
		DirAccess::create_func = nullptr;
		RendererGLTest::TearDown();
	}

	// 64 x 64: 16 x 16 tiles of 4 pixels. Tile 0 is green in the top and
	// the bottom corner, whichever way up the texture goes.
	void write_atlas() {
		const int size = 64;
		DVector<Uint8> pixels;
		for (int y = 0; y < size; y++)
			for (int x = 0; x < size; x++) {
				bool tile_0 = x < 4 && (y < 4 || y >= size - 4);
				pixels.push_back(tile_0 ? 0 : 255);
				pixels.push_back(255);
				pixels.push_back(tile_0 ? 0 : 255);
			}
		DVector<Uint8> png = PNG_MemCompress::compress(Image(size, size, Image::FORMAT_RGB, pixels));
		std::string file;
		for (int i = 0; i < png.size(); i++)
			file += char(png[i]);
		std::filesystem::create_directory(dir / "textures");
		dir.write_file("textures/floor_lod.png", file);
	}

	static Variant reals(std::initializer_list<double> p_values) {
		DVector<double> values;
		for (double v : p_values)
			values.push_back(v);
		Variant array;
		array.set_real_array(values);
		return array;
	}

	// A floor model: a flat unlit red square filling a cell of size 2 about
	// the cell's origin.
	int add_red_square() {
		IRef<Surface> surface = renderer->create_surface();
		surface->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_TEX_UV_0, 0, 6, Surface::NO_INDEX_ARRAY, 0);
		surface->set_array(Surface::ARRAY_VERTEX, reals({ -1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, -1, 1, 0, 1, -1, 0, 1 }));
		surface->set_array(Surface::ARRAY_NORMAL, reals({ 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0 }));
		surface->set_array(Surface::ARRAY_TEX_UV_0, reals({ 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1 }));
		IRef<Material> material = flat_material();
		material->set("color/diffuse", Color(255, 0, 0, 255));
		material->set("color/ambient", Color(255, 0, 0, 255));
		surface->set_material(material);
		FloorThemeModel model;
		model.model = renderer->create_mesh();
		model.model->add_surface(surface);
		return map_data->add_floor(model);
	}
};

TEST_F(MapRenderGLTest, CellsInViewAreDrawnWhereTheyLie) {
	// One floor of 3 x 3 cells of size 2 with cells in two opposite corners.
	IRef<Map> map(pool_new(Map(2, 2, 1, 3, 3)));
	int red = add_red_square();
	Cell cell;
	cell.floor_theme = Uint16(red);
	map->get_floor(0)->set_cell(0, 0, &cell);
	map->get_floor(0)->set_cell(2, 2, &cell);
	IRef<MapRender> node(pool_new(MapRender(map, map_data)));

	// Looking straight down from 10 above the map's centre, -z up on screen.
	SceneMainLoop loop;
	IRef<CameraNode> camera = pool_new(CameraNode);
	Matrix4 look;
	look.set_lookat(Vector3(3, 10, 3), Vector3(3, 0, 3), Vector3(0, 0, -1));
	camera->set_local_matrix(look);
	Matrix4 projection;
	projection.set_projection(60, 640.0f / 480, 0.1f, 100);
	camera->set_projection_matrix(projection);
	camera->set_as_current();

	auto frame = [&] {
		renderer->frame_begin();
		renderer->render_clear(Renderer::CLEAR_COLOR_DEPTH, Color(0, 0, 255, 255), 1.0f);
		camera->render();
		renderer->frame_end();
	};
	frame();

	// A unit at distance 10 is 240 / (10 tan 30deg) pixels: about 41.6.
	const Pixel red_pixel{ 255, 0, 0 };
	const Pixel blue_pixel{ 0, 0, 255 };
	EXPECT_EQ(node->get_pass(), 1);
	EXPECT_TRUE(read_pixel(237, 323).near(red_pixel, 8)) << read_pixel(237, 323); // cell (0, 0), centre (1, 0, 1)
	EXPECT_TRUE(read_pixel(403, 157).near(red_pixel, 8)) << read_pixel(403, 157); // cell (2, 2), centre (5, 0, 5)
	EXPECT_TRUE(read_pixel(320, 240).near(blue_pixel, 8)) << read_pixel(320, 240); // the empty centre cell

	// From 40 up the cells are farther than 25 from their block's centre
	// (8, 8, 8) and are drawn by the block, textured from the atlas.
	map->generate_bundles();
	look.set_lookat(Vector3(3, 40, 3), Vector3(3, 0, 3), Vector3(0, 0, -1));
	camera->set_local_matrix(look);
	frame();
	// A unit at distance 40 (the block's top at 1 is 39 away) is about 10.6 pixels.
	for (Pixel pixel : { read_pixel(299, 261), read_pixel(341, 219) }) {
		EXPECT_GT(pixel.g, pixel.r) << pixel;
		EXPECT_GT(pixel.g, pixel.b) << pixel;
	}
	EXPECT_TRUE(read_pixel(320, 240).near(blue_pixel, 8)) << read_pixel(320, 240);
}
