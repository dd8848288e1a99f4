/*
 * Checks the audio helpers that shift signed values and turn floating-point levels into bytes and
 * ints, using tables of edge cases with fixed results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/audio_math.h"

TEST(AudioMath, ShiftRightRoundsTowardMinusInfinity) {
	struct Case {
		Sint64 value;
		int bits;
		Sint64 result;
	};
	// Division would turn -1 / 256 into 0, where the shift must give -1. Likewise -4255744 / 8192
	// is -519.5 and becomes -520.
	const Case cases[] = {
		{ 0, 8, 0 },
		{ 255, 8, 0 },
		{ 256, 8, 1 },
		{ -1, 8, -1 },
		{ -255, 8, -1 },
		{ -256, 8, -1 },
		{ -257, 8, -2 },
		{ -65025, 8, -255 },
		{ 0x7FFFFFFF, 8, 0x7FFFFF },
		{ -0x7FFFFFFF - 1, 8, -0x800000 },
		{ -4255744, 13, -520 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.value << " >> " << c.bits);
		if (c.value >= INT32_MIN && c.value <= INT32_MAX) {
			EXPECT_EQ(shift_right(Sint32(c.value), c.bits), Sint32(c.result));
		}
		EXPECT_EQ(shift_right(c.value, c.bits), c.result);
	}
	EXPECT_EQ(shift_right(-(Sint64(1) << 40), 13), -(Sint64(1) << 27));
}

TEST(AudioMath, LevelsBecomeBytesAndInts) {
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const double inf = std::numeric_limits<double>::infinity();
	struct Case {
		double value;
		Uint8 byte;
		int integer;
	};
	// The byte keeps the low 8 bits (382 - 256 = 126), while the int stops at its limits.
	// Infinities and 1e300 give byte 0, and NaN gives 0 for both.
	const Case cases[] = {
		{ 0.7 * 255.0, 178, 178 },
		{ 1.5 * 255.0, 126, 382 }, // cut to 8 bits, not clamped
		{ 127.5, 127, 127 },
		{ 255.0, 255, 255 },
		{ -1.5, 255, -1 }, // truncated toward zero, then cut
		{ -0.9, 0, 0 },
		{ 3e9, Uint8(3000000000ll & 0xFF), 2147483647 },
		{ -3e9, Uint8(Uint64(-3000000000ll) & 0xFF), -2147483647 - 1 },
		{ 1e300, 0, 2147483647 },
		{ inf, 0, 2147483647 },
		{ -inf, 0, -2147483647 - 1 },
		{ nan, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value);
		EXPECT_EQ(level_to_byte(c.value), c.byte);
		EXPECT_EQ(level_to_int(c.value), c.integer);
	}
}
