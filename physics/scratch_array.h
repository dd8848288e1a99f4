// ScratchArray<T>: a growable array for the working lists of one operation
// of the physics step (the pairs a step walks, the pairs a pass prunes). It
// keeps its block between uses and only grows, by doubling, so a step that
// walks as many pairs as the last one allocates nothing. T must be a plain
// record: elements are copied bytewise and never constructed or destroyed.
#pragma once

#include <type_traits>

#include "os/memory.h"

template <class T>
class ScratchArray {
	static_assert(std::is_trivially_copyable<T>::value, "a scratch element is copied bytewise");

	T *elements = nullptr; // from the static pool; null until the first push
	int count = 0;
	int capacity = 0;

public:
	int size() const { return count; }
	T &operator[](int p_index) { return elements[p_index]; }
	const T &operator[](int p_index) const { return elements[p_index]; }
	T *begin() { return elements; }
	T *end() { return elements + count; }

	// Empties the array and keeps its block.
	void clear() { count = 0; }
	// Drops the last element; the array must not be empty.
	void pop_back() { count--; }
	// Keeps the first p_count elements; p_count is at most size().
	void truncate(int p_count) { count = p_count; }
	// Empties the array and gives its block back to the pool.
	void release() {
		if (elements)
			Memory::free_static(elements);
		elements = nullptr;
		count = 0;
		capacity = 0;
	}

	// False, with the array unchanged, when the pool cannot give a larger
	// block (reported by the pool facade).
	bool push_back(const T &p_value) {
		if (count == capacity) {
			int grown = capacity ? capacity * 2 : 64;
			FAIL_IF_V(grown > 0x7FFFFFFF / int(sizeof(T)), false);
			void *block = elements ? Memory::realloc_static(elements, grown * int(sizeof(T))) : Memory::alloc_static(grown * int(sizeof(T)), POOL_DESCRIPTION("T[]"));
			if (!block)
				return false;
			elements = static_cast<T *>(block);
			capacity = grown;
		}
		elements[count++] = p_value;
		return true;
	}

	ScratchArray() {}
	ScratchArray(const ScratchArray &) = delete;
	ScratchArray &operator=(const ScratchArray &) = delete;
	~ScratchArray() { release(); }
};
