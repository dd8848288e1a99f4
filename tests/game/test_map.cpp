/*
 * Drives a Map from construction to destruction: its floors and cells, the items placed on it, its
 * editor state and its skybox. Item scenes write what they hear into the fixture's log, so a test
 * empties it after the setup and then compares what one call caused. A ReportRecorder collects the
 * error reports, whose wording and order count too. Many item checks look at two sides, the map's
 * own entries and points and the node tree under the item parent, because the two can differ.
 */
#include "game/map.h"

#include <cmath>
#include <functional>

#include "scene/nodes/scene_node.h"
#include "tests/game/support/map_test_support.h"
#include "tests/support/report_recorder.h"

using namespace Corvelle;

namespace {

IRef<Map> make_map(int p_floors = 3, int p_columns = 10, int p_rows = 10) {
	return IRef<Map>(pool_new(Map(2, 2, p_floors, p_columns, p_rows)));
}

Cell cell(int p_theme) {
	Cell c;
	c.floor_theme = Uint16(p_theme);
	return c;
}

// "floor col row" of every item, in the map's order.
std::vector<std::string> positions(const Map &p_map) {
	std::vector<std::string> out;
	Vector<ItemMapPosition> keys = p_map.get_item_map().get_keys();
	for (int i = 0; i < keys.size(); i++) {
		int floor, col, row;
		Map::get_location(keys[i], floor, col, row);
		out.push_back(std::to_string(floor) + " " + std::to_string(col) + " " + std::to_string(row));
	}
	return out;
}

} // namespace

// Gives a test a map of 3 floors of 10 x 10 cells whose items hang under a node named "items", so
// that tree(parent) shows which scenes are attached.
class MapItemsTest : public MapTest {
protected:
	IRef<Map> map;
	IRef<Node> parent;

	void SetUp() override {
		// The base goes first because a Map takes up the MapData that is current when it is
		// constructed, and MapTest::SetUp makes it.
		MapTest::SetUp();
		map = make_map();
		parent = make("items");
		map->set_item_parent(parent);
	}
	void TearDown() override {
		// The map goes before the base class deletes the MapData it points to, and the nodes
		// before the renderer is deleted.
		map = IRef<Map>();
		parent = IRef<Node>();
		MapTest::TearDown();
	}
};

TEST_F(MapTest, FloorCountsOutsideOneTo255LeaveNoFloor) {
	for (int floors : { 0, 256, -3 }) {
		SCOPED_TRACE(floors);
		ReportRecorder recorder;
		IRef<Map> map = make_map(floors, 10, 10);
		EXPECT_EQ(map->get_floor_count(), 0);
		EXPECT_EQ(map->get_row_count(), 0);
		EXPECT_EQ(map->get_column_count(), 0);
		// The constructor makes the first report; the row and column getters add one each, since
		// they refuse to answer for a map without floors. get_floor_count gives its 0 without a
		// report.
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
												   "Condition ' p_floors <1 || p_floors>0xFF ' failed.",
												   "Condition ' floor_count<=0 ' failed. returned: 0",
												   "Condition ' floor_count<=0 ' failed. returned: 0",
										   }));
	}
	ReportRecorder recorder;
	IRef<Map> map = make_map(255, 3, 4);
	EXPECT_EQ(map->get_floor_count(), 255);
	EXPECT_EQ(map->get_column_count(), 3);
	EXPECT_EQ(map->get_row_count(), 4);
	EXPECT_EQ(map->get_floor_height(), 2.0f);
	EXPECT_EQ(map->get_cell_size(), 2.0f);
	EXPECT_EQ(map->get_map_data(), map_data) << "the MapData current at construction";
	EXPECT_EQ(map->get_type(), "Corvelle::Map");
	EXPECT_TRUE(map->is_type("IAPI"));
	EXPECT_EQ(map->get_name(), "Map");
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(MapTest, AFloorHeightOrCellSizeThatIsNoNumberAboveZeroTakesTheDefault) {
	// Every cell origin is a multiple of both: a NaN would place items at
	// NaN, and a cell size of 0 made a shown map report every frame.
	struct Case {
		float floor_height, cell_size;
		float want_height, want_size;
		std::vector<std::string> reports;
	};
	const float nan = std::nanf("");
	const float inf = INFINITY;
	// Height and size are judged separately, so one refused value takes 2 while the other stays as
	// given. The height is checked first, which is why its report leads when both are bad.
	const Case cases[] = {
		{ 3, 2.5f, 3, 2.5f, {} },
		{ 0.25f, 0.5f, 0.25f, 0.5f, {} },
		{ 3, 0, 3, 2, { "map cell size 0 refused, not a number above 0: 2 taken instead" } },
		{ 3, -2, 3, 2, { "map cell size -2 refused, not a number above 0: 2 taken instead" } },
		{ nan, 2.5f, 2, 2.5f, { "map floor height nan refused, not a number above 0: 2 taken instead" } },
		{ -inf, inf, 2, 2,
				{ "map floor height -inf refused, not a number above 0: 2 taken instead",
						"map cell size inf refused, not a number above 0: 2 taken instead" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.floor_height) + " x " + std::to_string(c.cell_size));
		ReportRecorder recorder;
		IRef<Map> map(pool_new(Map(c.floor_height, c.cell_size, 2, 3, 4)));
		EXPECT_EQ(map->get_floor_height(), c.want_height);
		EXPECT_EQ(map->get_cell_size(), c.want_size);
		EXPECT_EQ(map->get_floor_count(), 2) << "the floors are made all the same";
		EXPECT_EQ(recorder.messages(), c.reports);
		// Floor 1 is asked because y is then one floor height: 1 * 2 = 2 once a NaN or infinite
		// height is replaced, while a value kept as it came would show up here.
		EXPECT_TRUE(std::isfinite(map->get_position_for_item(1, 2, 3, 0).get_translation().y));
	}
}

