// The memory pools a benchmark program installs before anything else, as
// start-up does: the malloc static pool without its debug bookkeeping, and
// dynamic pool 0. Made on first use and never destroyed, so no exit reports
// mix into the benchmark output.
#pragma once

#include "drivers/libc/memory_pool_dynamic_malloc.h"
#include "drivers/libc/memory_pool_static_malloc.h"

struct Pools {
	MemoryPoolStaticMalloc static_pool;
	MemoryPoolDynamicMalloc dynamic_pool;
	Pools() {
		static_pool.set_debug_level(MemoryPoolStatic::LEVEL_NONE);
		Memory::add_dynamic_pool(&dynamic_pool);
	}
};

inline Pools &pools() {
	static Pools *p = new Pools;
	return *p;
}
