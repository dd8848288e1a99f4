// BroadPhaseGrid: the broad phase's second index of filed boxes answers the
// confirming query with the very values the octree gives, or not at all.

#include "tests/physics/physics_test_support.h"

#include <algorithm>
#include <vector>

#include "physics/broad_phase_grid.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"
#include "types/math/octree.h"

namespace {

class BroadPhaseGridTest : public PhysicsTest {};

struct Item {
	int id = 0;
	int slot = -1;
};

// A small deterministic generator: the same boxes in every run.
struct Numbers {
	Uint32 state = 12345;
	real_t next(real_t p_low, real_t p_high) {
		state = state * 1664525u + 1013904223u;
		return p_low + (p_high - p_low) * real_t(state >> 8) / real_t(1 << 24);
	}
};

std::vector<Item *> sorted(Item **p_items, int p_count) {
	std::vector<Item *> items(p_items, p_items + p_count);
	std::sort(items.begin(), items.end());
	return items;
}

// Both indexes hold the same boxes; every query the grid answers gives the
// octree's values.
struct Both {
	Octree<Item> octree{ 1.0, 0.5 };
	BroadPhaseGrid<Item> grid;
	std::vector<Item *> items;
	std::vector<Rect3> boxes;
	int answered = 0;

	void add(const Rect3 &p_box) {
		Item *item = octree.create(p_box);
		item->id = int(items.size());
		item->slot = grid.insert(item, p_box);
		items.push_back(item);
		boxes.push_back(p_box);
	}
	void move(int p_index, const Rect3 &p_box) {
		octree.move(items[p_index], p_box);
		grid.move(items[p_index]->slot, p_box);
		boxes[p_index] = p_box;
	}
	// p_own_slot: the asking item's, whose cells the grid may read directly.
	void expect_same(const Rect3 &p_box, int p_own_slot = -1) {
		enum { CAPACITY = 512 };
		Item *from_grid[CAPACITY];
		Item *from_octree[CAPACITY];
		int grid_count = grid.query(p_box, from_grid, CAPACITY, p_own_slot);
		int octree_count = octree.cull_aabb(p_box, from_octree, CAPACITY);
		if (grid_count < 0)
			return;
		answered++;
		EXPECT_EQ(sorted(from_grid, grid_count), sorted(from_octree, octree_count))
				<< p_box.pos.x << " " << p_box.pos.y << " " << p_box.pos.z << " size " << p_box.size.x << " " << p_box.size.y << " " << p_box.size.z;
	}
	~Both() {
		for (Item *item : items) {
			grid.erase(item->slot);
			octree.erase(item);
		}
	}
};

} // namespace

TEST_F(BroadPhaseGridTest, FindsWhatTheOctreeFinds) {
	Both both;
	Numbers numbers;
	// Boxes of every size around cell borders, a floor, flat boxes, boxes
	// that touch exactly on a cell border, and boxes the octree files
	// nowhere (no size, a negative size).
	for (int i = 0; i < 200; i++) {
		Vector3 at(numbers.next(-20, 20), numbers.next(-4, 4), numbers.next(-20, 20));
		real_t size = i % 10 == 0 ? numbers.next(2, 9) : numbers.next(0.2f, 1.5f);
		both.add(Rect3(at, Vector3(size, numbers.next(0.2f, 1.5f), size)));
	}
	both.add(Rect3(Vector3(-30, -1, -30), Vector3(60, 1, 60)));
	both.add(Rect3(Vector3(2, 0, 2), Vector3(2, 0, 2)));
	both.add(Rect3(Vector3(4, 0, 4), Vector3(2, 2, 2)));
	both.add(Rect3(Vector3(6, 0, 4), Vector3(0, 0, 0)));
	both.add(Rect3(Vector3(6, 0, 4), Vector3(1, -1, 1)));
	both.add(Rect3(Vector3(5000000, 0, 0), Vector3(1, 1, 1)));

	const Rect3 fixed[] = {
		Rect3(Vector3(2, 0, 2), Vector3(2, 2, 2)), // touches the two on the border x = 4
		Rect3(Vector3(-0.5f, -0.5f, -0.5f), Vector3(1, 1, 1)),
		Rect3(Vector3(6, 0, 4), Vector3(0, 0, 0)), // a point
		Rect3(Vector3(4999999, 0, 0), Vector3(2, 2, 2)), // past the cells: the octree's
		Rect3(Vector3(-50, -50, -50), Vector3(100, 100, 100)), // too many cells: the octree's
	};
	for (const Rect3 &box : fixed)
		both.expect_same(box);
	for (int round = 0; round < 2; round++) {
		for (int i = 0; i < 150; i++) {
			Vector3 at(numbers.next(-22, 22), numbers.next(-5, 5), numbers.next(-22, 22));
			both.expect_same(Rect3(at, Vector3(numbers.next(0, 3), numbers.next(0, 3), numbers.next(0, 3))));
		}
		// Each box asks about itself, a little larger, and about a box
		// moved a little: its own cells or others.
		for (size_t i = 0; i < both.items.size(); i++) {
			both.expect_same(both.boxes[i], both.items[i]->slot);
			Rect3 grown = both.boxes[i];
			grown.grow_by(0.01f);
			both.expect_same(grown, both.items[i]->slot);
			Rect3 moved = both.boxes[i];
			moved.pos += Vector3(0.6f, 0, 0);
			both.expect_same(moved, both.items[i]->slot);
		}
		// Every other box moves: a little (mostly within its cells) or far.
		for (size_t i = 0; i < both.items.size(); i += 2) {
			Rect3 box = both.boxes[i];
			if (i % 4)
				box.pos += Vector3(0.01f, 0, 0);
			else
				box.pos = Vector3(numbers.next(-20, 20), numbers.next(-4, 4), numbers.next(-20, 20));
			both.move(int(i), box);
		}
	}
	EXPECT_GT(both.answered, 1000);
}

