// FileSystem: how the toolkit's file dialog sees directories. The host fills
// instance_func at start-up with a creator of its own implementation; a
// script may hand a dialog one of its own instead. Paths use "/".
//
// The virtual operations are in their fixed slot order, which the script
// interface's generated subclass relies on. The results of change_dir,
// make_dir, rename and remove are true when the operation FAILED, as the
// host's directory access answers them.
#pragma once

#include "types/string/rstring.h"

namespace GUI {

class FileSystem {
public:
	typedef FileSystem *(*CreateFunc)();

	// The host's creator; null until start-up fills it.
	static CreateFunc instance_func;
	static bool has_instance_func();

	// Starts listing the current directory; true when it cannot be read.
	/* 0 */ virtual bool list_dir_begin() = 0;
	// The next entry of the listing ("." and ".." included where the host
	// lists them), empty after the last one.
	/* 1 */ virtual String get_next(bool *r_is_dir) = 0;
	/* 2 */ virtual void list_dir_end() = 0;
	// 0 where the platform has no drives.
	/* 3 */ virtual int get_drive_count() = 0;
	// A name change_dir accepts.
	/* 4 */ virtual String get_drive(int p_drive) = 0;
	/* 5 */ virtual bool change_dir(const String &p_dir) = 0;
	/* 6 */ virtual String get_current_dir() = 0;
	/* 7 */ virtual bool make_dir(const String &p_dir) = 0;
	/* 8 */ virtual bool file_exists(const String &p_path) = 0;
	// The directory as the file system names it from its root: entered, read
	// back, and left again for the directory the call started in.
	/* 9 */ virtual String get_abs_dir_path(const String &p_dir);
	// The directory part resolved as above, then "/" and the name. A path
	// without "/" names a file of the current directory; one whose only "/"
	// leads names a file of the root directory.
	/* 10 */ virtual String get_abs_file_path(const String &p_path);
	/* 11 */ virtual bool rename(const String &p_from, const String &p_to) = 0;
	/* 12 */ virtual bool remove(const String &p_path) = 0;
	/* 13 */ virtual ~FileSystem() {}
};

} // namespace GUI
