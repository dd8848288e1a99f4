#include <gtest/gtest.h>

#include <string>

#include "gui/widgets/range.h"
#include "gui/widgets/tree.h"
#include "tests/gui/support/gui_test_text.h"
#include "tests/gui/support/signal_ears.h"
#include "tests/gui/support/tree_items.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

using namespace GUI;

// The item model alone: a tree in no window.
class TreeItemTest : public GuiTest {
protected:
	SignalEars ears;
	Tree *tree = nullptr;

	void SetUp() override {
		GuiTest::SetUp();
		ears.log = &events;
	}
	void TearDown() override {
		if (tree)
			pool_delete(tree);
		ears.clear();
		GuiTest::TearDown();
	}
	Tree *make_tree(int p_columns) {
		tree = make<Tree>(p_columns);
		return tree;
	}
	void hear(TreeItem *p_item, const std::string &p_name) { hear_item(ears, p_item, p_name, true); }
	// The items below p_item in pre-order, by their column-0 texts, children
	// in brackets: "r[a[c] b]".
	static std::string shape(TreeItem *p_item) {
		std::string text = utf8_of(p_item->get_text(0));
		if (p_item->get_childs()) {
			text += "[";
			for (TreeItem *child = p_item->get_childs(); child; child = child->get_next())
				text += (child == p_item->get_childs() ? "" : " ") + shape(child);
			text += "]";
		}
		return text;
	}
	TreeItem *item(TreeItem *p_parent, const char *p_text) { return add_item(tree, p_parent, p_text); }
	// Every selected cell, from get_selected: "a:0 b:1".
	std::string selection() {
		std::string text;
		TreeItem *at = nullptr;
		int column = 0;
		while (tree->get_selected(at, column))
			text += (text.empty() ? "" : " ") + utf8_of(at->get_text(0)) + ":" + std::to_string(column);
		return text;
	}
};

TEST_F(TreeItemTest, TheColumnCountIsHeldWithin1To255) {
	struct Case {
		int asked;
		int columns;
	};
	for (const Case &c : { Case{ 0, 1 }, Case{ -4, 1 }, Case{ 3, 3 }, Case{ 300, 255 } }) {
		SCOPED_TRACE(c.asked);
		Tree *t = make<Tree>(c.asked);
		EXPECT_EQ(t->get_column_width(c.columns - 1), 10);
		EXPECT_EQ(t->get_column_width(c.columns), -1);
		EXPECT_EQ(t->get_column_width(-1), -1);
		TreeItem *row = t->create_item();
		row->set_text(c.columns - 1, "last");
		row->set_text(c.columns, "past");
		EXPECT_EQ(utf8_of(row->get_text(c.columns - 1)), "last");
		EXPECT_EQ(utf8_of(row->get_text(c.columns)), "");
		pool_delete(t);
	}
}

