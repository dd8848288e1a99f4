/*
 * Places, moves and releases allocations inside one block by editing a table of entries and a list
 * of their indices. alloc takes the first gap that fits, compacts only when there is none, and
 * then searches once more before failing. free just drops the entry, leaving its gap to a later
 * alloc. Calls that take an id resolve it through get_entry, and every path that calls
 * lock_allocator must call unlock_allocator before it returns.
 */
#include "types/pool_allocator.h"

#include <cstdio>
#include <cstring>

#include "os/memory.h"

// Resets the sizes to 0, so constructors set pool_size and free_mem after this call. entry_max is
// raised only once both tables exist; until then alloc finds entry_count equal to it and refuses.
void PoolAllocator::create_tables(int p_entries) {
	pool_size = 0;
	free_mem = 0;
	entry_count = 0;
	check_count = 0;
	entry_max = 0;
	if (p_entries <= 0)
		return;
	entry_array = pool_new_array(Entry, p_entries);
	entry_indices = pool_new_array(int, p_entries);
	if (!entry_array || !entry_indices)
		return; // no tables: no entries, every allocation fails
	// Zeroed entries have len 0, which marks them all free.
	memset(entry_array, 0, sizeof(Entry) * p_entries);
	memset(entry_indices, 0, sizeof(int) * p_entries);
	entry_max = p_entries;
}

PoolAllocator::PoolAllocator(int p_size) {
	mem_ptr = Memory::alloc_static(p_size, "PoolAllocator()");
	FAIL_IF(!mem_ptr);
	pool = static_cast<Uint8 *>(mem_ptr);
	create_tables(256);
	pool_size = p_size;
	free_mem = p_size;
}

PoolAllocator::PoolAllocator(void *p_mem, int p_size, int p_entries, bool p_needs_locking) {
	needs_locking = p_needs_locking;
	pool = static_cast<Uint8 *>(p_mem);
	create_tables(p_entries);
	// mem_ptr stays null here, which is how the destructor knows not to free the caller's block.
	if (!pool || p_size < 0)
		return;
	pool_size = p_size;
	free_mem = p_size;
}

PoolAllocator::PoolAllocator(int p_align, int p_size, bool p_needs_locking, int p_entries) {
	FAIL_IF(p_align<1);
	needs_locking = p_needs_locking;
	// Summed in 64 bits so that a large size cannot wrap; a total beyond the int range leaves
	// mem_ptr null and the next check stops construction.
	Uint64 total = Uint64(p_size) + Uint64(p_align);
	if (p_size >= 0 && total <= 0x7FFFFFFF)
		mem_ptr = Memory::alloc_static(int(total), "PoolAllocator()");
	FAIL_IF(!mem_ptr);
	uintptr_t address = reinterpret_cast<uintptr_t>(mem_ptr);
	uintptr_t misalign = address % uintptr_t(p_align);
	// With p_align 16 and address 1003, misalign is 11 and the pool starts 5 bytes on, at 1008.
	// The shift is at most p_align - 1, so the extra p_align bytes cover it. mem_ptr keeps the
	// original address for free_static.
	pool = static_cast<Uint8 *>(mem_ptr) + (misalign ? p_align - misalign : 0);
	align = p_align;
	printf("********** pool is %p\n", (void *)pool);
	create_tables(p_entries);
	pool_size = p_size;
	free_mem = p_size;
}

PoolAllocator::~PoolAllocator() {
	if (mem_ptr)
		Memory::free_static(mem_ptr);
	if (entry_array)
		pool_delete_array(entry_array);
	if (entry_indices)
		pool_delete_array(entry_indices);
}

int PoolAllocator::rounded(int p_len) const {
	// With align 16, 20 becomes 32 and 32 stays 32.
	int rest = p_len % align;
	return rest ? p_len + align - rest : p_len;
}

