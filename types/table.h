// The engine's associative container: a chained hash table of 8 buckets.
// The tables of this engine are small (parameter sets, type registries, name
// tables), so the bucket array never grows: chains simply lengthen. New
// entries go to the head of their bucket, so iteration with next() runs
// bucket by bucket and, within a bucket, newest first.
//
// Like List, an empty table owns no memory: the bucket array is made by the
// first insertion and freed when the last entry is erased.
//
// A table that grows past INDEX_FROM entries also keeps a private lookup
// index: an open-addressing array (linear probing, at most half full) from
// a second, strong hash of the whole key (types/table_index_hash.h) to the
// entry and to the entry before it in its chain. It makes get, has, set,
// erase and next constant time on average however long the chains grow, also
// for keys chosen to share their own hash (a table fed by files or scripts
// must not turn quadratic on such input), and changes nothing that can be
// seen: the chains, their order and every entry stay exactly as without it.
// It is dropped when the table shrinks below INDEX_UNTIL entries, so small
// tables allocate nothing more. A table whose index cannot be allocated
// reports once and goes on through the chains, slower but never wrong.
//
// Invariants: `elements` equals the number of entries in all chains; every
// entry sits in the bucket of its stored hash; no two entries hold equal
// keys; `hash_table` is null whenever `elements` is 0, except after an
// insertion whose entry the pool could not provide. When `index` is set it
// holds exactly one slot per entry, naming the entry's chain predecessor,
// and every entry's index_hash is set. Entries keep their address until
// erased. Not safe for concurrent use.
//
// Keys hash with their own hash() (String: djb2 over its units); integers,
// enums and pointers hash to their value, folded to 32 bits (low word XOR
// high word) when wider. That hash alone picks the bucket. The index hashes
// the whole key apart (index_hash): Strings and every integer, enum and
// pointer key with a secret per process, other key types by mixing their
// hash().
#pragma once

#include <cstring>
#include <type_traits>