TEST_F(TreeItemTest, CellModesKeepWhatTheirModeHolds) {
	make_tree(2);
	TreeItem *row = tree->create_item();
	hear(row, "row");
	row->set_bitmap(0, 5);
	row->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	RangeBase *range = row->get_range(0);
	ASSERT_TRUE(range);
	EXPECT_EQ(range->get_max(), 100); // a range with its defaults
	row->set_cell_mode(0, TreeItem::CELL_MODE_RANGE); // unchanged: nothing
	EXPECT_EQ(row->get_range(0), range);
	EXPECT_EQ(row->get_bitmap(0), -1); // not a bitmap mode

	// Back to a string: the owned range goes, no bitmap, the text as it was.
	row->set_cell_mode(0, TreeItem::CELL_MODE_STRING);
	EXPECT_EQ(row->get_range(0), nullptr);
	EXPECT_EQ(row->get_bitmap(0), -1);
	EXPECT_EQ(utf8_of(row->get_text(0)), "");

	// Check mode alone takes the checked flag; a text goes anywhere.
	row->set_checked(0, true);
	EXPECT_FALSE(row->is_checked(0));
	row->set_cell_mode(1, TreeItem::CELL_MODE_CHECK);
	row->set_checked(1, true);
	row->set_text(1, "label");
	row->set_bitmap(1, 3);
	EXPECT_TRUE(row->is_checked(1));
	EXPECT_EQ(row->get_bitmap(1), -1);
	EXPECT_EQ(row->get_cell_mode(1), TreeItem::CELL_MODE_CHECK);
	EXPECT_EQ(events, Lines({ "row changed 0", "row changed 0", "row changed 0", "row changed 1", "row changed 1", "row changed 1" }));

	// Columns outside the tree: nothing, and the defaults.
	events.clear();
	row->set_cell_mode(2, TreeItem::CELL_MODE_CHECK);
	row->set_text(-1, "x");
	row->set_editable(2, true);
	row->set_custom_color(9, Color(1, 2, 3));
	row->select(2);
	EXPECT_EQ(row->get_cell_mode(2), TreeItem::CELL_MODE_STRING);
	EXPECT_FALSE(row->is_checked(-1));
	EXPECT_FALSE(row->is_selected(2));
	EXPECT_FALSE(row->is_editable(2));
	EXPECT_EQ(row->get_range(2), nullptr);
	EXPECT_EQ(row->get_bitmap(2), -1);
	EXPECT_EQ(events, Lines());
}

TEST_F(TreeItemTest, ARangeIsOwnedOrShared) {
	make_tree(1);
	TreeItem *row = tree->create_item();
	row->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	RangeBase *own = row->get_range(0);

	// The cell's own range again changes nothing: it is not freed and no
	// signal is emitted.
	hear(row, "row");
	row->set_range(0, own, true);
	EXPECT_EQ(row->get_range(0), own);
	own->set(5);
	EXPECT_EQ(events, Lines({ "row edited 0" }));

	// A shared range outlives the cell; the relay goes with the cell.
	Range *shared = make<Range>();
	row->set_range(0, shared); // the owned one is deleted
	events.clear();
	shared->set(7);
	EXPECT_EQ(events, Lines({ "row edited 0" }));
	pool_delete(row);
	shared->set(8); // no item left to tell
	EXPECT_EQ(shared->value_changed_signal.get_connection_count(), 0);
	pool_delete(shared);
}

TEST_F(TreeItemTest, EachValueChangeOfARangeCellIsEditedOnce) {
	make_tree(2);
	TreeItem *row = tree->create_item();
	row->set_cell_mode(1, TreeItem::CELL_MODE_RANGE);
	row->set_text(1, "");
	row->set_editable(1, true);
	hear(row, "row");
	row->get_range(1)->set(3);
	row->get_range(1)->set(3); // no change
	row->get_range(1)->set(4);
	EXPECT_EQ(events, Lines({ "row edited 1", "row edited 1" }));
}

TEST_F(TreeItemTest, ANewRootTakesTheOldOneAsItsOnlyChild) {
	make_tree(1);
	TreeItem *old_root = item(nullptr, "old");
	item(old_root, "a");
	TreeItem *new_root = item(nullptr, "new");
	EXPECT_EQ(tree->get_root_item(), new_root);
	EXPECT_EQ(old_root->get_parent(), new_root);
	EXPECT_EQ(shape(new_root), "new[old[a]]");
	item(new_root, "b");
	EXPECT_EQ(shape(new_root), "new[old[a] b]");
}

