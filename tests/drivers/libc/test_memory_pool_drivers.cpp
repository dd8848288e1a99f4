/*
 * Checks the two malloc-backed memory pools and the lock they are used with, through what a caller
 * can observe: return values, counters and the exact text of reports. Failed conditions arrive in
 * a ReportRecorder, while the static pool's pointer complaints and both pools' exit reports go to
 * stdout, so those tests capture it around the call or the delete. The first tests cover the
 * static pool, the DynamicDriver fixture covers handles, locking and the full table, and the last
 * part runs the lock and then both pools from several threads. Blocks leaked on purpose are
 * released with ::free once the report has been compared.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "drivers/libc/memory_pool_dynamic_malloc.h"
#include "drivers/libc/memory_pool_static_malloc.h"
#include "drivers/libc/pool_lock.h"
#include "tests/support/report_recorder.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(MemoryPoolStaticMalloc, AllocReallocFreeKeepTheCounters) {
	ReportRecorder recorder;
	MemoryPoolStaticMalloc pool;
	pool.set_debug_level(MemoryPoolStatic::LEVEL_NONE);
	EXPECT_EQ(MemoryPoolStatic::get_singleton(), &pool);

	// A request for zero bytes is refused with a report and leaves no block behind: the counts
	// below start from a and b alone.
	EXPECT_EQ(pool.alloc(0, "zero"), nullptr);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_bytes==0 ' failed. returned: 0" });

	void *a = pool.alloc(10, "a");
	void *b = pool.alloc(20, "b");
	ASSERT_TRUE(a && b);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
	EXPECT_EQ(pool.get_total_mem_used(), 30);
	EXPECT_EQ(pool.get_block_count(), 2);

	memset(a, 0x5a, 10);
	a = pool.realloc(a, 1000); // larger: the count stays, the bytes grow by the difference
	ASSERT_NE(a, nullptr);
	// Byte 9 is the last of the ten written, so the whole old content has to survive the move to a
	// larger block.
	EXPECT_EQ(static_cast<Uint8 *>(a)[9], 0x5a);
	EXPECT_EQ(pool.get_block_count(), 2);
	// 10 + 20 = 30 bytes before; a grows by 990, giving 1000 + 20 = 1020.
	EXPECT_EQ(pool.get_total_mem_used(), 1020);
	EXPECT_EQ(pool.get_max_mem(), 1020);

	EXPECT_EQ(pool.realloc(b, 0), nullptr); // frees
	EXPECT_EQ(pool.get_block_count(), 1);
	void *c = pool.realloc(nullptr, 5); // allocates
	EXPECT_EQ(pool.get_block_count(), 2);
	pool.free(c);
	pool.free(a);
	EXPECT_EQ(pool.get_total_mem_used(), 0);
	// Three blocks were handed out in all, but b was gone before c came, so the peak is two live
	// at once.
	EXPECT_EQ(pool.get_max_count(), 2);

	CaptureStdout();
	pool.free(nullptr);
	EXPECT_EQ(GetCapturedStdout(), "**ERROR: Static Alloc: Attempted free of NULL pointer.\n");
	// With no block left, the listing calls still take index 0 and answer with 0, null and an
	// empty string.
	EXPECT_EQ(pool.get_alloc_count(), 0);
	EXPECT_EQ(pool.get_alloc_ptr(0), nullptr);
	EXPECT_STREQ(pool.get_alloc_description(0), "");
	EXPECT_EQ(pool.get_alloc_size(0), 0);
}

// Blocks of up to 2 GiB each that together pass 2 GiB: the counters go on
// counting (an int would overflow), the interface's int count stays at its
// largest value, and the report at the end names the real peak. The blocks
// are never touched, so the heap only reserves them.
TEST(MemoryPoolStaticMalloc, CountsPastTwoGibibytes) {
	// 1610612736 bytes: one block fits an int, whose largest value is 2147483647, but two make
	// 3221225472 and do not.
	const int block = 1536 * 1024 * 1024;
	std::string report;
	{
		MemoryPoolStaticMalloc pool;
		pool.set_debug_level(MemoryPoolStatic::LEVEL_SUMMARY);
		void *a = pool.alloc(block, "a");
		void *b = pool.alloc(block, "b");
		ASSERT_TRUE(a && b);
		// The cast comes before the multiplication, since 2 * block would already overflow as an
		// int.
		EXPECT_EQ(pool.get_total_mem(), 2 * Sint64(block));
		EXPECT_EQ(pool.get_total_mem_used(), INT_MAX);
		b = pool.realloc(b, 16);
		ASSERT_NE(b, nullptr);
		// Shrinking b brings the total to 1610612752, which shows that the wide counter went down
		// by the real difference and not from a value cut off at INT_MAX.
		EXPECT_EQ(pool.get_total_mem(), Sint64(block) + 16);
		pool.free(a);
		pool.free(b);
		EXPECT_EQ(pool.get_total_mem_used(), 0);
		EXPECT_EQ(pool.get_max_mem(), 2 * Sint64(block));
		// The capture has to start inside the scope: the pool prints its report from its
		// destructor at the closing brace, and the text is read after it.
		CaptureStdout();
	}
	report = GetCapturedStdout();
	EXPECT_NE(report.find("**DEBUG: Static Alloc: Maximum HEAP used: 3221225472 bytes\n"), std::string::npos) << report;
}

TEST(MemoryPoolStaticMalloc, InsaneLevelRefusesUnknownPointers) {
	MemoryPoolStaticMalloc pool;
	pool.set_debug_level(MemoryPoolStatic::LEVEL_INSANE);
	void *kept = pool.alloc(48, "kept");
	// Real, aligned memory that the pool never handed out. The pointer passed is 32 bytes in, so
	// the bytes just before it are readable too.
	alignas(16) char fake[64];

	CaptureStdout();
	pool.free(fake + 32);
	std::string out = GetCapturedStdout();
	// rfind with position 0 tests for a prefix; the address that follows differs from run to run.
	EXPECT_EQ(out.rfind("**ERROR: Static Alloc: Attempted free of unknown pointer at ", 0), 0u) << out;
	// The refused free must leave the one real block counted as before.
	EXPECT_EQ(pool.get_total_mem_used(), 48);
	EXPECT_EQ(pool.get_block_count(), 1);
	pool.free(kept);
	pool.set_debug_level(MemoryPoolStatic::LEVEL_NONE);
}

TEST(MemoryPoolStaticMalloc, LeakReportWhenDeletedWithLiveBlocks) {
	MemoryPoolStaticMalloc *pool = new MemoryPoolStaticMalloc;
	pool->set_debug_level(MemoryPoolStatic::LEVEL_DETAIL);
	// The pointer handed out lies 32 bytes past the address malloc returned, which is why the end
	// of the test steps back by 32 before calling ::free.
	void *leak = pool->alloc(12, "a leak");

	CaptureStdout();
	delete pool;
	std::string out = GetCapturedStdout();
	char line[128];
	// The address is known only at run time, so the expected line is built with the same %p format
	// the report uses.
	snprintf(line, sizeof(line), "\t%p - 12 bytes - a leak\n", leak);
	std::string want = std::string("**ERROR: Static Alloc: ** MEMORY LEAKS DETECTED **\n") +
			"**ERROR: Static Alloc: ** MEMORY LEAKS DETECTED **\n" +
			"**ERROR: Static Alloc: ** MEMORY LEAKS DETECTED **\n" +
			"**ERROR: Static Alloc: 12 bytes of memory in use at exit.\n" +
			"**ERROR: Static Alloc: Following is the list of leaked allocations: \n" + line +
			"**ERROR: Static Alloc: End of Report.\n" +
			"**DEBUG: Static Alloc: Maximum HEAP used: 12 bytes\n" +
			"**DEBUG: Static Alloc: Maximum HEAP pointers used: 1\n";
	EXPECT_EQ(out, want);
	EXPECT_EQ(MemoryPoolStatic::get_singleton(), nullptr);
	::free(static_cast<char *>(leak) - 32); // the driver leaves leaked blocks alone
}

TEST(MemoryPoolStaticMalloc, CleanExitReport) {
	MemoryPoolStaticMalloc *pool = new MemoryPoolStaticMalloc;
	pool->set_debug_level(MemoryPoolStatic::LEVEL_SUMMARY);
	// The block is gone before the delete, yet the report still names the peaks it caused: 100
	// bytes and one pointer.
	pool->free(pool->alloc(100, "x"));
	CaptureStdout();
	delete pool;
	EXPECT_EQ(GetCapturedStdout(), "**DEBUG: Static Alloc: No Memory Leaks.\n"
								   "**DEBUG: Static Alloc: Maximum HEAP used: 100 bytes\n"
								   "**DEBUG: Static Alloc: Maximum HEAP pointers used: 1\n");
}

class DynamicDriver : public ::testing::Test {
protected:
	MemoryPoolDynamicMalloc *pool = nullptr;
	void SetUp() override { pool = new MemoryPoolDynamicMalloc; }
	// Deleting the pool may print an exit report, which is swallowed here. A test must have ended
	// its own capture by now, because gtest allows only one capture of stdout at a time.
	void TearDown() override {
		CaptureStdout();
		delete pool;
		GetCapturedStdout();
	}
};

TEST_F(DynamicDriver, StaleHandleFailsAtTheCheck) {
	ReportRecorder recorder;
	MemoryPoolDynamic_Handle first = pool->alloc_mem(8, "first");
	pool->free_mem(first);
	// Freed, not yet reused: the record is free.
	EXPECT_FALSE(pool->is_mem_valid(first));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' alloc_item->ptr==0 ' failed. returned: false" });

	// The search starts at the last index used, so the next allocation takes the same record.
	MemoryPoolDynamic_Handle second = pool->alloc_mem(8, "second");
	// The rest means something only if both handles point at the same record; then the check value
	// is all that tells the old handle from the new one.
	ASSERT_EQ(second.item, first.item);
	recorder.clear();
	EXPECT_FALSE(pool->is_mem_valid(first));
	EXPECT_TRUE(pool->is_mem_valid(second));
	// A single message: the stale handle passes the test for a free record, since the record is
	// live again, and fails at the check. The valid handle reports nothing.
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' alloc_item->check!=get_check( p_handle ) ' failed. returned: false" });
	pool->free_mem(second);
}

TEST_F(DynamicDriver, LockedBlocksAreNeitherResizedNorFreed) {
	ReportRecorder recorder;
	MemoryPoolDynamic_Handle h = pool->alloc_mem(4, "data");
	pool->lock_mem(h);
	memcpy(pool->get_mem(h), "abcd", 4);
	// Resizing could move the block while its address is in use, so a locked block refuses, and
	// its bytes and size stay as they were.
	EXPECT_EQ(pool->realloc_mem(h, 4000), ERR_LOCKED);
	EXPECT_EQ(memcmp(pool->get_mem(h), "abcd", 4), 0);
	EXPECT_EQ(pool->get_mem_size(h), 4);
	pool->free_mem(h);
	EXPECT_TRUE(pool->is_mem_valid(h));
	pool->unlock_mem(h);

	EXPECT_EQ(pool->get_mem(h), nullptr); // unlocked: no address
	pool->unlock_mem(h); // unlocking an unlocked block changes nothing
	EXPECT_FALSE(pool->is_locked(h));
	EXPECT_EQ(pool->realloc_mem(h, 4), OK); // same size
	EXPECT_EQ(pool->get_total_mem_used(), 4);
	pool->free_mem(h);
	EXPECT_EQ(pool->get_total_mem_used(), 0);

	// One report for each refused call, in order: the realloc and the free while locked, then
	// get_mem and the second unlock while unlocked. Asking is_locked and resizing to the same size
	// add none.
	std::vector<std::string> want = {
		"Condition ' alloc_item->lock>0 ' failed. returned: ERR_LOCKED",
		"Condition ' alloc_item->lock>0 ' failed.",
		"Condition ' alloc_item->lock==0 ' failed. returned: 0",
		"Condition ' alloc_item->lock==0 ' failed.",
	};
	EXPECT_EQ(recorder.messages(), want);
}

TEST_F(DynamicDriver, BadHandlesReportAndAnswer) {
	// A second pool alive beside the fixture's: its handle is good there, but points into a table
	// that is not this pool's.
	MemoryPoolDynamicMalloc other;
	MemoryPoolDynamic_Handle foreign = other.alloc_mem(4, "other pool");
	int outside = 0;
	struct Case {
		const char *name;
		MemoryPoolDynamic_Handle handle;
		// The report of the validity check itself, which depends on the handle and not on the
		// operation.
		const char *validity;
	};
	const Case handles[] = {
		{ "null", MemoryPoolDynamic_Handle(), "Condition ' p_handle.is_null() ' failed. returned: false" },
		{ "outside the table", MemoryPoolDynamic_Handle(1, &outside),
				"Condition ' alloc_item<&alloc_items[0] || alloc_item>&alloc_items[MAX_ALLOCS-1] ' failed. returned: false" },
		{ "another pool's", foreign,
				"Condition ' alloc_item<&alloc_items[0] || alloc_item>&alloc_items[MAX_ALLOCS-1] ' failed. returned: false" },
	};
	// An operation with the report it adds after the validity check has failed, and its answer
	// turned into a long so that one table holds them all; void calls give 0, and get_mem gives
	// whether the address is non-null.
	struct Op {
		const char *own;
		std::function<long(MemoryPoolDynamic_Handle)> call;
		long result;
	};
	const Op ops[] = {
		{ "Condition ' !is_mem_valid(p_handle) ' failed.", [this](MemoryPoolDynamic_Handle h) { pool->free_mem(h); return 0L; }, 0 },
		{ "Condition ' !is_mem_valid(p_handle) ' failed. returned: ERR_INVALID_PARAMETER", [this](MemoryPoolDynamic_Handle h) { return long(pool->realloc_mem(h, 8)); }, ERR_INVALID_PARAMETER },
		{ "Condition ' !is_mem_valid(p_handle) ' failed. returned: -1", [this](MemoryPoolDynamic_Handle h) { return long(pool->get_mem_size(h)); }, -1 },
		{ "Condition ' !is_mem_valid(p_handle) ' failed. returned: false", [this](MemoryPoolDynamic_Handle h) { return long(pool->is_locked(h)); }, 0 },
		{ "Condition ' !is_mem_valid(p_handle) ' failed. returned: ERR_INVALID_PARAMETER", [this](MemoryPoolDynamic_Handle h) { return long(pool->lock_mem(h)); }, ERR_INVALID_PARAMETER },
		{ "Condition ' !is_mem_valid(p_handle) ' failed. returned: 0", [this](MemoryPoolDynamic_Handle h) { return long(pool->get_mem(h) != nullptr); }, 0 },
		{ "Condition ' !is_mem_valid(p_handle) ' failed.", [this](MemoryPoolDynamic_Handle h) { pool->unlock_mem(h); return 0L; }, 0 },
	};
	for (const Case &c : handles) {
		for (const Op &op : ops) {
			SCOPED_TRACE(std::string(c.name) + ": " + op.own);
			// A new recorder for each of the 3 x 7 pairs, so exactly two messages are expected:
			// the check's, then the caller's.
			ReportRecorder recorder;
			EXPECT_EQ(op.call(c.handle), op.result);
			EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ c.validity, op.own }));
		}
	}
	other.free_mem(foreign);
}

TEST_F(DynamicDriver, FullTableRefusesWithItsReport) {
	std::vector<MemoryPoolDynamic_Handle> handles;
	for (int i = 0; i < MemoryPoolDynamicMalloc::MAX_ALLOCS; i++)
		handles.push_back(pool->alloc_mem(1, "filler"));
	// Made after the table is full, so it holds only the report of the refused allocation.
	ReportRecorder recorder;
	EXPECT_TRUE(pool->alloc_mem(1, "one too many").is_null());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' free_idx==-1 ' failed. returned: MemoryPoolDynamic_Handle()" });
	for (MemoryPoolDynamic_Handle h : handles)
		pool->free_mem(h);
}

TEST_F(DynamicDriver, ExitReportListsLiveBlocks) {
	// A pool of its own, because the fixture's is deleted in TearDown, where the output is thrown
	// away.
	MemoryPoolDynamicMalloc *leaky = new MemoryPoolDynamicMalloc;
	MemoryPoolDynamic_Handle h = leaky->alloc_mem(7, "leaked block");
	// get_mem gives an address only while the block is locked. The address is kept for the
	// expected line and for ::free, which takes it unchanged.
	leaky->lock_mem(h);
	void *address = leaky->get_mem(h);
	CaptureStdout();
	delete leaky;
	char line[128];
	snprintf(line, sizeof(line), "\t%p - 7 bytes: leaked block\n", address);
	EXPECT_EQ(GetCapturedStdout(), std::string("Dynamic Alloc: **MEMORY LEAK DETECTED**\n"
											   "Dynamic Alloc: 7 bytes of memory in use at program exit.\tDetail follows:") +
					line);
	::free(address);
}

/* Threads */

