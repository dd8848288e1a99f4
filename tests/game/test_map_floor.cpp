/*
 * Checks how a Floor stores cells and how it answers bad positions and sizes. A row holds just its
 * filled cells, sorted by column, so the tests write through set_cell and then look either at the
 * raw row, printed by text_of, or at what get_cell reads back. For bad input a ReportRecorder is
 * alive around the calls, and its messages are compared exactly and in order.
 */
#include "game/map_floor.h"

#include <string>

#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

using namespace Corvelle;

namespace {

class FloorTest : public PoolTest {};

// Leaves col at its default, because set_cell fills in the column it is given. The ints are
// narrowed: theme to 16 bits, flags and orientation to 8.
Cell cell(int p_theme, int p_flags = 0, int p_orientation = 0) {
	Cell c;
	c.floor_theme = Uint16(p_theme);
	c.floor_flags = Uint8(p_flags);
	c.floor_orientation = Uint8(p_orientation);
	return c;
}

// The row as "col:theme" pairs.
std::string text_of(const Row &p_row) {
	std::string text;
	for (int i = 0; i < p_row.size(); i++) {
		Cell c = p_row[i];
		text += (i ? " " : "") + std::to_string(c.col) + ":" + std::to_string(c.floor_theme);
	}
	return text;
}

} // namespace

TEST_F(FloorTest, ARowStaysSortedWithOneCellPerColumn) {
	// Columns go in as 5, 2, 9, so a sorted result cannot come from the order of insertion.
	Floor floor(10, 3);
	Cell five = cell(5);
	floor.set_cell(5, 1, &five);
	Cell two = cell(2);
	floor.set_cell(2, 1, &two);
	Cell nine = cell(9);
	floor.set_cell(9, 1, &nine);
	EXPECT_EQ(text_of(*floor.get_row(1)), "2:2 5:5 9:9");

	Cell other = cell(50);
	other.col = 77; // the column given wins over the cell's own
	floor.set_cell(5, 1, &other);
	EXPECT_EQ(text_of(*floor.get_row(1)), "2:2 5:50 9:9");

	// A default Cell counts as empty. Written to column 4, which has no cell, it adds nothing;
	// written to column 5, it removes the cell there. A null pointer removes a cell in the same
	// way.
	Cell empty;
	floor.set_cell(4, 1, &empty);
	EXPECT_EQ(text_of(*floor.get_row(1)), "2:2 5:50 9:9");
	floor.set_cell(5, 1, &empty);
	EXPECT_EQ(text_of(*floor.get_row(1)), "2:2 9:9");
	floor.set_cell(2, 1, nullptr);
	EXPECT_EQ(text_of(*floor.get_row(1)), "9:9");

	// Inserts at the front and at the end.
	floor.set_cell(0, 1, &two);
	floor.set_cell(10 - 1, 1, &five);
	EXPECT_EQ(text_of(*floor.get_row(1)), "0:2 9:5");
	EXPECT_EQ(text_of(*floor.get_row(0)), "") << "other rows untouched";
}

TEST_F(FloorTest, FindGivesTheCellOrWhereItWouldGo) {
	Floor floor(20, 1);
	Row *row = floor.get_row(0);
	// An empty row gives -1, not the insertion index 0, so a caller cannot use the result as an
	// index without looking.
	EXPECT_EQ(row->find(3), -1) << "empty row";
	for (int col : { 2, 5, 9 }) {
		Cell c = cell(1);
		floor.set_cell(col, 0, &c);
	}
	struct Case {
		int col;
		int found;
	};
	// With columns 2, 5 and 9 at indexes 0, 1 and 2, a column that is present gives its index and
	// a missing one gives the index where it would be inserted. Column 5 and the missing column 3
	// both give 1, so the caller must compare the cell's col to tell a hit from a gap.
	const Case cases[] = { { 5, 1 }, { 6, 2 }, { 10, 3 }, { 0, 0 }, { 2, 0 }, { 9, 2 }, { 3, 1 }, { 255, 3 } };
	for (const Case &c : cases)
		EXPECT_EQ(row->find(c.col), c.found) << c.col;
}

