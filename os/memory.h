// All engine memory comes from two kinds of pool, reached through the static
// facade Memory:
//
//  - the static pool (MemoryPoolStatic, one singleton) hands out ordinary,
//    non-movable blocks: every object, string block and small record;
//  - up to MAX_MEMORY_POOLS dynamic pools (MemoryPoolDynamic) hand out
//    movable blocks named by handles (MID). A block has an address only
//    between Memory::lock and Memory::unlock, so a pool may move it when it
//    is resized. Bulk arrays (DVector) live there.
//
// Every static allocation carries a description: a literal naming the site
// ("path:line, type: expression") that the pools keep for their leak reports.
// Objects are made with pool_new and destroyed with pool_delete (below).
//
// The drivers live in drivers/libc; start-up creates one of each before
// anything else allocates, and never destroys them.
#pragma once

#include <new>
#include <type_traits>

#include "types/typedefs.h"

class MemoryPoolStatic {
	static MemoryPoolStatic *singleton;

public:
	enum {
		LEVEL_NONE = 0,
		LEVEL_SUMMARY = 1,
		LEVEL_DETAIL = 2,
		LEVEL_INSANE = 3,
	};

	// Null until start-up creates the driver.
	static MemoryPoolStatic *get_singleton();

	virtual void set_debug_level(int p_level) = 0;
	virtual void *alloc(int p_bytes, const char *p_description) = 0;
	virtual void *realloc(void *p_block, int p_bytes) = 0;
	virtual void free(void *p_block) = 0;
	virtual int get_total_mem_used() = 0;
	virtual int get_alloc_count() = 0;
	virtual void *get_alloc_ptr(int p_index) = 0;
	virtual const char *get_alloc_description(int p_index) = 0;
	virtual int get_alloc_size(int p_index) = 0;
	virtual void debug_print_all_memory() = 0;

	// The constructor makes the new pool the singleton; destroying the
	// singleton leaves none (only tests ever do that).
	MemoryPoolStatic();
	virtual ~MemoryPoolStatic();
};

// Handle on a movable block. `_pool_index` is the facade's table index (-1 in
// a fresh handle), `check` the number the pool gave the block when it was
// allocated (a stale handle's check differs), `item` the pool's record of the
// block (null in the null handle).
struct MemoryPoolDynamic_Handle {
	Sint16 _pool_index = -1;
	Uint32 check = 0;
	void *item = nullptr;

	bool is_null() const { return item == nullptr; }
	bool operator==(const MemoryPoolDynamic_Handle &p_other) const {
		return _pool_index == p_other._pool_index && check == p_other.check && item == p_other.item;
	}
	bool operator!=(const MemoryPoolDynamic_Handle &p_other) const { return !(*this == p_other); }

	MemoryPoolDynamic_Handle() {}
	MemoryPoolDynamic_Handle(Uint32 p_check, void *p_item) :
			check(p_check), item(p_item) {}
};

typedef MemoryPoolDynamic_Handle MID;

class MemoryPoolDynamic {
public:
	virtual MemoryPoolDynamic_Handle alloc_mem(int p_bytes, const char *p_description) = 0;
	virtual bool is_mem_valid(MemoryPoolDynamic_Handle p_handle) = 0;
	virtual void free_mem(MemoryPoolDynamic_Handle p_handle) = 0;
	virtual Error realloc_mem(MemoryPoolDynamic_Handle p_handle, int p_bytes) = 0;
	virtual int get_mem_size(MemoryPoolDynamic_Handle p_handle) = 0;
	virtual Error lock_mem(MemoryPoolDynamic_Handle p_handle) = 0;
	virtual void *get_mem(MemoryPoolDynamic_Handle p_handle) = 0;
	virtual void unlock_mem(MemoryPoolDynamic_Handle p_handle) = 0;
	virtual bool is_locked(MemoryPoolDynamic_Handle p_handle) = 0;
	virtual int get_total_mem_used() = 0;
	virtual ~MemoryPoolDynamic() {}
};

class Memory {
public:
	enum {
		MAX_MEMORY_POOLS = 16,
		DEFAULT_MEMORY_POOL = 0,
	};

	static void *alloc_static(int p_bytes, const char *p_description);
	static void *realloc_static(void *p_block, int p_bytes);
	static void free_static(void *p_block);
	static int get_static_mem_usage();
	static int get_dynamic_mem_usage();

