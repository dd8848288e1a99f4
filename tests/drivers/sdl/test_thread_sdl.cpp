/*
 * Checks that a thread from the SDL driver runs its bound body once, away from the calling thread,
 * and that waiting refuses a Thread of another class. The fixture fills the static hooks of Thread
 * and clears them again.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "drivers/sdl/thread_sdl.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"
#include "types/signals/signal_target.h"

namespace {

struct Worker : SignalTarget {
	std::atomic<int> runs{ 0 };
	std::atomic<int> datum{ 0 };
	// Not atomic, unlike its neighbours: the test reads it only after wait_to_finish() has
	// returned.
	Thread::ID id = 0;

	void body_with(int p_datum) {
		id = Thread::get_thread_ID();
		datum = p_datum;
		runs++;
	}
};

struct NotSDL : Thread {};

} // namespace

class ThreadSDL : public PoolTest {
protected:
	void SetUp() override {
		PoolTest::SetUp();
		Thread_SDL::register_driver();
	}
	void TearDown() override {
		Thread::create_func = nullptr;
		Thread::get_thread_ID_func = nullptr;
		Thread::wait_to_finish_func = nullptr;
		PoolTest::TearDown();
	}
};

TEST_F(ThreadSDL, BoundBodyRunsOnceOnANewThread) {
	Worker worker;
	Method1<int> with_datum(&worker, &Worker::body_with);
	// Binds 42 in advance, so the thread can call the body without arguments.
	Method body(with_datum, 42);
	Thread *t = Thread::create(body);
	ASSERT_NE(t, nullptr);
	Thread::wait_to_finish(t);
	EXPECT_EQ(worker.runs, 1);
	EXPECT_EQ(worker.datum, 42);
	EXPECT_NE(worker.id, Thread::get_thread_ID());
	EXPECT_NE(Thread::get_thread_ID(), 0u);
	pool_delete(t);
}

TEST_F(ThreadSDL, WaitRefusesAForeignThread) {
	ReportRecorder recorder;
	NotSDL foreign;
	Thread::wait_to_finish(&foreign);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !t ' failed." });
}
