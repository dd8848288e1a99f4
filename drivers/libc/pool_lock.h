// The lock both pool drivers take around their bookkeeping, once per call.
//
// Pool sections are a handful of pointer and counter updates, so the lock
// never sleeps in the kernel: a waiter spins on a read (with the processor's
// pause hint) for a short while, then yields its time slice. It is not
// recursive: a locked method never calls another locking one (the drivers
// keep unlocked forms of the helpers they share).
//
// Nearly every pool call of the running engine comes from one thread, the one
// that made the pools at start-up; the resolver's and the scripts' threads
// allocate now and then. That thread is favoured: it enters without any
// atomic read-modify-write, by announcing itself in `favoured_inside` and then
// checking that no other thread is asking. Any other thread takes the plain
// lock (`held`, one atomic exchange), raises `others_waiting`, and then makes
// the kernel run a full memory barrier on every thread of the process
// (membarrier), which is what makes the two plain stores and loads a sound
// mutual exclusion: after the barrier either the favoured thread's
// announcement is visible to the other thread, which waits for it to leave,
// or the favoured thread's check sees the raised flag and queues on `held`.
// Should the other threads come too often for that barrier to pay (the
// favoured thread entering fewer than FAVOURED_RUN times between them,
// STRIKES times in a row), the favour ends for good and everyone takes the
// plain lock. Where the kernel offers no membarrier there is no favour.
//
// While the process has a single thread (glibc's own test, which it uses to
// skip the atomics in malloc) no other thread can touch the pool, so the lock
// is skipped; the flag turns false for good in the creating thread before a
// second thread runs, so no section ever starts unlocked and ends shared.
#pragma once

#include <atomic>
#include <sys/single_threaded.h>

#include "types/typedefs.h"

class PoolLock {
public:
	enum {
		SPINS_BEFORE_YIELD = 100,
		FAVOURED_RUN = 1000,
		STRIKES = 100,
	};

private:
	enum Entry {
		ENTRY_NONE, // a single thread: nothing taken
		ENTRY_FAVOURED, // the favoured thread, through its announcement
		ENTRY_PLAIN, // `held` taken; no thread is favoured, or this one is
		ENTRY_OTHER, // `held` taken and the favoured thread kept out
	};

	std::atomic<bool> held{ false };
	std::atomic<const void *> favoured{ nullptr }; // the favoured thread's tag; null: none
	std::atomic<bool> favoured_inside{ false }; // written by the favoured thread only
	std::atomic<bool> others_waiting{ false }; // written under `held` only; stays up once the favour ends
	std::atomic<Uint32> favoured_entries{ 0 }; // written by the favoured thread only
	Uint32 entries_at_last_other = 0; // under `held`
	int strikes = 0; // under `held`: other threads' entries in a row that came too close

	// A different address for every live thread.
	static const void *this_thread() {
		static thread_local char tag;
		return &tag;
	}
	static void pause();
	static void wait_until_clear(const std::atomic<bool> &p_flag);
	// A full memory barrier on every running thread of the process.
	static void barrier_everywhere();
	// Whether the kernel offers that barrier to this process (asked once).
	static bool can_favour();

	void acquire_plain() {
		while (held.exchange(true, std::memory_order_acquire))
			wait_until_clear(held);
	}

	Entry enter() {
		if (favoured.load(std::memory_order_relaxed) == this_thread()) {
			favoured_inside.store(true, std::memory_order_relaxed);
			// Keeps the compiler from moving the check before the
			// announcement; the processor is kept in order by the other
			// thread's barrier.
			std::atomic_signal_fence(std::memory_order_seq_cst);
			if (!others_waiting.load(std::memory_order_acquire)) {
				favoured_entries.store(favoured_entries.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
				return ENTRY_FAVOURED;
			}
			favoured_inside.store(false, std::memory_order_release);
			acquire_plain();
			return ENTRY_PLAIN;
		}
		acquire_plain();
		if (!favoured.load(std::memory_order_relaxed))
			return ENTRY_PLAIN;
		keep_favoured_out();
		return ENTRY_OTHER;
	}

	void leave(Entry p_entry) {
		switch (p_entry) {
			case ENTRY_NONE:
				break;
			case ENTRY_FAVOURED:
				favoured_inside.store(false, std::memory_order_release);
				break;
			case ENTRY_OTHER:
				if (favoured.load(std::memory_order_relaxed))
					others_waiting.store(false, std::memory_order_release);
				held.store(false, std::memory_order_release);
				break;
			case ENTRY_PLAIN:
				held.store(false, std::memory_order_release);
				break;
		}
	}

	// With `held` taken by a thread that is not favoured.
	void keep_favoured_out();

public:
	class Guard {
		PoolLock &owner;
		Entry entry;

	public:
		explicit Guard(PoolLock &p_owner) :
				owner(p_owner), entry(__libc_single_threaded ? ENTRY_NONE : p_owner.enter()) {}
		~Guard() { owner.leave(entry); }
		Guard(const Guard &) = delete;
		Guard &operator=(const Guard &) = delete;
	};

	// Whether a thread is still favoured (for tests).
	bool is_favouring() const { return favoured.load(std::memory_order_relaxed) != nullptr; }

	// The thread that makes the lock is the favoured one.
	PoolLock();
	PoolLock(const PoolLock &) = delete;
	PoolLock &operator=(const PoolLock &) = delete;
};
