/*
 * Keeps texts with selection flags in a height-balanced tree whose order is the list order; no
 * index is stored, since it follows from the subtree counts. Insertion and removal recurse to a
 * position and hand back the new subtree root, bringing counts and heights up to date on the way
 * up. Around them, the public methods keep disorder: pairs about to change are taken off before
 * the tree or a text changes and counted again afterwards. That number decides whether
 * get_sorted_place() can descend the tree.
 */
#include "gui/widgets/list_items.h"

#include "os/memory.h"

namespace GUI {

// get_text() returns a reference, so the empty text for a missing item has to outlive the call.
static const String no_text;

// ---- The balanced tree ----

void ListItems::refresh(Node *p_node) {
	// Reads the direct children only, so after a change the nodes must be refreshed from the
	// bottom up.
	p_node->count = 1 + count_of(p_node->left) + count_of(p_node->right);
	p_node->selected_count = (p_node->selected ? 1 : 0) + selected_of(p_node->left) + selected_of(p_node->right);
	int left = height_of(p_node->left);
	int right = height_of(p_node->right);
	p_node->height = 1 + (left > right ? left : right);
}

// Needs a right child. The subtree moved across holds the positions between the two nodes, so the
// order stays. p_node is refreshed first because it is now below up.
ListItems::Node *ListItems::rotate_left(Node *p_node) {
	Node *up = p_node->right;
	p_node->right = up->left;
	up->left = p_node;
	refresh(p_node);
	refresh(up);
	return up;
}

ListItems::Node *ListItems::rotate_right(Node *p_node) {
	Node *up = p_node->left;
	p_node->left = up->right;
	up->right = p_node;
	refresh(p_node);
	refresh(up);
	return up;
}

// Expects both subtrees balanced and their heights at most 2 apart. The caller must store the
// result, as a rotation puts another node on top.
ListItems::Node *ListItems::rebalance(Node *p_node) {
	refresh(p_node);
	int balance = height_of(p_node->left) - height_of(p_node->right);
	if (balance > 1) {
		// With the inner grandchild taller, one rotation would only move the excess across:
		// heights 1 (outer) and 2 (inner) beside a right subtree of 1 would end as 1 against 3.
		// Turning the child first makes the outer side the taller one.
		if (height_of(p_node->left->left) < height_of(p_node->left->right))
			p_node->left = rotate_left(p_node->left);
		return rotate_right(p_node);
	}
	if (balance < -1) {
		if (height_of(p_node->right->right) < height_of(p_node->right->left))
			p_node->right = rotate_right(p_node->right);
		return rotate_left(p_node);
	}
	return p_node;
}

// An index equal to the left count goes left, so the new node lands before the item that had that
// index. With 2 items on the left, index 4 becomes 4 - 2 - 1 = 1 in the right subtree.
ListItems::Node *ListItems::insert_at(Node *p_node, int p_index, Node *p_new) {
	if (!p_node)
		return p_new;
	int left = count_of(p_node->left);
	if (p_index <= left)
		p_node->left = insert_at(p_node->left, p_index, p_new);
	else
		p_node->right = insert_at(p_node->right, p_index - left - 1, p_new);
	return rebalance(p_node);
}

ListItems::Node *ListItems::take_min(Node *p_node, Node **r_min) {
	if (!p_node->left) {
		*r_min = p_node;
		return p_node->right;
	}
	p_node->left = take_min(p_node->left, r_min);
	return rebalance(p_node);
}

ListItems::Node *ListItems::remove_at(Node *p_node, int p_index, Node **r_removed) {
	int left = count_of(p_node->left);
	if (p_index < left) {
		p_node->left = remove_at(p_node->left, p_index, r_removed);
		return rebalance(p_node);
	}
	if (p_index > left) {
		p_node->right = remove_at(p_node->right, p_index - left - 1, r_removed);
		return rebalance(p_node);
	}
	*r_removed = p_node;
	if (!p_node->left)
		return p_node->right;
	if (!p_node->right)
		return p_node->left;
	// With two children, the next item by position takes the removed node's place, which keeps the
	// order. It is unlinked from the right subtree before its own links are overwritten.
	Node *successor = nullptr;
	Node *right = take_min(p_node->right, &successor);
	successor->left = p_node->left;
	successor->right = right;
	return rebalance(successor);
}

void ListItems::free_tree(Node *p_node) {
	// The height is at most MAX_HEIGHT, so is the recursion.
	if (!p_node)
		return;
	free_tree(p_node->left);
	free_tree(p_node->right);
	pool_delete(p_node);
}

ListItems::Node *ListItems::find_node(int p_index) const {
	if (p_index < 0 || p_index >= size())
		return nullptr;
	Node *node = root;
	while (node) {
		// Index 5 with 3 items on the left skips those and the node itself, and goes on as index 1
		// on the right.
		int left = count_of(node->left);
		if (p_index == left)
			return node;
		if (p_index < left) {
			node = node->left;
		} else {
			p_index -= left + 1;
			node = node->right;
		}
	}
	return nullptr;
}

// A pair reaching past either end counts 0, so callers may ask about the last item without a
// check.
int ListItems::out_of_order(int p_index) const {
	const Node *a = find_node(p_index);
	const Node *b = find_node(p_index + 1);
	return a && b && a->text.compare_nocase(b->text) > 0 ? 1 : 0;
}

// ---- Walking ----

ListItems::Walk::Walk(const ListItems &p_items, int p_from) {
	if (p_from < 0)
		p_from = 0;
	index = p_from;
	// Down to the item, keeping every node passed on the left: those come
	// after it, innermost first.
	const Node *at = p_items.root;
	// The walk keeps bare node pointers, so no item may be inserted or removed while it is in use.
	int wanted = p_from;
	while (at) {
		int left = count_of(at->left);
		if (wanted == left) {
			node = at;
			return;
		}
		if (wanted < left) {
			stack[depth++] = at;
			at = at->left;
		} else {
			wanted -= left + 1;
			at = at->right;
		}
	}
}

void ListItems::Walk::next() {
	if (!node)
		return;
	index++;
	// The next item is the leftmost of the right subtree, or else the innermost ancestor still
	// waiting on the stack, whose left side is then done.
	if (node->right) {
		const Node *at = node->right;
		while (at->left) {
			stack[depth++] = at;
			at = at->left;
		}
		node = at;
		return;
	}
	node = depth > 0 ? stack[--depth] : nullptr;
}

// ---- Items ----

bool ListItems::insert(int p_index, const String &p_text) {
	int count = size();
	if (p_index < 0)
		p_index = 0;
	if (p_index > count)
		p_index = count;
	// The node is made before disorder is touched, so a refusal leaves the list as it was.
	Node *node = pool_new(Node);
	if (!node)
		return false; // the pool has reported
	node->text = p_text;
	// The two items around the gap stop being neighbours. For "c", "a" with "b" put between them,
	// 1 is taken off, then "c", "b" and "b", "a" add 1 each, making 2.
	if (p_index > 0 && p_index < count)
		disorder -= out_of_order(p_index - 1);
	root = insert_at(root, p_index, node);
	if (p_index > 0)
		disorder += out_of_order(p_index - 1);
	if (p_index < count)
		disorder += out_of_order(p_index);
	return true;
}

void ListItems::remove(int p_index) {
	if (p_index < 0 || p_index >= size())
		return;
	// Both pairs of the item go, and the items on its two sides become one new pair, counted after
	// the removal.
	if (p_index > 0)
		disorder -= out_of_order(p_index - 1);
	disorder -= out_of_order(p_index);
	Node *removed = nullptr;
	root = remove_at(root, p_index, &removed);
	pool_delete(removed);
	if (p_index > 0)
		disorder += out_of_order(p_index - 1);
}

void ListItems::clear() {
	free_tree(root);
	root = nullptr;
	disorder = 0;
}

const String &ListItems::get_text(int p_index) const {
	const Node *node = find_node(p_index);
	return node ? node->text : no_text;
}

void ListItems::set_text(int p_index, const String &p_text) {
	Node *node = find_node(p_index);
	if (!node)
		return;
	// The old text must still be in place here, or the amount taken off would not match what was
	// once added.
	if (p_index > 0)
		disorder -= out_of_order(p_index - 1);
	disorder -= out_of_order(p_index);
	node->text = p_text;
	if (p_index > 0)
		disorder += out_of_order(p_index - 1);
	disorder += out_of_order(p_index);
}

bool ListItems::is_selected(int p_index) const {
	const Node *node = find_node(p_index);
	return node && node->selected;
}

void ListItems::set_selected(int p_index, bool p_selected) {
	Node *node = find_node(p_index);
	// Stopping at an unchanged flag matters: the counts below would otherwise shift without a
	// change in selection.
	if (!node || node->selected == p_selected)
		return;
	node->selected = p_selected;
	// Every node on the way down counts the change.
	int delta = p_selected ? 1 : -1;
	Node *at = root;
	while (at) {
		at->selected_count += delta;
		int left = count_of(at->left);
		if (p_index == left)
			break;
		if (p_index < left) {
			at = at->left;
		} else {
			p_index -= left + 1;
			at = at->right;
		}
	}
}

void ListItems::deselect_all_but(int p_keep) {
	// A deselected item drops out of the ranking, so the same rank yields the next one. With 2, 5
	// and 7 selected and 5 kept, 2 goes at rank 0, 5 moves the rank to 1, 7 goes there, and the
	// search ends.
	int which = 0;
	for (int index = get_selected_index(which); index != -1; index = get_selected_index(which)) {
		if (index == p_keep)
			which++;
		else
			set_selected(index, false);
	}
}

int ListItems::get_selected_index(int p_which) const {
	if (p_which < 0 || p_which >= get_selected_count())
		return -1;
	const Node *at = root;
	// base counts the items before the current subtree, while p_which is lowered by the selected
	// items passed.
	int base = 0;
	while (at) {
		int left = selected_of(at->left);
		if (p_which < left) {
			at = at->left;
			continue;
		}
		p_which -= left;
		if (at->selected) {
			if (p_which == 0)
				return base + count_of(at->left);
			p_which--;
		}
		base += count_of(at->left) + 1;
		at = at->right;
	}
	return -1;
}

int ListItems::find(const String &p_text) const {
	for (Walk walk(*this, 0); walk.valid(); walk.next()) {
		if (walk.get_text() == p_text)
			return walk.get_index();
	}
	return -1;
}

int ListItems::get_sorted_place(const String &p_text) const {
	// With a pair out of order, a greater text says nothing about those after it, so halving could
	// miss the first one.
	if (disorder > 0) {
		for (Walk walk(*this, 0); walk.valid(); walk.next()) {
			if (walk.get_text().compare_nocase(p_text) > 0)
				return walk.get_index();
		}
		return size();
	}
	// In order: the items that compare greater are the last ones.
	int place = size();
	int base = 0;
	const Node *at = root;
	while (at) {
		int index = base + count_of(at->left);
		// Equal texts go right, so a new item lands after its equals: "B" into "a", "b", "b", "c"
		// gets place 3.
		if (at->text.compare_nocase(p_text) > 0) {
			place = index;
			at = at->left;
		} else {
			base = index + 1;
			at = at->right;
		}
	}
	return place;
}

ListItems::~ListItems() {
	free_tree(root);
}

} // namespace GUI
