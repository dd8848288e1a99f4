#include "tests/support/pool_fixture.h"

#include "types/performance_metrics.h"

void DescriptionLog::push_back(const char *p_description) {
	Recent &last = recent[(uintptr_t(p_description) >> 3) % recent.size()];
	if (last.address != p_description || *last.text != p_description) {
		texts.emplace_back(p_description);
		last.address = p_description;
		last.text = &texts.back();
	}
	entries.push_back(last.text);
}

void *FailingStaticPool::alloc(int p_bytes, const char *p_description) {
	sizes.push_back(p_bytes);
	descriptions.push_back(p_description ? p_description : "");
	int n = allocations++;
	if ((fail_from >= 0 && n >= fail_from) || (fail_above >= 0 && p_bytes > fail_above))
		return nullptr;
	return MemoryPoolStaticMalloc::alloc(p_bytes, p_description);
}

void *FailingStaticPool::realloc(void *p_block, int p_bytes) {
	if (fail_realloc)
		return nullptr;
	if (fail_above >= 0 && p_bytes > fail_above)
		return nullptr;
	return MemoryPoolStaticMalloc::realloc(p_block, p_bytes);
}

MemoryPoolDynamic_Handle MeasuringDynamicPool::alloc_mem(int p_bytes, const char *p_description) {
	if (p_bytes > largest_request)
		largest_request = p_bytes;
	MemoryPoolDynamic_Handle handle = MemoryPoolDynamicMalloc::alloc_mem(p_bytes, p_description);
	if (!handle.is_null()) {
		live_bytes += get_mem_size(handle);
		if (live_bytes > peak_bytes)
			peak_bytes = live_bytes;
	}
	return handle;
}

void MeasuringDynamicPool::free_mem(MemoryPoolDynamic_Handle p_handle) {
	if (is_mem_valid(p_handle))
		live_bytes -= get_mem_size(p_handle);
	MemoryPoolDynamicMalloc::free_mem(p_handle);
}

Error MeasuringDynamicPool::realloc_mem(MemoryPoolDynamic_Handle p_handle, int p_bytes) {
	if (p_bytes > largest_request)
		largest_request = p_bytes;
	int before = is_mem_valid(p_handle) ? get_mem_size(p_handle) : 0;
	Error err = MemoryPoolDynamicMalloc::realloc_mem(p_handle, p_bytes);
	if (err == OK) {
		live_bytes += get_mem_size(p_handle) - before;
		if (live_bytes > peak_bytes)
			peak_bytes = live_bytes;
	}
	return err;
}

MemoryPoolStaticMalloc *PoolTest::make_static_pool() {
	return new MemoryPoolStaticMalloc;
}

MemoryPoolDynamicMalloc *PoolTest::make_dynamic_pool() {
	return new MemoryPoolDynamicMalloc;
}

MemoryPoolStaticMalloc *FailingPoolTest::make_static_pool() {
	pool = new FailingStaticPool;
	return pool;
}

void PoolTest::SetUp() {
	static_pool = make_static_pool();
	static_pool->set_debug_level(MemoryPoolStatic::LEVEL_NONE);
	dynamic_pool = make_dynamic_pool();
	Memory::reset_dynamic_pools_for_tests();
	Memory::add_dynamic_pool(dynamic_pool);
}

void PoolTest::TearDown() {
	// Whatever engine code the test ran may have opened timing areas; their
	// tables live in blocks of this test's pools, which go now.
	PerformanceMetrics::reset_for_tests();
	Memory::reset_dynamic_pools_for_tests();
	// The drivers print their leak reports only when asked to; a test that
	// wants one sets the debug level itself.
	delete dynamic_pool;
	delete static_pool;
}

static MemoryPoolStaticMalloc *environment_static = nullptr;
static MemoryPoolDynamicMalloc *environment_dynamic = nullptr;

void PoolEnvironment::SetUp() {
	environment_static = new MemoryPoolStaticMalloc;
	environment_static->set_debug_level(MemoryPoolStatic::LEVEL_NONE);
	environment_dynamic = new MemoryPoolDynamicMalloc;
	Memory::reset_dynamic_pools_for_tests();
	Memory::add_dynamic_pool(environment_dynamic);
}

void PoolEnvironment::TearDown() {
	PerformanceMetrics::reset_for_tests();
	Memory::reset_dynamic_pools_for_tests();
	delete environment_dynamic;
	delete environment_static;
}