TEST_F(MapTest, ResizingRecreatesTheFloorsEmpty) {
	IRef<Map> map = make_map(2, 10, 10);
	Cell c = cell(4);
	map->get_floor(1)->set_cell(3, 3, &c);

	map->set_map_size(4, 7, 5);
	EXPECT_EQ(map->get_floor_count(), 4);
	EXPECT_EQ(map->get_column_count(), 7);
	EXPECT_EQ(map->get_row_count(), 5);
	// Column 3, row 3 also exists in the new 7 x 5 floors, so an empty cell here means that the
	// old contents are gone and not that the position lies outside.
	EXPECT_TRUE(map->get_cell(1, 3, 3).is_empty());

	ReportRecorder recorder;
	map->set_map_size(0, 5, 5);
	EXPECT_EQ(map->get_floor_count(), 0);
	EXPECT_EQ(recorder.count(), 0u) << "no floors, without a report";
	EXPECT_EQ(map->get_floor(0), nullptr);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Index p_floor out of size (floor_count)." }));

	// A bad floor size is the floor's to report, once per floor.
	recorder.clear();
	// Floors take at most 0xFF columns. With 300 the map still gets its 2 floors, but they stay
	// without columns, so a floor count above 0 does not promise any cells.
	map->set_map_size(2, 300, 5);
	EXPECT_EQ(map->get_floor_count(), 2);
	EXPECT_EQ(map->get_column_count(), 0);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' p_columns > 0xFF ' failed.", "Condition ' p_columns > 0xFF ' failed." }));
}

