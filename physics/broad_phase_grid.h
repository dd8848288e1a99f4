// BroadPhaseGrid<T>: a second index of the broad phase's filed boxes, a
// uniform grid of CELL_SIZE cubes, for the query every body that can move
// makes on every step only to confirm the pairs it has. It answers with the
// very values the octree's unordered query gives (every filed box that
// touches the query box, by Rect3::intersects with the filed box first), in
// no order of meaning, reading records laid out side by side by slot where
// the octree's walk reads a scattered entry for each value it passes.
//
// A box is kept here exactly when the octree files it: finite, not of a
// negative size on any axis, not of no size at all. A box that reaches more
// than MAX_CELLS_PER_BOX cells, or lies past MAX_CELL cells from the
// origin, is kept in a short list that every query tests whole. Where the
// grid cannot answer (more such boxes than MAX_LARGE_BOXES, a query box of
// a negative size or past the cells, a box near the float range, or any
// record the pool refused) query says so and the caller asks the octree;
// once a record has been refused, the grid answers nothing again.
//
// A value is a touching box when the two closed intervals meet on every
// axis, and then some point of both lies in a cell both reach: a cell's
// index on an axis is floor(coordinate / CELL_SIZE), which never decreases
// with the coordinate, and each box is kept in every cell from its start's
// to its end's (the end as Rect3::intersects computes it, pos + size).
#pragma once

#include <cmath>

#include "physics/scratch_array.h"
#include "types/math/rect3.h"

template <class T>
class BroadPhaseGrid {
public:
	enum {
		MAX_CELLS_PER_BOX = 64, // larger boxes go to the list every query tests
		MAX_LARGE_BOXES = 64, // past this the grid answers nothing
		MAX_CELL = (1 << 20) - 1, // cells from the origin on an axis: an index fits 21 bits of a key
	};
	static constexpr double CELL_SIZE = 2.0; // a power of two: dividing by it is exact

private:
	enum Where {
		WHERE_FREE, // the slot holds no value
		WHERE_NOWHERE, // a box the octree files nowhere
		WHERE_CELLS,
		WHERE_LARGE,
	};
	struct Slot {
		Rect3 box;
		Uint32 stamp; // the query that last took it
		int where;
		T *value;
		int first_entry; // WHERE_CELLS: its entries, through next_of_slot
		int large_index; // WHERE_LARGE: its place in `large`
		int next_free; // WHERE_FREE: the next free slot
		int low[3], high[3]; // WHERE_CELLS: the cells it reaches
	};
	// A slot's place in one cell's list.
	struct Entry {
		Uint64 key; // the cell's
		int cell; // the cell's place in the table, kept when the table grows
		int slot;
		int previous, next; // in the cell's list; -1 at the ends
		int next_of_slot; // the slot's next entry, or the next free entry
	};
	struct Cell {
		Uint64 key; // 0: an unused place of the table
		int head; // the first entry, -1 for none
	};

	ScratchArray<Slot> slots;
	int free_slot = -1;
	ScratchArray<Entry> entries;
	int free_entry = -1;
	ScratchArray<Cell> cells; // open addressing, a power of two long, never more than half used
	int cells_used = 0;
	ScratchArray<int> large; // the slots of WHERE_LARGE
	Uint32 stamp_now = 0;
	bool broken = false; // a record was refused: queries are the octree's
	int live_slots = 0; // slots that hold a value

	// A filed box, by the octree's own rules.
	static bool is_filed(const Rect3 &p_box) {
		Vector3 end = p_box.pos + p_box.size;
		const real_t values[9] = { p_box.pos.x, p_box.pos.y, p_box.pos.z, p_box.size.x, p_box.size.y, p_box.size.z, end.x, end.y, end.z };
		for (real_t value : values) {
			if (!std::isfinite(value))
				return false;
		}
		const Vector3 &size = p_box.size;
		if (!(size.x >= 0) || !(size.y >= 0) || !(size.z >= 0))
			return false;
		return !(size.x == 0 && size.y == 0 && size.z == 0);
	}

