// Script calls into the engine through the generated script interface,
// against bare lua_CFunctions doing the same work on the same values, in the
// engine's own Lua state: the loops run in Lua, so both sides pay the same
// interpreter, and the values they make are collected by the same collector
// as the loops run.
//
// The bare side is what a game author who bound the engine by hand would
// write: a userdata holding the value (or a pointer to the engine object), a
// metatable checked with luaL_checkudata, an __index function answering
// fields and methods, a __gc running the value's destructor.

#include <cstring>
#include <new>

#include "bench/bench_support.h"
#include "bench/second_thread.h"
#include "drivers/posix/file_access_posix.h"
#include "lua/bindings/script_interface.h"
#include "lua/lua_manager.h"
#include "lua/script_api.h"
#include "scene/nodes/node.h"
#include "types/iapi/iapi_persist.h"
#include "types/math/vector3.h"
#include "types/variant.h"

#include <lua.hpp>
#include <tolua++.h>

enum { CALLS_PER_ITERATION = 1000 };

static lua_State *L = nullptr;

/* The bare bindings */

static const char BARE_VECTOR3[] = "BareVector3";
static const char BARE_VARIANT[] = "BareVariant";
static const char BARE_NODE[] = "BareNode";

static Vector3 *bare_check_vector3(lua_State *p_state, int p_index) {
	return static_cast<Vector3 *>(luaL_checkudata(p_state, p_index, BARE_VECTOR3));
}

static Vector3 *bare_push_vector3(lua_State *p_state, const Vector3 &p_value) {
	Vector3 *value = new (lua_newuserdata(p_state, sizeof(Vector3))) Vector3(p_value);
	luaL_getmetatable(p_state, BARE_VECTOR3);
	lua_setmetatable(p_state, -2);
	return value;
}

static int bare_vector3_new(lua_State *p_state) {
	bare_push_vector3(p_state, Vector3(luaL_checknumber(p_state, 1), luaL_checknumber(p_state, 2), luaL_checknumber(p_state, 3)));
	return 1;
}

static int bare_vector3_dot(lua_State *p_state) {
	lua_pushnumber(p_state, bare_check_vector3(p_state, 1)->dot(*bare_check_vector3(p_state, 2)));
	return 1;
}

static int bare_vector3_add(lua_State *p_state) {
	bare_push_vector3(p_state, *bare_check_vector3(p_state, 1) + *bare_check_vector3(p_state, 2));
	return 1;
}

// Fields first, then the methods table (the upvalue).
static int bare_vector3_index(lua_State *p_state) {
	Vector3 *self = bare_check_vector3(p_state, 1);
	size_t len = 0;
	const char *key = lua_tolstring(p_state, 2, &len);
	if (key && len == 1 && key[0] >= 'x' && key[0] <= 'z') {
		lua_pushnumber(p_state, key[0] == 'x' ? self->x : key[0] == 'y' ? self->y : self->z);
		return 1;
	}
	lua_pushvalue(p_state, 2);
	lua_rawget(p_state, lua_upvalueindex(1));
	return 1;
}

static Variant *bare_check_variant(lua_State *p_state, int p_index) {
	return static_cast<Variant *>(luaL_checkudata(p_state, p_index, BARE_VARIANT));
}

static int bare_variant_new(lua_State *p_state) {
	new (lua_newuserdata(p_state, sizeof(Variant))) Variant(int(luaL_checkinteger(p_state, 1)));
	luaL_getmetatable(p_state, BARE_VARIANT);
	lua_setmetatable(p_state, -2);
	return 1;
}

static int bare_variant_gc(lua_State *p_state) {
	bare_check_variant(p_state, 1)->~Variant();
	return 0;
}

static int bare_variant_get_int(lua_State *p_state) {
	lua_pushinteger(p_state, bare_check_variant(p_state, 1)->get_int());
	return 1;
}

