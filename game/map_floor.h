// The grid of a map: a Floor is column_count x row_count cells, stored
// sparsely. A Row keeps only its non-empty cells, in ascending column, at
// most one per column, so a floor costs one empty row per row and grows only
// with the occupied cells; a cell is found by binary search, and inserting
// or removing one shifts the later cells of its row only.
//
// Columns and rows are 1 to 255: a column number must fit a cell's 8-bit
// `col`.
#pragma once

#include "types/dvector.h"

namespace Corvelle {

// The faces of a cell.
enum CellOrientation {
	CELL_RIGHT = 0,
	CELL_BACK = 1,
	CELL_LEFT = 2,
	CELL_FRONT = 3,
	CELL_TOP = 4,
	CELL_BOTTOM = 5,
	CELL_ORIENTATION_MAX = 6,
};

// One cell, a plain value.
struct Cell {
	enum {
		FLOOR_EMPTY = 0xffff, // no floor model
	};

	// The flags are the low 6 bits of one byte, the orientation its top 2.
	// The map only stores and copies the flags: their meaning belongs to the
	// scripts and the renderer.
	Uint8 floor_flags : 6;
	Uint8 floor_orientation : 2; // quarter turns about the vertical axis
	Uint16 floor_theme; // a slot of MapData's floor-model table, or FLOOR_EMPTY
	Uint8 col; // the cell's column within its row

	bool is_empty() const { return floor_theme == FLOOR_EMPTY; }

	Cell() :
			floor_flags(0), floor_orientation(2), floor_theme(FLOOR_EMPTY), col(0) {}
};

class Row : public DVector<Cell> {
public:
	// The index of the cell of column p_col, or the index at which it
	// would be inserted (the row's size past the last); -1 for an empty row.
	int find(int p_col) const;
	// p_cell goes in at p_index, the cells from there on one place up.
	// False when the row could not grow (it is then as it was).
	bool insert_cell(int p_index, const Cell &p_cell);
};

class Floor {
	int column_count = 0;
	int row_count = 0;
	Row *rows = nullptr; // row_count rows; null when there are none
	bool map_part = false; // made and freed by a map

public:
	enum {
		DEFAULT_COLUMNS = 100,
		DEFAULT_ROWS = 100,
	};

	int get_column_count() const { return column_count; }
	int get_row_count() const { return row_count; }
	// Null (reported) outside the rows.
	Row *get_row(int p_row);

	// A non-empty p_cell is stored at the column, replacing what was there;
	// a null or empty one removes the cell of the column, if any. Outside
	// the floor it reports and changes nothing.
	void set_cell(int p_column, int p_row, const Cell *p_cell);
	// The cell of the column, or the default (empty) cell when the row has
	// none there; outside the floor the default cell too, reported.
	Cell get_cell(int p_column, int p_row) const;
	// True when no row holds a cell.
	bool is_empty() const;
	// A floor of a map: scripts reach it through get_floor, and the map
	// frees it, so a script's delete of it is refused.
	void set_map_part(bool p_part) { map_part = p_part; }
	bool is_map_part() const { return map_part; }
	// Empties every row; the size stays.
	void clear();

	// A bad size is reported and leaves a floor of 0 columns and 0 rows.
	Floor(int p_columns, int p_rows);
	~Floor();

	Floor(const Floor &) = delete;
	Floor &operator=(const Floor &) = delete;
};

} // namespace Corvelle
