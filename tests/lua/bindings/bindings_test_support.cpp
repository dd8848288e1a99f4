/*
 * Gives binding tests a static pool that can count, refuse or recycle the blocks behind script
 * objects. Blocks are told apart by descriptions that end in ", type: " and a type expression;
 * alloc and free keep the map of live ones that live_blocks counts. The fixture supplies this
 * pool, registers the test classes on a fresh state, and closes that state before releasing the
 * rest.
 */
#include "tests/lua/bindings/bindings_test_support.h"

#include <cstring>

#include "bindings_test_classes.h"
#include "types/iapi/iapi_persist.h"

#include <tolua++.h>

// The type must match through to the end: "(Vector3)" does not match a description ending ", type:
// (Vector3)(p_x,p_y,p_z)".
static bool described_with(const std::string &p_description, const std::string &p_type) {
	std::string suffix = ", type: " + p_type;
	return p_description.size() >= suffix.size() && p_description.compare(p_description.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void *DescribingPool::alloc(int p_bytes, const char *p_description) {
	static const char lua_block[] = ", type: m_class";
	// Tested before the refusal, so a held block is handed out even while refuse_objects is set.
	if (held && described_with(p_description, reuse_type)) {
		void *block = held;
		held = nullptr;
		reuse_type.clear();
		described[block] = p_description;
		return block;
	}
	size_t len = strlen(p_description);
	if (refuse_objects && !(len >= sizeof(lua_block) - 1 && strcmp(p_description + len - (sizeof(lua_block) - 1), lua_block) == 0))
		return nullptr;
	void *block = LuaCountingPool::alloc(p_bytes, p_description);
	if (block && strstr(p_description, ", type: ("))
		described[block] = p_description;
	return block;
}

void DescribingPool::free(void *p_block) {
	auto found = described.find(p_block);
	// One block is held at a time, and alloc clears reuse_type on handing it out, so each setting
	// recycles a single block. A held block leaves the map and is not counted as live.
	if (!held && !reuse_type.empty() && found != described.end() && described_with(found->second, reuse_type)) {
		held = p_block;
		described.erase(found);
		return;
	}
	if (found != described.end())
		described.erase(found);
	LuaCountingPool::free(p_block);
}

void DescribingPool::release_held() {
	if (held)
		LuaCountingPool::free(held);
	held = nullptr;
	reuse_type.clear();
}

MemoryPoolStaticMalloc *BindingsTest::make_static_pool() {
	return new DescribingPool;
}

void BindingsTest::SetUp() {
	ScriptTest::SetUp();
	register_test_classes_types(L);
	tolua_module(L, nullptr, 0);
	tolua_beginmodule(L, nullptr);
	register_test_classes(L);
	tolua_endmodule(L);
	persist = pool_new(IAPI_Persist(nullptr));
}

void BindingsTest::TearDown() {
	if (L)
		lua_close(L);
	L = nullptr;
	// Must follow lua_close, since objects freed by the closing state can still match reuse_type
	// and be held.
	describing_pool()->release_held();
	if (persist)
		pool_delete(persist);
	ScriptTest::TearDown();
}

int DescribingPool::live_blocks(const std::string &p_type) const {
	int count = 0;
	for (const auto &block : described) {
		if (described_with(block.second, p_type))
			count++;
	}
	return count;
}

int BindingsTest::live_blocks(const std::string &p_type) {
	return describing_pool()->live_blocks(p_type);
}

void *BindingsTest::global_object(const char *p_name) {
	lua_getglobal(L, p_name);
	void *object = lua_type(L, -1) == LUA_TUSERDATA ? tolua_tousertype(L, -1, nullptr) : nullptr;
	lua_pop(L, 1);
	return object;
}
