#include "game/map_render.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "game/map_collision.h"
#include "game/map_data.h"
#include "physics/physics.h"
#include "render/renderer.h"
#include "scene/main/scene_main_loop.h"
#include "tests/game/support/cell_map_test_support.h"
#include "tests/support/report_recorder.h"

using namespace Corvelle;

namespace {

typedef std::vector<std::string> Lines;

// The plane n.p <= d.
Plane inside(real_t p_x, real_t p_y, real_t p_z, real_t p_d) {
	return Plane(Vector3(p_x, p_y, p_z), p_d);
}

// An indexer that has no object to give.
class RefusingIndexer : public DefaultIndexer {
public:
	SpatialObject *create_spatial_object() override { return nullptr; }
};

} // namespace

// The cell maps' fixture: its renderer gives the driver's textures, which
// the render blocks' material takes.
class MapRenderTest : public CellMapTest {
protected:
	IRef<Map> map;
	IRef<MapRender> node;

	// A map of p_floors floors of 8 x 6 cells of size 2, floor height 2.
	void make_map(int p_floors, int p_columns = 8, int p_rows = 6) {
		map = IRef<Map>(pool_new(Map(2, 2, p_floors, p_columns, p_rows)));
		node = IRef<MapRender>(pool_new(MapRender(map, map_data)));
	}
	// A floor model whose model (and editor model, when named) print by
	// name; its slot.
	int add_model(const std::string &p_name, const std::string &p_editor_name = "") {
		FloorThemeModel model;
		model.model = renderer->create_mesh();
		renderer->resource_names[model.model.ptr()] = p_name;
		if (!p_editor_name.empty()) {
			model.editor_model = renderer->create_mesh();
			renderer->resource_names[model.editor_model.ptr()] = p_editor_name;
		}
		return map_data->add_floor(model);
	}
	IRef<Material> named_material(const std::string &p_name) {
		IRef<Material> material = renderer->create_material();
		renderer->resource_names[material.ptr()] = p_name;
		return material;
	}
	void put(int p_floor, int p_col, int p_row, int p_theme) {
		Cell cell;
		cell.floor_theme = Uint16(p_theme);
		cell.floor_orientation = 0;
		map->get_floor(p_floor)->set_cell(p_col, p_row, &cell);
	}
	// One cell on every floor, at column 0, row 0, drawn as "f<floor>".
	void mark_floors() {
		for (int f = 0; f < map->get_floor_count(); f++)
			put(f, 0, 0, add_model("f" + std::to_string(f)));
	}
	void draw(const ConvexGroup &p_planes = ConvexGroup()) {
		SpatialRenderData data;
		data.frustum_planes = p_planes;
		renderer->calls.clear();
		node->draw_map(data);
	}
	// The names of the meshes drawn since the last draw, with their
	// material when one is given.
	Lines drawn() const {
		Lines out;
		for (const std::string &call : renderer->calls) {
			if (call.compare(0, 12, "render_mesh(") != 0)
				continue;
			std::string args = call.substr(12, call.size() - 13);
			std::string mesh = args.substr(0, args.find(','));
			std::string material = args.substr(args.rfind(", ") + 2);
			out.push_back(material == "null" ? mesh : mesh + " in " + material);
		}
		return out;
	}
	void TearDown() override {
		node = IRef<MapRender>();
		map = IRef<Map>();
		CellMapTest::TearDown();
	}
};

TEST_F(MapRenderTest, TheWalkStartsAtTheCamerasFloorAndGoesDownThenUp) {
	make_map(5);
	mark_floors();
	SceneMainLoop loop;
	IRef<CameraNode> camera = make<CameraNode>("camera");
	camera->set_as_current();
	struct Case {
		real_t y;
		Lines floors;
	};
	const Case cases[] = {
		{ 5.9f, { "f2", "f1", "f0", "f3", "f4" } },
		{ -3, { "f0", "f1", "f2", "f3", "f4" } },
		{ 100, { "f4", "f3", "f2", "f1", "f0" } },
	};
	int pass = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.y);
		camera->set_local_matrix(translated(Vector3(3, c.y, 1)));
		draw();
		EXPECT_EQ(drawn(), c.floors);
		EXPECT_EQ(node->get_pass(), ++pass);
		EXPECT_TRUE(node->get_camera_pos() == Vector3(3, c.y, 1));
	}
}

