// Test support: a GUI::FileSystem held in memory, for file dialogs and
// anything else that lists directories, with failures on demand.
//
// Paths are absolute from "/" once resolved; "." and ".." are understood,
// and a path without a leading "/" is taken below the current directory.
// A listing gives ".", ".." and then the directory's entries in the order
// they were added. With drives set, get_drive_count and get_drive answer
// them (each a directory path); without, there are none.
//
//   MemoryFileSystem fs;
//   fs.add_file("/home/ann/readme.txt"); // makes /home and /home/ann too
//   fs.change_dir("/home/ann");
//   fs.fail_change_dir = true;           // every change_dir now fails
#pragma once

#include <string>
#include <vector>

#include "gui/base/file_system.h"

class MemoryFileSystem : public GUI::FileSystem {
public:
	struct Entry {
		std::string path; // absolute
		bool is_dir = false;
	};

	std::vector<Entry> entries; // in the order added; "/" is implied
	std::vector<std::string> drives;
	std::string current = "/";

	// Operations that fail (answer true, change nothing) while set.
	bool fail_list = false;
	bool fail_change_dir = false;
	bool fail_make_dir = false;
	bool fail_rename = false;
	bool fail_remove = false;

	// Each also adds the missing directories above the path.
	void add_dir(const std::string &p_path);
	void add_file(const std::string &p_path);
	bool has_dir(const std::string &p_path) const;
	bool has_file(const std::string &p_path) const;
	// p_path against the current directory, "." and ".." folded: "/a/b".
	std::string resolve(const std::string &p_path) const;

	bool list_dir_begin() override;
	String get_next(bool *r_is_dir) override;
	void list_dir_end() override;
	int get_drive_count() override;
	String get_drive(int p_drive) override;
	bool change_dir(const String &p_dir) override;
	String get_current_dir() override;
	bool make_dir(const String &p_dir) override;
	bool file_exists(const String &p_path) override;
	bool rename(const String &p_from, const String &p_to) override;
	bool remove(const String &p_path) override;

private:
	std::vector<Entry> listing; // what get_next still has to give
	bool listing_open = false;

	const Entry *find(const std::string &p_path) const;
	void add(const std::string &p_path, bool p_is_dir);
};
