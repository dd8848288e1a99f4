// What the game module's own files (map files, variable files) share when
// they are opened and written: a file access for one path, and the check
// that everything written reached the disk.
#pragma once

#include "os/file_access.h"

namespace Corvelle {

// r_file: a new file access (free it with pool_delete) with p_path open in
// p_mode. Null when the path cannot be opened, with its open error
// returned (reported), or without a file driver, with FAILED.
Error open_game_file(const String &p_path, int p_mode, FileAccess *&r_file);

// Closes and frees a file that was written. A full disk may only show when
// the last buffered bytes go out, at close: ERR_FILE_CANT_WRITE, reported
// as "<p_what> "<p_path>" was not written whole", when any byte written did
// not reach the file; else OK.
Error close_written_file(FileAccess *p_file, const String &p_path, const char *p_what);

} // namespace Corvelle
