// DirAccess over POSIX directories. The current directory is this object's
// own: change_dir and make_dir resolve paths against it (absolute paths as
// given) and the process's current directory is never changed, so other
// threads can rely on it. "/" is the separator; there are no drives.
#pragma once

#include "os/dir_access.h"

class DirAccessPosix : public DirAccess {
	struct Listing;

	String current_dir; // absolute
	Listing *listing = nullptr; // the open listing; null when none

	// p_dir translated and joined to current_dir unless absolute, as UTF-8.
	String resolve(const String &p_dir) const;

public:
	static DirAccess *create_func();
	// Fills DirAccess's create_func and same_file_func.
	static void register_driver();
	// Both paths translated and stat(2)ed, links followed: the same device
	// and inode. False when either cannot be stat(2)ed.
	static bool same_file_func(String p_a, String p_b);

	bool list_dir_begin() override;
	String get_next(bool *r_is_dir = nullptr) override;
	void list_dir_end() override;
	int get_drive_count() override;
	String get_drive(int p_drive) override;
	bool change_dir(String p_dir) override;
	String get_current_dir() override;
	bool make_dir(String p_dir) override;
	bool file_exists(String p_path) override;
	int get_space_left() override;
	// One rename(2): an existing target is replaced atomically, and a failed
	// rename leaves both files as they were.
	bool rename(String p_from, String p_to) override;
	// The target of the link chain at p_path as an absolute or relative
	// system path (a relative link is taken from its own folder); a path
	// that is no link comes back as given. A chain longer than the system
	// follows comes back as given too: opening it then fails as it would.
	String get_link_target(String p_path) override;
	// chmod to the old file's mode, rename(2), then fsync of the folder.
	bool replace(String p_from, String p_to) override;
	// unlink(2), then open(2) with O_EXCL: 0600, or 0666 less the umask.
	bool create_file(String p_path, bool p_private) override;
	bool remove(String p_path) override;

	DirAccessPosix();
	~DirAccessPosix() override;
};
