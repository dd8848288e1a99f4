// Test support: the bytes of a file written by hand, field by field,
// little-endian, as the game module's files lay them out. Header-only.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "types/typedefs.h"

struct FileBytes {
	std::string bytes;

	FileBytes &u8(unsigned p_value) {
		bytes += char(p_value & 0xff);
		return *this;
	}
	FileBytes &u32(Uint32 p_value) {
		for (int i = 0; i < 4; i++)
			u8((p_value >> (8 * i)) & 0xff);
		return *this;
	}
	FileBytes &f32(float p_value) {
		Uint32 bits;
		memcpy(&bits, &p_value, 4);
		return u32(bits);
	}
	// A 32-bit byte length, then the bytes, no terminator.
	FileBytes &text(const std::string &p_text) {
		u32(Uint32(p_text.size()));
		bytes += p_text;
		return *this;
	}
	FileBytes &raw(const std::string &p_bytes) {
		bytes += p_bytes;
		return *this;
	}

	// Values in their byte form: the type code, then the payload.
	FileBytes &int_value(Sint32 p_value) { return u8(2).u32(Uint32(p_value)); }
	FileBytes &string_value(const std::string &p_text) { return u8(4).text(p_text); }
	FileBytes &int_array(const std::vector<Uint32> &p_values) {
		u8(20).u32(Uint32(p_values.size()));
		for (Uint32 value : p_values)
			u32(value);
		return *this;
	}
	FileBytes &string_array(const std::vector<std::string> &p_texts) {
		u8(22).u32(Uint32(p_texts.size()));
		for (const std::string &text_value : p_texts)
			text(text_value);
		return *this;
	}
	FileBytes &vector3_value(float p_x, float p_y, float p_z) { return u8(40).f32(p_x).f32(p_y).f32(p_z); }

	Uint32 size() const { return Uint32(bytes.size()); }
};
