// Test support for the loaders and file utilities: pools, the POSIX file
// driver and a temporary folder for the files the tests write, with the
// loader registries emptied after each test. The static pool records every
// block asked of it (and refuses none unless a test says so).
#pragma once

#include <string>

#include "os/file_access.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/temp_dir.h"
#include "types/string/rstring.h"

class FileioTest : public PoolTest {
protected:
	TempDir dir;

	MemoryPoolStaticMalloc *make_static_pool() override;
	void SetUp() override;
	void TearDown() override;

	FailingStaticPool *pool() const { return static_cast<FailingStaticPool *>(static_pool); }
	// The largest block asked of the static pool with p_description; 0
	// when none was.
	int largest_block(const std::string &p_description) const;

	// The engine path of p_name in the test's folder.
	String path(const std::string &p_name) const;
	// Bytes the pools hold right now: equal before and after a call that
	// cleans up after itself.
	static long memory_in_use();
};
