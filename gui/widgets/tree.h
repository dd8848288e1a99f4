// Tree: a multi-column tree of TreeItems. It lays out its columns (each at
// least its minimum width, the spare width shared by the expanding ones),
// draws the visible rows - a collapse arrow for items with children, then
// one cell per column, indented by depth in the first - and answers clicks:
// the arrow column collapses, a click selects by the selection mode, and on
// an editable cell a click toggles a check box, steps a range through its
// arrows, or opens one of the three editors the tree makes on its first
// placement in a window: a line edit, a slider and an option menu.
//
// Selection modes: SELECT_SINGLE keeps one cell of the whole tree selected,
// SELECT_ROW one row (all its cells), SELECT_MULTI any number of cells,
// Ctrl+click toggling. Changing a range cell's value, from anywhere, makes
// its item emit edited_signal(column).
//
// The tree owns every item it made - its root with the subtree, and items
// taken out of the tree with remove_child - and deletes them with itself.
// Signal handlers may destroy items, clear the tree or destroy it: a click,
// a selection or an editor's commit in progress stops at what died.
//
// Drawing starts the rows at the content offset of SB_TREE_FOCUS, while
// clicks are measured from that of SB_TREE_NORMAL; columns after the first
// are placed from the tree's left edge. Skins whose two boxes have equal
// margins see no difference.
#pragma once

#include "gui/base/life_watch.h"
#include "gui/base/widget.h"
#include "gui/base/window.h"
#include "gui/widgets/popup_menu.h"
#include "gui/widgets/tree_item.h"

namespace GUI {

class HSlider;
class LineEdit;
class Painter;
class Window;

class Tree : public Widget {
public:
	enum SelectMode {
		SELECT_SINGLE = 0, // one cell of the whole tree
		SELECT_ROW = 1, // one row of the whole tree
		SELECT_MULTI = 2, // any cells; Ctrl+click toggles
	};

	enum {
		COLUMN_EXPAND = -1, // for scripts; the tree does not use it
		MAX_COLUMNS = 255,
	};

private:
	struct Column {
		int min_width = 10;
		int width = 10; // as laid out
		bool expand = true;
	};
	// Items whose handlers are running: an item's destructor clears it here.
	struct ItemWatch {
		TreeItem **items;
		int count;
		ItemWatch *outer;
	};

	// Watches the tree and some items over a run of handlers. After each
	// handler: is_dead() says the tree died, and a watched item that died
	// reads null.
	class Guard {
		Tree *tree;
		LifeWatch::Scope alive;
		ItemWatch watch;

		Guard(const Guard &) = delete;
		Guard &operator=(const Guard &) = delete;

	public:
		bool is_dead() const { return alive.is_dead(); }

		Guard(Tree *p_tree, TreeItem **p_items, int p_count);
		~Guard();
	};

	Column column_info[MAX_COLUMNS];
	int columns;
	// Owned; made by the first set_in_window as child windows of the tree's
	// window, which frees them when it ends before the tree does (the tree
	// was outside its tree of frames): the watches then forget them, and
	// the next placement makes others.
	GoneWatch<Window> editor_window{ nullptr, Method(this, &Tree::editor_window_gone) };
	LineEdit *editor_line = nullptr; // in editor_window
	HSlider *editor_slider = nullptr; // in editor_window
	GoneWatch<PopUpMenu> option_menu;
	TreeItem *edited_item = nullptr; // with edited_column: the cell the last editor edits
	bool hide_root = false;
	int select_mode = SELECT_SINGLE;
	int edited_column = 0;
	TreeItem *root = nullptr;
	TreeItem *detached_items = nullptr; // taken out with remove_child; deleted with the tree
	ItemWatch *item_watches = nullptr; // innermost first
	bool destroying = false;
	LifeWatch life; // over every run of handlers

	friend class TreeItem;