TEST_F(FloorTest, CellsReadBackAndGapsReadAsTheDefaultCell) {
	// 255 is the largest size accepted in either direction, which makes 254 the last valid index.
	Floor floor(255, 255);
	EXPECT_EQ(floor.get_column_count(), 255);
	EXPECT_EQ(floor.get_row_count(), 255);
	EXPECT_TRUE(floor.is_empty());

	// Theme 300 does not fit in one byte, so it shows that the theme keeps its wider type.
	Cell c = cell(300, 0x2a, 3);
	floor.set_cell(254, 254, &c);
	EXPECT_FALSE(floor.is_empty());
	Cell back = floor.get_cell(254, 254);
	EXPECT_EQ(back.floor_theme, 300);
	EXPECT_EQ(back.floor_flags, 0x2a);
	EXPECT_EQ(back.floor_orientation, 3);
	EXPECT_EQ(back.col, 254);

	// A gap reads with orientation 2, not 0, and with col 0 whatever column was asked for, so the
	// position cannot be read from it.
	Cell gap = floor.get_cell(253, 254);
	EXPECT_EQ(gap.floor_flags, 0);
	EXPECT_EQ(gap.floor_orientation, 2);
	EXPECT_EQ(gap.floor_theme, Cell::FLOOR_EMPTY);
	EXPECT_EQ(gap.col, 0);
	EXPECT_TRUE(gap.is_empty());

	// Clearing drops the cells but keeps the dimensions.
	floor.clear();
	EXPECT_TRUE(floor.is_empty());
	EXPECT_EQ(floor.get_row_count(), 255);
}

TEST_F(FloorTest, PositionsOutsideTheFloorReportAndChangeNothing) {
	Floor floor(4, 3);
	Cell c = cell(1);
	floor.set_cell(0, 0, &c);
	struct Case {
		int column, row;
		const char *message;
	};
	// The column is checked before the row and the first failure ends the call, so { 9, 9 }
	// reports the column alone.
	const Case cases[] = {
		{ 4, 0, "Index p_column out of size (column_count)." },
		{ -1, 0, "Index p_column out of size (column_count)." },
		{ 0, 3, "Index p_row out of size (row_count)." },
		{ 0, -1, "Index p_row out of size (row_count)." },
		{ 9, 9, "Index p_column out of size (column_count)." },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.message);
		ReportRecorder recorder;
		Cell other = cell(7);
		floor.set_cell(k.column, k.row, &other);
		Cell read = floor.get_cell(k.column, k.row);
		EXPECT_TRUE(read.is_empty());
		// The message appears twice: once from set_cell and once from get_cell.
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ k.message, k.message }));
	}
	EXPECT_EQ(floor.get_cell(0, 0).floor_theme, 1);
	ReportRecorder recorder;
	EXPECT_EQ(floor.get_row(3), nullptr);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Index p_row out of size (row_count)." }));
}

TEST_F(FloorTest, BadSizesLeaveAFloorWithoutCells) {
	struct Case {
		int columns, rows;
		const char *message;
	};
	// One report per floor even when both sizes are bad: { 0, 0 } stops at the column check.
	const Case cases[] = {
		{ 0, 10, "Condition ' p_columns<= 0 ' failed." },
		{ -5, 10, "Condition ' p_columns<= 0 ' failed." },
		{ 10, 0, "Condition ' p_rows<= 0 ' failed." },
		{ 256, 10, "Condition ' p_columns > 0xFF ' failed." },
		{ 10, 256, "Condition ' p_rows > 0xFF ' failed." },
		{ 0, 0, "Condition ' p_columns<= 0 ' failed." },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.message);
		ReportRecorder recorder;
		Floor floor(k.columns, k.rows);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ k.message }));
		EXPECT_EQ(floor.get_column_count(), 0);
		EXPECT_EQ(floor.get_row_count(), 0);
		EXPECT_TRUE(floor.is_empty());
		recorder.clear();
		// With no columns or rows even position 0, 0 is out of range, so the write is reported and
		// stores nothing.
		Cell c = cell(1);
		floor.set_cell(0, 0, &c);
		EXPECT_EQ(recorder.count(), 1u);
	}
}
