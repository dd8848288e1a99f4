#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

// A walk steps on from the key pointer it was handed without a lookup, but
// next() takes any pointer to a key: a copy, a key of another walk of the
// same table, a key inside another table.
TEST_F(TableTest, WalksFromAnyKeyPointer) {
	for (int count : { 5, 100 }) { // chains alone, and with the index
		SCOPED_TRACE(count);
		Table<int, int> table;
		for (int k = 0; k < count; k++)
			table.set(k * 3, k);
		const std::vector<int> want = keys(table);
		ASSERT_EQ(int(want.size()), count);

		std::vector<int> by_copies;
		for (const int *k = table.next(nullptr); k; k = table.next(k)) {
			by_copies.push_back(*k);
			int copy = *k;
			k = table.next(&copy);
			if (!k)
				break;
			by_copies.push_back(*k);
		}
		EXPECT_EQ(by_copies, want);

		// Two walks taking turns, the second one key behind.
		std::vector<int> first, second;
		const int *a = table.next(nullptr);
		first.push_back(*a);
		const int *b = table.next(nullptr);
		while (a || b) {
			if (a && (a = table.next(a)))
				first.push_back(*a);
			if (b) {
				second.push_back(*b);
				b = table.next(b);
			}
		}
		EXPECT_EQ(first, want);
		EXPECT_EQ(second, want);

		// A copy links its chains in reverse: keys handed out by the source
		// step through the copy's order.
		Table<int, int> copy(table);
		const std::vector<int> copy_order = keys(copy);
		for (const int *k = table.next(nullptr); k; k = table.next(k)) {
			size_t at = size_t(std::find(copy_order.begin(), copy_order.end(), *k) - copy_order.begin());
			const int *after = copy.next(k);
			if (at + 1 == copy_order.size())
				EXPECT_EQ(after, nullptr);
			else
				EXPECT_EQ(after ? *after : -1, copy_order[at + 1]) << *k;
		}
	}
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
	table.set(4, "four"); // fills the first slab of entries: the next needs a block
	ReportRecorder recorder;
	pool->fail_from = pool->allocations;
	table.set(2, String());
	String &value = table[3];
	EXPECT_TRUE(value.empty());
	pool->fail_from = -1;
	EXPECT_FALSE(table.has(2));
	EXPECT_FALSE(table.has(3));
	EXPECT_EQ(table.size(), 2);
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
	pool->fail_from = pool->allocations + 2; // the array and a slab of two entries
	Table<int, int> copy(source);
	pool->fail_from = -1;
	EXPECT_EQ(copy.size(), 2);
	EXPECT_EQ(int(keys(copy).size()), 2);
}

namespace {

// A key whose hash the test chooses: values that agree modulo 5 share one
// hash, so chains and index probe runs hold many equal hashes.
struct Colliding {
	int value = 0;
	Uint32 hash() const { return Uint32(value % 5) * 8 + 3; }
	bool operator==(const Colliding &p_other) const { return value == p_other.value; }
};

// The order next() must give: bucket by bucket (the low three bits of the
// hash), newest first within a bucket. Kept beside a table as it changes.
template <class K>
class BucketOrder {
	std::vector<std::vector<K>> buckets = std::vector<std::vector<K>>(8);

public:
	void inserted(const K &p_key) {
		std::vector<K> &b = buckets[TableKeyHash<K>::hash(p_key) & 7];
		b.insert(b.begin(), p_key);
	}
	void erased(const K &p_key) {
		std::vector<K> &b = buckets[TableKeyHash<K>::hash(p_key) & 7];
		for (size_t i = 0; i < b.size(); i++) {
			if (b[i] == p_key) {
				b.erase(b.begin() + long(i));
				return;
			}
		}
	}
	std::vector<K> order() const {
		std::vector<K> all;
		for (const std::vector<K> &b : buckets)
			all.insert(all.end(), b.begin(), b.end());
		return all;
	}
};

int count_of(const DescriptionLog &p_list, const std::string &p_text) {
	int n = 0;
	for (const std::string &s : p_list)
		n += s == p_text;
	return n;
}

} // namespace

