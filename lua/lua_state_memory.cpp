#include "lua/lua_state_memory.h"

#include <atomic>
#include <cstdio>

#include "os/memory.h"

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
		if (p_block)
			mem = Memory::realloc_static(p_block, int(p_size));
		else
			mem = Memory::alloc_static(int(p_size), POOL_DESCRIPTION("m_class"));
	}
	if (!mem)
		printf("error while allocating %llu bytes\n", (unsigned long long)p_size);
	return mem;
}

lua_State *lua_new_pool_state() {
	// States may be made on any thread that runs its own.
	static std::atomic<Uint64> next_serial{ 1 };
	return lua_newstate(lua_pool_alloc, reinterpret_cast<void *>(uintptr_t(next_serial++)));
}
