#include "drivers/libc/pool_lock.h"

#include <linux/membarrier.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

static long membarrier(int p_command) {
	return syscall(__NR_membarrier, p_command, 0, 0);
}

PoolLock::PoolLock() {
	if (can_favour())
		favoured.store(this_thread(), std::memory_order_relaxed);
}

bool PoolLock::can_favour() {
	// Registered once for the process; a child made by fork keeps it.
	static const bool registered = [] {
		long offered = membarrier(MEMBARRIER_CMD_QUERY);
		return offered > 0 && (offered & MEMBARRIER_CMD_PRIVATE_EXPEDITED) && (offered & MEMBARRIER_CMD_GLOBAL) &&
				membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
	}();
	return registered;
}

void PoolLock::barrier_everywhere() {
	// The expedited form interrupts only the processors running this
	// process's threads; the global one (slower, needing no registration)
	// stands behind it.
	if (membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0)
		membarrier(MEMBARRIER_CMD_GLOBAL);
}

void PoolLock::pause() {
#if defined(__x86_64__) || defined(__i386__)
	__builtin_ia32_pause();
#elif defined(__aarch64__)
	asm volatile("yield");
#endif
}

void PoolLock::wait_until_clear(const std::atomic<bool> &p_flag) {
	for (int spins = 0; p_flag.load(std::memory_order_relaxed); spins++) {
		if (spins < SPINS_BEFORE_YIELD)
			pause();
		else
			sched_yield();
	}
}

void PoolLock::keep_favoured_out() {
	others_waiting.store(true, std::memory_order_relaxed);
	barrier_everywhere();
	while (favoured_inside.load(std::memory_order_acquire))
		wait_until_clear(favoured_inside);

	// The favour pays only while the favoured thread enters far more often
	// than the others, each of whose entries costs a barrier.
	Uint32 entries = favoured_entries.load(std::memory_order_relaxed);
	if (entries - entries_at_last_other < FAVOURED_RUN)
		strikes++;
	else
		strikes = 0;
	entries_at_last_other = entries;
	if (strikes >= STRIKES)
		favoured.store(nullptr, std::memory_order_relaxed); // others_waiting stays up for good
}
