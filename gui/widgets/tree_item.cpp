// The item model: cells, links, the item operations, and the tree's side of
// them - making, forgetting and finding items, and the selection walk.
#include "gui/widgets/tree_item.h"

#include "gui/widgets/range.h"
#include "gui/widgets/slider.h"
#include "gui/widgets/tree.h"
#include "types/gone_notice.h"

namespace GUI {

// ---- TreeItem: links ----

TreeItem::Cell *TreeItem::get_cell(int p_column) const {
	// A null array means the pool refused the cells; create_item deletes such an item before
	// linking it. With cells, a column outside 0 to count - 1 also gives null, so the accessors
	// below treat both cases as nothing to do.
	if (!cells)
		return nullptr;
	FAIL_INDEX_V(p_column, get_column_count(), nullptr);
	return &cells[p_column];
}

// The constructor sized the cell array from this same field, so the bound fits the array only
// while the tree's column count stays as it was when the item was made.
int TreeItem::get_column_count() const {
	return tree->columns;
}

// Overwrites the child's parent and sibling links without looking at them, so the child must not
// be in another item's list at this point.
void TreeItem::append_child(TreeItem *p_child) {
	p_child->parent = this;
	p_child->next = nullptr;
	p_child->prev = last_child;
	if (last_child)
		last_child->next = p_child;
	else
		childs = p_child;
	last_child = p_child;
}

// Expects p_child to be in this item's list and does not check it. A missing neighbour on either
// side means the child was an end of the list, so childs or last_child moves instead.
void TreeItem::unlink_child(TreeItem *p_child) {
	if (p_child->prev)
		p_child->prev->next = p_child->next;
	else
		childs = p_child->next;
	if (p_child->next)
		p_child->next->prev = p_child->prev;
	else
		last_child = p_child->prev;
	// The cleared parent tells the item's destructor that there is no list left to leave.
	p_child->parent = nullptr;
	p_child->next = nullptr;
	p_child->prev = nullptr;
}

bool TreeItem::has_selected_cell() const {
	for (int i = 0; cells && i < get_column_count(); i++) {
		if (cells[i].selected)
			return true;
	}
	return false;
}

TreeItem *TreeItem::get_next() const {
	return next;
}

TreeItem *TreeItem::get_parent() const {
	return parent;
}

TreeItem *TreeItem::get_childs() const {
	return childs;
}

void TreeItem::remove_child(TreeItem *p_child) {
	if (!p_child || p_child->parent != this) {
		GUI_REPORT("Unable to delete child (unexistent)");
		return;
	}
	// The item is not deleted: it keeps its subtree and passes to the tree's detached list, which
	// has links of its own, separate from the sibling links cleared here.
	unlink_child(p_child);
	tree->add_detached(p_child);
	tree->check_minimum_size();
	tree->update();
}

void TreeItem::destroy_children() {
	// Leaves first, without recursion: each step deletes the first child of
	// the deepest first item, which has no child of its own.
	TreeItem *item = childs;
	// The list is emptied before anything is deleted, so this item no longer points at children
	// that are about to go.
	childs = nullptr;
	last_child = nullptr;
	// With children A (holding A1 and A2) and B, the order is A1, A2, A, B. After A1, A's list
	// starts at A2; after A2 it is empty, so the walk climbs back to A, finds no child and deletes
	// it, then goes on to B.
	while (item) {
		while (item->childs)
			item = item->childs;
		TreeItem *up = item->parent;
		TreeItem *following = item->next;
		if (up != this) {
			up->childs = following;
			if (!following)
				up->last_child = nullptr;
		}
		if (following)
			following->prev = nullptr;
		// Without a parent the destructor neither unlinks the item nor asks for a layout, so a
		// large subtree costs one layout request from the item at its top, not one for each
		// descendant.
		item->parent = nullptr;
		item->next = nullptr;
		pool_delete(item);
		item = following ? following : (up != this ? up : nullptr);
	}
}

// ---- TreeItem: cells ----

void TreeItem::release_range(Cell &p_cell) {
	// Leaves the cell with no range, no relay and no ownership, ready for another range or mode. A
	// shared range is only disconnected; an owned one is deleted.
	RangeBase *range = p_cell.range;
	if (!range)
		return;
	// A shared range outlives the cell, and a connection left on it would call into the relay of
	// an item that may be gone.
	if (p_cell.relay_id >= 0)
		range->value_changed_signal.disconnect(p_cell.relay_id);
	p_cell.relay_id = -1;
	if (p_cell.owns_range) {
		// The slider editor may still show it: it must not keep freed memory.
		if (tree->editor_slider && tree->editor_slider->get_range() == range)
			tree->editor_slider->set_range(nullptr);
		pool_delete(range);
	}
	p_cell.range = nullptr;
	p_cell.owns_range = false;
}

void TreeItem::set_cell_mode(int p_column, int p_mode) {
	Cell *cell = get_cell(p_column);
	if (!cell || cell->mode == p_mode)
		return;
	// Runs while the cell still has its old mode's range; the range case below then stores a new
	// one in an empty slot.
	release_range(*cell);
	switch (p_mode) {
		case CELL_MODE_CHECK:
			cell->checked = false;
			break;
		case CELL_MODE_RANGE:
			// A pool that gives no block leaves the cell without a range.
			cell->range = pool_new(Range);
			cell->owns_range = cell->range != nullptr;
			if (cell->range)
				cell->range->make_part();
			cell->text = String();
			break;
		default:
			cell->bitmap = INVALID_BITMAP_ID;
	}
	// The mode must be set before the signal: the tree's item_changed connects the new range's
	// relay only when it finds the cell already in range mode.
	cell->mode = p_mode;
	changed_signal.call(p_column);
}

int TreeItem::get_cell_mode(int p_column) const {
	Cell *cell = get_cell(p_column);
	return cell ? cell->mode : CELL_MODE_STRING;
}

void TreeItem::set_checked(int p_column, bool p_checked) {
	Cell *cell = get_cell(p_column);
	if (!cell || cell->mode != CELL_MODE_CHECK)
		return;
	cell->checked = p_checked;
	changed_signal.call(p_column);
}

bool TreeItem::is_checked(int p_column) const {
	Cell *cell = get_cell(p_column);
	return cell && cell->checked;
}

void TreeItem::set_text(int p_column, const String &p_text) {
	Cell *cell = get_cell(p_column);
	if (!cell)
		return;
	cell->text = p_text;
	changed_signal.call(p_column);
}

String TreeItem::get_text(int p_column) const {
	Cell *cell = get_cell(p_column);
	return cell ? cell->text : String();
}

// The modes whose cells show a bitmap.
static bool shows_bitmap(int p_mode) {
	return p_mode == TreeItem::CELL_MODE_STRING || p_mode == TreeItem::CELL_MODE_BITMAP || p_mode == TreeItem::CELL_MODE_CUSTOM;
}

void TreeItem::set_bitmap(int p_column, BitmapID p_bitmap) {
	Cell *cell = get_cell(p_column);
	if (!cell || !shows_bitmap(cell->mode))
		return;
	cell->bitmap = p_bitmap;
	changed_signal.call(p_column);
}

BitmapID TreeItem::get_bitmap(int p_column) const {
	Cell *cell = get_cell(p_column);
	return cell && shows_bitmap(cell->mode) ? cell->bitmap : INVALID_BITMAP_ID;
}

void TreeItem::set_range(int p_column, RangeBase *p_range, bool p_own) {
	Cell *cell = get_cell(p_column);
	// Deleting the cell's own range and keeping it would leave the cell on
	// freed memory.
	if (!cell || cell->mode != CELL_MODE_RANGE || cell->range == p_range)
		return;
	// Also resets relay_id to -1, which lets the changed signal below connect a relay to the new
	// range.
	release_range(*cell);
	cell->range = p_range;
	cell->owns_range = p_own && p_range;
	if (cell->owns_range)
		p_range->make_part();
	changed_signal.call(p_column);
}

RangeBase *TreeItem::get_range(int p_column) const {
	Cell *cell = get_cell(p_column);
	return cell && cell->mode == CELL_MODE_RANGE ? cell->range.get() : nullptr;
}

void TreeItem::set_selectable(int p_column, bool p_selectable) {
	Cell *cell = get_cell(p_column);
	if (cell)
		cell->selectable = p_selectable;
}

bool TreeItem::is_selected(int p_column) const {
	Cell *cell = get_cell(p_column);
	return cell && cell->selected;
}

void TreeItem::select(int p_column) {
	Cell *cell = get_cell(p_column);
	if (!cell || !cell->selectable)
		return;
	// Single selection has to take the mark from whichever cell held it, so the walk from the root
	// does the work and emits the signals. Asking for the cell that is already selected emits
	// nothing there.
	if (tree->select_mode == Tree::SELECT_SINGLE) {
		tree->select_single_item(this, tree->root, p_column);
		return;
	}
	// Here the signal goes out even when the cell was selected before.
	cell->selected = true;
	selected_signal.call(p_column);
}

void TreeItem::deselect(int p_column) {
	Cell *cell = get_cell(p_column);
	if (!cell || !cell->selectable)
		return;
	cell->selected = false;
	deselected_signal.call(p_column);
}

void TreeItem::set_editable(int p_column, bool p_editable) {
	Cell *cell = get_cell(p_column);
	if (!cell)
		return;
	cell->editable = p_editable;
	changed_signal.call(p_column);
}

bool TreeItem::is_editable(int p_column) const {
	Cell *cell = get_cell(p_column);
	return cell && cell->editable;
}

void TreeItem::set_custom_color(int p_column, const Color &p_color) {
	Cell *cell = get_cell(p_column);
	if (!cell)
		return;
	cell->custom_color = p_color;
	cell->custom_color_set = true;
	changed_signal.call(p_column);
}

void TreeItem::clear_custom_color(int p_column) {
	Cell *cell = get_cell(p_column);
	if (!cell)
		return;
	cell->custom_color_set = false;
	changed_signal.call(p_column);
}

void TreeItem::set_collapsed(bool p_collapsed) {
	if (collapsed == p_collapsed)
		return;
	collapsed = p_collapsed;
	// A handler may destroy this item while the tree lives on, so after the signal only the local
	// pointer is used, and only once the guard says the tree is alive.
	Tree *owner = tree;
	Tree::Guard guard(owner, nullptr, 0);
	collapsed_signal.call();
	if (guard.is_dead())
		return;
	owner->check_minimum_size();
	owner->update();
}

bool TreeItem::is_collapsed() const {
	return collapsed;
}

TreeItem::TreeItem(Tree *p_tree) :
		tree(p_tree),
		relay(this) {
	cells = pool_new_array(Cell, Uint32(p_tree->columns));
}

TreeItem::~TreeItem() {
	// Worked out first, because unlinking clears the parent and forget_item clears the root. An
	// item without a parent that is not the root, such as a detached one, changes nothing on
	// screen.
	bool shown = parent || tree->root == this;
	destroy_children();
	if (parent)
		parent->unlink_child(this);
	// Runs before the cells go, so running handlers, the editors and the detached list stop
	// referring to the item first.
	tree->forget_item(this);
	if (cells) {
		for (int i = 0; i < get_column_count(); i++)
			release_range(cells[i]);
		pool_delete_array(cells);
	}
	if (shown && !tree->destroying) {
		tree->check_minimum_size();
		tree->update();
	}
	// A script may hold the item its tree made, and the tree frees it (on
	// clear, with its parent, with the tree): its value dies here.
	notify_object_gone(this, "GUI::TreeItem");
}

// ---- Tree: items ----

TreeItem *Tree::create_item(TreeItem *p_parent) {
	// An item of another tree has cells for that tree's columns.
	if (p_parent && p_parent->tree != this) {
		GUI_REPORT("The parent item belongs to another tree");
		return nullptr;
	}
	TreeItem *item = pool_new(TreeItem(this));
	// The item is not linked yet, so deleting it here disturbs neither the tree's links nor its
	// layout.
	if (item && !item->cells) {
		pool_delete(item);
		item = nullptr;
	}
	if (!item) {
		GUI_REPORT("Can't create new TreeItem");
		return nullptr;
	}
	if (p_parent) {
		p_parent->append_child(item);
	} else {
		// The old root keeps its subtree and moves one level down.
		if (root)
			item->append_child(root);
		root = item;
	}
	// The relay turns the item's own signals into tree updates. A change also passes through
	// item_changed, which is how a cell's range gets connected.
	item->changed_signal.connect(Method1<int>(&item->relay, &TreeItem::Relay::changed));
	item->selected_signal.connect(Method1<int>(&item->relay, &TreeItem::Relay::selection_changed));
	item->deselected_signal.connect(Method1<int>(&item->relay, &TreeItem::Relay::selection_changed));
	check_minimum_size();
	update();
	return item;
}

TreeItem *Tree::get_root_item() const {
	return root;
}

// Only the root's subtree goes; items taken out with remove_child stay in the detached list.
void Tree::clear() {
	if (root)
		pool_delete(root); // forgets itself as the root
	root = nullptr;
	check_minimum_size();
	// The range it showed may have been a shared one of a destroyed cell.
	if (editor_slider)
		editor_slider->set_range(nullptr, false);
}

void Tree::forget_item(TreeItem *p_item) {
	if (root == p_item)
		root = nullptr;
	if (edited_item == p_item)
		edited_item = nullptr;
	// Runs of handlers can nest, so each watch up the chain is searched. The search goes on after
	// a match because one array may hold an item twice, as the selection walk's does.
	for (ItemWatch *watch = item_watches; watch; watch = watch->outer) {
		for (int i = 0; i < watch->count; i++) {
			if (watch->items[i] == p_item)
				watch->items[i] = nullptr;
		}
	}
	// Null detached links are no proof that an item is outside the list, since a lone entry has
	// none either; the flag decides.
	if (!p_item->detached)
		return;
	if (p_item->prev_detached)
		p_item->prev_detached->next_detached = p_item->next_detached;
	else
		detached_items = p_item->next_detached;
	if (p_item->next_detached)
		p_item->next_detached->prev_detached = p_item->prev_detached;
	p_item->detached = false;
}

void Tree::add_detached(TreeItem *p_item) {
	p_item->detached = true;
	p_item->prev_detached = nullptr;
	p_item->next_detached = detached_items;
	if (detached_items)
		detached_items->prev_detached = p_item;
	detached_items = p_item;
}

void Tree::item_changed(int p_column, TreeItem *p_item) {
	TreeItem::Cell *cell = p_item->get_cell(p_column);
	// One relay per range: the cell drops it together with the range.
	if (cell && cell->mode == TreeItem::CELL_MODE_RANGE && cell->range && cell->relay_id < 0) {
		// The column is bound as a second argument, so the range's signal, which carries only a
		// value, reaches range_value_changed with the cell's column.
		Method2<double, int> relay(&p_item->relay, &TreeItem::Relay::range_value_changed);
		cell->relay_id = cell->range->value_changed_signal.connect(Method1<double>(relay, p_column));
	}
	update();
	check_minimum_size();
}

// ---- TreeItem: the relay to the tree ----

void TreeItem::Relay::changed(int p_column) {
	item->tree->item_changed(p_column, item);
}

void TreeItem::Relay::selection_changed(int p_column) {
	item->tree->update();
}

void TreeItem::Relay::range_value_changed(double p_value, int p_column) {
	// Counted before the signal, since a handler may destroy the item and this relay with it.
	announced++;
	item->edited_signal.call(p_column);
}

// For a root with children A (holding A1) and B, the order is root, A, A1, B. The climb stops at
// p_top, so its siblings are not visited; with a null p_top it runs on until no parent is left.
TreeItem *Tree::get_next_in(TreeItem *p_item, TreeItem *p_top) {
	if (p_item->childs)
		return p_item->childs;
	for (TreeItem *item = p_item; item && item != p_top; item = item->parent) {
		if (item->next)
			return item->next;
	}
	return nullptr;
}

// A growing array of items, for the selection walk.
struct TouchedItems {
	TreeItem **items = nullptr;
	int count = 0;
	int capacity = 0;