	// The cells the box reaches; false when past MAX_CELL.
	static bool cell_range(const Rect3 &p_box, int *r_low, int *r_high) {
		const real_t pos[3] = { p_box.pos.x, p_box.pos.y, p_box.pos.z };
		const real_t size[3] = { p_box.size.x, p_box.size.y, p_box.size.z };
		for (int axis = 0; axis < 3; axis++) {
			real_t end = pos[axis] + size[axis];
			double low = std::floor(double(pos[axis]) / CELL_SIZE);
			double high = std::floor(double(end) / CELL_SIZE);
			if (!(low >= -MAX_CELL && high <= MAX_CELL && low <= high))
				return false;
			r_low[axis] = int(low);
			r_high[axis] = int(high);
		}
		return true;
	}

	static Uint64 key_of(int p_x, int p_y, int p_z) {
		// Each index moved to 1..2^21 - 1, so no key is 0 and none shares
		// another's bits.
		return (Uint64(p_x + MAX_CELL + 1) << 42) | (Uint64(p_y + MAX_CELL + 1) << 21) | Uint64(p_z + MAX_CELL + 1);
	}

	static Uint32 hash(Uint64 p_key) {
		Uint64 mixed = p_key * 0x9E3779B97F4A7C15ull;
		return Uint32(mixed >> 32);
	}

	// The place of the key in the table, or -1.
	int find_cell(Uint64 p_key) const {
		if (cells.size() == 0)
			return -1;
		int mask = cells.size() - 1;
		for (int at = int(hash(p_key)) & mask;; at = (at + 1) & mask) {
			if (cells[at].key == p_key)
				return at;
			if (cells[at].key == 0)
				return -1;
		}
	}

	// The table twice as long (64 places at first), every cell put again.
	bool grow_cells() {
		int old_size = cells.size();
		int new_size = old_size ? old_size * 2 : 64;
		ScratchArray<Cell> old;
		for (int i = 0; i < old_size; i++) {
			if (cells[i].key != 0 && !old.push_back(cells[i]))
				return false;
		}
		cells.clear();
		for (int i = 0; i < new_size; i++) {
			if (!cells.push_back({ 0, -1 }))
				return false;
		}
		int mask = new_size - 1;
		for (int i = 0; i < old.size(); i++) {
			int at = int(hash(old[i].key)) & mask;
			while (cells[at].key != 0)
				at = (at + 1) & mask;
			cells[at] = old[i];
			for (int entry = old[i].head; entry >= 0; entry = entries[entry].next)
				entries[entry].cell = at;
		}
		return true;
	}

	// The place of the key, made when missing; -1 when refused.
	int add_cell(Uint64 p_key) {
		int at = find_cell(p_key);
		if (at >= 0)
			return at;
		if ((cells_used + 1) * 2 > cells.size() && !grow_cells())
			return -1;
		int mask = cells.size() - 1;
		at = int(hash(p_key)) & mask;
		while (cells[at].key != 0)
			at = (at + 1) & mask;
		cells[at] = { p_key, -1 };
		cells_used++;
		return at;
	}

	// Lists the slot in every cell of its range; false when refused.
	bool enter_cells(int p_slot) {
		Slot &slot = slots[p_slot];
		slot.first_entry = -1;
		for (int x = slot.low[0]; x <= slot.high[0]; x++) {
			for (int y = slot.low[1]; y <= slot.high[1]; y++) {
				for (int z = slot.low[2]; z <= slot.high[2]; z++) {
					Uint64 key = key_of(x, y, z);
					int cell = add_cell(key);
					if (cell < 0)
						return false;
					int entry = free_entry;
					if (entry >= 0) {
						free_entry = entries[entry].next_of_slot;
					} else {
						if (!entries.push_back(Entry()))
							return false;
						entry = entries.size() - 1;
					}
					int head = cells[cell].head;
					entries[entry] = { key, cell, p_slot, -1, head, slots[p_slot].first_entry };
					if (head >= 0)
						entries[head].previous = entry;
					cells[cell].head = entry;
					slots[p_slot].first_entry = entry;
				}
			}
		}
		return true;
	}