#include "os/memory.h"
#include "types/fail_value.h"
#include "types/table_index_hash.h"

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

	static Uint32 index_hash(const K &p_key) {
		if constexpr (std::is_pointer<K>::value)
			return table_index_hash_word(Uint64(reinterpret_cast<uintptr_t>(p_key)));
		else if constexpr (std::is_integral<K>::value || std::is_enum<K>::value)
			return table_index_hash_word(Uint64(p_key));
		else
			return table_index_hash(p_key);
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
		Uint32 hash = 0; // TableKeyHash::hash: the bucket
		Uint32 index_hash = 0; // TableKeyHash::index_hash; kept only while the table has an index
		Entry *next = nullptr; // the next entry of the same bucket
		Pair pair;
	};

	// One entry of the lookup index. `prev` lets erase unlink an entry from
	// its singly linked chain without walking it.
	struct IndexSlot {
		Entry *entry; // null: the slot is free
		Entry *prev; // the entry before it in its chain; null at the head
		Uint32 hash; // entry->index_hash, kept here so probing stays in the array
	};

	enum {
		BUCKET_POWER = 3, // 8 buckets
		INDEX_FROM = 64, // an index is made once the table holds more entries than this
		INDEX_UNTIL = 32, // and dropped once it holds fewer than this
		INDEX_MAX_POWER = 26, // 2^26 slots of 24 bytes: within the pool's int sizes
	};

	Entry **hash_table = nullptr;
	IndexSlot *index = nullptr; // null below INDEX_FROM entries, or when it was refused
	Sint32 elements = 0;
	Uint8 hash_table_power = 0;
	Uint8 index_power = 0; // the index has 2^index_power slots
	bool index_refused = false; // the pool gave no index: not asked again until the table shrinks

	Uint32 bucket_of(Uint32 p_hash) const { return p_hash & ((1u << hash_table_power) - 1); }

	// The index hash is uniform in all its bits: its low bits are the slot.
	Uint32 home_of(Uint32 p_index_hash) const { return p_index_hash & index_mask(); }
	Uint32 index_mask() const { return (1u << index_power) - 1; }

	IndexSlot *index_find(const K &p_key, Uint32 p_index_hash) const {
		for (Uint32 i = home_of(p_index_hash);; i = (i + 1) & index_mask()) {
			IndexSlot *slot = &index[i];
			if (!slot->entry)
				return nullptr;
			if (slot->hash == p_index_hash && slot->entry->pair.key == p_key)
				return slot;
		}
	}

	// The slot of an entry that is in the index.
	IndexSlot *index_slot_of(const Entry *p_entry) const {
		for (Uint32 i = home_of(p_entry->index_hash);; i = (i + 1) & index_mask()) {
			if (index[i].entry == p_entry)
				return &index[i];
		}
	}

	void index_put(Entry *p_entry, Entry *p_prev) {
		Uint32 i = home_of(p_entry->index_hash);
		while (index[i].entry)
			i = (i + 1) & index_mask();
		index[i].entry = p_entry;
		index[i].prev = p_prev;
		index[i].hash = p_entry->index_hash;
	}

	// Frees a slot and moves later slots of the same probe run back into the
	// gap, so that no lookup ever stops early at it.
	void index_remove(IndexSlot *p_slot) {
		Uint32 gap = Uint32(p_slot - index);
		index[gap].entry = nullptr;
		for (Uint32 i = (gap + 1) & index_mask(); index[i].entry; i = (i + 1) & index_mask()) {
			Uint32 home = home_of(index[i].hash);
			// The slot may move to the gap only when its home is not in (gap, i].
			bool stays = gap <= i ? (gap < home && home <= i) : (gap < home || home <= i);
			if (stays)
				continue;
			index[gap] = index[i];
			index[i].entry = nullptr;
			gap = i;
		}
	}

	void index_drop() {
		if (index)
			Memory::free_static(index);
		index = nullptr;
		index_power = 0;
	}

	// Makes a fresh index for the entries in the chains, at most a third
	// full. When the pool has no room the table reports once and carries on
	// through the chains. p_hashed: every entry's index_hash is already set
	// (the index only grows).
	void index_build(bool p_hashed) {
		index_drop();
		Uint8 power = 4;
		while (power <= INDEX_MAX_POWER && (Uint64(1) << power) < Uint64(elements) * 3)
			power++;
		IndexSlot *slots = nullptr;
		if (power <= INDEX_MAX_POWER)
			slots = static_cast<IndexSlot *>(Memory::alloc_static(int(sizeof(IndexSlot) << power), "HashTable index"));
		if (!slots) {
			index_refused = true;
			REPORT("Table: no memory for its lookup index; lookups walk the chains");
			return;
		}
		memset(static_cast<void *>(slots), 0, sizeof(IndexSlot) << power);
		index = slots;
		index_power = power;
		for (int b = 0; b < (1 << hash_table_power); b++) {
			Entry *prev = nullptr;
			for (Entry *e = hash_table[b]; e; prev = e, e = e->next) {
				if (!p_hashed)
					e->index_hash = TableKeyHash<K>::index_hash(e->pair.key);
				index_put(e, prev);
			}
		}
	}

	// Called once an entry has been linked at the head of its chain, with its
	// index_hash set when the table has an index.
	void index_linked(Entry *p_entry) {
		if (!index) {
			if (elements > INDEX_FROM && !index_refused)
				index_build(false);
			return;
		}
		if (Uint32(elements) * 2 > (1u << index_power)) {
			index_build(true);
			return;
		}
		if (p_entry->next)
			index_slot_of(p_entry->next)->prev = p_entry;
		index_put(p_entry, nullptr);
	}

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
		index_drop();
		index_refused = false;
	}

	// Compares the stored hash before the key: keys are compared only on a
	// full hash match.
	Entry *chain_find(const K &p_key, Uint32 p_hash) const {
		for (Entry *e = hash_table[bucket_of(p_hash)]; e; e = e->next) {
			if (e->hash == p_hash && e->pair.key == p_key)
				return e;
		}
		return nullptr;
	}

	// With an index, a lookup needs only the index hash.
	Entry *find_entry(const K &p_key) const {
		if (!hash_table)
			return nullptr;
		if (index) {
			IndexSlot *slot = index_find(p_key, TableKeyHash<K>::index_hash(p_key));
			return slot ? slot->entry : nullptr;
		}
		return chain_find(p_key, TableKeyHash<K>::hash(p_key));
	}

	// Links a new entry with a default value at the head of its bucket, or
	// reports and inserts nothing when the pool cannot give one.
	Entry *create_entry(const K &p_key, Uint32 p_index_hash) {
		Entry *e = pool_new(Entry);
		FAIL_IF_V(!e, 0);
		e->hash = TableKeyHash<K>::hash(p_key);
		e->index_hash = p_index_hash;
		e->pair.key = p_key;
		Uint32 bucket = bucket_of(e->hash);
		e->next = hash_table[bucket];
		hash_table[bucket] = e;
		elements++;
		index_linked(e);
		return e;
	}

	Entry *find_or_create(const K &p_key) {
		if (!hash_table)
			make_hash_table();
		if (!hash_table)
			return nullptr;
		if (index) {
			Uint32 index_hash = TableKeyHash<K>::index_hash(p_key);
			IndexSlot *slot = index_find(p_key, index_hash);
			return slot ? slot->entry : create_entry(p_key, index_hash);
		}
		Entry *e = chain_find(p_key, TableKeyHash<K>::hash(p_key));
		return e ? e : create_entry(p_key, 0);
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
		Entry **link = nullptr;
		Entry *e = nullptr;
		if (index) {
			IndexSlot *slot = index_find(p_key, TableKeyHash<K>::index_hash(p_key));
			if (!slot)
				return false;
			e = slot->entry;
			Entry *prev = slot->prev;
			link = prev ? &prev->next : &hash_table[bucket_of(e->hash)];
			if (e->next)
				index_slot_of(e->next)->prev = prev;
			index_remove(slot);
		} else {
			Uint32 hash = TableKeyHash<K>::hash(p_key);
			for (link = &hash_table[bucket_of(hash)]; *link; link = &(*link)->next) {
				if ((*link)->hash == hash && (*link)->pair.key == p_key) {
					e = *link;
					break;
				}
			}
			if (!e)
				return false;
		}
		*link = e->next;
		pool_delete(e);
		elements--;
		if (elements < INDEX_UNTIL) {
			index_drop();
			index_refused = false;
		}
		if (elements == 0)
			erase_hash_table();
		return true;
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
		index_drop();
		index_refused = false;
	}

	// Key iteration: next(nullptr) gives the first key, next(key) the one
	// after it, null at the end. Each step looks the current key up again,
	// so the table must not change during a walk.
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
		else if (elements > INDEX_FROM)
			index_build(false);
		return *this;
	}

	Table() {}
	Table(const Table &p_other) { *this = p_other; }
	~Table() { clear(); }
};

// The same template under its other name.
template <class K, class V>
using HashTable = Table<K, V>;
