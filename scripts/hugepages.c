/*
 * Preloaded into gcc while scripts/test builds gcc's trees (LD_PRELOAD):
 * asks the kernel for transparent huge pages on every private anonymous
 * mapping of 2 MB or more a process makes, and gives a private writable
 * mapping of 2 MB or more of a file the same pages, as a copy of the file.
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
 * gcc maps a precompiled header (GoogleTest's, 70 MB, which every test unit
 * and test header's check reads) privately and writable, and reads most of
 * it: a file's pages come 4 KB at a time, one fault each, which cost a test
 * header's check twice its time. Such a mapping is made here as anonymous
 * memory at the same place, with huge pages, and the file is read into it:
 * a private mapping's contents are the file's either way, and no change is
 * ever written back to the file. Should the read fall short (a mapping past
 * the file's end, an error), the file is mapped as asked.
 *
 * The mappings are otherwise unchanged: the request for huge pages is
 * advice, which the kernel may ignore, and a process sees the same memory
 * either way.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#define HUGE_PAGE_SIZE ((size_t)2 << 20)

typedef void *(*mmap_function)(void *, size_t, int, int, int, off_t);

/* p_length bytes of the regular file p_fd from p_offset, read into anonymous
 * memory of huge pages mapped as the file would be; MAP_FAILED when that
 * cannot be done. Never asked for a fixed place, so a failure leaves no hole
 * where another mapping was. */
static void *copy_of_file(mmap_function p_system_mmap, void *p_address, size_t p_length, int p_protection, int p_flags,
		int p_fd, off_t p_offset) {
	struct stat file;
	if (fstat(p_fd, &file) != 0 || !S_ISREG(file.st_mode)) {
		return MAP_FAILED;
	}
	void *copy = p_system_mmap(p_address, p_length, p_protection, p_flags | MAP_ANONYMOUS, -1, 0);
	if (copy == MAP_FAILED) {
		return MAP_FAILED;
	}
	madvise(copy, p_length, MADV_HUGEPAGE);
	size_t done = 0;
	while (done < p_length) {
		ssize_t got = pread(p_fd, (char *)copy + done, p_length - done, p_offset + (off_t)done);
		if (got < 0 && errno == EINTR) {
			continue;
		}
		if (got <= 0) {
			munmap(copy, p_length);
			return MAP_FAILED;
		}
		done += (size_t)got;
	}
	return copy;
}

void *mmap(void *p_address, size_t p_length, int p_protection, int p_flags, int p_fd, off_t p_offset) {
	static mmap_function system_mmap;
	if (!system_mmap) {
		system_mmap = (mmap_function)dlsym(RTLD_NEXT, "mmap");
	}
	int private_mapping = (p_flags & MAP_TYPE) == MAP_PRIVATE;
	if (p_length >= HUGE_PAGE_SIZE && private_mapping && !(p_flags & (MAP_ANONYMOUS | MAP_FIXED)) && (p_protection & PROT_WRITE)) {
		int saved_errno = errno;
		void *copy = copy_of_file(system_mmap, p_address, p_length, p_protection, p_flags, p_fd, p_offset);
		if (copy != MAP_FAILED) {
			return copy;
		}
		errno = saved_errno;
	}
	void *mapped = system_mmap(p_address, p_length, p_protection, p_flags, p_fd, p_offset);
	if (mapped != MAP_FAILED && p_length >= HUGE_PAGE_SIZE && (p_flags & MAP_ANONYMOUS) && private_mapping) {
		madvise(mapped, p_length, MADV_HUGEPAGE);
	}
	return mapped;
}
