#include "tests/render/support/resource_fixture.h"

#include "tests/support/report_recorder.h"

void ResourceTest::SetUp() {
	PoolTest::SetUp();
	persist = pool_new(IAPI_Persist(nullptr));
}

void ResourceTest::TearDown() {
	{
		// The registry reports every object still alive when it ends.
		ReportRecorder recorder;
		pool_delete(persist);
		for (const std::string &message : recorder.messages())
			ADD_FAILURE() << "at the registry's end: " << message;
	}
	PoolTest::TearDown();
}
