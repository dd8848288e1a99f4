/*
 * Exercises an allocator that hands out ids instead of addresses and may slide its allocations
 * together to make room. The scripted sessions go through run, which checks ids, reports and
 * offsets after each step, and the other tests call the allocator directly. An id holds the entry
 * index above its low 8 bits and a check value in them, so an old id is recognised after its entry
 * is reused. With locking on, an address is given only while the allocation is locked, and a
 * locked allocation is neither moved nor freed.
 */
#include <gtest/gtest.h>

#include "types/pool_allocator.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

class PoolAllocatorTest : public PoolTest {};

namespace {

// One step of a scripted session: allocate (size > 0) into a slot, free a
// slot (size 0), lock (size -1) or unlock (size -2) a slot; then the
// expected id, offset (for allocations) and reports.
struct Step {
	int slot;
	int size;
	int want_id; // for allocations; -2 means "don't care"
	int want_pos; // offset of the slot's allocation afterwards; -1: none
	std::vector<std::string> reports;
};

void run(PoolAllocator &p_alloc, const Uint8 *p_base, const std::vector<Step> &p_steps) {
	// Steps name slots instead of ids, since ids are known only at run time; slot numbers must
	// stay below 8. A freed slot keeps its old id.
	int ids[8];
	for (int &id : ids)
		id = POOL_ALLOCATOR_INVALID_ID;
	for (size_t i = 0; i < p_steps.size(); i++) {
		const Step &s = p_steps[i];
		SCOPED_TRACE("step " + std::to_string(i));
		ReportRecorder recorder;
		if (s.size > 0) {
			ids[s.slot] = p_alloc.alloc(s.size);
			if (s.want_id != -2) {
				EXPECT_EQ(ids[s.slot], s.want_id);
			}
		} else if (s.size == 0) {
			p_alloc.free(ids[s.slot]);
		} else if (s.size == -1) {
			EXPECT_EQ(p_alloc.lock(ids[s.slot]), OK);
		} else {
			p_alloc.unlock(ids[s.slot]);
		}
		// Compared before the offset is read, so reports from the lock, get and unlock below are
		// not counted against the step.
		EXPECT_EQ(recorder.messages(), s.reports);
		if (s.want_pos >= 0) {
			// get needs a lock when locking is on, and without locking this pair has no effect. It
			// is balanced, so the step's own lock count is unchanged.
			p_alloc.lock(ids[s.slot]);
			const Uint8 *at = static_cast<const Uint8 *>(p_alloc.get(ids[s.slot]));
			p_alloc.unlock(ids[s.slot]);
			EXPECT_EQ(at - p_base, s.want_pos);
		}
	}
}

} // namespace

TEST_F(PoolAllocatorTest, AllocFreeCompactSequences) {
	const char *too_big = "Condition ' p_size>free_mem ' failed. returned: POOL_ALLOCATOR_INVALID_ID";
	struct Script {
		const char *name;
		bool locking;
		std::vector<Step> steps;
		int free_after;
	};
	// Each script works on 100 bytes. In the first two, 40 + 40 are taken and the front 40 freed,
	// leaving 60 bytes split into gaps of 40 and 20. A request for 50 fits neither gap, so the
	// second allocation has to move to offset 0, and the new one lands at 40. Its id 257 is (1 <<
	// 8) | 1, and moving does not change it. While that allocation is locked the request fails
	// although enough bytes are free in total.
	const Script scripts[] = {
		{ "compaction moves the second allocation down",
				false,
				{
						{ 0, 40, 0, 0, {} }, // first id: entry 0, check 0
						{ 1, 40, 257, 40, {} }, // entry 1, check 1
						{ 0, 0, -2, -1, {} },
						{ 2, 50, (0 << 8) | 2, 40, {} }, // compacts; reuses entry 0 with check 2
						{ 1, 0, -2, -1, {} }, // slot 1 freed: its data had moved to 0
						{ 3, 11, -2, -1, {} },
				},
				100 - 50 - 11 },
		{ "a locked allocation pins its gap",
				true,
				{
						{ 0, 40, 0, -1, {} },
						{ 1, 40, 257, -1, {} },
						{ 1, -1, -2, -1, {} },
						{ 0, 0, -2, -1, {} },
						{ 2, 50, POOL_ALLOCATOR_INVALID_ID, -1, { "memory can't be compacted further" } },
						{ 1, -2, -2, -1, {} },
						{ 2, 50, -2, 40, {} }, // unlocked now: compaction makes room
				},
				10 },
		{ "an exact gap is taken, the search reaches the end otherwise",
				false,
				{
						{ 0, 30, -2, 0, {} },
						{ 1, 30, -2, 30, {} },
						{ 2, 30, -2, 60, {} },
						{ 1, 0, -2, -1, {} },
						{ 3, 30, -2, 30, {} }, // exact fit between 0 and 2
						{ 4, 10, -2, 90, {} }, // after the last
						{ 5, 1, POOL_ALLOCATOR_INVALID_ID, -1, { too_big } },
				},
				0 },
	};
	for (const Script &script : scripts) {
		SCOPED_TRACE(script.name);
		Uint8 block[100];
		PoolAllocator alloc(block, 100, 8, script.locking);
		run(alloc, block, script.steps);
		EXPECT_EQ(alloc.get_free_mem(), script.free_after);
	}
}