	void leave_cells(int p_slot) {
		int entry = slots[p_slot].first_entry;
		while (entry >= 0) {
			Entry &e = entries[entry];
			int following = e.next_of_slot;
			if (e.previous >= 0)
				entries[e.previous].next = e.next;
			else
				cells[e.cell].head = e.next;
			if (e.next >= 0)
				entries[e.next].previous = e.previous;
			e.next_of_slot = free_entry;
			free_entry = entry;
			entry = following;
		}
		slots[p_slot].first_entry = -1;
	}

	void leave_large(int p_slot) {
		int index = slots[p_slot].large_index;
		int last = large[large.size() - 1];
		large[index] = last;
		slots[last].large_index = index;
		large.pop_back();
	}

	// Takes the slot out of its cells or the large list. Once broken the
	// tables may be half made and are never read again: nothing is unlinked.
	void take_out(int p_slot) {
		int where = slots[p_slot].where;
		if (broken)
			return;
		if (where == WHERE_CELLS)
			leave_cells(p_slot);
		else if (where == WHERE_LARGE)
			leave_large(p_slot);
	}

	// Takes the slot out of wherever it is, then files it under the box.
	void file(int p_slot, const Rect3 &p_box) {
		take_out(p_slot);
		slots[p_slot].box = p_box;
		slots[p_slot].where = WHERE_NOWHERE;
		if (broken || !is_filed(p_box))
			return;
		int low[3], high[3];
		bool in_cells = cell_range(p_box, low, high);
		if (!in_cells && !(std::fabs(p_box.pos.x) < 1e30f && std::fabs(p_box.pos.y) < 1e30f && std::fabs(p_box.pos.z) < 1e30f &&
								 p_box.size.x < 1e30f && p_box.size.y < 1e30f && p_box.size.z < 1e30f)) {
			// The octree may refuse a box near the float range.
			broken = true;
			return;
		}
		if (in_cells && Sint64(high[0] - low[0] + 1) * (high[1] - low[1] + 1) * (high[2] - low[2] + 1) <= MAX_CELLS_PER_BOX) {
			for (int axis = 0; axis < 3; axis++) {
				slots[p_slot].low[axis] = low[axis];
				slots[p_slot].high[axis] = high[axis];
			}
			slots[p_slot].where = WHERE_CELLS;
			if (!enter_cells(p_slot))
				broken = true;
			return;
		}
		if (!large.push_back(p_slot)) {
			broken = true;
			return;
		}
		slots[p_slot].where = WHERE_LARGE;
		slots[p_slot].large_index = large.size() - 1;
	}

	void take(int p_slot, const Rect3 &p_box, T **r_results, int &r_count) {
		Slot &slot = slots[p_slot];
		if (slot.stamp == stamp_now)
			return;
		slot.stamp = stamp_now;
		if (slot.box.intersects(p_box))
			r_results[r_count++] = slot.value;
	}

public:
	// A slot for the value filed under the box, or -1 when refused.
	int insert(T *p_value, const Rect3 &p_box) {
		int index = free_slot;
		if (index >= 0) {
			free_slot = slots[index].next_free;
		} else {
			if (!slots.push_back(Slot())) {
				broken = true;
				return -1;
			}
			index = slots.size() - 1;
		}
		live_slots++;
		Slot &slot = slots[index];
		slot.value = p_value;
		slot.stamp = stamp_now;
		slot.where = WHERE_NOWHERE;
		slot.first_entry = -1;
		file(index, p_box);
		return index;
	}