// Counts entries into one lock's sections and notes any overlap.
struct Sections {
	PoolLock lock; // made here: this thread is the favoured one
	long entries = 0; // plain: an overlap may also lose a count
	std::atomic<bool> inside{ false }; // atomic only so the compiler keeps every store
	std::atomic<int> overlaps{ 0 };

	// p_work: how long the section lasts, in steps of a few nanoseconds.
	void enter_once(int p_work = 0) {
		// Held until the function returns, so the flag is cleared below while the lock is still
		// taken; otherwise the next thread could find it set and count a false overlap.
		PoolLock::Guard guard(lock);
		// exchange returns the old value: true means another thread is still in the section. The
		// relaxed order leaves all the ordering to the lock.
		if (inside.exchange(true, std::memory_order_relaxed))
			overlaps++;
		// The volatile counter keeps the compiler from dropping the empty loop.
		for (volatile int k = 0; k < p_work; k = k + 1) {
		}
		entries++;
		inside.store(false, std::memory_order_relaxed);
	}
};

TEST(PoolLock, FavouredAndOtherThreadsNeverOverlap) {
	std::thread([] {}).join(); // the lock is only taken once the process has had a second thread
	Sections sections;
	ASSERT_TRUE(sections.lock.is_favouring()) << "no membarrier here: only the plain lock is tested";

	// Others now and then while the favoured thread keeps entering: each
	// other entry waits for plenty of favoured ones, so the favour holds.
	// Every hundredth favoured section outlasts the other threads' barrier,
	// so that an other thread that did not wait would overlap it.
	std::atomic<long> favoured{ 0 };
	std::atomic<int> running{ 2 };
	std::vector<std::thread> others;
	for (int t = 0; t < 2; t++) {
		others.emplace_back([&] {
			for (int i = 0; i < 500; i++) {
				long until = favoured + 2 * PoolLock::FAVOURED_RUN;
				while (favoured < until)
					std::this_thread::sleep_for(std::chrono::microseconds(50));
				sections.enter_once();
			}
			// Counted down only after the last entry: the favoured thread must keep entering until
			// then, or a thread waiting for favoured to reach its mark would wait for ever.
			running--;
		});
	}
	while (running > 0) {
		sections.enter_once(favoured % 100 == 0 ? 2000 : 0);
		favoured++;
	}
	EXPECT_TRUE(sections.lock.is_favouring());
	for (std::thread &t : others)
		t.join();
	// Two threads with 500 entries each add 1000. They are joined first, so the plain counter can
	// be read without the lock.
	EXPECT_EQ(sections.entries, favoured + 1000);
	EXPECT_EQ(sections.overlaps, 0);

	// Others alone and in a crowd: the favour ends, the lock stays exact.
	others.clear();
	// 4 x 5000 = 20000 entries, while the favoured thread only waits in join.
	for (int t = 0; t < 4; t++) {
		others.emplace_back([&] {
			for (int i = 0; i < 5000; i++)
				sections.enter_once();
		});
	}
	for (std::thread &t : others)
		t.join();
	EXPECT_FALSE(sections.lock.is_favouring());
	EXPECT_EQ(sections.entries, favoured + 1000 + 20000);
	EXPECT_EQ(sections.overlaps, 0);
	sections.enter_once(); // the once-favoured thread takes the plain lock
	EXPECT_EQ(sections.entries, favoured + 1000 + 20001);
}

