#include "tests/support/pool_fixture.h"

#include "types/performance_metrics.h"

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