TEST_F(TreeItemTest, ChildrenComeAndGo) {
	int blocks = static_pool->get_block_count();
	make_tree(1);
	TreeItem *root_item = item(nullptr, "r");
	TreeItem *a = item(root_item, "a");
	TreeItem *b = item(root_item, "b");
	TreeItem *c = item(root_item, "c");
	item(b, "b1");
	item(b, "b2");
	EXPECT_EQ(shape(root_item), "r[a b[b1 b2] c]");

	// Removed, a child lives on without a parent.
	root_item->remove_child(b);
	EXPECT_EQ(shape(root_item), "r[a c]");
	EXPECT_EQ(b->get_parent(), nullptr);
	EXPECT_EQ(b->get_next(), nullptr);
	EXPECT_EQ(shape(b), "b[b1 b2]");
	TreeItem *d = item(root_item, "d");
	EXPECT_EQ(shape(root_item), "r[a c d]");

	{
		ReportRecorder reports;
		root_item->remove_child(b); // not a child any more
		a->remove_child(c);
		root_item->remove_child(nullptr);
		EXPECT_EQ(gui_messages(reports), std::vector<std::string>(3, "Unable to delete child (unexistent)"));
	}
	EXPECT_EQ(shape(root_item), "r[a c d]");

	// Destroying an item takes its subtree and its place.
	pool_delete(c);
	EXPECT_EQ(shape(root_item), "r[a d]");
	pool_delete(d);
	pool_delete(a);
	EXPECT_EQ(shape(root_item), "r");
	pool_delete(root_item);
	EXPECT_EQ(tree->get_root_item(), nullptr);
	// b and its children are the tree's still: they go with it.
	pool_delete(tree);
	tree = nullptr;
	EXPECT_EQ(static_pool->get_block_count(), blocks);
}

TEST_F(TreeItemTest, AnItemOfAnotherTreeCannotBeAParent) {
	make_tree(1);
	Tree *other = make<Tree>(3);
	TreeItem *foreign = other->create_item();
	ReportRecorder reports;
	EXPECT_EQ(tree->create_item(foreign), nullptr);
	EXPECT_EQ(gui_messages(reports), std::vector<std::string>({ "The parent item belongs to another tree" }));
	EXPECT_EQ(foreign->get_childs(), nullptr);
	pool_delete(other);
}

TEST_F(TreeItemTest, ADeepTreeIsDestroyedWithoutRecursion) {
	make_tree(1);
	TreeItem *at = tree->create_item();
	for (int i = 0; i < 100000; i++)
		at = tree->create_item(at);
	tree->clear();
	EXPECT_EQ(tree->get_root_item(), nullptr);
}

