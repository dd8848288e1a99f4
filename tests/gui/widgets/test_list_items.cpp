/*
 * Checks the ListItems container against a plain std::vector that receives the same edits. Both
 * sides are rendered to strings of the form "text" or "text*", so one comparison covers order,
 * text and selection. The random test compares the counts after each step and the full contents on
 * each fiftieth. Shorter tests then cover indices that name no item, an insertion the pool
 * refuses, and a long run of insertions at the two ends.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gui/widgets/list_items.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/test_text.h"

using namespace GUI;

class ListItemsTest : public FailingPoolTest {
protected:
	struct Item {
		std::string text;
		bool selected = false;
	};

	// "text" or "text*" for each item, read through a walk from the first.
	static std::vector<std::string> walked(const ListItems &p_items, int p_from = 0) {
		std::vector<std::string> result;
		for (ListItems::Walk walk(p_items, p_from); walk.valid(); walk.next())
			result.push_back(utf8_of(walk.get_text()) + (walk.is_selected() ? "*" : ""));
		return result;
	}
	// Renders the model the way walked() renders the list. A negative start reads from the first
	// item and a start past the end gives an empty result, which is what a Walk is expected to do.
	static std::vector<std::string> modelled(const std::vector<Item> &p_model, int p_from = 0) {
		std::vector<std::string> result;
		for (size_t i = p_from < 0 ? 0 : size_t(p_from); i < p_model.size(); i++)
			result.push_back(p_model[i].text + (p_model[i].selected ? "*" : ""));
		return result;
	}
	// Where a sorted insertion goes, read item by item.
	static int sorted_place(const std::vector<Item> &p_model, const std::string &p_text) {
		for (size_t i = 0; i < p_model.size(); i++) {
			// Strictly greater, so a new text goes after its equals: "b" into "a", "B", "c" gives
			// 2. The model is not kept sorted, so the first greater item from the front decides,
			// and a binary search could disagree.
			if (String(p_model[i].text.c_str()).compare_nocase(String(p_text.c_str())) > 0)
				return int(i);
		}
		return int(p_model.size());
	}
};

TEST_F(ListItemsTest, EditsAnywhereMatchAPlainList) {
	// Insertions (sorted or not), removals, new texts and selections at
	// random places, so that the items drift in and out of order, against
	// a std::vector.
	std::mt19937 random(11);
	ListItems items;
	std::vector<Item> model;
	const char *const words[] = { "a", "B", "b", "c", "D", "ab", "Ab", "" };
	for (int step = 0; step < 4000; step++) {
		int size = int(model.size());
		std::string text = words[random() % 8];
		// Runs from 0 to size inclusive. The value size is a valid place to insert but names no
		// item, so the other operations must then change nothing, hence the at < size tests on the
		// model.
		int at = int(random() % (size + 1));
		switch (random() % 7) {
			case 0:
				ASSERT_TRUE(items.insert(at, text.c_str()));
				model.insert(model.begin() + at, Item{ text });
				break;
			case 1: {
				int place = sorted_place(model, text);
				ASSERT_EQ(items.get_sorted_place(text.c_str()), place) << step;
				ASSERT_TRUE(items.insert(place, text.c_str()));
				model.insert(model.begin() + place, Item{ text });
				break;
			}
			case 2:
				items.remove(at);
				if (at < size)
					model.erase(model.begin() + at);
				break;
			case 3:
				items.set_text(at, text.c_str());
				if (at < size)
					model[at].text = text;
				break;
			case 4:
			case 5:
				items.set_selected(at, step % 3 != 0);
				if (at < size)
					model[at].selected = step % 3 != 0;
				break;
			case 6:
				items.deselect_all_but(at);
				// The item at the index keeps its state and is not selected by the call. With at
				// equal to size no item is spared.
				for (int i = 0; i < size; i++)
					model[i].selected = model[i].selected && i == at;
				break;
		}
		ASSERT_EQ(items.size(), int(model.size()));
		int selected = 0;
		for (const Item &item : model)
			selected += item.selected;
		ASSERT_EQ(items.get_selected_count(), selected);
		if (step % 50 == 0) {
			ASSERT_EQ(walked(items), modelled(model)) << step;
			ASSERT_EQ(walked(items, at), modelled(model, at)) << step;
			// Counts the selected items met so far, so it is the rank to ask for. After the loop
			// it is one past the last rank, which must give -1.
			int which = 0;
			for (int i = 0; i < int(model.size()); i++) {
				ASSERT_EQ(utf8_of(items.get_text(i)), model[i].text);
				ASSERT_EQ(items.is_selected(i), model[i].selected);
				if (model[i].selected) {
					ASSERT_EQ(items.get_selected_index(which++), i);
				}
			}
			ASSERT_EQ(items.get_selected_index(which), -1);
			// The words repeat, so the first of several equal items is the one expected, or -1 if
			// the text of this step is not in the list.
			int found = -1;
			for (int i = 0; i < int(model.size()) && found < 0; i++) {
				if (model[i].text == text)
					found = i;
			}
			ASSERT_EQ(items.find(text.c_str()), found);
		}
	}
}

TEST_F(ListItemsTest, IndicesWithoutAnItemChangeNothing) {
	ListItems items;
	ASSERT_TRUE(items.insert(5, "end")); // held within 0..size
	ASSERT_TRUE(items.insert(-3, "start"));
	// Two items are held by now, so 2 is the first index without one.
	items.remove(2);
	items.remove(-1);
	items.set_text(2, "x");
	items.set_selected(-1, true);
	EXPECT_EQ(walked(items), std::vector<std::string>({ "start", "end" }));
	EXPECT_EQ(utf8_of(items.get_text(2)), "");
	EXPECT_FALSE(items.is_selected(2));
	EXPECT_EQ(items.get_selected_index(0), -1);
	EXPECT_EQ(items.get_selected_index(-1), -1);
	EXPECT_FALSE(ListItems::Walk(items, 2).valid());
	EXPECT_EQ(walked(items, -4), walked(items, 0));
}

TEST_F(ListItemsTest, ARefusedNodeLeavesTheItemsAsTheyWere) {
	ListItems items;
	ASSERT_TRUE(items.insert(0, "a"));
	// Set to the number of allocations so far, so that the one the insertion needs is refused.
	pool->fail_from = pool->allocations;
	EXPECT_FALSE(items.insert(0, "b"));
	pool->fail_from = -1;
	EXPECT_EQ(walked(items), std::vector<std::string>({ "a" }));
}

TEST_F(ListItemsTest, ItemsAddedAtOneEndKeepTheTreeShallow) {
	// Adding at either end is the worst case of an unbalanced tree: every
	// node would hang below the last, and a walk from the first item would
	// keep more ancestors than its stack holds.
	ListItems items;
	const int count = 20000;
	for (int i = 0; i < count; i++) {
		// Even rounds append and odd rounds insert at the front. The selection below then
		// addresses the item just added, at size - 1 or 0.
		ASSERT_TRUE(items.insert(i % 2 ? 0 : items.size(), "x"));
		items.set_selected(i % 2 ? 0 : items.size() - 1, i % 3 == 0);
	}
	int walked_count = 0;
	for (ListItems::Walk walk(items, 0); walk.valid(); walk.next())
		walked_count++;
	EXPECT_EQ(walked_count, count);
	// Removing from the middle takes nodes from inside the tree as well as at its ends; at size 2
	// it removes index 1 and the loop stops.
	while (items.size() > 1)
		items.remove(items.size() / 2);
	EXPECT_EQ(items.size(), 1);
}
