/*
 * Checks the editor overlays drawn over a map: grid, cursor, selection and clip outline. The
 * drawing functions take colours, materials, the current cell and the selection from the map's
 * edit data and turn them into renderer calls, which a recording renderer keeps as text. Most
 * tests clear that log, draw, and compare the whole list, so the order of matrix, material and
 * primitive calls is checked too. draw_grid sets the matrix and also draws the cursor and the
 * selection when they apply.
 */
#include "game/map_overlays.h"

#include <string>
#include <vector>

#include "game/map.h"
#include "render/renderer.h"
#include "tests/game/support/map_test_support.h"
#include "tests/support/report_recorder.h"

using namespace Corvelle;

namespace {

// The recording renderer's line for a quad at y 0 in one colour, without
// texture coordinates unless given.
std::string quad(const std::string &p_x0, const std::string &p_z0, const std::string &p_x1, const std::string &p_z1, const std::string &p_color, const std::string &p_uvs = "null") {
	// The corners go round the quad from (x0, z0) by way of (x1, z0), and the colour is repeated
	// once per corner. Coordinates come in as text, so they must be spelled as the recorder prints
	// them, such as "8.5".
	return "render_primitive(4, [(" + p_x0 + ", 0, " + p_z0 + ") (" + p_x1 + ", 0, " + p_z0 + ") (" + p_x1 + ", 0, " + p_z1 + ") (" + p_x0 + ", 0, " + p_z1 + ")], null, null, [" + p_color + " " + p_color + " " + p_color + " " + p_color + "], " + p_uvs + ")";
}

const char *const GRID = "(10, 20, 30, 40)";
const char *const CURSOR = "(1, 2, 3, 4)";
const char *const SELECTION = "(5, 6, 7, 8)";

} // namespace

class MapOverlaysTest : public MapTest {
protected:
	IRef<Map> map;

	// A map of 3 floors of 8 columns and 6 rows, floor height 3, with the
	// editor's colours set and no selection.
	void make_map(float p_cell_size = 2) {
		// The first argument is the floor height and the third the floor count; both happen to be
		// 3 here.
		map = IRef<Map>(pool_new(Map(3, p_cell_size, 3, 8, 6)));
		map->edit_set_grid_color(Color(10, 20, 30, 40));
		map->edit_set_cursor_color(Color(1, 2, 3, 4));
		map->edit_set_selection_color(Color(5, 6, 7, 8));
		// A start or end of -1 means there is no selection.
		map->edit_set_selection(0, -1, -1, -1, -1);
	}
	// The calls since the last take, the renderer's own lookups left out.
	std::vector<std::string> take_calls() {
		std::vector<std::string> out;
		for (const std::string &call : renderer->calls)
			if (call != "get_spatial_indexer()")
				out.push_back(call);
		renderer->calls.clear();
		return out;
	}
	// The map is released while the renderer made by the base is still in place.
	void TearDown() override {
		map = IRef<Map>();
		MapTest::TearDown();
	}
};

TEST_F(MapOverlaysTest, TheCursorMaterialIsMadeOnceWithItsSettingsAndGivenToTheMap) {
	make_map();
	// Drops whatever the setup recorded, so that the list compared below comes from the call under
	// test alone.
	renderer->calls.clear();
	IRef<Material> material = make_cursor_material(*map.ptr());
	ASSERT_FALSE(material.is_null());
	EXPECT_EQ(take_calls(), std::vector<std::string>{ "create_material()" });
	// The map must hold the very same material that is returned, not an equal one.
	EXPECT_EQ(map->get_edit_data().cursor_material.ptr(), material.ptr());

	EXPECT_EQ(bool(material->get("flags/visible")), true);
	EXPECT_EQ(bool(material->get("flags/double_sided")), true);
	EXPECT_EQ(bool(material->get("flags/shaded")), false);
	EXPECT_EQ(int(material->get("flags/test_z")), 8);
	EXPECT_FLOAT_EQ(float(material->get("vars/transparency")), 0.9f);
	EXPECT_FLOAT_EQ(float(material->get("vars/shininess")), 0.0f);
	EXPECT_FLOAT_EQ(float(material->get("vars/line_thickness")), 1.0f);
	EXPECT_EQ(int(material->get("layer")), 100);
}

