// Test support for the renderer and its resources: the pools and an object
// registry (IAPI_Persist, no database), so resources can be held by IRef
// handles as the engine holds them. The fixture's end fails a test that left
// a resource alive.
#pragma once

#include "tests/support/pool_fixture.h"
#include "types/iapi/iapi_persist.h"

class ResourceTest : public PoolTest {
protected:
	IAPI_Persist *persist = nullptr;

	void SetUp() override;
	void TearDown() override;
};
