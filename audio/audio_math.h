// The integer arithmetic of the mixing path, spelt once for the mixer, the
// server and the streams.
//
// Levels on the mixing path are signed integers, and every scaling step is a
// right shift that must round toward minus infinity for negative values too
// (so -1 >> 8 stays -1 and a waveform keeps its shape below zero). C++17
// leaves that to the compiler; shift_right says it in plain arithmetic, which
// the compiler still turns into one arithmetic shift.
//
// Script-side levels arrive as floats and become bytes or ints by truncation
// toward zero. A plain cast of a NaN or of a value past the target's range is
// undefined, so the conversions here give a fixed answer for those instead.
#pragma once

#include "types/typedefs.h"

inline Sint32 shift_right(Sint32 p_value, int p_bits) {
	return p_value >= 0 ? p_value >> p_bits : ~(~p_value >> p_bits);
}

inline Sint64 shift_right(Sint64 p_value, int p_bits) {
	return p_value >= 0 ? p_value >> p_bits : ~(~p_value >> p_bits);
}

// Truncated toward zero and cut to its low 8 bits, with no clamping (1.5 x
// 255 = 382.5 gives 126). NaN, infinities and values with no 64-bit integer
// part give 0.
inline Uint8 level_to_byte(double p_value) {
	if (!(p_value > -9223372036854775808.0 && p_value < 9223372036854775808.0))
		return 0;
	return Uint8(Uint64(Sint64(p_value)));
}

// Truncated toward zero; values past the int range are held at its ends and
// NaN gives 0.
inline int level_to_int(double p_value) {
	if (p_value != p_value)
		return 0;
	if (p_value >= 2147483647.0)
		return 2147483647;
	if (p_value <= -2147483648.0)
		return -2147483647 - 1;
	return int(p_value);
}
