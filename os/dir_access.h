// A directory cursor with a current directory of its own: listing,
// creating, renaming and removing entries. Made through its creator hook.
// Operations that return bool answer true for failure. Drivers resolve engine
// path prefixes (translate_os_path) in every operation that takes a path.
#pragma once

#include "types/string/rstring.h"
#include "types/typedefs.h"

class DirAccess {
public:
	typedef DirAccess *(*CreateFunc)();
	static CreateFunc create_func;
	// Whether p_a and p_b (engine prefixes resolved) are one existing file,
	// by the file's identity: another spelling, a symbolic or a hard link of
	// a file is that file. The platform's driver fills it with create_func;
	// while it is null, copy cannot tell.
	typedef bool (*SameFileFunc)(String p_a, String p_b);
	static SameFileFunc same_file_func;

	// A new DirAccess from the static pool (freed with pool_delete), or null
	// with a report when no driver is installed.
	static DirAccess *create();

	// Starts listing the current directory; true when it cannot be read.
	virtual bool list_dir_begin() = 0;
	// The next entry's name ("." and ".." included), "" after the last;
	// *r_is_dir tells whether it is a directory (when not null).
	virtual String get_next(bool *r_is_dir = nullptr) = 0;
	virtual void list_dir_end() = 0;
	virtual int get_drive_count() = 0;
	virtual String get_drive(int p_drive) = 0;
	// Relative paths are taken below the current directory.
	virtual bool change_dir(String p_dir) = 0;
	// An absolute path.
	virtual String get_current_dir() = 0;
	virtual bool make_dir(String p_dir) = 0;
	// A regular file, relative to the process's current directory.
	virtual bool file_exists(String p_path) = 0;
	virtual int get_space_left() = 0;
	enum { COPY_BLOCK = 65536 }; // bytes moved per read and write of copy
	// Copies every byte of p_from to p_to, replacing an earlier p_to, in
	// blocks, to the end of the source whatever its size. A p_to that is
	// the source file itself (same_file_func) is refused with a report and
	// ERR_INVALID_PARAMETER before it is opened: opening it for writing
	// would empty the source.
	virtual Error copy(String p_from, String p_to);
	virtual bool rename(String p_from, String p_to) = 0;
	// Where bytes written at p_path land: the file a symbolic link there
	// leads to (through every link on the way), else p_path itself. A file
	// that is replaced is written beside this and renamed over it, so a
	// link stays a link and its target gets the new bytes.
	virtual String get_link_target(String p_path) { return p_path; }
	// Puts the finished file p_from in the place of p_to for good: it
	// takes the permission bits of the file it replaces, is renamed over
	// it, and the folder's new entry is forced onto the disk. True for
	// failure: when the rename did not happen p_to is as it was; when the
	// folder could not be forced, the entry may hold either file after a
	// crash. A driver that keeps no disk only renames.
	virtual bool replace(String p_from, String p_to) { return rename(p_from, p_to); }
	// Makes p_path a new empty file, in place of any file there: one only
	// its owner may read or write when p_private, else one with the mode
	// any new file gets. The temporary that replaces a file is made so
	// before its first byte: private when the file it replaces exists, for
	// that one may be private (replace gives it that file's bits), and
	// never a leftover whose bits it would keep. True for failure. A
	// driver that keeps no permission bits makes nothing; the file is
	// created when it is opened for writing.
	virtual bool create_file(String p_path, bool p_private) { return false; }
	virtual bool remove(String p_path) = 0;

	virtual ~DirAccess() {}
};
