// Static pool allocate+free against plain malloc/free, and the lock/get/unlock
// round of a dynamic block against reading a plain pointer, in one run, with
// the process in the threaded mode the running engine is in (see
// bench_pools.h). After the table the program prints the pool/baseline ratios.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/bench_support.h"

static void BM_pool_alloc_free(benchmark::State &p_state) {
	pools();
	int size = int(p_state.range(0));
	for (auto _ : p_state) {
		void *p = Memory::alloc_static(size, "bench");
		benchmark::DoNotOptimize(p);
		Memory::free_static(p);
	}
}
BENCHMARK(BM_pool_alloc_free)->Arg(16)->Arg(64)->Arg(256);

static void BM_base_alloc_free(benchmark::State &p_state) {
	size_t size = size_t(p_state.range(0));
	for (auto _ : p_state) {
		void *p = malloc(size);
		benchmark::DoNotOptimize(p);
		free(p);
	}
}
BENCHMARK(BM_base_alloc_free)->Arg(16)->Arg(64)->Arg(256);

// The goal is absolute (under 20 ns a round); the baseline only shows what
// a plain pointer read costs on the same machine.
static void BM_pool_lock_get_unlock(benchmark::State &p_state) {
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
BENCHMARK(BM_pool_lock_get_unlock);

static void BM_base_lock_get_unlock(benchmark::State &p_state) {
	void *block = malloc(256);
	void *volatile handle = block;
	for (auto _ : p_state) {
		void *p = handle;
		benchmark::DoNotOptimize(p);
	}
	free(block);
}
BENCHMARK(BM_base_lock_get_unlock);

int main(int argc, char **argv) {
	return run_benchmarks(argc, argv, "BM_pool_", "BM_base_", false, [](const RatioReporter &p_reporter, std::ostream &p_out) {
		p_reporter.print_ratios(p_out, "pool/baseline time ratios (alloc_free: pool over malloc/free)");
		auto round = p_reporter.engine.find("lock_get_unlock");
		if (round != p_reporter.engine.end())
			p_out << "  dynamic lock+get+unlock: " << round->second << " ns a round (goal: under 20)\n";
	});
}
