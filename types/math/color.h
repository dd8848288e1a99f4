// Color: a packed RGBA colour, one byte per channel, stored r, g, b, a.
// Its 32-bit form is ARGB (alpha in the top byte), the order the renderer
// and the stored formats use. Scripts see this class as "Color".
#pragma once

#include "types/typedefs.h"

struct Color {
	Uint8 r = 0;
	Uint8 g = 0;
	Uint8 b = 0;
	Uint8 a = 255;

	Color() {}
	Color(Uint8 p_r, Uint8 p_g, Uint8 p_b, Uint8 p_a = 255) :
			r(p_r), g(p_g), b(p_b), a(p_a) {}

	// a<<24 | r<<16 | g<<8 | b.
	Uint32 to_32() const { return (Uint32(a) << 24) | (Uint32(r) << 16) | (Uint32(g) << 8) | Uint32(b); }
	void from_32(Uint32 p_argb) {
		a = Uint8(p_argb >> 24);
		r = Uint8(p_argb >> 16);
		g = Uint8(p_argb >> 8);
		b = Uint8(p_argb);
	}
	// (r + g + b) / 3 in whole numbers.
	Uint8 get_gray() const { return Uint8((int(r) + int(g) + int(b)) / 3); }

	bool operator==(const Color &p_c) const { return r == p_c.r && g == p_c.g && b == p_c.b && a == p_c.a; }
};
