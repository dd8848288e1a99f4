/*
 * Checks how an item map packs positions into keys and in which order it hands them back. Keys are
 * made and split by static functions; entries go in under a key, in any order, and get_keys lists
 * them in ascending order. The items carry no scene, just points that tell them apart.
 */
#include "game/item_map.h"

#include <algorithm>
#include <random>
#include <vector>

#include "tests/support/pool_fixture.h"

using namespace Corvelle;

namespace {

class ItemMapTest : public PoolTest {};

std::vector<Uint32> keys_of(const ItemMap &p_map) {
	Vector<ItemMapPosition> keys = p_map.get_keys();
	return std::vector<Uint32>(keys.ptr(), keys.ptr() + keys.size());
}

Item item(int p_points) {
	Item i;
	i.points = p_points;
	return i;
}

} // namespace

TEST_F(ItemMapTest, KeysPackFloorColumnAndRowIntoTheirLowBytes) {
	struct Case {
		int floor, col, row;
		Uint32 key;
		int back_floor, back_col, back_row;
	};
	// Floor is the lowest byte, column the next, row the third: 1 + 2 * 256 + 3 * 65536 = 197121.
	const Case cases[] = {
		{ 1, 2, 3, 197121u, 1, 2, 3 },
		{ 0, 0, 0, 0u, 0, 0, 0 },
		{ 255, 255, 255, 0xffffffu, 255, 255, 255 },
		{ 256, 1, 0, 0x100u, 0, 1, 0 }, // only the low 8 bits of each
		{ -1, 0, 0, 0xffu, 255, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		EXPECT_EQ(ItemMap::make_key(c.floor, c.col, c.row), c.key);
		// No location unpacks to -9, so an output left unwritten shows.
		int floor = -9, col = -9, row = -9;
		ItemMap::get_location(c.key, floor, col, row);
		EXPECT_EQ(floor, c.back_floor);
		EXPECT_EQ(col, c.back_col);
		EXPECT_EQ(row, c.back_row);
	}
}

TEST_F(ItemMapTest, WalksRunByRowThenColumnThenFloor) {
	ItemMap map;
	map.set(ItemMap::make_key(9, 0, 1), item(1));
	map.set(ItemMap::make_key(0, 0, 1), item(2));
	map.set(ItemMap::make_key(200, 0, 0), item(3));
	map.set(ItemMap::make_key(0, 3, 0), item(4));
	std::vector<int> points;
	for (Uint32 key : keys_of(map))
		points.push_back(map.find(key)->points);
	// In ascending order the keys are 200, 768, 65536 and 65545: floor 200 in row 0 comes before
	// floor 0 in row 1.
	EXPECT_EQ(points, (std::vector<int>{ 3, 4, 2, 1 }));

	map.set(ItemMap::make_key(0, 3, 0), item(40)); // replaces
	EXPECT_EQ(map.size(), 4);
	EXPECT_EQ(map.find(ItemMap::make_key(0, 3, 0))->points, 40);
	map.erase(ItemMap::make_key(200, 0, 0));
	map.erase(ItemMap::make_key(7, 7, 7)); // none there
	EXPECT_EQ(keys_of(map), (std::vector<Uint32>{ ItemMap::make_key(0, 3, 0), ItemMap::make_key(0, 0, 1), ItemMap::make_key(9, 0, 1) }));
	EXPECT_EQ(map.find(ItemMap::make_key(200, 0, 0)), nullptr);
	map.clear();
	EXPECT_EQ(map.size(), 0);
	EXPECT_TRUE(keys_of(map).empty());
}

TEST_F(ItemMapTest, ManyPositionsInAnyOrderComeBackSorted) {
	std::vector<Uint32> keys;
	for (int row = 0; row < 40; row++)
		for (int col = 0; col < 40; col++)
			keys.push_back(ItemMap::make_key(col % 7, col, row));
	std::vector<Uint32> shuffled = keys;
	// A fixed seed repeats the same shuffle with the same standard library, so a failure can be
	// run again.
	std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(51));
	ItemMap map;
	for (Uint32 key : shuffled)
		map.set(key, item(int(key & 0xff)));
	std::sort(keys.begin(), keys.end());
	EXPECT_EQ(keys_of(map), keys);
	// Every other one goes; the rest stay in order.
	std::vector<Uint32> kept;
	for (size_t i = 0; i < keys.size(); i++) {
		if (i % 2)
			map.erase(keys[i]);
		else
			kept.push_back(keys[i]);
	}
	EXPECT_EQ(keys_of(map), kept);
}
