/*
 * Forwards the scalar math to the C library and steps a multiplicative generator. rand, randf and
 * random draw from one shared seed through rand_from_seed, so a call to one of them shifts what
 * the others return next.
 */
#include "types/math/math_funcs.h"

#include <cmath>

Uint32 Math::global_seed = 1234567;

double Math::sin(double p_x) { return ::sin(p_x); }
double Math::cos(double p_x) { return ::cos(p_x); }
double Math::asin(double p_x) { return ::asin(p_x); }
double Math::acos(double p_x) { return ::acos(p_x); }
double Math::atan2(double p_y, double p_x) { return ::atan2(p_y, p_x); }
double Math::sqrt(double p_x) { return ::sqrt(p_x); }
double Math::fmod(double p_x, double p_y) { return ::fmod(p_x, p_y); }
double Math::floor(double p_x) { return ::floor(p_x); }
double Math::pow(double p_x, double p_y) { return ::pow(p_x, p_y); }

double Math::round(double p_x) {
	if (p_x > 0)
		return ::floor(p_x + 0.5);
	// Mirrors the branch above: -2.5 gives -floor(3.0) = -3.
	return -::floor(0.5 - p_x);
}

Uint32 Math::rand_from_seed(Uint32 *p_seed) {
	Uint32 s = *p_seed;
	if (s == 0)
		s = 0x12345987;
	Uint32 k = s / 127773;
	// Park-Miller's step without Schrage's correction: the products wrap
	// modulo 2^32 and the result keeps that wrap, so stored seeds replay.
	s = 16807u * s - 2147483647u * k;
	*p_seed = s;
	// The stored seed keeps its 32 bits; the answer alone drops the top one.
	return s & 0x7fffffff;
}

Uint32 Math::rand() {
	return rand_from_seed(&global_seed);
}

double Math::randf() {
	return rand() / 2147483647.0;
}

double Math::random(double p_from, double p_to) {
	// rand() is at most 2^31 - 1, so the factor stays below 1.
	return p_from + rand() * (1.0 / 2147483648.0) * (p_to - p_from);
}
