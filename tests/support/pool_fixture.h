// Test support: sets up the memory pools as start-up does (a static pool
// driver, dynamic pool 0) for the length of a test, and tears them down after.
// FailingStaticPool refuses chosen allocations, to show what the engine does
// when the pool cannot give a block.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/test_pools.h"

class PoolTest : public ::testing::Test {
protected:
	MemoryPoolStaticMalloc *static_pool = nullptr;
	MemoryPoolDynamicMalloc *dynamic_pool = nullptr;

	// Override to install another static driver (e.g. a FailingStaticPool).
	virtual MemoryPoolStaticMalloc *make_static_pool();
	// Override to install another dynamic driver (e.g. a MeasuringDynamicPool).
	virtual MemoryPoolDynamicMalloc *make_dynamic_pool();

	void SetUp() override;
	void TearDown() override;
};

// A PoolTest whose static pool is a FailingStaticPool.
class FailingPoolTest : public PoolTest {
protected:
	FailingStaticPool *pool = nullptr;

	MemoryPoolStaticMalloc *make_static_pool() override;
	int blocks() const { return pool->get_block_count(); }
};

// A fixture built on PoolTest (Base) whose static pool is a FailingStaticPool.
template <class Base>
class WithFailingStaticPool : public Base {
protected:
	FailingStaticPool *failing = nullptr;

	MemoryPoolStaticMalloc *make_static_pool() override {
		failing = new FailingStaticPool;
		return failing;
	}
};

// Installs the pools once for a whole test program that needs them but has
// no fixture of its own; register it from main or with AddGlobalTestEnvironment.
class PoolEnvironment : public ::testing::Environment {
public:
	void SetUp() override;
	void TearDown() override;
};