	// False when the pool refused to grow it.
	bool push(TreeItem *p_item) {
		// Capacity goes 16, 32, 64 and so on. The old array is replaced only after the copy, so a
		// refused block leaves the contents as they were.
		if (count == capacity) {
			int wanted = capacity ? capacity * 2 : 16;
			TreeItem **bigger = pool_new_array(TreeItem *, Uint32(wanted));
			if (!bigger)
				return false;
			for (int i = 0; i < count; i++)
				bigger[i] = items[i];
			if (items)
				pool_delete_array(items);
			items = bigger;
			capacity = wanted;
		}
		items[count++] = p_item;
		return true;
	}
	~TouchedItems() {
		if (items)
			pool_delete_array(items);
	}
};

void Tree::select_single_item(TreeItem *p_selected, TreeItem *p_current, int p_column) {
	if (!p_current || (select_mode != SELECT_SINGLE && select_mode != SELECT_ROW))
		return;
	// First the items the walk changes, in its order: the selected one and
	// those with selected cells. Their handlers run afterwards, item by item,
	// and may destroy any item or the tree: the walk skips what died.
	TouchedItems touched;
	// Slot 0 holds the selected item for comparison only; the items to change start at slot 1,
	// where the selected one appears again if it lies under p_current.
	if (!touched.push(p_selected))
		return;
	for (TreeItem *item = p_current; item; item = get_next_in(item, p_current)) {
		if ((item == p_selected || item->has_selected_cell()) && !touched.push(item))
			break;
	}
	// Made after the last push, because growing would move the array it watches. Being declared
	// after touched, it is also destroyed first, so the array outlives the watch.
	Guard guard(this, touched.items, touched.count);
	for (int t = 1; t < touched.count; t++) {
		// The slot is read again for each cell, since a handler may have destroyed the item after
		// the previous one. If the selected item dies, slot 0 reads null and no later item matches
		// it.
		for (int i = 0; touched.items[t] && i < columns; i++) {
			TreeItem *item = touched.items[t];
			TreeItem::Cell &cell = item->cells[i];
			bool is_selected_item = item == touched.items[0];
			// Each unselected cell of the row is marked, but only p_column's cell emits. With
			// three columns and p_column 1, cell 0 is set silently, cell 1 is set and signalled,
			// and cell 2 is set if the item and the tree survived the handlers.
			if (select_mode == SELECT_ROW && is_selected_item) {
				if (cell.selected)
					continue;
				cell.selected = true;
				if (i != p_column)
					continue;
				item->selected_signal.call(p_column);
			} else if (is_selected_item && i == p_column) {
				if (cell.selected)
					continue;
				cell.selected = true;
				item->selected_signal.call(p_column);
			} else {
				if (!cell.selected)
					continue;
				cell.selected = false;
				item->deselected_signal.call(p_column);
			}
			if (guard.is_dead())
				return;
		}
	}
}

bool Tree::get_selected(TreeItem *&r_item, int &r_column) {
	if (!root)
		return false;
	TreeItem *item = root;
	int column = 0;
	if (r_item) {
		// With three columns, a search after column 1 goes on at column 2 of the same item; after
		// column 2 it moves to the next item's column 0. A column of -1 starts at the item's own
		// first cell.
		if (select_mode != SELECT_ROW && r_column >= -1 && r_column < columns - 1) {
			item = r_item;
			column = r_column + 1;
		} else {
			item = get_next_in(r_item, nullptr);
		}
	}
	for (; item; item = get_next_in(item, nullptr), column = 0) {
		int last = select_mode == SELECT_ROW ? 1 : columns;
		for (; column < last; column++) {
			if (item->cells[column].selected) {
				r_item = item;
				r_column = column;
				return true;
			}
		}
	}
	// The arguments are left as the caller passed them.
	return false;
}

} // namespace GUI
