// Octree<T>: a spatial index of axis-aligned boxes. Each stored value of type
// T has a box; the tree answers which values' boxes touch a box, a segment or
// a convex set of planes. The renderer's spatial index keeps its scene
// objects here, the physics broad phase a pointer per body.
//
// The tree is made of cubic cells (octants) whose edges are unit_size times a
// power of two. It starts empty; the first box makes a root cube that begins
// at the origin with edge unit_size and doubles until it holds the box, and a
// later box outside the root grows it the same way (never shrinking). An
// element descends from the root into every child cell its box touches and
// stops in the first cell along each path whose largest extent is at most
// twice (1 / size_ratio) its own: a box is listed in every cell along every
// path it touches, at the depth where it is large compared with the cell, or
// in the smallest cell that float precision can still split, far from the
// origin.
// Cells are created on the way down and pruned as soon as they hold nothing,
// so an emptied tree vanishes and the next box starts again from the unit
// cube.
//
// A query walks the tree depth first (a cell's own elements in the order
// they were last filed or moved, then its children by index) and stamps
// every element it examines with the query's pass number, so a value listed
// in several cells is reported once; it allocates nothing and writes at
// most `capacity` results into the caller's array.
//
// Boxes that cannot be filed are kept out of every cell, so no query reports
// them until a move gives them a box that can be: a size below zero on any
// axis, the box of no size at all (the zero box is how owners hide a value),
// and, with a report,
// a box that is not finite or that the root could only reach by growing past
// the float range (growth would never end).
//
// Invariants: an element has an owner record for a cell exactly when that
// cell's list holds the element; an element is listed in no cell while its
// box is degenerate or refused; every cell but the root is reachable from the
// root through `children` and its `parent` points back; a cell with neither
// elements nor children lives only between a removal and the pruning that
// follows it.
//
// Ownership: the tree owns its cells and its element entries; destroying it
// frees the cells only, so the owner erases every value first. Main thread
// only; a query must not start from inside another query.
#pragma once

#include <algorithm>
#include <cmath>

#include "types/block_store.h"
#include "types/list.h"
#include "types/math/convex_group.h"
#include "types/math/rect3.h"
#include "types/performance_metrics.h"

template <class T>
class Octree {
public:
	struct Element;
	struct Octant;

	enum {
		QUERY_MEMO_CELLS = 32, // cells a value's query walk may pass and still be replayed
		QUERY_MEMO_CANDIDATES = 48, // elements of those cells a value's unordered query keeps
	};

	// One cell an element is listed in, and the element's node in that
	// cell's list, so the element leaves the cell without a search.
	struct OctantOwner {
		Octant *octant = nullptr;
		typename List<Element *>::Iterator *position = nullptr;
	};

	// What a walk with a box learnt about it: each of its tests of the box
	// against a cell, and each choice between keeping the box in a cell and
	// sending it down, comes out the same for every box whose corners (as
	// Rect3::intersects computes them) and longest extent lie within these
	// bounds, as long as the cells the walk passed stay as they are.
	struct BoxBounds {
		// Per axis: pos_above < pos <= pos_most, end_least <= pos + size < end_below.
		real_t pos_above[3] = { -INFINITY, -INFINITY, -INFINITY };
		real_t pos_most[3] = { INFINITY, INFINITY, INFINITY };
		real_t end_least[3] = { -INFINITY, -INFINITY, -INFINITY };
		real_t end_below[3] = { INFINITY, INFINITY, INFINITY };
		real_t extent_above = -INFINITY; // extent_above < longest extent <= extent_most
		real_t extent_most = INFINITY;

		// p_cell.intersects(p_box), noting what keeps its answer.
		bool touches(const Rect3 &p_cell, const Rect3 &p_box) {
			const real_t cell_pos[3] = { p_cell.pos.x, p_cell.pos.y, p_cell.pos.z };
			const real_t cell_size[3] = { p_cell.size.x, p_cell.size.y, p_cell.size.z };
			const real_t box_pos[3] = { p_box.pos.x, p_box.pos.y, p_box.pos.z };
			const real_t box_size[3] = { p_box.size.x, p_box.size.y, p_box.size.z };
			for (int axis = 0; axis < 3; axis++) {
				real_t cell_end = cell_pos[axis] + cell_size[axis];
				if (cell_end < box_pos[axis]) {
					pos_above[axis] = std::max(pos_above[axis], cell_end);
					return false;
				}
				if (cell_pos[axis] > box_pos[axis] + box_size[axis]) {
					end_below[axis] = std::min(end_below[axis], cell_pos[axis]);
					return false;
				}
			}
			for (int axis = 0; axis < 3; axis++) {
				pos_most[axis] = std::min(pos_most[axis], cell_pos[axis] + cell_size[axis]);
				end_least[axis] = std::max(end_least[axis], cell_pos[axis]);
			}
			return true;
		}

		// p_extent > p_limit, noting what keeps its answer.
		bool exceeds(real_t p_extent, real_t p_limit) {
			if (p_extent > p_limit) {
				extent_above = std::max(extent_above, p_limit);
				return true;
			}
			extent_most = std::min(extent_most, p_limit);
			return false;
		}

