/*
 * Drives the static calls of Memory and the pool_new and pool_delete families, first with no pool
 * registered, then with the pools of the PoolTest fixture. Refused calls are checked twice: by the
 * answer they give and by the messages a ReportRecorder collects, which must match word for word
 * and in order, so rewording a condition in the memory code breaks these tests. Object lifetimes
 * are followed through static counters that carry over between tests, so a test sets a counter to
 * zero before relying on it. Memory use is mostly measured as the difference from a value taken
 * beforehand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "os/memory.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

// A class whose constructor and destructor leave a visible trace.
struct Traced {
	static int constructed;
	static int destroyed;
	int value;
	explicit Traced(int p_value) :
			value(p_value) { constructed++; }
	~Traced() { destroyed++; }
};
int Traced::constructed = 0;
int Traced::destroyed = 0;

struct Base {
	static int base_destroyed;
	virtual ~Base() { base_destroyed++; }
};
int Base::base_destroyed = 0;

// Being polymorphic and holding data, this first base takes up room at the start of Derived, which
// pushes the Base part to a non-zero offset.
struct Other {
	int filler[3] = { 1, 2, 3 };
	virtual ~Other() {}
};

// A Base pointer to this object does not hold the address of the allocated block, because the
// Other part comes first.
struct Derived : Other, Base {
	static int derived_destroyed;
	char payload[64] = {};
	~Derived() override { derived_destroyed++; }
};
int Derived::derived_destroyed = 0;

// A null handle that names a registered pool, so the null test is what fails.
MID null_in_pool0() {
	MID m;
	m._pool_index = 0;
	return m;
}

// A non-null handle whose pool index was never registered.
MID foreign_index(Sint16 p_index) {
	// Static, so the address stored in the returned handle stays valid after the function ends.
	static int dummy;
	MID m(1, &dummy);
	m._pool_index = p_index;
	return m;
}

} // namespace

TEST(MemoryWithoutPools, EveryStaticCallReportsAndAnswers) {
	ReportRecorder recorder;
	Traced::constructed = 0;
	// The calls that give a value share this text; free_static returns nothing, so its message
	// lacks the "returned: 0" part.
	const char *missing = "Condition ' !MemoryPoolStatic::get_singleton() ' failed. returned: 0";

	EXPECT_EQ(Memory::alloc_static(8, "x"), nullptr);
	EXPECT_EQ(Memory::realloc_static(nullptr, 8), nullptr);
	EXPECT_EQ(Memory::get_static_mem_usage(), 0);
	// The address of a local will do here, since without a pool the call must report and return
	// without freeing anything.
	int local = 0;
	Memory::free_static(&local);
	// With no block to build in, the constructor must not run, so the counter stays at 0.
	Traced *t = pool_new(Traced(5));
	EXPECT_EQ(t, nullptr);
	EXPECT_EQ(Traced::constructed, 0);

	std::vector<std::string> want = { missing, missing, missing,
		"Condition ' !MemoryPoolStatic::get_singleton() ' failed.", missing };
	EXPECT_EQ(recorder.messages(), want);
}

class MemoryFacade : public PoolTest {};

TEST_F(MemoryFacade, FailureTable) {
	struct Case {
		const char *name;
		// Every call is squeezed into a long so that one table can hold them all; calls without a
		// result return 0.
		std::function<long()> call;
		long result;
		std::vector<std::string> reports;
	};
	const std::string bad_index = "Index p_MID._pool_index out of size (memory_pools_in_use).";
	// The messages also pin the order of the checks. For MID(), resize_dynamic reports the null
	// test, while free_dynamic, lock and get_size report the index first; is_valid answers false
	// for it without a report. Index 3 is below the limit of 16 yet refused, because the bound is
	// the number of pools in use. The first case packs two facts into one number: -9 is -1 * 10 +
	// 1, a pool index of -1 and a null handle.
	const Case cases[] = {
		{ "alloc_dynamic pool 16", [] { MID m = Memory::alloc_dynamic(8, "x", 16); return long(m._pool_index) * 10 + m.is_null(); },
				-9, { "Index p_pool_index out of size (memory_pools_in_use)." } },
		{ "alloc_dynamic pool 1 (only 0 registered)", [] { return long(Memory::alloc_dynamic(8, "x", 1).is_null()); },
				1, { "Index p_pool_index out of size (memory_pools_in_use)." } },
		{ "resize_dynamic MID()", [] { return long(Memory::resize_dynamic(MID(), 8)); },
				ERR_PARAMETER_RANGE_ERROR, { "Condition ' p_MID.is_null() ' failed. returned: ERR_PARAMETER_RANGE_ERROR" } },
		{ "resize_dynamic foreign index", [] { return long(Memory::resize_dynamic(foreign_index(3), 8)); },
				ERR_PARAMETER_RANGE_ERROR, { bad_index } },
		{ "free_dynamic MID()", [] { Memory::free_dynamic(MID()); return 0L; }, 0, { bad_index } },
		{ "free_dynamic null in pool 0", [] { Memory::free_dynamic(null_in_pool0()); return 0L; },
				0, { "Condition ' p_MID.is_null() ' failed." } },
		{ "is_locked null", [] { return long(Memory::is_locked(null_in_pool0())); },
				0, { "Condition ' p_MID.is_null() ' failed. returned: false" } },
		{ "lock null", [] { return long(Memory::lock(null_in_pool0())); },
				ERR_INVALID_PARAMETER, { "Condition ' p_MID.is_null() ' failed. returned: ERR_INVALID_PARAMETER" } },
		{ "lock MID()", [] { return long(Memory::lock(MID())); }, ERR_INVALID_PARAMETER, { bad_index } },
		{ "get null", [] { return long(Memory::get(null_in_pool0()) != nullptr); },
				0, { "Condition ' p_MID.is_null() ' failed. returned: 0" } },
		{ "get foreign index", [] { return long(Memory::get(foreign_index(-7)) != nullptr); }, 0, { bad_index } },
		{ "unlock null", [] { Memory::unlock(null_in_pool0()); return 0L; }, 0, { "Condition ' p_MID.is_null() ' failed." } },
		{ "get_size null", [] { return long(Memory::get_size(null_in_pool0())); },
				-1, { "Condition ' p_MID.is_null() ' failed. returned: -1" } },
		{ "get_size MID()", [] { return long(Memory::get_size(MID())); }, -1, { bad_index } },
		{ "is_valid MID()", [] { return long(Memory::is_valid(MID())); }, 0, {} },
		{ "is_valid foreign index", [] { return long(Memory::is_valid(foreign_index(15))); }, 0, { bad_index } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A new recorder for each case keeps the messages of one call out of the next comparison.
		ReportRecorder recorder;
		EXPECT_EQ(c.call(), c.result);
		EXPECT_EQ(recorder.messages(), c.reports);
	}
}

TEST_F(MemoryFacade, DynamicBlockLifecycle) {
	ReportRecorder recorder;
	MID m = Memory::alloc_dynamic(16, "block");
	ASSERT_FALSE(m.is_null());
	EXPECT_EQ(m._pool_index, 0);
	EXPECT_TRUE(Memory::is_valid(m));
	EXPECT_EQ(Memory::get_size(m), 16);
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), 16);

	// Locks nest: two locks and one unlock leave it locked.
	EXPECT_EQ(Memory::lock(m), OK);
	EXPECT_EQ(Memory::lock(m), OK);
	Memory::unlock(m);
	EXPECT_TRUE(Memory::is_locked(m));
	ASSERT_NE(Memory::get(m), nullptr);
	memcpy(Memory::get(m), "0123456789abcdef", 16);
	Memory::free_dynamic(m); // refused: locked
	EXPECT_TRUE(Memory::is_valid(m));
	// Two locks less one unlock leave a count of 1, which is enough to refuse the resize.
	EXPECT_EQ(Memory::resize_dynamic(m, 32), ERR_LOCKED);
	// Brings the lock count to zero; the resize and the final free are refused before this.
	Memory::unlock(m);

	EXPECT_EQ(Memory::resize_dynamic(m, 32), OK);
	Memory::lock(m);
	// The address is asked for again because growing from 16 to 32 bytes may move the block; the
	// first 16 bytes must survive.
	EXPECT_EQ(memcmp(Memory::get(m), "0123456789abcdef", 16), 0);
	Memory::unlock(m);
	Memory::free_dynamic(m);
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), 0);

	std::vector<std::string> want = { "Condition ' alloc_item->lock>0 ' failed.",
		"Condition ' alloc_item->lock>0 ' failed. returned: ERR_LOCKED" };
	EXPECT_EQ(recorder.messages(), want);
}

TEST_F(MemoryFacade, SeventeenthPoolIsRefused) {
	std::vector<MemoryPoolDynamicMalloc *> extra;
	// Starts at 1 because the fixture's pool already holds slot 0: fifteen more make 16.
	for (int i = 1; i < Memory::MAX_MEMORY_POOLS; i++) {
		extra.push_back(new MemoryPoolDynamicMalloc);
		Memory::add_dynamic_pool(extra.back());
	}
	EXPECT_EQ(Memory::get_dynamic_pool_count(), 16);
	{
		ReportRecorder recorder;
		MemoryPoolDynamicMalloc one_too_many;
		Memory::add_dynamic_pool(&one_too_many);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' memory_pools_in_use == MAX_MEMORY_POOLS ' failed." });
		EXPECT_EQ(Memory::get_dynamic_pool_count(), 16);
		// Capturing starts inside the block, so whatever the destructor of one_too_many prints at
		// the closing brace is caught as well.
		testing::internal::CaptureStdout(); // the leak reports of the pools below
	}
	// The registry is reset before the extra pools are deleted, so that it keeps no pointers to
	// them, and the fixture's own pool is then registered again.
	Memory::reset_dynamic_pools_for_tests();
	Memory::add_dynamic_pool(dynamic_pool);
	for (MemoryPoolDynamicMalloc *p : extra)
		delete p;
	testing::internal::GetCapturedStdout();
}

TEST_F(MemoryFacade, LockAndAllocate) {
	ReportRecorder recorder;
	MID mid;
	// The two sizes add up to one block, 8 + 24 = 32 bytes, and the returned pointer lies 8 bytes
	// past its start.
	Uint8 *payload = static_cast<Uint8 *>(Memory::alloc_dynamic_locked(8, &mid, 24));
	ASSERT_NE(payload, nullptr);
	EXPECT_TRUE(Memory::is_locked(mid));
	EXPECT_EQ(Memory::get_size(mid), 32);
	EXPECT_EQ(payload - static_cast<Uint8 *>(Memory::get(mid)), 8);

	// The caller's MID must be null.
	EXPECT_EQ(Memory::alloc_dynamic_locked(8, &mid, 24), nullptr);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !p_mid->is_null() ' failed. returned: failptr" });
	Memory::unlock(mid);
	Memory::free_dynamic(mid);

	recorder.clear();
	char place[16];
	// An exact fit passes, since 16 < 16 is false; asking for 17 bytes in 16 fails, since 16 < 17
	// is true.
	EXPECT_EQ(Memory::check_placement(16, place, 16), place);
	EXPECT_EQ(Memory::check_placement(17, place, 16), nullptr);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' check < p_size ' failed. returned: failptr" });
}

TEST_F(MemoryFacade, PoolNewDescribesItsSiteAndDeletesTheMostDerived) {
	static_pool->set_debug_level(MemoryPoolStatic::LEVEL_NONE);
	Traced::constructed = Traced::destroyed = 0;
	int before = Memory::get_static_mem_usage();
	Traced *t = pool_new(Traced(7));
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(t->value, 7);
	EXPECT_EQ(Traced::constructed, 1);
	EXPECT_EQ(Memory::get_static_mem_usage() - before, int(sizeof(Traced)));
	pool_delete(t);
	EXPECT_EQ(Traced::destroyed, 1);
	EXPECT_EQ(Memory::get_static_mem_usage(), before);

	Base::base_destroyed = Derived::derived_destroyed = 0;
	// The conversion to Base moves the pointer past the Other part, so b points into the block and
	// not at its start.
	Base *b = pool_new(Derived);
	ASSERT_NE(b, nullptr);
	pool_delete(b); // through a base that is not the first: the whole block goes back
	EXPECT_EQ(Derived::derived_destroyed, 1);
	EXPECT_EQ(Base::base_destroyed, 1);
	EXPECT_EQ(Memory::get_static_mem_usage(), before);
}

TEST_F(MemoryFacade, PoolNewOfARefusedBlockRunsNoConstructor) {
	// The replacement goes into static_pool, so the fixture's member does not keep pointing at the
	// deleted pool.
	delete static_pool;
	FailingStaticPool *failing = new FailingStaticPool;
	failing->set_debug_level(MemoryPoolStatic::LEVEL_NONE);
	failing->fail_from = 0;
	static_pool = failing;

	Traced::constructed = 0;
	testing::internal::CaptureStdout();
	EXPECT_EQ(pool_new(Traced(1)), nullptr);
	EXPECT_EQ(Traced::constructed, 0);
	// Created after the single-object pool_new, so the one message expected is that of the array
	// form.
	ReportRecorder recorder;
	EXPECT_EQ(pool_new_array(int, 3), nullptr);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !mem ' failed. returned: failptr" });
}

TEST_F(MemoryFacade, ArraysKeepTheirCountBeforeTheFirstElement) {
	int before = Memory::get_static_mem_usage();
	Uint32 *a = pool_new_array(Uint32, 3);
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
	EXPECT_EQ(pool_array_len(a), 3u);
	// The element count sits in the four bytes just before the first element.
	EXPECT_EQ(*reinterpret_cast<Uint32 *>(reinterpret_cast<Uint8 *>(a) - 4), 3u);
	// Three elements of 4 bytes make the 12; the header is counted as used memory too.
	EXPECT_EQ(Memory::get_static_mem_usage() - before, POOL_ARRAY_HEADER + 12);
	pool_delete_array(a);

	Traced::constructed = Traced::destroyed = 0;
	// Traced has no default constructor, which array elements need. A local class cannot have
	// static data members, so this one borrows the counters of Traced.
	struct Counted {
		Counted() { Traced::constructed++; }
		~Counted() { Traced::destroyed++; }
	};
	Counted *c = pool_new_array(Counted, 4);
	ASSERT_NE(c, nullptr);
	EXPECT_EQ(Traced::constructed, 4);
	// Only the pointer is passed, so the number of destructors to run has to come from the stored
	// count.
	pool_delete_array(c);
	EXPECT_EQ(Traced::destroyed, 4);
	EXPECT_EQ(Memory::get_static_mem_usage(), before);
}

TEST_F(MemoryFacade, FourThreadsKeepTheCountersExact) {
	int static_before = Memory::get_static_mem_usage();
	auto work = [](int p_seed) {
		std::vector<void *> blocks;
		std::vector<MID> mids;
		for (int i = 0; i < 2000; i++) {
			// Gives sizes from 1 to 100, never 0: seed 3 with i = 1 is 1 + (93 + 7) % 100 = 1.
			int size = 1 + (p_seed * 31 + i * 7) % 100;
			blocks.push_back(Memory::alloc_static(size, "thread block"));
			mids.push_back(Memory::alloc_dynamic(size, "thread mid"));
			// Frees 667 of the 2000 pairs along the way, so frees mix with allocations in other
			// threads; the remaining 1333 are freed after the loop.
			if (i % 3 == 0) {
				Memory::free_static(blocks.back());
				blocks.pop_back();
				Memory::free_dynamic(mids.back());
				mids.pop_back();
			}
		}
		for (void *b : blocks)
			Memory::free_static(b);
		for (MID m : mids)
			Memory::free_dynamic(m);
	};
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++)
		threads.emplace_back(work, t);
	// The counters are read only after every thread has ended, when no block should be left.
	for (std::thread &t : threads)
		t.join();
	EXPECT_EQ(Memory::get_static_mem_usage(), static_before);
	EXPECT_EQ(static_pool->get_block_count(), 0);
	EXPECT_EQ(Memory::get_dynamic_mem_usage(), 0);
	// The peak depends on how the threads overlap, so only a lower bound can be checked.
	EXPECT_GE(static_pool->get_max_count(), 4);
}
