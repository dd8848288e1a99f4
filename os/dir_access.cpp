#include "os/dir_access.h"

#include "os/file_access.h"
#include "os/memory.h"

DirAccess::CreateFunc DirAccess::create_func = nullptr;
DirAccess::SameFileFunc DirAccess::same_file_func = nullptr;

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

	// Told by the files' identity, not by their names: "a/../a/f", a link
	// or a hard link to the source would be emptied by the open below just
	// as the source's own name would.
	if (same_file_func && same_file_func(p_from, p_to)) {
		REPORT((String("copy refused: the destination is the source file itself: ") + p_to).utf8().get_data());
		return ERR_INVALID_PARAMETER;
	}

	FileAccessHolder dst;
	FileAccess *fdst = dst.get();
	FAIL_IF_V(!fdst, ERR_UNCONFIGURED);
	err = fdst->open(p_to, FileAccess::WRITE);
	FAIL_IF_V(err, err);

	// Read to the end rather than for get_len bytes: the length is 32 bits
	// wide, and a file of 4 GiB or more would be copied in part.
	Uint8 *block = static_cast<Uint8 *>(Memory::alloc_static(COPY_BLOCK, "DirAccess::copy() block"));
	FAIL_IF_V(!block, ERR_OUT_OF_MEMORY);
	Error result = OK;
	int got;
	do {
		got = fsrc->get_buffer_counted(block, COPY_BLOCK);
		if (fsrc->get_error() == ERR_FILE_CANT_READ) {
			result = ERR_FILE_CANT_READ;
			break;
		}
		if (got > 0)
			fdst->store_buffer(block, got);
		if (fdst->get_error() != OK) {
			result = fdst->get_error();
			break;
		}
	} while (got == COPY_BLOCK);
	Memory::free_static(block);
	// Bytes that never reached the disk show only once the copy is closed.
	fdst->close();
	if (result == OK && fdst->get_error() == ERR_FILE_CANT_WRITE)
		result = ERR_FILE_CANT_WRITE;
	return result;
}
