/*
 * Gives file tests a recording static pool and the POSIX file driver, undoes the registrations
 * afterwards, and answers questions about pool use.
 */
#include "tests/fileio/fileio_test_support.h"

#include "drivers/posix/file_access_posix.h"
#include "fileio/audio_loader.h"
#include "os/memory.h"

MemoryPoolStaticMalloc *FileioTest::make_static_pool() {
	return new FailingStaticPool;
}

int FileioTest::largest_block(const std::string &p_description) const {
	int largest = 0;
	for (size_t i = 0; i < pool()->sizes.size(); i++) {
		// sizes and descriptions run in parallel: entry i of both describes one request.
		if (pool()->descriptions[i] == p_description && pool()->sizes[i] > largest)
			largest = pool()->sizes[i];
	}
	return largest;
}

void FileioTest::SetUp() {
	PoolTest::SetUp();
	FileAccessPosix::register_driver();
}

void FileioTest::TearDown() {
	// The loaders and the file hook are reset before the base class tears down the pools.
	AudioLoader::reset_for_tests();
	FileAccess::create_func = nullptr;
	PoolTest::TearDown();
}

String FileioTest::path(const std::string &p_name) const {
	return String::from_utf8((dir / p_name).c_str());
}

long FileioTest::memory_in_use() {
	return long(Memory::get_static_mem_usage()) + long(Memory::get_dynamic_mem_usage());
}
