// FileSystem_DirAccess: the toolkit's file system (what its file dialog
// lists) over the engine's directory service. Start-up stores create() in
// GUI::FileSystem::instance_func, so every file system the toolkit makes is
// one of these. It owns one DirAccess, with a current directory of its own.
//
// The listing, drive and directory operations answer exactly what the
// DirAccess answers. rename and remove are not offered to the toolkit: they
// change nothing on disk and answer true, which the toolkit reads as "it
// failed". A bridge whose DirAccess could not be made reports that once, at
// construction, and then gives every call its failure result.
#pragma once

#include "gui/base/file_system.h"

class DirAccess;

class FileSystem_DirAccess : public GUI::FileSystem {
	DirAccess *dir_access; // owned; null when the hook gave none

	FileSystem_DirAccess(const FileSystem_DirAccess &) = delete;
	FileSystem_DirAccess &operator=(const FileSystem_DirAccess &) = delete;

public:
	// A new bridge from the static pool (freed with pool_delete); null when
	// there is no pool.
	static GUI::FileSystem *create();
	// Makes create() the toolkit's file-system creator.
	static void register_driver();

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

	FileSystem_DirAccess();
	~FileSystem_DirAccess() override;
};
