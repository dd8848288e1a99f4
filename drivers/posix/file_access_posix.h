// FileAccess over a C stdio stream, opened in binary mode. Engine path
// prefixes are resolved on open. Only regular files are opened: anything
// else that exists at the path is refused. Buffers move in one stdio call.
#pragma once

#include <cstdio>

#include "os/file_access.h"

class FileAccessPosix : public FileAccess {
	FILE *f = nullptr; // null when closed
	int mode = 0;
	Error last_error = OK; // OK after a successful open or seek
	// A write that failed since open, kept through seeks: stdio may only find
	// out when it flushes (in a seek or in close). close turns it into
	// ERR_FILE_CANT_WRITE, so a writer can tell a cut-short file after close.
	bool write_failed = false;
	// stdio needs a positioning call between a read and a write on an update
	// stream; this remembers which one came last.
	enum LastOp { OP_NONE, OP_READ, OP_WRITE } last_op = OP_NONE;
	void switch_to(LastOp p_op);
	void note_flush_error();

	// Records ERR_FILE_EOF when the stream stands at its end.
	void check_eof();
	// After a read that came up short: ERR_FILE_EOF at the end, else
	// ERR_FILE_CANT_READ.
	void note_short_read();

public:
	static FileAccess *create_func();
	static void register_driver();

	Error open(String p_path, int p_mode) override;
	// After close, get_error is ERR_FILE_CANT_WRITE when any byte written
	// since open did not reach the file.
	void close() override;
	bool is_open() const override;
	void seek(unsigned int p_pos) override;
	void seek_end(int p_pos) override;
	unsigned int get_pos() override;
	unsigned int get_len() override;
	bool eof_reached() const override;
	Uint8 get_8() override;
	// One block read, with the results of p_length calls of get_8: the bytes
	// up to the end of the file, zeros past it (and ERR_FILE_EOF then).
	void get_buffer(Uint8 *p_dst, int p_length) override;
	// ERR_FILE_EOF after a read past the end, ERR_FILE_CANT_READ after a
	// read the system refused, ERR_FILE_CANT_WRITE after a failed write.
	Error get_error() const override;
	void store_8(Uint8 p_byte) override;
	// One block write, with the results of p_length calls of store_8.
	void store_buffer(const Uint8 *p_src, int p_length) override;
	// fflush and fsync. A failure counts as a write that failed: close
	// then answers ERR_FILE_CANT_WRITE too.
	Error sync() override;
	// True only for a regular file that can be opened for reading; the path
	// is not translated.
	bool file_exists(String p_path) override;

	~FileAccessPosix() override;
};
