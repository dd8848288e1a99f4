#include "gui/containers/grid_container.h"

namespace GUI {

void GridContainer::free_rows() {
	if (row_table)
		pool_delete_array(row_table);
	row_table = nullptr;
	row_table_rows = 0;
}

void GridContainer::compute_cache() {
	int count = 0;
	for (Element *e = get_element_tail(); e; e = e->prev) {
		if (e->frame->is_visible())
			count++;
	}
	// Rounds toward zero: no visible child gives one empty row, unless there
	// is a single column.
	rows = (count - 1) / columns + 1;
	if (row_table_rows != rows || rows == 0) {
		free_rows();
		if (rows > 0) {
			row_table = pool_new_array(CacheData, rows);
			if (row_table)
				row_table_rows = rows;
		}
	}
	if (!row_table || !column_table)
		return;
	for (int i = 0; i < rows; i++)
		row_table[i] = CacheData();
	for (int i = 0; i < columns; i++)
		column_table[i] = CacheData();

	int index = 0;
	for (Element *e = get_element_tail(); e; e = e->prev) {
		if (!e->frame->is_visible())
			continue;
		int row = index / columns;
		int column = index % columns;
		index++;
		// A child of a long text may reach the int's edge: its separation
		// is added in 64 bits and held there.
		Point m = e->frame->get_minimum_size();
		if (row != rows - 1)
			m.y = saturate(Sint64(m.y) + separation);
		if (column != columns - 1)
			m.x = saturate(Sint64(m.x) + separation);
		CacheData &c = column_table[column];
		CacheData &r = row_table[row];
		if (m.x > c.size)
			c.size = m.x;
		if (m.y > r.size)
			r.size = m.y;
		GridElement *ge = static_cast<GridElement *>(e);
		if (ge->expand_h)
			c.expand = true;
		if (ge->expand_v)
			r.expand = true;
	}
}

Container::Element *GridContainer::add_frame(Frame *p_frame, bool p_expand_h, bool p_expand_v) {
	Element *e = Container::add_frame(p_frame);
	if (!e)
		return nullptr;
	GridElement *ge = static_cast<GridElement *>(e);
	ge->expand_h = p_expand_h;
	ge->expand_v = p_expand_v;
	return e;
}

void GridContainer::set_separation(int p_separation) {
	separation = p_separation;
	check_minimum_size();
}

int GridContainer::get_separation() const {
	return separation;
}

int GridContainer::get_columns() const {
	return columns;
}

Point GridContainer::get_minimum_size_internal() {
	if (!get_element_list())
		return Point();
	compute_cache();
	if (!row_table || !column_table)
		return Point();
	Sint64 width = 0;
	Sint64 height = 0;
	for (int i = 0; i < columns; i++)
		width += column_table[i].size;
	for (int i = 0; i < rows; i++)
		height += row_table[i].size;
	return Point(saturate(width), saturate(height));
}

void GridContainer::resize_internal(const Point &p_size) {
	compute_cache();
	if (!row_table || !column_table)
		return;
	struct Axis {
		CacheData *table;
		int count;
		int available;
	};
	const Axis axes[2] = { { column_table, columns, p_size.x }, { row_table, rows, p_size.y } };
	for (const Axis &axis : axes) {
		// The expanding entries share what the grid has beyond its minimum
		// evenly; the remainder of the division is not handed out, and a
		// grid that does not fit grows nothing.
		Sint64 rest = axis.available;
		int expanding = 0;
		for (int i = 0; i < axis.count; i++) {
			rest -= axis.table[i].size;
			if (axis.table[i].expand)
				expanding++;
		}
		for (int i = 0; i < axis.count; i++) {
			CacheData &c = axis.table[i];
			c.final_size = saturate(c.size + (c.expand && rest > 0 ? rest / expanding : 0));
		}
	}

	int index = 0;
	Sint64 x = 0; // a grid larger than its room lays its cells out past the int's edge
	Sint64 y = 0;
	for (Element *e = get_element_tail(); e; e = e->prev) {
		if (!e->frame->is_visible())
			continue;
		int row = index / columns;
		int column = index % columns;
		index++;
		if (column == 0) {
			x = 0;
			if (row > 0)
				y += row_table[row - 1].final_size;
		}
		int width = saturate(Sint64(column_table[column].final_size) - (column != columns - 1 ? separation : 0));
		int height = saturate(Sint64(row_table[row].final_size) - (row != rows - 1 ? separation : 0));
		e->rect = Rect(saturate(x), saturate(y), width, height);
		e->frame->resize_tree(e->rect.size);
		x += column_table[column].final_size;
	}
}

Container::Element *GridContainer::create_new_element() {
	return pool_new(GridElement);
}

GridContainer::GridContainer(int p_columns) :
		columns(p_columns < 1 ? 1 : p_columns) {
	column_table = pool_new_array(CacheData, columns);
}

GridContainer::~GridContainer() {
	free_rows();
	if (column_table)
		pool_delete_array(column_table);
}

} // namespace GUI