TEST_F(MapTest, CellsOutsideTheMapReadAsTheDefaultCellSilently) {
	IRef<Map> map = make_map(2, 4, 3);
	Cell c = cell(9);
	map->get_floor(1)->set_cell(3, 2, &c);
	EXPECT_EQ(map->get_cell(1, 3, 2).floor_theme, 9);
	EXPECT_EQ(map->get_cell(1, 3, 2).col, 3);

	ReportRecorder recorder;
	struct Case {
		int floor, col, row;
	};
	// The first six lie one step past an edge of the 2 floors of 4 x 3 cells. The last lies inside
	// but was not set, and it reads back the same, down to column 0, so the result does not tell
	// an unset cell from a position outside.
	const Case cases[] = { { 2, 0, 0 }, { -1, 0, 0 }, { 0, 4, 0 }, { 0, -1, 0 }, { 0, 0, 3 }, { 0, 0, -1 }, { 1, 2, 2 } };
	for (const Case &k : cases) {
		Cell read = map->get_cell(k.floor, k.col, k.row);
		EXPECT_TRUE(read.is_empty());
		EXPECT_EQ(read.floor_orientation, 2);
		EXPECT_EQ(read.col, 0);
	}
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(MapTest, ACellsTransformIsItsOriginTurnedByQuarters) {
	IRef<Map> map = make_map();
	// An item stands at the centre of its cell, half a cell past the corner: x = 2 * 2 + 1 = 5 and
	// z = 3 * 2 + 1 = 7. Height is floor times floor height, 1 * 2 = 2.
	Matrix4 m = map->get_position_for_item(1, 2, 3, 1);
	EXPECT_TRUE(near(m.get_translation(), Vector3(5, 2, 7)));
	EXPECT_TRUE(near(m.get_x(), Vector3(0, 0, -1)));
	EXPECT_TRUE(near(m.get_y(), Vector3(0, 1, 0)));
	EXPECT_TRUE(near(m.get_z(), Vector3(1, 0, 0)));

	// Where the x axis points after 0 to 3 quarter turns about y. The translation stays at (1, 0,
	// 1) for all four, so an item turns in place.
	const Vector3 x_axes[] = { Vector3(1, 0, 0), Vector3(0, 0, -1), Vector3(-1, 0, 0), Vector3(0, 0, 1) };
	for (int orientation = 0; orientation < 4; orientation++) {
		Matrix4 turned = map->get_position_for_item(0, 0, 0, orientation);
		EXPECT_TRUE(near(turned.get_x(), x_axes[orientation])) << orientation;
		EXPECT_TRUE(near(turned.get_translation(), Vector3(1, 0, 1)));
	}
}

TEST_F(MapItemsTest, PlacingAnItemAttachesAndPlacesItsScene) {
	IRef<LoggedItem> a = make_item("a");
	// Attached first (its matrix changes with its parent), then told its
	// map, then given its matrix, then told its cell.
	std::vector<std::string> seen;
	TreeLog watcher;
	watcher.on_line = [&](const std::string &p_line) {
		if (p_line != "matrix a")
			return;
		seen.push_back(a->get_parent().is_null() ? "no parent" : "parent");
		seen.push_back(a->get_map().is_null() ? "no map" : "map");
		// Before the scene is told its cell, its position has x = -1, a column that no cell has.
		seen.push_back(a->get_position().x == -1 ? "unplaced" : "placed");
	};
	watcher.watch(a.ptr());

	map->add_item(1, 2, 3, item_of(a, 7, 1));
	// The matrix changes twice, once by attaching and once by the cell's own matrix. Even the
	// second time the position is still unset, so a handler for that change can use the parent and
	// the map but not get_position.
	EXPECT_EQ(seen, (std::vector<std::string>{ "parent", "no map", "unplaced", "parent", "map", "unplaced" }));
	EXPECT_EQ(a->get_parent().get_shared(), parent.get_shared());
	EXPECT_EQ(a->get_map().get_shared(), map.get_shared());
	// get_position gives column, floor, row, to match x, y, z, whereas add_item takes floor,
	// column, row: 1, 2, 3 comes back as (2, 1, 3).
	EXPECT_TRUE(near(a->get_position(), Vector3(2, 1, 3)));
	EXPECT_EQ(a->get_orientation(), 1);
	EXPECT_TRUE(near(a->get_local_matrix().get_translation(), Vector3(5, 2, 7)));
	EXPECT_TRUE(near(a->get_local_matrix().get_x(), Vector3(0, 0, -1)));

	EXPECT_TRUE(map->has_item(1, 2, 3));
	EXPECT_FALSE(map->has_item(1, 3, 2));
	Item back = map->get_item(1, 2, 3);
	EXPECT_EQ(back.node.get_shared(), a.get_shared());
	EXPECT_EQ(back.points, 7);
	EXPECT_EQ(back.orientation, 1);
	EXPECT_EQ(map->edit_get_total_used_points(), 7);
	Item none = map->get_item(0, 0, 0);
	EXPECT_TRUE(none.node.is_null());
	EXPECT_EQ(none.points, 0);

	ReportRecorder recorder;
	// An item without a scene is refused before it is counted, so its 5 points do not reach the
	// total of 7.
	map->add_item(0, 0, 0, item_of(IRef<MapItemScene>(), 5));
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !p_item.node ' failed." }));
	EXPECT_FALSE(map->has_item(0, 0, 0));
	EXPECT_EQ(map->edit_get_total_used_points(), 7);
}

TEST_F(MapItemsTest, ParametersAreSetOnTheSceneInPairs) {
	Variant names(Variant::STRING_ARRAY, 2);
	names.array_set(0, Variant("first"));
	names.array_set(1, Variant("second"));
	Variant values(Variant::VARIANT_ARRAY, 2);
	values.array_set(0, Variant(12));
	values.array_set(1, Variant("x"));
	Variant same_names(Variant::VARIANT_ARRAY, 2);
	same_names.array_set(0, Variant("first"));
	same_names.array_set(1, Variant(3));
	Variant short_values(Variant::VARIANT_ARRAY, 1);
	short_values.array_set(0, Variant(1));

	struct Case {
		const char *what;
		Variant names;
		Variant values;
		std::vector<std::string> sets;
		std::vector<std::string> reports;
	};
	// Names that are not an array switch the step off without a report, even when the values are
	// no array either. Once there are names, the values must be a VARIANT_ARRAY of the same size;
	// otherwise none is set, not even the pairs that would fit.
	const Case cases[] = {
		{ "string names", names, values, { "a set first=12", "a set second=\"x\"" }, {} },
		{ "variant names", same_names, values, { "a set first=12", "a set 3=\"x\"" }, {} },
		{ "no names", Variant(5), Variant(5), {}, {} },
		{ "values not an array", names, Variant(Variant::STRING_ARRAY, 2), {}, { "Condition ' p_param_values.get_type() != Variant::VARIANT_ARRAY ' failed." } },
		{ "values of another size", names, short_values, {}, { "Condition ' p_param_values.size() != p_param_names.size() ' failed." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		IRef<LoggedItem> a = make_item("a");
		ReportRecorder recorder;
		map->add_item(0, 1, 1, item_of(a, 3), c.names, c.values);
		EXPECT_EQ(take_log(), c.sets);
		EXPECT_EQ(recorder.messages(), c.reports);
		// The item stays placed and counted whatever its parameters.
		EXPECT_TRUE(map->has_item(0, 1, 1));
		EXPECT_EQ(map->edit_get_total_used_points(), 3);
		EXPECT_EQ(a->get_parent().get_shared(), parent.get_shared());
		map->remove_item(0, 1, 1);
		take_log();
	}
}

TEST_F(MapItemsTest, AnItemPlacedOverAnotherReplacesIt) {
	IRef<LoggedItem> old_item = make_item("old");
	IRef<LoggedItem> new_item = make_item("new");
	map->add_item(2, 4, 4, item_of(old_item, 3));
	map->add_item(2, 4, 4, item_of(new_item, 5));
	// The old item leaves as it would by remove_item, with its points, script and parent: 3 - 3 +
	// 5 = 5, not 8.
	EXPECT_EQ(map->edit_get_total_used_points(), 5);
	EXPECT_TRUE(old_item->get_parent().is_null());
	EXPECT_EQ(map->get_item(2, 4, 4).node.get_shared(), new_item.get_shared());
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "old set script=\"\"" }));
	EXPECT_EQ(tree(parent), "items(new)");

	// The same item placed again where it stands is taken out and put back.
	map->add_item(2, 4, 4, map->get_item(2, 4, 4));
	EXPECT_EQ(map->edit_get_total_used_points(), 5);
	EXPECT_EQ(tree(parent), "items(new)");
	EXPECT_EQ(map->get_item_map().size(), 1);
}

