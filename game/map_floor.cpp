#include "game/map_floor.h"

#include "types/gone_notice.h"

namespace Corvelle {

int Row::find(int p_col) const {
	int n = size();
	if (n == 0)
		return -1;
	lock();
	const Cell *cells = data();
	if (!cells) {
		unlock();
		return -1;
	}
	int lo = 0;
	int hi = n - 1;
	int mid = 0;
	while (lo <= hi) {
		mid = (lo + hi) / 2;
		int col = cells[mid].col;
		if (col == p_col) {
			unlock();
			return mid;
		}
		if (p_col < col)
			hi = mid - 1;
		else
			lo = mid + 1;
	}
	// No cell of the column: where it would go, next to the last one looked at.
	int at = cells[mid].col < p_col ? mid + 1 : mid;
	unlock();
	return at < n ? at : n;
}

bool Row::insert_cell(int p_index, const Cell &p_cell) {
	int n = size();
	FAIL_INDEX_V(p_index, n + 1, false);
	if (resize(n + 1) != OK)
		return false;
	write_lock();
	Cell *cells = data();
	if (!cells) {
		unlock();
		resize(n);
		return false;
	}
	for (int i = n; i > p_index; i--)
		cells[i] = cells[i - 1];
	cells[p_index] = p_cell;
	unlock();
	return true;
}

Row *Floor::get_row(int p_row) {
	FAIL_INDEX_V(p_row, row_count, nullptr);
	return &rows[p_row];
}

void Floor::set_cell(int p_column, int p_row, const Cell *p_cell) {
	FAIL_INDEX(p_column, column_count);
	FAIL_INDEX(p_row, row_count);
	Row &row = rows[p_row];
	int n = row.size();
	int i = row.find(p_column);
	bool here = i >= 0 && i < n && row[i].col == p_column; // the column has a cell at i

	if (p_cell && !p_cell->is_empty()) {
		Cell cell = *p_cell;
		cell.col = Uint8(p_column);
		if (here)
			row.set(i, cell);
		else
			row.insert_cell(i < 0 ? n : i, cell);
		return;
	}
	if (here)
		row.remove(i);
}

Cell Floor::get_cell(int p_column, int p_row) const {
	FAIL_INDEX_V(p_column, column_count, Cell());
	FAIL_INDEX_V(p_row, row_count, Cell());
	const Row &row = rows[p_row];
	int i = row.find(p_column);
	if (i < 0 || i >= row.size())
		return Cell();
	Cell cell = row[i];
	return cell.col == p_column ? cell : Cell();
}

bool Floor::is_empty() const {
	for (int i = 0; i < row_count; i++) {
		if (rows[i].size())
			return false;
	}
	return true;
}

void Floor::clear() {
	for (int i = 0; i < row_count; i++)
		rows[i].clear();
}

Floor::Floor(int p_columns, int p_rows) {
	FAIL_IF(p_columns<= 0);
	FAIL_IF(p_rows<= 0);
	FAIL_IF(p_columns > 0xFF);
	FAIL_IF(p_rows > 0xFF);
	rows = pool_new_array(Row, p_rows);
	if (!rows)
		return; // the pool reported: a floor without rows
	column_count = p_columns;
	row_count = p_rows;
}

Floor::~Floor() {
	if (rows)
		pool_delete_array(rows);
	// The map rebuilds its floors while it lives (a new size, a load): every
	// script value of this one, and of its rows, dies now.
	notify_object_gone(this, "Corvelle::Floor");
}

} // namespace Corvelle
