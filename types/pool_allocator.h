// Manages one fixed block as a heap of variable-sized allocations named by
// ids instead of addresses, so it may move them: when no gap fits a new
// allocation it compacts the block, sliding every unlocked allocation
// towards the start. A caller turns an id into an address only for the
// moment it needs the bytes (and, with locking on, only while locked).
//
// An id is (entry index << 8) | check; the low 8 bits must match the entry's
// check, so an id whose entry was freed or reused is refused.
//
// All bookkeeping lives outside the block. Invariants: entry_count is the
// number of entries with len > 0, entry_indices[0..entry_count) lists them in
// block order, and free_mem is pool_size minus their rounded sizes.
//
// Takes no lock of its own: callers sharing one between threads serialise
// every call, alloc included (it may move any unlocked allocation).
#pragma once

#include "types/typedefs.h"

#define POOL_ALLOCATOR_INVALID_ID -1

class PoolAllocator {
public:
	typedef int ID;

private:
	struct Entry {
		int pos; // offset from pool
		int len; // bytes asked for, not rounded; 0 marks a free entry
		int lock; // nesting count; 0 when unlocked
		int check; // 0..255, the low byte of the ids that name this entry
	};

	Entry *entry_array = nullptr;
	int *entry_indices = nullptr;
	int entry_max = 0;
	int entry_count = 0;

	Uint8 *pool = nullptr;
	void *mem_ptr = nullptr; // the block when this allocator owns it
	int pool_size = 0;
	int free_mem = 0; // counted in rounded sizes
	Uint32 check_count = 0;
	int align = 1;
	bool needs_locking = false;

	void create_tables(int p_entries);
	int rounded(int p_len) const;
	int entry_end(const Entry &p_entry) const { return p_entry.pos + rounded(p_entry.len); }
	bool find_hole(int p_size, int *r_place) const;
	void compact();
	Entry *get_entry(ID p_id);
	const Entry *get_entry(ID p_id) const;

protected:
	// Called around every change and lookup of the entry table.
	virtual void lock_allocator() const {}
	virtual void unlock_allocator() const {}

public:
	ID alloc(int p_size);
	void free(ID p_id);
	int get_size(ID p_id) const;
	Error lock(ID p_id);
	void *get(ID p_id);
	const void *get(ID p_id) const;
	void unlock(ID p_id);
	int get_free_mem() const { return free_mem; }

	// Owns p_size bytes from the static pool; 256 entries, no rounding, no locking.
	explicit PoolAllocator(int p_size);
	// Manages a caller's block, which it never frees.
	PoolAllocator(void *p_mem, int p_size, int p_entries, bool p_needs_locking);
	// Owns size + p_align bytes and manages p_size of them from the first
	// address that is a multiple of p_align; sizes are rounded to p_align.
	PoolAllocator(int p_align, int p_size, bool p_needs_locking, int p_entries);

	// An allocator that got no block (or a refused alignment) behaves as one
	// of 0 bytes and no entries: every allocation fails with its report.

	virtual ~PoolAllocator();
};
