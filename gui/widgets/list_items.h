// ListItems: the items of a List - a text and a selected flag each - by
// position. They are held in a balanced tree ordered by position (an AVL
// tree whose nodes count the items, and the selected items, below them), so
// reading or changing the item at an index, finding the n-th selected item,
// and inserting or removing anywhere cost O(log n): a script that fills,
// walks, sorts or empties a list of n items pays n log n, never n².
//
// It also keeps the number of neighbouring items that are out of order
// (the first text comparing greater without regard to case). While there is
// none, a sorted insertion finds its place by descending the tree; otherwise
// it reads the items from the first, and finds the same place.
//
// A pool that refuses a node refuses the insertion; nothing else allocates.
#pragma once

#include "types/string/rstring.h"

namespace GUI {

class ListItems {
	struct Node {
		String text;
		Node *left = nullptr;
		Node *right = nullptr;
		int count = 1; // the items of this subtree
		int selected_count = 0; // the selected items of this subtree
		int height = 1;
		bool selected = false;
	};

	enum {
		// Above the height of any AVL tree of 2^31 nodes.
		MAX_HEIGHT = 64,
	};

	Node *root = nullptr;
	Sint64 disorder = 0; // neighbouring pairs whose first text compares greater

	static int count_of(const Node *p_node) { return p_node ? p_node->count : 0; }
	static int selected_of(const Node *p_node) { return p_node ? p_node->selected_count : 0; }
	static int height_of(const Node *p_node) { return p_node ? p_node->height : 0; }
	static void refresh(Node *p_node);
	static Node *rotate_left(Node *p_node);
	static Node *rotate_right(Node *p_node);
	static Node *rebalance(Node *p_node);
	static Node *insert_at(Node *p_node, int p_index, Node *p_new);
	// Unlinks the leftmost node of the subtree into *r_min.
	static Node *take_min(Node *p_node, Node **r_min);
	static Node *remove_at(Node *p_node, int p_index, Node **r_removed);
	static void free_tree(Node *p_node);
	Node *find_node(int p_index) const;
	// 1 when the item at p_index compares greater than the one after it.
	int out_of_order(int p_index) const;

	ListItems(const ListItems &) = delete;
	ListItems &operator=(const ListItems &) = delete;

public:
	// The items in order from one index on.
	class Walk {
		const Node *stack[MAX_HEIGHT]; // the ancestors still to come, innermost last
		int depth = 0;
		const Node *node = nullptr;
		int index = 0;

	public:
		bool valid() const { return node != nullptr; }
		int get_index() const { return index; }
		const String &get_text() const { return node->text; }
		bool is_selected() const { return node->selected; }
		void next();

		// From p_from (0 when negative); invalid at once past the end.
		Walk(const ListItems &p_items, int p_from);
	};

	int size() const { return count_of(root); }
	int get_selected_count() const { return selected_of(root); }

	// A new unselected item that gets index p_index (held within 0..size);
	// false when the pool refused it.
	bool insert(int p_index, const String &p_text);
	// Nothing for an index without an item.
	void remove(int p_index);
	void clear();

	// An empty text, and false, for an index without an item; the setters
	// then do nothing.
	const String &get_text(int p_index) const;
	void set_text(int p_index, const String &p_text);
	bool is_selected(int p_index) const;
	void set_selected(int p_index, bool p_selected);
	// Deselects every item but the one at p_keep.
	void deselect_all_but(int p_keep);
	// The index of the p_which-th selected item (from 0); -1 when none.
	int get_selected_index(int p_which) const;

	// The first item whose text equals p_text; -1 when none.
	int find(const String &p_text) const;
	// Where a sorted insertion puts p_text: before the first item whose
	// text compares greater without regard to case, after all when none.
	int get_sorted_place(const String &p_text) const;

	ListItems() {}
	~ListItems();
};

} // namespace GUI
