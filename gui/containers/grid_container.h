// GridContainer: children in a fixed number of columns, filled row by row in
// the order they were added. Each column is as wide as its widest child and
// each row as high as its tallest, the separation included except after the
// last column and row. A child added with expand_h marks its column as
// expanding, with expand_v its row: the space the grid has beyond its
// minimum is split evenly among the expanding columns (rows), the division's
// remainder left unused. Hidden children take no cell.
#pragma once

#include "gui/base/container.h"

namespace GUI {

class GridContainer : public Container {
	struct GridElement : public Element {
		bool expand_h = false;
		bool expand_v = false;
	};

	// One row or column.
	struct CacheData {
		int size = 0; // the largest minimum met, separation included
		bool expand = false;
		int final_size = 0; // after sharing the spare space
	};

	CacheData *row_table = nullptr; // rebuilt when the row count changes; null without rows
	CacheData *column_table = nullptr; // null only when the pool could not give it
	int row_table_rows = 0; // the row count row_table was built for
	int columns;
	int rows = 0;
	int separation = 2;

	void compute_cache();
	void free_rows();

public:
	enum {
		VCACHE_RESIZE_EVERY = 4,
	};

	// Null, with a report, when the frame cannot be added.
	Element *add_frame(Frame *p_frame, bool p_expand_h = false, bool p_expand_v = false);
	// Asks for a layout pass at once.
	void set_separation(int p_separation);
	int get_separation() const;
	int get_columns() const;

	Point get_minimum_size_internal() override;
	void resize_internal(const Point &p_size) override;
	Element *create_new_element() override;

	// At least one column.
	explicit GridContainer(int p_columns);
	~GridContainer() override;
};

} // namespace GUI