const PoolAllocator::Entry *PoolAllocator::get_entry(ID p_id) const {
	// Id 775 splits into entry 3 and check 7. The len test also refuses a free entry whose zeroed
	// check happens to match.
	int entry = p_id >> 8;
	int check = p_id & 255;
	FAIL_INDEX_V(entry, entry_max, nullptr);
	FAIL_IF_V(entry_array[entry].check!=check, 0);
	FAIL_IF_V(entry_array[entry].len==0, 0);
	return &entry_array[entry];
}

PoolAllocator::Entry *PoolAllocator::get_entry(ID p_id) {
	return const_cast<Entry *>(static_cast<const PoolAllocator *>(this)->get_entry(p_id));
}

// First fit: the first gap between live allocations, in block order, that
// holds p_size bytes; else the space after the last one.
bool PoolAllocator::find_hole(int p_size, int *r_place) const {
	// r_place is a position in entry_indices, not an offset. With allocations at 0..16 and 32..48
	// of a 64-byte pool, a request for 16 gets place 1; one for 32 fails until compact moves the
	// second down to 16.
	int end = 0;
	for (int i = 0; i < entry_count; i++) {
		const Entry &e = entry_array[entry_indices[i]];
		if (e.pos - end >= p_size) {
			*r_place = i;
			return true;
		}
		end = entry_end(e);
	}
	if (pool_size - end >= p_size) {
		*r_place = entry_count;
		return true;
	}
	return false;
}

// Slides every unlocked allocation down against the one before it. A locked
// allocation stays put, and so does the gap in front of it.
void PoolAllocator::compact() {
	int end = 0;
	for (int i = 0; i < entry_count; i++) {
		Entry &e = entry_array[entry_indices[i]];
		if (e.lock == 0 && e.pos > end) {
			// Source and destination may overlap, hence memmove. Block order does not change, so
			// entry_indices needs no update.
			memmove(pool + end, pool + e.pos, rounded(e.len));
			e.pos = end;
		}
		end = entry_end(e);
	}
}

PoolAllocator::ID PoolAllocator::alloc(int p_size) {
	FAIL_IF_V(p_size<1, POOL_ALLOCATOR_INVALID_ID);
	// A first filter on total free space only; the space may still be split into gaps too small
	// for the request.
	FAIL_IF_V(p_size>free_mem, POOL_ALLOCATOR_INVALID_ID);

	lock_allocator();
	if (entry_count == entry_max) {
		unlock_allocator();
		REPORT("entry_count==entry_max");
		return POOL_ALLOCATOR_INVALID_ID;
	}

	int size = rounded(p_size);
	int place = 0;
	if (!find_hole(size, &place)) {
		compact();
		if (!find_hole(size, &place)) {
			unlock_allocator();
			REPORT("memory can't be compacted further");
			return POOL_ALLOCATOR_INVALID_ID;
		}
	}

	int free_entry = -1;
	for (int i = 0; i < entry_max; i++) {
		if (entry_array[i].len == 0) {
			free_entry = i;
			break;
		}
	}
	bool found_free_entry = free_entry != -1;
	if (!found_free_entry) {
		REPORT("Out of memory Chunks!");
		unlock_allocator();
	}
	// FAIL_IF_V returns from the function, so the allocator has to be unlocked before it.
	FAIL_IF_V(!found_free_entry, POOL_ALLOCATOR_INVALID_ID);

	// Shifts from the end so no index is overwritten before it is copied, keeping the list in
	// block order.
	for (int i = entry_count; i > place; i--)
		entry_indices[i] = entry_indices[i - 1];
	entry_indices[place] = free_entry;
	entry_count++;

	Entry &e = entry_array[free_entry];
	e.len = p_size;
	// The same start find_hole measured from: the rounded end of the preceding allocation, which
	// keeps every pos a multiple of align.
	e.pos = place == 0 ? 0 : entry_end(entry_array[entry_indices[place - 1]]);
	e.lock = 0;
	// Successive allocations take successive check values modulo 256, so an entry freed and reused
	// at once gets a different id.
	e.check = int(check_count & 255);
	check_count++;
	free_mem -= size;

	unlock_allocator();
	return (free_entry << 8) | e.check;
}

