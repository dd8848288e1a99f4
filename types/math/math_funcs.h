// Math: the scalar helpers under the math value types, and the engine's own
// random number generator. The generator is deliberately the small
// multiplicative one below rather than the C library's: its sequence is the
// same on every platform, so a seed a script or a map stores replays the same
// numbers everywhere.
//
// The functions are plain double-precision wrappers; scripts see this class
// as "Math" with the constant RANDOM_MAX.
#pragma once

#include "types/typedefs.h"

class Math {
	// The generator state behind rand(); it starts at 1234567 and every
	// call steps it exactly as rand_from_seed steps a caller's seed.
	static Uint32 global_seed;

public:
	enum {
		RANDOM_MAX = 2147483647
	};

	static double sin(double p_x);
	static double cos(double p_x);
	static double asin(double p_x);
	static double acos(double p_x);
	static double atan2(double p_y, double p_x);
	static double sqrt(double p_x);
	static double fmod(double p_x, double p_y);
	static double floor(double p_x);
	static double pow(double p_x, double p_y);

	// Halves go away from zero: round(2.5) is 3, round(-2.5) is -3.
	static double round(double p_x);

	static float absf(float p_x) { return p_x >= 0 ? p_x : -p_x; }
	static double absd(double p_x) { return p_x >= 0 ? p_x : -p_x; }

	// Steps *p_seed once and returns the new value's low 31 bits
	// (0..RANDOM_MAX). A seed of 0 is taken as 0x12345987 so that the
	// sequence never sticks at zero.
	static Uint32 rand_from_seed(Uint32 *p_seed);
	// rand_from_seed on the engine's global seed.
	static Uint32 rand();
	// rand() / RANDOM_MAX, in [0, 1].
	static double randf();
	// p_from + rand() * 2^-31 * (p_to - p_from).
	static double random(double p_from, double p_to);

	static int bw_and(int p_a, int p_b) { return p_a & p_b; }
	static int bw_or(int p_a, int p_b) { return p_a | p_b; }
};

// pi as a double literal; the math types round it to real_t where they store it.
#define Math_PI 3.14159265358979323846
