/*
 * Forwards the toolkit's file-system calls, except rename and remove, to one DirAccess obtained in
 * the constructor. When none was obtained the object still exists, and each forwarding method
 * tests the pointer and gives a fixed fallback instead.
 */
#include "gui_bindings/file_system_dir_access.h"

#include "os/dir_access.h"
#include "os/memory.h"

GUI::FileSystem *FileSystem_DirAccess::create() {
	return pool_new(FileSystem_DirAccess);
}

void FileSystem_DirAccess::register_driver() {
	// Only a function pointer is stored, so this must run before the toolkit makes its first file
	// system.
	GUI::FileSystem::instance_func = &FileSystem_DirAccess::create;
}

// True means failure here, as in change_dir and make_dir, so a null dir_access answers true;
// file_exists is a plain question and answers false.
bool FileSystem_DirAccess::list_dir_begin() {
	return dir_access ? dir_access->list_dir_begin() : true;
}

String FileSystem_DirAccess::get_next(bool *r_is_dir) {
	if (dir_access)
		return dir_access->get_next(r_is_dir);
	// The caller may pass null; otherwise the flag is written even without a DirAccess, so it is
	// never left unset on this path.
	if (r_is_dir)
		*r_is_dir = false;
	return String();
}

void FileSystem_DirAccess::list_dir_end() {
	if (dir_access)
		dir_access->list_dir_end();
}

int FileSystem_DirAccess::get_drive_count() {
	return dir_access ? dir_access->get_drive_count() : 0;
}

String FileSystem_DirAccess::get_drive(int p_drive) {
	return dir_access ? dir_access->get_drive(p_drive) : String();
}

bool FileSystem_DirAccess::change_dir(const String &p_dir) {
	return dir_access ? dir_access->change_dir(p_dir) : true;
}

String FileSystem_DirAccess::get_current_dir() {
	return dir_access ? dir_access->get_current_dir() : String();
}

bool FileSystem_DirAccess::make_dir(const String &p_dir) {
	return dir_access ? dir_access->make_dir(p_dir) : true;
}

bool FileSystem_DirAccess::file_exists(const String &p_path) {
	return dir_access ? dir_access->file_exists(p_path) : false;
}

// The dialog never gets to move or delete files through the engine: both
// answer "failed", which is what they are to the caller.
bool FileSystem_DirAccess::rename(const String &p_from, const String &p_to) {
	return true;
}

bool FileSystem_DirAccess::remove(const String &p_path) {
	return true;
}

FileSystem_DirAccess::FileSystem_DirAccess() {
	// Straight through the hook, so a missing one is reported here alone.
	dir_access = DirAccess::create_func ? DirAccess::create_func() : nullptr;
	FAIL_IF(!dir_access);
}

FileSystem_DirAccess::~FileSystem_DirAccess() {
	if (dir_access)
		pool_delete(dir_access);
}