		bool holds(const Rect3 &p_box) const {
			const real_t box_pos[3] = { p_box.pos.x, p_box.pos.y, p_box.pos.z };
			const real_t box_size[3] = { p_box.size.x, p_box.size.y, p_box.size.z };
			for (int axis = 0; axis < 3; axis++) {
				real_t end = box_pos[axis] + box_size[axis];
				if (!(box_pos[axis] > pos_above[axis] && box_pos[axis] <= pos_most[axis] && end >= end_least[axis] && end < end_below[axis]))
					return false;
			}
			real_t extent = p_box.get_longest_axis_size();
			return extent > extent_above && extent <= extent_most;
		}
	};

	// The entry of one stored value. `value` comes first: the pointer to it
	// that create() hands out is also the pointer to the entry.
	struct Element {
		T value;
		Uint32 last_pass = 0; // the pass of the last query that examined it
		Uint64 filed_at = 0; // the tree's `filings` when it was last filed or moved
		Rect3 aabb;
		List<OctantOwner> owners; // empty while the element is in no cell
		// Proven by the walk that last found the element's cells matching its
		// box, while the tree's layout was `filing_layout`; 0: nothing proven.
		Uint64 filing_layout = 0;
		BoxBounds filing;
		// The cells, in the order visited, of the last cull_aabb_around the
		// value made, its bounds, and the layout and clock it ran at (layout
		// 0: nothing to replay).
		struct {
			Uint64 layout = 0;
			Uint64 clock = 0;
			BoxBounds bounds;
			int cell_count = 0;
			Octant *cells[QUERY_MEMO_CELLS];
			// Every element listed in those cells, once each, while no cell's
			// list has gained or lost one since `listings` was
			// candidates_listed (0: none gathered).
			Uint64 candidates_listed = 0;
			int candidate_count = 0;
			Element *candidates[QUERY_MEMO_CANDIDATES];
		} query_memo;
	};

	struct Octant {
		Octant *parent = nullptr; // null for the root
		// Index bits: bit 0 the upper half in x, bit 1 in y, bit 2 in z.
		Octant *children[8] = {};
		List<Element *> elements; // put in the order of filed_at when a query reads it
		Rect3 aabb; // a cube
		Uint64 changed = 0; // the tree's clock when `children` last changed
		Uint64 listed = 0; // the tree's `listings` when `elements` last gained or lost one
		Uint64 left_in = 0; // the running move whose element was listed here, until it is filed here again
		// While left_in names the running move: the moving element's record
		// of this cell in its owners, its node still in `elements`.
		typename List<OctantOwner>::Iterator *moving_owner = nullptr;

		bool has_children() const {
			for (int i = 0; i < 8; i++) {
				if (children[i])
					return true;
			}
			return false;
		}
		bool is_unused() const { return elements.empty() && !has_children(); }
	};

private:
	enum {
		ELEMENTS_PER_SLAB = 32,
		OCTANTS_PER_SLAB = 128,
	};

	// Entries and cells come from slabs of the tree's own: a tree's walks
	// then read memory laid out as it was made, not wherever the heap had
	// room after what was freed before.
	BlockStore<Element, ELEMENTS_PER_SLAB> element_store{ POOL_DESCRIPTION("Octree::Element slab") };
	BlockStore<Octant, OCTANTS_PER_SLAB> octant_store{ POOL_DESCRIPTION("Octree::Octant slab") };
	Octant *root = nullptr; // null while the tree is empty
	real_t unit_size; // edge of the first root cube
	real_t size_ratio; // an element stays in a cell when its extent is above this share of the cell's
	Uint32 pass = 0; // raised before every query walks the tree
	Uint64 filings = 0; // raised whenever an element is filed or moves
	// Raised whenever the root changes. Between two changes, the cells a
	// walk from the root passes through on the way to a box's cells stay:
	// cells are pruned only when nothing below them is listed, and a cell
	// made later is the very child_aabb a walk tested where it was missing.
	Uint64 layout = 1;
	Uint64 clock = 0; // raised whenever a cell's children change
	Uint64 listings = 0; // raised whenever a cell's list gains or loses an element
	Uint64 moves = 0; // moves that filed their element again
	int kept_owners = 0; // cells the running move filed its element in again
	// A root grew around an old one that is not exactly its child_aabb
	// (far from the origin): the missing-cell tests of a walk and the cell
	// made later might then differ, so no filing is taken as proven.
	bool irregular = false;

	static Element *element_of(T *p_value) { return reinterpret_cast<Element *>(p_value); }

	// The position, the size and the far corner are all finite.
	static bool is_finite(const Rect3 &p_aabb) {
		Vector3 end = p_aabb.pos + p_aabb.size;
		const real_t values[9] = { p_aabb.pos.x, p_aabb.pos.y, p_aabb.pos.z, p_aabb.size.x, p_aabb.size.y, p_aabb.size.z, end.x, end.y, end.z };
		for (real_t value : values) {
			if (!std::isfinite(value))
				return false;
		}
		return true;
	}

	// Negative on some axis, or of no size on every axis: such a box is filed
	// nowhere. A box flat on one or two axes is filed like any other: a
	// floor, a wall or a line of a mesh has such a box, and must still be
	// found by the queries that touch it.
	static bool is_degenerate(const Rect3 &p_aabb) {
		const Vector3 &size = p_aabb.size;
		if (!(size.x >= 0) || !(size.y >= 0) || !(size.z >= 0))
			return true;
		return size.x == 0 && size.y == 0 && size.z == 0;
	}

