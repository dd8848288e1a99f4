#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/types/math/math_expect.h"
#include "types/math/octree.h"

namespace {

typedef Octree<int> Tree;
typedef Tree::Octant Octant;

const int CAPACITY = 256;

class OctreeTest : public FailingPoolTest {
public:
	Tree *tree = nullptr;

	void SetUp() override {
		FailingPoolTest::SetUp();
		tree = pool_new(Tree(1.0, 0.5));
	}
	void TearDown() override {
		if (tree)
			pool_delete(tree);
		// move() times itself; the area lives in the metrics' static tables.
		PerformanceMetrics::reset_for_tests();
		EXPECT_EQ(blocks(), 0);
		FailingPoolTest::TearDown();
	}

	int block_count() const { return blocks(); }

	// The values the query gives, in its order.
	std::vector<int *> aabb(const Rect3 &p_box, int p_capacity = CAPACITY) {
		std::vector<int *> results(CAPACITY + 1, nullptr);
		int count = tree->cull_aabb(p_box, results.data(), p_capacity);
		results.resize(count);
		return results;
	}
	std::vector<int *> everything() {
		std::vector<int *> results(CAPACITY, nullptr);
		int count = tree->cull_convex(nullptr, 0, results.data(), CAPACITY); // no plane refuses anything
		results.resize(count);
		return results;
	}
};

Rect3 box(real_t p_x, real_t p_y, real_t p_z, real_t p_size) {
	return Rect3(Vector3(p_x, p_y, p_z), Vector3(p_size, p_size, p_size));
}

void collect(const Octant *p_octant, std::vector<const Octant *> &r_all) {
	r_all.push_back(p_octant);
	for (const Octant *child : p_octant->children) {
		if (child)
			collect(child, r_all);
	}
}

std::vector<const Octant *> octants(const Tree &p_tree) {
	std::vector<const Octant *> all;
	if (p_tree.get_root())
		collect(p_tree.get_root(), all);
	return all;
}

// The cells whose lists hold the value.
std::vector<const Octant *> cells_of(const Tree &p_tree, const int *p_value) {
	std::vector<const Octant *> cells;
	for (const Octant *octant : octants(p_tree)) {
		for (auto *node = octant->elements.begin(); node; node = node->next()) {
			if (&node->get()->value == p_value)
				cells.push_back(octant);
		}
	}
	return cells;
}

// What must hold between operations: every cell is a cube placed where its
// parent's index says and holds something; every listing has its owner record
// and every owner record its listing; an element whose box is degenerate is
// nowhere.
void expect_consistent(const Tree &p_tree, const std::vector<int *> &p_values) {
	int listings = 0;
	for (const Octant *octant : octants(p_tree)) {
		EXPECT_FALSE(octant->is_unused()) << describe(octant->aabb);
		EXPECT_EQ(octant->aabb.size.x, octant->aabb.size.y);
		EXPECT_EQ(octant->aabb.size.x, octant->aabb.size.z);
		for (int i = 0; i < 8; i++) {
			const Octant *child = octant->children[i];
			if (!child)
				continue;
			EXPECT_EQ(child->parent, octant);
			Vector3 offset((i & 1) ? 1 : 0, (i & 2) ? 1 : 0, (i & 4) ? 1 : 0);
			EXPECT_TRUE(child->aabb.pos == octant->aabb.pos + offset * octant->aabb.size * 0.5) << i;
			EXPECT_TRUE(child->aabb.size == octant->aabb.size * 0.5);
		}
		for (auto *node = octant->elements.begin(); node; node = node->next()) {
			listings++;
			bool owned = false;
			for (auto *owner = node->get()->owners.begin(); owner; owner = owner->next())
				owned = owned || (owner->get().octant == octant && owner->get().position == node);
			EXPECT_TRUE(owned) << describe(octant->aabb);
		}
	}
	if (p_tree.get_root()) {
		EXPECT_EQ(p_tree.get_root()->parent, nullptr);
	}
	int owners = 0;
	for (int *value : p_values) {
		const Tree::Element *element = reinterpret_cast<const Tree::Element *>(value);
		owners += element->owners.size();
		const Vector3 &size = element->aabb.size;
		if (size.x < 0 || size.y < 0 || size.z < 0 || (size.x == 0 && size.y == 0 && size.z == 0)) {
			EXPECT_EQ(element->owners.size(), 0);
		}
	}
	EXPECT_EQ(owners, listings);
}

bool contains(const std::vector<int *> &p_results, int *p_value) {
	return std::count(p_results.begin(), p_results.end(), p_value) == 1;
}

TEST_F(OctreeTest, TheRootGrowsAroundTheOriginUntilItHoldsTheBox) {
	struct Case {
		Rect3 box;
		Rect3 root;
	};
	const Case cases[] = {
		{ box(0.25f, 0.25f, 0.25f, 0.5f), box(0, 0, 0, 1) }, // the unit cube holds it
		// (0, 1), (-1, 2), (-1, 4), (-5, 8), (-5, 16)
		{ box(10, 10, 10, 1), box(-5, -5, -5, 16) },
		// ... then (-21, 32)
		{ box(-20, -20, -20, 1), box(-21, -21, -21, 32) },
		// Only x chooses the direction: y and z follow.
		{ Rect3(Vector3(10, -20, 0), Vector3(1, 1, 1)), box(-21, -21, -21, 32) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(describe(c.box));
		int *value = tree->create(c.box);
		ASSERT_NE(tree->get_root(), nullptr);
		EXPECT_TRUE(tree->get_root()->aabb == c.root) << describe(tree->get_root()->aabb);
		expect_consistent(*tree, { value });
		tree->erase(value);
		EXPECT_EQ(tree->get_root(), nullptr);
	}
}

TEST_F(OctreeTest, ABoxOutsideTheRootGrowsItAndKeepsTheOldCells) {
	int *inner = tree->create(box(0.25f, 0.25f, 0.25f, 0.5f));
	const Octant *old_root = tree->get_root();
	int *outer = tree->create(box(-20, -20, -20, 1));
	EXPECT_TRUE(tree->get_root()->aabb == box(-21, -21, -21, 32));
	// The unit cube went up through (-1, 2) as child 7, then as child 0 ...
	const Octant *up = old_root;
	std::vector<int> indices;
	while (up->parent) {
		for (int i = 0; i < 8; i++) {
			if (up->parent->children[i] == up)
				indices.push_back(i);
		}
		up = up->parent;
	}
	EXPECT_EQ(indices, (std::vector<int>{ 7, 0, 7, 0, 7 }));
	EXPECT_TRUE(contains(aabb(box(0.5f, 0.5f, 0.5f, 0.1f)), inner));
	EXPECT_EQ(aabb(box(0.5f, 0.5f, 0.5f, 0.1f)).size(), 1u);
	expect_consistent(*tree, { inner, outer });
	tree->erase(inner);
	tree->erase(outer);
}

TEST_F(OctreeTest, ABoxDescendsIntoEveryCellItTouchesDownToItsSize) {
	struct Case {
		const char *name;
		Rect3 box;
		size_t cells;
		real_t cell_size;
	};
	const Case cases[] = {
		// An extent of exactly half the cell's descends: the box touches the
		// middle of the unit root, so it sits in all eight halves.
		{ "at the middle", box(0.25f, 0.25f, 0.25f, 0.5f), 8, 0.5f },
		// Faces on cell boundaries: the eight unit cells around the corner.
		{ "on boundaries", box(10, 10, 10, 1), 8, 1 },
		{ "inside one cell", box(0.05f, 0.05f, 0.05f, 0.15f), 1, 0.25f },
		{ "larger than half the root", box(0.1f, 0.1f, 0.1f, 0.6f), 1, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		int *value = tree->create(c.box);
		std::vector<const Octant *> cells = cells_of(*tree, value);
		EXPECT_EQ(cells.size(), c.cells);
		for (const Octant *cell : cells) {
			EXPECT_EQ(cell->aabb.size.x, c.cell_size);
			EXPECT_TRUE(cell->aabb.intersects(c.box));
		}
		// Touching the box anywhere reports it once.
		EXPECT_EQ(aabb(c.box), (std::vector<int *>{ value }));
		EXPECT_EQ(aabb(Rect3(c.box.pos + c.box.size, Vector3(1, 1, 1))), (std::vector<int *>{ value }));
		expect_consistent(*tree, { value });
		tree->erase(value);
	}
}

TEST_F(OctreeTest, ResultsComeDepthFirstWithACellsOwnElementsFirst) {
	// In the unit root: `small` sits in eight quarter cells of child 0, the
	// first of them child 0 of child 0; `large` in the root itself; `other`
	// below child 7; `deep` below that first quarter cell.
	int *small = tree->create(box(0.1f, 0.1f, 0.1f, 0.2f));
	int *large = tree->create(box(0.1f, 0.1f, 0.1f, 0.6f));
	int *other = tree->create(box(0.6f, 0.6f, 0.6f, 0.2f));
	int *deep = tree->create(box(0.05f, 0.05f, 0.05f, 0.1f));
	EXPECT_EQ(everything(), (std::vector<int *>{ large, small, deep, other }));
	tree->erase(small);
	tree->erase(large);
	tree->erase(other);
	tree->erase(deep);
}

TEST_F(OctreeTest, AMoveWithinItsCellsPutsTheElementLastInEach) {
	// `a` and `b` share the eight quarter cells of child 0; `c` is in child 7.
	// Moving `a` inside its cells, or to the box it has, lists it after `b`
	// as leaving and entering again does; a move into other cells as well
	// files it there too.
	int *a = tree->create(box(0.1f, 0.1f, 0.1f, 0.2f));
	int *b = tree->create(box(0.15f, 0.15f, 0.15f, 0.2f));
	int *c = tree->create(box(0.6f, 0.6f, 0.6f, 0.2f));
	EXPECT_EQ(everything(), (std::vector<int *>{ a, b, c }));

	tree->move(a, box(0.11f, 0.1f, 0.1f, 0.2f));
	EXPECT_EQ(everything(), (std::vector<int *>{ b, a, c }));
	tree->move(b, box(0.15f, 0.15f, 0.15f, 0.2f));
	EXPECT_EQ(everything(), (std::vector<int *>{ a, b, c }));
	EXPECT_EQ(aabb(box(0.2f, 0.2f, 0.2f, 0.01f)), (std::vector<int *>{ a, b }));
	expect_consistent(*tree, { a, b, c });

	// Into child 7 as well, which lists a itself, before the cells below it
	// that hold c.
	tree->move(a, box(0.3f, 0.3f, 0.3f, 0.3f));
	EXPECT_EQ(aabb(box(0.58f, 0.58f, 0.58f, 0.04f)), (std::vector<int *>{ a, c }));
	tree->move(a, box(0.31f, 0.3f, 0.3f, 0.3f));
	expect_consistent(*tree, { a, b, c });
	tree->erase(a);
	tree->erase(b);
	tree->erase(c);
}

TEST_F(OctreeTest, Lifecycle) {
	struct Case {
		const char *name;
		std::function<void(OctreeTest &, Tree &)> run;
	};
	const Case cases[] = {
		{ "the zero box is never reported until a move gives it a size",
				[](OctreeTest &t, Tree &tree) {
					int *anchor = tree.create(box(0, 0, 0, 1));
					int *hidden = tree.create(Rect3());
					EXPECT_EQ(t.everything(), (std::vector<int *>{ anchor }));
					EXPECT_EQ(t.aabb(box(-1, -1, -1, 2)), (std::vector<int *>{ anchor }));
					tree.move(hidden, box(0.5f, 0.5f, 0.5f, 0.2f));
					EXPECT_TRUE(contains(t.everything(), hidden));
					// Hiding again takes it out of every cell.
					tree.move(hidden, Rect3(Vector3(1, 1, 1), Vector3()));
					EXPECT_TRUE(cells_of(tree, hidden).empty());
					EXPECT_EQ(t.everything(), (std::vector<int *>{ anchor }));
					expect_consistent(tree, { anchor, hidden });
					tree.erase(hidden);
					tree.erase(anchor);
				} },
		{ "erasing the last element frees every cell; the next starts from the unit cube",
				[](OctreeTest &t, Tree &tree) {
					int *a = tree.create(box(-20, -20, -20, 1));
					int *b = tree.create(box(3, 3, 3, 0.1f));
					tree.erase(a);
					EXPECT_FALSE(octants(tree).empty());
					tree.erase(b);
					EXPECT_EQ(tree.get_root(), nullptr);
					EXPECT_EQ(t.block_count(), 1); // the tree itself
					int *c = tree.create(box(0.25f, 0.25f, 0.25f, 0.5f));
					EXPECT_TRUE(tree.get_root()->aabb == box(0, 0, 0, 1));
					tree.erase(c);
				} },
		{ "a query with more matches than its capacity gives exactly the capacity",
				[](OctreeTest &t, Tree &tree) {
					std::vector<int *> values;
					for (int i = 0; i < 200; i++)
						values.push_back(tree.create(box(real_t(i % 10), real_t(i / 10 % 10), real_t(i / 100), 0.5f)));
					std::vector<int *> found = t.aabb(box(-1, -1, -1, 20), 128);
					EXPECT_EQ(found.size(), 128u);
					EXPECT_EQ(std::set<int *>(found.begin(), found.end()).size(), 128u);
					EXPECT_EQ(t.aabb(box(-1, -1, -1, 20)).size(), 200u);
					EXPECT_EQ(t.aabb(box(-1, -1, -1, 20), 0).size(), 0u);
					expect_consistent(tree, values);
					for (int *value : values)
						tree.erase(value);
				} },
		{ "a query on an empty tree gives nothing and leaves the pass alone",
				[](OctreeTest &t, Tree &tree) {
					int *results[4];
					Plane plane(Vector3(0, 1, 0), 0);
					Uint32 pass = tree.get_pass();
					EXPECT_EQ(tree.cull_aabb(box(0, 0, 0, 1), results, 4), 0);
					EXPECT_EQ(tree.cull_segment(Vector3(), Vector3(1, 1, 1), results, 4), 0);
					EXPECT_EQ(tree.cull_convex(&plane, 1, results, 4), 0);
					EXPECT_EQ(tree.get_pass(), pass);
					int *a = tree.create(box(0, 0, 0, 1));
					EXPECT_EQ(tree.cull_aabb(box(0, 0, 0, 1), results, 4), 1);
					EXPECT_EQ(tree.get_pass(), pass + 1);
					tree.erase(a);
				} },
		{ "planes keep a box that touches them and drop one wholly over one",
				[](OctreeTest &t, Tree &tree) {
					int *touching = tree.create(box(0, -1, 0, 1)); // top face on y = 0
					int *over = tree.create(box(0, 0.5f, 0, 1)); // wholly above y = 0
					int *straddling = tree.create(box(0, -0.5f, 0, 1));
					const Plane planes[2] = { Plane(Vector3(0, 1, 0), 0), Plane(Vector3(1, 0, 0), 5) };
					int *results[8];
					int count = tree.cull_convex(planes, 2, results, 8);
					std::vector<int *> found(results, results + count);
					EXPECT_EQ(std::set<int *>(found.begin(), found.end()), (std::set<int *>{ touching, straddling }));
					ConvexGroup group;
					group.push_back(planes[0]);
					count = tree.cull_convex(group, results, 8);
					EXPECT_EQ(count, 2);
					group.clear();
					tree.erase(touching);
					tree.erase(over);
					tree.erase(straddling);
				} },
		{ "a box flat on one or two axes (a floor, a wall, a line) is found by every query that touches it",
				[](OctreeTest &t, Tree &tree) {
					int *floor = tree.create(Rect3(Vector3(-2, 0, -2), Vector3(4, 0, 4)));
					int *wall = tree.create(Rect3(Vector3(3, 0, -1), Vector3(0, 2, 2)));
					int *line = tree.create(Rect3(Vector3(-1, 1, 5), Vector3(0, 0, 3)));
					int *negative = tree.create(Rect3(Vector3(0, 0, 0), Vector3(1, -1, 1)));
					EXPECT_FALSE(cells_of(tree, floor).empty());
					EXPECT_TRUE(cells_of(tree, negative).empty());
					EXPECT_EQ(t.aabb(box(-1, -0.5f, -1, 1)), (std::vector<int *>{ floor }));
					EXPECT_EQ(t.aabb(box(2.5f, 0.5f, -0.5f, 1)), (std::vector<int *>{ wall }));
					EXPECT_EQ(t.aabb(box(-1.5f, 0.5f, 5.5f, 1)), (std::vector<int *>{ line }));
					int *results[8];
					// A segment falling through the floor finds it.
					int count = tree.cull_segment(Vector3(0.5f, 3, 0.5f), Vector3(0.5f, -3, 0.5f), results, 8);
					EXPECT_EQ(std::vector<int *>(results, results + count), (std::vector<int *>{ floor }));
					// A camera's planes around the floor keep it.
					const Plane planes[2] = { Plane(Vector3(0, 1, 0), 1), Plane(Vector3(0, -1, 0), 1) };
					count = tree.cull_convex(planes, 2, results, 8);
					EXPECT_TRUE(contains(std::vector<int *>(results, results + count), floor));
					expect_consistent(tree, { floor, wall, line, negative });
					tree.erase(floor);
					tree.erase(wall);
					tree.erase(line);
					tree.erase(negative);
				} },
		{ "a segment reports the boxes it crosses once, along cell faces too",
				[](OctreeTest &t, Tree &tree) {
					int *crossed = tree.create(box(0.25f, 0.25f, 0.25f, 0.5f)); // in eight cells
					int *beside = tree.create(box(3, 3, 3, 0.5f));
					int *results[8];
					// Through the box's middle, which is where its eight cells meet.
					int count = tree.cull_segment(Vector3(-1, 0.5f, 0.5f), Vector3(2, 0.5f, 0.5f), results, 8);
					EXPECT_EQ(std::vector<int *>(results, results + count), (std::vector<int *>{ crossed }));
					count = tree.cull_segment(Vector3(0.3f, 0.3f, 0.3f), Vector3(0.4f, 0.4f, 0.4f), results, 8);
					EXPECT_EQ(std::vector<int *>(results, results + count), (std::vector<int *>{ crossed }));
					EXPECT_EQ(tree.cull_segment(Vector3(-1, 2, 2), Vector3(2, 2, 2), results, 8), 0);
					// Lying in the box's own face misses it, as a box's segment test says.
					EXPECT_EQ(tree.cull_segment(Vector3(-1, 0.75f, 0.5f), Vector3(2, 0.75f, 0.5f), results, 8), 0);
					tree.erase(crossed);
					tree.erase(beside);
				} },
		{ "move times the area octree_move in section 0",
				[](OctreeTest &t, Tree &tree) {
					int *a = tree.create(box(0, 0, 0, 1));
					List<String> areas;
					PerformanceMetrics::get_area_list(0, areas);
					EXPECT_EQ(areas.size(), 0); // create is not timed
					tree.move(a, box(1, 1, 1, 1));
					PerformanceMetrics::get_area_list(0, areas);
					ASSERT_EQ(areas.size(), 1);
					EXPECT_TRUE(areas[0] == "octree_move");
					tree.erase(a);
				} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		c.run(*this, *tree);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>());
		EXPECT_EQ(tree->get_root(), nullptr);
		PerformanceMetrics::reset_for_tests();
		EXPECT_EQ(blocks(), 1);
	}
}

TEST_F(OctreeTest, AMovePrunesEveryCellItLeaves) {
	int *anchor = tree->create(box(-20, -20, -20, 1)); // root (-21, 32): cell boundaries on odd numbers
	size_t cells_alone = octants(*tree).size();
	// A unit box on unit boundaries touches three cells per axis: 27, more
	// than a move remembers without its list.
	int *wide = tree->create(box(-10, -10, -10, 1));
	EXPECT_EQ(cells_of(*tree, wide).size(), 27u);
	tree->move(wide, box(5.1f, 5.1f, 5.1f, 0.3f));
	EXPECT_EQ(cells_of(*tree, wide).size(), 1u);
	expect_consistent(*tree, { anchor, wide });
	tree->move(wide, Rect3());
	EXPECT_EQ(octants(*tree).size(), cells_alone);
	// Back where it was: the same cells again.
	tree->move(wide, box(-10, -10, -10, 1));
	EXPECT_EQ(cells_of(*tree, wide).size(), 27u);
	tree->move(wide, box(-10, -10, -10, 1));
	EXPECT_EQ(cells_of(*tree, wide).size(), 27u);
	expect_consistent(*tree, { anchor, wide });
	tree->erase(wide);
	EXPECT_EQ(octants(*tree).size(), cells_alone);
	tree->erase(anchor);
}

// The cells a fresh filing of the box would choose in the tree as it stands,
// or false when it would have to make one.
bool filing_cells(const Octant *p_octant, const Rect3 &p_box, std::set<const Octant *> &r_cells) {
	const Rect3 &cell = p_octant->aabb;
	Vector3 middle = cell.pos + cell.size * 0.5;
	Vector3 end = cell.pos + cell.size;
	bool can_split = middle.x > cell.pos.x && middle.x < end.x && middle.y > cell.pos.y && middle.y < end.y && middle.z > cell.pos.z && middle.z < end.z;
	if (p_box.get_longest_axis_size() > 0.5f * cell.get_longest_axis_size() || !can_split) {
		r_cells.insert(p_octant);
		return true;
	}
	for (int i = 0; i < 8; i++) {
		const Octant *child = p_octant->children[i];
		Vector3 offset((i & 1) ? 1 : 0, (i & 2) ? 1 : 0, (i & 4) ? 1 : 0);
		Rect3 child_box = child ? child->aabb : Rect3(cell.pos + offset * cell.size * 0.5, cell.size * 0.5);
		if (!child_box.intersects(p_box))
			continue;
		if (!child || !filing_cells(child, p_box, r_cells))
			return false;
	}
	return true;
}

// What a box query gives when every cell lists its elements in the order they
// were last filed or moved (p_filed: the running count of creates and moves
// at each value's last).
void query_in_filing_order(const Octant *p_octant, const Rect3 &p_box, const std::map<int *, int> &p_filed, const std::map<int *, Rect3> &p_boxes, std::set<int *> &r_seen, std::vector<int *> &r_results) {
	std::vector<int *> listed;
	for (auto *node = p_octant->elements.begin(); node; node = node->next())
		listed.push_back(&node->get()->value);
	std::sort(listed.begin(), listed.end(), [&p_filed](int *p_a, int *p_b) { return p_filed.at(p_a) < p_filed.at(p_b); });
	for (int *value : listed) {
		if (r_seen.insert(value).second && p_boxes.at(value).intersects(p_box))
			r_results.push_back(value);
	}
	for (const Octant *child : p_octant->children) {
		if (child && child->aabb.intersects(p_box))
			query_in_filing_order(child, p_box, p_filed, p_boxes, r_seen, r_results);
	}
}

// Moves that stay inside their cells skip the walk that proves it when the
// new box is within what the last walk learnt, and a value's query around
// its box replays the cells its last walk passed; whatever moves, grows or
// prunes around them, every element must stay in exactly the cells a fresh
// filing gives its box, and every query must answer as a fresh walk does. Boxes sit on a grid of eighths (cell boundaries)
// give or take a little, so tests land on both sides of the boundaries.
TEST_F(OctreeTest, ShortcutsFileAndQueryAsAFreshWalkDoes) {
	std::mt19937 random(7);
	auto coordinate = [&random](real_t p_range) {
		real_t on_grid = real_t(int(random() % unsigned(p_range * 8))) / 8;
		const real_t nudges[] = { 0, 0, 1e-6f, -1e-6f, 0.01f, -0.01f, 0.06f };
		return on_grid + nudges[random() % 7];
	};
	auto random_box = [&](real_t p_range) {
		const real_t sizes[] = { 0.125f, 0.25f, 0.25f + 1e-6f, 0.5f, 1, 0.3f };
		Vector3 size(sizes[random() % 6], sizes[random() % 6], sizes[random() % 6]);
		return Rect3(Vector3(coordinate(p_range), coordinate(p_range), coordinate(p_range)), size);
	};
	std::vector<int *> values;
	std::vector<Rect3> boxes;
	std::map<int *, int> filing_order;
	int filings = 0;
	for (int i = 0; i < 12; i++) {
		boxes.push_back(random_box(4));
		values.push_back(tree->create(boxes.back()));
		filing_order[values.back()] = ++filings;
	}
	for (int round = 0; round < 3000; round++) {
		int which = int(random() % values.size());
		Rect3 moved = boxes[which];
		switch (random() % 8) {
			case 0: // somewhere else
				moved = random_box(4);
				break;
			case 1: // far out, growing the root, or back to the zero box
				moved = random() % 2 ? random_box(40) : Rect3();
				break;
			case 2: { // the same box: a body at rest
			} break;
			default: { // a nudge, now and then onto a boundary
				const real_t steps[] = { 1e-6f, -1e-6f, 1e-3f, -1e-3f, 0.02f, -0.05f };
				moved.pos.x += steps[random() % 6];
				moved.pos.y += steps[random() % 6];
				if (random() % 4 == 0)
					moved.size.z += steps[random() % 6];
			} break;
		}
		boxes[which] = moved;
		tree->move(values[which], moved);
		filing_order[values[which]] = ++filings;
		std::map<int *, Rect3> box_of;
		for (size_t i = 0; i < values.size(); i++)
			box_of[values[i]] = boxes[i];
		for (size_t i = 0; i < values.size(); i++) {
			std::vector<const Octant *> listed = cells_of(*tree, values[i]);
			std::set<const Octant *> want;
			const Vector3 &size = boxes[i].size;
			bool filed = size.x > 0 || size.y > 0 || size.z > 0;
			if (filed) {
				ASSERT_TRUE(tree->get_root() && filing_cells(tree->get_root(), boxes[i], want)) << "round " << round << " value " << i;
			}
			ASSERT_EQ(std::set<const Octant *>(listed.begin(), listed.end()), want) << "round " << round << " value " << i;
			ASSERT_EQ(listed.size(), want.size());
			// The query a value makes around its box, replayed from its last
			// walk where that still holds, gives what a fresh walk gives; now
			// and then with room for fewer results than there are.
			int capacity = random() % 5 == 0 ? 2 : CAPACITY;
			std::vector<int *> want_found;
			std::set<int *> seen;
			if (tree->get_root())
				query_in_filing_order(tree->get_root(), boxes[i], filing_order, box_of, seen, want_found);
			if (int(want_found.size()) > capacity)
				want_found.resize(capacity);
			std::vector<int *> around(CAPACITY, nullptr);
			around.resize(tree->cull_aabb_around(values[i], boxes[i], around.data(), capacity));
			ASSERT_EQ(around, want_found) << "round " << round << " value " << i;
			ASSERT_EQ(aabb(boxes[i], capacity), want_found) << "round " << round << " value " << i;
		}
	}
	expect_consistent(*tree, values);
	for (int *value : values)
		tree->erase(value);
}

// The unordered query around a value's box keeps the elements of the cells
// it last read and tests their boxes alone while no cell's list changes:
// crowded boxes (more than the memo keeps, now and then) that move, stay,
// go and come back (often at an address just freed) must still give the
// values a fresh walk gives, whatever the order, asked between ordered
// queries that share the memo.
TEST_F(OctreeTest, TheUnorderedQueryAroundABoxGivesWhatAFreshWalkGives) {
	std::mt19937 random(11);
	auto random_box = [&random](real_t p_range) {
		const real_t sizes[] = { 0.25f, 0.5f, 1, 0.3f };
		Vector3 pos(real_t(random() % unsigned(p_range * 8)) / 8, real_t(random() % unsigned(p_range * 8)) / 8, real_t(random() % unsigned(p_range * 8)) / 8);
		return Rect3(pos, Vector3(sizes[random() % 4], sizes[random() % 4], sizes[random() % 4]));
	};
	auto sorted = [](std::vector<int *> p_values) {
		std::sort(p_values.begin(), p_values.end());
		return p_values;
	};
	std::vector<int *> values;
	std::vector<Rect3> boxes;
	for (int i = 0; i < 70; i++) {
		boxes.push_back(random_box(i < 60 ? 2 : 6));
		values.push_back(tree->create(boxes.back()));
	}
	for (int round = 0; round < 1500; round++) {
		int which = int(random() % values.size());
		if (!values[which]) { // back, some rounds after it went
			boxes[which] = random_box(2);
			values[which] = tree->create(boxes[which]);
		} else switch (random() % 6) {
			case 0: // gone while others' memos may still name it
				tree->erase(values[which]);
				values[which] = nullptr;
				break;
			case 1:
				boxes[which] = random_box(random() % 4 == 0 ? 6 : 2);
				tree->move(values[which], boxes[which]);
				break;
			case 2: // at rest
				tree->move(values[which], boxes[which]);
				break;
			default: // a nudge within its cells, most of the time
				boxes[which].pos.x += (random() % 2 ? 1 : -1) * 0.01f;
				tree->move(values[which], boxes[which]);
				break;
		}
		for (int asked = 0; asked < 8; asked++) {
			size_t i = random() % values.size();
			if (!values[i])
				continue;
			int capacity = random() % 7 == 0 ? 3 : CAPACITY;
			std::vector<int *> found(CAPACITY, nullptr);
			if (random() % 3 == 0) {
				found.resize(tree->cull_aabb_around(values[i], boxes[i], found.data(), capacity));
				ASSERT_EQ(found, aabb(boxes[i], capacity)) << "round " << round << " value " << i;
				continue;
			}
			found.resize(tree->cull_aabb_around_unordered(values[i], boxes[i], found.data(), capacity));
			std::vector<int *> want = aabb(boxes[i]);
			if (int(want.size()) >= capacity) {
				ASSERT_EQ(int(found.size()), capacity) << "round " << round << " value " << i;
				continue;
			}
			ASSERT_EQ(sorted(found), sorted(want)) << "round " << round << " value " << i;
		}
	}
	values.erase(std::remove(values.begin(), values.end(), nullptr), values.end());
	expect_consistent(*tree, values);
	for (int *value : values)
		tree->erase(value);
}

// A value that leaves a cell for cells that exist already changes no cell's
// children, so a neighbour's kept elements must learn of it through the cell
// it left: once it is erased, a neighbour's query must not read it (the
// SANITIZE build sees any read of the freed entry).
TEST_F(OctreeTest, TheUnorderedQueryForgetsAValueThatLeftItsCells) {
	int *far = tree->create(box(6.1f, 6.1f, 6.1f, 0.3f)); // grows the root first
	int *asking = tree->create(box(1.1f, 1.1f, 1.1f, 0.3f)); // one cell each
	int *leaving = tree->create(box(1.15f, 1.1f, 1.1f, 0.3f));
	auto around = [this, asking]() {
		std::vector<int *> found(CAPACITY, nullptr);
		found.resize(tree->cull_aabb_around_unordered(asking, box(1.1f, 1.1f, 1.1f, 0.3f), found.data(), CAPACITY));
		std::sort(found.begin(), found.end());
		return found;
	};
	std::vector<int *> both = { asking, leaving };
	std::sort(both.begin(), both.end());
	for (int i = 0; i < 3; i++) // a walk, a replay that keeps the elements, a replay from them
		EXPECT_EQ(around(), both);
	tree->move(leaving, box(6.1f, 6.1f, 6.1f, 0.3f)); // into far's cell
	EXPECT_EQ(around(), std::vector<int *>{ asking });
	tree->erase(leaving);
	EXPECT_EQ(around(), std::vector<int *>{ asking });
	tree->erase(asking);
	tree->erase(far);
}

// The plane query tests one distance per plane and lets cells wholly under a
// plane skip it below; it must cull exactly what testing the eight corners of
// every box against every plane culls. Padding a plane set past 32 planes
// with copies of its first plane (which changes nothing) takes the corner
// test, so the two are compared on boxes and planes that touch often.
TEST_F(OctreeTest, ThePlaneQueryCullsAsTheCornerTestDoes) {
	std::mt19937 random(11);
	std::uniform_int_distribution<int> coordinate(-8, 8);
	std::uniform_int_distribution<int> half_units(1, 4);
	std::uniform_real_distribution<float> unit(-1, 1);
	std::vector<int *> values;
	for (int i = 0; i < 300; i++) {
		Vector3 pos(float(coordinate(random)), float(coordinate(random)), float(coordinate(random)) * 0.5f);
		values.push_back(tree->create(Rect3(pos, Vector3(half_units(random) * 0.5f, half_units(random) * 0.5f, half_units(random) * 0.5f))));
	}
	const int room = 512; // more than every value
	std::vector<int *> fast(room), cornered(room);
	for (int round = 0; round < 300; round++) {
		std::vector<Plane> planes;
		int count = 1 + round % 6;
		for (int i = 0; i < count; i++) {
			Vector3 normal;
			if (round % 2) // on the lattice: boxes lie on these planes
				normal.set(i % 3, (random() % 2) ? 1.0f : -1.0f);
			else
				normal = Vector3(unit(random), unit(random), unit(random)).get_normalized();
			planes.push_back(Plane(normal, float(coordinate(random)) * 0.5f));
		}
		std::vector<Plane> padded = planes;
		padded.resize(33, planes[0]);
		SCOPED_TRACE(round);
		int fast_count = tree->cull_convex(planes.data(), count, fast.data(), room);
		int corner_count = tree->cull_convex(padded.data(), 33, cornered.data(), room);
		ASSERT_EQ(std::vector<int *>(fast.begin(), fast.begin() + fast_count), std::vector<int *>(cornered.begin(), cornered.begin() + corner_count));
	}
	// A plane that is not a number refuses nothing, on the corner test.
	Plane broken(Vector3(NAN, 0, 0), 0);
	EXPECT_EQ(tree->cull_convex(&broken, 1, fast.data(), room), 300);
	for (int *value : values)
		tree->erase(value);
}

// Boxes that growth could never reach are refused rather than grown toward
// for ever: each ends at once with its report, in no cell, until a move gives
// it a box that fits.
TEST_F(OctreeTest, BoxesOutsideTheFloatRangeAreKeptOutOfEveryCell) {
	const real_t inf = INFINITY;
	const std::string BAD_BOX = "Condition ' !is_finite(p_aabb) ' failed.";
	const std::string BAD_ROOT = "Condition ' !is_finite(grown_root) ' failed.";
	struct Case {
		const char *name;
		Rect3 box;
		std::string report;
	};
	const Case cases[] = {
		{ "NaN position", Rect3(Vector3(NAN, 0, 0), Vector3(1, 1, 1)), BAD_BOX },
		{ "NaN size", Rect3(Vector3(0, 0, 0), Vector3(1, NAN, 1)), BAD_BOX },
		{ "infinite size", Rect3(Vector3(0, 0, 0), Vector3(1, 1, inf)), BAD_BOX },
		{ "far corner past the range", Rect3(Vector3(FLT_MAX, 0, 0), Vector3(FLT_MAX, 1, 1)), BAD_BOX },
		{ "huge positive", Rect3(Vector3(3e38f, 0, 0), Vector3(1, 1, 1)), BAD_ROOT },
		{ "huge negative", Rect3(Vector3(-3e38f, 0, 0), Vector3(1, 1, 1)), BAD_ROOT },
		{ "huge size", Rect3(Vector3(-1e38f, -1e38f, -1e38f), Vector3(2e38f, 2e38f, 2e38f)), BAD_ROOT },
	};
	for (bool anchored : { false, true }) {
		for (bool by_move : { false, true }) {
			for (const Case &c : cases) {
				SCOPED_TRACE(std::string(c.name) + (anchored ? ", beside another" : ", alone") + (by_move ? ", by move" : ", by create"));
				int *anchor = anchored ? tree->create(box(0, 0, 0, 1)) : nullptr;
				size_t cells_before = octants(*tree).size();
				ReportRecorder recorder;
				int *value = by_move ? tree->create(box(0.5f, 0.5f, 0.5f, 0.25f)) : tree->create(c.box);
				if (by_move)
					tree->move(value, c.box);
				EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
				EXPECT_TRUE(cells_of(*tree, value).empty());
				EXPECT_EQ(octants(*tree).size(), cells_before);
				EXPECT_FALSE(contains(everything(), value));
				EXPECT_FALSE(contains(aabb(box(-1, -1, -1, 3)), value));

				// A finite box files it again.
				tree->move(value, box(0.5f, 0.5f, 0.5f, 0.25f));
				EXPECT_TRUE(contains(everything(), value));
				expect_consistent(*tree, anchor ? std::vector<int *>{ anchor, value } : std::vector<int *>{ value });
				tree->move(value, c.box);
				tree->erase(value);
				if (anchor)
					tree->erase(anchor);
				EXPECT_EQ(tree->get_root(), nullptr);
				PerformanceMetrics::reset_for_tests();
				EXPECT_EQ(blocks(), 1);
			}
		}
	}
}

// Far from the origin a small cell's middle rounds onto its face. The box
// stops in the smallest cell that still splits, instead of descending into
// eight identical children at every level (a few billion cells for this one).
TEST_F(OctreeTest, ASmallBoxFarAwayStopsWhereCellsStopSplitting) {
	int *far = tree->create(box(1e8f, 1e8f, 1e8f, 0.001f));
	std::vector<const Octant *> cells = cells_of(*tree, far);
	ASSERT_FALSE(cells.empty());
	EXPECT_LE(octants(*tree).size(), 1000u);
	for (const Octant *cell : cells)
		EXPECT_TRUE(cell->aabb.intersects(box(1e8f, 1e8f, 1e8f, 0.001f)));
	EXPECT_EQ(aabb(box(1e8f, 1e8f, 1e8f, 1)), (std::vector<int *>{ far }));
	expect_consistent(*tree, { far });
	tree->erase(far);
	EXPECT_EQ(tree->get_root(), nullptr);
}

// The pool refuses every allocation from the Nth on, for each N until the
// insertion needs no more: whatever was refused, the tree stays consistent,
// the value is reported exactly when it sits in some cell, and erasing gives
// every block back.
TEST_F(OctreeTest, ARefusedAllocationLeavesTheTreeConsistent) {
	for (bool anchored : { false, true }) {
		for (int allowed = 0;; allowed++) {
			SCOPED_TRACE(std::string(anchored ? "beside another, " : "alone, ") + std::to_string(allowed) + " allocations allowed");
			int *anchor = anchored ? tree->create(box(0, 0, 0, 1)) : nullptr;
			int before = pool->allocations;
			pool->fail_from = before + allowed;
			int *value = tree->create(box(-20.25f, 0.25f, 0.25f, 0.5f));
			pool->fail_from = -1;
			bool refused = pool->allocations > before + allowed;
			std::vector<int *> values;
			if (anchor)
				values.push_back(anchor);
			if (value) {
				values.push_back(value);
				EXPECT_EQ(contains(everything(), value), !cells_of(*tree, value).empty());
				expect_consistent(*tree, values);
				tree->erase(value);
			}
			if (anchor)
				tree->erase(anchor);
			EXPECT_EQ(tree->get_root(), nullptr);
			EXPECT_EQ(blocks(), 1);
			if (!refused) {
				EXPECT_EQ(value != nullptr, true);
				break;
			}
			ASSERT_LT(allowed, 200);
		}
	}
}

// A value alone in the root moves down into cells that must be made while
// the pool refuses them: the root it left is pruned once, whatever the new
// filing got, and the tree stays consistent.
TEST_F(OctreeTest, ARefusedMoveOutOfALoneRootPrunesItOnce) {
	// A first move makes the blocks of move()'s timing area, which stay.
	int *first = tree->create(box(0, 0, 0, 1));
	tree->move(first, box(0.1f, 0.1f, 0.1f, 0.2f));
	tree->erase(first);
	const int kept = blocks();
	for (int allowed = 0;; allowed++) {
		SCOPED_TRACE(std::to_string(allowed) + " allocations allowed");
		int *value = tree->create(box(0, 0, 0, 1));
		ASSERT_NE(value, nullptr);
		ASSERT_EQ(cells_of(*tree, value), (std::vector<const Octant *>{ tree->get_root() }));
		int before = pool->allocations;
		pool->fail_from = before + allowed;
		tree->move(value, box(0.1f, 0.1f, 0.1f, 0.2f));
		pool->fail_from = -1;
		bool refused = pool->allocations > before + allowed;
		EXPECT_EQ(contains(everything(), value), !cells_of(*tree, value).empty());
		expect_consistent(*tree, { value });
		tree->erase(value);
		EXPECT_EQ(tree->get_root(), nullptr);
		EXPECT_EQ(blocks(), kept);
		if (!refused)
			break;
		ASSERT_LT(allowed, 200);
	}
}

// A move into cells partly the ones it was in keeps its records of the
// cells it stays in and takes blocks only for the cells it enters: a list
// node and a record for each. The cells stay what a fresh filing gives.
TEST_F(OctreeTest, AMoveTakesBlocksOnlyForTheCellsItEnters) {
	// Unit cells: a unit box at a half offset lies in eight of them.
	int *neighbour = tree->create(box(1.5f, 0.5f, 0.5f, 1)); // fills the cells the value enters
	int *value = tree->create(box(0.5f, 0.5f, 0.5f, 1));
	tree->move(value, box(0.5f, 0.5f, 0.5f, 1)); // the timing area's blocks, which stay
	ASSERT_EQ(cells_of(*tree, value).size(), 8u);
	std::vector<const Octant *> kept = cells_of(*tree, neighbour);
	int before = pool->allocations;
	tree->move(value, box(1.1f, 0.5f, 0.5f, 1)); // leaves x 0..1, stays in 1..2, enters 2..3
	EXPECT_EQ(pool->allocations - before, 2 * 4);
	EXPECT_EQ(cells_of(*tree, value), kept);
	expect_consistent(*tree, { neighbour, value });
	std::vector<int *> want = { neighbour, value };
	std::sort(want.begin(), want.end());
	std::vector<int *> got = aabb(box(2.05f, 1, 1, 0.01f));
	std::sort(got.begin(), got.end());
	EXPECT_EQ(got, want);
	tree->erase(value);
	tree->erase(neighbour);
}

} // namespace