// A pointer to an engine node the engine keeps alive.
static int bare_node_get_name(lua_State *p_state) {
	Node *node = *static_cast<Node **>(luaL_checkudata(p_state, 1, BARE_NODE));
	lua_pushstring(p_state, node->get_name().utf8().get_data());
	return 1;
}

// A metatable whose __index is its own methods table, or p_index over it.
static void bare_class(lua_State *p_state, const char *p_name, const luaL_Reg *p_methods, lua_CFunction p_index) {
	luaL_newmetatable(p_state, p_name);
	lua_newtable(p_state);
	for (const luaL_Reg *method = p_methods; method->name; method++) {
		lua_pushcfunction(p_state, method->func);
		lua_setfield(p_state, -2, method->name);
	}
	if (p_index) {
		lua_pushcclosure(p_state, p_index, 1);
	}
	lua_setfield(p_state, -2, "__index");
	lua_pop(p_state, 1);
}

static void register_bare(lua_State *p_state) {
	static const luaL_Reg vector3_methods[] = { { "dot", bare_vector3_dot }, { nullptr, nullptr } };
	bare_class(p_state, BARE_VECTOR3, vector3_methods, bare_vector3_index);
	luaL_getmetatable(p_state, BARE_VECTOR3);
	lua_pushcfunction(p_state, bare_vector3_add);
	lua_setfield(p_state, -2, "__add");
	lua_pop(p_state, 1);
	lua_register(p_state, "BareVector3", bare_vector3_new);

	static const luaL_Reg variant_methods[] = { { "get_int", bare_variant_get_int }, { nullptr, nullptr } };
	bare_class(p_state, BARE_VARIANT, variant_methods, nullptr);
	luaL_getmetatable(p_state, BARE_VARIANT);
	lua_pushcfunction(p_state, bare_variant_gc);
	lua_setfield(p_state, -2, "__gc");
	lua_pop(p_state, 1);
	lua_register(p_state, "BareVariant", bare_variant_new);

	static const luaL_Reg node_methods[] = { { "get_name", bare_node_get_name }, { nullptr, nullptr } };
	bare_class(p_state, BARE_NODE, node_methods, nullptr);
}

/* The loops, the same text for both sides */

static const char LOOPS[] = R"(
function dot_loop(a, b, n)
	local s = 0
	for i = 1, n do s = s + a:dot(b) end
	return s
end
function field_loop(v, n)
	local s = 0
	for i = 1, n do s = s + v.x end
	return s
end
function name_loop(node, n)
	local last
	for i = 1, n do last = node:get_name() end
	return last
end
function add_loop(a, b, n)
	local last
	for i = 1, n do last = a + b end
	return last
end
function variant_loop(make, n)
	local s = 0
	for i = 1, n do s = s + make(7):get_int() end
	return s
end
)";

static void check(bool p_ok, const char *p_what) {
	if (!p_ok) {
		fprintf(stderr, "bench_script_calls: %s\n", p_what);
		exit(1);
	}
}

static void run_lua(const char *p_text) {
	check(luaL_dostring(L, p_text) == 0, lua_tostring(L, -1));
}

