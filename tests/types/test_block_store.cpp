#include <gtest/gtest.h>

#include <vector>

#include "tests/support/pool_fixture.h"
#include "types/block_store.h"

namespace {

// Counts constructions and destructions, and is as large as an octree cell.
struct StoredBlock {
	static int alive;
	Sint64 value;
	char padding[120];
	explicit StoredBlock(int p_value = 0) :
			value(p_value) { alive++; }
	~StoredBlock() { alive--; }
};
int StoredBlock::alive = 0;
static_assert(sizeof(StoredBlock) == 128, "blocks of the store follow one another without a gap");

typedef BlockStore<StoredBlock, 4> Store;

class BlockStoreTest : public FailingPoolTest {};

// A slab's blocks are handed out in address order, one pool block per slab;
// a destroyed object's block is the next one made; the last object to go
// gives every slab back.
TEST_F(BlockStoreTest, SlabsHoldObjectsInOrderAndGoBackWhenTheLastObjectGoes) {
	const int empty = blocks();
	Store store("test slab");
	std::vector<StoredBlock *> made;
	for (int i = 0; i < 9; i++) {
		made.push_back(store.make(i));
		ASSERT_NE(made.back(), nullptr);
		EXPECT_EQ(made.back()->value, i);
	}
	EXPECT_EQ(StoredBlock::alive, 9);
	EXPECT_EQ(store.get_live_count(), 9);
	EXPECT_EQ(blocks() - empty, 3); // 4 + 4 + 1
	for (int i = 1; i < 4; i++)
		EXPECT_EQ(made[i], made[i - 1] + 1);

	StoredBlock *gone = made[5];
	store.destroy(gone);
	EXPECT_EQ(StoredBlock::alive, 8);
	StoredBlock *again = store.make(50);
	EXPECT_EQ(again, gone);
	EXPECT_EQ(again->value, 50);
	EXPECT_EQ(blocks() - empty, 3);

	for (StoredBlock *object : made)
		store.destroy(object);
	EXPECT_EQ(StoredBlock::alive, 0);
	EXPECT_EQ(store.get_live_count(), 0);
	EXPECT_EQ(blocks(), empty);

	// An emptied store starts again with a fresh slab.
	StoredBlock *next = store.make(7);
	ASSERT_NE(next, nullptr);
	EXPECT_EQ(blocks() - empty, 1);
	store.destroy(next);
	EXPECT_EQ(blocks(), empty);
}

// Slabs that start small hold twice as many blocks each time, up to their
// limit; an emptied store starts again from the smallest.
TEST_F(BlockStoreTest, GrowingSlabsDoubleUpToTheirLimit) {
	const size_t asked = pool->sizes.size();
	BlockStore<StoredBlock, 8, 2> store("test slab");
	std::vector<StoredBlock *> made;
	for (int i = 0; i < 22; i++) {
		made.push_back(store.make(i));
		ASSERT_NE(made.back(), nullptr);
	}
	// 2 + 4 + 8 + 8 blocks: each slab's size is its blocks and a header.
	std::vector<int> slab_sizes(pool->sizes.begin() + long(asked), pool->sizes.end());
	ASSERT_EQ(slab_sizes.size(), 4u);
	const int header = slab_sizes[0] - 2 * int(sizeof(StoredBlock));
	EXPECT_GE(header, int(sizeof(void *)));
	EXPECT_EQ(slab_sizes, (std::vector<int>{ header + 256, header + 512, header + 1024, header + 1024 }));
	// Within a slab, blocks follow one another.
	for (int i : { 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21 })
		EXPECT_EQ(made[size_t(i)], made[size_t(i - 1)] + 1) << i;
	EXPECT_EQ(made[1], made[0] + 1);
	for (StoredBlock *object : made)
		store.destroy(object);
	EXPECT_EQ(StoredBlock::alive, 0);

	StoredBlock *again = store.make(1);
	ASSERT_NE(again, nullptr);
	EXPECT_EQ(pool->sizes.back(), header + 256);
	store.destroy(again);
}

// A slab the pool refuses is a refused object: null, no constructor run, and
// the store still works once the pool gives again. Destroying the store gives
// back the slabs of objects left in it (whose destructors the owner ran).
TEST_F(BlockStoreTest, ARefusedSlabRefusesTheObject) {
	const int empty = blocks();
	{
		Store store("test slab");
		pool->fail_from = pool->allocations;
		EXPECT_EQ(store.make(1), nullptr);
		EXPECT_EQ(StoredBlock::alive, 0);
		EXPECT_EQ(store.get_live_count(), 0);
		pool->fail_from = -1;
		StoredBlock *object = store.make(2);
		ASSERT_NE(object, nullptr);
		// Blocks left in a slab need no pool block of their own.
		pool->fail_from = pool->allocations;
		StoredBlock *second = store.make(3);
		pool->fail_from = -1;
		ASSERT_NE(second, nullptr);
		EXPECT_EQ(second, object + 1);
		object->~StoredBlock();
		second->~StoredBlock();
	}
	EXPECT_EQ(blocks(), empty);
}

} // namespace
