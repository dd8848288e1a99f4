// A dynamic pool on the process heap: a fixed table of MAX_ALLOCS records,
// each naming one movable block. A handle holds its record and the check the
// block got when allocated; a freed record's check becomes 0 and a reused one
// gets a new check, so a stale handle fails validation either way.
//
// Blocks are locked before use; a locked block is never freed or resized.
// The table is guarded by an internal lock (PoolLock), taken once per call
// (the resolver and script threads allocate too); the behaviour is
// otherwise that of an unlocked pool.
#pragma once

#include "drivers/libc/pool_lock.h"
#include "os/memory.h"

class MemoryPoolDynamicMalloc : public MemoryPoolDynamic {
public:
	enum { MAX_ALLOCS = 32768 };

	struct AllocItem {
		void *ptr = nullptr; // null: the record is free
		int size = 0;
		Uint16 check = 0;
		Sint16 lock = 0;
		const char *description = nullptr;
	};

private:
	AllocItem *alloc_items; // MAX_ALLOCS records, from the process heap
	Uint32 check_counter = 1; // advanced per allocation; its low 16 bits become a block's check
	int search_hint = 0; // where the last allocation was placed
	PoolLock lock;

	static Uint16 get_check(MemoryPoolDynamic_Handle p_handle) { return Uint16(p_handle.check); }
	static AllocItem *get_item(MemoryPoolDynamic_Handle p_handle) { return static_cast<AllocItem *>(p_handle.item); }
	// is_mem_valid for callers that hold the lock; the same checks and reports.
	bool is_valid_locked(MemoryPoolDynamic_Handle p_handle) const;

public:
	MemoryPoolDynamic_Handle alloc_mem(int p_bytes, const char *p_description) override;
	bool is_mem_valid(MemoryPoolDynamic_Handle p_handle) override;
	void free_mem(MemoryPoolDynamic_Handle p_handle) override;
	Error realloc_mem(MemoryPoolDynamic_Handle p_handle, int p_bytes) override;
	int get_mem_size(MemoryPoolDynamic_Handle p_handle) override;
	Error lock_mem(MemoryPoolDynamic_Handle p_handle) override;
	void *get_mem(MemoryPoolDynamic_Handle p_handle) override;
	void unlock_mem(MemoryPoolDynamic_Handle p_handle) override;
	bool is_locked(MemoryPoolDynamic_Handle p_handle) override;
	int get_total_mem_used() override;

	MemoryPoolDynamicMalloc();
	// Prints the leak report; live blocks are not released.
	~MemoryPoolDynamicMalloc() override;
};
