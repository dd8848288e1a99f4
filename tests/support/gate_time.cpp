/*
 * One mutex and one condition variable serve both directions: a sleeper announces its arrival and
 * waits for the gate, while the test waits for arrivals and opens it.
 */
#include "tests/support/gate_time.h"

#include <chrono>
#include <thread>

void GateTime::delay_usec(unsigned int p_usec) {
	{
		std::unique_lock<std::mutex> lock(mutex);
		sleeps++;
		changed.notify_all();
		changed.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
	}
	// The lock is released by now, so other threads can reach the gate during the real sleep.
	std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Uint64 GateTime::get_ticks_usec() {
	auto since = std::chrono::steady_clock::now().time_since_epoch();
	return Uint64(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

void GateTime::open_gate() {
	std::lock_guard<std::mutex> lock(mutex);
	open = true;
	changed.notify_all();
}

bool GateTime::wait_for_sleeps(int p_count, int p_timeout_msec) {
	std::unique_lock<std::mutex> lock(mutex);
	return changed.wait_for(lock, std::chrono::milliseconds(p_timeout_msec), [this, p_count] { return sleeps >= p_count; });
}
