/*
 * Lays out grids of plain widgets at fixed sizes and compares cell rectangles and minimum sizes
 * with hand-computed ones. The helpers create a grid outside any window and remember its widgets
 * in order of adding, so a hidden child still has its place in the expected list, as "-". Each
 * grid is deleted by the fixture unless a test has already done so and cleared the pointer.
 */
#include <gtest/gtest.h>

#include "gui/base/widget.h"
#include "gui/containers/grid_container.h"
#include "tests/gui/support/gui_fixture.h"

using namespace GUI;

class GridContainerTest : public GuiTest {
protected:
	GridContainer *grid = nullptr;
	std::vector<Widget *> cells;

	void make_grid(int p_columns, int p_separation) {
		grid = make<GridContainer>(p_columns);
		grid->set_separation(p_separation);
	}
	Widget *add(const Point &p_min, bool p_expand_h = false, bool p_expand_v = false) {
		Widget *w = make<Widget>();
		w->set_minimum_size(p_min);
		grid->add_frame(w, p_expand_h, p_expand_v);
		cells.push_back(w);
		return w;
	}
	Lines rects() {
		Lines out;
		for (Widget *w : cells)
			out.push_back(w->is_visible() ? to_text(Rect(grid->get_child_pos(w), grid->get_child_size(w))) : "-");
		return out;
	}
	void TearDown() override {
		if (grid)
			pool_delete(grid);
		GuiTest::TearDown();
	}
};

TEST_F(GridContainerTest, ExpandingColumnsShareTheSpareWidthWithoutTheRemainder) {
	make_grid(2, 2);
	add(Point(10, 10), true);
	add(Point(10, 10), true);
	// Two columns of 10 and one separation of 2 make 22.
	EXPECT_EQ(grid->get_minimum_size_internal(), Point(22, 10));
	grid->resize_tree(Point(51, 10));
	EXPECT_EQ(rects(), Lines({ "(0,0,24,10)", "(26,0,24,10)" })); // 51 - 22 = 29: 14 each, 1 dropped
}

TEST_F(GridContainerTest, CellsFillRowByRow) {
	make_grid(3, 1);
	// Widths run from 5 to 11, so the last cell, alone in the third row, sets the first column's
	// width.
	for (int i = 0; i < 7; i++)
		add(Point(5 + i, 4));
	cells[4]->set_minimum_size(Point(9, 8)); // the middle of the second row
	grid->resize_tree(Point(60, 40));
	// Columns 11+1, 9+1, 10; rows 4+1, 8+1, 4: the separation counts in
	// every column and row but the last. No expanding column: the extra
	// width stays on the right.
	EXPECT_EQ(grid->get_minimum_size_internal(), Point(32, 18));
	EXPECT_EQ(rects(), Lines({ "(0,0,11,4)", "(12,0,9,4)", "(22,0,10,4)", "(0,5,11,8)", "(12,5,9,8)", "(22,5,10,8)",
							   "(0,14,11,4)" }));
}

TEST_F(GridContainerTest, ExpandingRowsTakeTheSpareHeightAndHiddenChildrenNoCell) {
	make_grid(2, 0);
	add(Point(10, 10));
	Widget *hidden = add(Point(50, 50));
	add(Point(10, 10), false, true);
	add(Point(10, 10));
	hidden->hide();
	// Both rows need 10 of the 40 pixels; the spare 20 goes to the expanding row, which becomes 30
	// high.
	grid->resize_tree(Point(20, 40));
	// The three visible children fill (0,0), (0,1) and (1,0); the second's
	// expand_v grows row 0.
	EXPECT_EQ(rects(), Lines({ "(0,0,10,30)", "-", "(10,0,10,30)", "(0,30,10,10)" }));
}

TEST_F(GridContainerTest, AGridHasAtLeastOneColumn) {
	for (int columns : { 0, -3, 1 }) {
		SCOPED_TRACE(columns);
		// Column counts of 0 and -3 are raised to 1, so the second child goes below the first, at
		// 10 + 2 = 12.
		make_grid(columns, 2);
		EXPECT_EQ(grid->get_columns(), 1);
		EXPECT_EQ(grid->get_minimum_size_internal(), Point()); // no child
		add(Point(10, 10));
		add(Point(10, 10));
		grid->resize_tree(Point(10, 22));
		EXPECT_EQ(rects(), Lines({ "(0,0,10,10)", "(0,12,10,10)" }));
		pool_delete(grid);
		// TearDown deletes a grid that is not null, so the pointer is cleared to prevent a second
		// deletion.
		grid = nullptr;
		cells.clear();
	}
}
