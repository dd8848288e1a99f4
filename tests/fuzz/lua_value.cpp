// Lua values into Variants: get_variant of whatever a script can hand the
// engine (numbers, text that is not UTF-8, tables sparse, nested, shared
// or holding themselves, math values, Variants, foreign userdata).
//
// The input is a little program that builds values on the Lua stack, one
// operation a byte (see build), on a fresh interpreter state; then every
// value on the stack is converted. A conversion leaves the stack as it
// was, and the array made of a table never has more than twice the
// entries the table holds; once the state is closed, the pools end as
// they began. A table held many times over must convert in time: libFuzzer
// stops an input after -timeout seconds.
#include <cmath>
#include <cstring>
#include <string>

#include "lua/bindings/script_interface.h"
#include "lua/lua_manager.h"
#include "lua/lua_variant.h"
#include "lua/script_api.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/lua_input.h"

#include <lua.hpp>
#include <tolua++.h>

namespace {

enum { MAX_VALUES = 64 };

int light_target = 0;

// The stack index the byte picks among the values built so far.
int pick(lua_State *p_state, InputReader &p_input) {
	return 1 + int(p_input.get_u8()) % lua_gettop(p_state);
}

// A math value, or an image, from the input, pushed as the Lua-owned copy
// scripts get.
void push_math_value(lua_State *p_state, InputReader &p_input) {
	float a = float(Sint32(p_input.get_u32())) / 256.0f, b = float(p_input.get_u8());
	switch (p_input.get_u8() % 8) {
		case 0:
			push_variant(Variant(Vector3(a, b, -a)), p_state);
			break;
		case 1:
			push_variant(Variant(Color(Uint8(b), 2, 3, 4)), p_state);
			break;
		case 2:
			push_variant(Variant(Quat(a, b, 0, 1)), p_state);
			break;
		case 3:
			push_variant(Variant(Plane(Vector3(0, 1, 0), a)), p_state);
			break;
		case 4:
			push_variant(Variant(Rect3(Vector3(a, 0, 0), Vector3(b, 1, 1))), p_state);
			break;
		case 5:
			push_variant(Variant(Matrix4()), p_state);
			break;
		case 6:
			push_variant(Variant(Image(2, 2, Image::FORMAT_GRAYSCALE)), p_state);
			break;
		default: {
			Variant numbers(Variant::INT_ARRAY, 1 + int(b) % 4);
			push_variant(numbers, p_state); // a "Variant" userdata
		} break;
	}
}

// Runs the input's operations. Each pushes one value, or stores the value
// on top into a table below it and pops it.
void build(lua_State *p_state, InputReader &p_input) {
	while (!p_input.is_done()) {
		int top = lua_gettop(p_state);
		Uint8 op = p_input.get_u8();
		if (top >= MAX_VALUES && op % 16 < 12)
			op = 12; // full: store instead
		if (push_scalar(p_state, p_input, op % 16))
			continue;
		switch (op % 16) {
			case 4: {
				std::string text = p_input.get_bytes(p_input.get_u8() % 32);
				lua_pushlstring(p_state, text.data(), text.size());
			} break;
			case 5:
				lua_newtable(p_state);
				break;
			case 6: // a table that holds itself
				lua_newtable(p_state);
				lua_pushvalue(p_state, -1);
				lua_rawseti(p_state, -2, 1 + p_input.get_u8() % 4);
				break;
			case 7: // one more reference to a value built before
				if (top == 0)
					lua_pushnil(p_state);
				else
					lua_pushvalue(p_state, pick(p_state, p_input));
				break;
			case 8:
				push_math_value(p_state, p_input);
				break;
			case 9: // a userdata of no registered type
				memset(lua_newuserdata(p_state, sizeof(void *)), 0xA5, sizeof(void *));
				break;
			case 10:
				lua_getglobal(p_state, "print");
				break;
			case 11:
				lua_pushlightuserdata(p_state, &light_target);
				break;
			default: { // t[key] = the value on top; the key is a number or the value below it
				if (top < 2)
					break;
				int table = 1 + int(p_input.get_u8()) % (top - 1);
				if (!lua_istable(p_state, table)) {
					lua_pop(p_state, 1);
					break;
				}
				if (op % 16 == 15 && top >= 3) {
					// The key is the value just below the top.
					if (lua_isnil(p_state, -2) || (lua_isnumber(p_state, -2) && std::isnan(lua_tonumber(p_state, -2)))) {
						lua_pop(p_state, 1);
						break;
					}
					lua_rawset(p_state, table);
				} else {
					// Small keys mostly, and any up to 2^27 (sparse).
					Uint32 key = p_input.get_u32();
					lua_rawseti(p_state, table, int(key & 0x80000000u ? key % 0x8000000u + 1 : key % 64 + 1));
				}
			} break;
		}
	}
}

// Keys of any kind the table at p_index holds.
int entries_of(lua_State *p_state, int p_index) {
	int count = 0;
	lua_pushnil(p_state);
	while (lua_next(p_state, p_index)) {
		lua_pop(p_state, 1);
		count++;
	}
	return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	register_script_api_func = register_script_api; // the types values are pushed as
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	lua_State *state = LuaManager::create_lua_state();
	FUZZ_CHECK(state);
	lua_checkstack(state, MAX_VALUES + 8);
	InputReader input(p_data, p_size);
	build(state, input);

	int top = lua_gettop(state);
	for (int i = 1; i <= top; i++) {
		Variant value = get_variant(state, i);
		FUZZ_CHECK(lua_gettop(state) == top);
		if (lua_istable(state, i) && value.get_type() == Variant::VARIANT_ARRAY)
			FUZZ_CHECK(value.size() <= 2 * entries_of(state, i));
	}
	lua_settop(state, 0);
	lua_close(state);
	return 0;
}
