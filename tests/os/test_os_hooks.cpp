#include <gtest/gtest.h>

#include "os/dir_access.h"
#include "os/file_access.h"
#include "os/thread.h"
#include "tests/support/report_recorder.h"

// Every interface without its driver: the object ones report and give null,
// the thread ones answer quietly.
TEST(OsHooks, WithoutDriversCreateGivesNull) {
	ReportRecorder recorder;
	EXPECT_EQ(FileAccess::create(), nullptr);
	EXPECT_EQ(DirAccess::create(), nullptr);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !create_func ' failed. returned: 0",
										   "Condition ' !create_func ' failed. returned: 0" }));
	recorder.clear();
	EXPECT_EQ(Thread::create(Method()), nullptr);
	EXPECT_EQ(Thread::get_thread_ID(), 0u);
	Thread::wait_to_finish(nullptr);
	EXPECT_TRUE(recorder.messages().empty());
}
