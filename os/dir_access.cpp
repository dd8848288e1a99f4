#include "os/dir_access.h"

#include "os/file_access.h"

DirAccess::CreateFunc DirAccess::create_func = nullptr;

DirAccess *DirAccess::create() {
	FAIL_IF_V(!create_func, 0);
	return create_func();
}

Error DirAccess::copy(String p_from, String p_to) {
	FileAccessHolder src;
	FileAccess *fsrc = src.get();
	FAIL_IF_V(!fsrc, ERR_UNCONFIGURED);
	Error err = fsrc->open(p_from, FileAccess::READ);
	FAIL_IF_V(err, err);

	FileAccessHolder dst;
	FileAccess *fdst = dst.get();
	FAIL_IF_V(!fdst, ERR_UNCONFIGURED);
	err = fdst->open(p_to, FileAccess::WRITE);
	FAIL_IF_V(err, err);

	fsrc->seek_end(0);
	unsigned int size = fsrc->get_pos();
	fsrc->seek(0);
	Error result = OK;
	for (unsigned int i = 0; i < size; i++) {
		if (fsrc->get_error() != OK) {
			result = fsrc->get_error();
			break;
		}
		if (fdst->get_error() != OK) {
			result = fdst->get_error();
			break;
		}
		fdst->store_8(fsrc->get_8());
	}
	// Bytes that never reached the disk show only once the copy is closed.
	fdst->close();
	if (result == OK && fdst->get_error() == ERR_FILE_CANT_WRITE)
		result = ERR_FILE_CANT_WRITE;
	return result;
}
