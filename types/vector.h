// The engine's plain growable array for the private data of one owner (mesh
// surfaces, animation tracks and keys, particles, importer lists). Unlike
// DVector it is neither shared nor copy-on-write, and its storage is an
// ordinary static-pool block, always addressable, so nothing is locked.
//
// It keeps no spare capacity: every size change reallocates the block to
// exactly element_count x sizeof(T) bytes, and the pool may move it, so T
// must tolerate being moved bytewise (integers, floats, plain records,
// Variant, IRef handles all do). Class-type elements are default-constructed
// when the vector grows and destroyed when it shrinks; plain ones are left
// uninitialised when added.
//
// Invariants: element_count decides ownership: at 0 the vector owns no block
// and `elements` means nothing. A refused operation leaves the vector as it
// was, except a failed shrinking reallocation, which keeps the old block
// with element_count at the new size (the cut elements are already gone).
// Not safe for concurrent use.
#pragma once

#include <new>
#include <type_traits>

#include "os/memory.h"
#include "types/fail_value.h"

template <class T>
class Vector {
	T *elements = nullptr;
	Sint32 element_count = 0;

	// Null after reporting a bad index.
	T *write_access(int p_index) {
		T *aux = nullptr;
		FAIL_IF_V(p_index<0 || p_index>=element_count, aux);
		return &elements[p_index];
	}
	const T *read_access(int p_index) const {
		const T *aux = nullptr;
		FAIL_IF_V(p_index<0 || p_index>=element_count, aux);
		return &elements[p_index];
	}

	// Block byte counts go through 64 bits: the pools take a 32-bit count,
	// and a size that does not fit is refused as a failed allocation.
	static bool fits_pool(Uint64 p_bytes) { return p_bytes <= 0x7FFFFFFF; }

public:
	int size() const { return element_count; }
	// The elements, contiguous, for loops that check their indices against
	// size() themselves; null when the vector is empty.
	const T *ptr() const { return element_count ? elements : nullptr; }

	Error resize(int p_size);

	// True when the vector could not grow.
	bool push_back(const T &p_value) {
		T value = p_value; // p_value may be one of our elements, which resize moves
		FAIL_IF_V(resize(element_count+1), true);
		set(element_count - 1, value);
		return false;
	}

	Error insert(int p_pos, const T &p_value) {
		FAIL_INDEX_V(p_pos, size()+1, ERR_INVALID_PARAMETER);
		T value = p_value;
		// A failed growth moves nothing.
		Error err = resize(element_count + 1);
		if (err != OK)
			return err;
		for (int i = element_count - 1; i > p_pos; i--)
			elements[i] = elements[i - 1];
		elements[p_pos] = value;
		return OK;
	}

	void remove(int p_index) {
		FAIL_INDEX(p_index, element_count);
		for (int i = p_index; i < element_count - 1; i++)
			elements[i] = elements[i + 1];
		resize(element_count - 1);
	}

	void set(int p_index, const T &p_value) {
		T *element = write_access(p_index);
		if (element)
			*element = p_value;
	}

	// A bad index reports and gives a default-constructed T.
	T get(int p_index) const {
		const T *element = read_access(p_index);
		return element ? *element : T();
	}

	// A bad index reports and yields the type's fail value (see fail_value.h).
	T &operator[](int p_index) {
		T *element = write_access(p_index);
		return element ? *element : fail_value<T>();
	}
	const T &operator[](int p_index) const {
		const T *element = read_access(p_index);
		return element ? *element : fail_value<T>();
	}

	Vector &operator=(const Vector &p_other) {
		if (this == &p_other)
			return *this;
		if (resize(p_other.size()) != OK)
			return *this;
		for (int i = 0; i < p_other.size(); i++)
			set(i, p_other.elements[i]);
		return *this;
	}

	Vector() {}
	Vector(const Vector &p_other) { *this = p_other; }
	~Vector() { resize(0); }
};

template <class T>
Error Vector<T>::resize(int p_size) {
	FAIL_IF_V(p_size<0, ERR_INVALID_PARAMETER);
	Uint64 bytes = Uint64(p_size) * sizeof(T);

	if (p_size > element_count) {
		if (element_count == 0) {
			void *ptr = fits_pool(bytes) ? Memory::alloc_static(int(bytes), "") : nullptr;
			FAIL_IF_V(!ptr, ERR_OUT_OF_MEMORY);
			elements = static_cast<T *>(ptr);
		} else {
			void *ptrnew = fits_pool(bytes) ? Memory::realloc_static(elements, int(bytes)) : nullptr;
			FAIL_IF_V(!ptrnew, ERR_OUT_OF_MEMORY);
			elements = static_cast<T *>(ptrnew);
		}
		if constexpr (!std::is_trivially_default_constructible<T>::value) {
			for (int i = element_count; i < p_size; i++)
				new (&elements[i]) T;
		}
	} else if (p_size < element_count) {
		if constexpr (!std::is_trivially_destructible<T>::value) {
			for (int i = p_size; i < element_count; i++)
				elements[i].~T();
		}
		// The cut elements are gone: whatever the pool answers below, they
		// are no longer counted.
		element_count = p_size;
		if (p_size <= 0) {
			Memory::free_static(elements);
		} else {
			void *ptrnew = Memory::realloc_static(elements, int(bytes));
			FAIL_IF_V(!ptrnew, ERR_OUT_OF_MEMORY);
			elements = static_cast<T *>(ptrnew);
		}
	}

	element_count = p_size;
	return OK;
}
