// FileReplacement: writes a file so that it is replaced only whole. The new
// content goes to a temporary file beside it (the path with ".tmp" added, in
// the same folder, so the rename never crosses file systems) and is renamed
// over the file only once every byte has reached it. A write that fails part
// way (a full disk, a size limit, a refused write, a writer that gives up)
// leaves the earlier file exactly as it was, and no temporary behind.
//
//   FileReplacement out(file, path);
//   Error err = out.open();    // the temporary, open for WRITE in file
//   ... write through file ...
//   err = out.commit();        // closes it; renamed over path when whole
//
// One that is dropped open, or cancel()led, closes and removes the
// temporary. An existing file that cannot be opened for writing is refused
// as writing it in place would be: a read-only file stays as it is.
//
// Through the DirAccess driver, when one is installed, a path that is a
// symbolic link stays one: its target is replaced, with the temporary
// beside the target. The temporary that replaces a file is private (0600)
// from its creation, so the new bytes of a private file are never readable
// by others; a new file's is made as any new file is. The new bytes are
// forced onto the disk before the rename, the replacement takes the old
// file's permission bits, and the folder is forced onto the disk after it,
// so a crash at any point leaves the old file or the new one, whole.
// Without the driver the C library renames, and only the bytes are forced.
#pragma once

#include "types/string/rstring.h"
#include "types/typedefs.h"

class FileAccess;

class FileReplacement {
	FileAccess *file; // not owned
	String path; // the file replaced, as the caller named it
	String target; // where its bytes land: the file a link at path leads to, else path
	String temp_path; // target + ".tmp"
	bool writing = false; // the temporary is open in file and not yet settled

public:
	// ERR_FILE_CANT_OPEN when the file is there but may not be written, is
	// a folder (known through the DirAccess driver), or the temporary cannot
	// be made; nothing is written then.
	Error open();
	// ERR_FILE_CANT_WRITE (the earlier file kept, the temporary removed)
	// when any byte did not reach the temporary or the disk, or the rename
	// failed; also when the folder could not be forced onto the disk after
	// the rename, which cannot be taken back.
	Error commit();
	void cancel();

	const String &get_path() const { return path; }
	const String &get_temp_path() const { return temp_path; }

	FileReplacement(FileAccess *p_file, const String &p_path);
	~FileReplacement();

	FileReplacement(const FileReplacement &) = delete;
	FileReplacement &operator=(const FileReplacement &) = delete;
};