static void setup() {
	FileAccessPosix::register_driver();
	pool_new(IAPI_Persist(nullptr)); // the slot owner of every handle, for the whole run
	register_script_api_func = register_script_api;
	LuaManager *manager = new LuaManager; // kept: the state belongs to the program
	L = manager->get_lua_state();
	check(L != nullptr, "no Lua state");
	register_bare(L);
	run_lua(LOOPS);
	run_lua(R"(
		engine_a = Vector3(1, 2, 3)
		engine_b = Vector3(4, 5, 6)
		bare_a = BareVector3(1, 2, 3)
		bare_b = BareVector3(4, 5, 6)
		engine_node = Node()
		engine_node:set_name("player")
		engine_variant = Variant
	)");
	// The bare node points at the engine's node, which the global keeps alive.
	lua_getglobal(L, "engine_node");
	Node *node = static_cast<Node *>(tolua_tousertype(L, -1, nullptr));
	lua_pop(L, 1);
	check(node != nullptr, "no engine node");
	*static_cast<Node **>(lua_newuserdata(L, sizeof(Node *))) = node;
	luaL_getmetatable(L, BARE_NODE);
	lua_setmetatable(L, -2);
	lua_setglobal(L, "bare_node");
	// Both sides must answer the same before they are timed.
	run_lua(R"(
		assert(dot_loop(engine_a, engine_b, 3) == dot_loop(bare_a, bare_b, 3))
		assert(field_loop(engine_a, 3) == field_loop(bare_a, 3))
		assert(name_loop(engine_node, 1) == name_loop(bare_node, 1))
		local e, b = add_loop(engine_a, engine_b, 1), add_loop(bare_a, bare_b, 1)
		assert(e.x == b.x and e.y == b.y and e.z == b.z)
		assert(variant_loop(Variant, 3) == variant_loop(BareVariant, 3))
	)");
}

// Calls the global p_loop with the globals p_args and the count, once per
// iteration.
static void run_loop(benchmark::State &p_state, const char *p_loop, std::initializer_list<const char *> p_args) {
	for (auto _ : p_state) {
		lua_getglobal(L, p_loop);
		for (const char *arg : p_args)
			lua_getglobal(L, arg);
		lua_pushinteger(L, CALLS_PER_ITERATION);
		if (lua_pcall(L, int(p_args.size()) + 1, 1, 0) != 0)
			check(false, lua_tostring(L, -1));
		lua_pop(L, 1);
	}
	p_state.SetItemsProcessed(p_state.iterations() * CALLS_PER_ITERATION);
}

static void BM_engine_dot(benchmark::State &p_state) { run_loop(p_state, "dot_loop", { "engine_a", "engine_b" }); }
static void BM_bare_dot(benchmark::State &p_state) { run_loop(p_state, "dot_loop", { "bare_a", "bare_b" }); }
static void BM_engine_field(benchmark::State &p_state) { run_loop(p_state, "field_loop", { "engine_a" }); }
static void BM_bare_field(benchmark::State &p_state) { run_loop(p_state, "field_loop", { "bare_a" }); }
static void BM_engine_get_name(benchmark::State &p_state) { run_loop(p_state, "name_loop", { "engine_node" }); }
static void BM_bare_get_name(benchmark::State &p_state) { run_loop(p_state, "name_loop", { "bare_node" }); }
static void BM_engine_add(benchmark::State &p_state) { run_loop(p_state, "add_loop", { "engine_a", "engine_b" }); }
static void BM_bare_add(benchmark::State &p_state) { run_loop(p_state, "add_loop", { "bare_a", "bare_b" }); }
static void BM_engine_variant(benchmark::State &p_state) { run_loop(p_state, "variant_loop", { "Variant" }); }
static void BM_bare_variant(benchmark::State &p_state) { run_loop(p_state, "variant_loop", { "BareVariant" }); }

BENCHMARK(BM_engine_dot);
BENCHMARK(BM_bare_dot);
BENCHMARK(BM_engine_field);
BENCHMARK(BM_bare_field);
BENCHMARK(BM_engine_get_name);
BENCHMARK(BM_bare_get_name);
BENCHMARK(BM_engine_add);
BENCHMARK(BM_bare_add);
BENCHMARK(BM_engine_variant);
BENCHMARK(BM_bare_variant);

int main(int p_argc, char **p_argv) {
	SecondThread second_thread;
	pools();
	setup();
	return run_benchmarks(p_argc, p_argv, "BM_engine_", "BM_bare_", false, [](const RatioReporter &p_reporter, std::ostream &p_out) {
		p_reporter.print_ratios(p_out, "engine/bare lua_CFunction (median real time; a:dot(b), v.x, node:get_name(), a + b, Variant(7):get_int()):");
	});
}
