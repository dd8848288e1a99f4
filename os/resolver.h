// Turns host names into IPv4 addresses without blocking the main thread.
// Start-up makes the one instance, which starts a worker thread; the TCP
// client queues a name, polls the query's status on later frames and takes
// the address once it is done. Answers are cached by name, so a name asked
// again is done at once.
//
// Flow: main thread -> resolve_hostname_queue_item (slot WAITING, requests+1)
// -> worker wakes within half a second, resolves every WAITING slot (DONE or
// ERROR) -> main thread -> get_hostname_status / get_hostname_resolved (slot
// freed, name cached).
//
// Sharing without a lock: the main thread owns a slot's name, `in_use` and
// the cache; the worker only changes `status` and `ip` of WAITING slots. A
// writer fills the plain fields before it stores the status (release), and a
// reader loads the status (acquire) before it reads them, so a name or an
// address is never seen half written. The worker copies the name into its own
// buffer and touches no String of the main thread.
//
// Without a thread driver there is no worker and a query resolves at once,
// blocking the caller.
#pragma once

#include <atomic>

#include "types/signals/signal_target.h"
#include "types/string/rstring.h"
#include "types/table.h"

class Thread;

class Resolver : public SignalTarget {
public:
	typedef Uint32 IP; // IPv4 address in network byte order; 0 is none

	enum {
		RESOLVER_INVALID_ID = -1,
		MAX_QUERIES = 32,
		HOSTNAME_SIZE_MAX = 256, // a name of this many characters or more is refused
	};

	enum Status {
		STATUS_NONE = 0, // slot free
		STATUS_WAITING = 1, // queued for the worker
		STATUS_DONE = 2, // address available
		STATUS_ERROR = 3, // the name could not be resolved
	};

private:
	static Resolver *singleton;

	// A value handed between the two threads: every store releases what the
	// writer wrote before it, every load acquires it. Plain assignments and
	// comparisons then carry the right order without spelling it at each site.
	template <class T>
	class HandOff {
		std::atomic<T> value;

	public:
		operator T() const { return value.load(std::memory_order_acquire); }
		HandOff &operator=(T p_value) {
			value.store(p_value, std::memory_order_release);
			return *this;
		}
		// Only the main thread increments; the worker reads.
		void increment() { value.fetch_add(1, std::memory_order_release); }
		explicit HandOff(T p_value) :
				value(p_value) {}
	};

	struct Query {
		HandOff<int> status{ STATUS_NONE };
		IP ip = 0; // written by the worker before it stores STATUS_DONE
		bool in_use = false; // main thread only
		HandOff<bool> cancelled{ false };
		char name[HOSTNAME_SIZE_MAX] = {}; // 8-bit ASCII, zero-terminated
	};

	Query queue[MAX_QUERIES];
	Thread *thread = nullptr; // owned; null when no thread could be made
	HandOff<bool> quit{ false };
	HandOff<int> requests{ 0 }; // incremented by the main thread per queued name
	int served = 0; // worker only: `requests` when it last woke (0 before)
	Table<String, IP> cache; // main thread only

	void clear_query(int p_id);
	// The first free slot (not in use, or cancelled and no longer waiting),
	// cleared; RESOLVER_INVALID_ID when all are taken.
	int find_free_query();
	void thread_func();
	void sleep_half_second();

	// Prints "getting hostname...(name)" and asks the system for the name's
	// first IPv4 address. 0 on success, 1 on failure (reported).
	static int resolve_ascii(const char *p_name, IP *r_ip);

public:
	// The instance made last; null before start-up makes one.
	static Resolver *get_singleton();

	// The query's id, or RESOLVER_INVALID_ID when no slot is free or the name
	// is refused (or, with no worker, cannot be resolved).
	int resolve_hostname_queue_item(String p_name);
	// STATUS_ERROR for an id outside 0..MAX_QUERIES-1.
	int get_hostname_status(int p_id);
	// The address of a done query (0 otherwise); caches it and frees the slot.
	IP get_hostname_resolved(int p_id);
	// Gives the query up; with a worker, the slot is freed once the worker no
	// longer works on it.
	void erase_query(int p_id);
	// Resolves at once, blocking the caller: 0 on success, 1 on failure.
	int resolve_host(String p_name, IP *r_ip);

	Resolver();
	~Resolver();
};
