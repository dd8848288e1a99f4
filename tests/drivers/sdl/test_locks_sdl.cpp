/*
 * Runs the SDL mutex and semaphore, and the POSIX clock, through their engine interfaces. The
 * LocksSDL fixture installs the SDL drivers in the static create hooks and clears them after each
 * test, so that the plain CreatorHooks test can rely on empty hooks. Expected failures are
 * compared with the exact text a ReportRecorder collects.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "drivers/posix/time_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "drivers/sdl/semaphore_sdl.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

class LocksSDL : public PoolTest {
protected:
	void SetUp() override {
		PoolTest::SetUp();
		Mutex_SDL::register_driver();
		Semaphore_SDL::register_driver();
	}
	void TearDown() override {
		Mutex::create_func = nullptr;
		Semaphore::create_func = nullptr;
		PoolTest::TearDown();
	}
};

TEST(CreatorHooks, WithoutADriverCreateReportsAndGivesNull) {
	ReportRecorder recorder;
	EXPECT_EQ(Mutex::create(), nullptr);
	EXPECT_EQ(Semaphore::create(), nullptr);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !create_func ' failed. returned: 0",
										   "Condition ' !create_func ' failed. returned: 0" }));
}

TEST_F(LocksSDL, MutexIsReentrantAndExcludesOtherThreads) {
	Mutex *mutex = Mutex::create();
	ASSERT_NE(mutex, nullptr);
	mutex->lock();
	mutex->lock(); // the holder locks again without blocking
	mutex->unlock();
	mutex->unlock();

	long total = 0;
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		// total is a plain long, so only the mutex keeps the 4 * 20000 increments from being lost
		// to a race.
		threads.emplace_back([&] {
			for (int i = 0; i < 20000; i++) {
				mutex->lock();
				total++;
				mutex->unlock();
			}
		});
	}
	for (std::thread &t : threads)
		t.join();
	EXPECT_EQ(total, 80000);

	ReportRecorder recorder;
	// Refused although nobody holds the mutex by now: the four threads have been joined.
	EXPECT_FALSE(mutex->try_lock());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "SDL_mutex can't try_lock()!" });
	pool_delete(mutex);
}

TEST_F(LocksSDL, SemaphoreCounts) {
	TimePosix clock;
	Semaphore *sem = Semaphore::create();
	ASSERT_NE(sem, nullptr);
	// A new semaphore counts zero, so this gives up instead of taking anything.
	EXPECT_EQ(sem->try_wait(), ERR_TIMEOUT);
	EXPECT_EQ(sem->post(), OK);
	EXPECT_EQ(sem->get(), 1);
	EXPECT_EQ(sem->try_wait(), OK);
	EXPECT_EQ(sem->get(), 0);

	Uint64 before = clock.get_ticks_usec();
	EXPECT_EQ(sem->wait_with_timeout(10), ERR_TIMEOUT);
	EXPECT_GE(clock.get_ticks_usec() - before, 10000u);

	std::thread poster([&] {
		clock.delay_usec(20000);
		sem->post();
	});
	EXPECT_EQ(sem->wait(), OK);
	// wait() may return while post() is still running in the other thread, so the join has to come
	// before the semaphore is deleted.
	poster.join();
	pool_delete(sem);
}

TEST(TimePosix, StartsNearZeroNeverGoesBackAndSleepsAtLeastAMillisecond) {
	// Near zero: no more than the time that passed since just before the
	// clock was made (a busy machine may hold the thread for milliseconds).
	auto made = std::chrono::steady_clock::now();
	TimePosix clock;
	EXPECT_EQ(Time::get_singleton(), &clock);
	Uint64 first = clock.get_ticks_usec();
	auto since_made = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - made).count();
	EXPECT_LE(first, Uint64(since_made) + 1000u);
	Uint64 last = first;
	for (int i = 0; i < 10000; i++) {
		Uint64 now = clock.get_ticks_usec();
		ASSERT_GE(now, last);
		last = now;
	}
	// Sleeps are checked in whole milliseconds with a floor of one: 500 and 0 must last at least
	// 1000 microseconds, while 2500 need only last 2000.
	struct Case {
		unsigned int usec;
		Uint64 at_least;
	} cases[] = { { 500, 1000 }, { 2500, 2000 }, { 0, 1000 } };
	for (const Case &c : cases) {
		Uint64 before = clock.get_ticks_usec();
		clock.delay_usec(c.usec);
		EXPECT_GE(clock.get_ticks_usec() - before, c.at_least) << c.usec;
	}
}
