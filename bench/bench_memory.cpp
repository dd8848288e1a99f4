// Static pool allocate+free against plain malloc/free, and the lock/get/unlock
// round of a dynamic block, in one run.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/bench_pools.h"

static void BM_StaticPool_alloc_free(benchmark::State &p_state) {
	pools();
	int size = int(p_state.range(0));
	for (auto _ : p_state) {
		void *p = Memory::alloc_static(size, "bench");
		benchmark::DoNotOptimize(p);
		Memory::free_static(p);
	}
}
BENCHMARK(BM_StaticPool_alloc_free)->Arg(16)->Arg(64)->Arg(256);

static void BM_malloc_free(benchmark::State &p_state) {
	size_t size = size_t(p_state.range(0));
	for (auto _ : p_state) {
		void *p = malloc(size);
		benchmark::DoNotOptimize(p);
		free(p);
	}
}
BENCHMARK(BM_malloc_free)->Arg(16)->Arg(64)->Arg(256);

static void BM_DynamicPool_lock_get_unlock(benchmark::State &p_state) {
	pools();
	MID mid = Memory::alloc_dynamic(256, "bench");
	for (auto _ : p_state) {
		Memory::lock(mid);
		void *p = Memory::get(mid);
		benchmark::DoNotOptimize(p);
		Memory::unlock(mid);
	}
	Memory::free_dynamic(mid);
}
BENCHMARK(BM_DynamicPool_lock_get_unlock);