TEST_F(MapItemsTest, RemovingAnItemTakesItsPointsScriptAndParent) {
	IRef<LoggedItem> a = make_item("a");
	map->add_item(0, 3, 4, item_of(a, 4));
	map->remove_item(0, 3, 5); // nothing there
	EXPECT_EQ(map->edit_get_total_used_points(), 4);
	EXPECT_TRUE(take_log().empty());

	map->remove_item(0, 3, 4);
	EXPECT_FALSE(map->has_item(0, 3, 4));
	EXPECT_EQ(map->edit_get_total_used_points(), 0);
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "a set script=\"\"" }));
	EXPECT_TRUE(a->get_parent().is_null());
	EXPECT_EQ(tree(parent), "items");

	// An item whose scene left its parent meanwhile is removed all the same.
	IRef<LoggedItem> b = make_item("b");
	map->add_item(0, 0, 0, item_of(b, 1));
	parent->remove_child(b);
	map->remove_item(0, 0, 0);
	EXPECT_FALSE(map->has_item(0, 0, 0));
}

TEST_F(MapItemsTest, ItemsRunByRowColumnAndFloor) {
	map->add_item(2, 0, 1, item_of(make_item("high floor, row 1")));
	map->add_item(0, 0, 1, item_of(make_item("floor 0, row 1")));
	map->add_item(1, 0, 0, item_of(make_item("row 0")));
	// Packed keys decide the order, not the order of adding: floor 1 in row 0 has key 1, floors 0
	// and 2 in row 1 have 65536 and 65538.
	EXPECT_EQ(positions(*map.ptr()), (std::vector<std::string>{ "1 0 0", "0 0 1", "2 0 1" }));
}

