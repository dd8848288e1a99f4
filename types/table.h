// The engine's associative container: a chained hash table of 8 buckets.
// The tables of this engine are small (parameter sets, type registries, name
// tables), so the bucket array never grows: chains simply lengthen. New
// entries go to the head of their bucket, so iteration with next() runs
// bucket by bucket and, within a bucket, newest first.
//
// Like List, an empty table owns no memory: the bucket array is made by the
// first insertion and freed when the last entry is erased.
//
// The entries come from slabs of the table's own (types/block_store.h): two
// entries, then four, and so on up to 256 a slab, the blocks of a slab
// handed out in address order and an erased entry's block reused first. A
// table's entries so sit together whatever the pool's heap went through
// before, and a walk or a chain reads neighbouring memory instead of one
// scattered heap block per key. The slabs go back to the pool when the last
// entry goes (erase, clear, destruction): until then a table that shrank
// keeps the memory of its largest size, as its lookup index does.
//
// All entries form one doubly linked list in walk order: bucket 0's chain,
// then bucket 1's, and so on. An entry's `next` is the next entry of its
// chain or, at the chain's end, the head of the next non-empty bucket, so a
// walk with next() follows one pointer per key and never scans the buckets;
// a chain ends where `next` leaves its bucket. `prev` lets insertion and
// erase splice in constant time: a new head goes in right before the old
// one, or, into an empty bucket, before the head of the next non-empty
// bucket or after the last entry. The cost is one pointer per entry; an
// entry of an integer, enum or pointer key pays it with the two hashes it
// need not keep (they cost next to nothing to compute again).
//
// A table that grows past INDEX_FROM entries also keeps a private lookup
// index: an open-addressing array (linear probing, at most half full) from
// a second, strong hash of the whole key (types/table_index_hash.h) to the
// entry. It makes get, has, set, erase and next of a key constant time on
// average however long the chains grow, also for keys chosen to share
// their own hash (a table fed by files or scripts must not turn quadratic
// on such input), and changes nothing that can be seen: the chains, their
// order and every entry stay exactly as without it.
// It is dropped when the table shrinks below INDEX_UNTIL entries, so small
// tables allocate nothing more. A table whose index cannot be allocated
// reports once and goes on through the chains, slower but never wrong.
//
// Integer, enum and pointer keys are also kept in the index beside their
// entry's address, so a lookup of one reads its probe run and nothing else
// until it has the entry. Their index first places them with a public
// multiplicative hash, under which keys in line (ids, handles) each take a
// slot of their own; once a probe run grows longer than keys at random
// would make it (run_limit()), the index is made again under the secret
// hash for as long as the table keeps an index, so keys aimed at one run
// cost a bounded number of probes and then none more than random ones.
//
// A walk with next() hashes nothing: the table remembers the key it handed
// out last, and a next() of that very pointer (the usual walk: the pointer
// next() gave) steps from its entry along the list. Any other key pointer
// is looked up as before. When the entry of that remembered key goes (erase,
// clear, assignment), the table keeps its address marked as gone, and a
// next() of it reports and ends the walk without reading the freed key, until
// a new entry takes that address.
//
// Invariants: `elements` equals the number of entries in all chains; every
// entry sits in the bucket of its stored hash; no two entries hold equal
// keys; `hash_table` is null whenever `elements` is 0, except after an
// insertion whose entry the pool could not provide. The walk list holds
// every entry once, in bucket order and chain order within a bucket, and
// each non-empty bucket points at the first entry of its run. When `index`
// is set it holds exactly one slot per entry, and every entry that keeps an
// index_hash has it set. Entries keep their address until erased.
// `walk_key` is null, the key of a live entry of this table, or (bit 0 set)
// the address of a key that has gone. Not safe for concurrent use, except
// that const calls may run side by side.
//
// Keys hash with their own hash() (String: djb2 over its units); integers,
// enums and pointers hash to their value, folded to 32 bits (low word XOR
// high word) when wider. That hash alone picks the bucket. The index hashes
// the whole key apart (index_hash): Strings with a secret per process,
// integer, enum and pointer keys by the public hash or with that secret (see
// above), other key types by mixing their hash().
#pragma once

#include <atomic>
#include <cstring>
#include <type_traits>

