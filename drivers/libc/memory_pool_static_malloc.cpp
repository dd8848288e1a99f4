/*
 * Puts a ring-linked header in front of each heap block and hands the caller the address just past
 * it, so stepping back one header from a caller's pointer finds the bookkeeping again. Allocation,
 * resizing and freeing keep the ring, the byte total and the block count in step under the pool's
 * lock, and the reports walk the ring. The lock is not recursive, so a method must not call
 * another locking one while holding its own guard.
 */
#include "drivers/libc/memory_pool_static_malloc.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

// Padded to 32 bytes, a multiple of 16, so every block the caller gets is
// aligned for any type.
struct alignas(16) MemoryPoolStaticMalloc::RingPtr {
	int size; // bytes asked for
	const char *description; // the caller's text, not copied
	RingPtr *next;
	RingPtr *prev;
};

static_assert(sizeof(MemoryPoolStaticMalloc::RingPtr) % 16 == 0, "blocks stay aligned for any type");

// The new block goes in right after ringlist, which itself stays put: linking A, B, then C gives
// the ring A, C, B. The caller holds the lock.
void MemoryPoolStaticMalloc::link_block(RingPtr *p_block) {
	if (!ringlist) {
		p_block->next = p_block;
		p_block->prev = p_block;
		ringlist = p_block;
		return;
	}
	p_block->prev = ringlist;
	p_block->next = ringlist->next;
	ringlist->next->prev = p_block;
	ringlist->next = p_block;
}

// Only the neighbours' links change; the removed block's own links go stale. If ringlist named the
// block it moves on to the next one, so it never points at a freed header.
void MemoryPoolStaticMalloc::unlink_block(RingPtr *p_block) {
	if (p_block->next == p_block) {
		ringlist = nullptr;
		return;
	}
	p_block->prev->next = p_block->next;
	p_block->next->prev = p_block->prev;
	if (ringlist == p_block)
		ringlist = p_block->next;
}

// Compares addresses only and never reads through p_block, so a pointer from elsewhere can be
// tested. The cost grows with the number of live blocks.
bool MemoryPoolStaticMalloc::is_known(RingPtr *p_block) const {
	if (!ringlist)
		return false;
	RingPtr *p = ringlist;
	do {
		if (p == p_block)
			return true;
		p = p->next;
	} while (p != ringlist);
	return false;
}

void MemoryPoolStaticMalloc::set_debug_level(int p_level) {
	PoolLock::Guard guard(lock);
	debug_level = p_level;
}

void *MemoryPoolStaticMalloc::alloc(int p_bytes, const char *p_description) {
	FAIL_IF_V(p_bytes==0, 0);

	// The heap is asked before the ring is locked: the lock covers only the
	// bookkeeping.
	void *mem = nullptr;
	// A negative size never reaches the heap, where the cast to size_t would make it enormous; mem
	// stays null and it is reported like an exhausted heap.
	if (p_bytes > 0)
		mem = ::malloc(sizeof(RingPtr) + size_t(p_bytes));
	// get_total_mem() takes the lock, so this report has to come before the guard below.
	if (!mem) {
		printf("**ERROR: out of memory while allocating %i bytes by %s?\n", p_bytes, p_description ? p_description : "");
		printf("**ERROR: memory usage is %lli\n", (long long)get_total_mem());
	}
	FAIL_IF_V(!mem, 0);

	RingPtr *block = static_cast<RingPtr *>(mem);
	block->size = p_bytes;
	block->description = p_description;
	PoolLock::Guard guard(lock);
	link_block(block);

	total_mem += p_bytes;
	alloc_count++;
	if (total_mem > max_mem)
		max_mem = total_mem;
	if (alloc_count > max_count)
		max_count = alloc_count;
	return block + 1;
}

