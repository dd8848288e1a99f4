/*
 * Checks DVector's shared, copy-on-write blocks: when a writer gets a private copy, how locks
 * restrict access, how often elements are built and destroyed, and what remains when the pool
 * refuses. The fixture registers a fresh FailingDynamicPool for each test, and a test turns on its
 * switches once the vectors it needs are built. Helpers read back elements and reference counts,
 * memory usage shows how many blocks exist, and ReportRecorder captures the exact error reports.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "types/dvector.h"
#include "types/string/rstring.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

// A dynamic pool that refuses on demand: new blocks from the Nth allocation
// on, every resize, or the first lock of the block it handed out last.
class FailingDynamicPool : public MemoryPoolDynamicMalloc {
public:
	int allocations = 0;
	int fail_alloc_from = -1; // -1: never
	bool fail_realloc = false;
	bool fail_lock_of_new = false;
	MemoryPoolDynamic_Handle last_alloc;

	MemoryPoolDynamic_Handle alloc_mem(int p_bytes, const char *p_description) override {
		// The counter moves only while fail_alloc_from is 0 or more, so N counts from the moment
		// the switch is set: with 2, the next two allocations succeed and the third gets a null
		// handle. A refused request leaves last_alloc as it was.
		if (fail_alloc_from >= 0 && allocations++ >= fail_alloc_from)
			return MemoryPoolDynamic_Handle();
		last_alloc = MemoryPoolDynamicMalloc::alloc_mem(p_bytes, p_description);
		return last_alloc;
	}
	Error realloc_mem(MemoryPoolDynamic_Handle p_handle, int p_bytes) override {
		if (fail_realloc)
			return ERR_OUT_OF_MEMORY;
		return MemoryPoolDynamicMalloc::realloc_mem(p_handle, p_bytes);
	}
	Error lock_mem(MemoryPoolDynamic_Handle p_handle) override {
		// Only the newest block is refused, so the block a private copy is made from can still be
		// locked and read.
		if (fail_lock_of_new && p_handle.item == last_alloc.item)
			return ERR_LOCKED;
		return MemoryPoolDynamicMalloc::lock_mem(p_handle);
	}
};

class DVectorTest : public PoolTest {
protected:
	FailingDynamicPool *pool = nullptr;

	void SetUp() override {
		PoolTest::SetUp();
		pool = new FailingDynamicPool;
		Memory::reset_dynamic_pools_for_tests();
		Memory::add_dynamic_pool(pool);
	}
	void TearDown() override {
		PoolTest::TearDown();
		// The fixture owns the pool and deletes it last, so it is still there while the base class
		// tears down.
		delete pool;
	}
};

template <class T>
std::vector<T> elements(const DVector<T> &p_vector) {
	// Goes through get(), which refuses a locked block, so the vector must be unlocked here.
	std::vector<T> result;
	for (int i = 0; i < p_vector.size(); i++)
		result.push_back(p_vector.get(i));
	return result;
}

DVector<int> make(std::initializer_list<int> p_values) {
	DVector<int> v;
	// Failed pushes go unnoticed, so failure switches have to be set after this call.
	for (int x : p_values)
		v.push_back(x);
	return v;
}

// The block's header {size, refcount} sits right before the elements.
template <class T>
int refcount(const DVector<T> &p_vector) {
	// data() gives null without a lock. A plain lock is used because write_lock would detach a
	// shared vector and the count would then read 1.
	p_vector.lock();
	int count = reinterpret_cast<const Sint32 *>(p_vector.data())[-1];
	p_vector.unlock();
	return count;
}

// Counts constructions and destructions of elements.
struct Traced {
	static int alive;
	int value = 7;
	Traced() { alive++; }
	Traced(const Traced &p_other) :
			value(p_other.value) { alive++; }
	// Assignment overwrites an element that already exists, so alive stays as it is.
	Traced &operator=(const Traced &) = default;
	~Traced() { alive--; }
};
int Traced::alive = 0;

struct Point {
	float x = 0, y = 0, z = 0;
	bool operator==(const Point &p_other) const { return x == p_other.x && y == p_other.y && z == p_other.z; }
};

} // namespace

TEST_F(DVectorTest, ResizeRefusesNegativeAndSkipsEqualSize) {
	ReportRecorder recorder;
	DVector<int> a = make({ 1, 2 });
	EXPECT_EQ(a.resize(-1), 25);
	EXPECT_EQ(elements(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' p_size<0 ' failed. returned: ERR_INVALID_PARAMETER" }));

	// Equal size on a shared vector: no private copy.
	DVector<int> b = a;
	// A private copy would add a second block to this figure and drop a's count to 1.
	int used = Memory::get_dynamic_mem_usage();
	EXPECT_EQ(b.resize(b.size()), OK);
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), used);
	EXPECT_EQ(refcount(a), 2);
}

TEST_F(DVectorTest, OneExactBlockPerVector) {
	DVector<int> v;
	EXPECT_EQ(v.size(), 0);
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), 0);
	// push_back returns true on failure, so false means the element went in.
	EXPECT_FALSE(v.push_back(5));
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), 12); // header and one int
	EXPECT_EQ(refcount(v), 1);
	v.push_back(6);
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), 16);
	v.clear();
	EXPECT_EQ(v.size(), 0);
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), 0);
}

TEST_F(DVectorTest, WritingThroughACopyDetachesOnlyTheWriter) {
	DVector<int> a = make({ 1, 2, 3 });
	DVector<int> b;
	b = a;
	EXPECT_EQ(refcount(a), 2);
	b.set(0, 9);
	EXPECT_EQ(elements(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(elements(b), (std::vector<int>{ 9, 2, 3 }));
	EXPECT_EQ(refcount(a), 1);
	EXPECT_EQ(refcount(b), 1);

	// write_lock copies too; a plain lock does not.
	DVector<int> c = a;
	// Detaching comes before data() is taken; after a plain lock the same write would land in the
	// block a still shares.
	c.write_lock();
	c.data()[1] = 8;
	c.unlock();
	EXPECT_EQ(elements(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(elements(c), (std::vector<int>{ 1, 8, 3 }));

	// Resizing a shared vector copies first.
	DVector<int> d = a;
	d.resize(1);
	EXPECT_EQ(elements(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(elements(d), (std::vector<int>{ 1 }));
}

TEST_F(DVectorTest, AccessWhileLockedIsRefused) {
	DVector<int> v = make({ 4, 5 });
	ReportRecorder recorder;
	v.lock();
	EXPECT_TRUE(v.is_locked());
	// Under a lock set() and get() are refused, get() returning a default 0, while size() and
	// data() answer without a report. Hence just two messages, in call order.
	v.set(0, 1);
	EXPECT_EQ(v.get(1), 0);
	EXPECT_EQ(v.size(), 2);
	EXPECT_EQ(v.data()[0], 4);
	v.unlock();
	EXPECT_FALSE(v.is_locked());
	EXPECT_EQ(elements(v), (std::vector<int>{ 4, 5 }));
	std::vector<std::string> want = {
		"Condition ' Memory::is_locked(mem) ' failed.",
		"Condition ' Memory::is_locked(mem) ' failed. returned: ret",
	};
	EXPECT_EQ(recorder.messages(), want);
}

TEST_F(DVectorTest, BadIndices) {
	DVector<String> v;
	v.push_back("a");
	v.push_back("b");
	v.push_back("c");
	ReportRecorder recorder;
	v.remove(3);
	v.set(-1, "x");
	EXPECT_TRUE(v.get(3).empty());
	EXPECT_TRUE(v[-1].empty());
	EXPECT_EQ(recorder.count(), 4u);
	for (const std::string &m : recorder.messages())
		EXPECT_EQ(m, "Index p_index out of size (size()).");
	EXPECT_EQ(v.size(), 3);

	v.remove(0);
	ASSERT_EQ(v.size(), 2);
	EXPECT_TRUE(v[0] == "b");
	EXPECT_TRUE(v[1] == "c");

	// The empty vector answers is_locked after the facade's report on its null handle.
	recorder.clear();
	EXPECT_FALSE(DVector<int>().is_locked());
	EXPECT_EQ(recorder.count(), 1u);
}

TEST_F(DVectorTest, ClassElementsAreBuiltAndDestroyedOnce) {
	DVector<String> strings;
	strings.resize(2);
	EXPECT_TRUE(strings.get(0).empty());
	EXPECT_TRUE(strings.get(1).empty());

	DVector<Point> points;
	points.resize(2);
	EXPECT_EQ(points.get(1), Point());

	Traced::alive = 0;
	{
		DVector<Traced> a;
		a.resize(3);
		EXPECT_EQ(Traced::alive, 3);
		DVector<Traced> b = a;
		EXPECT_EQ(Traced::alive, 3);
		b.resize(2); // b copies 3 elements, then destroys one
		EXPECT_EQ(Traced::alive, 5);
	}
	EXPECT_EQ(Traced::alive, 0);

	// Strings copied into a private block share their text with the originals.
	DVector<String> names;
	names.push_back("shared text");
	// String texts live in the static pool and vector blocks in the dynamic one, so this count
	// would rise by 2 if detaching duplicated the text.
	int blocks = static_pool->get_block_count();
	DVector<String> copy = names;
	copy.push_back("x");
	EXPECT_EQ(static_pool->get_block_count(), blocks + 1); // only the new "x"
	EXPECT_TRUE(names[0] == "shared text");
}

TEST_F(DVectorTest, NestedVectorsAreCountedNotCopied) {
	DVector<DVector<int>> outer;
	outer.push_back(make({ 1, 2 }));
	DVector<DVector<int>> copy = outer;
	copy.push_back(make({ 3 }));
	EXPECT_EQ(refcount(outer.get(0)), 3); // outer's, copy's and the one get() returned
	EXPECT_EQ(elements(copy.get(0)), (std::vector<int>{ 1, 2 }));
}

TEST_F(DVectorTest, FailedGrowthWritesNothing) {
	DVector<int> v = make({ 1, 2 });
	ReportRecorder recorder;
	pool->fail_realloc = true;
	EXPECT_TRUE(v.push_back(3));
	EXPECT_EQ(elements(v), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(v.resize(10), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(elements(v), (std::vector<int>{ 1, 2 }));
	const std::string growth = "Condition ' Memory::resize_dynamic(mem,sizeof(Header)+p_size*sizeof(T)) ' failed. returned: ERR_OUT_OF_MEMORY";
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ growth, growth }));

	recorder.clear();
	// An empty vector has no block to resize, so growing it asks for a new one and fails with a
	// different report from the two above.
	pool->fail_alloc_from = 0;
	DVector<int> empty;
	EXPECT_TRUE(empty.push_back(1));
	EXPECT_EQ(empty.size(), 0);
	EXPECT_TRUE(recorder.has("Condition ' mem.is_null() ' failed. returned: ERR_OUT_OF_MEMORY"));
}

TEST_F(DVectorTest, FailedShrinkKeepsTheShorterSize) {
	DVector<String> v;
	v.resize(3);
	v.set(2, "last");
	pool->fail_realloc = true;
	ReportRecorder recorder;
	// Unlike a failed growth, which keeps the old size, a refused shrink still leaves the vector
	// at size 1.
	EXPECT_EQ(v.resize(1), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(v.size(), 1);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' err ' failed. returned: err" }));
}

TEST_F(DVectorTest, SizesBeyondThePoolAreRefusedNotWrapped) {
	ReportRecorder recorder;
	DVector<Sint64> v;
	// 8 + 2^31 x 8 bytes would wrap to a small 32-bit count.
	EXPECT_EQ(v.resize(INT_MAX), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(v.size(), 0);
	v.push_back(1);
	// Here the vector has a block, so the resize path is tried instead of the allocation path: 8 +
	// (2^30 - 1) x 8 = 2^33 bytes, which is 0 in 32 bits.
	EXPECT_EQ(v.resize(INT_MAX / 2), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(elements(v), (std::vector<Sint64>{ 1 }));
	std::vector<std::string> want = {
		"Condition ' mem.is_null() ' failed. returned: ERR_OUT_OF_MEMORY",
		"Condition ' Memory::resize_dynamic(mem,sizeof(Header)+p_size*sizeof(T)) ' failed. returned: ERR_OUT_OF_MEMORY",
	};
	EXPECT_EQ(recorder.messages(), want);
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), 16);
}

TEST_F(DVectorTest, NoPrivateCopyMeansNoWrite) {
	struct Failure {
		const char *name;
		bool alloc, lock;
	};
	const Failure failures[] = { { "allocation", true, false }, { "lock", false, true } };
	for (const Failure &f : failures) {
		SCOPED_TRACE(f.name);
		DVector<int> a = make({ 1, 2 });
		DVector<int> b = a;
		pool->allocations = 0;
		pool->fail_alloc_from = f.alloc ? 0 : -1;
		pool->fail_lock_of_new = f.lock;
		// Building a made its block the last one allocated. Without this reset the lock case would
		// refuse that shared block instead of the new copy.
		pool->last_alloc = MemoryPoolDynamic_Handle();

		b.set(0, 9);
		EXPECT_EQ(b.resize(5), ERR_OUT_OF_MEMORY);
		EXPECT_TRUE(b.push_back(3));
		b.remove(0);
		b.write_lock();
		// write_lock returns nothing, so a caller learns of the failure only from is_locked() or a
		// null data().
		EXPECT_FALSE(b.is_locked());
		{
			ReportRecorder quiet; // data() of an unlocked block reports in the pool
			EXPECT_EQ(b.data(), nullptr);
		}

		pool->fail_alloc_from = -1;
		pool->fail_lock_of_new = false;
		EXPECT_EQ(elements(a), (std::vector<int>{ 1, 2 }));
		EXPECT_EQ(elements(b), (std::vector<int>{ 1, 2 }));
		EXPECT_EQ(refcount(a), 2); // still shared
		// One shared block, 8 bytes of header and two ints.
		EXPECT_EQ(Memory::get_dynamic_mem_usage(), 16); // no half-made copy kept
	}
}
