#include "tests/lua/bindings/bindings_test_support.h"

#include <cstring>

#include "bindings_test_classes.h"
#include "types/iapi/iapi_persist.h"

#include <tolua++.h>

void *DescribingPool::alloc(int p_bytes, const char *p_description) {
	static const char lua_block[] = ", type: m_class";
	size_t len = strlen(p_description);
	if (refuse_objects && !(len >= sizeof(lua_block) - 1 && strcmp(p_description + len - (sizeof(lua_block) - 1), lua_block) == 0))
		return nullptr;
	void *block = LuaCountingPool::alloc(p_bytes, p_description);
	if (block && strstr(p_description, ", type: ("))
		described[block] = p_description;
	return block;
}

void DescribingPool::free(void *p_block) {
	described.erase(p_block);
	LuaCountingPool::free(p_block);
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
	if (persist)
		pool_delete(persist);
	ScriptTest::TearDown();
}

int DescribingPool::live_blocks(const std::string &p_type) const {
	std::string suffix = ", type: " + p_type;
	int count = 0;
	for (const auto &block : described) {
		const std::string &description = block.second;
		if (description.size() >= suffix.size() && description.compare(description.size() - suffix.size(), suffix.size(), suffix) == 0)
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
