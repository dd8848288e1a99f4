// Test support for the loaders and file utilities: pools, the POSIX file
// driver and a temporary folder for the files the tests write, with the
// loader registries emptied after each test.
#pragma once

#include <string>

#include "os/file_access.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/temp_dir.h"
#include "types/string/rstring.h"

class FileioTest : public PoolTest {
protected:
	TempDir dir;

	void SetUp() override;
	void TearDown() override;

	// The engine path of p_name in the test's folder.
	String path(const std::string &p_name) const;
	// Bytes the pools hold right now: equal before and after a call that
	// cleans up after itself.
	static long memory_in_use();
};
