// The static pool on the process heap. Every block is preceded by a header
// (size, description, ring links) and kept in a circular list so the pool can
// list live blocks and print a leak report when it is deleted.
//
// The bookkeeping is guarded by an internal lock (PoolLock): the resolver and
// script threads allocate too. Nothing else about the behaviour depends on it.
#pragma once


#include "drivers/libc/pool_lock.h"
#include "os/memory.h"

class MemoryPoolStaticMalloc : public MemoryPoolStatic {
public:
	struct RingPtr;

private:

	RingPtr *ringlist = nullptr; // newest-but-one block; null when none are live
	// 64 bits: blocks are at most 2 GiB each, but together they may pass that.
	Sint64 total_mem = 0; // bytes in use
	int alloc_count = 0; // live blocks
	Sint64 max_mem = 0; // peak of total_mem
	int max_count = 0; // peak of alloc_count
	int debug_level = LEVEL_DETAIL;
	PoolLock lock;

	void link_block(RingPtr *p_block);
	void unlink_block(RingPtr *p_block);
	bool is_known(RingPtr *p_block) const;
	void print_leak_list();

public:
	void set_debug_level(int p_level) override;
	void *alloc(int p_bytes, const char *p_description) override;
	void *realloc(void *p_block, int p_bytes) override;
	void free(void *p_block) override;
	// The interface's count is an int: past INT_MAX bytes it stays at INT_MAX.
	int get_total_mem_used() override;
	int get_alloc_count() override;
	void *get_alloc_ptr(int p_index) override;
	const char *get_alloc_description(int p_index) override;
	int get_alloc_size(int p_index) override;
	void debug_print_all_memory() override;

	// Counters beyond the interface, for reports and tests.
	int get_block_count() const { return alloc_count; }
	Sint64 get_total_mem();
	Sint64 get_max_mem() const { return max_mem; }
	int get_max_count() const { return max_count; }

	// Prints the leak report (debug level above 0). The blocks themselves are
	// not released: whoever still holds one keeps a valid pointer.
	~MemoryPoolStaticMalloc() override;
};