TEST_F(TableTest, LargeTableKeepsTheBucketOrder) {
	Table<String, int> table;
	BucketOrder<String> order;
	for (int i = 0; i < 1000; i++) {
		String key = String("key/") + String::num(i);
		table.set(key, i);
		order.inserted(key);
	}
	std::vector<String> want = order.order();
	ASSERT_EQ(keys(table), want);

	// A copy links every chain in reverse, as it always has.
	Table<String, int> copy(table);
	std::vector<String> reversed;
	for (int b = 0; b < 8; b++) {
		std::vector<String> chain;
		for (const String &k : want) {
			if ((k.hash() & 7) == Uint32(b))
				chain.insert(chain.begin(), k);
		}
		reversed.insert(reversed.end(), chain.begin(), chain.end());
	}
	EXPECT_EQ(keys(copy), reversed);
	for (int i = 0; i < 1000; i += 37)
		EXPECT_EQ(copy.get(String("key/") + String::num(i)), i);
}

namespace {

// A key whose index hash the test chooses too: only three values, 0 among
// them, so the index holds long probe runs and keys whose index hash is 0.
struct ZeroIndexHash {
	int value = 0;
	Uint32 hash() const { return Uint32(value) * 8 + 5; }
	bool operator==(const ZeroIndexHash &p_other) const { return value == p_other.value; }
};

} // namespace

template <>
struct TableKeyHash<ZeroIndexHash> {
	static Uint32 hash(const ZeroIndexHash &p_key) { return p_key.hash(); }
	static Uint32 index_hash(const ZeroIndexHash &p_key) { return Uint32(p_key.value % 3); }
};

namespace {

// The key that the index's public hash (table_index_spread_word) multiplies
// into p_number itself: for numbers below 2^32 the hash is 0, so all such
// keys have one home slot. Anyone can make them; the multiplier is public.
Uint64 aimed_at_one_run(Uint64 p_number) {
	const Uint64 multiplier = 0x9e3779b97f4a7c15ull;
	Uint64 inverse = multiplier; // Newton's steps double the bits that are right
	for (int i = 0; i < 6; i++)
		inverse *= 2 - multiplier * inverse;
	return p_number * inverse;
}

// Inserts, replaces and erases in a pseudo-random order across the sizes
// where the index is made, grown and dropped, and checks every answer and
// the iteration order against a plain model after each step. p_key makes
// the key of a number below 400.
template <class K, class F>
void follow_every_change(F p_key) {
	Table<K, int> table;
	BucketOrder<K> order;
	std::map<int, int> model;
	Uint32 seed = 12345;
	auto next_random = [&seed](Uint32 p_range) {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 8) % p_range;
	};
	for (int step = 0; step < 6000; step++) {
		// Grow towards 300 keys during the first half, shrink during the second.
		bool grow = step < 3000 ? next_random(4) != 0 : next_random(4) == 0;
		int number = int(next_random(400));
		K key = p_key(number);
		if (grow) {
			if (!model.count(number))
				order.inserted(key);
			table.set(key, step);
			model[number] = step;
		} else {
			EXPECT_EQ(table.erase(key), model.erase(number) == 1);
			order.erased(key);
		}
		ASSERT_EQ(table.size(), int(model.size()));
		int probe = int(next_random(400));
		const int *found = table.getptr(p_key(probe));
		auto expected = model.find(probe);
		ASSERT_EQ(found != nullptr, expected != model.end()) << probe;
		if (found) {
			EXPECT_EQ(*found, expected->second);
		}
		if (step % 97 == 0) {
			std::vector<K> got = keys(table), want = order.order();
			ASSERT_EQ(got.size(), want.size());
			for (size_t i = 0; i < got.size(); i++)
				ASSERT_TRUE(got[i] == want[i]) << "at " << i << ", step " << step;
		}
	}
}

} // namespace

TEST_F(TableTest, IndexFollowsEveryChange) {
	{
		SCOPED_TRACE("keys sharing their hash");
		follow_every_change<Colliding>([](int p_number) {
			Colliding key;
			key.value = p_number;
			return key;
		});
	}
	{
		// Integers and pointers are kept in the index itself.
		SCOPED_TRACE("integers");
		follow_every_change<int>([](int p_number) { return p_number * 8 - 1000; });
	}
	{
		SCOPED_TRACE("pointers");
		static char block[400];
		follow_every_change<const char *>([](int p_number) { return static_cast<const char *>(block + p_number); });
	}
	{
		// Every key in one run of the index's public hash: the table goes
		// over to the secret one on the way up, each time its index is made.
		SCOPED_TRACE("integers aimed at one run");
		follow_every_change<Uint64>([](int p_number) { return aimed_at_one_run(Uint64(p_number)); });
	}
	{
		SCOPED_TRACE("index hashes of 0");
		follow_every_change<ZeroIndexHash>([](int p_number) {
			ZeroIndexHash key;
			key.value = p_number;
			return key;
		});
	}
}