TEST_F(MapOverlaysTest, TheGridLiesOnItsFloorUnderTheNodeWithOneTextureRepeatPerCell) {
	make_map();
	map->edit_set_grid_material(renderer->create_material());
	map->edit_set_grid_texture(renderer->create_texture());
	Matrix4 global;
	global.load_translate(5, 0, 0);
	renderer->calls.clear();

	draw_grid(*map.ptr(), global, 2); // no cursor material: the grid alone
	// The matrix joins the node's x of 5 with the floor's height, 2 floors of 3 giving y 6, while
	// the quad itself stays at y 0. Its size is 8 columns by 2 and 6 rows by 2, so 16 by 12, and
	// the texture coordinates run to 8 and 6 for one repeat per cell.
	EXPECT_EQ(take_calls(), (std::vector<std::string>{
									"render_set_matrix(2, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 5 6 0 1])",
									"render_primitive_set_material(Material_GL)",
									"render_primitive_change_texture(Texture)",
									quad("0", "0", "16", "12", GRID, "[0 0 8 0 8 6 0 6]"),
							}));
}

// A map's grid has no texture until a script gives it one: the grid is then
// drawn without changing the texture, and nothing is reported, however
// many frames draw it.
TEST_F(MapOverlaysTest, AGridWithoutATextureChangesNoTexture) {
	make_map();
	map->edit_set_grid_material(renderer->create_material());
	renderer->calls.clear();
	ReportRecorder recorder;
	draw_grid(*map.ptr(), Matrix4(), 0);
	// Texture coordinates are still passed without a texture; just the call that changes the
	// texture is left out.
	EXPECT_EQ(take_calls(), (std::vector<std::string>{
									"render_set_matrix(2, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 0 1])",
									"render_primitive_set_material(Material_GL)",
									quad("0", "0", "16", "12", GRID, "[0 0 8 0 8 6 0 6]"),
							}));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{});
}

TEST_F(MapOverlaysTest, TheCursorStartsByWholeUnitsAndSpansTheExactCellSize) {
	struct Case {
		float cell_size;
		int col, row, width, height;
		const char *x0, *z0, *x1, *z1;
	};
	// The cursor is centred by whole cells: it starts half its width, rounded down, before the
	// current cell. Column 10 with width 3 starts at cell 9, so x runs from 18 to 24. The start
	// multiplies by the cell size cut to a whole number but the span uses the exact size: at 2.5,
	// column 3 starts at 3 * 2 = 6 and ends at 8.5. Nothing is clipped to the map, as -2 and 24
	// show.
	const Case cases[] = {
		{ 2, 0, 0, 1, 1, "0", "0", "2", "2" },
		{ 2, 0, 0, 2, 1, "-2", "0", "2", "2" },
		{ 2, 10, 4, 3, 3, "18", "6", "24", "12" },
		{ 2.5f, 3, 0, 1, 1, "6", "0", "8.5", "2.5" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.cell_size) + " at " + std::to_string(c.col) + ", width " + std::to_string(c.width));
		make_map(c.cell_size);
		make_cursor_material(*map.ptr());
		map->edit_set_current_cell(0, c.col, c.row, c.width, c.height);
		renderer->calls.clear();
		draw_cursor(*map.ptr());
		// No matrix is set here: draw_cursor draws under the one in effect, which draw_grid sets
		// before it.
		EXPECT_EQ(take_calls(), (std::vector<std::string>{
										"render_primitive_set_material(Material_GL)",
										quad(c.x0, c.z0, c.x1, c.z1, CURSOR),
								}));
	}
}

