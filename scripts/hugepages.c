/*
 * Preloaded into gcc while scripts/test builds the plain tree (LD_PRELOAD):
 * asks the kernel for transparent huge pages on every private anonymous
 * mapping of 2 MB or more a process makes.
 *
 * gcc keeps its own heap, taken from the kernel with mmap 2 MB at a time,
 * and touches every page of it: a test unit faults in a few hundred MB, and
 * on a virtual machine each 4 KB fault costs tens of microseconds. Where
 * the kernel gives huge pages only on request (transparent_hugepage set to
 * "madvise", Debian's default) gcc never asks, and its faults and the
 * address translations of small pages make the plain tree's build about a
 * fifth slower. glibc's own allocator asks when told to
 * (GLIBC_TUNABLES=glibc.malloc.hugetlb=1, which scripts/test sets), so
 * clang and the linkers need no help; gcc's heap is not malloc's.
 *
 * The mapping itself is unchanged: the request is advice, which the kernel
 * may ignore, and a process sees the same memory either way.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/types.h>

#define HUGE_PAGE_SIZE ((size_t)2 << 20)

void *mmap(void *p_address, size_t p_length, int p_protection, int p_flags, int p_fd, off_t p_offset) {
	static void *(*system_mmap)(void *, size_t, int, int, int, off_t);
	if (!system_mmap) {
		system_mmap = (void *(*)(void *, size_t, int, int, int, off_t))dlsym(RTLD_NEXT, "mmap");
	}
	void *mapped = system_mmap(p_address, p_length, p_protection, p_flags, p_fd, p_offset);
	if (mapped != MAP_FAILED && p_length >= HUGE_PAGE_SIZE && (p_flags & MAP_ANONYMOUS) && (p_flags & MAP_PRIVATE)) {
		madvise(mapped, p_length, MADV_HUGEPAGE);
	}
	return mapped;
}
