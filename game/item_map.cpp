/*
 * Packs positions into integer keys and caches their sorted list, which set() and erase() mark
 * stale and get_keys() rebuilds.
 */
#include "game/item_map.h"

#include <algorithm>

namespace Corvelle {

ItemMapPosition ItemMap::make_key(int p_floor, int p_col, int p_row) {
	// Floor 2, column 3, row 1 gives 2 + 768 + 65536 = 66306; a -1 would wrap to 255.
	return (Uint32(p_floor) & 0xff) | (Uint32(p_col) & 0xff) << 8 | (Uint32(p_row) & 0xff) << 16;
}

void ItemMap::get_location(ItemMapPosition p_key, int &r_floor, int &r_col, int &r_row) {
	r_floor = int(p_key & 0xff);
	r_col = int((p_key >> 8) & 0xff);
	r_row = int((p_key >> 16) & 0xff);
}

void ItemMap::set(ItemMapPosition p_key, const Item &p_item) {
	// Replacing an item leaves the key set alone, so the sorted order stays valid.
	if (!items.has(p_key))
		order_valid = false;
	items.set(p_key, p_item);
}

void ItemMap::erase(ItemMapPosition p_key) {
	if (items.erase(p_key))
		order_valid = false;
}

void ItemMap::clear() {
	items.clear();
	order.resize(0);
	order_valid = true;
}

Vector<ItemMapPosition> ItemMap::get_keys() const {
	if (!order_valid) {
		// On failure order_valid stays false, so the next call tries again.
		if (order.resize(items.size()) != OK)
			return Vector<ItemMapPosition>(); // reported by the vector
		int n = 0;
		for (const ItemMapPosition *key = items.next(nullptr); key; key = items.next(key))
			order[n++] = *key;
		if (n > 0) {
			ItemMapPosition *keys = &order[0];
			std::sort(keys, keys + n);
		}
		order_valid = true;
	}
	return order;
}

} // namespace Corvelle
