// The engine's array for bulk data (pixels, byte buffers, vertex and face
// lists, the array payloads of Variant). All elements live in one movable
// block of dynamic pool 0, behind an 8-byte header {size, refcount}; the
// vector itself is only the handle. Copies share the block and count their
// references; the first write through a shared copy makes the writer its own
// copy, so a copy costs one increment whatever the size.
//
// A movable block has an address only while locked: every element access
// locks around itself, and raw access goes lock()/write_lock(), data(),
// unlock(). While a caller holds such a lock, set() and get() refuse and the
// pool will not move, resize or free the block, so the holder must not
// resize, append to, remove from, clear or assign the vector until it unlocks.
//
// Invariants: a null `mem` is the empty vector; a block holds exactly
// 8 + size x sizeof(T) bytes with size >= 1 and refcount >= 1. Class-type
// elements are constructed when the vector grows and destroyed when it
// shrinks; plain numeric ones hold unspecified values until set.
//
// A refused operation reports once and leaves the vector as it was. When a
// private copy cannot be made, the shared block stays intact and shared and
// the write that needed the copy is refused. Not safe for concurrent use.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>

#include "os/memory.h"

template <class T>
class DVector {
	struct Header {
		Sint32 size; // elements
		Sint32 refcount; // vectors sharing the block
	};
	static_assert(sizeof(Header) == 8, "the elements start 8 bytes into the block");
	// The pools align blocks to 16 bytes; the header leaves the elements 8-aligned.
	static_assert(alignof(T) <= 8, "DVector elements need at most 8-byte alignment");

	MID mem;

	// Block byte counts go through 64 bits: the pools take a 32-bit count.
	static Uint64 block_bytes(int p_size) { return sizeof(Header) + Uint64(p_size) * sizeof(T); }
	static bool fits_pool(Uint64 p_bytes) { return p_bytes <= 0x7FFFFFFF; }

	// Only while locked.
	Header *header() const { return static_cast<Header *>(Memory::get(mem)); }
	static T *elements_of(Header *p_header) { return reinterpret_cast<T *>(p_header + 1); }

	void unreference() {
		if (mem.is_null())
			return;
		Error err = Memory::lock(mem);
		FAIL_IF(err);
		Header *h = header();
		h->refcount--;
		int count = h->refcount;
		Memory::unlock(mem);
		if (count <= 0)
			resize(0);
		mem = MID();
	}

	void reference(const DVector &p_other) {
		unreference();
		mem = p_other.mem;
		if (mem.is_null())
			return;
		Error err = Memory::lock(mem);
		if (err)
			mem = MID(); // no reference was taken, so the handle is not kept
		FAIL_IF(err);
		header()->refcount++;
		Memory::unlock(mem);
	}

public:
	int size() const {
		if (mem.is_null())
			return 0;
		Error err = Memory::lock(mem);
		FAIL_IF_V(err, 0);
		int s = header()->size;
		Memory::unlock(mem);
		return s;
	}

	Error resize(int p_size);
	void clear() { resize(0); }

	// True when the vector could not grow; nothing is written then.
	bool push_back(const T &p_val) {
		if (resize(size() + 1) != OK)
			return true;
		set(size() - 1, p_val);
		return false;
	}

	void remove(int p_index) {
		FAIL_INDEX(p_index, size());
		// Make the copy first: a vector that cannot be written keeps all its elements.
		if (copy_on_write() != OK)
			return;
		int s = size();
		for (int i = p_index; i < s - 1; i++)
			set(i, get(i + 1));
		resize(s - 1);
	}

	void set(int p_index, const T &p_val) {
		FAIL_INDEX(p_index, size());
		FAIL_IF(Memory::is_locked(mem));
		if (copy_on_write() != OK)
			return;
		Error err = Memory::lock(mem);
		FAIL_IF(err);
		elements_of(header())[p_index] = p_val;
		Memory::unlock(mem);
	}

	T get(int p_index) const {
		T ret = T();
		FAIL_INDEX_V(p_index, size(), ret);
		FAIL_IF_V(Memory::is_locked(mem), ret);
		Error err = Memory::lock(mem);
		FAIL_IF_V(err, ret);
		ret = elements_of(header())[p_index];
		Memory::unlock(mem);
		return ret;
	}

	T operator[](int p_index) const { return get(p_index); }

	bool is_locked() const { return Memory::is_locked(mem); }

	// Gives this vector a block of its own when it shares one. Returns
	// ERR_OUT_OF_MEMORY (or the lock's error) when no private copy can be
	// made; the shared block is then left as it was.
	Error copy_on_write();

	void lock() const {
		if (mem.is_null())
			return;
		Error err = Memory::lock(mem);
		FAIL_IF(err);
	}

	// A lock for writing: copies a shared block first. When no copy can be
	// made the block is not locked, and data() then gives null.
	void write_lock() {
		if (mem.is_null())
			return;
		if (copy_on_write() != OK)
			return;
		Error err = Memory::lock(mem);
		FAIL_IF(err);
	}

	void unlock() const {
		if (!mem.is_null())
			Memory::unlock(mem);
	}

	// The elements; valid only between a lock and the matching unlock.
	T *data() {
		if (mem.is_null())
			return nullptr;
		Header *h = header();
		return h ? elements_of(h) : nullptr;
	}
	const T *data() const {
		if (mem.is_null())
			return nullptr;
		Header *h = header();
		return h ? elements_of(h) : nullptr;
	}