// Entries come from slabs of 2, 4, 8 ... 256 entries: a table of n entries
// takes the bucket array, a few slabs and, past 16 entries, its index.
TEST_F(TableTest, IndexComesAndGoesWithTheSize) {
	Table<int, int> table;
	for (int k = 0; k < 16; k++)
		table.set(k, k);
	EXPECT_EQ(blocks(), 5); // the bucket array and slabs of 2 + 4 + 8 + 16 entries
	EXPECT_EQ(count_of(pool->descriptions, "HashTable entries"), 4);
	EXPECT_EQ(count_of(pool->descriptions, "HashTable index"), 0);
	table.set(16, 16);
	EXPECT_EQ(blocks(), 6);
	EXPECT_EQ(count_of(pool->descriptions, "HashTable index"), 1);
	for (int k = 17; k < 5000; k++)
		table.set(k, k);
	const int slabs = count_of(pool->descriptions, "HashTable entries");
	EXPECT_EQ(slabs, 8 + 18); // 2 ... 256, then 256 at a time: 510 + 18 * 256 >= 5000
	EXPECT_EQ(blocks(), 1 + slabs + 1); // grown, still one index
	for (int k = 0; k < 5000; k += 2)
		EXPECT_EQ(table.get(k), k);

	// The index goes below 8 entries; the slabs stay until the last one goes.
	for (int k = 4999; k >= 8; k--)
		EXPECT_TRUE(table.erase(k));
	EXPECT_EQ(blocks(), 1 + slabs + 1);
	EXPECT_TRUE(table.erase(7));
	EXPECT_EQ(blocks(), 1 + slabs); // below the size where it goes
	EXPECT_EQ(keys(table).size(), 7u);
	// Erased entries' blocks are used again before any new slab.
	for (int k = 100; k < 4000; k++)
		table.set(k, k);
	EXPECT_EQ(count_of(pool->descriptions, "HashTable entries"), slabs);
	table.clear();
	EXPECT_EQ(blocks(), 0);
}

// Keys in line (ids counted up, or every other one) keep the index's
// public hash as the table grows; keys aimed at one run of it make the
// index once more, under the secret hash, as soon as the run is longer than
// random keys would make it (44 entries in 128 slots), and are then found
// like any others.
TEST_F(TableTest, KeysAimedAtOneRunMakeTheIndexAgainUnderTheSecretHash) {
	auto grow = [&](auto p_key) {
		Table<Uint64, int> table;
		const int before = count_of(pool->descriptions, "HashTable index");
		for (int i = 0; i < 50; i++)
			table.set(p_key(i), i);
		// Made at 17 entries and grown at 33, and made once more when aimed.
		const int made = count_of(pool->descriptions, "HashTable index") - before;
		for (int i = 50; i < 5000; i++)
			table.set(p_key(i), i);
		for (int i = 0; i < 5000; i++)
			EXPECT_EQ(table.get(p_key(i)), i);
		for (int i = 5000; i < 5100; i++)
			EXPECT_FALSE(table.has(p_key(i)));
		EXPECT_EQ(keys(table).size(), 5000u);
		return made;
	};
	EXPECT_EQ(grow([](int i) { return Uint64(i); }), 2);
	EXPECT_EQ(grow([](int i) { return Uint64(i) * 2 + 1001; }), 2);
	EXPECT_EQ(grow([](int i) { return aimed_at_one_run(Uint64(i)); }), 3);
}

TEST_F(TableTest, RefusedIndexReportsOnceAndWalksTheChains) {
	Table<int, int> table;
	ReportRecorder recorder;
	for (int k = 0; k < 16; k++)
		table.set(k * 8, k); // one chain; the slabs have room for 30 entries
	pool->fail_from = pool->allocations; // no index now
	table.set(16 * 8, 16);
	pool->fail_from = -1;
	for (int k = 17; k < 300; k++)
		table.set(k * 8, k);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Table: no memory for its lookup index; lookups walk the chains" });
	EXPECT_EQ(count_of(pool->descriptions, "HashTable index"), 1); // asked once
	EXPECT_EQ(blocks(), 1 + count_of(pool->descriptions, "HashTable entries"));
	for (int k = 0; k < 300; k++)
		EXPECT_EQ(table.get(k * 8), k);
	EXPECT_FALSE(table.has(4));
	std::vector<int> walked = keys(table);
	ASSERT_EQ(walked.size(), 300u);
	EXPECT_EQ(walked.front(), 299 * 8);

	// Once it has shrunk and grown again the index is asked for anew.
	for (int k = 299; k >= 5; k--)
		EXPECT_TRUE(table.erase(k * 8));
	for (int k = 5; k < 100; k++)
		table.set(k * 8, k);
	EXPECT_GT(count_of(pool->descriptions, "HashTable index"), 1);
	EXPECT_EQ(blocks(), 1 + count_of(pool->descriptions, "HashTable entries") + 1); // it has one
	EXPECT_EQ(recorder.messages().size(), 1u);
}

