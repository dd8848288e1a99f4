// Test support: the fixture of tests that write and read real files. It adds
// to the pools the POSIX file driver, a temporary folder and one FileAccess
// for the test to open, and takes all of them down again after the test.
// Header-only: a test program that uses it links drivers_posix.
#pragma once

#include <string>

#include "drivers/posix/file_access_posix.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/temp_dir.h"

class PosixFileTest : public PoolTest {
protected:
	TempDir dir;
	FileAccess *file = nullptr;

	void SetUp() override {
		PoolTest::SetUp();
		FileAccessPosix::register_driver();
		file = FileAccess::create();
	}
	void TearDown() override {
		pool_delete(file);
		FileAccess::create_func = nullptr;
		PoolTest::TearDown();
	}

	// The engine path of p_name in the test's folder.
	String path(const std::string &p_name) const { return String::from_utf8((dir / p_name).c_str()); }
};
