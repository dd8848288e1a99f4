#include "lua/lua_state_memory.h"

#include <atomic>
#include <cstdio>

#include "os/memory.h"

// What the interpreter puts in front of a userdata's bytes in the same block:
// Lua 5.1's Udata, a union of its header with its strictest alignment.
union LuaUdataHeader {
	double number;
	void *pointer;
	long integer;
	struct {
		void *next;
		unsigned char type, marked;
		void *metatable;
		void *env;
		size_t len;
	} header;
};

// The block lua_offer_block promised a description, by its full size; 0 for
// none.
struct BlockOffer {
	size_t size = 0;
	const char *description = nullptr;
	bool refused = false; // the pool gave no block under the description
};
static thread_local BlockOffer offer;

// A null result makes Lua raise its memory error; the size is printed
// first, since that error carries no detail.
void *lua_pool_alloc(void *p_serial, void *p_block, size_t p_old_size, size_t p_size) {
	if (p_size == 0) {
		if (p_block)
			Memory::free_static(p_block);
		return nullptr;
	}
	void *mem = nullptr;
	if (p_size <= 0x7FFFFFFF) {
		if (p_block) {
			mem = Memory::realloc_static(p_block, int(p_size));
		} else {
			if (p_size == offer.size) {
				offer.size = 0;
				mem = Memory::alloc_static(int(p_size), offer.description);
				offer.refused = !mem;
			}
			if (!mem)
				mem = Memory::alloc_static(int(p_size), POOL_DESCRIPTION("m_class"));
		}
	}
	if (!mem)
		printf("error while allocating %llu bytes\n", (unsigned long long)p_size);
	return mem;
}

void lua_offer_block(size_t p_bytes, const char *p_description) {
	offer.size = sizeof(LuaUdataHeader) + p_bytes;
	offer.description = p_description;
	offer.refused = false;
}

bool lua_withdraw_offer() {
	offer.size = 0;
	return offer.refused;
}

lua_State *lua_new_pool_state() {
	// States may be made on any thread that runs its own.
	static std::atomic<Uint64> next_serial{ 1 };
	return lua_newstate(lua_pool_alloc, reinterpret_cast<void *>(uintptr_t(next_serial++)));
}