	// The root after one growth step, and the index the old root takes in it.
	// The x coordinates alone choose the direction, so the root alternates
	// between growing up and down around the origin.
	static Rect3 grow(const Rect3 &p_root, int &r_old_root_index) {
		const Vector3 &p = p_root.pos;
		const Vector3 &s = p_root.size;
		if (std::fabs(p.x) >= std::fabs(p.x + s.x)) {
			r_old_root_index = 0;
			return Rect3(p, s * 2);
		}
		r_old_root_index = 7;
		return Rect3(p - s, s * 2);
	}

	static Rect3 child_aabb(const Rect3 &p_parent, int p_index) {
		Vector3 half = p_parent.size * 0.5;
		Vector3 pos = p_parent.pos;
		if (p_index & 1)
			pos.x += half.x;
		if (p_index & 2)
			pos.y += half.y;
		if (p_index & 4)
			pos.z += half.z;
		return Rect3(pos, half);
	}

	// The cell's halves fall strictly inside it on every axis. Far from the
	// origin a small cell's middle rounds onto one of its faces; its children
	// would then coincide, and a box touching them would descend into all
	// eight at every level below. Such a cell keeps the element itself.
	static bool can_split(const Rect3 &p_cell) {
		Vector3 middle = p_cell.pos + p_cell.size * 0.5;
		Vector3 end = p_cell.pos + p_cell.size;
		return middle.x > p_cell.pos.x && middle.x < end.x &&
				middle.y > p_cell.pos.y && middle.y < end.y &&
				middle.z > p_cell.pos.z && middle.z < end.z;
	}

	Octant *make_octant(const Rect3 &p_aabb, Octant *p_parent) {
		Octant *octant = octant_store.make();
		if (!octant)
			return nullptr;
		octant->aabb = p_aabb;
		octant->parent = p_parent;
		return octant;
	}

	// Lists the element in the cell and records the cell as its owner; when
	// the pool refuses either record, neither is kept.
	void list_in(Octant *p_octant, Element *p_element) {
		if (moves != 0 && p_octant->left_in == moves && p_octant->moving_owner) {
			// The moving element is listed here still: its node stays where
			// it is (a query puts the cell in order by filed_at, which places
			// it last, as a new node would be), and its record goes to the end
			// of its owners, which follow the walk's order.
			p_element->owners.move_to_back(p_octant->moving_owner);
			p_octant->moving_owner = nullptr;
			p_octant->left_in = 0;
			kept_owners++;
			return;
		}
		typename List<Element *>::Iterator *position = p_octant->elements.push_back(p_element);
		if (!position)
			return;
		// A move that takes its element back into a cell it left changes
		// nothing the cell's `listed` guards.
		if (moves != 0 && p_octant->left_in == moves)
			p_octant->left_in = 0;
		else
			p_octant->listed = ++listings;
		OctantOwner owner;
		owner.octant = p_octant;
		owner.position = position;
		if (!p_element->owners.push_back(owner)) {
			p_octant->elements.erase(position);
			p_octant->listed = ++listings;
		}
	}

	void insert_element(Octant *p_octant, Element *p_element) {
		const Rect3 &box = p_element->aabb;
		real_t octant_extent = p_octant->aabb.get_longest_axis_size();
		real_t element_extent = box.get_longest_axis_size();
		if (element_extent > size_ratio * octant_extent || !can_split(p_octant->aabb)) {
			list_in(p_octant, p_element);
			return;
		}
		for (int i = 0; i < 8; i++) {
			Octant *child = p_octant->children[i];
			if (child) {
				if (child->aabb.intersects(box))
					insert_element(child, p_element);
				continue;
			}
			Rect3 cell = child_aabb(p_octant->aabb, i);
			if (!cell.intersects(box))
				continue;
			child = make_octant(cell, p_octant);
			if (!child)
				continue;
			p_octant->children[i] = child;
			p_octant->changed = ++clock;
			insert_element(child, p_element);
			// Only a refused allocation below leaves the new cell unused.
			if (child->is_unused()) {
				p_octant->children[i] = nullptr;
				octant_store.destroy(child);
			}
		}
	}

	// Files the element under its new box. The box is kept even when it is
	// refused, and the element is then in no cell.
	void insert(Element *p_element, const Rect3 &p_aabb) {
		p_element->aabb = p_aabb;
		p_element->filed_at = ++filings;
		FAIL_IF(!is_finite(p_aabb));
		if (is_degenerate(p_aabb))
			return;

		bool made_root = false;
		if (!root) {
			Rect3 grown_root(Vector3(), Vector3(unit_size, unit_size, unit_size));
			int index;
			while (!grown_root.contains(p_aabb)) {
				grown_root = grow(grown_root, index);
				FAIL_IF(!is_finite(grown_root));
			}
			root = make_octant(grown_root, nullptr);
			layout++;
			if (!root)
				return;
			made_root = true;
		} else {
			// Count the steps first: the root is only replaced once it is
			// known to reach the box within the float range.
			Rect3 grown_root = root->aabb;
			int index;
			int steps = 0;
			while (!grown_root.contains(p_aabb)) {
				grown_root = grow(grown_root, index);
				FAIL_IF(!is_finite(grown_root));
				steps++;
			}
			for (int i = 0; i < steps; i++) {
				Octant *new_root = make_octant(grow(root->aabb, index), nullptr);
				if (!new_root)
					return; // the tree stays as grown so far, the element in no cell
				if (!(root->aabb == child_aabb(new_root->aabb, index)))
					irregular = true;
				new_root->children[index] = root;
				new_root->changed = ++clock;
				root->parent = new_root;
				root = new_root;
				layout++;
			}
		}

		insert_element(root, p_element);
		// A fresh root that the pool left without any record goes again. A
		// root the element has just left (a move) is pruned by the move,
		// with the other cells it left.
		if (made_root && root->is_unused()) {
			octant_store.destroy(root);
			root = nullptr;
			layout++;
		}
	}

