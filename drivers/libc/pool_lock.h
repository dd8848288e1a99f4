// The lock both pool drivers take around their bookkeeping. While the
// process has a single thread (glibc's own test, which it uses to skip the
// atomics in malloc) no other thread can touch the pool, so the lock is
// skipped; the flag turns false for good in the creating thread before a
// second thread runs, so no section ever starts unlocked and ends shared.
#pragma once

#include <mutex>
#include <sys/single_threaded.h>

class PoolLock {
	std::recursive_mutex mutex;

public:
	class Guard {
		PoolLock &owner;
		bool locked;

	public:
		explicit Guard(PoolLock &p_owner) :
				owner(p_owner), locked(!__libc_single_threaded) {
			if (locked)
				owner.mutex.lock();
		}
		~Guard() {
			if (locked)
				owner.mutex.unlock();
		}
		Guard(const Guard &) = delete;
		Guard &operator=(const Guard &) = delete;
	};
};
