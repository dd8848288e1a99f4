#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "types/list.h"
#include "types/string/rstring.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

// Remembers the description of every allocation; refuses as FailingStaticPool does.
class ListTest : public FailingPoolTest {};

std::vector<std::string> walk(const List<String> &p_list) {
	std::vector<std::string> result;
	for (const List<String>::Iterator *node = p_list.begin(); node; node = node->next())
		result.push_back(node->get().utf8().get_data());
	return result;
}

template <class T>
std::vector<T> walk_values(const List<T> &p_list) {
	std::vector<T> result;
	for (const typename List<T>::Iterator *node = p_list.begin(); node; node = node->next())
		result.push_back(node->get());
	return result;
}

// The last node, found by walking forward.
template <class T>
typename List<T>::Iterator *last_node(List<T> &p_list) {
	typename List<T>::Iterator *node = p_list.begin();
	while (node && node->next())
		node = node->next();
	return node;
}

// Erases from the back one node at a time, checking the walk each time: a
// wrong previous pointer or a stale last node shows up as a wrong walk.
template <class T>
void expect_links_hold(List<T> &p_list) {
	std::vector<T> expected = walk_values(p_list);
	while (!expected.empty()) {
		ASSERT_TRUE(p_list.erase(last_node(p_list)));
		expected.pop_back();
		ASSERT_EQ(walk_values(p_list), expected);
		ASSERT_EQ(p_list.size(), int(expected.size()));
	}
	EXPECT_TRUE(p_list.empty());
}

bool ends_with(const std::string &p_text, const std::string &p_tail) {
	return p_text.size() >= p_tail.size() && p_text.compare(p_text.size() - p_tail.size(), p_tail.size(), p_tail) == 0;
}

} // namespace

TEST_F(ListTest, EmptyListOwnsNothing) {
	List<int> list;
	EXPECT_EQ(list.size(), 0);
	EXPECT_TRUE(list.empty());
	EXPECT_EQ(list.begin(), nullptr);
	list.clear();
	EXPECT_FALSE(list.erase(nullptr));
	EXPECT_EQ(blocks(), 0);
}

TEST_F(ListTest, PushBackPushFrontAndIndex) {
	List<String> list;
	list.push_back("a");
	ASSERT_EQ(pool->descriptions.size(), 3u); // the "a" text, then the record, then the node
	EXPECT_TRUE(ends_with(pool->descriptions[1], ", type: _Data")) << pool->descriptions[1];
	EXPECT_TRUE(ends_with(pool->descriptions[2], ", type: Iterator")) << pool->descriptions[2];

	list.push_back("b");
	list.push_front("c");
	EXPECT_EQ(walk(list), (std::vector<std::string>{ "c", "a", "b" }));
	EXPECT_TRUE(list[2] == "b");
	EXPECT_EQ(list.size(), 3);
	list[0] = "d";
	EXPECT_TRUE(list.begin()->get() == "d");

	list.clear();
	EXPECT_EQ(list.begin(), nullptr);
	EXPECT_EQ(blocks(), 0); // nodes, record and texts
}

