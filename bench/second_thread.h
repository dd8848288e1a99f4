// Keeps a second thread alive for the whole run, as the running engine has
// one (the resolver's worker): what a benchmark measures runs beside it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class SecondThread {
	std::mutex mutex;
	std::condition_variable wake;
	bool done = false;
	std::thread thread;

public:
	SecondThread() :
			thread([this] {
				std::unique_lock<std::mutex> lock(mutex);
				wake.wait(lock, [this] { return done; });
			}) {}
	~SecondThread() {
		{
			std::lock_guard<std::mutex> lock(mutex);
			done = true;
		}
		wake.notify_one();
		thread.join();
	}
};
