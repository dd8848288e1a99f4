// The audio fixture with the POSIX file driver installed for the length of
// a test, for the streams that open real files. Header-only: a test program
// that uses it links drivers_posix.
#pragma once

#include "drivers/posix/file_access_posix.h"
#include "tests/audio/audio_test_support.h"

class AudioFileTest : public AudioTest {
protected:
	void SetUp() override {
		AudioTest::SetUp();
		FileAccessPosix::register_driver();
	}
	void TearDown() override {
		FileAccess::create_func = nullptr;
		AudioTest::TearDown();
	}
};