TEST_F(MapRenderTest, InPlayAFloorOutOfViewEndsTheWalkThatWay) {
	make_map(5);
	mark_floors();
	SceneMainLoop loop;
	IRef<CameraNode> camera = make<CameraNode>("camera");
	camera->set_as_current();
	// y >= 9, widened by two cells to y >= 5: floors 3 and 4 are in view.
	ConvexGroup planes;
	planes.push_back(inside(0, -1, 0, -9));
	struct Case {
		real_t y;
		Lines floors;
	};
	const Case cases[] = {
		{ 6.5f, { "f3", "f4" } },
		{ 0, {} }, // floors 0 and 1 end both walks before floors 3 and 4
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.y);
		camera->set_local_matrix(translated(Vector3(0, c.y, 0)));
		draw(planes);
		EXPECT_EQ(drawn(), c.floors);
	}
}

TEST_F(MapRenderTest, PlanesComeIntoMapSpaceWidenedByTwoCells) {
	make_map(1, 8, 2);
	for (int col = 1; col <= 5; col++)
		put(0, col, 0, add_model("c" + std::to_string(col)));
	node->set_local_matrix(translated(Vector3(10, 0, 0)));
	ConvexGroup planes;
	planes.push_back(inside(1, 0, 0, 13)); // world x <= 13: map x <= 3, widened to 7
	draw(planes);
	EXPECT_EQ(drawn(), (Lines{ "c1", "c2", "c3" }));
	// The cells are placed under the node: c1's centre is at map x 3.
	EXPECT_NE(std::find(renderer->calls.begin(), renderer->calls.end(), "render_set_matrix(2, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 13 0 1 1])"), renderer->calls.end());
}

TEST_F(MapRenderTest, EditModeDrawsTheFloorsAroundTheActiveLevelWithItsAidsOnIt) {
	make_map(5);
	mark_floors();
	map->edit_set_grid_material(named_material("grid"));
	map->set_edit_mode(true);
	struct Case {
		int active, below, above;
		bool grid;
		Lines floors;
		int grid_floor; // -1: no aids
	};
	const Case cases[] = {
		{ 2, 1, 1, true, { "f1", "f2", "f3" }, 2 },
		{ 2, 1, 1, false, { "f1", "f2", "f3" }, -1 },
		{ 0, 30, 1, true, { "f0", "f1" }, 0 },
		{ 4, 2, 30, true, { "f3", "f2", "f4" }, 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.active);
		map->edit_set_active_level(c.active);
		map->edit_set_floors_visible(c.below, c.above);
		map->edit_set_grid_visible(c.grid);
		draw();
		EXPECT_EQ(drawn(), c.floors);
		Lines grids;
		for (const std::string &call : renderer->calls)
			if (call == "render_primitive_set_material(grid)")
				grids.push_back(call);
		EXPECT_EQ(grids.size(), c.grid_floor < 0 ? 0u : 1u);
		if (c.grid_floor >= 0) {
			std::string lift = "render_set_matrix(2, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 " + std::to_string(2 * c.grid_floor) + " 0 1])";
			auto at = std::find(renderer->calls.begin(), renderer->calls.end(), "render_primitive_set_material(grid)");
			EXPECT_EQ(*(at - 1), lift);
		}
	}
}