TEST_F(TreeItemTest, SelectionFollowsTheMode) {
	struct Case {
		const char *name;
		int mode;
		std::function<void(TreeItem *, TreeItem *, TreeItem *)> act; // on r, a, b
		const char *selection;
		Lines events;
	};
	const Case cases[] = {
		{ "single: another item's cell is deselected with the new column", Tree::SELECT_SINGLE,
				[](TreeItem *r, TreeItem *a, TreeItem *b) {
					a->select(0);
					b->select(1);
				},
				"b:1", { "a selected 0", "a deselected 1", "b selected 1" } },
		{ "single: the item's other cell too", Tree::SELECT_SINGLE,
				[](TreeItem *r, TreeItem *a, TreeItem *b) {
					a->select(0);
					a->select(1);
					a->select(1); // selected already: nothing
				},
				"a:1", { "a selected 0", "a deselected 1", "a selected 1" } },
		{ "single: a cell that is not selectable", Tree::SELECT_SINGLE,
				[](TreeItem *r, TreeItem *a, TreeItem *b) {
					a->select(0);
					b->set_selectable(0, false);
					b->select(0);
				},
				"a:0", { "a selected 0" } },
		{ "row: select marks just that cell, again and again", Tree::SELECT_ROW,
				[](TreeItem *r, TreeItem *a, TreeItem *b) {
					a->select(1);
					a->select(1);
					b->select(0);
				},
				"b:0", { "a selected 1", "a selected 1", "b selected 0" } },
		{ "multi: cells add up", Tree::SELECT_MULTI,
				[](TreeItem *r, TreeItem *a, TreeItem *b) {
					b->select(1);
					r->select(0);
					a->select(1);
					b->deselect(1);
				},
				"r:0 a:1", { "b selected 1", "r selected 0", "a selected 1", "b deselected 1" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		make_tree(2);
		tree->set_select_mode(c.mode);
		TreeItem *r = item(nullptr, "r");
		TreeItem *a = item(r, "a");
		TreeItem *b = item(a, "b");
		for (TreeItem *each : { r, a, b })
			hear(each, utf8_of(each->get_text(0)));
		c.act(r, a, b);
		EXPECT_EQ(selection(), c.selection);
		Lines heard;
		for (const std::string &line : events) {
			if (line.find("changed") == std::string::npos)
				heard.push_back(line);
		}
		EXPECT_EQ(heard, c.events);
		ears.clear();
		events.clear();
		pool_delete(tree);
		tree = nullptr;
	}
}

TEST_F(TreeItemTest, GetSelectedWalksInPreOrderThenStops) {
	make_tree(3);
	tree->set_select_mode(Tree::SELECT_MULTI);
	TreeItem *r = item(nullptr, "r");
	TreeItem *a = item(r, "a");
	TreeItem *a1 = item(a, "a1");
	TreeItem *b = item(r, "b");
	a->set_collapsed(true); // collapsed children are walked too
	EXPECT_EQ(selection(), "");
	b->select(0);
	a1->select(2);
	a->select(0);
	a->select(1);
	r->select(2);
	EXPECT_EQ(selection(), "r:2 a:0 a:1 a1:2 b:0");

	// Row selection looks at first cells only.
	tree->set_select_mode(Tree::SELECT_ROW);
	EXPECT_EQ(selection(), "a:0 b:0");

	// A removed item is no longer walked.
	tree->set_select_mode(Tree::SELECT_MULTI);
	r->remove_child(a);
	EXPECT_EQ(selection(), "r:2 b:0");
	TreeItem *empty = nullptr;
	int column = 0;
	tree->clear();
	EXPECT_FALSE(tree->get_selected(empty, column));
}

TEST_F(TreeItemTest, AHandlerMayDestroyItemsDuringTheWalk) {
	make_tree(1);
	TreeItem *r = item(nullptr, "r");
	TreeItem *a = item(r, "a");
	TreeItem *b = item(r, "b");
	item(r, "c")->select(0);
	b->select(0); // single mode: deselects c
	struct Clearer : public SignalTarget {
		Tree *tree = nullptr;
		void clear(int) { tree->clear(); }
	} clearer;
	clearer.tree = tree;
	// Deselecting b clears the tree: the walk goes on past what died.
	b->deselected_signal.connect(Method1<int>(&clearer, &Clearer::clear));
	ReportRecorder reports;
	a->select(0);
	EXPECT_EQ(tree->get_root_item(), nullptr);
}

class TreeItemPoolTest : public FailingPoolTest {};

TEST_F(TreeItemPoolTest, WhatThePoolRefusesIsLeftOut) {
	// The cells of 255 columns are the one block past 4 KiB: the item is
	// made, its cells are not, and so no item is.
	Tree *tree = pool_new(Tree(300));
	int before = blocks();
	pool->fail_above = 4096;
	{
		ReportRecorder reports;
		EXPECT_EQ(tree->create_item(), nullptr);
		EXPECT_EQ(gui_messages(reports), std::vector<std::string>({ "Can't create new TreeItem" }));
	}
	pool->fail_above = -1;
	EXPECT_EQ(blocks(), before);
	EXPECT_EQ(tree->get_root_item(), nullptr);

	// A range cell whose range was refused has none.
	TreeItem *row = tree->create_item();
	ASSERT_TRUE(row);
	pool->fail_from = pool->allocations;
	row->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	pool->fail_from = -1;
	EXPECT_EQ(row->get_cell_mode(0), TreeItem::CELL_MODE_RANGE);
	EXPECT_EQ(row->get_range(0), nullptr);
	row->set_editable(0, true);
	pool_delete(tree);
}