namespace {

// A key that counts its comparisons and otherwise is the key it holds, both
// hashes included: how many keys a lookup compares shows how the index sorts
// them apart.
template <class K>
struct Counted {
	K key;
	static inline long compares = 0;
	bool operator==(const Counted &p_other) const {
		compares++;
		return key == p_other.key;
	}
};

} // namespace

template <class K>
struct TableKeyHash<Counted<K>> {
	static Uint32 hash(const Counted<K> &p_key) { return TableKeyHash<K>::hash(p_key.key); }
	static Uint32 index_hash(const Counted<K> &p_key) { return TableKeyHash<K>::index_hash(p_key.key); }
};

namespace {

// Keys chosen to share the hash that picks their bucket: as a table of them
// fills and is searched, each lookup must compare about one key, and their
// index hashes must spread over the index's slots as random values would.
// Stored and missing keys come from the same family.
template <class K>
void expect_spread(const std::vector<K> &p_stored, const std::vector<K> &p_missing) {
	const Uint32 shared = TableKeyHash<K>::hash(p_stored[0]);
	for (const K &k : p_stored)
		ASSERT_EQ(TableKeyHash<K>::hash(k), shared); // the family really collides
	for (const K &k : p_missing)
		ASSERT_EQ(TableKeyHash<K>::hash(k), shared);

	const long n = long(p_stored.size());
	Table<Counted<K>, int> table;
	Counted<K>::compares = 0;
	for (long i = 0; i < n; i++)
		table.set(Counted<K>{ p_stored[size_t(i)] }, int(i));
	for (long i = 0; i < n; i++)
		EXPECT_EQ(table.get(Counted<K>{ p_stored[size_t(i)] }), int(i));
	for (const K &k : p_missing)
		EXPECT_FALSE(table.has(Counted<K>{ k }));
	// One comparison per successful lookup, and a few more for the first 64
	// insertions, which walk the one chain before there is an index. A
	// colliding index hash would cost a comparison per key in its probe run.
	EXPECT_LE(Counted<K>::compares, n + 64 * 64 / 2 + n / 100);
	ASSERT_EQ(table.size(), int(n));

	// n keys thrown at random into 4n slots take 4n(1 - e^(-1/4)), about
	// 0.88n, distinct ones; keys that pile up take far fewer.
	std::set<Uint32> homes;
	for (const K &k : p_stored)
		homes.insert(TableKeyHash<K>::index_hash(k) & Uint32(4 * n - 1));
	EXPECT_GE(long(homes.size()), n * 8 / 10);
}

// Every text made of p_blocks blocks, each "aB" or "b!": djb2 gives them all
// one hash, as 'a' * 33 + 'B' == 'b' * 33 + '!'.
std::vector<String> djb2_colliding(int p_blocks) {
	std::vector<String> texts;
	for (int bits = 0; bits < (1 << p_blocks); bits++) {
		String text;
		for (int b = 0; b < p_blocks; b++)
			text += (bits >> b) & 1 ? "b!" : "aB";
		texts.push_back(text);
	}
	return texts;
}

// "key", a zero unit, then a number: String's hash stops at the zero unit.
std::vector<String> equal_up_to_a_zero_unit(int p_from, int p_count) {
	std::vector<String> texts;
	for (int i = p_from; i < p_from + p_count; i++) {
		String text = "key";
		text += String::CharType(0);
		text += String::num(i);
		texts.push_back(text);
	}
	return texts;
}

// Values whose two halves are equal, so both fold to 0.
std::vector<Uint64> folding_to_zero(Uint64 p_from, int p_count) {
	std::vector<Uint64> values;
	for (Uint64 i = p_from; i < p_from + Uint64(p_count); i++)
		values.push_back(i << 32 | i);
	return values;
}

} // namespace