	// Whether insert_element would file the box in exactly the cells from
	// r_owner on, in that order, making none: r_owner advances past each cell
	// matched. False at the first cell that differs or would have to be made.
	// r_bounds gathers what every test of the walk depended on.
	bool files_in(Octant *p_octant, const Rect3 &p_box, typename List<OctantOwner>::Iterator *&r_owner, BoxBounds &r_bounds) const {
		real_t octant_extent = p_octant->aabb.get_longest_axis_size();
		real_t element_extent = p_box.get_longest_axis_size();
		if (r_bounds.exceeds(element_extent, size_ratio * octant_extent) || !can_split(p_octant->aabb)) {
			if (!r_owner || r_owner->get().octant != p_octant)
				return false;
			r_owner = r_owner->next();
			return true;
		}
		for (int i = 0; i < 8; i++) {
			Octant *child = p_octant->children[i];
			if (child) {
				if (r_bounds.touches(child->aabb, p_box) && !files_in(child, p_box, r_owner, r_bounds))
					return false;
				continue;
			}
			if (r_bounds.touches(child_aabb(p_octant->aabb, i), p_box))
				return false;
		}
		return true;
	}

	// A move whose new box goes into the very cells the element is in (a
	// body at rest, or moving within its cells) takes it to the end of each
	// cell's list, where leaving and entering again would put it, without
	// freeing and making the records. False, with nothing changed, for any
	// other move. A box within the bounds the last such walk proved, in the
	// same layout, needs no walk: every test would answer as it did.
	bool move_within_cells(Element *p_element, const Rect3 &p_aabb) {
		if (!root || p_element->owners.empty() || !is_finite(p_aabb) || is_degenerate(p_aabb) || !root->aabb.contains(p_aabb))
			return false;
		typename List<OctantOwner>::Iterator *owner;
		if (p_element->filing_layout != layout || irregular || !p_element->filing.holds(p_aabb)) {
			BoxBounds bounds;
			owner = p_element->owners.begin();
			if (!files_in(root, p_aabb, owner, bounds) || owner)
				return false;
			p_element->filing = bounds;
			p_element->filing_layout = layout;
		}
		p_element->aabb = p_aabb;
		p_element->filed_at = ++filings;
		return true;
	}

	// Puts the cell's list in the order its elements were last filed or
	// moved: the order it would have if every move had taken its element to
	// the end of each of its cells, as leaving and entering again does. A
	// move only stamps its element (relinking it in every cell on every step
	// was most of what a move cost); the cells are put in order when a query
	// reads them. Runs of ascending stamps are merged in pairs, taking nodes
	// to the back, one pass at a time: a list in order costs one look, and
	// none more than n log n relinks.
	void order_cell(Octant *p_octant) {
		typedef typename List<Element *>::Iterator Node;
		List<Element *> &list = p_octant->elements;
		for (;;) {
			Node *node = list.begin();
			if (!node)
				return;
			bool ordered = true;
			for (Node *next = node->next(); next && ordered; node = next, next = next->next())
				ordered = next->get()->filed_at > node->get()->filed_at;
			if (ordered)
				return;
			// One pass over the nodes there now; the merged ones go behind them.
			int remaining = list.size();
			Node *head = list.begin();
			while (remaining > 0) {
				Node *a = head;
				int a_count = run_length(a, remaining);
				Node *b = nullptr;
				int b_count = 0;
				Node *after = nullptr;
				if (a_count < remaining) {
					b = nth_next(a, a_count);
					b_count = run_length(b, remaining - a_count);
					if (a_count + b_count < remaining)
						after = nth_next(b, b_count);
				}
				remaining -= a_count + b_count;
				while (a_count > 0 || b_count > 0) {
					bool take_a = b_count == 0 || (a_count > 0 && a->get()->filed_at < b->get()->filed_at);
					Node *taken = take_a ? a : b;
					Node *following = taken->next();
					list.move_to_back(taken);
					if (take_a) {
						a = following;
						a_count--;
					} else {
						b = following;
						b_count--;
					}
				}
				head = after;
			}
		}
	}

	// The nodes of the ascending run from p_node, at most p_limit.
	static int run_length(typename List<Element *>::Iterator *p_node, int p_limit) {
		int count = 1;
		while (count < p_limit && p_node->next()->get()->filed_at > p_node->get()->filed_at) {
			p_node = p_node->next();
			count++;
		}
		return count;
	}

	static typename List<Element *>::Iterator *nth_next(typename List<Element *>::Iterator *p_node, int p_count) {
		for (int i = 0; i < p_count; i++)
			p_node = p_node->next();
		return p_node;
	}

