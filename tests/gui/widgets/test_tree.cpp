#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gui/widgets/line_edit.h"
#include "gui/widgets/range.h"
#include "gui/widgets/slider.h"
#include "gui/widgets/tree.h"
#include "os/keyboard.h"
#include "tests/gui/support/menu_fixture.h"
#include "tests/gui/support/tree_items.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

using namespace GUI;

// A tree with its editors in reach.
struct OpenTree : public Tree {
	using Tree::get_editor_line;
	using Tree::get_editor_slider;
	using Tree::get_editor_window;
	using Tree::get_option_menu;

	explicit OpenTree(int p_columns) :
			Tree(p_columns) {}
};

// Also notes, for every text drawn, its clip width and the clip rectangle
// in force: "text /w (x,y,w,h)".
class ClipPainter : public TextPainter {
public:
	Lines clips;

	using GUI::Painter::draw_text;
	void draw_text(FontID p_font, const Point &p_pos, const String &p_text, const Color &p_color, int p_clip_width) override {
		TextPainter::draw_text(p_font, p_pos, p_text, p_color, p_clip_width);
		clips.push_back(utf8_of(p_text) + " /" + std::to_string(p_clip_width) + " " + (clipping ? to_text(clip) : "-"));
	}
};

// With the default skin a tree has a flat frame of 2 (where clicks are
// measured from) and a focus frame of 1 (where rows are drawn from); rows
// are 16 + 2 × 2 high, each level indents by the guide column's 10, and a
// cell's content starts 3 after its column's start. Texts of a row drawn at
// y sit on the baseline y + 2 + 13.
enum {
	CLICK_ORIGIN = 2,
	DRAW_ORIGIN = 1,
	ROW = 20,
	GUIDE = 10,
	HSPACE = 3,
	BASELINE = 15,
};
static const char *const SELECTED_FILL = "(70,100,255)";
static const char *const GUIDES = "(0,0,0)";

class TreeTest : public MenuTest {
protected:
	OpenTree *tree = nullptr;

	TreeTest() { glyph_ascent = 13; }

	RecordingPainter *make_painter() override { return new ClipPainter; }
	void SetUp() override {
		MenuTest::SetUp();
		root->set_size(Point(400, 300));
	}

	// A tree of p_columns at p_rect in the root frame.
	OpenTree *tree_of(int p_columns, const Rect &p_rect = Rect(0, 0, 150, 100)) {
		tree = put(make<OpenTree>(p_columns), p_rect);
		settle();
		return tree;
	}
	// The item's signals but changed_signal; the name is the item's first
	// text unless given.
	void hear(TreeItem *p_item, const std::string &p_name = std::string()) {
		hear_item(ears, p_item, p_name.empty() ? utf8_of(p_item->get_text(0)) : p_name, false);
	}
	TreeItem *add(TreeItem *p_parent, const char *p_text) { return add_item(tree, p_parent, p_text); }
	// A point of row p_row (from the top of the rows shown), p_x from where
	// clicks are measured and p_y into the row, in root coordinates.
	Point at(int p_row, int p_x, int p_y = ROW / 2) {
		return tree->get_global_pos() + Point(CLICK_ORIGIN + p_x, CLICK_ORIGIN + p_row * ROW + p_y);
	}
	void click(const Point &p_at, int p_button = BUTTON_LEFT, int p_mask = 0) {
		root->mouse_button(p_at, p_button, true, p_mask);
		root->mouse_button(p_at, p_button, false, p_mask);
	}
	void enter() {
		root->key(13, KEY_RETURN, true, false, 0);
		root->key(13, KEY_RETURN, false, false, 0);
	}
	Lines drawn_texts() { return texts_of(drawn(tree, tree->get_size_cache())); }
	Lines drawn_clips() {
		ClipPainter *clip_painter = static_cast<ClipPainter *>(painter);
		clip_painter->clips.clear();
		drawn(tree, tree->get_size_cache());
		return clip_painter->clips;
	}
	// The fills of an arrow drawn as the tree draws its guides.
	Lines arrow(const Point &p_pos, const Point &p_size, Direction p_dir) {
		painter->calls.clear();
		painter->draw_arrow(p_pos, p_size, p_dir, Color(0, 0, 0), true);
		return fills_of(painter->texts(), GUIDES);
	}
	static Lines joined(std::initializer_list<Lines> p_parts) {
		Lines all;
		for (const Lines &part : p_parts)
			all.insert(all.end(), part.begin(), part.end());
		return all;
	}
	// An editable numeric range cell 0..100 at 50, selected, heard.
	TreeItem *range_row() {
		tree_of(1);
		TreeItem *r = add(nullptr, "r");
		r->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
		r->get_range(0)->config(0, 100, 50, 1);
		r->set_editable(0, true);
		r->select(0);
		hear(r, "r");
		settle();
		return r;
	}
};

