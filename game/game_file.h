// What the game module's own files (map files, variable files) share when
// they are opened and written: a file access for one path, and a writer that
// replaces a file only once every byte of the new one reached the disk.
#pragma once

#include "fileio/file_replacement.h"
#include "os/file_access.h"

namespace Corvelle {

// r_file: a new file access (free it with pool_delete) with p_path open in
// p_mode. Null when the path cannot be opened, with its open error
// returned (reported), or without a file driver, with FAILED.
Error open_game_file(const String &p_path, int p_mode, FileAccess *&r_file);

// Writes one file whole: open() gives a file access on a temporary beside
// p_path, and commit() puts it in the file's place. A full disk may only
// show when the last buffered bytes go out, at close: commit() then answers
// ERR_FILE_CANT_WRITE, reported as "<what> "<path>" was not written whole",
// and the earlier file stays as it was. A writer dropped without commit()
// removes its temporary and changes nothing.
class GameFileWriter {
	FileAccessHolder holder;
	FileReplacement replacement;

public:
	// The open error (reported), or FAILED without a file driver.
	Error open();
	FileAccess *get() const { return holder.get(); }
	Error commit(const char *p_what);

	explicit GameFileWriter(const String &p_path);
};

} // namespace Corvelle
