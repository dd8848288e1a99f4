// One open file, read and written a byte at a time, with a byte-order switch.
// Every loader, database file, settings file and script goes through it.
// Drivers may move buffers in blocks, with the results of the byte loops.
// Made through its creator hook; closed when new; reusable after close.
//
// Multi-byte values are little-endian unless set_endian_swap(true) (then
// big-endian). The multi-byte and buffer operations are built here on
// get_8/store_8; drivers implement the rest. Drivers resolve engine path
// prefixes (translate_os_path) in open, never in file_exists.
#pragma once

#include "types/busy_count.h"
#include "types/gone_notice.h"
#include "types/string/rstring.h"
#include "types/typedefs.h"

class FileAccess {
	bool endian_swap = false;
	// The readers, writers and settings files that use the file without
	// owning it: a script may free the file while they live. The list ends
	// last in the destruction, after the driver has closed the file.
	GoneWatchList gone_watches;
	// The engine's own calls of this file that call its overridable methods
	// again once one returned (get_16 over get_8, and the like), and the
	// loads it was given to.
	BusyCount busy;

	// Marks the file busy for the scope of one such call (see
	// BusyCount::Scope: the first local, touched by nothing after it).
	struct BusyScope : BusyCount::Scope {
		explicit BusyScope(FileAccess *p_file) :
				BusyCount::Scope(p_file->busy) {}
	};

	friend class FileAccessHolder;

public:
	enum {
		READ = 1,
		WRITE = 2, // creates or empties
		READ_WRITE = 3, // keeps an existing file's bytes, creates a missing one
	};

	typedef FileAccess *(*CreateFunc)();
	static CreateFunc create_func;

	// A new, closed FileAccess from the static pool (the caller frees it with
	// pool_delete), or null with a report when no driver is installed.
	static FileAccess *create();

	GoneWatchList &get_gone_watches() { return gone_watches; }

	// A script's file whose get_8 or store_8 (or get_16, and so on) is
	// written in Lua may delete the file from inside it, while the engine's
	// wider read or write that called it goes on with the file; the script
	// bindings refuse the delete while this says so.
	bool is_busy() const { return busy.is_busy(); }
	// An owner that lets go of a busy file (Lua's collector) hands over how
	// to free it: p_release(p_object), once the outermost busy call ended.
	void set_idle_release(void *p_object, void (*p_release)(void *)) { busy.set_idle_release(p_object, p_release); }

	void set_endian_swap(bool p_swap) { endian_swap = p_swap; }
	bool get_endian_swap() const { return endian_swap; }

	virtual Error open(String p_path, int p_mode) = 0;
	virtual void close() = 0;
	virtual bool is_open() const = 0;
	virtual void seek(unsigned int p_pos) = 0;
	virtual void seek_end(int p_pos) = 0;
	virtual unsigned int get_pos() = 0;
	virtual unsigned int get_len() = 0;
	// True once a read has tried to go past the end (not merely reached it);
	// a later seek clears it.
	virtual bool eof_reached() const = 0;
	virtual Uint8 get_8() = 0;
	virtual Uint16 get_16();
	virtual Uint32 get_32();
	virtual Uint64 get_64();
	virtual void get_buffer(Uint8 *p_dst, int p_length);
	// get_buffer that also answers how many of the bytes came from the file:
	// all p_length until the end of the file or a failed read (get_error then
	// tells which). Counted from get_pos modulo 2^32, so it stays right in
	// files of 4 GiB and more, whose length get_len cannot give.
	int get_buffer_counted(Uint8 *p_dst, int p_length);
	// The Error of the last operation.
	virtual Error get_error() const = 0;
	virtual void store_8(Uint8 p_byte) = 0;
	virtual void store_16(Uint16 p_value);
	virtual void store_32(Uint32 p_value);
	virtual void store_64(Uint64 p_value);
	virtual void store_buffer(const Uint8 *p_src, int p_length);
	// Forces what was written so far onto the disk, past every buffer on
	// the way (ours and the system's), so a crash after it cannot take
	// those bytes back. ERR_FILE_CANT_WRITE when they could not all be
	// forced there. A driver that keeps no disk has nothing to force.
	virtual Error sync() { return OK; }
	virtual bool file_exists(String p_path) = 0;

	virtual ~FileAccess() {}
};

// A FileAccess for the length of one call: the caller's when one is given
// (it stays the caller's, open or not), otherwise one made with create()
// that is closed and freed when the holder goes, on every way out. get() is
// null when there is neither: create() has reported. A given file may be a
// script's, whose methods the call runs one after another: it is busy (see
// FileAccess::is_busy) until the holder goes, which may then free it.
class FileAccessHolder {
	FileAccess *own;
	FileAccess *file;

public:
	explicit FileAccessHolder(FileAccess *p_given = nullptr);
	~FileAccessHolder();
	FileAccess *get() const { return file; }

	FileAccessHolder(const FileAccessHolder &) = delete;
	FileAccessHolder &operator=(const FileAccessHolder &) = delete;
};