void PoolAllocator::free(ID p_id) {
	lock_allocator();
	Entry *e = get_entry(p_id);
	if (!e) {
		unlock_allocator();
		REPORT("!e");
		return;
	}
	// A locked allocation is refused, since its address may be in use.
	if (e->lock) {
		unlock_allocator();
		REPORT("e->lock");
		return;
	}

	int entry = int(e - entry_array);
	int place = -1;
	for (int i = 0; i < entry_count; i++) {
		if (entry_indices[i] == entry) {
			place = i;
			break;
		}
	}
	bool index_found = place != -1;
	if (!index_found)
		unlock_allocator();
	FAIL_IF(!index_found);

	for (int i = place; i < entry_count - 1; i++)
		entry_indices[i] = entry_indices[i + 1];
	entry_count--;
	// Uses len, so it must come before the entry is cleared; clearing sets len to 0 and makes the
	// entry free again.
	free_mem += rounded(e->len);
	*e = Entry();
	unlock_allocator();
}

int PoolAllocator::get_size(ID p_id) const {
	lock_allocator();
	const Entry *e = get_entry(p_id);
	unlock_allocator();
	if (!e) {
		REPORT("!e");
		return 0;
	}
	return e->len;
}

// Locks nest: compact may move the allocation again only after as many unlock calls. Without
// needs_locking nothing is counted, the id is not checked and any alloc may move the bytes.
Error PoolAllocator::lock(ID p_id) {
	if (!needs_locking)
		return OK;
	lock_allocator();
	Entry *e = get_entry(p_id);
	if (!e) {
		unlock_allocator();
		REPORT("!e");
		return ERR_INVALID_PARAMETER;
	}
	e->lock++;
	unlock_allocator();
	return OK;
}

void *PoolAllocator::get(ID p_id) {
	if (!needs_locking) {
		Entry *e = get_entry(p_id);
		FAIL_IF_V(!e, 0);
		return pool + e->pos;
	}
	lock_allocator();
	Entry *e = get_entry(p_id);
	if (!e)
		unlock_allocator();
	FAIL_IF_V(!e, 0);
	// An unlocked allocation could be moved by the next compact, so no address is given out for
	// it.
	if (e->lock == 0) {
		unlock_allocator();
		REPORT("e->lock == 0");
		return nullptr;
	}
	if (e->pos < 0 || e->pos >= pool_size) {
		unlock_allocator();
		REPORT("e->pos<0 || e->pos>=pool_size");
		return nullptr;
	}
	unlock_allocator();
	return pool + e->pos;
}

const void *PoolAllocator::get(ID p_id) const {
	if (!needs_locking) {
		const Entry *e = get_entry(p_id);
		FAIL_IF_V(!e, 0);
		return pool + e->pos;
	}
	lock_allocator();
	const Entry *e = get_entry(p_id);
	if (!e)
		unlock_allocator();
	FAIL_IF_V(!e, 0);
	unlock_allocator();
	if (e->lock == 0) {
		REPORT("e->lock == 0");
		return nullptr;
	}
	if (e->pos < 0 || e->pos >= pool_size) {
		REPORT("e->pos<0 || e->pos>=pool_size");
		return nullptr;
	}
	return pool + e->pos;
}

void PoolAllocator::unlock(ID p_id) {
	if (!needs_locking)
		return;
	lock_allocator();
	Entry *e = get_entry(p_id);
	if (!e) {
		unlock_allocator();
		return;
	}
	// The count never drops below 0; an unlock without a matching lock is reported instead.
	if (e->lock > 0) {
		e->lock--;
		unlock_allocator();
		return;
	}
	unlock_allocator();
	REPORT("e->lock == 0");
}