	// After a move: marks the cell's loss when the move did not take its
	// element back into it, and prunes it.
	void leave(Octant *p_octant, Uint64 p_move) {
		if (p_octant->left_in == p_move) {
			p_octant->left_in = 0;
			p_octant->listed = ++listings;
		}
		prune(p_octant);
	}

	// Frees the cell when it holds nothing, then its parent when that is
	// left empty, up to the root.
	void prune(Octant *p_octant) {
		if (!p_octant->is_unused())
			return;
		Octant *parent = p_octant->parent;
		if (parent) {
			for (int i = 0; i < 8; i++) {
				if (parent->children[i] == p_octant)
					parent->children[i] = nullptr;
			}
			parent->changed = ++clock;
			prune(parent);
		} else if (root == p_octant) {
			root = nullptr;
			layout++;
			irregular = false;
		}
		octant_store.destroy(p_octant);
	}

	// Frees the cell and every cell below it (the tree's destruction).
	void free_cells(Octant *p_octant) {
		for (int i = 0; i < 8; i++) {
			if (p_octant->children[i])
				free_cells(p_octant->children[i]);
		}
		octant_store.destroy(p_octant);
	}

	// Whether the segment meets the cell, its faces included: the parameter
	// range of the segment inside each slab, intersected over the axes.
	static bool segment_meets_cell(const Rect3 &p_cell, const Vector3 &p_from, const Vector3 &p_to) {
		const real_t from[3] = { p_from.x, p_from.y, p_from.z };
		const real_t to[3] = { p_to.x, p_to.y, p_to.z };
		const real_t low[3] = { p_cell.pos.x, p_cell.pos.y, p_cell.pos.z };
		const real_t size[3] = { p_cell.size.x, p_cell.size.y, p_cell.size.z };
		real_t enter = 0;
		real_t leave = 1;
		for (int axis = 0; axis < 3; axis++) {
			real_t high = low[axis] + size[axis];
			real_t delta = to[axis] - from[axis];
			if (delta == 0) {
				if (from[axis] < low[axis] || from[axis] > high)
					return false;
				continue;
			}
			real_t t0 = (low[axis] - from[axis]) / delta;
			real_t t1 = (high - from[axis]) / delta;
			if (t0 > t1)
				std::swap(t0, t1);
			enter = std::max(enter, t0);
			leave = std::min(leave, t1);
			if (enter > leave)
				return false;
		}
		return true;
	}

	// A query's tests. A culler gives `element`(box) for the elements and
	// `cell`(box, parent box, parent's state, out state) for the cells below
	// the root; the state carries what a cell's test learnt to its children
	// (the convex query's planes they cannot cross), and the root's comes
	// from `root_state`.
	template <class ElementTest, class CellTest>
	struct PlainCuller {
		typedef int State;
		const ElementTest &element;
		const CellTest &cell_test;

		State root_state() const { return 0; }
		bool cell(const Rect3 &p_cell, const Rect3 &, State, State &) const { return cell_test(p_cell); }
	};

	template <class Culler>
	void visit(Octant *p_octant, const Culler &p_culler, const typename Culler::State &p_state, T **p_results, int p_capacity, int &r_count) {
		if (r_count >= p_capacity)
			return;
		auto element_test = [&p_culler](const Rect3 &p_box) { return p_culler.element(p_box); };
		if (!take_elements(p_octant, element_test, p_results, p_capacity, r_count))
			return;
		for (int i = 0; i < 8; i++) {
			Octant *child = p_octant->children[i];
			typename Culler::State state = p_state;
			if (child && p_culler.cell(child->aabb, p_octant->aabb, p_state, state))
				visit(child, p_culler, state, p_results, p_capacity, r_count);
		}
	}

	// The elements of one cell a query has not examined yet whose boxes pass
	// the test, in the cell's order; false once the results are full.
	// Without p_in_order the cell is read as its list lies: the same
	// elements, in an order of no meaning.
	template <class ElementTest>
	bool take_elements(Octant *p_octant, const ElementTest &p_test, T **p_results, int p_capacity, int &r_count, bool p_in_order = true) {
		if (p_in_order)
			order_cell(p_octant);
		for (typename List<Element *>::Iterator *node = p_octant->elements.begin(); node; node = node->next()) {
			Element *element = node->get();
			if (element->last_pass == pass)
				continue;
			element->last_pass = pass;
			if (!p_test(element->aabb))
				continue;
			p_results[r_count++] = &element->value;
			if (r_count >= p_capacity)
				return false;
		}
		return true;
	}

	// take_elements for a box query.
	bool take_touching(Octant *p_octant, const Rect3 &p_aabb, T **p_results, int p_capacity, int &r_count, bool p_in_order) {
		auto touches = [&p_aabb](const Rect3 &p_box) { return p_box.intersects(p_aabb); };
		return take_elements(p_octant, touches, p_results, p_capacity, r_count, p_in_order);
	}

