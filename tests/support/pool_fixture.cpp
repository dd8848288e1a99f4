#include "tests/support/pool_fixture.h"

#include "types/performance_metrics.h"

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

MemoryPoolStaticMalloc *PoolTest::make_static_pool() {
	return new MemoryPoolStaticMalloc;
}

MemoryPoolStaticMalloc *FailingPoolTest::make_static_pool() {
	pool = new FailingStaticPool;
	return pool;
}

void PoolTest::SetUp() {
	static_pool = make_static_pool();
	static_pool->set_debug_level(MemoryPoolStatic::LEVEL_NONE);
	dynamic_pool = new MemoryPoolDynamicMalloc;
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
