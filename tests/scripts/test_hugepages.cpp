// scripts/hugepages.c, preloaded into this program (the test's LD_PRELOAD)
// as scripts/test preloads it into gcc: which mappings it gives huge pages,
// which files it copies into anonymous memory, and that a process sees the
// same bytes and the same sharing as without it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

const size_t MB = size_t(1) << 20;

// What /proc/self/smaps says of the mapping that holds p_address (the kernel
// may have joined it to a neighbour of the same kind).
struct MappingFacts {
	bool found = false;
	std::string path; // empty for anonymous memory
	bool huge_page_advice = false; // "hg": madvise(MADV_HUGEPAGE)
};

MappingFacts facts_of(const void *p_address) {
	MappingFacts facts;
	std::ifstream smaps("/proc/self/smaps");
	std::string line;
	bool in_mapping = false;
	while (std::getline(smaps, line)) {
		unsigned long start = 0, end = 0;
		char dash = 0;
		std::istringstream fields(line);
		if (fields >> std::hex >> start >> dash >> end && dash == '-') {
			uintptr_t address = reinterpret_cast<uintptr_t>(p_address);
			in_mapping = start <= address && address < end;
			if (in_mapping) {
				facts.found = true;
				std::string permissions, offset, device, inode;
				fields >> permissions >> offset >> device >> inode;
				std::getline(fields >> std::ws, facts.path);
			}
			continue;
		}
		if (in_mapping && line.rfind("VmFlags:", 0) == 0) {
			facts.huge_page_advice = (line + " ").find(" hg ") != std::string::npos;
		}
	}
	return facts;
}

// A kernel without transparent huge pages refuses the advice (and the copy
// goes ahead without it).
bool kernel_has_huge_pages() {
	return access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) == 0;
}

// p_size bytes that differ from page to page and within a page.
std::string pattern(size_t p_size) {
	std::string bytes(p_size, '\0');
	for (size_t i = 0; i < p_size; i++) {
		bytes[i] = char((i * 7 + i / 4096) & 0xff);
	}
	return bytes;
}

class HugePagesPreload : public ::testing::Test {
protected:
	TempDir dir;
	std::string file_bytes;
	int fd = -1;

	void open_file(size_t p_size, int p_mode) {
		file_bytes = pattern(p_size);
		dir.write_file("mapped", file_bytes);
		fd = open((dir / "mapped").c_str(), p_mode);
		ASSERT_GE(fd, 0);
	}
	void TearDown() override {
		if (fd >= 0) {
			close(fd);
		}
	}
};

TEST(HugePagesPreloadCheck, TheTestRunsWithThePreload) {
	const char *preload = getenv("LD_PRELOAD");
	ASSERT_NE(preload, nullptr);
	EXPECT_NE(std::string(preload).find("hugepages_preload"), std::string::npos) << preload;
}

struct FileCase {
	const char *name;
	size_t file_size;
	size_t length;
	off_t offset;
	int protection;
	int flags;
	bool copied; // anonymous memory with huge pages, not the file
};

TEST_F(HugePagesPreload, APrivateWritableMappingOfAFileIsACopyOfItWithHugePages) {
	const FileCase cases[] = {
		{ "private, writable, 4 MB", 4 * MB, 4 * MB, 0, PROT_READ | PROT_WRITE, MAP_PRIVATE, true },
		{ "private, writable, from an offset", 5 * MB, 3 * MB, 2 * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE, true },
		{ "private, writable, past the file's end", 3 * MB, 4 * MB, 0, PROT_READ | PROT_WRITE, MAP_PRIVATE, false },
		{ "private, writable, below 2 MB", MB, MB, 0, PROT_READ | PROT_WRITE, MAP_PRIVATE, false },
		{ "private, read-only", 4 * MB, 4 * MB, 0, PROT_READ, MAP_PRIVATE, false },
		{ "shared, writable", 4 * MB, 4 * MB, 0, PROT_READ | PROT_WRITE, MAP_SHARED, false },
	};
	for (const FileCase &c : cases) {
		SCOPED_TRACE(c.name);
		open_file(c.file_size, (c.flags & MAP_SHARED) ? O_RDWR : O_RDONLY);
		char *mapped = static_cast<char *>(mmap(nullptr, c.length, c.protection, c.flags, fd, c.offset));
		ASSERT_NE(mapped, MAP_FAILED);

		MappingFacts facts = facts_of(mapped);
		ASSERT_TRUE(facts.found);
		EXPECT_EQ(facts.path.empty(), c.copied) << facts.path;
		EXPECT_EQ(facts.huge_page_advice, c.copied && kernel_has_huge_pages());

		// The bytes of the file, wherever the mapping reaches it (past its
		// end, a file mapping has nothing to read).
		size_t readable = std::min(c.length, c.file_size - size_t(c.offset));
		EXPECT_EQ(std::string(mapped, readable), file_bytes.substr(size_t(c.offset), readable));

		if (c.protection & PROT_WRITE) {
			// A private mapping's writes stay in the process, a shared one's
			// reach the file.
			mapped[0] = char(~mapped[0]);
			mapped[readable - 1] = char(~mapped[readable - 1]);
			ASSERT_EQ(msync(mapped, c.length, MS_SYNC), 0);
			std::string now = dir.read_file("mapped");
			if (c.flags & MAP_SHARED) {
				EXPECT_EQ(now[size_t(c.offset)], mapped[0]);
			} else {
				EXPECT_EQ(now, file_bytes);
			}
		}
		ASSERT_EQ(munmap(mapped, c.length), 0);
		close(fd);
		fd = -1;
	}
}

TEST_F(HugePagesPreload, ADeviceIsMappedAsAsked) {
	// Mapping /dev/zero privately is an old way to ask for zeroed memory:
	// not a regular file, so it is never read into a copy.
	fd = open("/dev/zero", O_RDONLY);
	ASSERT_GE(fd, 0);
	char *mapped = static_cast<char *>(mmap(nullptr, 4 * MB, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
	ASSERT_NE(mapped, MAP_FAILED);
	EXPECT_EQ(facts_of(mapped).path.rfind("/dev/zero", 0), 0u) << facts_of(mapped).path;
	EXPECT_EQ(mapped[4 * MB - 1], 0);
	munmap(mapped, 4 * MB);
}

TEST(HugePagesPreloadAnonymous, AnonymousMemoryOf2MBOrMoreGetsHugePages) {
	const struct {
		size_t length;
		bool advice;
	} cases[] = { { 2 * MB, true }, { 8 * MB, true }, { 2 * MB - 4096, false } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.length);
		void *mapped = mmap(nullptr, c.length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		ASSERT_NE(mapped, MAP_FAILED);
		EXPECT_EQ(facts_of(mapped).huge_page_advice, c.advice && kernel_has_huge_pages());
		munmap(mapped, c.length);
	}
}

} // namespace