	// take_touching on the cell as its list lies, noting every element it
	// examines as the memo's candidate while they fit (r_fits false once
	// one did not).
	template <class Memo>
	bool take_noting(Octant *p_octant, const Rect3 &p_aabb, T **p_results, int p_capacity, int &r_count, Memo &r_memo, bool &r_fits) {
		for (typename List<Element *>::Iterator *node = p_octant->elements.begin(); node; node = node->next()) {
			Element *element = node->get();
			if (element->last_pass == pass)
				continue;
			element->last_pass = pass;
			if (r_memo.candidate_count < QUERY_MEMO_CANDIDATES)
				r_memo.candidates[r_memo.candidate_count++] = element;
			else
				r_fits = false;
			if (!element->aabb.intersects(p_aabb))
				continue;
			p_results[r_count++] = &element->value;
			if (r_count >= p_capacity)
				return false;
		}
		return true;
	}

	// visit for a box query, noting each cell passed and what its tests
	// depended on into the memo, and every element those cells list as the
	// memo's candidates while they fit (r_fits false once they did not):
	// the elements a gather_candidates of the same cells would note.
	template <class Memo>
	void visit_noting(Octant *p_octant, const Rect3 &p_aabb, T **p_results, int p_capacity, int &r_count, Memo &r_memo, bool p_in_order, bool &r_fits) {
		if (r_count >= p_capacity)
			return;
		if (r_memo.cell_count < QUERY_MEMO_CELLS)
			r_memo.cells[r_memo.cell_count] = p_octant;
		r_memo.cell_count++;
		if (p_in_order)
			order_cell(p_octant);
		if (!take_noting(p_octant, p_aabb, p_results, p_capacity, r_count, r_memo, r_fits))
			return;
		for (int i = 0; i < 8; i++) {
			Octant *child = p_octant->children[i];
			if (child && r_memo.bounds.touches(child->aabb, p_aabb))
				visit_noting(child, p_aabb, p_results, p_capacity, r_count, r_memo, p_in_order, r_fits);
		}
	}

	// The unordered replay of the memo's cells, which also notes every
	// element they list as the memo's candidates when they fit: until one of
	// the lists changes, the next replay tests those boxes alone.
	template <class Memo>
	int gather_candidates(Memo &r_memo, const Rect3 &p_aabb, T **p_results, int p_capacity) {
		int count = 0;
		r_memo.candidates_listed = 0;
		r_memo.candidate_count = 0;
		bool fits = true;
		for (int i = 0; i < r_memo.cell_count; i++) {
			if (!take_noting(r_memo.cells[i], p_aabb, p_results, p_capacity, count, r_memo, fits))
				return count; // cut short: not every candidate seen
		}
		if (fits)
			r_memo.candidates_listed = listings;
		return count;
	}

	// cull_aabb_around's walk or replay, reading each cell in order or as
	// it lies.
	int cull_around(T *p_value, const Rect3 &p_aabb, T **p_results, int p_capacity, bool p_in_order) {
		if (!root)
			return 0;
		auto &memo = element_of(p_value)->query_memo;
		pass++;
		int count = 0;
		if (p_capacity <= 0)
			return 0;
		bool replay = memo.layout == layout && memo.bounds.holds(p_aabb);
		bool same_lists = memo.candidates_listed != 0;
		for (int i = 0; replay && i < memo.cell_count; i++) {
			replay = memo.cells[i]->changed <= memo.clock;
			same_lists = same_lists && memo.cells[i]->listed <= memo.candidates_listed;
		}
		if (replay && !p_in_order && same_lists) {
			for (int i = 0; i < memo.candidate_count; i++) {
				Element *element = memo.candidates[i];
				if (!element->aabb.intersects(p_aabb))
					continue;
				p_results[count++] = &element->value;
				if (count >= p_capacity)
					break;
			}
			return count;
		}
		if (replay && !p_in_order)
			return gather_candidates(memo, p_aabb, p_results, p_capacity);
		if (replay) {
			for (int i = 0; i < memo.cell_count; i++) {
				if (!take_touching(memo.cells[i], p_aabb, p_results, p_capacity, count, p_in_order))
					break;
			}
			return count;
		}
		memo.layout = 0;
		memo.candidates_listed = 0;
		memo.candidate_count = 0;
		memo.bounds = BoxBounds();
		memo.cell_count = 0;
		bool fits = true;
		visit_noting(root, p_aabb, p_results, p_capacity, count, memo, p_in_order, fits);
		// A walk cut short by full results did not pass every cell.
		if (count < p_capacity && memo.cell_count <= QUERY_MEMO_CELLS) {
			memo.layout = layout;
			memo.clock = clock;
			if (fits)
				memo.candidates_listed = listings;
		}
		return count;
	}

	template <class Culler>
	int cull(const Culler &p_culler, T **p_results, int p_capacity) {
		if (!root)
			return 0;
		pass++;
		int count = 0;
		visit(root, p_culler, p_culler.root_state(), p_results, p_capacity, count);
		return count;
	}

	template <class ElementTest, class CellTest>
	int cull(const ElementTest &p_element_test, const CellTest &p_cell_test, T **p_results, int p_capacity) {
		return cull(PlainCuller<ElementTest, CellTest>{ p_element_test, p_cell_test }, p_results, p_capacity);
	}

	enum PlaneSide {
		SIDE_OVER, // every corner over the plane
		SIDE_CROSS,
		SIDE_UNDER, // no corner over it
	};