// A script may give the editor any int: the walk visits only the floors
// there are, each once (never two thousand million that are not), and the
// cursor and selection draw without overflowing (run under the sanitizer
// build as well).
TEST_F(MapRenderTest, EditValuesAtTheIntLimitsDrawOnlyTheFloorsThereAre) {
	const int largest = 2147483647, smallest = -2147483647 - 1;
	make_map(5);
	mark_floors();
	map->edit_set_grid_material(named_material("grid"));
	map->edit_set_cursor_material(named_material("cursor"));
	map->set_edit_mode(true);
	struct Case {
		int active, below, above;
		Lines floors;
	};
	const Case cases[] = {
		{ largest, largest, largest, { "f4", "f3", "f2", "f1", "f0" } },
		{ smallest, largest, largest, {} },
		{ 2, largest, largest, { "f1", "f0", "f2", "f3", "f4" } },
		{ 2, smallest, smallest, { "f2" } },
		{ 7, 3, 0, { "f4" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.active) + " " + std::to_string(c.below) + " " + std::to_string(c.above));
		map->edit_set_active_level(c.active);
		map->edit_set_floors_visible(c.below, c.above);
		map->edit_set_grid_visible(true);
		map->edit_set_current_cell(2, smallest, largest, largest, smallest);
		map->edit_set_selection(2, smallest, smallest, largest, largest);
		ReportRecorder recorder;
		draw();
		EXPECT_EQ(drawn(), c.floors);
		// An active level outside the floors is reported, as always.
		EXPECT_EQ(recorder.count(), c.active >= 0 && c.active < 5 ? 0u : 1u);
	}
}