	DVector &operator=(const DVector &p_other) {
		if (this != &p_other)
			reference(p_other);
		return *this;
	}

	DVector() {}
	DVector(const DVector &p_other) { *this = p_other; }
	~DVector() { unreference(); }
};

template <class T>
Error DVector<T>::copy_on_write() {
	if (mem.is_null())
		return OK;
	Error err = Memory::lock(mem);
	FAIL_IF_V(err, err);
	Header *shared_header = header();
	if (shared_header->refcount < 2) {
		Memory::unlock(mem);
		return OK;
	}

	int count = shared_header->size;
	MID copy = Memory::alloc_dynamic(int(block_bytes(count)), "DVector::copy_on_write()");
	if (copy.is_null()) {
		Memory::unlock(mem);
		return ERR_OUT_OF_MEMORY;
	}
	if (Memory::lock(copy) != OK) {
		Memory::free_dynamic(copy);
		Memory::unlock(mem);
		return ERR_OUT_OF_MEMORY;
	}
	Header *copy_header = static_cast<Header *>(Memory::get(copy));
	copy_header->size = count;
	copy_header->refcount = 1;
	const T *from = elements_of(shared_header);
	T *to = elements_of(copy_header);
	if constexpr (std::is_trivially_copyable<T>::value) {
		memcpy(static_cast<void *>(to), from, sizeof(T) * size_t(count));
	} else {
		for (int i = 0; i < count; i++)
			new (&to[i]) T(from[i]);
	}

	shared_header->refcount--;
	Memory::unlock(mem);
	Memory::unlock(copy);
	mem = copy;
	return OK;
}

template <class T>
Error DVector<T>::resize(int p_size) {
	FAIL_IF_V(p_size<0, ERR_INVALID_PARAMETER);
	int old = size();
	if (p_size == old)
		return OK;
	// A shared block is never resized in place.
	if (copy_on_write() != OK)
		return ERR_OUT_OF_MEMORY;

	Uint64 bytes = block_bytes(p_size);
	if (p_size > old) {
		if (old == 0) {
			if (fits_pool(bytes))
				mem = Memory::alloc_dynamic(int(bytes), "DVector::resize()");
			FAIL_IF_V(mem.is_null(), ERR_OUT_OF_MEMORY);
			Error err = Memory::lock(mem);
			if (err) {
				Memory::free_dynamic(mem); // a block without its header is not kept
				mem = MID();
			}
			FAIL_IF_V(err, err);
			Header *h = header();
			h->size = 0;
			h->refcount = 1;
			Memory::unlock(mem);
		} else if (!fits_pool(bytes) || Memory::resize_dynamic(mem, int(bytes)) != OK) {
			report_error(__FILE__, __LINE__, "Condition ' Memory::resize_dynamic(mem,sizeof(Header)+p_size*sizeof(T)) ' failed. returned: ERR_OUT_OF_MEMORY");
			return ERR_OUT_OF_MEMORY;
		}

		Error err = Memory::lock(mem);
		FAIL_IF_V(err, err);
		Header *h = header();
		if constexpr (!std::is_trivially_default_constructible<T>::value) {
			T *elements = elements_of(h);
			for (int i = old; i < p_size; i++)
				new (&elements[i]) T;
		}
		h->size = p_size;
		Memory::unlock(mem);
	} else {
		Error err = Memory::lock(mem);
		FAIL_IF_V(err, err);
		Header *h = header();
		if constexpr (!std::is_trivially_destructible<T>::value) {
			T *elements = elements_of(h);
			for (int i = p_size; i < old; i++)
				elements[i].~T();
		}
		h->size = p_size;
		Memory::unlock(mem);

		if (p_size == 0) {
			Memory::free_dynamic(mem);
			mem = MID();
		} else {
			// The cut elements are gone and size already reads p_size, whatever the pool answers.
			err = Memory::resize_dynamic(mem, int(bytes));
			FAIL_IF_V(err, err);
		}
	}
	return OK;
}

// Hold a vector's block locked for one scope: DVectorReadLock as lock()
// does, DVectorWriteLock as write_lock() does (data() then null when no
// private copy could be made), and unlock it however the scope ends. Code
// that may run script code while it holds the elements (a derived writer or
// reader, an object's serialize) needs them: a script's error unwinds
// through the holder, and a block left locked refuses every later get and
// set of the value with a report, and its freeing.
template <class T>
class DVectorReadLock {
	const DVector<T> &vector;

public:
	explicit DVectorReadLock(const DVector<T> &p_vector) :
			vector(p_vector) { vector.lock(); }
	~DVectorReadLock() { vector.unlock(); }
	const T *data() const { return vector.data(); }
	DVectorReadLock(const DVectorReadLock &) = delete;
	DVectorReadLock &operator=(const DVectorReadLock &) = delete;
};

template <class T>
class DVectorWriteLock {
	DVector<T> &vector;

public:
	explicit DVectorWriteLock(DVector<T> &p_vector) :
			vector(p_vector) { vector.write_lock(); }
	~DVectorWriteLock() { vector.unlock(); }
	T *data() { return vector.data(); }
	DVectorWriteLock(const DVectorWriteLock &) = delete;
	DVectorWriteLock &operator=(const DVectorWriteLock &) = delete;
};
