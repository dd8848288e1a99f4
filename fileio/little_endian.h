// Little-endian byte coding for the streams. Every stored format is the same
// on any host: multi-byte values are split lowest byte first, and floats and
// doubles travel as the integer of their width that holds their bit pattern.
#pragma once

#include <cstring>

#include "types/typedefs.h"

inline void encode_le16(Uint8 *r_bytes, Uint16 p_value) {
	r_bytes[0] = Uint8(p_value);
	r_bytes[1] = Uint8(p_value >> 8);
}

inline void encode_le32(Uint8 *r_bytes, Uint32 p_value) {
	for (int i = 0; i < 4; i++)
		r_bytes[i] = Uint8(p_value >> (8 * i));
}

// The low 32-bit word first, then the high one.
inline void encode_le64(Uint8 *r_bytes, Uint64 p_value) {
	encode_le32(r_bytes, Uint32(p_value));
	encode_le32(r_bytes + 4, Uint32(p_value >> 32));
}

inline Uint16 decode_le16(const Uint8 *p_bytes) {
	return Uint16(p_bytes[0] | (p_bytes[1] << 8));
}

inline Uint32 decode_le32(const Uint8 *p_bytes) {
	Uint32 value = 0;
	for (int i = 3; i >= 0; i--)
		value = (value << 8) | p_bytes[i];
	return value;
}

inline Uint64 decode_le64(const Uint8 *p_bytes) {
	return Uint64(decode_le32(p_bytes)) | (Uint64(decode_le32(p_bytes + 4)) << 32);
}

inline Uint32 float_bits(float p_value) {
	Uint32 bits;
	memcpy(&bits, &p_value, sizeof(bits));
	return bits;
}

inline Uint64 double_bits(double p_value) {
	Uint64 bits;
	memcpy(&bits, &p_value, sizeof(bits));
	return bits;
}

inline float float_from_bits(Uint32 p_bits) {
	float value;
	memcpy(&value, &p_bits, sizeof(value));
	return value;
}

inline double double_from_bits(Uint64 p_bits) {
	double value;
	memcpy(&value, &p_bits, sizeof(value));
	return value;
}

// Reverses the bytes of each of p_count elements of p_size bytes, in place.
inline void swap_block_bytes(void *p_data, Sint64 p_count, int p_size) {
	Uint8 *bytes = static_cast<Uint8 *>(p_data);
	for (Sint64 i = 0; i < p_count; i++, bytes += p_size) {
		for (int low = 0, high = p_size - 1; low < high; low++, high--) {
			Uint8 swap = bytes[low];
			bytes[low] = bytes[high];
			bytes[high] = swap;
		}
	}
}

// Turns p_count elements of p_size bytes each, stored lowest byte first, into
// the host's order in place: a block of a stream read whole becomes values.
// A little-endian host has nothing to do.
inline void le_block_to_host(void *p_data, Sint64 p_count, int p_size) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	(void)p_data;
	(void)p_count;
	(void)p_size;
#else
	swap_block_bytes(p_data, p_count, p_size);
#endif
}
