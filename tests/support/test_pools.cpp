/*
 * Wraps the malloc pools with bookkeeping: the static one logs each alloc before deciding whether
 * to refuse it, the dynamic one adjusts its byte counts around the base class calls.
 */
#include "tests/support/test_pools.h"

void DescriptionLog::push_back(const char *p_description) {
	// Drops the low three address bits: address 8200 gives 1025, and so slot 1 of 1024.
	Recent &last = recent[(uintptr_t(p_description) >> 3) % recent.size()];
	if (last.address != p_description || *last.text != p_description) {
		texts.emplace_back(p_description);
		last.address = p_description;
		// A deque's push at the end moves no element, so pointers already in entries stay valid.
		last.text = &texts.back();
	}
	entries.push_back(last.text);
}

void *FailingStaticPool::alloc(int p_bytes, const char *p_description) {
	sizes.push_back(p_bytes);
	descriptions.push_back(p_description ? p_description : "");
	// Counts from zero and includes refused calls: fail_from = 2 lets two calls through.
	int n = allocations++;
	if ((fail_from >= 0 && n >= fail_from) || (fail_above >= 0 && p_bytes > fail_above))
		return nullptr;
	return MemoryPoolStaticMalloc::alloc(p_bytes, p_description);
}

void *FailingStaticPool::realloc(void *p_block, int p_bytes) {
	if (fail_realloc)
		return nullptr;
	if (fail_above >= 0 && p_bytes > fail_above)
		return nullptr;
	return MemoryPoolStaticMalloc::realloc(p_block, p_bytes);
}

MemoryPoolDynamic_Handle MeasuringDynamicPool::alloc_mem(int p_bytes, const char *p_description) {
	if (p_bytes > largest_request)
		largest_request = p_bytes;
	MemoryPoolDynamic_Handle handle = MemoryPoolDynamicMalloc::alloc_mem(p_bytes, p_description);
	if (!handle.is_null()) {
		live_bytes += get_mem_size(handle);
		if (live_bytes > peak_bytes)
			peak_bytes = live_bytes;
	}
	return handle;
}

void MeasuringDynamicPool::free_mem(MemoryPoolDynamic_Handle p_handle) {
	// The size has to be read while the handle is still valid.
	if (is_mem_valid(p_handle))
		live_bytes -= get_mem_size(p_handle);
	MemoryPoolDynamicMalloc::free_mem(p_handle);
}

Error MeasuringDynamicPool::realloc_mem(MemoryPoolDynamic_Handle p_handle, int p_bytes) {
	if (p_bytes > largest_request)
		largest_request = p_bytes;
	// Growing a block from 100 to 160 bytes adds 60; shrinking it subtracts.
	int before = is_mem_valid(p_handle) ? get_mem_size(p_handle) : 0;
	Error err = MemoryPoolDynamicMalloc::realloc_mem(p_handle, p_bytes);
	if (err == OK) {
		live_bytes += get_mem_size(p_handle) - before;
		if (live_bytes > peak_bytes)
			peak_bytes = live_bytes;
	}
	return err;
}