TEST_F(MapItemsTest, ItemsOutsideTheFloorsAreRefused) {
	// 3 floors of 10 x 10 cells.
	IRef<LoggedItem> inside = make_item("inside");
	map->add_item(1, 4, 4, item_of(inside, 2));
	const char *const floor_report = "Index p_floor out of size (floor_count).";
	const char *const col_report = "Index p_col out of size (get_column_count()).";
	const char *const row_report = "Index p_row out of size (get_row_count()).";
	struct Case {
		int floor, col, row;
		const char *report;
	};
	// Floor is checked first, then column, then row, and the first failure ends the call with one
	// report: (0, 200, 200) is wrong twice but reports just the column. Floor 255 would fit a key,
	// yet the map has 3 floors, so fitting a key is not enough to place an item.
	const Case cases[] = {
		{ 3, 0, 0, floor_report },
		{ -1, 0, 0, floor_report },
		{ 255, 0, 0, floor_report },
		{ 0, 10, 0, col_report },
		{ 0, 200, 200, col_report },
		{ 0, -1, 0, col_report },
		{ 0, 0, 10, row_report },
		{ 0, 0, -1, row_report },
		// Its key's low bits name the item inside: that one stays.
		{ 1, 4, 260, row_report },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.floor) + " " + std::to_string(c.col) + " " + std::to_string(c.row));
		IRef<LoggedItem> outside = make_item("outside");
		ReportRecorder recorder;
		map->add_item(c.floor, c.col, c.row, item_of(outside, 5));
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		EXPECT_FALSE(map->has_item(c.floor, c.col, c.row));
		EXPECT_TRUE(outside->get_parent().is_null());
		EXPECT_TRUE(outside->get_map().is_null());
		EXPECT_EQ(positions(*map.ptr()), std::vector<std::string>{ "1 4 4" });
		EXPECT_EQ(map->get_item(1, 4, 4).node.get_shared(), inside.get_shared());
		EXPECT_EQ(map->edit_get_total_used_points(), 2);
	}
	EXPECT_EQ(tree(parent), "items(inside)");

	// A key holds 8 bits of each: a position beyond them never names the
	// item whose key its low bits would share.
	ReportRecorder recorder;
	// 260 is 256 + 4, so cut to 8 bits it would name the item at (1, 4, 4). get_item answers with
	// an empty item and remove_item does nothing, and both report it.
	EXPECT_TRUE(map->get_item(1, 4, 260).node.is_null());
	map->remove_item(1, 260, 4);
	EXPECT_TRUE(map->has_item(1, 4, 4));
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
			"Condition ' !ItemMap::is_key_position(p_floor, p_col, p_row) ' failed. returned: Item()",
			"Condition ' !ItemMap::is_key_position(p_floor, p_col, p_row) ' failed." }));
}

TEST_F(MapItemsTest, ItemsAreFoundByTheirSceneObjectID) {
	IRef<LoggedItem> a = make_item("a");
	IRef<LoggedItem> b = make_item("b");
	IRef<LoggedItem> c = make_item("c");
	a->set_ID(40);
	b->set_ID(41);
	c->set_ID(41);
	map->add_item(2, 1, 3, item_of(b));
	map->add_item(0, 0, 0, item_of(a));
	map->add_item(1, 0, 3, item_of(c)); // the same id, earlier in key order
	// Moving the parent shows that find_item_pos includes the parent's own place: the item in cell
	// (0, 0, 0) stands at x = 1 under its parent and is found at 101.
	parent->set_local_matrix(translated(Vector3(100, 0, 0)));

	int floor, col, row;
	// Two items share the id 41, and the lower key wins whatever the order of adding: 196609 for
	// (1, 0, 3) against 196866 for (2, 1, 3).
	map->find_item_type(41, floor, col, row);
	EXPECT_EQ(std::vector<int>({ floor, col, row }), std::vector<int>({ 1, 0, 3 }));
	EXPECT_TRUE(near(map->find_item_pos(40), Vector3(101, 0, 1)));
	EXPECT_TRUE(near(map->find_item_pos(41), Vector3(101, 2, 7)));

	map->find_item_type(99, floor, col, row);
	EXPECT_EQ(std::vector<int>({ floor, col, row }), std::vector<int>({ -1, -1, -1 }));
	EXPECT_TRUE(near(map->find_item_pos(99), Vector3()));

	ReportRecorder recorder;
	// Starting from 7 shows that the outputs are written even when the id is refused, so a caller
	// does not read stale values.
	floor = col = row = 7;
	map->find_item_type(-1, floor, col, row);
	EXPECT_EQ(std::vector<int>({ floor, col, row }), std::vector<int>({ -1, -1, -1 }));
	EXPECT_TRUE(near(map->find_item_pos(-1), Vector3()));
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' p_id == -1 ' failed.", "Condition ' p_id == -1 ' failed." }));
}

