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
// as writing it in place would be: a read-only file stays as it is. The
// rename goes through the DirAccess driver when one is installed.
#pragma once

#include "types/string/rstring.h"
#include "types/typedefs.h"

class FileAccess;

class FileReplacement {
	FileAccess *file; // not owned
	String path; // the file replaced
	String temp_path; // path + ".tmp"
	bool writing = false; // the temporary is open in file and not yet settled

public:
	// ERR_FILE_CANT_OPEN when the file is there but may not be written, or
	// the temporary cannot be made; nothing is written then.
	Error open();
	// ERR_FILE_CANT_WRITE (the earlier file kept, the temporary removed)
	// when any byte did not reach the temporary or the rename failed.
	Error commit();
	void cancel();

	const String &get_path() const { return path; }
	const String &get_temp_path() const { return temp_path; }

	FileReplacement(FileAccess *p_file, const String &p_path);
	~FileReplacement();

	FileReplacement(const FileReplacement &) = delete;
	FileReplacement &operator=(const FileReplacement &) = delete;
};
