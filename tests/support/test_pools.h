// Pool drivers for tests: a static pool that refuses allocations on demand
// and remembers every one asked of it, and a dynamic pool that measures its
// use. They see every allocation a test makes, so they are compiled at the
// libraries' optimisation (tests/CMakeLists.txt): unoptimised, they took a
// good part of the script tests' time under the sanitizers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "drivers/libc/memory_pool_dynamic_malloc.h"
#include "drivers/libc/memory_pool_static_malloc.h"

// The descriptions of a pool's allocations, in the order they were asked,
// read as strings. A text is copied once however often it comes: a script
// state alone asks for tens of thousands of blocks under a few hundred
// descriptions, and a copy for each made such a state several times slower
// to set up under the sanitizers. The copy last made for an address is found
// in a small table indexed by the address, then compared with the text, so
// a buffer that held another text before is copied anew (as is a text whose
// entry another address took).
class DescriptionLog {
public:
	class const_iterator {
	public:
		using iterator_category = std::forward_iterator_tag;
		using value_type = std::string;
		using difference_type = std::ptrdiff_t;
		using pointer = const std::string *;
		using reference = const std::string &;

		explicit const_iterator(std::vector<const std::string *>::const_iterator p_at) :
				at(p_at) {}
		const std::string &operator*() const { return **at; }
		const std::string *operator->() const { return *at; }
		const_iterator &operator++() {
			++at;
			return *this;
		}
		bool operator==(const const_iterator &p_other) const { return at == p_other.at; }
		bool operator!=(const const_iterator &p_other) const { return at != p_other.at; }

	private:
		std::vector<const std::string *>::const_iterator at;
	};

	void push_back(const char *p_description);
	size_t size() const { return entries.size(); }
	bool empty() const { return entries.empty(); }
	const std::string &operator[](size_t p_index) const { return *entries[p_index]; }
	const std::string &back() const { return *entries.back(); }
	// Forgets the entries; the copied texts stay for the ones to come.
	void clear() { entries.clear(); }
	const_iterator begin() const { return const_iterator(entries.begin()); }
	const_iterator end() const { return const_iterator(entries.end()); }

private:
	struct Recent {
		const char *address = nullptr;
		const std::string *text = nullptr;
	};

	std::vector<const std::string *> entries;
	std::deque<std::string> texts; // the copies, at lasting addresses
	std::array<Recent, 1024> recent; // the last copy made for an address, by its bits
};

// A static pool that refuses allocations on demand: every one from the Nth on
// (fail_from), every one larger than fail_above bytes, or every reallocation
// (fail_realloc). It remembers the size and description of every allocation
// asked of it, refused ones included.
class FailingStaticPool : public MemoryPoolStaticMalloc {
public:
	int allocations = 0; // calls of alloc so far
	int fail_from = -1; // -1: never
	int fail_above = -1; // -1: no size limit
	bool fail_realloc = false;
	std::vector<int> sizes;
	DescriptionLog descriptions;

	void *alloc(int p_bytes, const char *p_description) override;
	void *realloc(void *p_block, int p_bytes) override;
};

// A dynamic pool that keeps statistics a test can start afresh: the largest
// block asked of it (refused ones included) and the peak of the bytes its
// live blocks held, since the last reset_measures().
class MeasuringDynamicPool : public MemoryPoolDynamicMalloc {
public:
	int largest_request = 0;
	int live_bytes = 0;
	int peak_bytes = 0;

	void reset_measures() {
		largest_request = 0;
		peak_bytes = live_bytes;
	}

	MemoryPoolDynamic_Handle alloc_mem(int p_bytes, const char *p_description) override;
	void free_mem(MemoryPoolDynamic_Handle p_handle) override;
	Error realloc_mem(MemoryPoolDynamic_Handle p_handle, int p_bytes) override;
};
