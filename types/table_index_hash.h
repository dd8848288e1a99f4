// The hash of Table's private lookup index, apart from the keys' own hash()
// that picks their bucket. Keys from files, rows and scripts can be chosen to
// share a weak hash (djb2 is easy to collide, and String's stops at the
// first zero unit; wide integers fold to 32 bits), and an index probed with
// such a hash piles them into one run. This one reads the whole key (every
// unit of a String, zero units and its length included; the full width of an
// integer or pointer) and mixes it with secret words drawn from the system's
// random source once per process, so nobody outside can aim keys at one
// slot. It only places entries in the index: nothing visible depends on it,
// and it differs from one run to the next.
#pragma once

#include "types/typedefs.h"

class String;

// The secret words, drawn once per process on first use and never changed:
// every index in the process was filled under them.
struct TableIndexKey {
	Uint64 seed, s0, s1;
};
TableIndexKey table_index_draw_key();

inline const TableIndexKey &table_index_key() {
	static const TableIndexKey key = table_index_draw_key();
	return key;
}

// Every unit and the length of the text.
Uint32 table_index_hash(const String &p_key);

// All 64 bits of an integer or pointer value, widened. Inline: integer keys
// are looked up in hot loops (ids, handles), and two products cost less
// than the call. The word, XORed with a secret, is multiplied by another
// into 128 bits, and the halves are mixed by one more product: every input
// bit reaches every output bit through the carries.
inline Uint32 table_index_hash_word(Uint64 p_word) {
	const TableIndexKey &key = table_index_key();
	unsigned __int128 first = static_cast<unsigned __int128>(p_word ^ key.s0) * (key.seed ^ key.s1);
	unsigned __int128 second = static_cast<unsigned __int128>(Uint64(first) ^ key.s1) * (Uint64(first >> 64) ^ key.s0);
	Uint64 mixed = Uint64(second) ^ Uint64(second >> 64);
	return Uint32(mixed) ^ Uint32(mixed >> 32);
}

// The same, called rather than inlined: a table's index uses it only after
// a run grew too long under the public hash, and its lookups stay small
// enough to inline where they are called.
Uint32 table_index_keyed_word(Uint64 p_word);

// The public hash of Table's index for integer and pointer keys: the word
// times 2^64 / golden ratio, the top half kept (the index takes its slot from
// the top bits). Keys in line (ids counted up, handles, addresses a fixed
// step apart) land evenly spread, nearly each in a slot of its own, so their
// lookups seldom step past the first slot. Anyone can aim keys at one run of
// it: a table re-indexes under the secret hash once a run grows longer than
// keys at random would make it.
inline Uint32 table_index_spread_word(Uint64 p_word) {
	return Uint32((p_word * 0x9e3779b97f4a7c15ull) >> 32);
}

// Other key types only give their own 32-bit hash(): the index mixes it, so
// runs of neighbouring hashes spread, but keys sharing a hash still share a
// slot. Such types must not be keyed by outside input.
template <class K>
Uint32 table_index_hash(const K &p_key) {
	return table_index_hash_word(p_key.hash());
}
