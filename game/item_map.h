// The items of a map by position. A position (floor, column, row, each
// 0 to 255) is one unsigned 32-bit key,
//   floor | column << 8 | row << 16,
// and the items are walked in ascending key order: by row, then column,
// then floor.
//
// Lookups go through a hash table; the key order is a sorted array made on
// demand after a change. So placing n items costs O(n) whatever order their
// positions come in (map files and scripts choose it), and a walk costs at
// most one sort.
#pragma once

#include "types/iapi/iapi.h"
#include "types/table.h"
#include "types/vector.h"

namespace Corvelle {

class MapItemScene;

// One placed item.
struct Item {
	int orientation = 0; // quarter turns about the vertical axis
	IRef<MapItemScene> node; // the item's scene
	IRef<IAPI> content_pack; // the pack the item comes from
	int points = 0; // what the item costs
};

typedef Uint32 ItemMapPosition;

class ItemMap {
	Table<ItemMapPosition, Item> items;
	mutable Vector<ItemMapPosition> order; // the keys sorted, while order_valid
	mutable bool order_valid = true;

public:
	// The key of a position: the low 8 bits of each number.
	static ItemMapPosition make_key(int p_floor, int p_col, int p_row);
	// Whether a key holds the position: each of the three in 0..255. Any
	// other would share the key of a position inside that range.
	static bool is_key_position(int p_floor, int p_col, int p_row) {
		return Uint32(p_floor) <= 0xff && Uint32(p_col) <= 0xff && Uint32(p_row) <= 0xff;
	}
	static void get_location(ItemMapPosition p_key, int &r_floor, int &r_col, int &r_row);

	int size() const { return items.size(); }
	bool has(ItemMapPosition p_key) const { return items.has(p_key); }
	// Null when no item stands there.
	const Item *find(ItemMapPosition p_key) const { return items.getptr(p_key); }
	// Places p_item at the key, replacing what stood there.
	void set(ItemMapPosition p_key, const Item &p_item);
	void erase(ItemMapPosition p_key);
	void clear();

	// The keys in ascending order. A copy: what a walk over it does to the
	// map leaves it as it is, so a walk looks each key up again.
	Vector<ItemMapPosition> get_keys() const;
};

} // namespace Corvelle
