/*
 * Starts the engine's services once per process and gives the fuzz targets their failure path,
 * scratch files, leak check and input decoding. start_engine installs count_report as the error
 * sink, so a report raises the count and is compared with the prefixes stored by fail_on_report. A
 * match ends in fuzz_fail, as does a PoolBalance whose block count has moved. The pool pointer,
 * the count and the prefixes are shared by every input of the process, and nothing here resets
 * them between inputs.
 */
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "drivers/libc/memory_pool_dynamic_malloc.h"
#include "drivers/libc/memory_pool_static_malloc.h"
#include "drivers/posix/dir_access_posix.h"
#include "drivers/posix/file_access_posix.h"
#include "os/memory.h"

namespace {

MemoryPoolStaticMalloc *static_pool = nullptr;
int report_count = 0;
bool print_reports = false;
const char *fatal_prefixes[4] = {};

void count_report(const char *p_file, int p_line, const char *p_message) {
	report_count++;
	const char *message = p_message ? p_message : "";
	if (print_reports)
		fprintf(stderr, "report %s:%i - %s\n", p_file ? p_file : "", p_line, message);
	for (const char *prefix : fatal_prefixes) {
		// Compares only as many characters as the prefix has, so the rest of the message may vary.
		// Unused slots are null and skipped.
		if (prefix && strncmp(message, prefix, strlen(prefix)) == 0)
			fuzz_fail(message);
	}
}

} // namespace

void start_engine() {
	if (static_pool)
		return;
	// Never destroyed: the pools must outlive every static that frees into
	// them, as in the running program.
	static_pool = new MemoryPoolStaticMalloc;
	static_pool->set_debug_level(MemoryPoolStatic::LEVEL_NONE);
	Memory::add_dynamic_pool(new MemoryPoolDynamicMalloc);
	print_reports = getenv("QUINDLE_FUZZ_REPORTS") != nullptr;
	error_sink = count_report;
	FileAccessPosix::register_driver();
	DirAccessPosix::register_driver();
}

int get_report_count() {
	return report_count;
}

// Keeps the pointer and not a copy, so p_prefix must stay valid while reports can come, as a
// string literal does. A fifth prefix ends the process.
void fail_on_report(const char *p_prefix) {
	for (const char *&prefix : fatal_prefixes) {
		if (!prefix) {
			prefix = p_prefix;
			return;
		}
	}
	fuzz_fail("fail_on_report: too many prefixes");
}

void fuzz_fail(const char *p_what) {
	fprintf(stderr, "fuzz target: %s\n", p_what);
	fflush(stderr);
	abort();
}

/* Scratch files */

TempDir &scratch_dir() {
	static TempDir dir;
	return dir;
}

String scratch_path(const std::string &p_name) {
	return String::from_utf8((scratch_dir() / p_name).c_str());
}

String write_scratch_file(const std::string &p_name, const uint8_t *p_data, size_t p_size) {
	std::ofstream out(scratch_dir() / p_name, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char *>(p_data), std::streamsize(p_size));
	return scratch_path(p_name);
}

void clear_scratch_dir() {
	std::error_code ignored;
	for (const std::filesystem::directory_entry &entry : std::filesystem::directory_iterator(scratch_dir().get_path(), ignored))
		std::filesystem::remove_all(entry.path(), ignored);
}

/* Pool balance */

int get_static_block_count() {
	return static_pool ? static_pool->get_block_count() : 0;
}

PoolBalance::~PoolBalance() {
	int after = get_static_block_count();
	if (after != before) {
		char text[96];
		snprintf(text, sizeof(text), "the static pool holds %i blocks, %i before the input", after, before);
		fuzz_fail(text);
	}
}

/* Input */

uint8_t InputReader::get_u8() {
	return pos < size ? data[pos++] : 0;
}

uint32_t InputReader::get_u32() {
	uint32_t value = 0;
	// The first byte is the lowest: 01 02 00 00 gives 513. Bytes missing at the end count as zero.
	for (int i = 0; i < 4; i++)
		value |= uint32_t(get_u8()) << (8 * i);
	return value;
}

std::string InputReader::get_bytes(size_t p_max) {
	// pos never passes size, so the subtraction cannot wrap.
	size_t n = std::min(p_max, size - pos);
	std::string out(reinterpret_cast<const char *>(data + pos), n);
	pos += n;
	return out;
}

std::string InputReader::get_rest() {
	return get_bytes(size);
}
