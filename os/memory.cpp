/*
 * Routes allocation calls to registered pools and holds no memory itself. Static calls go to the
 * MemoryPoolStatic constructed last. Dynamic calls find their pool in a table, by the index that
 * alloc_dynamic writes into the handle, so a pool has to be added before it is used and keep its
 * position while handles are out. A missing pool or refused handle is reported, and the caller
 * gets a failure value where there is one to return.
 */
#include "os/memory.h"

MemoryPoolStatic *MemoryPoolStatic::singleton = nullptr;

MemoryPoolStatic *MemoryPoolStatic::get_singleton() {
	return singleton;
}

MemoryPoolStatic::MemoryPoolStatic() {
	singleton = this;
}

MemoryPoolStatic::~MemoryPoolStatic() {
	// A pool constructed later has taken over the singleton; destroying the older one must not
	// clear it.
	if (singleton == this)
		singleton = nullptr;
}

// The pool table is written only at start-up, before other threads run.
static MemoryPoolDynamic *memory_pools[Memory::MAX_MEMORY_POOLS] = {};
// Also the bound of the index checks: with 2 pools, indices 0 and 1 pass and 2 is refused.
static int memory_pools_in_use = 0;

void *Memory::alloc_static(int p_bytes, const char *p_description) {
	FAIL_IF_V(!MemoryPoolStatic::get_singleton(), 0);
	return MemoryPoolStatic::get_singleton()->alloc(p_bytes, p_description);
}

void *Memory::realloc_static(void *p_block, int p_bytes) {
	FAIL_IF_V(!MemoryPoolStatic::get_singleton(), 0);
	return MemoryPoolStatic::get_singleton()->realloc(p_block, p_bytes);
}

void Memory::free_static(void *p_block) {
	FAIL_IF(!MemoryPoolStatic::get_singleton());
	MemoryPoolStatic::get_singleton()->free(p_block);
}

int Memory::get_static_mem_usage() {
	FAIL_IF_V(!MemoryPoolStatic::get_singleton(), 0);
	return MemoryPoolStatic::get_singleton()->get_total_mem_used();
}

int Memory::get_dynamic_mem_usage() {
	int total = 0;
	for (int i = 0; i < memory_pools_in_use; i++)
		total += memory_pools[i]->get_total_mem_used();
	return total;
}

MID Memory::alloc_dynamic(int p_bytes, const char *p_description, int p_pool_index) {
	FAIL_INDEX_V(p_pool_index, memory_pools_in_use, MID());
	MID mem = memory_pools[p_pool_index]->alloc_mem(p_bytes, p_description);
	FAIL_IF_V(mem.is_null(), MID());
	// A handle built from a check and an item still has index -1, which the checks below refuse.
	// The index is at most 15, so the cast loses nothing.
	mem._pool_index = Sint16(p_pool_index);
	return mem;
}

// The handle of every operation below is checked in the order the callers
// rely on: resize_dynamic and is_valid test for null first, the others test
// the pool index first. The index is the handle's 16-bit signed field.

Error Memory::resize_dynamic(MID p_MID, int p_bytes) {
	FAIL_IF_V(p_MID.is_null(), ERR_PARAMETER_RANGE_ERROR);
	FAIL_INDEX_V(p_MID._pool_index, memory_pools_in_use, ERR_PARAMETER_RANGE_ERROR);
	return memory_pools[p_MID._pool_index]->realloc_mem(p_MID, p_bytes);
}

void Memory::free_dynamic(MID p_MID) {
	// A fresh null handle has index -1, so freeing it is reported here, not silently ignored.
	FAIL_INDEX(p_MID._pool_index, memory_pools_in_use);
	FAIL_IF(p_MID.is_null());
	memory_pools[p_MID._pool_index]->free_mem(p_MID);
}

bool Memory::is_locked(MID p_MID) {
	// False also stands for a refused handle, so it does not prove that the block exists.
	FAIL_INDEX_V(p_MID._pool_index, memory_pools_in_use, false);
	FAIL_IF_V(p_MID.is_null(), false);
	return memory_pools[p_MID._pool_index]->is_locked(p_MID);
}

Error Memory::lock(MID p_MID) {
	FAIL_INDEX_V(p_MID._pool_index, memory_pools_in_use, ERR_INVALID_PARAMETER);
	FAIL_IF_V(p_MID.is_null(), ERR_INVALID_PARAMETER);
	return memory_pools[p_MID._pool_index]->lock_mem(p_MID);
}

void *Memory::get(MID p_MID) {
	FAIL_INDEX_V(p_MID._pool_index, memory_pools_in_use, 0);
	FAIL_IF_V(p_MID.is_null(), 0);
	return memory_pools[p_MID._pool_index]->get_mem(p_MID);
}

void Memory::unlock(MID p_MID) {
	FAIL_INDEX(p_MID._pool_index, memory_pools_in_use);
	FAIL_IF(p_MID.is_null());
	memory_pools[p_MID._pool_index]->unlock_mem(p_MID);
}

int Memory::get_size(MID p_MID) {
	FAIL_INDEX_V(p_MID._pool_index, memory_pools_in_use, -1);
	FAIL_IF_V(p_MID.is_null(), -1);
	return memory_pools[p_MID._pool_index]->get_mem_size(p_MID);
}

bool Memory::is_valid(MID p_MID) {
	// Unlike the other operations, a null handle is answered without a report, so callers may
	// probe with one.
	if (p_MID.is_null())
		return false;
	FAIL_INDEX_V(p_MID._pool_index, memory_pools_in_use, false);
	return memory_pools[p_MID._pool_index]->is_mem_valid(p_MID);
}

void Memory::add_dynamic_pool(MemoryPoolDynamic *p_pool) {
	FAIL_IF(memory_pools_in_use == MAX_MEMORY_POOLS);
	// The first pool gets index 0, the default. Only the pointer is kept and nothing here deletes
	// it, so the pool must outlive its use.
	memory_pools[memory_pools_in_use++] = p_pool;
}

int Memory::get_dynamic_pool_count() {
	return memory_pools_in_use;
}

void Memory::reset_dynamic_pools_for_tests() {
	for (int i = 0; i < MAX_MEMORY_POOLS; i++)
		memory_pools[i] = nullptr;
	memory_pools_in_use = 0;
}

void *Memory::alloc_dynamic_locked(int p_header, MID *p_mid, int p_bytes) {
	void *failptr = nullptr;
	// A handle already in use would be overwritten and its block lost.
	FAIL_IF_V(!p_mid->is_null(), failptr);
	*p_mid = alloc_dynamic(p_header + p_bytes, nullptr, DEFAULT_MEMORY_POOL);
	FAIL_IF_V(p_mid->is_null(), failptr);
	FAIL_IF_V(Memory::lock( *p_mid ), failptr);
	// With a header of 16 and 100 bytes, 116 are allocated and the result points 16 in. Unlocking
	// goes through *p_mid, not this address.
	return static_cast<Uint8 *>(get(*p_mid)) + p_header;
}

void *Memory::check_placement(int p_size, void *p_place, int p_check) {
	void *failptr = nullptr;
	int check = p_check;
	FAIL_IF_V(check < p_size, failptr);
	return p_place;
}

void *operator new(size_t p_size, PoolNewTag p_tag) noexcept {
	// alloc_static takes an int: a size of 0x80000000 would not survive the cast below.
	if (p_size > 0x7FFFFFFF)
		return nullptr;
	return Memory::alloc_static(int(p_size), p_tag.description);
}

void operator delete(void *p_block, PoolNewTag) noexcept {
	if (p_block)
		Memory::free_static(p_block);
}