TEST_F(ListTest, EraseTouchesOnlyItsOwnNodes) {
	List<int> a, b;
	a.push_back(1);
	a.push_back(2);
	b.push_back(3);
	EXPECT_FALSE(a.erase(b.begin()));
	EXPECT_FALSE(List<int>().erase(b.begin()));
	EXPECT_EQ(walk_values(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(walk_values(b), (std::vector<int>{ 3 }));

	// Erasing the only node frees the record at once.
	EXPECT_TRUE(b.erase(b.begin()));
	EXPECT_EQ(b.begin(), nullptr);
	EXPECT_EQ(b.size(), 0);
	EXPECT_EQ(blocks(), 3); // a's record and two nodes

	// A middle node.
	a.push_back(3);
	EXPECT_TRUE(a.erase(a.begin()->next()));
	EXPECT_EQ(walk_values(a), (std::vector<int>{ 1, 3 }));

	// The node push_back gives is the one to erase by, wherever it ends up.
	List<int>::Iterator *four = a.push_back(4);
	ASSERT_NE(four, nullptr);
	EXPECT_EQ(four->get(), 4);
	a.push_back(5);
	EXPECT_TRUE(a.erase(four));
	EXPECT_EQ(walk_values(a), (std::vector<int>{ 1, 3, 5 }));
	expect_links_hold(a);
	EXPECT_EQ(blocks(), 0);
}

TEST_F(ListTest, MoveToBackRelinksTheSameNode) {
	List<int> a, b;
	List<int>::Iterator *one = a.push_back(1);
	List<int>::Iterator *two = a.push_back(2);
	List<int>::Iterator *three = a.push_back(3);
	b.push_back(4);
	int blocks_before = blocks();

	// The first, a middle and the last node; each keeps its value and its
	// address, and nothing is made or freed.
	const struct {
		List<int>::Iterator *node;
		std::vector<int> after;
	} cases[] = {
		{ one, { 2, 3, 1 } },
		{ three, { 2, 1, 3 } },
		{ three, { 2, 1, 3 } },
		{ two, { 1, 3, 2 } },
	};
	for (const auto &c : cases) {
		EXPECT_TRUE(a.move_to_back(c.node));
		EXPECT_EQ(walk_values(a), c.after);
		EXPECT_EQ(last_node(a), c.node);
	}
	EXPECT_EQ(blocks(), blocks_before);

	// Another list's node, or none, moves nothing.
	EXPECT_FALSE(a.move_to_back(b.begin()));
	EXPECT_FALSE(a.move_to_back(nullptr));
	EXPECT_FALSE(List<int>().move_to_back(one));
	EXPECT_EQ(walk_values(a), (std::vector<int>{ 1, 3, 2 }));
	EXPECT_EQ(walk_values(b), (std::vector<int>{ 4 }));
	expect_links_hold(a);
	b.clear();
}

TEST_F(ListTest, BadIndexReportsAndYieldsAResetDefault) {
	List<String> list;
	list.push_back("x");
	ReportRecorder recorder;
	String &bad = list[-1];
	EXPECT_TRUE(bad.empty());
	bad = "scribbled";
	EXPECT_TRUE(list[1].empty()); // reset again before this return
	const List<String> &view = list;
	EXPECT_TRUE(view[5].empty());
	EXPECT_TRUE(list[0] == "x"); // no live element was touched
	EXPECT_EQ(recorder.count(), 3u);
	for (const std::string &m : recorder.messages())
		EXPECT_EQ(m, "Condition ' p_index<0 || p_index>=size() ' failed. returned: aux");

	List<int> none;
	EXPECT_EQ(none[0], 0);
}

TEST_F(ListTest, SortRelinksNodes) {
	List<String> list;
	for (const char *s : { "b", "a", "c", "a" })
		list.push_back(s);
	List<String>::Iterator *c_node = list.begin()->next()->next();
	list.sort();
	EXPECT_EQ(walk(list), (std::vector<std::string>{ "a", "a", "b", "c" }));
	EXPECT_TRUE(c_node->get() == "c"); // a node keeps its value: nothing is copied
	EXPECT_EQ(c_node->next(), nullptr);
	list.push_back("0");
	EXPECT_EQ(walk(list), (std::vector<std::string>{ "a", "a", "b", "c", "0" }));
	expect_links_hold(list);

	List<String> two;
	two.push_back("b");
	two.push_back("a");
	two.sort();
	EXPECT_EQ(walk(two), (std::vector<std::string>{ "a", "b" }));
	expect_links_hold(two);

	struct Case {
		const char *name;
		std::vector<int> values;
	};
	std::vector<int> ascending, descending, shuffled;
	for (int i = 0; i < 300; i++) {
		ascending.push_back(i);
		descending.push_back(300 - i);
		shuffled.push_back((i * 7919) % 101);
	}
	const Case cases[] = {
		{ "ascending", ascending },
		{ "descending", descending },
		{ "shuffled with repeats", shuffled },
		{ "all equal", std::vector<int>(50, 4) },
		{ "one", { 1 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		List<int> numbers;
		for (int v : c.values)
			numbers.push_back(v);
		numbers.sort();
		std::vector<int> want = c.values;
		std::sort(want.begin(), want.end());
		EXPECT_EQ(walk_values(numbers), want);
		expect_links_hold(numbers);
	}
}

TEST_F(ListTest, CopiesHoldTheirOwnValues) {
	List<String> source;
	source.push_back("a");
	source.push_back("b");
	List<String> copy(source);
	List<String> assigned;
	assigned.push_back("old");
	assigned = source;
	source.clear();
	EXPECT_EQ(walk(copy), (std::vector<std::string>{ "a", "b" }));
	EXPECT_EQ(walk(assigned), (std::vector<std::string>{ "a", "b" }));
	const List<String> &same = assigned;
	assigned = same; // assigned to itself
	EXPECT_EQ(walk(assigned), (std::vector<std::string>{ "a", "b" }));
}

TEST_F(ListTest, FailedAllocationLeavesTheListUnchanged) {
	struct Case {
		const char *name;
		int fail_after; // allocations that still succeed
	};
	const Case cases[] = { { "no record", 0 }, { "record but no node", 1 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		List<int> empty;
		pool->fail_from = pool->allocations + c.fail_after;
		EXPECT_EQ(empty.push_back(1), nullptr);
		empty.push_front(1);
		pool->fail_from = -1;
		EXPECT_EQ(empty.size(), 0);
		EXPECT_EQ(empty.begin(), nullptr);
		EXPECT_EQ(blocks(), 0); // a record made for the node alone is freed again
	}

	List<int> list;
	list.push_back(1);
	pool->fail_from = pool->allocations;
	EXPECT_EQ(list.push_back(2), nullptr);
	list.push_front(0);
	pool->fail_from = -1;
	EXPECT_EQ(walk_values(list), (std::vector<int>{ 1 }));
	expect_links_hold(list);
}
