#include "fileio/file_replacement.h"

#include "os/dir_access.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "os/path_translator.h"

#include <cstdio>

// The directory driver moves files when one is installed; a program that
// installed only a file driver gets the C library's, on the same paths.
// Both answer true for failure.
static bool replace_file(const String &p_from, const String &p_to) {
	DirAccess *dir = DirAccess::create_func ? DirAccess::create() : nullptr;
	if (dir) {
		bool failed = dir->replace(p_from, p_to);
		pool_delete(dir);
		return failed;
	}
	String::Shared from = translate_os_path(p_from).utf8();
	String::Shared to = translate_os_path(p_to).utf8();
	return std::rename(from.get_data(), to.get_data()) != 0;
}

static void remove_file(const String &p_path) {
	DirAccess *dir = DirAccess::create_func ? DirAccess::create() : nullptr;
	if (dir) {
		dir->remove(p_path);
		pool_delete(dir);
		return;
	}
	String::Shared path = translate_os_path(p_path).utf8();
	std::remove(path.get_data());
}

FileReplacement::FileReplacement(FileAccess *p_file, const String &p_path) :
		file(p_file), path(p_path), target(p_path), temp_path(p_path + ".tmp") {
}

FileReplacement::~FileReplacement() {
	cancel();
}

Error FileReplacement::open() {
	FAIL_IF_V(!file, ERR_UNCONFIGURED);
	FAIL_IF_V(writing, ERR_ALREADY_IN_USE);
	// Opened for update, which keeps its bytes, only to learn whether it
	// may be written: the rename alone would replace a read-only file.
	if (file->file_exists(translate_os_path(path))) {
		Error err = file->open(path, FileAccess::READ_WRITE);
		if (err != OK)
			return err;
		file->close();
	}
	// Written beside the file the bytes land in, so the rename stays
	// within its file system and replaces it, not a link leading to it.
	target = path;
	temp_path = path + ".tmp";
	DirAccess *dir = DirAccess::create_func ? DirAccess::create() : nullptr;
	if (dir) {
		target = dir->get_link_target(path);
		// A folder is no file to replace: the rename over it could only
		// fail once every byte was written, and would be taken for a full
		// disk. Refused as a path that cannot be opened, before anything
		// is made.
		if (!dir->change_dir(target)) {
			pool_delete(dir);
			return ERR_FILE_CANT_OPEN;
		}
		temp_path = target + ".tmp";
		// The new bytes of a file that may be private are never readable by
		// others: the temporary is private from its creation until the
		// rename gives it the old file's bits. A new file's temporary is
		// made as any new file is, and keeps that mode.
		bool failed = dir->create_file(temp_path, dir->file_exists(target));
		pool_delete(dir);
		if (failed)
			return ERR_FILE_CANT_OPEN;
	}
	Error err = file->open(temp_path, FileAccess::WRITE);
	if (err != OK) {
		remove_file(temp_path); // the empty one made above, if any
		return err;
	}
	writing = true;
	return OK;
}

Error FileReplacement::commit() {
	FAIL_IF_V(!writing, ERR_UNCONFIGURED);
	writing = false;
	// A byte that never reached the disk may show only when the last
	// buffered ones go out, at the sync or at close. Until the bytes are
	// on the disk the rename must wait: a crash after it could leave an
	// empty or cut file in the old one's place.
	bool failed = file->get_error() == ERR_FILE_CANT_WRITE;
	failed = failed || file->sync() != OK;
	file->close();
	failed = failed || file->get_error() == ERR_FILE_CANT_WRITE;
	if (failed || replace_file(temp_path, target)) {
		remove_file(temp_path);
		return ERR_FILE_CANT_WRITE;
	}
	return OK;
}

void FileReplacement::cancel() {
	if (!writing)
		return;
	writing = false;
	file->close();
	remove_file(temp_path);
}
