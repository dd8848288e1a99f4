#include "os/resolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "os/thread.h"
#include "os/time.h"

Resolver *Resolver::singleton = nullptr;

Resolver *Resolver::get_singleton() {
	return singleton;
}

int Resolver::resolve_ascii(const char *p_name, IP *r_ip) {
	printf("getting hostname...(%s)\n", p_name);
	// IPv4 only: the connection code speaks nothing else.
	struct addrinfo hints;
	memset(&hints, 0, sizeof(hints));
	hints.ai_family = AF_INET;
	hints.ai_socktype = SOCK_STREAM;
	struct addrinfo *answer = nullptr;
	if (getaddrinfo(p_name, nullptr, &hints, &answer) != 0 || !answer) {
		if (answer)
			freeaddrinfo(answer);
		REPORT("gethostbyname failed!");
		return 1;
	}
	const struct sockaddr_in *address = reinterpret_cast<const struct sockaddr_in *>(answer->ai_addr);
	*r_ip = address->sin_addr.s_addr;
	freeaddrinfo(answer);
	return 0;
}

int Resolver::resolve_host(String p_name, IP *r_ip) {
	FAIL_IF_V(!r_ip, 1);
	String::Shared name = p_name.ascii();
	return resolve_ascii(name.get_data(), r_ip);
}

void Resolver::clear_query(int p_id) {
	Query &q = queue[p_id];
	q.status = STATUS_NONE;
	q.ip = 0;
	q.in_use = false;
	q.cancelled = false;
	q.name[0] = 0;
}

int Resolver::find_free_query() {
	for (int i = 0; i < MAX_QUERIES; i++) {
		const Query &q = queue[i];
		// A cancelled slot is free once the worker has let go of it.
		if (!q.in_use || (q.cancelled && q.status != STATUS_WAITING)) {
			clear_query(i);
			return i;
		}
	}
	return RESOLVER_INVALID_ID;
}

int Resolver::resolve_hostname_queue_item(String p_name) {
	int id = find_free_query();
	FAIL_IF_V(id == RESOLVER_INVALID_ID, id);
	Query &q = queue[id];

	const IP *cached = cache.getptr(p_name);
	if (cached) {
		q.ip = *cached;
		q.in_use = true;
		q.status = STATUS_DONE;
		return id;
	}

	if (thread) {
		if (p_name.length() >= HOSTNAME_SIZE_MAX) {
			// Spelled as the check has always been reported.
			REPORT("Condition ' p_name.size() >= HOSTNAME_SIZE_MAX ' failed. returned: RESOLVER_INVALID_ID");
			return RESOLVER_INVALID_ID;
		}
		String::Shared name = p_name.ascii();
		strncpy(q.name, name.get_data(), HOSTNAME_SIZE_MAX - 1);
		q.name[HOSTNAME_SIZE_MAX - 1] = 0;
		q.in_use = true;
		// The name and in_use are written before the status that hands the
		// slot to the worker, and the status before the count that wakes it.
		q.status = STATUS_WAITING;
		requests.increment();
		return id;
	}

	IP ip = 0;
	if (resolve_host(p_name, &ip) != 0) {
		clear_query(id);
		return RESOLVER_INVALID_ID;
	}
	q.ip = ip;
	q.in_use = true;
	q.status = STATUS_DONE;
	cache.set(p_name, ip);
	return id;
}

int Resolver::get_hostname_status(int p_id) {
	FAIL_INDEX_V(p_id, MAX_QUERIES, STATUS_ERROR);
	return queue[p_id].status;
}

Resolver::IP Resolver::get_hostname_resolved(int p_id) {
	FAIL_INDEX_V(p_id, MAX_QUERIES, 0);
	FAIL_IF_V(!queue[p_id].in_use || queue[p_id].status != STATUS_DONE, 0);
	Query &q = queue[p_id];
	IP ip = q.ip;
	// A slot answered from the cache carries no name, and a cancelled one
	// was marked done without an answer: neither may enter the cache, or
	// later queries of that name would get no address.
	if (q.name[0] && !q.cancelled && ip != 0)
		cache.set(String(q.name), ip);
	clear_query(p_id);
	return ip;
}

void Resolver::erase_query(int p_id) {
	FAIL_INDEX(p_id, MAX_QUERIES);
	if (!thread) {
		clear_query(p_id);
		return;
	}
	// The worker may be resolving it right now: only mark it, and let a later
	// search for a free slot take it once it is no longer waiting.
	if (queue[p_id].in_use)
		queue[p_id].cancelled = true;
}

void Resolver::sleep_half_second() {
	Time *time = Time::get_singleton();
	if (time)
		time->delay_usec(500000);
	else
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void Resolver::thread_func() {
	printf("Resolver thread started!\n");
	// `served` starts at 0, the count at construction, not at the count seen
	// here: a name queued before this thread first looked must not wait for
	// the next one.
	while (!quit) {
		while (requests == served && !quit)
			sleep_half_second();
		served = requests;
		for (int i = 0; i < MAX_QUERIES && !quit; i++) {
			Query &q = queue[i];
			if (q.status != STATUS_WAITING)
				continue;
			if (q.cancelled) {
				q.status = STATUS_DONE;
				continue;
			}
			// Our own copy: the main thread leaves a waiting slot's name
			// alone, but the lookup below takes long and needs nothing shared.
			char name[HOSTNAME_SIZE_MAX];
			memcpy(name, q.name, sizeof(name));
			name[HOSTNAME_SIZE_MAX - 1] = 0;
			IP ip = 0;
			if (resolve_ascii(name, &ip) == 0) {
				q.ip = ip;
				q.status = STATUS_DONE;
			} else {
				q.status = STATUS_ERROR;
			}
		}
	}
	printf("Resolver thread ended!\n");
}

Resolver::Resolver() {
	singleton = this;
	thread = Thread::create(Method(this, &Resolver::thread_func));
}

Resolver::~Resolver() {
	if (thread) {
		quit = true;
		Thread::wait_to_finish(thread);
		pool_delete(thread);
		thread = nullptr;
	}
	cache.clear();
	if (singleton == this)
		singleton = nullptr;
}
