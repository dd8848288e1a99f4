/*
 * Hands out heap blocks behind handles, each block described by a record in a fixed table. A
 * handle carries its record's address and a check number, and both are compared with the table
 * under the pool lock before a block is used. A record whose ptr is null is free. To reach the
 * bytes a caller locks the handle, fetches the address and unlocks afterwards: get_mem refuses a
 * block that is not locked, while free_mem and realloc_mem refuse one that is.
 */
#include "drivers/libc/memory_pool_dynamic_malloc.h"

#include <cstdio>
#include <cstdlib>

// Every public method takes the lock once; inside, a handle is checked by
// the unlocked form, and the check reports the text it always has.
#define FAIL_IF_INVALID(m_handle)                                                              \
	do {                                                                                       \
		if (!is_valid_locked(m_handle)) {                                                      \
			report_error(__FILE__, __LINE__, "Condition ' !is_mem_valid(p_handle) ' failed."); \
			return;                                                                            \
		}                                                                                      \
	} while (0)

// The form for methods that return a value. Like the one above, it needs the pool lock to be held
// already, since is_valid_locked does not take it.
#define FAIL_IF_INVALID_V(m_handle, m_retval)                                                                         \
	do {                                                                                                              \
		if (!is_valid_locked(m_handle)) {                                                                             \
			report_error(__FILE__, __LINE__, "Condition ' !is_mem_valid(p_handle) ' failed. returned: " #m_retval); \
			return m_retval;                                                                                          \
		}                                                                                                             \
	} while (0)

MemoryPoolDynamicMalloc::MemoryPoolDynamicMalloc() {
	// From the process heap, not a pool: this driver is made before any pool exists.
	alloc_items = new AllocItem[MAX_ALLOCS];
}

// A request for 0 bytes still gets a one-byte block, because a null ptr would mark the record as
// free; the recorded size stays 0. A negative size gets no block and ends in the empty handle, as
// a failed heap request does.
MemoryPoolDynamic_Handle MemoryPoolDynamicMalloc::alloc_mem(int p_bytes, const char *p_description) {
	// The block comes from the heap before the table is locked, so that a
	// slow allocation never holds up the other threads' pool calls.
	void *mem = p_bytes >= 0 ? ::malloc(p_bytes > 0 ? size_t(p_bytes) : 1) : nullptr;
	int free_idx = -1;
	{
		PoolLock::Guard guard(lock);
		for (int i = 0; i < MAX_ALLOCS; i++) {
			// The search starts at the slot last chosen and wraps around the end: from MAX_ALLOCS
			// - 1 the next index tried is 0.
			int idx = (search_hint + i) % MAX_ALLOCS;
			if (!alloc_items[idx].ptr) {
				free_idx = idx;
				break;
			}
		}
		if (free_idx != -1) {
			search_hint = free_idx;
			if (mem) {
				AllocItem &item = alloc_items[free_idx];
				item.ptr = mem;
				item.size = p_bytes;
				// A reused slot gets a new number, so a handle left over from the slot's previous
				// block no longer matches.
				item.check = Uint16(check_counter);
				check_counter++;
				item.lock = 0;
				item.description = p_description;
				return MemoryPoolDynamic_Handle(item.check, &item);
			}
		}
	}
	::free(mem);
	FAIL_IF_V(free_idx==-1, MemoryPoolDynamic_Handle());
	return MemoryPoolDynamic_Handle();
}

bool MemoryPoolDynamicMalloc::is_mem_valid(MemoryPoolDynamic_Handle p_handle) {
	PoolLock::Guard guard(lock);
	return is_valid_locked(p_handle);
}

// The caller must hold the pool lock. The order of the checks matters: the address is compared
// with both ends of the table before the record behind it is read. A check that fails makes its
// own report, in addition to the one from the macros above.
bool MemoryPoolDynamicMalloc::is_valid_locked(MemoryPoolDynamic_Handle p_handle) const {
	FAIL_IF_V(p_handle.is_null(), false);
	const AllocItem *alloc_item = get_item(p_handle);
	FAIL_IF_V(alloc_item<&alloc_items[0] || alloc_item>&alloc_items[MAX_ALLOCS-1], false);
	FAIL_IF_V(alloc_item->ptr==0, false);
	FAIL_IF_V(alloc_item->check!=get_check( p_handle ), false);
	return true;
}

void MemoryPoolDynamicMalloc::free_mem(MemoryPoolDynamic_Handle p_handle) {
	void *block;
	{
		PoolLock::Guard guard(lock);
		FAIL_IF_INVALID(p_handle);
		AllocItem *alloc_item = get_item(p_handle);
		// A locked block may have its address in use by a caller, so it is not released.
		FAIL_IF(alloc_item->lock>0);
		block = alloc_item->ptr;
		// Clearing ptr is what gives the slot back; the address was saved first because ::free
		// needs it after the lock is gone.
		alloc_item->ptr = nullptr;
		alloc_item->size = 0;
		alloc_item->check = 0;
		alloc_item->lock = 0;
	}
	// The record is free already; the heap block goes back outside the lock.
	::free(block);
}

Error MemoryPoolDynamicMalloc::realloc_mem(MemoryPoolDynamic_Handle p_handle, int p_bytes) {
	PoolLock::Guard guard(lock);
	FAIL_IF_INVALID_V(p_handle, ERR_INVALID_PARAMETER);
	AllocItem *alloc_item = get_item(p_handle);
	FAIL_IF_V(alloc_item->lock>0, ERR_LOCKED);
	if (alloc_item->size == p_bytes)
		return OK;
	// Done under the pool lock, unlike the allocation above: the heap may move the block, and no
	// other thread may lock it or fetch its old address meanwhile. When realloc fails the old
	// block survives, so the record is left as it was. A negative size takes the same way out.
	void *new_mem = p_bytes >= 0 ? ::realloc(alloc_item->ptr, p_bytes > 0 ? size_t(p_bytes) : 1) : nullptr;
	FAIL_IF_V(!new_mem, ERR_OUT_OF_MEMORY);
	alloc_item->ptr = new_mem;
	alloc_item->size = p_bytes;
	return OK;
}

int MemoryPoolDynamicMalloc::get_mem_size(MemoryPoolDynamic_Handle p_handle) {
	PoolLock::Guard guard(lock);
	FAIL_IF_INVALID_V(p_handle, -1);
	// This is the size asked for, so a block requested with 0 bytes answers 0; -1 means the handle
	// was refused.
	return get_item(p_handle)->size;
}

bool MemoryPoolDynamicMalloc::is_locked(MemoryPoolDynamic_Handle p_handle) {
	PoolLock::Guard guard(lock);
	FAIL_IF_INVALID_V(p_handle, false);
	return get_item(p_handle)->lock != 0;
}

Error MemoryPoolDynamicMalloc::lock_mem(MemoryPoolDynamic_Handle p_handle) {
	PoolLock::Guard guard(lock);
	FAIL_IF_INVALID_V(p_handle, ERR_INVALID_PARAMETER);
	// Locks are counted and do not shut out other callers: after two calls here, two unlocks are
	// needed before the block can be resized or freed.
	get_item(p_handle)->lock++;
	return OK;
}

void *MemoryPoolDynamicMalloc::get_mem(MemoryPoolDynamic_Handle p_handle) {
	PoolLock::Guard guard(lock);
	FAIL_IF_INVALID_V(p_handle, 0);
	AllocItem *alloc_item = get_item(p_handle);
	// The address outlives the pool lock taken here. The block's own lock count keeps it usable,
	// as neither realloc_mem nor free_mem touches the block until the count is back at 0.
	FAIL_IF_V(alloc_item->lock==0, 0);
	return alloc_item->ptr;
}

void MemoryPoolDynamicMalloc::unlock_mem(MemoryPoolDynamic_Handle p_handle) {
	PoolLock::Guard guard(lock);
	FAIL_IF_INVALID(p_handle);
	AllocItem *alloc_item = get_item(p_handle);
	// Refusing an unmatched unlock keeps the count from going below 0.
	FAIL_IF(alloc_item->lock==0);
	alloc_item->lock--;
}

int MemoryPoolDynamicMalloc::get_total_mem_used() {
	PoolLock::Guard guard(lock);
	int total = 0;
	for (int i = 0; i < MAX_ALLOCS; i++) {
		if (alloc_items[i].ptr)
			total += alloc_items[i].size;
	}
	return total;
}

MemoryPoolDynamicMalloc::~MemoryPoolDynamicMalloc() {
	// The total is gathered under the lock, but the listing below reads the records without it, so
	// other threads must have finished with the pool by now.
	int total = get_total_mem_used();
	if (total == 0) {
		printf("Dynamic Alloc: ## 0 bytes of Memory used at exit. No memory leaks detected##\n");
	} else {
		printf("Dynamic Alloc: **MEMORY LEAK DETECTED**\n");
		printf("Dynamic Alloc: %i bytes of memory in use at program exit.", total);
		printf("\tDetail follows:");
		for (int i = 0; i < MAX_ALLOCS; i++) {
			const AllocItem &item = alloc_items[i];
			if (item.ptr)
				printf("\t%p - %i bytes: %s\n", item.ptr, item.size, item.description ? item.description : "");
		}
	}
	// The records go; the blocks stay, as whoever still holds a handle may
	// still read through an address it fetched. Such a handle no longer
	// validates against this pool.
	delete[] alloc_items;
}
