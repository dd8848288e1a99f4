// Test support: a FileAccess over bytes in memory whose positions and length
// read as those of a file of 4 GiB and more do: true values modulo 2^32. The
// numbers are shifted so that they wrap WRAP_AFTER bytes into the data, as
// if the file were 2^32 - WRAP_AFTER bytes longer: get_len then answers
// WRAP_AFTER less than there is. A reader has to read to the end to get
// every byte. Opened for writing, it keeps what it is given in `written`.
// Header-only; install it with FileAccess::create_func = WrappingFile::create.
#pragma once

#include <string>

#include "os/file_access.h"
#include "os/memory.h"

class WrappingFile : public FileAccess {
	size_t pos = 0;
	bool open_now = false;
	bool past_end = false;
	bool writing = false;

	static unsigned int shown(size_t p_true) { return unsigned(p_true + SHIFT); }

public:
	enum : Uint32 { WRAP_AFTER = 100, SHIFT = 0xFFFFFFFFu - WRAP_AFTER + 1 };

	static std::string &source() { // what opening for reading gives
		static std::string bytes;
		return bytes;
	}
	static std::string &written() { // what was written since the last open for writing
		static std::string bytes;
		return bytes;
	}
	static FileAccess *create() { return pool_new(WrappingFile); }

	Error open(String p_path, int p_mode) override {
		writing = p_mode != READ;
		if (writing)
			written().clear();
		pos = 0;
		past_end = false;
		open_now = true;
		return OK;
	}
	void close() override { open_now = false; }
	bool is_open() const override { return open_now; }
	void seek(unsigned int p_pos) override {
		pos = size_t(p_pos - SHIFT);
		past_end = false;
	}
	void seek_end(int p_pos) override { pos = source().size() + size_t(p_pos); }
	unsigned int get_pos() override { return shown(pos); }
	unsigned int get_len() override { return shown(writing ? written().size() : source().size()); }
	bool eof_reached() const override { return past_end; }
	Uint8 get_8() override {
		if (pos >= source().size()) {
			past_end = true;
			return 0;
		}
		return Uint8(source()[pos++]);
	}
	Error get_error() const override { return past_end ? ERR_FILE_EOF : OK; }
	void store_8(Uint8 p_byte) override { written() += char(p_byte); }
	bool file_exists(String p_path) override { return true; }
};