// Both drivers used from several threads at once, the thread that made them
// among them: every counter comes out exact, and every locked block keeps
// the bytes its thread wrote.
TEST(PoolDrivers, ThreadsKeepBlocksAndCountersExact) {
	CaptureStdout();
	MemoryPoolStaticMalloc *statics = new MemoryPoolStaticMalloc;
	statics->set_debug_level(MemoryPoolStatic::LEVEL_NONE);
	MemoryPoolDynamicMalloc *dynamics = new MemoryPoolDynamicMalloc;
	std::atomic<int> damaged{ 0 };
	auto work = [&](int p_seed) {
		std::vector<void *> blocks;
		std::vector<MemoryPoolDynamic_Handle> handles;
		for (int i = 0; i < 3000; i++) {
			// Sizes run from 1 to 200: with seed 1, round 24 gives 1 + 199 = 200 and round 25
			// gives 1 + 6 = 7.
			int size = 1 + (p_seed * 31 + i * 7) % 200;
			void *block = statics->alloc(size, "thread block");
			if (i % 5 == 0)
				block = statics->realloc(block, size * 2);
			blocks.push_back(block);
			MemoryPoolDynamic_Handle h = dynamics->alloc_mem(size, "thread handle");
			// Resized before the lock is taken, since a locked block refuses it.
			if (i % 7 == 0)
				dynamics->realloc_mem(h, size + 64);
			dynamics->lock_mem(h);
			// The seed differs for each thread, so a block written by another thread shows a
			// foreign byte.
			memset(dynamics->get_mem(h), p_seed, size_t(size));
			dynamics->unlock_mem(h);
			handles.push_back(h);
			// Every third round drops the oldest block and handle, 1000 of the 3000; the other
			// 2000 stay live until the loops at the end.
			if (i % 3 == 0) {
				statics->free(blocks.front());
				blocks.erase(blocks.begin());
				MemoryPoolDynamic_Handle first = handles.front();
				dynamics->lock_mem(first);
				if (static_cast<Uint8 *>(dynamics->get_mem(first))[0] != Uint8(p_seed))
					damaged++;
				dynamics->unlock_mem(first);
				dynamics->free_mem(first);
				handles.erase(handles.begin());
			}
		}
		for (void *b : blocks)
			statics->free(b);
		for (MemoryPoolDynamic_Handle h : handles)
			dynamics->free_mem(h);
	};
	std::vector<std::thread> threads;
	for (int t = 1; t <= 3; t++)
		threads.emplace_back(work, t);
	// The thread that made the pools works as the fourth, alongside the other three.
	work(4);
	for (std::thread &t : threads)
		t.join();
	EXPECT_EQ(damaged, 0);
	EXPECT_EQ(statics->get_total_mem_used(), 0);
	EXPECT_EQ(statics->get_block_count(), 0);
	// The peak depends on how the threads interleave, so only a lower bound is checked, while the
	// final counts must be exactly zero.
	EXPECT_GE(statics->get_max_count(), 4);
	EXPECT_EQ(dynamics->get_total_mem_used(), 0);
	// Both pools are deleted before the capture ends, so their exit reports stay out of the test's
	// output.
	delete dynamics;
	delete statics;
	GetCapturedStdout();
}