TEST_F(MapTest, WithoutAnItemParentAnItemIsPlacedAndCountedButNotAttached) {
	IRef<Map> map = make_map();
	IRef<LoggedItem> a = make_item("a");
	ReportRecorder recorder;
	map->add_item(1, 2, 3, item_of(a, 6, 2));
	// The missing parent costs one report and the attaching, nothing more: the scene still gets
	// its map, cell and matrix, and the item its entry and points.
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !shared ' failed. returned: 0" }));
	EXPECT_TRUE(a->get_parent().is_null());
	EXPECT_TRUE(map->has_item(1, 2, 3));
	EXPECT_EQ(map->edit_get_total_used_points(), 6);
	EXPECT_EQ(a->get_map().get_shared(), map.get_shared());
	EXPECT_TRUE(near(a->get_position(), Vector3(2, 1, 3)));
	EXPECT_TRUE(near(a->get_local_matrix().get_translation(), Vector3(5, 2, 7)));

	// Without an item parent the edit state reaches no item.
	map->set_edit_mode(true);
	EXPECT_TRUE(take_log().empty());
	map->remove_item(1, 2, 3);
	EXPECT_EQ(map->edit_get_total_used_points(), 0);
}

TEST_F(MapItemsTest, ClearEmptiesCellsItemsAndEveryChildOfTheItemParent) {
	Cell c = cell(2);
	map->get_floor(2)->set_cell(1, 1, &c);
	IRef<LoggedItem> a = make_item("a");
	IRef<LoggedItem> b = make_item("b");
	map->add_item(0, 0, 0, item_of(a, 2));
	map->add_item(0, 1, 0, item_of(b, 3));
	// A plain node that the map did not place. clear takes it off as well, so nothing that should
	// stay attached through a clear may hang under the item parent.
	IRef<Node> stranger = add(parent, "stranger");
	map->set_id(12);
	map->edit_set_active_level(4);
	map->edit_set_grid_color(Color(1, 2, 3));
	take_log();

	// clear works through the parent's children rather than the item entries, and sets a scene's
	// script to nil where remove_item sets an empty string. A scene that tells the two apart can
	// see which way it left.
	map->clear();
	EXPECT_EQ(tree(parent), "items");
	EXPECT_TRUE(stranger->get_parent().is_null());
	// Children go last first, each with its script cleared.
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "b set script=nil", "a set script=nil" }));
	EXPECT_EQ(map->get_item_map().size(), 0);
	EXPECT_EQ(map->edit_get_total_used_points(), 0);
	EXPECT_EQ(map->get_id(), -1);
	EXPECT_TRUE(map->get_cell(2, 1, 1).is_empty());
	// The size and the rest of the editor state stay.
	EXPECT_EQ(map->get_floor_count(), 3);
	EXPECT_EQ(map->get_column_count(), 10);
	EXPECT_EQ(map->get_edit_data().active_level, 4);
	EXPECT_EQ(map->get_edit_data().grid_color, Color(1, 2, 3));
	EXPECT_EQ(map->get_item_parent().get_shared(), parent.get_shared());
}

TEST_F(MapItemsTest, ResizingAndDestroyingKeepTheItems) {
	IRef<LoggedItem> a = make_item("a");
	map->add_item(0, 5, 5, item_of(a, 2));
	// The floors are made anew for the new size. Items are kept in entries of their own, so a
	// caller that shrinks a map and wants no items beyond its edge has to remove them.
	map->set_map_size(1, 2, 2);
	EXPECT_TRUE(map->has_item(0, 5, 5)) << "outside the new size, and kept";
	EXPECT_EQ(map->edit_get_total_used_points(), 2);

	map = IRef<Map>();
	EXPECT_EQ(tree(parent), "items(a)") << "a map going detaches nothing";
	// The scene does not keep its map alive: the map goes with the fixture's handle although an
	// item still refers to it, and get_map then gives null.
	EXPECT_TRUE(a->get_map().is_null());
	EXPECT_TRUE(take_log().empty());
}

