/*
 * Moves bytes between the engine and a regular file through one stdio stream, held from a
 * successful open until close. Reads and writes first pass through switch_to, which repositions
 * the stream when the direction changes. Failures are kept in two places: last_error holds the
 * latest one recorded and outlives close, while write_failed stays set through later seeks and
 * reads until close reports it.
 */
#include "drivers/posix/file_access_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "os/memory.h"
#include "os/path_translator.h"

FileAccess *FileAccessPosix::create_func() {
	return pool_new(FileAccessPosix);
}

void FileAccessPosix::register_driver() {
	FileAccess::create_func = create_func;
}

FileAccessPosix::~FileAccessPosix() {
	close();
}

void FileAccessPosix::check_eof() {
	if (f && feof(f))
		last_error = ERR_FILE_EOF;
}

void FileAccessPosix::note_short_read() {
	if (feof(f))
		last_error = ERR_FILE_EOF;
	else if (ferror(f))
		last_error = ERR_FILE_CANT_READ;
}

// A seek flushes buffered writes; one that could not be written leaves the
// stream's error indicator set.
void FileAccessPosix::note_flush_error() {
	if (mode != READ && ferror(f))
		write_failed = true;
}

void FileAccessPosix::switch_to(LastOp p_op) {
	// Seeking by zero satisfies stdio without moving: after 4 bytes read from the start, store_8
	// writes at offset 4.
	if (last_op != OP_NONE && last_op != p_op)
		fseek(f, 0, SEEK_CUR);
	last_op = p_op;
}

Error FileAccessPosix::open(String p_path, int p_mode) {
	// A second open is refused before anything changes, so the stream already held stays usable.
	FAIL_IF_V(f, ERR_ALREADY_IN_USE);
	String::Shared path = translate_os_path(p_path).utf8();

	struct stat st;
	bool exists = stat(path.get_data(), &st) == 0;
	const char *how;
	switch (p_mode) {
		case READ:
			how = "rb";
			break;
		case WRITE:
			how = "wb";
			break;
		case READ_WRITE:
			// An existing file keeps its bytes; a missing one is created.
			how = exists ? "rb+" : "wb+";
			break;
		default:
			return ERR_INVALID_PARAMETER;
	}
	// fopen would happily open a directory here.
	if (exists && !S_ISREG(st.st_mode)) {
		last_error = ERR_FILE_CANT_OPEN;
		return ERR_FILE_CANT_OPEN;
	}
	f = fopen(path.get_data(), how);
	if (!f) {
		last_error = ERR_FILE_CANT_OPEN;
		return ERR_FILE_CANT_OPEN;
	}
	mode = p_mode;
	last_op = OP_NONE;
	write_failed = false;
	last_error = OK;
	return OK;
}

void FileAccessPosix::close() {
	if (!f)
		return;
	// fclose flushes what is still buffered, so a full disk may first show here. It stands first
	// in the condition so that the stream is released even when write_failed is already set.
	if (fclose(f) != 0 || write_failed)
		last_error = ERR_FILE_CANT_WRITE;
	f = nullptr;
	write_failed = false;
}

Error FileAccessPosix::sync() {
	if (!f || mode == READ)
		return OK;
	// The order matters: fsync sees only what fflush has already handed to the system.
	if (fflush(f) != 0 || fsync(fileno(f)) != 0) {
		write_failed = true;
		last_error = ERR_FILE_CANT_WRITE;
		return ERR_FILE_CANT_WRITE;
	}
	return OK;
}

bool FileAccessPosix::is_open() const {
	return f != nullptr;
}

void FileAccessPosix::seek(unsigned int p_pos) {
	FAIL_IF(!f);
	last_error = OK;
	// The seek below is itself a positioning call, so either a read or a write may follow
	// directly.
	last_op = OP_NONE;
	if (fseek(f, long(p_pos), SEEK_SET) != 0)
		check_eof();
	note_flush_error();
}

void FileAccessPosix::seek_end(int p_pos) {
	FAIL_IF(!f);
	last_op = OP_NONE;
	if (fseek(f, long(p_pos), SEEK_END) != 0)
		check_eof();
	note_flush_error();
}

unsigned int FileAccessPosix::get_pos() {
	if (!f) {
		REPORT("Condition ' !f ' failed.");
		return 0;
	}
	long pos = ftell(f);
	// ftell gives -1 on failure, which would become a huge position if cast to unsigned.
	if (pos <= 0) {
		check_eof();
		return 0;
	}
	return (unsigned int)pos;
}

unsigned int FileAccessPosix::get_len() {
	FAIL_IF_V(!f, 0);
	// Measured by going to the end and back, so the caller's position is kept and buffered writes
	// are counted.
	long pos = ftell(f);
	fseek(f, 0, SEEK_END);
	long size = ftell(f);
	fseek(f, pos, SEEK_SET);
	return size < 0 ? 0 : (unsigned int)size;
}

bool FileAccessPosix::eof_reached() const {
	return last_error == ERR_FILE_EOF;
}

Uint8 FileAccessPosix::get_8() {
	FAIL_IF_V(!f, 0);
	switch_to(OP_READ);
	Uint8 byte = 0;
	if (fread(&byte, 1, 1, f) != 1) {
		note_short_read();
		return 0;
	}
	return byte;
}

void FileAccessPosix::get_buffer(Uint8 *p_dst, int p_length) {
	if (p_length <= 0)
		return;
	// With 10 bytes asked and 4 left, got becomes 4 and the last 6 are zeroed; on a closed file it
	// stays 0 and the whole buffer is cleared.
	size_t got = 0;
	if (f) {
		switch_to(OP_READ);
		got = fread(p_dst, 1, size_t(p_length), f);
		if (got < size_t(p_length))
			note_short_read();
	}
	// What get_8 gives past the end (or on a closed file): zeros.
	memset(p_dst + got, 0, size_t(p_length) - got);
	// Checked last, so the buffer is filled even when the call is reported as an error.
	FAIL_IF(!f);
}

Error FileAccessPosix::get_error() const {
	return last_error;
}

void FileAccessPosix::store_8(Uint8 p_byte) {
	FAIL_IF(!f);
	switch_to(OP_WRITE);
	if (fwrite(&p_byte, 1, 1, f) != 1) {
		last_error = ERR_FILE_CANT_WRITE;
		write_failed = true;
	}
}

void FileAccessPosix::store_buffer(const Uint8 *p_src, int p_length) {
	if (p_length <= 0)
		return;
	FAIL_IF(!f);
	switch_to(OP_WRITE);
	if (fwrite(p_src, 1, size_t(p_length), f) != size_t(p_length)) {
		last_error = ERR_FILE_CANT_WRITE;
		write_failed = true;
	}
}

bool FileAccessPosix::file_exists(String p_path) {
	String::Shared path = p_path.utf8();
	struct stat st;
	if (stat(path.get_data(), &st) != 0 || !S_ISREG(st.st_mode))
		return false;
	// stat needs no read permission on the file itself, so only opening it shows that it can be
	// read.
	FILE *probe = fopen(path.get_data(), "rb");
	if (!probe)
		return false;
	fclose(probe);
	return true;
}
