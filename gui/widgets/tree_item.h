// TreeItem: one row of a Tree, with one cell per column of the tree. A cell
// is in one of five modes: a text with an optional bitmap before it, a
// check box with a text, a range value (a number, or a choice among the
// comma-separated options its text lists), a centred bitmap, or a text
// whose editor the script supplies. Every setter that changes what a cell
// shows emits changed_signal(column), which the tree hears.
//
// Items form a tree: an item owns its children, kept in the order they were
// added, and destroying an item destroys its whole subtree (leaves first,
// without recursion, so however deep the tree is the stack holds). Only the
// tree makes items (Tree::create_item); scripts may destroy any.
//
// A range cell may own its range (it deletes it when the range is replaced,
// when the cell leaves range mode and with the item) or share one that must
// outlive it. Operations given a column outside the tree's columns do
// nothing, and getters answer their defaults.
#pragma once

#include "gui/base/types.h"
#include "types/gone_notice.h"
#include "types/signals/signals.h"
#include "types/string/rstring.h"

namespace GUI {

class RangeBase;
class Tree;

class TreeItem {
public:
	enum CellMode {
		CELL_MODE_STRING = 0, // a text with an optional bitmap before it
		CELL_MODE_CHECK = 1, // a check box followed by the text
		CELL_MODE_RANGE = 2, // a range value; with a text, a choice among its comma-separated options
		CELL_MODE_BITMAP = 3, // a centred bitmap
		CELL_MODE_CUSTOM = 4, // a text with an optional bitmap; the script supplies the editor
	};

private:
	struct Cell {
		int mode = CELL_MODE_STRING; // any value is kept; unknown ones draw nothing
		// What a cell holds by mode: each field means something in its own
		// modes only.
		bool checked = false; // check mode
		BitmapID bitmap = INVALID_BITMAP_ID; // string, bitmap and custom modes
		GoneWatch<RangeBase> range; // range mode; null outside it, or once a range the cell does not own went
		String text;
		Color custom_color;
		bool custom_color_set = false; // drawn in custom_color rather than the skin's
		bool owns_range = false;
		bool selected = false;
		bool selectable = true;
		bool editable = false;
		int relay_id = -1; // the connection from the range to edited_signal; -1 none
	};

	// Carries the item's signals, and the value changes of its range cells,
	// to the tree. A receiver keeps one record per signal it hears, so the
	// tree itself as the receiver of every item would make each new item
	// cost as much as all the items before it.
	class Relay : public SignalTarget {
	public:
		TreeItem *item;
		Uint32 announced = 0; // value changes announced as edits; wraps
		void changed(int p_column);
		void selection_changed(int p_column);
		void range_value_changed(double p_value, int p_column);

		explicit Relay(TreeItem *p_item) :
				item(p_item) {}
	};

	Cell *cells = nullptr; // one per column of the tree; null when the pool refused them
	bool collapsed = false;
	TreeItem *parent = nullptr;
	TreeItem *next = nullptr; // the next sibling
	TreeItem *prev = nullptr; // the previous sibling
	TreeItem *childs = nullptr; // the first child
	TreeItem *last_child = nullptr; // children are appended here
	Tree *tree;
	// A removed child is kept by its tree on a list of its own, so that the
	// tree deletes it with everything else it made.
	bool detached = false;
	TreeItem *next_detached = nullptr;
	TreeItem *prev_detached = nullptr;
	Relay relay; // before the signals: they go first and let go of it

	friend class Tree;

	TreeItem(const TreeItem &) = delete;
	TreeItem &operator=(const TreeItem &) = delete;

	// Null outside the columns.
	Cell *get_cell(int p_column) const;
	int get_column_count() const;
	void append_child(TreeItem *p_child);
	void unlink_child(TreeItem *p_child);
	bool has_selected_cell() const;
	// The cell lets go of its range: the tree's relay and slider first, then
	// the range itself when the cell owns it.
	void release_range(Cell &p_cell);
	void destroy_children();

	explicit TreeItem(Tree *p_tree);

public:
	Signal<Method1<int>> double_click_signal; // column
	Signal<Method1<int>> selected_signal;
	Signal<Method1<int>> deselected_signal;
	Signal<Method1<int>> changed_signal;
	Signal<Method1<int>> edited_signal; // the user changed the cell's value
	// The arrow of an editable custom cell: column, and the strip below the
	// row in window coordinates.
	Signal<Method2<int, Rect>> custom_popup_signal;
	Signal<Method> collapsed_signal;

	// Leaving range mode drops the range; check mode starts unchecked, range
	// mode with a range of its own and no text, the others without bitmap.
	void set_cell_mode(int p_column, int p_mode);
	int get_cell_mode(int p_column) const;
	// Check mode only.
	void set_checked(int p_column, bool p_checked);
	bool is_checked(int p_column) const;
	void set_text(int p_column, const String &p_text);
	String get_text(int p_column) const;
	// String, bitmap and custom modes only; -1 in the others.
	void set_bitmap(int p_column, BitmapID p_bitmap);
	BitmapID get_bitmap(int p_column) const;
	// Range mode only. The cell's own range again changes nothing.
	void set_range(int p_column, RangeBase *p_range, bool p_own = false);
	RangeBase *get_range(int p_column) const;

	void set_collapsed(bool p_collapsed);
	bool is_collapsed() const;
	TreeItem *get_next() const;
	TreeItem *get_parent() const;
	TreeItem *get_childs() const;
	// The child is unlinked and left alive, parentless; the tree still
	// deletes it in the end.
	void remove_child(TreeItem *p_child);

	void set_selectable(int p_column, bool p_selectable);
	bool is_selected(int p_column) const;
	// In single selection the whole tree is walked; otherwise only this
	// cell is selected, and told so again if it was.
	void select(int p_column);
	void deselect(int p_column);
	void set_editable(int p_column, bool p_editable);
	bool is_editable(int p_column) const;
	void set_custom_color(int p_column, const Color &p_color);
	void clear_custom_color(int p_column);

	~TreeItem();
};

} // namespace GUI
