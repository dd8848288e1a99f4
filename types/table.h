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
// Integer, enum and pointer keys are also kept in the index beside their
// entry's address, so a lookup of one reads its probe run and nothing else
// until it has the entry.
//
// A walk with next() hashes nothing: the table remembers the key it handed
// out last, and a next() of that very pointer (the usual walk: the pointer
// next() gave) steps from its entry along the chain. Any other key pointer
// is looked up as before.
//
// Invariants: `elements` equals the number of entries in all chains; every
// entry sits in the bucket of its stored hash; no two entries hold equal
// keys; `hash_table` is null whenever `elements` is 0, except after an
// insertion whose entry the pool could not provide. When `index` is set it
// holds exactly one slot per entry, naming the entry's chain predecessor,
// and every entry's index_hash is set. Entries keep their address until
// erased. `walk_key` is null or the key of a live entry of this table.
// Not safe for concurrent use, except that const calls may run side by side.
//
// Keys hash with their own hash() (String: djb2 over its units); integers,
// enums and pointers hash to their value, folded to 32 bits (low word XOR
// high word) when wider. That hash alone picks the bucket. The index hashes
// the whole key apart (index_hash): Strings and every integer, enum and
// pointer key with a secret per process, other key types by mixing their
// hash().
#pragma once

#include <atomic>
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
		Uint32 index_hash = 0; // index_hash_of(key); kept only while the table has an index
		Entry *next = nullptr; // the next entry of the same bucket
		Pair pair;
	};

	// Keys the index can hold a copy of: plain words compared as they are.
	static constexpr bool KEY_IN_INDEX = std::is_integral<K>::value || std::is_enum<K>::value || std::is_pointer<K>::value;

	// What a lookup probes in the index: the entry's index hash (0: the slot
	// is free) and, for plain keys, the key itself and its entry, so that a
	// hit reads no other line. Other keys' entries sit in an array of their
	// own after the probes, which keeps a probe run within a few cache
	// lines; their hit reads the entry anyway to compare keys. The chain
	// predecessors, which only erase reads, come in an array of their own.
	struct IndexProbe {
		Uint32 hash; // entry->index_hash, never 0
	};
	struct IndexProbeKeyed {
		Uint32 hash;
		K key; // entry->pair.key
		Entry *entry;
	};
	typedef typename std::conditional<KEY_IN_INDEX, IndexProbeKeyed, IndexProbe>::type Probe;

	enum : Uint32 {
		BUCKET_POWER = 3, // 8 buckets
		INDEX_FROM = 64, // an index is made once the table holds more entries than this
		INDEX_UNTIL = 32, // and dropped once it holds fewer than this
		NO_SLOT = 0xFFFFFFFFu,
	};
	// Bytes of one index slot: its probe, its entry (unless the probe holds
	// it) and the entry before it in its chain (`prev` lets erase unlink an
	// entry from its singly linked chain without walking it).
	static constexpr Uint64 SLOT_BYTES = sizeof(Probe) + (KEY_IN_INDEX ? 1 : 2) * sizeof(Entry *);

	Entry **hash_table = nullptr;
	// Null below INDEX_FROM entries, or when it was refused. One block of
	// 2^index_power probes, then as many predecessors (index_prevs(), null
	// at a chain's head), then, unless the probes hold them, as many entry
	// pointers (index_entry()).
	Probe *index = nullptr;
	// The key next() gave last (inside its entry). Relaxed atomic: const
	// walks of one table may run on several threads, and each only compares
	// it.
	mutable std::atomic<const K *> walk_key{ nullptr };
	Sint32 elements = 0;
	Uint8 hash_table_power = 0;
	Uint8 index_power = 0; // the index has 2^index_power slots
	bool index_refused = false; // the pool gave no index: not asked again until the table shrinks

	// Every array has BUCKET_POWER (a copy takes its source's, which has it
	// too), so the hot paths count with the constant.
	static Uint32 bucket_of(Uint32 p_hash) { return p_hash & ((1u << BUCKET_POWER) - 1); }

	// The index hash of a key, moved off 0, which marks a free slot.
	static Uint32 index_hash_of(const K &p_key) {
		Uint32 hash = TableKeyHash<K>::index_hash(p_key);
		return hash ? hash : 1;
	}

	// The index hash is uniform in all its bits: its low bits are the slot.
	Uint32 home_of(Uint32 p_index_hash) const { return p_index_hash & index_mask(); }
	Uint32 index_mask() const { return (1u << index_power) - 1; }
	Entry **index_prevs() const { return reinterpret_cast<Entry **>(index + (size_t(1) << index_power)); }
	Entry *&index_entry(Uint32 p_slot) const {
		if constexpr (KEY_IN_INDEX)
			return index[p_slot].entry;
		else
			return index_prevs()[(size_t(1) << index_power) + p_slot];
	}

	// The slot holding p_key, or NO_SLOT.
	Uint32 index_find(const K &p_key, Uint32 p_index_hash) const {
		for (Uint32 i = home_of(p_index_hash);; i = (i + 1) & index_mask()) {
			const Probe &probe = index[i];
			if (!probe.hash)
				return NO_SLOT;
			if constexpr (KEY_IN_INDEX) {
				if (probe.key == p_key)
					return i;
			} else {
				if (probe.hash == p_index_hash && index_entry(i)->pair.key == p_key)
					return i;
			}
		}
	}

	// The slot of an entry that is in the index.
	Uint32 index_slot_of(const Entry *p_entry) const {
		for (Uint32 i = home_of(p_entry->index_hash);; i = (i + 1) & index_mask()) {
			if (index[i].hash == p_entry->index_hash && index_entry(i) == p_entry)
				return i;
		}
	}

	void index_put(Entry *p_entry, Entry *p_prev) {
		Uint32 i = home_of(p_entry->index_hash);
		while (index[i].hash)
			i = (i + 1) & index_mask();
		index[i].hash = p_entry->index_hash;
		if constexpr (KEY_IN_INDEX)
			index[i].key = p_entry->pair.key;
		index_entry(i) = p_entry;
		index_prevs()[i] = p_prev;
	}

	// Frees a slot and moves later slots of the same probe run back into the
	// gap, so that no lookup ever stops early at it.
	void index_remove(Uint32 p_slot) {
		Entry **prevs = index_prevs();
		Uint32 gap = p_slot;
		index[gap].hash = 0;
		for (Uint32 i = (gap + 1) & index_mask(); index[i].hash; i = (i + 1) & index_mask()) {
			Uint32 home = home_of(index[i].hash);
			// The slot may move to the gap only when its home is not in (gap, i].
			bool stays = gap <= i ? (gap < home && home <= i) : (gap < home || home <= i);
			if (stays)
				continue;
			index[gap] = index[i];
			if constexpr (!KEY_IN_INDEX)
				index_entry(gap) = index_entry(i);
			prevs[gap] = prevs[i];
			index[i].hash = 0;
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
		while ((Uint64(1) << power) < Uint64(elements) * 3)
			power++;
		Probe *block = nullptr;
		if ((SLOT_BYTES << power) <= 0x7FFFFFFF) // the pool counts sizes in int
			block = static_cast<Probe *>(Memory::alloc_static(int(SLOT_BYTES << power), "HashTable index"));
		if (!block) {
			index_refused = true;
			REPORT("Table: no memory for its lookup index; lookups walk the chains");
			return;
		}
		// Only the probes need clearing: a free probe's entry is never read.
		memset(static_cast<void *>(block), 0, sizeof(Probe) << power);
		index = block;
		index_power = power;
		for (Uint32 b = 0; b < (1u << BUCKET_POWER); b++) {
			Entry *prev = nullptr;
			for (Entry *e = hash_table[b]; e; prev = e, e = e->next) {
				if (!p_hashed)
					e->index_hash = index_hash_of(e->pair.key);
				index_put(e, prev);
			}
		}
	}

	// Called once an entry has been linked at the head of its chain, with its
	// index_hash set when the table has an index.
	void index_linked(Entry *p_entry) {
		if (!index) {
			if (elements > Sint32(INDEX_FROM) && !index_refused)
				index_build(false);
			return;
		}
		if (Uint32(elements) * 2 > (1u << index_power)) {
			index_build(true);
			return;
		}
		if (p_entry->next)
			index_prevs()[index_slot_of(p_entry->next)] = p_entry;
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
			Uint32 slot = index_find(p_key, index_hash_of(p_key));
			return slot == NO_SLOT ? nullptr : index_entry(slot);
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
			Uint32 index_hash = index_hash_of(p_key);
			Uint32 slot = index_find(p_key, index_hash);
			return slot == NO_SLOT ? create_entry(p_key, index_hash) : index_entry(slot);
		}
		Entry *e = chain_find(p_key, TableKeyHash<K>::hash(p_key));
		return e ? e : create_entry(p_key, 0);
	}

	// The entry of a key a walk was handed elsewhere; a key that is not in
	// the table reports and ends the walk.
	__attribute__((noinline)) Entry *walk_find(const K *p_key) const {
		Entry *e = find_entry(*p_key);
		if (!e)
			report_error(__FILE__, __LINE__, "Condition ' !e ' failed. returned: false");
		return e;
	}

	// The entry whose pair.key p_key is: only for the key of a live entry.
	// The empty asm hides where p_key came from, or the compiler, inlining
	// next(&local), warns of a read before the local that never happens.
	static Entry *entry_holding(const K *p_key) {
		const char *key = reinterpret_cast<const char *>(p_key);
		asm("" : "+r"(key));
		const Entry *shape = nullptr;
		size_t offset = size_t(reinterpret_cast<const char *>(&shape->pair.key) - reinterpret_cast<const char *>(shape));
		return const_cast<Entry *>(reinterpret_cast<const Entry *>(key - offset));
	}

	const K *handed_out(Entry *p_entry) const {
		walk_key.store(&p_entry->pair.key, std::memory_order_relaxed);
		return &p_entry->pair.key;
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
			Uint32 slot = index_find(p_key, index_hash_of(p_key));
			if (slot == NO_SLOT)
				return false;
			e = index_entry(slot);
			Entry *prev = index_prevs()[slot];
			link = prev ? &prev->next : &hash_table[bucket_of(e->hash)];
			if (e->next)
				index_prevs()[index_slot_of(e->next)] = prev;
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
		if (walk_key.load(std::memory_order_relaxed) == &e->pair.key)
			walk_key.store(nullptr, std::memory_order_relaxed);
		pool_delete(e);
		elements--;
		if (elements < Sint32(INDEX_UNTIL)) {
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
		walk_key.store(nullptr, std::memory_order_relaxed);
	}

	// Key iteration: next(nullptr) gives the first key, next(key) the one
	// after it, null at the end. A key other than the last one handed out is
	// looked up again, so the table must not change during a walk.
	const K *next(const K *p_key) const {
		Uint32 bucket = 0;
		if (__builtin_expect(p_key && p_key == walk_key.load(std::memory_order_relaxed), 1)) {
			// The key handed out last: finding it again would give its own
			// entry, so the walk steps on from there without a lookup. A key
			// of a live entry means the table has its bucket array.
			Entry *e = entry_holding(p_key);
			if (e->next)
				return handed_out(e->next);
			bucket = bucket_of(e->hash) + 1;
		} else {
			if (!hash_table)
				return nullptr;
			if (p_key) {
				Entry *e = walk_find(p_key);
				if (!e)
					return nullptr;
				if (e->next)
					return handed_out(e->next);
				bucket = bucket_of(e->hash) + 1;
			}
		}
		for (; bucket < (1u << BUCKET_POWER); bucket++) {
			if (hash_table[bucket])
				return handed_out(hash_table[bucket]);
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
		else if (elements > Sint32(INDEX_FROM))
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
