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

// Every unit and the length of the text.
Uint32 table_index_hash(const String &p_key);
// All 64 bits of an integer or pointer value, widened.
Uint32 table_index_hash_word(Uint64 p_word);

// Other key types only give their own 32-bit hash(): the index mixes it, so
// runs of neighbouring hashes spread, but keys sharing a hash still share a
// slot. Such types must not be keyed by outside input.
template <class K>
Uint32 table_index_hash(const K &p_key) {
	return table_index_hash_word(p_key.hash());
}
