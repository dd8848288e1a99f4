// The memory pools a benchmark program installs before anything else, as
// start-up does: the malloc static pool without its debug bookkeeping, and
// dynamic pool 0. Made on first use and never destroyed, so no exit reports
// mix into the benchmark output.
//
// The running engine has a second thread (the resolver's worker) before it
// allocates much, and from then on the pools and malloc take their locks:
// making the pools also starts and joins a thread, which leaves the process
// in that mode for good. Every benchmark program calls pools() before it
// runs anything, so baselines are measured in that mode too.
#pragma once

#include <thread>

#include "drivers/libc/memory_pool_dynamic_malloc.h"
#include "drivers/libc/memory_pool_static_malloc.h"

struct Pools {
	MemoryPoolStaticMalloc static_pool;
	MemoryPoolDynamicMalloc dynamic_pool;
	Pools() {
		std::thread([] {}).join();
		static_pool.set_debug_level(MemoryPoolStatic::LEVEL_NONE);
		Memory::add_dynamic_pool(&dynamic_pool);
	}
};

inline Pools &pools() {
	static Pools *p = new Pools;
	return *p;
}