	// The side of the plane the box lies on, exactly as testing its eight
	// corners one by one (Plane::is_point_over) finds it, for a finite plane
	// and box. Per axis the smaller of the two products is taken: rounding
	// keeps order, so their sum, added as a corner's distance is, is the
	// least of the eight corner distances in floating point as well, and the
	// larger products give the greatest. A sum that is not a number (terms
	// overflowing both ways) can only lower the least and leaves the corners
	// to decide.
	static PlaneSide side_of(const Plane &p_plane, const Rect3 &p_box) {
		const Vector3 &n = p_plane.normal;
		Vector3 end = p_box.pos + p_box.size;
		real_t x0 = n.x * p_box.pos.x, x1 = n.x * end.x;
		real_t y0 = n.y * p_box.pos.y, y1 = n.y * end.y;
		real_t z0 = n.z * p_box.pos.z, z1 = n.z * end.z;
		real_t least = (std::min(x0, x1) + std::min(y0, y1)) + std::min(z0, z1);
		real_t most = (std::max(x0, x1) + std::max(y0, y1)) + std::max(z0, z1);
		if (least != least || most != most) {
			int over = 0;
			for (int i = 0; i < 8; i++)
				over += p_plane.is_point_over(p_box.get_corner(i)) ? 1 : 0;
			return over == 8 ? SIDE_OVER : (over == 0 ? SIDE_UNDER : SIDE_CROSS);
		}
		if (least > p_plane.d)
			return SIDE_OVER;
		return most > p_plane.d ? SIDE_CROSS : SIDE_UNDER;
	}

	// Rect3::intersects_convex_poly, one distance per plane instead of up to
	// eight. A cell wholly under a plane hands that plane down as passed to
	// the children that lie within it, which then skip it: the culled cells
	// and elements are exactly those of testing every plane everywhere.
	struct ConvexCuller {
		typedef Uint32 State; // bit i: plane i may still be crossed
		const Plane *planes;
		int count;

		State root_state() const { return count >= 32 ? ~Uint32(0) : (Uint32(1) << count) - 1; }

		bool element(const Rect3 &p_box) const {
			for (int i = 0; i < count; i++) {
				if (side_of(planes[i], p_box) == SIDE_OVER)
					return false;
			}
			return true;
		}

		bool cell(const Rect3 &p_cell, const Rect3 &p_parent, State p_parent_state, State &r_state) const {
			Vector3 end = p_cell.pos + p_cell.size;
			Vector3 parent_end = p_parent.pos + p_parent.size;
			bool within = p_cell.pos.x >= p_parent.pos.x && p_cell.pos.y >= p_parent.pos.y && p_cell.pos.z >= p_parent.pos.z &&
					end.x <= parent_end.x && end.y <= parent_end.y && end.z <= parent_end.z;
			r_state = within ? p_parent_state : root_state();
			for (int i = 0; i < count; i++) {
				Uint32 bit = Uint32(1) << i;
				if (!(r_state & bit))
					continue;
				PlaneSide side = side_of(planes[i], p_cell);
				if (side == SIDE_OVER)
					return false;
				if (side == SIDE_UNDER)
					r_state &= ~bit;
			}
			return true;
		}
	};

	// Planes whose distances could be not a number (and so not ordered)
	// are left to the corner test.
	static bool are_finite(const Plane *p_planes, int p_count) {
		for (int i = 0; i < p_count; i++) {
			const Plane &p = p_planes[i];
			if (!std::isfinite(p.normal.x) || !std::isfinite(p.normal.y) || !std::isfinite(p.normal.z) || !std::isfinite(p.d))
				return false;
		}
		return true;
	}

public:
	// A new entry for a default-constructed value with the box; the caller
	// fills the value through the pointer, which is the entry's handle until
	// erase. Null when the pool gives nothing.
	T *create(const Rect3 &p_aabb) {
		Element *element = element_store.make();
		if (!element)
			return nullptr;
		insert(element, p_aabb);
		return &element->value;
	}

	// Gives the value a new box and files it again.
	void move(T *p_value, const Rect3 &p_aabb) {
		FAIL_IF(!p_value);
		PerformanceMetrics::begin_area(0, "octree_move");
		Element *element = element_of(p_value);
		if (move_within_cells(element, p_aabb)) {
			PerformanceMetrics::end_area(0, "octree_move");
			return;
		}

		// Mark every cell the element is in, then file it: a cell it enters
		// again keeps its node and record (list_in), and the records of the
		// others stay first in its owners. Those cells have lost it: it
		// leaves them, and they are pruned, once it is in its new cells.
		Uint64 this_move = ++moves;
		int old_count = element->owners.size();
		for (typename List<OctantOwner>::Iterator *node = element->owners.begin(); node; node = node->next()) {
			node->get().octant->left_in = this_move;
			node->get().octant->moving_owner = node;
		}
		element->filing_layout = 0;
		kept_owners = 0;
		insert(element, p_aabb);

		for (int left = old_count - kept_owners; left > 0; left--) {
			typename List<OctantOwner>::Iterator *node = element->owners.begin();
			Octant *octant = node->get().octant;
			octant->elements.erase(node->get().position);
			octant->moving_owner = nullptr;
			element->owners.erase(node);
			leave(octant, this_move);
		}
		PerformanceMetrics::end_area(0, "octree_move");
	}