TEST_F(BroadPhaseGridTest, GivesWayToTheOctreeWhereItCannotAnswer) {
	BroadPhaseGrid<Item> grid;
	Item items[BroadPhaseGrid<Item>::MAX_LARGE_BOXES + 1];
	Item *results[8];
	const Rect3 query(Vector3(), Vector3(1, 1, 1));
	EXPECT_EQ(grid.query(query, results, 8), 0);
	EXPECT_EQ(grid.query(Rect3(Vector3(), Vector3(-1, 1, 1)), results, 8), -1); // a negative size
	EXPECT_EQ(grid.query(Rect3(Vector3(-100, -100, -100), Vector3(200, 1, 1)), results, 8), -1); // too many cells

	// Past as many large boxes as a query may test, the octree answers.
	for (int i = 0; i <= BroadPhaseGrid<Item>::MAX_LARGE_BOXES; i++)
		items[i].slot = grid.insert(&items[i], Rect3(Vector3(-100, 0, real_t(i)), Vector3(200, 1, 1)));
	EXPECT_EQ(grid.query(query, results, 8), -1);
	grid.erase(items[0].slot);
	EXPECT_EQ(grid.query(query, results, 8), 1);
	EXPECT_EQ(results[0], &items[1]);

	// Capacity reached: a full array, which the caller takes to the octree.
	Item near[4];
	for (Item &item : near)
		item.slot = grid.insert(&item, query);
	EXPECT_EQ(grid.query(query, results, 3), 3);
}

namespace {

class BroadPhaseGridRefusedTest : public WithFailingStaticPool<PhysicsTest> {};

} // namespace

TEST_F(BroadPhaseGridRefusedTest, ARefusedRecordLeavesEveryQueryToTheOctree) {
	ReportRecorder recorder; // the pool's refusals
	// Every allocation refused, or only growing a block (which leaves the
	// cell table half made).
	for (bool every : { true, false }) {
		SCOPED_TRACE(every ? "every allocation" : "growing a block");
		BroadPhaseGrid<Item> grid;
		std::vector<Item> items(300);
		Item *results[8];
		const Rect3 query(Vector3(0.1f, 0.1f, 0.1f), Vector3(0.5f, 0.5f, 0.5f));
		for (int i = 0; i < 4; i++)
			items[i].slot = grid.insert(&items[i], Rect3(Vector3(real_t(i) * 0.2f, 0, 0), Vector3(1, 1, 1)));
		EXPECT_EQ(grid.query(query, results, 8), 4);

		// Boxes far apart need cells, entries and slots past the first
		// blocks, which the pool now refuses.
		failing->fail_from = every ? failing->allocations : -1;
		failing->fail_realloc = true;
		for (int i = 4; i < 300; i++)
			items[i].slot = grid.insert(&items[i], Rect3(Vector3(real_t(i) * 5, 0, real_t(i % 7) * 5), Vector3(1, 1, 1)));
		EXPECT_EQ(grid.query(query, results, 8), -1);
		// Moving and erasing go on without reading the half-made tables.
		for (int i = 0; i < 300; i += 3)
			grid.move(items[i].slot, Rect3(Vector3(real_t(i), 1, 1), Vector3(1, 1, 1)));
		for (Item &item : items)
			grid.erase(item.slot);
		EXPECT_EQ(grid.query(query, results, 8), -1);
		failing->fail_from = -1;
		failing->fail_realloc = false;
	}
}
