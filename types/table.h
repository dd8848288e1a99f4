// The engine's associative container: a chained hash table of 8 buckets.
// The tables of this engine are small (parameter sets, type registries, name
// tables), so the bucket array never grows: chains simply lengthen. New
// entries go to the head of their bucket, so iteration with next() runs
// bucket by bucket and, within a bucket, newest first.
//
// Like List, an empty table owns no memory: the bucket array is made by the
// first insertion and freed when the last entry is erased.
//
// Invariants: `elements` equals the number of entries in all chains; every
// entry sits in the bucket of its stored hash; no two entries hold equal
// keys; `hash_table` is null whenever `elements` is 0, except after an
// insertion whose entry the pool could not provide. Entries keep their
// address until erased. Not safe for concurrent use.
//
// Keys hash with their own hash() (String: djb2 over its units); integers,
// enums and pointers hash to their value, folded to 32 bits (low word XOR
// high word) when wider.
#pragma once

#include <type_traits>

#include "os/memory.h"
#include "types/fail_value.h"

template <class K>
struct TableKeyHash {
	static Uint32 hash(const K &p_key) {
		if constexpr (std::is_pointer<K>::value) {
			Uint64 value = Uint64(reinterpret_cast<uintptr_t>(p_key));
			return Uint32(value) ^ Uint32(value >> 32);
		} else if constexpr (std::is_integral<K>::value || std::is_enum<K>::value) {
			Uint64 value = Uint64(p_key);
			if constexpr (sizeof(K) > 4)
				return Uint32(value) ^ Uint32(value >> 32);
			else
				return Uint32(value);
		} else {
			return p_key.hash();
		}
	}
};

template <class K, class V>
class Table {
public:
	struct Pair {
		K key;
		V data;

		Pair() :
				key(), data() {}
		Pair(const K &p_key, const V &p_data) :
				key(p_key), data(p_data) {}
	};

private:
	struct Entry {
		Uint32 hash = 0;
		Entry *next = nullptr; // the next entry of the same bucket
		Pair pair;
	};

	enum { BUCKET_POWER = 3 }; // 8 buckets

	Entry **hash_table = nullptr;
	Uint8 hash_table_power = 0;
	Sint32 elements = 0;

	Uint32 bucket_of(Uint32 p_hash) const { return p_hash & ((1u << hash_table_power) - 1); }

	void make_hash_table() {
		FAIL_IF(hash_table);
		hash_table = static_cast<Entry **>(Memory::alloc_static(int(sizeof(Entry *) << BUCKET_POWER), "HashTable::Entry**"));
		if (!hash_table)
			return; // the pool has reported; callers find no array
		hash_table_power = BUCKET_POWER;
		elements = 0;
		for (int i = 0; i < (1 << BUCKET_POWER); i++)
			hash_table[i] = nullptr;
	}

	void erase_hash_table() {
		FAIL_IF(elements);
		Memory::free_static(hash_table);
		hash_table = nullptr;
		hash_table_power = 0;
		elements = 0;
	}

	// Compares the stored hash before the key: keys are compared only on a
	// full hash match.
	Entry *find_entry(const K &p_key) const {
		if (!hash_table)
			return nullptr;
		Uint32 hash = TableKeyHash<K>::hash(p_key);
		for (Entry *e = hash_table[bucket_of(hash)]; e; e = e->next) {
			if (e->hash == hash && e->pair.key == p_key)
				return e;
		}
		return nullptr;
	}

	// Links a new entry with a default value at the head of its bucket, or
	// reports and inserts nothing when the pool cannot give one.
	Entry *create_entry(const K &p_key) {
		Entry *e = pool_new(Entry);
		FAIL_IF_V(!e, 0);
		e->hash = TableKeyHash<K>::hash(p_key);
		e->pair.key = p_key;
		Uint32 bucket = bucket_of(e->hash);
		e->next = hash_table[bucket];
		hash_table[bucket] = e;
		elements++;
		return e;
	}

	Entry *find_or_create(const K &p_key) {
		if (!hash_table)
			make_hash_table();
		if (!hash_table)
			return nullptr;
		Entry *e = find_entry(p_key);
		return e ? e : create_entry(p_key);
	}