#include "os/memory.h"
#include "types/block_store.h"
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

	// The whole value of an integer, enum or pointer key, widened.
	static Uint64 word(const K &p_key) {
		if constexpr (std::is_pointer<K>::value)
			return Uint64(reinterpret_cast<uintptr_t>(p_key));
		else
			return Uint64(p_key);
	}

	static Uint32 index_hash(const K &p_key) {
		if constexpr (std::is_pointer<K>::value || std::is_integral<K>::value || std::is_enum<K>::value)
			return table_index_hash_word(word(p_key));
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
	// Keys the index can hold a copy of: plain words compared as they are.
	// Their hashes cost next to nothing to compute again, so their entries
	// do not keep them: an entry of Table<int,int> is three words.
	static constexpr bool KEY_IN_INDEX = std::is_integral<K>::value || std::is_enum<K>::value || std::is_pointer<K>::value;

	// The pair comes first: a key handed out by next() is its entry's
	// address, so a walk's step is one load from it.
	template <bool KEEPS_HASHES, class = void>
	struct EntryOf {
		Pair pair;
		EntryOf *next = nullptr; // the next entry in walk order (null after the last)
		EntryOf *prev = nullptr; // the entry before in walk order; the first entry's is the last
	};
	template <class D>
	struct EntryOf<true, D> {
		Pair pair;
		EntryOf *next = nullptr;
		EntryOf *prev = nullptr;
		Uint32 hash = 0; // TableKeyHash::hash: the bucket
		Uint32 index_hash = 0; // index_hash_of(key); kept only while the table has an index
	};
	typedef EntryOf<!KEY_IN_INDEX> Entry;

	static Uint32 hash_of(const Entry *p_entry) {
		if constexpr (KEY_IN_INDEX)
			return TableKeyHash<K>::hash(p_entry->pair.key);
		else
			return p_entry->hash;
	}
	static Uint32 bucket_of(const Entry *p_entry) { return bucket_of(hash_of(p_entry)); }

	// What a lookup probes in the index: the entry's index hash (0: the slot
	// is free) and, for plain keys, the key itself and its entry, so that a
	// hit reads no other line. Other keys' entries sit in an array of their
	// own after the probes, which keeps a probe run within a few cache
	// lines; their hit reads the entry anyway to compare keys.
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
		INDEX_FROM = 16, // an index is made once the table holds more entries than this
		INDEX_UNTIL = 8, // and dropped once it holds fewer than this
		NO_SLOT = 0xFFFFFFFFu,
	};
	// Bytes of one index slot: its probe and its entry, unless the probe holds it.
	static constexpr Uint64 SLOT_BYTES = sizeof(Probe) + (KEY_IN_INDEX ? 0 : 1) * sizeof(Entry *);

	Entry **hash_table = nullptr;
	// Null below INDEX_FROM entries, or when it was refused. One block of
	// 2^index_power probes, then, unless the probes hold them, as many entry
	// pointers (index_entry()).
	Probe *index = nullptr;
	// The key next() gave last (inside its entry), or that key's address
	// with bit 0 set once its entry has gone (a key sits at the start of its
	// entry, whose block is aligned for its pointers: bit 0 of a live one is clear).
	// Relaxed atomic: const walks of one table may run on several threads,
	// and each only compares it.
	mutable std::atomic<uintptr_t> walk_key{ 0 };
	BlockStore<Entry, 256, 2> entries{ "HashTable entries" };
	Sint32 elements = 0;
	Uint8 hash_table_power = 0;
	Uint8 index_power = 0; // the index has 2^index_power slots
	bool index_refused = false; // the pool gave no index: not asked again until the table shrinks
	bool index_keyed = false; // plain keys: the index uses the secret hash (index_hash_of)

	// Every array has BUCKET_POWER (a copy takes its source's, which has it
	// too), so the hot paths count with the constant.
	static Uint32 bucket_of(Uint32 p_hash) { return p_hash & ((1u << BUCKET_POWER) - 1); }

	// The index hash of a key, moved off 0, which marks a free slot. Plain
	// keys are spread by the public multiplicative hash until their index
	// holds a run longer than run_limit() under it, and by the secret hash
	// from then on (index_keyed).
	Uint32 index_hash_of(const K &p_key) const {
		Uint32 hash;
		if constexpr (KEY_IN_INDEX) {
			Uint64 word = TableKeyHash<K>::word(p_key);
			hash = __builtin_expect(index_keyed, 0) ? table_index_keyed_word(word) : table_index_spread_word(word);
		} else {
			hash = TableKeyHash<K>::index_hash(p_key);
		}
		return hash ? hash : 1;
	}

	// The top index_power bits of the index hash are the slot: where a
	// multiplicative hash is strongest (the secret hash is uniform in all).
	Uint32 home_of(Uint32 p_index_hash) const { return p_index_hash >> (32 - index_power); }
	Uint32 index_mask() const { return (1u << index_power) - 1; }
	Entry *&index_entry(Uint32 p_slot) const {
		if constexpr (KEY_IN_INDEX)
			return index[p_slot].entry;
		else
			return reinterpret_cast<Entry **>(index + (size_t(1) << index_power))[p_slot];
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

	// Gives the slot it took.
	Uint32 index_put(Entry *p_entry, Uint32 p_index_hash) {
		Uint32 i = home_of(p_index_hash);
		while (index[i].hash)
			i = (i + 1) & index_mask();
		index[i].hash = p_index_hash;
		if constexpr (KEY_IN_INDEX)
			index[i].key = p_entry->pair.key;
		index_entry(i) = p_entry;
		return i;
	}

	// The longest probe run a table of keys the secret hash places at
	// random would hold, with room to spare: at most half full, an index of
	// 2^p slots has runs of up to about 3.6p. A longer run under the public
	// hash means keys that were placed in line, by chance or on purpose.
	Uint32 run_limit() const { return 4 * index_power + 16; }

	// Whether the run of occupied slots through p_slot is longer than
	// run_limit(); it looks at no more slots than that.
	bool run_too_long(Uint32 p_slot) const {
		const Uint32 limit = run_limit();
		Uint32 length = 1;
		for (Uint32 i = (p_slot + 1) & index_mask(); index[i].hash && length <= limit; i = (i + 1) & index_mask())
			length++;
		for (Uint32 i = (p_slot - 1) & index_mask(); index[i].hash && length <= limit; i = (i - 1) & index_mask())
			length++;
		return length > limit;
	}

	// Whether any run of the whole index is longer than run_limit().
	bool any_run_too_long() const {
		const Uint32 slots = 1u << index_power, limit = run_limit();
		Uint32 length = 0;
		// A run that wraps past the last slot continues at slot 0: count the
		// leading run twice rather than miss it (only a guess of length).
		for (Uint32 i = 0; i < slots + limit; i++) {
			length = index[i & index_mask()].hash ? length + 1 : 0;
			if (length > limit)
				return true;
		}
		return false;
	}

	// Plain keys placed by the public hash in a run that is too long: the
	// index is made again under the secret hash, which nobody outside can
	// aim keys with.
	void index_rekey() {
		index_keyed = true;
		index_build(false);
	}

	// Frees a slot and moves later slots of the same probe run back into the
	// gap, so that no lookup ever stops early at it.
	void index_remove(Uint32 p_slot) {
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
	// through the chains. p_hashed: every entry that keeps its index_hash
	// has it set (the index only grows).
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
		for (Entry *e = first_entry(); e; e = e->next) {
			if constexpr (KEY_IN_INDEX) {
				index_put(e, index_hash_of(e->pair.key));
			} else {
				if (!p_hashed)
					e->index_hash = index_hash_of(e->pair.key);
				index_put(e, e->index_hash);
			}
		}
		if constexpr (KEY_IN_INDEX) {
			if (!index_keyed && any_run_too_long())
				index_rekey();
		}
	}

	// Called once an entry has been linked at the head of its chain; its
	// index hash is only known (and kept) when the table has an index.
	void index_linked(Entry *p_entry, Uint32 p_index_hash) {
		if (!index) {
			if (elements > Sint32(INDEX_FROM) && !index_refused)
				index_build(false);
			return;
		}
		if (Uint32(elements) * 2 > (1u << index_power)) {
			index_build(true);
			return;
		}
		Uint32 slot = index_put(p_entry, p_index_hash);
		if constexpr (KEY_IN_INDEX) {
			if (!index_keyed && run_too_long(slot))
				index_rekey();
		}
	}

	// The head of the first non-empty bucket: where a walk starts.
	Entry *first_entry() const {
		if (!hash_table)
			return nullptr;
		for (Uint32 b = 0; b < (1u << BUCKET_POWER); b++) {
			if (hash_table[b])
				return hash_table[b];
		}
		return nullptr;
	}

	// Only the first entry's prev leads to an entry whose next is not it
	// (the last one, whose next is null).
	static bool is_first(const Entry *p_entry) { return p_entry->prev->next != p_entry; }

	// The entry after p_entry in its own chain, or null at the chain's end.
	static Entry *chain_next(const Entry *p_entry) {
		Entry *n = p_entry->next;
		return n && bucket_of(n) == bucket_of(p_entry) ? n : nullptr;
	}

	// Makes a new entry (its hash set) the head of its bucket, in walk order
	// right before the entry that follows the bucket's run.
	void link_at_head(Entry *p_entry) {
		const Uint32 bucket = bucket_of(p_entry);
		Entry *before = hash_table[bucket];
		for (Uint32 b = bucket + 1; !before && b < (1u << BUCKET_POWER); b++)
			before = hash_table[b];
		if (before) {
			p_entry->next = before;
			p_entry->prev = before->prev;
			if (!is_first(before))
				before->prev->next = p_entry;
			before->prev = p_entry;
		} else {
			// Nothing at or after its bucket: it becomes the last entry.
			Entry *first = first_entry();
			p_entry->next = nullptr;
			if (first) {
				p_entry->prev = first->prev;
				first->prev->next = p_entry;
				first->prev = p_entry;
			} else {
				p_entry->prev = p_entry;
			}
		}
		hash_table[bucket] = p_entry;
		// A walk's key that had gone at this address is a live key again.
		if (walk_key.load(std::memory_order_relaxed) == (key_address(p_entry) | 1))
			walk_key.store(0, std::memory_order_relaxed);
	}

	// Takes an entry out of its chain and the walk list; it is freed next.
	void unlink(Entry *p_entry) {
		Uint32 bucket = bucket_of(p_entry);
		if (hash_table[bucket] == p_entry)
			hash_table[bucket] = chain_next(p_entry);
		Entry *next = p_entry->next, *prev = p_entry->prev;
		if (is_first(p_entry)) {
			if (next)
				next->prev = prev; // the last entry, or next itself when it is the last
		} else {
			prev->next = next;
			if (next)
				next->prev = prev;
			else
				first_entry()->prev = prev; // it was the last
		}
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
		index_keyed = false;
	}

	// Compares the stored hash before the key: keys are compared only on a
	// full hash match (a plain key is its own hash). An entry of another
	// bucket ends the chain.
	Entry *chain_find(const K &p_key, Uint32 p_hash) const {
		const Uint32 bucket = bucket_of(p_hash);
		for (Entry *e = hash_table[bucket]; e; e = e->next) {
			if constexpr (KEY_IN_INDEX) {
				if (e->pair.key == p_key)
					return e;
				if (bucket_of(e) != bucket)
					break;
			} else {
				if (e->hash == p_hash) {
					if (e->pair.key == p_key)
						return e;
				} else if (bucket_of(e->hash) != bucket) {
					break;
				}
			}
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
		Entry *e = entries.make();
		FAIL_IF_V(!e, 0);
		e->pair.key = p_key;
		if constexpr (!KEY_IN_INDEX) {
			e->hash = TableKeyHash<K>::hash(p_key);
			e->index_hash = p_index_hash;
		}
		link_at_head(e);
		elements++;
		index_linked(e, p_index_hash);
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
	// the table reports and ends the walk. So does the key handed out last
	// once its entry has gone, without reading the freed key.
	__attribute__((noinline)) Entry *walk_find(const K *p_key) const {
		uintptr_t last = walk_key.load(std::memory_order_relaxed);
		bool gone = (last & 1) && reinterpret_cast<uintptr_t>(p_key) == last - 1;
		Entry *e = gone ? nullptr : find_entry(*p_key);
		if (!e)
			report_error(__FILE__, __LINE__, "Condition ' !e ' failed. returned: false");
		return e;
	}

	// The entry whose pair.key p_key is: only for the key of a live entry.
	// The empty asm hides where p_key came from, or the compiler, inlining
	// next(&local), warns of a read beside the local that never happens.
	static Entry *entry_holding(const K *p_key) {
		const char *key = reinterpret_cast<const char *>(p_key);
		asm("" : "+r"(key));
		// The key's offset, measured on an aligned address that is not null:
		// a member of a null pointer is undefined, and the sanitizer build
		// (clang) stops at it.
		const Entry *shape = reinterpret_cast<const Entry *>(uintptr_t(alignof(Entry)));
		size_t offset = size_t(reinterpret_cast<const char *>(&shape->pair.key) - reinterpret_cast<const char *>(shape));
		return const_cast<Entry *>(reinterpret_cast<const Entry *>(key - offset));
	}

	static uintptr_t key_address(const Entry *p_entry) { return reinterpret_cast<uintptr_t>(&p_entry->pair.key); }

	const K *handed_out(Entry *p_entry) const {
		walk_key.store(key_address(p_entry), std::memory_order_relaxed);
		return &p_entry->pair.key;
	}

	// Called before an entry is erased: a walk's key inside it is marked gone.
	void forget_walk_key(const Entry *p_entry) {
		if (walk_key.load(std::memory_order_relaxed) == key_address(p_entry))
			walk_key.store(key_address(p_entry) | 1, std::memory_order_relaxed);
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
		Entry *e = nullptr;
		if (index) {
			Uint32 slot = index_find(p_key, index_hash_of(p_key));
			if (slot == NO_SLOT)
				return false;
			e = index_entry(slot);
			index_remove(slot);
		} else {
			e = chain_find(p_key, TableKeyHash<K>::hash(p_key));
			if (!e)
				return false;
		}
		unlink(e);
		forget_walk_key(e);
		entries.destroy(e);
		elements--;
		if (elements < Sint32(INDEX_UNTIL)) {
			index_drop();
			index_refused = false;
			index_keyed = false;
		}
		if (elements == 0)
			erase_hash_table();
		return true;
	}

	int size() const { return elements; }
	bool empty() const { return elements == 0; }

	void clear() {
		if (hash_table) {
			// A live walk key is inside one of the entries freed here.
			uintptr_t last = walk_key.load(std::memory_order_relaxed);
			if (last && !(last & 1))
				walk_key.store(last | 1, std::memory_order_relaxed);
			// Bucket by bucket, each chain from its head: the walk order.
			Entry *e = first_entry();
			while (e) {
				Entry *next = e->next;
				entries.destroy(e);
				e = next;
			}
			Memory::free_static(hash_table);
		}
		hash_table = nullptr;
		hash_table_power = 0;
		elements = 0;
		index_drop();
		index_refused = false;
		index_keyed = false;
	}

	// Key iteration: next(nullptr) gives the first key, next(key) the one
	// after it, null at the end. A key other than the last one handed out is
	// looked up again. Changing the table during a walk is not supported:
	// each step gives the key after the given one in the order of the table
	// as it is then, and a step from the key handed out last after its entry
	// has gone reports and ends the walk; any other erased key pointer is
	// freed memory.
	const K *next(const K *p_key) const {
		Entry *e;
		if (__builtin_expect(p_key && reinterpret_cast<uintptr_t>(p_key) == walk_key.load(std::memory_order_relaxed), 1)) {
			// The key handed out last: finding it again would give its own
			// entry, so the walk steps on from there without a lookup.
			e = entry_holding(p_key)->next;
		} else if (!p_key) {
			e = first_entry();
		} else {
			if (!hash_table)
				return nullptr;
			Entry *at = walk_find(p_key);
			if (!at)
				return nullptr;
			e = at->next;
		}
		return e ? handed_out(e) : nullptr;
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
		for (const Entry *from = p_other.first_entry(); from; from = from->next) {
			Entry *e = entries.make();
			CONTINUE_IF(!e);
			if constexpr (!KEY_IN_INDEX)
				e->hash = from->hash;
			e->pair.key = from->pair.key;
			e->pair.data = from->pair.data;
			link_at_head(e);
			elements++;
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