TEST_F(MapTest, ANewMapHasTheEditorDefaults) {
	IRef<Map> map = make_map();
	const Map::Edit &edit = map->get_edit_data();
	EXPECT_FALSE(edit.edit_mode);
	EXPECT_FALSE(map->is_edit_mode());
	EXPECT_EQ(std::vector<int>({ edit.current_floor, edit.current_row, edit.current_col }), std::vector<int>({ -1, -1, -1 }));
	EXPECT_EQ(edit.active_level, 0);
	EXPECT_EQ(edit.floors_below_count, 30);
	EXPECT_EQ(edit.floors_above_count, 30);
	EXPECT_EQ(edit.cursor_width, 0);
	EXPECT_EQ(edit.cursor_height, 0);
	for (const Color &color : { edit.grid_color, edit.cursor_color, edit.selection_color })
		EXPECT_EQ(color, Color(0, 0, 0, 255));
	EXPECT_EQ(std::vector<int>({ edit.selection_floor, edit.selection_start_col, edit.selection_start_row, edit.selection_end_col, edit.selection_end_row }), std::vector<int>(5, 0));
	EXPECT_TRUE(edit.material_floor_below.is_null() && edit.material_floor_above.is_null() && edit.current_floor_material.is_null());
	EXPECT_TRUE(edit.current_cell_material.is_null() && edit.grid_material.is_null() && edit.grid_texture.is_null() && edit.cursor_material.is_null());
	EXPECT_TRUE(edit.grid_visible);
	EXPECT_TRUE(map->edit_is_grid_visible());
	EXPECT_EQ(edit.total_used_points, 0);
	EXPECT_EQ(map->get_id(), -1);
	EXPECT_TRUE(map->get_skybox().is_null());
	EXPECT_TRUE(map->get_item_parent().is_null());
	EXPECT_TRUE(map->bundle_material.is_null());
}

TEST_F(MapItemsTest, EditorSettersStoreAndThreeOfThemTellTheItems) {
	IRef<LoggedItem> later = make_item("row 1");
	IRef<LoggedItem> first = make_item("row 0");
	// Added in the reverse of map order: this one has key 65536, the next has key 2. The items are
	// told in key order, so "row 0" has to come first in the log.
	map->add_item(0, 0, 1, item_of(later));
	map->add_item(2, 0, 0, item_of(first));
	take_log();
	IRef<Material> below = renderer->create_material();
	IRef<Material> above = renderer->create_material();
	IRef<Material> other = renderer->create_material();
	IRef<Texture> grid = renderer->create_texture();

	// Different numbers for the arguments make a swapped pair show. The order is floor, column,
	// row, then cursor width and height; edit_set_selection takes floor, start column, start row,
	// end column, end row.
	map->edit_set_current_cell(1, 2, 3, 4, 5);
	map->edit_set_grid_color(Color(1, 1, 1));
	map->edit_set_cursor_color(Color(2, 2, 2));
	map->edit_set_selection_color(Color(3, 3, 3));
	map->edit_set_floor_materials(below, above);
	map->edit_set_selection(6, 7, 8, 9, 10);
	map->edit_set_current_floor_material(other);
	map->edit_set_current_cell_material(below);
	map->edit_set_grid_material(above);
	map->edit_set_cursor_material(other);
	map->edit_set_grid_texture(grid);
	map->edit_set_grid_visible(false);
	EXPECT_TRUE(take_log().empty()) << "these setters only store";

	const std::vector<std::string> told = { "row 0 call edit_mode_changed", "row 1 call edit_mode_changed" };
	map->set_edit_mode(true);
	EXPECT_EQ(take_log(), told);
	map->edit_set_active_level(3);
	EXPECT_EQ(take_log(), told);
	map->edit_set_floors_visible(1, 2);
	EXPECT_EQ(take_log(), told);

	const Map::Edit &edit = map->get_edit_data();
	EXPECT_TRUE(map->is_edit_mode());
	EXPECT_EQ(std::vector<int>({ edit.current_floor, edit.current_col, edit.current_row, edit.cursor_width, edit.cursor_height }), std::vector<int>({ 1, 2, 3, 4, 5 }));
	EXPECT_EQ(edit.grid_color, Color(1, 1, 1));
	EXPECT_EQ(edit.cursor_color, Color(2, 2, 2));
	EXPECT_EQ(edit.selection_color, Color(3, 3, 3));
	EXPECT_EQ(edit.material_floor_below.get_shared(), below.get_shared());
	EXPECT_EQ(edit.material_floor_above.get_shared(), above.get_shared());
	EXPECT_EQ(std::vector<int>({ edit.selection_floor, edit.selection_start_col, edit.selection_start_row, edit.selection_end_col, edit.selection_end_row }), std::vector<int>({ 6, 7, 8, 9, 10 }));
	EXPECT_EQ(edit.current_floor_material.get_shared(), other.get_shared());
	EXPECT_EQ(edit.current_cell_material.get_shared(), below.get_shared());
	EXPECT_EQ(edit.grid_material.get_shared(), above.get_shared());
	EXPECT_EQ(edit.cursor_material.get_shared(), other.get_shared());
	EXPECT_EQ(edit.grid_texture.get_shared(), grid.get_shared());
	EXPECT_FALSE(map->edit_is_grid_visible());
	EXPECT_EQ(edit.active_level, 3);
	EXPECT_EQ(edit.floors_below_count, 1);
	EXPECT_EQ(edit.floors_above_count, 2);
}