	// Measures.
	int get_content_height(TreeItem *p_item, Painter *p_painter);
	int get_row_height(TreeItem *p_item, Painter *p_painter);
	// Where column p_column starts: the widths of the columns before it.
	int get_column_x(int p_column) const;
	// The next item in pre-order below p_top (children, collapsed or not,
	// before siblings); null after the last.
	static TreeItem *get_next_in(TreeItem *p_item, TreeItem *p_top);

	// Items.
	void forget_item(TreeItem *p_item);
	void add_detached(TreeItem *p_item);
	void item_changed(int p_column, TreeItem *p_item);
	// The selection walk of single and row selection, from p_current down:
	// p_selected's cell (its row in row mode) becomes selected, every other
	// selected cell is deselected.
	void select_single_item(TreeItem *p_selected, TreeItem *p_current, int p_column);

	// Drawing.
	void draw_row(Painter *p_painter, TreeItem *p_item, const Point &p_pos, int p_height, int p_tree_width);
	void draw_cell(Painter *p_painter, TreeItem *p_item, int p_column, const Rect &p_rect);
	void draw_bitmap_and_text(Painter *p_painter, const Rect &p_rect, const String &p_text, BitmapID p_bitmap, const Color &p_color, bool p_arrow_room);

	// Input and editors.
	void click(const Point &p_pos, int p_button, int p_modifier_mask, bool p_double);
	void click_row(TreeItem *p_item, const Point &p_pos, int p_indent, int p_row_y, int p_height, int p_button, int p_modifier_mask, bool p_double);
	void show_line_editor(TreeItem *p_item, int p_column, int p_row_y, int p_height, const String &p_text);
	void show_slider_editor(TreeItem *p_item, int p_column, int p_row_y, int p_height);
	void show_option_menu(TreeItem *p_item, int p_column, int p_row_y, int p_height);
	// Gives a range cell the value the user chose and announces the edit
	// once: the range's relay announces a value that changed, and an edit
	// that left the value as it was is announced here.
	void edit_range(TreeItem *p_item, int p_column, double p_value);
	void popup_edit_committed(String p_text);
	void popup_select(int p_id);
	void editor_window_gone();

protected:
	// The editors; null before the first placement.
	Window *get_editor_window() const { return editor_window; }
	LineEdit *get_editor_line() const { return editor_line; }
	HSlider *get_editor_slider() const { return editor_slider; }
	PopUpMenu *get_option_menu() const { return option_menu; }

public:
	// With a parent, the item is its last child; without, it becomes the
	// root and the old root, if any, its only child. Null, reported, when
	// the pool refused it or the parent belongs to another tree.
	TreeItem *create_item(TreeItem *p_parent = nullptr);
	TreeItem *get_root_item() const;
	// Destroys the root and everything below it.
	void clear();

	// A width below 1 or a column outside the tree is ignored. The new
	// minimum counts from the next layout that asks the tree.
	void set_column_min_width(int p_column, int p_min_width);
	void set_column_expand(int p_column, bool p_expand);
	// -1 for a column outside the tree.
	int get_column_width(int p_column) const;
	void set_hide_root(bool p_hide);
	void set_select_mode(int p_mode);

	// The next selected cell after (r_item, r_column) in pre-order - from
	// the root's first cell when r_item is null - written back; false when
	// there is none. In row selection only first cells count.
	bool get_selected(TreeItem *&r_item, int &r_column);

	void set_in_window() override;
	// Each column gets its minimum and, when it expands, an equal share of
	// the spare width; with no expanding column the spare width stays
	// unused. Less width than the minimums is reported and changes nothing.
	void resize(const Point &p_new_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask) override;
	void mouse_doubleclick(const Point &p_pos, int p_modifier_mask) override;
	Point get_minimum_size_internal() override;

	// 1 to 255 columns; other counts are held within.
	explicit Tree(int p_columns = 1);
	~Tree() override;
};

} // namespace GUI
