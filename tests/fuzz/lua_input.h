// Lua values made from fuzz input, for the targets that hand script values
// to the engine. Header-only; the targets link Lua themselves.
#pragma once

#include <cmath>

#include "tests/fuzz/fuzz_support.h"

#include <lua.hpp>

// Numbers where conversions break: NaN, the infinities, values beyond 32
// and 64 bits, fractions and a negative zero; and, for the top picks, the
// integers at the edges of an index, count or size.
inline double edge_number(Uint8 p_pick) {
	static const double numbers[] = {
		NAN, INFINITY, -INFINITY, 9223372036854775808.0, -9223372036854775808.0, 1e300, -0.5, 0.5, -0.0,
		4294967301.0, 4294967296.0, -1.7, 2147483648.0, 67108864.0
	};
	static const double boundaries[] = { -1.0, 0.0, 2147483647.0, -2147483648.0, 2147483648.0, -2147483649.0 };
	const int first_boundary = 256 - int(sizeof(boundaries) / sizeof(boundaries[0]));
	if (p_pick >= first_boundary)
		return boundaries[p_pick - first_boundary];
	return numbers[p_pick % (sizeof(numbers) / sizeof(numbers[0]))];
}

// Pushes the scalar that p_kind names, reading its payload from the input:
// 0 nil, 1 a boolean, 2 a 32-bit integer, 3 an edge number. False, with
// nothing pushed, for any other kind.
inline bool push_scalar(lua_State *p_state, InputReader &p_input, int p_kind) {
	switch (p_kind) {
		case 0:
			lua_pushnil(p_state);
			return true;
		case 1:
			lua_pushboolean(p_state, p_input.get_u8() & 1);
			return true;
		case 2:
			lua_pushnumber(p_state, double(Sint32(p_input.get_u32())));
			return true;
		case 3:
			lua_pushnumber(p_state, edge_number(p_input.get_u8()));
			return true;
	}
	return false;
}