	// The slot's value is filed under the new box.
	void move(int p_slot, const Rect3 &p_box) {
		if (p_slot < 0)
			return;
		Slot &slot = slots[p_slot];
		if (slot.where == WHERE_CELLS && !broken && is_filed(p_box)) {
			int low[3], high[3];
			if (cell_range(p_box, low, high) && low[0] == slot.low[0] && low[1] == slot.low[1] && low[2] == slot.low[2] &&
					high[0] == slot.high[0] && high[1] == slot.high[1] && high[2] == slot.high[2]) {
				slot.box = p_box;
				return;
			}
		}
		file(p_slot, p_box);
	}

	void erase(int p_slot) {
		if (p_slot < 0)
			return;
		take_out(p_slot);
		slots[p_slot].where = WHERE_FREE;
		slots[p_slot].value = nullptr;
		slots[p_slot].next_free = free_slot;
		free_slot = p_slot;
		// An empty grid gives its tables back, so a world whose bodies have
		// all gone holds no more memory than a new one. A grid that once
		// refused a record stays the octree's.
		if (--live_slots == 0) {
			slots.release();
			entries.release();
			cells.release();
			large.release();
			free_slot = -1;
			free_entry = -1;
			cells_used = 0;
		}
	}

	// The values whose filed boxes touch the box, each once, up to
	// p_capacity of them (a full array may not hold them all); -1 when the
	// grid cannot answer. p_own_slot: the asking value's slot, whose cells
	// are read without looking them up when the box reaches just those.
	int query(const Rect3 &p_box, T **r_results, int p_capacity, int p_own_slot = -1) {
		if (broken || large.size() > MAX_LARGE_BOXES)
			return -1;
		int low[3], high[3];
		if (!(p_box.size.x >= 0 && p_box.size.y >= 0 && p_box.size.z >= 0) || !cell_range(p_box, low, high))
			return -1;
		if (Sint64(high[0] - low[0] + 1) * (high[1] - low[1] + 1) * (high[2] - low[2] + 1) > MAX_CELLS_PER_BOX)
			return -1;
		if (++stamp_now == 0) {
			// The stamps wrapped: none may look taken by this query.
			for (int i = 0; i < slots.size(); i++)
				slots[i].stamp = 0;
			stamp_now = 1;
		}
		int count = 0;
		for (int i = 0; i < large.size() && count < p_capacity; i++)
			take(large[i], p_box, r_results, count);
		if (p_own_slot >= 0 && slots[p_own_slot].where == WHERE_CELLS) {
			const Slot &own = slots[p_own_slot];
			bool same = true;
			for (int axis = 0; axis < 3; axis++)
				same = same && own.low[axis] == low[axis] && own.high[axis] == high[axis];
			if (same) {
				for (int mine = own.first_entry; mine >= 0; mine = entries[mine].next_of_slot) {
					for (int entry = cells[entries[mine].cell].head; entry >= 0; entry = entries[entry].next) {
						if (count >= p_capacity)
							return count;
						take(entries[entry].slot, p_box, r_results, count);
					}
				}
				return count;
			}
		}
		for (int x = low[0]; x <= high[0]; x++) {
			for (int y = low[1]; y <= high[1]; y++) {
				for (int z = low[2]; z <= high[2]; z++) {
					int cell = find_cell(key_of(x, y, z));
					if (cell < 0)
						continue;
					for (int entry = cells[cell].head; entry >= 0; entry = entries[entry].next) {
						if (count >= p_capacity)
							return count;
						take(entries[entry].slot, p_box, r_results, count);
					}
				}
			}
		}
		return count;
	}

	// Asks the processor for the slot's record.
	void prefetch(int p_slot) const {
		if (p_slot >= 0)
			__builtin_prefetch(&slots[p_slot]);
	}

	BroadPhaseGrid() {}
	BroadPhaseGrid(const BroadPhaseGrid &) = delete;
	BroadPhaseGrid &operator=(const BroadPhaseGrid &) = delete;
};
