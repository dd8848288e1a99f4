// Support shared by the fuzz targets of this folder.
//
// A target is one libFuzzer entry point (LLVMFuzzerTestOneInput) over one
// reader of outside bytes. Built with -DFUZZ=ON (clang) it is a libFuzzer
// program; otherwise it is linked with replay_main.cpp into a plain program
// that runs every saved input of its corpus and regressions folders once, as
// an ordinary test of the suite.
//
// Every target starts the engine the way start-up does, once per process, in
// LLVMFuzzerInitialize (start_engine); an input then runs against that one
// engine, so whatever an input leaves behind shows in the next ones. The
// checks a target makes beyond "no crash" end the process through
// fuzz_fail, which libFuzzer and the replay both take as a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/temp_dir.h"
#include "types/string/rstring.h"

// Pools (static driver and dynamic pool 0), the POSIX file and directory
// drivers and a quiet error sink. Reports are counted, and printed to stderr
// only when the environment sets QUINDLE_FUZZ_REPORTS (to see why an input
// was refused). Calling it again does nothing.
void start_engine();

// Reports made since start_engine.
int get_report_count();
// From now on a report whose message begins with p_prefix fails the input:
// for the reports that only a fault makes ("*CRITICAL*" objects left
// alive, say). At most a few prefixes.
void fail_on_report(const char *p_prefix);

// Ends the process with a message: the input broke a promise of the reader.
[[noreturn]] void fuzz_fail(const char *p_what);

#define FUZZ_CHECK(m_cond)                                 \
	do {                                                   \
		if (!(m_cond))                                     \
			fuzz_fail("check failed: " #m_cond);           \
	} while (0)

// The process's own temporary folder (removed at exit): the readers that
// only take a path read their input from a file written there.
TempDir &scratch_dir();
// p_name below the scratch folder, as an engine path.
String scratch_path(const std::string &p_name);
// Writes the bytes to p_name below the scratch folder and returns its
// engine path.
String write_scratch_file(const std::string &p_name, const uint8_t *p_data, size_t p_size);
// Removes everything below the scratch folder.
void clear_scratch_dir();

// Static pool blocks alive right now: a reader that cleans up after itself
// leaves the count as it found it (the pools hold their blocks in a list, so
// a lost one is invisible to LeakSanitizer).
int get_static_block_count();

// Fails the input when the static pool holds another number of blocks at
// the end of the scope than at its start.
class PoolBalance {
	int before;

public:
	PoolBalance() :
			before(get_static_block_count()) {}
	~PoolBalance();
};

// Reads the input front to back, for targets that build their own values
// from it: a read past the end yields zeros.
class InputReader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;

public:
	InputReader(const uint8_t *p_data, size_t p_size) :
			data(p_data), size(p_size) {}
	bool is_done() const { return pos >= size; }
	size_t get_left() const { return size - pos; }
	uint8_t get_u8();
	uint32_t get_u32();
	// Up to p_max bytes, fewer at the end.
	std::string get_bytes(size_t p_max);
	// The rest.
	std::string get_rest();
};