TEST_F(PoolAllocatorTest, CompactionKeepsTheBytes) {
	PoolAllocator alloc(100);
	PoolAllocator::ID a = alloc.alloc(40);
	PoolAllocator::ID b = alloc.alloc(40);
	memset(alloc.get(b), 0xab, 40);
	alloc.free(a);
	// Free space is 60 bytes in gaps of 40 and 20, so 50 forces b to move.
	PoolAllocator::ID c = alloc.alloc(50);
	ASSERT_NE(c, POOL_ALLOCATOR_INVALID_ID);
	// Asked for again because compaction makes the earlier address of b stale; only the id stays
	// good.
	const Uint8 *moved = static_cast<const Uint8 *>(alloc.get(b));
	for (int i = 0; i < 40; i++)
		ASSERT_EQ(moved[i], 0xab);
	ReportRecorder recorder;
	// 100 - 40 - 50 leaves 10 bytes, so 11 is refused on the total alone, without another
	// compaction.
	EXPECT_EQ(alloc.alloc(11), POOL_ALLOCATOR_INVALID_ID);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_size>free_mem ' failed. returned: POOL_ALLOCATOR_INVALID_ID" });
}

TEST_F(PoolAllocatorTest, AlignedSizesRoundButReportAsAsked) {
	// The constructor prints a line for this aligned pool; capturing it keeps the test output
	// quiet and lets its start be checked.
	testing::internal::CaptureStdout();
	PoolAllocator alloc(4, 64, false, 16);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out.rfind("********** pool is ", 0), 0u);
	PoolAllocator::ID id = alloc.alloc(5);
	// With alignment 4, the 5 bytes asked for take 8, so 64 - 8 = 56 remain and the next
	// allocation starts 8 bytes on. get_size still answers 5.
	EXPECT_EQ(alloc.get_free_mem(), 56);
	EXPECT_EQ(alloc.get_size(id), 5);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(alloc.get(id)) % 4, 0u);
	PoolAllocator::ID next = alloc.alloc(1);
	EXPECT_EQ(static_cast<Uint8 *>(alloc.get(next)) - static_cast<Uint8 *>(alloc.get(id)), 8);
}

TEST_F(PoolAllocatorTest, BadIdsAndLocking) {
	Uint8 block[64];
	PoolAllocator alloc(block, 64, 4, true);
	PoolAllocator::ID id = alloc.alloc(8);
	struct Case {
		const char *name;
		std::function<void()> call;
		std::vector<std::string> reports;
	};
	const std::string bad_len = "Condition ' entry_array[entry].len==0 ' failed. returned: 0";
	ReportRecorder recorder;

	EXPECT_EQ(alloc.get(id), nullptr); // never locked: no address
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "e->lock == 0" });
	EXPECT_EQ(alloc.lock(id), OK);
	// Locks are counted: two locks and one unlock leave one, so the address stays available.
	EXPECT_EQ(alloc.lock(id), OK);
	alloc.unlock(id);
	EXPECT_EQ(alloc.get(id), block); // still locked once
	recorder.clear();
	// Refused while locked, and the id stays valid, which the unlock and free after it depend on.
	alloc.free(id);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "e->lock" });
	alloc.unlock(id);
	alloc.free(id);

	recorder.clear();
	EXPECT_EQ(alloc.get_size(id), 0);
	EXPECT_EQ(alloc.lock(id), ERR_INVALID_PARAMETER);
	EXPECT_EQ(alloc.get(id), nullptr);
	alloc.unlock(id);
	alloc.free(id);
	// Entry 40 in an allocator with 4 entries fails on the index, before any length or check is
	// looked at.
	EXPECT_EQ(alloc.get_size(40 << 8), 0);
	// In call order: the id lookup reports first, then the caller adds its own message. unlock
	// adds none, which is why bad_len appears twice in a row.
	std::vector<std::string> want = { bad_len, "!e", bad_len, "!e", bad_len,
		"Condition ' !e ' failed. returned: 0", bad_len, bad_len, "!e",
		"Index entry out of size (entry_max).", "!e" };
	EXPECT_EQ(recorder.messages(), want);

	// The entry reused with another check: the old id fails at the check.
	PoolAllocator::ID reused = alloc.alloc(8);
	EXPECT_EQ(reused >> 8, id >> 8);
	recorder.clear();
	EXPECT_EQ(alloc.get_size(id), 0);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' entry_array[entry].check!=check ' failed. returned: 0", "!e" }));
	// One lock and two unlocks: the second unlock finds the count at 0 and is refused.
	alloc.lock(reused);
	alloc.unlock(reused);
	alloc.unlock(reused);
	EXPECT_EQ(recorder.messages().back(), "e->lock == 0");
}