TEST_F(TableTest, IndexSpreadsKeysThatShareTheirHash) {
	std::vector<String> blocks = djb2_colliding(13);
	std::vector<String> stored(blocks.begin(), blocks.begin() + 4096), missing(blocks.begin() + 4096, blocks.end());
	{
		SCOPED_TRACE("djb2 collisions");
		expect_spread(stored, missing);
	}
	{
		SCOPED_TRACE("equal up to a zero unit");
		expect_spread(equal_up_to_a_zero_unit(0, 4096), equal_up_to_a_zero_unit(4096, 1000));
		// The length counts too: the same text with one more zero unit.
		String key = equal_up_to_a_zero_unit(0, 1)[0], longer = key + String::CharType(0);
		EXPECT_NE(TableKeyHash<String>::index_hash(key), TableKeyHash<String>::index_hash(longer));
	}
	{
		SCOPED_TRACE("wide integers folding alike");
		expect_spread(folding_to_zero(1, 4096), folding_to_zero(5000, 1000));
	}
}

namespace {

// Walks the table while changing it at every step, and checks each step
// against the model: next(k) gives the key after k in the order of the
// table as it is at that step, whatever was inserted or erased before or
// after k, and however often the index was made or dropped on the way.
template <class K, class F>
void walk_while_changing(F p_key) {
	Table<K, int> table;
	BucketOrder<K> order;
	std::set<int> present;
	Uint32 seed = 777;
	auto next_random = [&seed](Uint32 p_range) {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 8) % p_range;
	};
	int steps = 0;
	for (int round = 0; round < 40; round++) {
		// Grow towards 200 keys in the first rounds, shrink in the others.
		const bool growing = round < 20;
		int first = int(next_random(200));
		if (present.insert(first).second)
			order.inserted(p_key(first));
		table.set(p_key(first), first);

		std::vector<K> want = order.order();
		const K *k = table.next(nullptr);
		ASSERT_TRUE(k && *k == want.front());
		while (k) {
			const K current = *k;
			int number = int(next_random(200));
			bool insert = growing ? next_random(3) != 0 : next_random(3) == 0;
			if (insert) {
				if (present.insert(number).second)
					order.inserted(p_key(number));
				table.set(p_key(number), number);
			} else if (!(p_key(number) == current)) {
				EXPECT_EQ(table.erase(p_key(number)), present.erase(number) == 1);
				order.erased(p_key(number));
			}
			ASSERT_EQ(table.size(), int(present.size()));

			want = order.order();
			auto at = std::find(want.begin(), want.end(), current);
			ASSERT_TRUE(at != want.end());
			const K *after = table.next(k);
			if (at + 1 == want.end())
				ASSERT_EQ(after, nullptr) << "round " << round;
			else
				ASSERT_TRUE(after && *after == *(at + 1)) << "round " << round;
			k = after;
			steps++;
		}
	}
	EXPECT_GT(steps, 2000); // the walks were long enough to cross the index sizes
}

} // namespace

TEST_F(TableTest, WalkFollowsTheTableAsItChanges) {
	{
		SCOPED_TRACE("integers");
		walk_while_changing<int>([](int p_number) { return p_number * 3 - 100; });
	}
	{
		SCOPED_TRACE("keys sharing their hash");
		walk_while_changing<Colliding>([](int p_number) {
			Colliding key;
			key.value = p_number;
			return key;
		});
	}
	{
		SCOPED_TRACE("texts");
		walk_while_changing<String>([](int p_number) { return String("k") + String::num(p_number); });
	}
}

// Erasing the key a walk stands on ends the walk with a report; the next
// step does not read the freed key.
TEST_F(TableTest, StepFromAnErasedKeyReportsAndEnds) {
	for (int count : { 3, 100 }) { // chains alone, and with the index
		SCOPED_TRACE(count);
		Table<String, int> table;
		for (int i = 0; i < count; i++)
			table.set(String("key/") + String::num(i), i);
		const String *k = table.next(nullptr);
		k = table.next(k);
		ASSERT_NE(k, nullptr);
		ReportRecorder recorder;
		EXPECT_TRUE(table.erase(String(*k)));
		EXPECT_EQ(table.next(k), nullptr);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !e ' failed. returned: false" });
		EXPECT_EQ(table.size(), count - 1);
		EXPECT_EQ(int(keys(table).size()), count - 1);

		// So does clearing it: with no array left there is nothing to report.
		recorder.clear();
		k = table.next(nullptr);
		table.clear();
		EXPECT_EQ(table.next(k), nullptr);
		EXPECT_TRUE(recorder.messages().empty());
	}
}