	// A pointer whose dereference, when null, gives the value type's fail
	// value: what get() returns for a missing key.
	struct Found {
		V *ptr;
		bool operator!() const { return !ptr; }
		V &operator*() const { return ptr ? *ptr : fail_value<V>(); }
	};

public:
	void set(const Pair &p_pair) { set(p_pair.key, p_pair.data); }
	void set(const K &p_key, const V &p_data) {
		Entry *e = find_or_create(p_key);
		if (e)
			e->pair.data = p_data;
	}

	// Inserts the key with a default value when it is missing. When no entry
	// can be made (reported), yields the value type's fail value.
	V &operator[](const K &p_key) {
		Entry *e = find_or_create(p_key);
		return e ? e->pair.data : fail_value<V>();
	}

	V *getptr(const K &p_key) {
		Entry *e = find_entry(p_key);
		return e ? &e->pair.data : nullptr;
	}
	const V *getptr(const K &p_key) const {
		Entry *e = find_entry(p_key);
		return e ? &e->pair.data : nullptr;
	}

	bool has(const K &p_key) const { return getptr(p_key) != nullptr; }

	// A missing key reports and yields the value type's fail value; test has() first.
	V &get(const K &p_key) {
		Found res = { getptr(p_key) };
		FAIL_IF_V(!res, *res);
		return *res;
	}
	const V &get(const K &p_key) const {
		Found res = { const_cast<V *>(getptr(p_key)) };
		FAIL_IF_V(!res, *res);
		return *res;
	}

	bool erase(const K &p_key) {
		if (!hash_table)
			return false;
		Uint32 hash = TableKeyHash<K>::hash(p_key);
		Entry **link = &hash_table[bucket_of(hash)];
		for (Entry *e = *link; e; link = &e->next, e = e->next) {
			if (e->hash != hash || !(e->pair.key == p_key))
				continue;
			*link = e->next;
			pool_delete(e);
			elements--;
			if (elements == 0)
				erase_hash_table();
			return true;
		}
		return false;
	}

	int size() const { return elements; }
	bool empty() const { return elements == 0; }

	void clear() {
		if (hash_table) {
			for (int i = 0; i < (1 << hash_table_power); i++) {
				while (hash_table[i]) {
					Entry *e = hash_table[i];
					hash_table[i] = e->next;
					pool_delete(e);
				}
			}
			Memory::free_static(hash_table);
		}
		hash_table = nullptr;
		hash_table_power = 0;
		elements = 0;
	}

	// Key iteration: next(nullptr) gives the first key, next(key) the one
	// after it, null at the end. Each step hashes the current key again, so
	// the table must not change during a walk.
	const K *next(const K *p_key) const {
		if (!hash_table)
			return nullptr;
		Uint32 bucket = 0;
		if (p_key) {
			Entry *e = find_entry(*p_key);
			if (!e) {
				// A key that is not in the table ends the walk.
				report_error(__FILE__, __LINE__, "Condition ' !e ' failed. returned: false");
				return nullptr;
			}
			if (e->next)
				return &e->next->pair.key;
			bucket = bucket_of(e->hash) + 1;
		}
		for (; bucket < (1u << hash_table_power); bucket++) {
			if (hash_table[bucket])
				return &hash_table[bucket]->pair.key;
		}
		return nullptr;
	}

	Table &operator=(const Table &p_other) {
		if (this == &p_other)
			return *this;
		clear();
		if (!p_other.hash_table || p_other.hash_table_power == 0)
			return *this;
		hash_table = static_cast<Entry **>(Memory::alloc_static(int(sizeof(Entry *) << p_other.hash_table_power), "HashTable::Entry**"));
		if (!hash_table)
			return *this;
		hash_table_power = p_other.hash_table_power;
		for (int i = 0; i < (1 << hash_table_power); i++)
			hash_table[i] = nullptr;
		// Each copied entry goes to the head of its bucket, so every chain
		// comes out in the reverse of the source's order.
		for (int i = 0; i < (1 << hash_table_power); i++) {
			for (const Entry *from = p_other.hash_table[i]; from; from = from->next) {
				Entry *e = pool_new(Entry);
				CONTINUE_IF(!e);
				e->hash = from->hash;
				e->pair.key = from->pair.key;
				e->pair.data = from->pair.data;
				e->next = hash_table[i];
				hash_table[i] = e;
				elements++;
			}
		}
		if (elements == 0)
			erase_hash_table();
		return *this;
	}

	Table() {}
	Table(const Table &p_other) { *this = p_other; }
	~Table() { clear(); }
};

// The same template under its other name.
template <class K, class V>
using HashTable = Table<K, V>;