TEST_F(MapOverlaysTest, TheSelectionShowsOnItsOwnFloorInTheCursorsMaterial) {
	make_map();
	map->edit_set_current_cell(1, 0, 0, 1, 1);
	struct Case {
		const char *what;
		bool cursor_material;
		int floor, start_col, end_col;
		std::vector<std::string> primitives;
	};
	const std::string cursor = quad("0", "0", "2", "2", CURSOR);
	// The end cell is included: columns 2 to 4 run from 2 * 2 = 4 to (4 + 1) * 2 = 10, and rows 3
	// to 5 from 6 to 12.
	const std::string selection = quad("4", "6", "10", "12", SELECTION);
	const std::string grid = quad("0", "0", "16", "12", GRID, "[0 0 8 0 8 6 0 6]");
	// The selection needs its own floor to be the one drawn and both a start and an end. The
	// cursor depends on its material, but the selection is drawn without it.
	const Case cases[] = {
		{ "on its floor", true, 1, 2, 4, { grid, cursor, selection } },
		{ "on another floor", true, 2, 2, 4, { grid, cursor } },
		{ "no start", true, 1, -1, 4, { grid, cursor } },
		{ "no end", true, 1, 2, -1, { grid, cursor } },
		{ "without a cursor material", false, 1, 2, 4, { grid, selection } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		map->edit_set_cursor_material(c.cursor_material ? renderer->create_material() : IRef<Material>());
		map->edit_set_selection(c.floor, c.start_col, 3, c.end_col, 5);
		renderer->calls.clear();
		draw_grid(*map.ptr(), Matrix4(), 1);
		std::vector<std::string> calls = take_calls();
		std::vector<std::string> primitives;
		// The 17 characters include the opening bracket, which keeps out
		// render_primitive_set_material and render_primitive_change_texture.
		for (const std::string &call : calls)
			if (call.compare(0, 17, "render_primitive(") == 0)
				primitives.push_back(call);
		EXPECT_EQ(primitives, c.primitives);
		// The material set right before the selection is the cursor's; without
		// one, the grid's stays in effect.
		if (c.primitives.back() == selection) {
			// Guards the unsigned subtraction below, which would wrap round with fewer than two
			// calls. The selection is the last call, so the one before it is where its material
			// would be set.
			ASSERT_GE(calls.size(), 2u);
			bool set_before = calls[calls.size() - 2] == "render_primitive_set_material(Material_GL)";
			EXPECT_EQ(set_before, c.cursor_material);
		}
	}
}

TEST_F(MapOverlaysTest, TheClipOutlineJoinsEveryPointToTheNextInRed) {
	Matrix4 global;
	global.load_translate(0, 0, 7);
	const Vector3 points[3] = { Vector3(0, 4, 0), Vector3(5, 4, 0), Vector3(0, 4, 5) };
	const std::string red = "[(255, 0, 0, 255) (255, 0, 0, 255)]";
	// Creating it during the drawing would add a create_material line to the list compared below.
	renderer->get_indicator_material(); // made on first use
	renderer->calls.clear();
	draw_clip_outline(global, points, 3);
	// The outline opens with the closing edge, from the last point to the first, and then follows
	// the points in order, so three points give three lines. The points stay as given and the
	// shift of 7 in z is left to the matrix.
	EXPECT_EQ(take_calls(), (std::vector<std::string>{
									"render_set_matrix(2, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 7 1])",
									"render_primitive_set_material(Material_GL)",
									"render_primitive(2, [(0, 4, 5) (0, 4, 0)], null, null, " + red + ", null)",
									"render_primitive(2, [(0, 4, 0) (5, 4, 0)], null, null, " + red + ", null)",
									"render_primitive(2, [(5, 4, 0) (0, 4, 5)], null, null, " + red + ", null)",
							}));
	// With no points even the matrix and the material are left alone.
	draw_clip_outline(global, points, 0);
	EXPECT_EQ(take_calls(), std::vector<std::string>());
}

TEST_F(MapOverlaysTest, WithoutARendererNothingIsDrawnAndNothingBreaks) {
	make_map();
	// The map is built while the renderer still exists; the calls below then find none.
	pool_delete(renderer);
	renderer = nullptr;
	ReportRecorder recorder;
	EXPECT_TRUE(make_cursor_material(*map.ptr()).is_null());
	draw_grid(*map.ptr(), Matrix4(), 0);
	draw_cursor(*map.ptr());
	const Vector3 point;
	draw_clip_outline(Matrix4(), &point, 1);
	// Four calls give four reports, so each function stops at its first check. The message of
	// make_cursor_material also names the null reference it returns, and the map's own cursor
	// material stays null.
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
											"Condition ' !renderer ' failed. returned: IRef<Material>()",
											"Condition ' !renderer ' failed.",
											"Condition ' !renderer ' failed.",
											"Condition ' !renderer ' failed.",
									}));
	EXPECT_TRUE(map->get_edit_data().cursor_material.is_null());
}
