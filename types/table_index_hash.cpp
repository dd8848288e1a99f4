#include "types/table_index_hash.h"

#include <sys/random.h>
#include <time.h>

#include <cstring>

#include "types/string/rstring.h"

// Without the random source (no getrandom, or too early in boot) the clock
// and where the system put this program stand in: still unknown to whoever
// wrote the input.
TableIndexKey table_index_draw_key() {
	TableIndexKey key = {};
	if (getrandom(&key, sizeof(key), GRND_NONBLOCK) != ssize_t(sizeof(key))) {
		timespec now = {};
		clock_gettime(CLOCK_MONOTONIC, &now);
		key.seed = Uint64(now.tv_sec) * 1000000000u + Uint64(now.tv_nsec);
		key.s0 = Uint64(reinterpret_cast<uintptr_t>(&key)) * 0x9e3779b97f4a7c15ull;
		key.s1 = Uint64(reinterpret_cast<uintptr_t>(&table_index_draw_key)) * 0xbf58476d1ce4e5b9ull ^ key.seed;
	}
	// A secret with few bits set would multiply weakly.
	key.s0 |= 0x8000000000000001ull;
	key.s1 |= 0x8000000000000001ull;
	return key;
}

// The hash multiplies 64-bit words, each XORed with secret words, into a
// 128-bit product and folds it: every input bit reaches every output bit
// through the carries, and which inputs collide depends on the secrets, so
// an input cannot be aimed at a collision without knowing them. Short keys
// (the usual names and numbers) cost two products.
namespace {

inline void multiply(Uint64 p_a, Uint64 p_b, Uint64 &r_low, Uint64 &r_high) {
	unsigned __int128 product = static_cast<unsigned __int128>(p_a) * p_b;
	r_low = Uint64(product);
	r_high = Uint64(product >> 64);
}

inline Uint64 mix(Uint64 p_a, Uint64 p_b) {
	Uint64 low, high;
	multiply(p_a, p_b, low, high);
	return low ^ high;
}

inline Uint64 read64(const Uint8 *p_bytes) {
	Uint64 value;
	memcpy(&value, p_bytes, sizeof(value));
	return value;
}

inline Uint64 read32(const Uint8 *p_bytes) {
	Uint32 value;
	memcpy(&value, p_bytes, sizeof(value));
	return value;
}

// Two words a and b that hold every byte of a short input (overlapping
// reads), then one product with the secrets and a final one with the length.
Uint64 hash_bytes(const Uint8 *p_bytes, size_t p_size) {
	const TableIndexKey &key = table_index_key();
	Uint64 state = key.seed;
	Uint64 a = 0, b = 0;
	if (p_size <= 16) {
		if (p_size >= 4) {
			size_t middle = (p_size >> 3) << 2; // 0 up to 7 bytes, 4 from 8
			a = read32(p_bytes) << 32 | read32(p_bytes + middle);
			b = read32(p_bytes + p_size - 4) << 32 | read32(p_bytes + p_size - 4 - middle);
		} else if (p_size > 0) {
			a = Uint64(p_bytes[0]) << 16 | Uint64(p_bytes[p_size >> 1]) << 8 | p_bytes[p_size - 1];
		}
	} else {
		size_t left = p_size;
		const Uint8 *at = p_bytes;
		for (; left > 16; at += 16, left -= 16)
			state = mix(read64(at) ^ key.s0, read64(at + 8) ^ state);
		// The last 16 bytes, overlapping what the loop took.
		a = read64(at + left - 16);
		b = read64(at + left - 8);
	}
	Uint64 low, high;
	multiply(a ^ key.s1, b ^ state, low, high);
	return mix(low ^ key.s0 ^ Uint64(p_size), high ^ key.s1);
}

Uint32 fold(Uint64 p_hash) {
	return Uint32(p_hash) ^ Uint32(p_hash >> 32);
}

} // namespace

Uint32 table_index_hash(const String &p_key) {
	return fold(hash_bytes(reinterpret_cast<const Uint8 *>(p_key.c_str()), sizeof(String::CharType) * size_t(p_key.length())));
}

Uint32 table_index_keyed_word(Uint64 p_word) {
	return table_index_hash_word(p_word);
}