TEST_F(MapRenderTest, TheEditorsMaterialsAndModelsMarkTheCurrentFloorAndCell) {
	make_map(2);
	int plain = add_model("plain");
	int edited = add_model("model", "editor");
	put(0, 0, 0, plain);
	put(0, 1, 0, edited);
	put(1, 0, 0, plain);
	map->edit_set_current_floor_material(named_material("floor"));
	map->edit_set_floors_visible(1, 1);
	struct Case {
		const char *what;
		bool edit;
		int current_floor;
		bool cell_material;
		Lines drawn;
	};
	const Case cases[] = {
		{ "play", false, 0, true, { "plain", "model", "plain" } },
		{ "on the current floor", true, 0, false, { "plain in floor", "editor in floor", "plain" } },
		{ "with a cell material", true, 0, true, { "plain in floor", "editor in cell", "plain" } },
		{ "another floor current", true, 1, true, { "plain", "editor", "plain in floor" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		map->set_edit_mode(c.edit);
		map->edit_set_current_cell(c.current_floor, 1, 0, 1, 1);
		map->edit_set_current_cell_material(c.cell_material ? named_material("cell") : IRef<Material>());
		map->edit_set_grid_visible(false);
		draw();
		EXPECT_EQ(drawn(), c.drawn);
	}
}

TEST_F(MapRenderTest, BadSpansAndCellsWithoutModelsAreSkipped) {
	make_map(1);
	int model = add_model("model");
	FloorThemeModel bare; // no meshes
	int empty = map_data->add_floor(bare);
	put(0, 2, 1, model);
	put(0, 3, 1, empty);
	put(0, 6, 1, model);

	ReportRecorder recorder;
	renderer->calls.clear();
	node->draw_row_span(0, 6, 0, 7);
	node->draw_row_span(0, -1, 0, 7);
	node->draw_row_span(1, 1, 0, 7);
	node->draw_row_span(0, 1, 3, 5);
	EXPECT_EQ(recorder.messages(), (Lines{ "Index p_row out of size (row_count).", "Index p_row out of size (row_count).", "Index p_floor out of size (floor_count)." }));
	EXPECT_EQ(drawn(), Lines{});
	node->draw_row_span(0, 1, 2, 6);
	EXPECT_EQ(drawn(), (Lines{ "model", "model" }));
}

TEST_F(MapRenderTest, FarCellsDrawThroughTheirBlockOncePerPass) {
	make_map(1, 16, 16);
	int model = add_model("model");
	for (int col = 0; col < 8; col++)
		put(0, col, 0, model);
	put(0, 8, 0, model); // the next block along x, centre (24, 8, 8)
	map->generate_bundles();
	ASSERT_GT(map->get_bundle_count(), 1);
	renderer->resource_names[map->get_bundle(0).mesh.ptr()] = "block 0";
	renderer->resource_names[map->get_bundle(1).mesh.ptr()] = "block 1";

	SceneMainLoop loop;
	IRef<CameraNode> camera = make<CameraNode>("camera");
	camera->set_as_current();
	Lines cells(8, "model");
	struct Case {
		const char *what;
		Vector3 camera;
		Lines drawn;
	};
	const Case cases[] = {
		// Block 0's centre is (8, 8, 8).
		{ "exactly 25 away", Vector3(8, 8, 33), { "block 0", "block 1" } },
		{ "just inside 25", Vector3(8, 8, 32.9f), { "model", "model", "model", "model", "model", "model", "model", "model", "block 1" } },
		{ "far away", Vector3(8, 300, 8), { "block 0", "block 1" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		camera->set_local_matrix(translated(c.camera));
		draw();
		EXPECT_EQ(drawn(), c.drawn);
	}
	// A block is drawn at the node's own matrix, its cells baked in.
	node->set_local_matrix(translated(Vector3(0, 0, 5)));
	draw();
	auto at = std::find(renderer->calls.begin(), renderer->calls.end(), "render_mesh(block 0, null, null)");
	ASSERT_NE(at, renderer->calls.end());
	EXPECT_EQ(*(at - 1), "render_set_matrix(2, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 5 1])");

	// Editing draws every cell by itself, however far.
	map->set_edit_mode(true);
	map->edit_set_grid_visible(false);
	draw();
	EXPECT_EQ(drawn(), Lines(9, "model"));
}

TEST_F(MapRenderTest, AFarBlockWithoutAMeshLeavesItsCellsToTheirModels) {
	make_map(1, 7, 7);
	map->generate_bundles(); // no cells yet: the one block has no mesh
	ASSERT_EQ(map->get_bundle_count(), 1);
	put(0, 1, 1, add_model("model"));
	SceneMainLoop loop;
	IRef<CameraNode> camera = make<CameraNode>("camera");
	camera->set_as_current();
	camera->set_local_matrix(translated(Vector3(8, 300, 8)));
	for (int pass = 1; pass <= 2; pass++) {
		SCOPED_TRACE(pass);
		ReportRecorder recorder;
		draw();
		EXPECT_EQ(drawn(), Lines{ "model" });
		EXPECT_EQ(recorder.messages(), Lines{ "Mesh not found." });
	}

	// A map without blocks draws its cells by themselves, silently.
	make_map(1, 7, 7);
	put(0, 1, 1, add_model("model"));
	ReportRecorder recorder;
	draw();
	EXPECT_EQ(drawn(), Lines{ "model" });
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(MapRenderTest, InTheSceneTheMapsBodyIsInTheWorldAndItsCursorMaterialMade) {
	SceneMainLoop loop;
	Physics *world = loop.get_physics();
	ASSERT_NE(world, nullptr);
	make_map(1);
	MapCollision *body = node->get_collision();
	ASSERT_NE(body, nullptr);
	EXPECT_TRUE(map->get_edit_data().cursor_material.is_null());
	EXPECT_EQ(body->get_world(), nullptr);

	node->set_inside_scene(true);
	EXPECT_FALSE(map->get_edit_data().cursor_material.is_null());
	EXPECT_EQ(body->get_world(), world);
	EXPECT_EQ(world->get_body_list().size(), 1);
	node->set_inside_scene(false);
	EXPECT_EQ(body->get_world(), nullptr);
	EXPECT_EQ(world->get_body_list().size(), 0);

	// Destroyed inside the scene (a node leaves nothing on destruction), the
	// node still takes its body out of the world before deleting it.
	node->set_inside_scene(true);
	EXPECT_EQ(world->get_body_list().size(), 1);
	node = IRef<MapRender>();
	EXPECT_EQ(world->get_body_list().size(), 0);
	loop.iteration(1.0f / 30);
}

TEST_F(MapRenderTest, WithoutALoopTheNodeEntersWithoutABody) {
	make_map(1);
	ReportRecorder recorder;
	node->set_inside_scene(true);
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !physics ' failed." });
	EXPECT_EQ(node->get_collision()->get_world(), nullptr);
	node->set_inside_scene(false);
}

class MapRenderIndexerTest : public MapRenderTest {
protected:
	IRef<CameraNode> camera;

	// A camera 30 above the middle of a map of 16 x 12, looking down.
	void SetUp() override {
		MapRenderTest::SetUp();
		camera = make<CameraNode>("camera");
		Matrix4 look;
		look.set_lookat(Vector3(8, 30, 6), Vector3(8, 0, 6), Vector3(0, 0, -1));
		camera->set_local_matrix(look);
		Matrix4 projection;
		projection.set_projection(60, 1.3333334f, 0.1f, 100);
		camera->set_projection_matrix(projection);
	}
	void TearDown() override {
		camera = IRef<CameraNode>();
		MapRenderTest::TearDown();
	}
};

TEST_F(MapRenderIndexerTest, TheIndexerDrawsTheMapWhileItIsVisible) {
	make_map(1);
	put(0, 3, 3, add_model("model"));
	EXPECT_EQ(node->get_static_volume().size, Vector3(16, 2, 12));
	camera->render();
	EXPECT_EQ(node->get_pass(), 1);
	EXPECT_EQ(drawn(), Lines{ "model" });

	node->set("visible", false);
	camera->render();
	EXPECT_EQ(node->get_pass(), 1);
	node->set("visible", true);
	camera->render();
	EXPECT_EQ(node->get_pass(), 2);
	node->set("other", false);
	camera->render();
	EXPECT_EQ(node->get_pass(), 3);
}

// The node's object leaves the indexer with the node: a later frame does
// not call into it (the sanitizer build sees any such call), and the node's
// end, a script's map view freed, reports nothing.
TEST_F(MapRenderIndexerTest, ADestroyedNodeLeavesNothingInTheIndexer) {
	make_map(1);
	put(0, 3, 3, add_model("model"));
	ReportRecorder recorder;
	node = IRef<MapRender>();
	EXPECT_EQ(recorder.messages(), Lines{});
	renderer->calls.clear();
	camera->render();
	EXPECT_EQ(drawn(), Lines{});
	EXPECT_EQ(std::count(renderer->calls.begin(), renderer->calls.end(), "render_scene_begin()"), 0);
}

TEST_F(MapRenderIndexerTest, WithoutASpatialObjectTheNodeNeverDraws) {
	RefusingIndexer *refusing = pool_new(RefusingIndexer);
	DefaultIndexer *own = renderer->indexer;
	renderer->indexer = refusing;
	ReportRecorder recorder;
	make_map(1);
	put(0, 3, 3, add_model("model"));
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !so ' failed." });
	camera->render();
	node->set("visible", true);
	EXPECT_EQ(node->get_pass(), 0);
	node = IRef<MapRender>();
	renderer->indexer = own;
	pool_delete(refusing);
}

TEST_F(MapRenderTest, InEditModeADebugCameraCullsInsteadOfTheRenderingOne) {
	make_map(1, 8, 2);
	for (int col = 0; col < 8; col++)
		put(0, col, 0, add_model("c" + std::to_string(col)));
	map->set_edit_mode(true);
	map->edit_set_grid_visible(false);
	// A debug camera at x -10 looking along -x: the map (all at x >= 0) is
	// behind it, farther than the two cells of margin.
	IRef<CameraNode> debug = make<CameraNode>("debug");
	Matrix4 look;
	look.set_lookat(Vector3(-10, 0, 1), Vector3(-20, 0, 1), Vector3(0, 1, 0));
	debug->set_local_matrix(look);
	Matrix4 projection;
	projection.set_projection(10, 1, 0.1f, 100);
	debug->set_projection_matrix(projection);

	draw(); // the rendering camera's planes: none, so every cell
	EXPECT_EQ(drawn().size(), 8u);
	node->debug_set_force_camera(debug);
	draw();
	EXPECT_EQ(drawn(), Lines{});
	map->set_edit_mode(false); // only the editor culls by it
	draw();
	EXPECT_EQ(drawn().size(), 8u);
	map->set_edit_mode(true);
	node->debug_set_force_camera(IRef<CameraNode>());
	draw();
	EXPECT_EQ(drawn().size(), 8u);
}

TEST_F(MapRenderTest, BrokenCamerasAndMapsDrawNothingWrongAndNeverCrash) {
	// A debug camera whose projection is all zero gives planes of no
	// direction; one with NaN gives NaN planes.
	make_map(2);
	put(0, 1, 1, add_model("model"));
	map->set_edit_mode(true);
	map->edit_set_grid_visible(true);
	IRef<CameraNode> debug = make<CameraNode>("debug");
	Matrix4 zero;
	zero.load_zero();
	Matrix4 nan;
	for (int i = 0; i < 4; i++)
		for (int j = 0; j < 4; j++)
			nan.set(i, j, std::numeric_limits<real_t>::quiet_NaN());
	node->debug_set_force_camera(debug);
	for (const Matrix4 &projection : { zero, nan }) {
		debug->set_projection_matrix(projection);
		draw();
		for (const std::string &mesh : drawn())
			EXPECT_EQ(mesh, "model");
	}

	// A map without floors: nothing to draw, the active level reported.
	make_map(0);
	EXPECT_EQ(node->get_static_volume().size, Vector3());
	ReportRecorder recorder;
	draw();
	map->set_edit_mode(true);
	draw();
	EXPECT_EQ(drawn(), Lines{});
	EXPECT_EQ(recorder.messages(), Lines{ "Index p_floor out of size (floor_count)." });

	// No map at all: refused, and the node has nothing to draw from.
	recorder.clear();
	IRef<MapRender> lost(pool_new(MapRender(IRef<Map>(), map_data)));
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' map.is_null() ' failed." });
	EXPECT_EQ(lost->get_collision(), nullptr);
	lost->set_inside_scene(true);
	lost->set_inside_scene(false);
}

// The map data deleted while the map, its node and the node's body still
// read it: each of them learns of it and reports where it would read it.
TEST_F(MapRenderTest, MapDataDeletedFirstIsReportedNeverRead) {
	make_map(1);
	put(0, 1, 1, add_model("model"));
	pool_delete(map_data);
	map_data = nullptr;
	EXPECT_EQ(map->get_map_data(), nullptr);

	ReportRecorder recorder;
	draw();
	map->generate_bundles();
	Vector3 point, normal;
	EXPECT_FALSE(node->get_collision()->intersect_segment(Vector3(3, 5, 3), Vector3(3, -5, 3), point, normal));
	map->get("cp_index");
	EXPECT_EQ(drawn(), Lines{});
	ASSERT_FALSE(recorder.messages().empty());
	for (const std::string &message : recorder.messages())
		EXPECT_EQ(message.substr(0, 31), "Condition ' !map_data ' failed.");
}

// A node without map data, made so (the parameter may be left out) or left
// so by a delete, says so once: as it is made, or at its first draw after
// the delete, not for each near cell of each frame.
TEST_F(MapRenderTest, MissingMapDataIsReportedOnceNotForEveryCellAndFrame) {
	for (bool deleted : { false, true }) {
		SCOPED_TRACE(deleted ? "map data deleted" : "none given");
		make_map(1);
		int model = add_model("model");
		for (int col = 0; col < 4; col++)
			put(0, col, 1, model);
		ReportRecorder recorder;
		if (deleted) {
			pool_delete(map_data);
			map_data = nullptr;
		} else {
			// Reported as it is made, where a script's line shows.
			node = IRef<MapRender>(pool_new(MapRender(map, nullptr)));
			EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !map_data ' failed." });
		}
		for (int frame = 0; frame < 3; frame++)
			draw();
		EXPECT_EQ(drawn(), Lines{});
		EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !map_data ' failed." });
	}
}