	static MID alloc_dynamic(int p_bytes, const char *p_description, int p_pool_index = DEFAULT_MEMORY_POOL);
	static Error resize_dynamic(MID p_MID, int p_bytes);
	static void free_dynamic(MID p_MID);
	static bool is_locked(MID p_MID);
	static Error lock(MID p_MID);
	static void *get(MID p_MID);
	static void unlock(MID p_MID);
	static int get_size(MID p_MID);
	static bool is_valid(MID p_MID);

	// Pools are appended and never removed.
	static void add_dynamic_pool(MemoryPoolDynamic *p_pool);
	static int get_dynamic_pool_count();

	// Allocates p_header + p_bytes in pool 0, stores the handle in *p_mid
	// (which must be null) and leaves the block locked. Returns the block's
	// address advanced by p_header, or null.
	static void *alloc_dynamic_locked(int p_header, MID *p_mid, int p_bytes);

	// Returns p_place when p_check bytes are enough for p_size, else null.
	static void *check_placement(int p_size, void *p_place, int p_check);

	// Forgets every registered dynamic pool. Test fixtures only: the engine
	// never unregisters a pool.
	static void reset_dynamic_pools_for_tests();
};

// Tag for the allocating placement form below; carries the site description.
struct PoolNewTag {
	const char *description;
};

// A non-throwing allocation function: when it returns null the new-expression
// yields null and runs no constructor, which is exactly pool_new's contract.
void *operator new(size_t p_size, PoolNewTag p_tag) noexcept;
// Only called if a constructor throws; nothing in the engine throws, but the
// block must still go back if one ever does.
void operator delete(void *p_block, PoolNewTag p_tag) noexcept;

#define POOL_DESCRIPTION(m_type) __FILE__ ":" _REPORT_STR(__LINE__) ", type: " m_type

// pool_new(Type(args)) allocates from the static pool with the site's
// description and constructs in place only when the pool gave a block.
// A type with commas is written in parentheses: pool_new((Pair<A,B>)(a, b)).
#define pool_new(m_expr) (new (PoolNewTag{ POOL_DESCRIPTION(#m_expr) }) m_expr)

// Runs the (most derived) destructor, then gives the block back. The object
// must not be null.
template <class T>
void pool_delete(T *p_object) {
	void *block;
	if constexpr (std::is_polymorphic<T>::value)
		block = dynamic_cast<void *>(p_object); // the start of the most derived object
	else
		block = p_object;
	p_object->~T();
	Memory::free_static(block);
}

// Arrays carry their element count in the 32-bit word right before the first
// element. The block header is 16 bytes so the elements stay aligned for any
// type; the count sits in its last four bytes.
enum { POOL_ARRAY_HEADER = 16 };

template <class T>
T *_pool_new_array(Uint32 p_count, const char *p_description, const char *p_file, int p_line) {
	Uint64 bytes = Uint64(POOL_ARRAY_HEADER) + Uint64(p_count) * sizeof(T);
	void *mem = nullptr;
	if (bytes <= 0x7FFFFFFF)
		mem = Memory::alloc_static(int(bytes), p_description);
	if (!mem) {
		report_error(p_file, p_line, "Condition ' !mem ' failed. returned: failptr");
		return nullptr;
	}
	Uint8 *base = static_cast<Uint8 *>(mem);
	*reinterpret_cast<Uint32 *>(base + POOL_ARRAY_HEADER - 4) = p_count;
	T *elements = reinterpret_cast<T *>(base + POOL_ARRAY_HEADER);
	if constexpr (!std::is_trivially_default_constructible<T>::value) {
		for (Uint32 i = 0; i < p_count; i++)
			new (&elements[i]) T;
	}
	return elements;
}

// The element count of an array made by pool_new_array.
template <class T>
Uint32 pool_array_len(const T *p_array) {
	return *reinterpret_cast<const Uint32 *>(reinterpret_cast<const Uint8 *>(p_array) - 4);
}

template <class T>
void pool_delete_array(T *p_array) {
	if constexpr (!std::is_trivially_destructible<T>::value) {
		Uint32 count = pool_array_len(p_array);
		for (Uint32 i = 0; i < count; i++)
			p_array[i].~T();
	}
	Memory::free_static(reinterpret_cast<Uint8 *>(p_array) - POOL_ARRAY_HEADER);
}

#define pool_new_array(m_type, m_count) \
	_pool_new_array<m_type>((m_count), POOL_DESCRIPTION(#m_type), __FILE__, __LINE__)
