// BlockStore<T, PER_SLAB, FIRST_SLAB>: objects of one type made in slabs
// taken from the static pool, so that objects made together sit together,
// whatever state the pool's heap was left in by what ran before. The first
// slab holds FIRST_SLAB blocks and each next one twice as many as the one
// before, up to PER_SLAB (by default every slab holds PER_SLAB), so a store
// that holds few objects takes little memory. A fresh slab's blocks are
// handed out in address order; a destroyed object's block is the next one
// handed out. Every slab goes back to the pool as soon as no object of the
// store is alive, and when the store is destroyed (its objects must be
// destroyed first).
//
// A slab the pool refuses is a refused object: make() returns null, and the
// pool has reported it as it reports any refusal.
//
// Not thread safe: the owner's thread only.
#pragma once

#include <algorithm>
#include <new>
#include <utility>

#include "os/memory.h"

template <class T, int PER_SLAB, int FIRST_SLAB = PER_SLAB>
class BlockStore {
	static_assert(FIRST_SLAB > 0 && FIRST_SLAB <= PER_SLAB, "slabs hold at least one block and grow up to PER_SLAB");
	static_assert(alignof(T) <= 16, "the pool aligns blocks to 16 bytes");

	union Block {
		Block *next_free;
		alignas(T) unsigned char bytes[sizeof(T)];
	};
	// A slab is this header and then its blocks.
	struct alignas(16) Slab {
		Slab *next;
		int capacity;

		Block *blocks() { return reinterpret_cast<Block *>(reinterpret_cast<unsigned char *>(this) + sizeof(Slab)); }
	};

	const char *description;
	Slab *slabs = nullptr; // newest first
	Block *free_blocks = nullptr; // blocks given back, the last first
	int fresh = 0; // blocks of the newest slab not handed out yet, from its end
	int live = 0;

	void release_slabs() {
		while (slabs) {
			Slab *next = slabs->next;
			Memory::free_static(slabs);
			slabs = next;
		}
		free_blocks = nullptr;
		fresh = 0;
	}

	void *take() {
		if (free_blocks) {
			Block *block = free_blocks;
			free_blocks = block->next_free;
			return block;
		}
		if (fresh == 0) {
			int capacity = slabs ? std::min(slabs->capacity * 2, int(PER_SLAB)) : FIRST_SLAB;
			void *mem = Memory::alloc_static(int(sizeof(Slab) + sizeof(Block) * size_t(capacity)), description);
			if (!mem)
				return nullptr;
			slabs = new (mem) Slab{ slabs, capacity };
			fresh = capacity;
		}
		return slabs->blocks() + (slabs->capacity - fresh--);
	}

public:
	// Null when the pool refuses a slab; no constructor ran then.
	template <class... Args>
	T *make(Args &&...p_args) {
		void *block = take();
		if (!block)
			return nullptr;
		live++;
		return new (block) T(std::forward<Args>(p_args)...);
	}

	// p_object must be one this store made and not yet destroyed.
	void destroy(T *p_object) {
		p_object->~T();
		Block *block = reinterpret_cast<Block *>(p_object);
		block->next_free = free_blocks;
		free_blocks = block;
		if (--live == 0)
			release_slabs();
	}

	int get_live_count() const { return live; }

	explicit BlockStore(const char *p_description) :
			description(p_description) {}
	BlockStore(const BlockStore &) = delete;
	BlockStore &operator=(const BlockStore &) = delete;
	~BlockStore() { release_slabs(); }
};