TEST_F(MapItemsTest, AnItemTakingOutItsNeighbourWhileToldSkipsIt) {
	IRef<LoggedItem> first = make_item("first");
	IRef<LoggedItem> second = make_item("second");
	map->add_item(0, 0, 0, item_of(first));
	map->add_item(0, 1, 0, item_of(second));
	// The neighbour in column 1 comes next in the walk and is removed before its turn. The walk
	// must therefore check that an item is still there before telling it; calling from a list of
	// scenes made at the start would reach one already taken off.
	first->on_call_heard = [&](const String &) { map->remove_item(0, 1, 0); };
	take_log();
	map->set_edit_mode(true);
	EXPECT_EQ(take_log(), (std::vector<std::string>{ "first call edit_mode_changed", "second set script=\"\"" }));
}

// An item scene that offers two values for editing and runs a handler
// while it is asked the first.
class ItemReadingItself : public MapItemScene {
public:
	std::function<void()> on_first_read;

	// Answers "editable_values" with two names and other paths with the path and "!", so a value
	// shows which property it came from. The handler runs before "first" is answered, which leaves
	// "second" to be read after the item is off the map.
	Variant get(String p_path) override {
		if (p_path == "editable_values") {
			Variant names(Variant::STRING_ARRAY, 2);
			names.array_set(0, Variant("first"));
			names.array_set(1, Variant("second"));
			return names;
		}
		if (p_path == "first" && on_first_read)
			on_first_read();
		return Variant(p_path + "!");
	}
};

// A save asks each item for its editable values; the item's own handler may
// take it off the map meanwhile (or clear the map), and the values still
// come from the item that was asked.
TEST_F(MapItemsTest, AnItemTakenOffTheMapWhileItsValuesAreReadAnswersThemAll) {
	const std::function<void()> takeaways[] = {
		[&] { map->remove_item(0, 1, 1); },
		[&] { map->clear(); },
	};
	for (const auto &take_away : takeaways) {
		IRef<ItemReadingItself> scene = pool_new(ItemReadingItself);
		map->set_map_size(3, 10, 10);
		map->add_item(0, 1, 1, item_of(scene));
		scene->on_first_read = take_away;
		// With this handle gone, the take-away drops the map's as well. The read has to hold one
		// of its own until it is done, or "second" would be asked of a destroyed scene.
		scene = IRef<ItemReadingItself>(); // the map holds the only handle
		// The path names the item by its packed key in decimal: column 1 and row 1 on floor 0 give
		// 256 + 65536 = 65792.
		Variant value = map->get("item/" + String::num(double(Map::make_location(0, 1, 1))) + "/properties");
		// Two properties make four entries, with the values at places 1 and 3.
		ASSERT_EQ(value.size(), 4);
		EXPECT_EQ(utf8_of(value.array_get(1).get_string()), "first!");
		EXPECT_EQ(utf8_of(value.array_get(3).get_string()), "second!");
	}
}

TEST_F(MapTest, TheSkyboxHangsUnderTheRunningScenesRoot) {
	IRef<Map> map = make_map();
	IRef<SceneNode> sky = pool_new(SceneNode);
	{
		ReportRecorder recorder;
		// Without a running loop there is no scene root to hang the skybox under, so the call can
		// do no more than store it.
		map->set_skybox(sky);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !loop ' failed." }));
		EXPECT_EQ(map->get_skybox().get_shared(), sky.get_shared()) << "stored all the same";
	}

	RecordingLoop loop;
	IRef<SceneNode> root = pool_new(SceneNode);
	root->set_name("root");
	loop.set_scene_tree(root);
	map->set_skybox(sky);
	EXPECT_EQ(sky->get_parent().get_shared(), root.get_shared());

	IRef<SceneNode> next = pool_new(SceneNode);
	map->set_skybox(next);
	EXPECT_TRUE(sky->get_parent().is_null()) << "the old one leaves";
	EXPECT_EQ(next->get_parent().get_shared(), root.get_shared());

	// A null skybox is how the current one is taken down; clearing or destroying the map leaves it
	// hanging under the root.
	map->set_skybox(IRef<SceneNode>());
	EXPECT_TRUE(next->get_parent().is_null());
	EXPECT_TRUE(map->get_skybox().is_null());

	// The skybox stays where it hangs when the map is cleared or goes.
	map->set_skybox(sky);
	map->clear();
	EXPECT_EQ(map->get_skybox().get_shared(), sky.get_shared());
	map = IRef<Map>();
	EXPECT_EQ(sky->get_parent().get_shared(), root.get_shared());
	loop.set_scene_tree(IRef<SceneNode>());
}