	// Takes the value out of every cell, pruning as it goes, destroys it and
	// frees its entry.
	void erase(T *p_value) {
		FAIL_IF(!p_value);
		Element *element = element_of(p_value);
		for (typename List<OctantOwner>::Iterator *node = element->owners.begin(); node; node = node->next()) {
			OctantOwner &owner = node->get();
			owner.octant->elements.erase(owner.position);
			owner.octant->listed = ++listings;
			prune(owner.octant);
		}
		element->owners.clear();
		element_store.destroy(element);
	}

	// The values whose boxes touch the box (touching counts).
	int cull_aabb(const Rect3 &p_aabb, T **p_results, int p_capacity) {
		auto touches = [&p_aabb](const Rect3 &p_box) { return p_box.intersects(p_aabb); };
		return cull(touches, touches, p_results, p_capacity);
	}

	// cull_aabb for a query the value makes again and again (a body asking
	// what touches it, every step): the same values in the same order. The
	// value's entry remembers the cells the walk passed; while the root and
	// every one of those cells' children stay as they were, and the box is
	// within the bounds that walk's cell tests proved, the walk would pass
	// the same cells, so only their elements are taken again. A cell that
	// went has an ancestor in the list, before it, whose children changed.
	int cull_aabb_around(T *p_value, const Rect3 &p_aabb, T **p_results, int p_capacity) {
		return cull_around(p_value, p_aabb, p_results, p_capacity, true);
	}

	// cull_aabb_around, without putting the cells it reads in order: when
	// fewer than p_capacity, the very values it would give, in an order of no
	// meaning (a full array may hold others). For an owner that only asks
	// whether the values are ones it knows: checking every cell's order is
	// most of what a query of bodies that all moved costs.
	int cull_aabb_around_unordered(T *p_value, const Rect3 &p_aabb, T **p_results, int p_capacity) {
		return cull_around(p_value, p_aabb, p_results, p_capacity, false);
	}

	// Asks the processor for what the value's next cull_aabb_around (or its
	// unordered form) reads first, so that an owner asking for many values
	// in turn has it come while the query before runs: the value's memo of
	// its last walk, or, with p_what_it_names (once the memo has come), the
	// cells it names and the elements it keeps. Reads only the memo and
	// changes nothing.
	void prefetch_around(T *p_value, bool p_what_it_names) const {
		const Element *element = element_of(p_value);
		const auto &memo = element->query_memo;
		if (!p_what_it_names) {
			const char *from = reinterpret_cast<const char *>(&memo);
			for (size_t offset = 0; offset < sizeof(memo); offset += 64)
				__builtin_prefetch(from + offset);
			__builtin_prefetch(&element->last_pass);
			return;
		}
		int cells = std::min<int>(memo.cell_count, QUERY_MEMO_CELLS);
		for (int i = 0; i < cells; i++)
			__builtin_prefetch(&memo.cells[i]->changed);
		if (memo.candidates_listed == 0)
			return;
		for (int i = 0; i < memo.candidate_count; i++)
			__builtin_prefetch(&memo.candidates[i]->last_pass);
	}

	// Asks the processor for what a move of the value reads first: its box,
	// its list of cells and the bounds its last filing proved.
	void prefetch_move(T *p_value) const {
		const Element *element = element_of(p_value);
		__builtin_prefetch(&element->aabb);
		__builtin_prefetch(&element->filing);
		__builtin_prefetch(&element->filing + 1);
	}

	// The values whose boxes the segment from p_from to p_to meets, by the
	// box's own segment test (a segment lying in one of its faces misses).
	// Cells are entered when the segment touches them at all: a segment
	// along the face where two cells meet must still reach what straddles it.
	int cull_segment(const Vector3 &p_from, const Vector3 &p_to, T **p_results, int p_capacity) {
		auto meets_box = [&p_from, &p_to](const Rect3 &p_box) {
			Vector3 point, normal;
			return p_box.intersect_segment(p_from, p_to, point, normal);
		};
		auto meets_cell = [&p_from, &p_to](const Rect3 &p_cell) { return segment_meets_cell(p_cell, p_from, p_to); };
		return cull(meets_box, meets_cell, p_results, p_capacity);
	}

	// The values whose boxes are not wholly over any of the planes
	// (Rect3::intersects_convex_poly).
	int cull_convex(const Plane *p_planes, int p_plane_count, T **p_results, int p_capacity) {
		if (p_plane_count <= 32 && are_finite(p_planes, p_plane_count))
			return cull(ConvexCuller{ p_planes, p_plane_count }, p_results, p_capacity);
		auto inside = [p_planes, p_plane_count](const Rect3 &p_box) { return p_box.intersects_convex_poly(p_planes, p_plane_count); };
		return cull(inside, inside, p_results, p_capacity);
	}

	int cull_convex(const ConvexGroup &p_planes, T **p_results, int p_capacity) {
		p_planes.lock();
		int count = cull_convex(p_planes.data(), p_planes.size(), p_results, p_capacity);
		p_planes.unlock();
		return count;
	}

	// For owners and tests that look at the cells: null while empty.
	const Octant *get_root() const { return root; }
	Uint32 get_pass() const { return pass; }

	Octree(real_t p_unit_size, real_t p_size_ratio) :
			unit_size(p_unit_size), size_ratio(p_size_ratio) {}
	Octree(const Octree &) = delete;
	Octree &operator=(const Octree &) = delete;
	~Octree() {
		if (root)
			free_cells(root);
	}
};