TEST_F(PoolAllocatorTest, WithoutLockingLockAndUnlockAlwaysAnswer) {
	Uint8 block[16];
	PoolAllocator alloc(block, 16, 2, false);
	ReportRecorder recorder;
	// Neither call looks at its id when locking is off, but get still does: 12345 >> 8 is entry
	// 48, far past the 2 entries here.
	EXPECT_EQ(alloc.lock(12345), OK);
	alloc.unlock(-7);
	EXPECT_TRUE(recorder.messages().empty());
	EXPECT_EQ(alloc.get(12345), nullptr);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Index entry out of size (entry_max).", "Condition ' !e ' failed. returned: 0" }));
}

TEST_F(PoolAllocatorTest, SizeAndEntryLimits) {
	Uint8 block[1024];
	PoolAllocator alloc(block, 1024, 256, false);
	ReportRecorder recorder;
	EXPECT_EQ(alloc.alloc(0), POOL_ALLOCATOR_INVALID_ID);
	EXPECT_EQ(alloc.alloc(-3), POOL_ALLOCATOR_INVALID_ID);
	EXPECT_EQ(recorder.count(), 2u);
	EXPECT_EQ(recorder.reports[0].message, "Condition ' p_size<1 ' failed. returned: POOL_ALLOCATOR_INVALID_ID");
	// Uses up all 256 entries with one byte each. 768 bytes are still free, so the next failure
	// can come only from the entry limit.
	for (int i = 0; i < 256; i++)
		ASSERT_NE(alloc.alloc(1), POOL_ALLOCATOR_INVALID_ID);
	recorder.clear();
	EXPECT_EQ(alloc.alloc(1), POOL_ALLOCATOR_INVALID_ID);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "entry_count==entry_max" });
}

// Without a block (or with a refused alignment) the allocator behaves as one
// of 0 bytes and no entries: everything fails with its report, nothing crashes.
TEST_F(PoolAllocatorTest, UnusableAllocatorFailsEveryCall) {
	delete static_pool;
	FailingStaticPool *failing = new FailingStaticPool;
	failing->set_debug_level(MemoryPoolStatic::LEVEL_NONE);
	// The 4096-byte block exceeds this ceiling and is refused, while smaller requests still
	// succeed.
	failing->fail_above = 1000;
	static_pool = failing;

	ReportRecorder recorder;
	PoolAllocator no_block(4096);
	// 64 bytes would be within the ceiling; it is the alignment of 0 that is refused.
	PoolAllocator bad_align(0, 64, true, 8);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !mem_ptr ' failed.", "Condition ' p_align<1 ' failed." }));
	for (PoolAllocator *a : { &no_block, &bad_align }) {
		recorder.clear();
		EXPECT_EQ(a->alloc(1), POOL_ALLOCATOR_INVALID_ID);
		EXPECT_EQ(a->get_free_mem(), 0);
		EXPECT_EQ(a->get(0), nullptr);
		EXPECT_EQ(a->get_size(0), 0);
		a->free(0);
		// Only the first report is compared, since the later calls with id 0 add their own: with
		// no entries, even entry 0 is out of range.
		EXPECT_EQ(recorder.messages()[0], "Condition ' p_size>free_mem ' failed. returned: POOL_ALLOCATOR_INVALID_ID");
	}
}