// A null block and a zero size are handed to alloc() and free() before the guard is taken, because
// both lock for themselves.
void *MemoryPoolStaticMalloc::realloc(void *p_block, int p_bytes) {
	if (!p_block)
		return alloc(p_bytes, "");
	if (p_bytes == 0) {
		free(p_block);
		return nullptr;
	}
	// Held across the heap call, unlike in alloc(): once the block moves, its neighbours point at
	// released memory until they are relinked below.
	PoolLock::Guard guard(lock);

	RingPtr *old_ringptr = static_cast<RingPtr *>(p_block) - 1;
	// Read now, since the old header may be gone after the heap call.
	bool alone = old_ringptr->next == old_ringptr;
	RingPtr *prev = old_ringptr->prev;
	RingPtr *next = old_ringptr->next;
	int old_size = old_ringptr->size;

	RingPtr *new_ringptr = nullptr;
	if (p_bytes > 0)
		new_ringptr = static_cast<RingPtr *>(::realloc(old_ringptr, sizeof(RingPtr) + size_t(p_bytes)));
	// On failure the old block, its links and the counters are untouched, so the caller still owns
	// p_block.
	FAIL_IF_V(new_ringptr == 0, 0);

	new_ringptr->size = p_bytes;
	// Shrinking gives a negative step: from 100 to 40 bytes adds -60. The block count does not
	// change.
	total_mem += p_bytes - old_size;
	if (total_mem > max_mem)
		max_mem = total_mem;

	if (new_ringptr != old_ringptr) {
		// A lone block's copied links still hold its old address, so it must be linked to itself
		// afresh.
		if (alone) {
			new_ringptr->next = new_ringptr;
			new_ringptr->prev = new_ringptr;
		} else {
			prev->next = new_ringptr;
			next->prev = new_ringptr;
		}
		if (ringlist == old_ringptr)
			ringlist = new_ringptr;
	}
	return new_ringptr + 1;
}

void MemoryPoolStaticMalloc::free(void *p_block) {
	if (!p_block) {
		printf("**ERROR: Static Alloc: Attempted free of NULL pointer.\n");
		return;
	}

	RingPtr *block = static_cast<RingPtr *>(p_block) - 1;
	{
		PoolLock::Guard guard(lock);
		// The walk runs only above LEVEL_DETAIL, so not at the default level. It comes before
		// anything in the header is read.
		if (debug_level > LEVEL_DETAIL && !is_known(block)) {
			printf("**ERROR: Static Alloc: Attempted free of unknown pointer at %p\n", p_block);
			return;
		}
		unlink_block(block);
		total_mem -= block->size;
		alloc_count--;
	}
	// Out of the ring already: the heap block goes back outside the lock.
	::free(block);
}

int MemoryPoolStaticMalloc::get_total_mem_used() {
	// With 3221225472 bytes in use the answer is 2147483647.
	Sint64 used = get_total_mem();
	return used > INT_MAX ? INT_MAX : int(used);
}

Sint64 MemoryPoolStaticMalloc::get_total_mem() {
	PoolLock::Guard guard(lock);
	return total_mem;
}

// This driver keeps no index of its blocks: the listing operations answer
// nothing, as the interface allows.
int MemoryPoolStaticMalloc::get_alloc_count() {
	return 0;
}

void *MemoryPoolStaticMalloc::get_alloc_ptr(int p_index) {
	return nullptr;
}

const char *MemoryPoolStaticMalloc::get_alloc_description(int p_index) {
	return "";
}

int MemoryPoolStaticMalloc::get_alloc_size(int p_index) {
	return 0;
}

void MemoryPoolStaticMalloc::debug_print_all_memory() {
	PoolLock::Guard guard(lock);
	// The loop reads a block before testing for the end, so an empty ring must leave here.
	FAIL_IF(!ringlist);
	RingPtr *p = ringlist;
	do {
		fprintf(stderr, "MEM: %p - %i bytes - %s\n", (void *)(p + 1), p->size, p->description ? p->description : "");
		p = p->next;
	} while (p != ringlist);
}

// Takes no lock; it is called from the destructor, when no other thread may be using the pool.
void MemoryPoolStaticMalloc::print_leak_list() {
	FAIL_IF(!ringlist);
	RingPtr *p = ringlist;
	do {
		printf("\t%p - %i bytes - %s\n", (void *)(p + 1), p->size, p->description ? p->description : "");
		p = p->next;
	} while (p != ringlist);
	printf("**ERROR: Static Alloc: End of Report.\n");
}

MemoryPoolStaticMalloc::~MemoryPoolStaticMalloc() {
	if (debug_level <= LEVEL_NONE)
		return;
	if (total_mem <= 0) {
		printf("**DEBUG: Static Alloc: No Memory Leaks.\n");
	} else {
		for (int i = 0; i < 3; i++)
			printf("**ERROR: Static Alloc: ** MEMORY LEAKS DETECTED **\n");
		printf("**ERROR: Static Alloc: %lli bytes of memory in use at exit.\n", (long long)total_mem);
		if (debug_level > LEVEL_SUMMARY) {
			printf("**ERROR: Static Alloc: Following is the list of leaked allocations: \n");
			print_leak_list();
		}
	}
	printf("**DEBUG: Static Alloc: Maximum HEAP used: %lli bytes\n", (long long)max_mem);
	printf("**DEBUG: Static Alloc: Maximum HEAP pointers used: %i\n", max_count);
}