// The skin's row spacing is a script's to set: at the int's edges the
// tree goes on measuring, drawing and taking clicks.
TEST_F(TreeTest, ARowSpacingAtTheIntsEdgesIsHeldThere) {
	struct Case {
		int spacing;
		Point minimum; // of the rows: the width is the columns'
		size_t rows; // drawn
	};
	const Case cases[] = {
		{ INT32_MAX, Point(0, INT32_MAX), 1 }, // the first row fills the tree
		{ INT32_MIN, Point(0, -INT32_MAX), 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.spacing);
		skin->set_constant(C_TREE_VSPACING, c.spacing);
		tree_of(1);
		TreeItem *r = add(nullptr, "r");
		add(r, "a");
		add(r, "b");
		EXPECT_EQ(tree->get_minimum_size_internal().y, c.minimum.y);
		EXPECT_EQ(drawn_texts().size(), c.rows);
		click(at(0, 20));
		click(at(1, 20));
		enter();
		pool_delete(tree);
		tree = nullptr;
	}
}

TEST_F(TreeTest, ColumnsShareTheSpareWidth) {
	struct Case {
		const char *name;
		std::vector<int> min_widths;
		std::vector<bool> expand;
		int width;
		std::vector<int> widths;
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		{ "the expanding ones share", { 10, 20, 30 }, { true, false, true }, 100, { 30, 20, 50 }, {} },
		{ "less than the minimums: kept", { 10, 20, 30 }, { true, false, true }, 50, { 10, 10, 10 },
				{ "aviable space less than needed" } },
		{ "the remainder is not handed out", { 10, 10, 10 }, { true, true, true }, 41, { 13, 13, 13 }, {} },
		{ "none expands: nobody grows", { 10, 10, 10 }, { false, false, false }, 300, { 10, 10, 10 }, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		OpenTree *t = make<OpenTree>(3);
		for (int i = 0; i < 3; i++) {
			t->set_column_min_width(i, c.min_widths[i]);
			t->set_column_expand(i, c.expand[i]);
		}
		// Outside the columns, or below 1: ignored.
		t->set_column_min_width(3, 99);
		t->set_column_min_width(0, 0);
		t->set_column_expand(-1, false);
		ReportRecorder reports;
		t->resize(Point(c.width, 40));
		EXPECT_EQ(gui_messages(reports), c.reports);
		EXPECT_EQ(t->get_minimum_size_internal().x, c.min_widths[0] + c.min_widths[1] + c.min_widths[2]);
		for (int i = 0; i < 3; i++)
			EXPECT_EQ(t->get_column_width(i), c.widths[i]) << i;
		pool_delete(t);
	}
}

TEST_F(TreeTest, RowsIndentByDepthAndAHiddenRootHasNone) {
	struct Case {
		const char *name;
		bool hide_root;
		bool collapse_a;
		Lines texts;
		int min_height;
	};
	const int x0 = DRAW_ORIGIN + GUIDE + HSPACE;
	auto text = [](int p_x, int p_row, const char *p_text) {
		return "(" + std::to_string(p_x) + "," + std::to_string(DRAW_ORIGIN + p_row * ROW + BASELINE) + ") " + p_text + " (0,0,0)";
	};
	const Case cases[] = {
		{ "root shown", false, false,
				{ text(x0, 0, "r"), text(x0 + GUIDE, 1, "a"), text(x0 + 2 * GUIDE, 2, "a1"), text(x0 + GUIDE, 3, "b") }, 4 * ROW },
		{ "root hidden: its children at the origin", true, false,
				{ text(x0, 0, "a"), text(x0 + GUIDE, 1, "a1"), text(x0, 2, "b") }, 2 + 3 * ROW },
		{ "a collapsed", true, true, { text(x0, 0, "a"), text(x0, 1, "b") }, 2 + 2 * ROW },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		tree_of(1);
		TreeItem *r = add(nullptr, "r");
		TreeItem *a = add(r, "a");
		add(a, "a1");
		add(r, "b");
		tree->set_hide_root(c.hide_root);
		a->set_collapsed(c.collapse_a);
		EXPECT_EQ(drawn_texts(), c.texts);
		EXPECT_EQ(tree->get_minimum_size_internal().y, c.min_height);
		pool_delete(tree);
	}
}

TEST_F(TreeTest, TheGuideColumnShowsAndTogglesCollapsing) {
	tree_of(1);
	TreeItem *r = add(nullptr, "r");
	TreeItem *a = add(r, "a");
	add(a, "a1");
	TreeItem *b = add(r, "b");
	for (TreeItem *each : { r, a, b })
		hear(each);
	a->set_collapsed(true);
	events.clear();

	// Only items with children have an arrow: right while expanded, down
	// while collapsed, in the middle of the guide column.
	const Point box(8, 8);
	const int inset_x = (GUIDE - 8) / 2;
	const int inset_y = (ROW - 8) / 2;
	Lines expected = joined({ arrow(Point(DRAW_ORIGIN + inset_x, DRAW_ORIGIN + inset_y), box, RIGHT),
			arrow(Point(DRAW_ORIGIN + GUIDE + inset_x, DRAW_ORIGIN + ROW + inset_y), box, DOWN) });
	EXPECT_EQ(fills_of(drawn(tree, tree->get_size_cache()), GUIDES), expected);

	// A click in the guide column toggles an item with children, and does
	// nothing at all on one without.
	click(at(1, GUIDE + 5));
	EXPECT_FALSE(a->is_collapsed());
	click(at(0, 5));
	EXPECT_TRUE(r->is_collapsed());
	click(at(0, 5));
	click(at(3, GUIDE + 5)); // b
	EXPECT_EQ(events, Lines({ "a collapsed", "r collapsed", "r collapsed" }));
	EXPECT_FALSE(b->is_selected(0));
	EXPECT_FALSE(b->is_collapsed());
}

TEST_F(TreeTest, AStringCellIsEditedInALineEditOverItsRow) {
	tree_of(2, Rect(10, 10, 150, 100)); // columns of 75
	TreeItem *r = add(nullptr, "r");
	TreeItem *a = add(r, "a");
	a->set_text(1, "old");
	a->set_editable(1, true);
	hear(a);
	Window *popup = tree->get_editor_window();
	ASSERT_TRUE(popup);
	EXPECT_FALSE(popup->is_visible());

	click(at(1, 100)); // selects
	EXPECT_FALSE(popup->is_visible());
	click(at(1, 100)); // selected already: the editor
	ASSERT_TRUE(popup->is_visible());
	EXPECT_EQ(popup->get_pos(), Point(10 + 75, 10 + ROW));
	EXPECT_EQ(popup->get_size().x, 75);
	EXPECT_EQ(utf8_of(tree->get_editor_line()->get_text()), "old");
	EXPECT_TRUE(tree->get_editor_line()->is_visible());
	EXPECT_FALSE(tree->get_editor_slider()->is_visible());

	tree->get_editor_line()->set_text("new");
	enter();
	EXPECT_FALSE(popup->is_visible());
	EXPECT_EQ(utf8_of(a->get_text(1)), "new");
	EXPECT_EQ(events, Lines({ "a selected 1", "a edited 1" }));

	// Not editable, or another button: no editor.
	events.clear();
	a->set_editable(1, false);
	click(at(1, 100));
	a->set_editable(1, true);
	click(at(1, 100), BUTTON_RIGHT);
	EXPECT_FALSE(popup->is_visible());
	EXPECT_EQ(events, Lines());
}

TEST_F(TreeTest, ADoubleClickTellsAndLeavesTheSelection) {
	tree_of(1);
	TreeItem *r = add(nullptr, "r");
	TreeItem *a = add(r, "a");
	hear(r);
	hear(a);
	r->select(0);
	events.clear();
	root->mouse_doubleclick(at(1, 60), 0);
	EXPECT_EQ(events, Lines({ "a double_click 0" }));
	EXPECT_TRUE(r->is_selected(0));
	EXPECT_FALSE(a->is_selected(0));
}

TEST_F(TreeTest, TheArrowsOfANumericCellStepItsValue) {
	struct Case {
		const char *name;
		int button;
		int y; // into the row
		double value;
	};
	const Case cases[] = {
		{ "left, upper half", BUTTON_LEFT, 3, 51 },
		{ "left, lower half", BUTTON_LEFT, 15, 49 },
		{ "right, upper half", BUTTON_RIGHT, 3, 100 },
		{ "right, lower half", BUTTON_RIGHT, 15, 0 },
		{ "wheel up", BUTTON_WHEEL_UP, 15, 51 },
		{ "wheel down", BUTTON_WHEEL_DOWN, 3, 49 },
		{ "middle: no change, still an edit", BUTTON_MIDDLE, 3, 50 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TreeItem *r = range_row();
		events.clear();
		// The arrow zone: the last half row (10) of the column's 150.
		click(at(0, 145, c.y), c.button);
		EXPECT_EQ(r->get_range(0)->get(), c.value);
		EXPECT_EQ(events, Lines({ "r edited 0" })); // the edit is told once
		ears.clear();
		events.clear();
		pool_delete(tree);
	}
}

TEST_F(TreeTest, ANumericCellShowsItsValueAndOpensItsEditors) {
	TreeItem *r = range_row();
	// The first cell as drawn ends where the column does, at 150: the
	// indentation is taken from its width.
	const int right = 150;
	EXPECT_EQ(drawn_texts(), Lines({ "(14,16) 50 (255,255,255)" }));
	Lines arrows = joined({ arrow(Point(right - 10, DRAW_ORIGIN), Point(10, 10), UP),
			arrow(Point(right - 10, DRAW_ORIGIN + 10), Point(10, 10), DOWN),
			arrow(Point(right - 20, DRAW_ORIGIN), Point(10, ROW), DOWN) });
	EXPECT_EQ(fills_of(drawn(tree, tree->get_size_cache()), GUIDES), arrows);

	// The slider zone: the slider editor below the row, on the cell's range.
	Window *popup = tree->get_editor_window();
	click(at(0, 135));
	ASSERT_TRUE(popup->is_visible());
	EXPECT_EQ(popup->get_pos(), tree->get_global_pos() + Point(0, ROW));
	EXPECT_EQ(tree->get_editor_slider()->get_range(), r->get_range(0));
	EXPECT_TRUE(tree->get_editor_slider()->is_visible());
	EXPECT_FALSE(tree->get_editor_line()->is_visible());
	tree->get_editor_slider()->get_range()->set(70);
	EXPECT_EQ(events, Lines({ "r edited 0" }));
	popup->hide();

	// Elsewhere: the value as text in the line editor; a number commits.
	events.clear();
	click(at(0, 40));
	ASSERT_TRUE(popup->is_visible());
	EXPECT_EQ(utf8_of(tree->get_editor_line()->get_text()), "70");
	tree->get_editor_line()->set_text("75");
	enter();
	EXPECT_EQ(r->get_range(0)->get(), 75);
	EXPECT_EQ(events, Lines({ "r edited 0" }));
}

TEST_F(TreeTest, AnOptionCellChoosesFromAMenu) {
	tree_of(1);
	TreeItem *r = add(nullptr, "r");
	r->set_cell_mode(0, TreeItem::CELL_MODE_RANGE);
	r->set_text(0, "low,mid,high");
	r->get_range(0)->config(0, 2, 1, 1);
	// Not editable, an option cell shows nothing.
	EXPECT_EQ(drawn_texts(), Lines());
	r->set_editable(0, true);
	EXPECT_EQ(drawn_texts(), Lines({ "(14,16) mid (0,0,0)" }));
	EXPECT_EQ(fills_of(drawn(tree, tree->get_size_cache()), GUIDES),
			arrow(Point(150 - 10, DRAW_ORIGIN), Point(10, ROW), DOWN));

	hear(r, "r");
	click(at(0, 40));
	PopUpMenu *menu = tree->get_option_menu();
	ASSERT_TRUE(menu->is_visible());
	EXPECT_EQ(entries(menu), Lines({ "low #0", "mid #1", "high #2" }));
	EXPECT_EQ(menu->get_pos(), tree->get_global_pos() + Point(0, ROW));
	MenuTest::click(item(menu, 2));
	EXPECT_EQ(r->get_range(0)->get(), 2);
	EXPECT_EQ(events, Lines({ "r selected 0", "r edited 0" }));
	EXPECT_EQ(drawn_texts(), Lines({ "(14,16) high (255,255,255)" }));
}

TEST_F(TreeTest, TextsAreClippedToTheirCells) {
	tree_of(2);
	tree->set_column_min_width(0, 40);
	tree->set_column_min_width(1, 110);
	tree->set_column_expand(0, false);
	tree->set_column_expand(1, false);
	TreeItem *r = add(nullptr, "abcdefghij");
	r->set_text(1, "right");
	TreeItem *deep = r;
	for (const char *name : { "d1", "d2", "d3" })
		deep = add(deep, name);
	deep->set_text(1, "deep");
	settle();
	// Column 0 gives up the indentation: d3 at depth 3 starts past its 40.
	EXPECT_EQ(drawn_clips(), Lines({
									 "abcdefghij /26 (14,1,26,20)",
									 "right /107 (43,1,107,20)",
									 "d1 /16 (24,21,16,20)",
									 " /107 (43,21,107,20)",
									 "d2 /6 (34,41,6,20)",
									 " /107 (43,41,107,20)",
									 "deep /107 (43,61,107,20)",
							 }));
}

TEST_F(TreeTest, ACellOfAnUnknownModeReportsOnCommit) {
	tree_of(1);
	TreeItem *r = add(nullptr, "r");
	r->set_cell_mode(0, 7);
	r->set_editable(0, true);
	r->select(0);
	hear(r);
	EXPECT_EQ(drawn_texts(), Lines());
	click(at(0, 40));
	ASSERT_TRUE(tree->get_editor_window()->is_visible());
	ReportRecorder reports;
	tree->get_editor_line()->set_text("x");
	enter();
	EXPECT_EQ(gui_messages(reports), std::vector<std::string>({ "INVALID MODE" }));
	EXPECT_EQ(utf8_of(r->get_text(0)), "r");
	EXPECT_EQ(events, Lines());
}

TEST_F(TreeTest, CheckAndCustomCellsAnswerTheirClicks) {
	tree_of(1, Rect(10, 10, 150, 100));
	TreeItem *r = add(nullptr, "r");
	TreeItem *c = add(r, "c");
	r->set_cell_mode(0, TreeItem::CELL_MODE_CHECK);
	r->set_editable(0, true);
	c->set_cell_mode(0, TreeItem::CELL_MODE_CUSTOM);
	c->set_text(0, "c");
	c->set_editable(0, true);
	hear(r);
	hear(c);

	// The box spans 9 from the content start 10 + 3: both ends count.
	click(at(0, 13));
	EXPECT_TRUE(r->is_checked(0));
	click(at(0, 22));
	click(at(0, 23));
	click(at(0, 12));
	EXPECT_FALSE(r->is_checked(0));
	EXPECT_EQ(events, Lines({ "r selected 0", "r edited 0", "r edited 0" }));
	Lines unchecked = fills_of(drawn(tree, tree->get_size_cache()), GUIDES);
	EXPECT_EQ(painter->calls_to("draw_rect"), Lines({ "(14,6) (9,9) (0,0,0)" }));
	r->set_checked(0, true);
	Lines checked = fills_of(drawn(tree, tree->get_size_cache()), GUIDES);
	for (const std::string &fill : unchecked)
		checked.erase(std::find(checked.begin(), checked.end(), fill));
	EXPECT_EQ(checked, Lines({ "(16,8) (5,5)" })); // inset by 2

	// A custom cell: a click on it selected tells of an edit, and its arrow
	// asks the script for a popup below the row.
	events.clear();
	click(at(1, 60));
	click(at(1, 60));
	click(at(1, 145));
	EXPECT_EQ(events, Lines({ "r deselected 0", "c selected 0", "c edited 0", "c custom_popup 0 (10,50,150,20)" }));
}

TEST_F(TreeTest, ClicksSelectByTheMode) {
	struct Case {
		const char *name;
		int mode;
		int mask;
		Lines events;
		int highlights; // the fills of the selection drawn
	};
	const Case cases[] = {
		{ "single: the cell", Tree::SELECT_SINGLE, 0, { "a deselected 1", "b selected 1" }, 1 },
		{ "row: the whole row", Tree::SELECT_ROW, 0, { "a deselected 1", "b selected 1" }, 1 },
		{ "multi: a plain click changes nothing", Tree::SELECT_MULTI, 0, {}, 1 },
		{ "multi: Ctrl toggles", Tree::SELECT_MULTI, KEY_MASK_CTRL, { "b selected 1" }, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		tree_of(2);
		tree->set_select_mode(c.mode);
		TreeItem *a = add(nullptr, "a");
		TreeItem *b = add(a, "b");
		a->select(0);
		hear(a);
		hear(b);
		click(at(1, 100), BUTTON_LEFT, c.mask);
		EXPECT_EQ(events, c.events);
		Lines highlights = fills_of(drawn(tree, tree->get_size_cache()), SELECTED_FILL);
		EXPECT_EQ(int(highlights.size()), c.highlights);
		if (c.mode == Tree::SELECT_ROW) {
			EXPECT_TRUE(b->is_selected(0) && b->is_selected(1));
			EXPECT_EQ(highlights, Lines({ "(0,21) (150,20)" }));
		}
		ears.clear();
		events.clear();
		pool_delete(tree);
	}
}

TEST_F(TreeTest, ColumnLinesRunDownTheExposedArea) {
	tree_of(3); // columns of 50
	add(nullptr, "r");
	painter->calls.clear();
	tree->draw(Point(), tree->get_size_cache(), Rect(0, 10, 150, 30));
	EXPECT_EQ(fills_of(painter->texts(), "(200,200,200)"), Lines({ "(51,12) (1,26)", "(101,12) (1,26)" }));
}

TEST_F(TreeTest, EditorsOutliveWhatTheyEdit) {
	struct Case {
		const char *name;
		std::function<void(TreeItem *)> open; // on the selected range cell of r
		std::function<void(TreeItem *)> remove;
	};
	const Case cases[] = {
		{ "line editor, the item destroyed", [this](TreeItem *r) { click(at(0, 40)); },
				[](TreeItem *r) { pool_delete(r); } },
		{ "slider editor, the tree cleared", [this](TreeItem *r) { click(at(0, 135)); },
				[this](TreeItem *r) { tree->clear(); } },
		{ "slider editor, the cell leaves range mode",
				[this](TreeItem *r) { click(at(0, 135)); },
				[](TreeItem *r) { r->set_cell_mode(0, TreeItem::CELL_MODE_STRING); } },
		{ "option menu, the tree cleared",
				[this](TreeItem *r) {
					r->set_text(0, "x,y");
					click(at(0, 40));
				},
				[this](TreeItem *r) { tree->clear(); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TreeItem *r = range_row();
		RangeBase *range = r->get_range(0);
		c.open(r);
		c.remove(r);
		// The editors still work, on nothing.
		EXPECT_NE(tree->get_editor_slider()->get_range(), range);
		root->check_for_updates();
		enter();
		PopUpMenu *menu = tree->get_option_menu();
		if (menu->is_visible())
			MenuTest::click(item(menu, 1));
		tree->get_editor_line()->text_enter_signal.call(String("1"));
		root->check_for_updates();
		ears.clear();
		events.clear();
		pool_delete(tree);
	}
}

TEST_F(TreeTest, HandlersMayDestroyTheTreeOrTheItem) {
	struct Killer : public SignalTarget {
		std::function<void()> kill;
		void heard(int) { kill(); }
	};
	struct Case {
		const char *name;
		bool tree; // or the item
		Signal<Method1<int>> TreeItem::*signal;
		std::function<void(TreeItem *)> act; // on the selected range cell of r
	};
	const Case cases[] = {
		{ "the tree, on a selection", true, &TreeItem::selected_signal,
				[this](TreeItem *r) {
					r->deselect(0);
					click(at(0, 40));
				} },
		{ "the tree, on a stepped value", true, &TreeItem::edited_signal,
				[this](TreeItem *r) { click(at(0, 145, 3)); } },
		{ "the item, on a stepped value", false, &TreeItem::edited_signal,
				[this](TreeItem *r) { click(at(0, 145, 3), BUTTON_MIDDLE); } },
		{ "the item, on a committed value", false, &TreeItem::edited_signal,
				[this](TreeItem *r) {
					click(at(0, 40));
					enter();
				} },
		{ "the item, on a chosen option", false, &TreeItem::edited_signal,
				[this](TreeItem *r) {
					r->set_text(0, "x,y");
					click(at(0, 40));
					MenuTest::click(item(tree->get_option_menu(), 1));
				} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TreeItem *r = range_row();
		Killer killer;
		if (c.tree) {
			killer.kill = [this]() {
				pool_delete(tree);
				tree = nullptr;
			};
		} else {
			killer.kill = [r]() { pool_delete(r); };
		}
		(r->*c.signal).connect(Method1<int>(&killer, &Killer::heard));
		c.act(r);
		root->check_for_updates();
		ears.clear();
		events.clear();
		if (tree) {
			EXPECT_EQ(tree->get_root_item(), nullptr);
			pool_delete(tree);
		}
		EXPECT_EQ(root->get_root_frame()->first_child().frame, nullptr);
	}
}

TEST_F(TreeTest, ATreeWithoutRootIgnoresClicksAndAPlacementBuildsItsEditorsOnce) {
	tree_of(1);
	click(at(0, 40));
	root->mouse_doubleclick(at(0, 40), 0);
	EXPECT_EQ(tree->get_minimum_size_internal().y, 0);
	EXPECT_EQ(texts_of(drawn(tree, tree->get_size_cache())), Lines());

	Window *editor = tree->get_editor_window();
	PopUpMenu *menu = tree->get_option_menu();
	ASSERT_TRUE(editor && menu);
	tree->set_window(nullptr);
	tree->set_window(root);
	EXPECT_EQ(tree->get_editor_window(), editor);
	EXPECT_EQ(tree->get_option_menu(), menu);
	OpenTree *outside = make<OpenTree>(1);
	EXPECT_EQ(outside->get_editor_window(), nullptr);
	EXPECT_EQ(outside->get_option_menu(), nullptr);
	pool_delete(outside);
}
