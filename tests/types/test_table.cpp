#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "types/string/rstring.h"
#include "types/table.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

static_assert(std::is_same<HashTable<String, int>, Table<String, int>>::value, "one template, two names");

namespace {

class TableTest : public FailingPoolTest {};

template <class K, class V>
std::vector<K> keys(const Table<K, V> &p_table) {
	std::vector<K> result;
	for (const K *k = p_table.next(nullptr); k; k = p_table.next(k))
		result.push_back(*k);
	return result;
}

} // namespace

TEST_F(TableTest, EmptyTableOwnsNothing) {
	Table<String, int> table;
	EXPECT_EQ(table.size(), 0);
	EXPECT_TRUE(table.empty());
	EXPECT_EQ(table.getptr("a"), nullptr);
	EXPECT_FALSE(table.has("a"));
	EXPECT_EQ(table.next(nullptr), nullptr);
	EXPECT_FALSE(table.erase("a"));
	EXPECT_EQ(blocks(), 0);
}

TEST_F(TableTest, SetReplacesAndIndexInserts) {
	Table<String, int> table;
	pool->sizes.clear();
	pool->descriptions.clear();
	table.set("a", 1);
	// The text of the key, then the bucket array of 8 pointers, then the entry.
	ASSERT_GE(pool->descriptions.size(), 3u);
	EXPECT_EQ(pool->descriptions[1], "HashTable::Entry**");
	EXPECT_EQ(pool->sizes[1], int(8 * sizeof(void *)));

	table.set("a", 2);
	EXPECT_EQ(table.size(), 1);
	EXPECT_EQ(table.get("a"), 2);

	Table<String, String> texts;
	EXPECT_TRUE(texts["new"].empty()); // a default value
	EXPECT_EQ(texts.size(), 1);
	texts["new"] = "value";
	texts.set(Table<String, String>::Pair("other", "x"));
	EXPECT_TRUE(*texts.getptr("new") == "value");
	EXPECT_TRUE(texts.get("other") == "x");
	EXPECT_EQ(texts.size(), 2);
}

TEST_F(TableTest, OneBucketIteratesNewestFirstAndCopiesReverse) {
	Table<int, int> table;
	table.set(1, 10);
	table.set(9, 90);
	table.set(17, 170); // 1, 9 and 17 share the low three bits
	EXPECT_EQ(keys(table), (std::vector<int>{ 17, 9, 1 }));
	Table<int, int> copy(table);
	EXPECT_EQ(keys(copy), (std::vector<int>{ 1, 9, 17 }));
	EXPECT_EQ(copy.get(9), 90);
	Table<int, int> assigned;
	assigned.set(5, 5);
	assigned = copy;
	EXPECT_EQ(keys(assigned), (std::vector<int>{ 17, 9, 1 }));
	EXPECT_FALSE(assigned.has(5));
}

TEST_F(TableTest, IterationRunsBucketByBucket) {
	Table<String, int> table;
	std::set<std::string> all;
	for (int i = 0; i < 40; i++) {
		std::string key = "key" + std::to_string(i);
		table.set(key.c_str(), i);
		all.insert(key);
	}
	std::set<std::string> seen;
	Uint32 bucket = 0;
	for (const String &k : keys(table)) {
		EXPECT_GE(k.hash() & 7, bucket);
		bucket = k.hash() & 7;
		seen.insert(k.utf8().get_data());
	}
	EXPECT_EQ(seen, all);
}

TEST_F(TableTest, EraseFreesTheArrayWithTheLastEntry) {
	Table<int, String> table;
	table.set(3, "three");
	EXPECT_TRUE(table.erase(3));
	EXPECT_EQ(blocks(), 0); // entry, text and bucket array
	EXPECT_FALSE(table.erase(3));

	// Erasing from the middle and head of one chain.
	for (int k : { 2, 10, 18, 26 })
		table.set(k, "v");
	EXPECT_TRUE(table.erase(10));
	EXPECT_TRUE(table.erase(26));
	EXPECT_FALSE(table.erase(34));
	EXPECT_EQ(keys(table), (std::vector<int>{ 18, 2 }));
	EXPECT_EQ(table.size(), 2);
	table.clear();
	EXPECT_EQ(blocks(), 0);
}

TEST_F(TableTest, MissingKeysReport) {
	Table<String, String> table;
	table.set("a", "1");
	ReportRecorder recorder;
	String missing("zz");
	EXPECT_EQ(table.next(&missing), nullptr);
	String &bad = table.get("nope");
	EXPECT_TRUE(bad.empty());
	bad = "scribbled";
	const Table<String, String> &view = table;
	EXPECT_TRUE(view.get("nope").empty()); // reset before each such return
	EXPECT_TRUE(table.get("a") == "1");
	std::vector<std::string> want = {
		"Condition ' !e ' failed. returned: false",
		"Condition ' !res ' failed. returned: *res",
		"Condition ' !res ' failed. returned: *res",
	};
	EXPECT_EQ(recorder.messages(), want);

	// A table without an array answers get the same way.
	recorder.clear();
	Table<int, int> none;
	EXPECT_EQ(none.get(1), 0);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !res ' failed. returned: *res" }));
}

TEST_F(TableTest, WideKeysFoldTo32Bits) {
	EXPECT_EQ(TableKeyHash<Sint64>::hash(0x0000000500000003LL), 6u);
	EXPECT_EQ(TableKeyHash<int>::hash(-1), 0xFFFFFFFFu);
	int *pointer = reinterpret_cast<int *>(uintptr_t(0x1234567800000010ULL));
	EXPECT_EQ(TableKeyHash<int *>::hash(pointer), 0x12345668u);
	EXPECT_EQ(TableKeyHash<String>::hash(String("a")), String("a").hash());

	Table<const void *, int> by_address;
	int x, y;
	by_address.set(&x, 1);
	by_address.set(&y, 2);
	EXPECT_EQ(by_address.get(&x), 1);
	EXPECT_EQ(by_address.get(&y), 2);
}

TEST_F(TableTest, FailedAllocationInsertsNothing) {
	Table<int, String> table;
	table.set(1, "one");
	ReportRecorder recorder;
	pool->fail_from = pool->allocations;
	table.set(2, String());
	String &value = table[3];
	EXPECT_TRUE(value.empty());
	pool->fail_from = -1;
	EXPECT_FALSE(table.has(2));
	EXPECT_FALSE(table.has(3));
	EXPECT_EQ(table.size(), 1);
	std::vector<std::string> want = {
		"Condition ' !e ' failed. returned: 0",
		"Condition ' !e ' failed. returned: 0",
	};
	EXPECT_EQ(recorder.messages(), want);

	// No bucket array at all: nothing inserted, nothing read.
	Table<int, int> empty;
	pool->fail_from = pool->allocations;
	empty.set(1, 1);
	EXPECT_EQ(empty[2], 0);
	pool->fail_from = -1;
	EXPECT_EQ(empty.size(), 0);
	EXPECT_EQ(empty.next(nullptr), nullptr);

	// A copy that cannot get every entry counts only those it got.
	Table<int, int> source;
	for (int k = 0; k < 4; k++)
		source.set(k, k);
	pool->fail_from = pool->allocations + 3; // the array and two entries
	Table<int, int> copy(source);
	pool->fail_from = -1;
	EXPECT_EQ(copy.size(), 2);
	EXPECT_EQ(int(keys(copy).size()), 2);
}
