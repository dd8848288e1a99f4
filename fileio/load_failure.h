// The report of a resource file that could not be loaded (an image, a
// sound, a stream, a module). The loaders' own checks report the step that
// failed inside the engine; this one tells the user which file it was and
// why, in one line:
//
//   image file not loaded: res://tex/wall.png (/game/tex/wall.png): missing
//
// that is the kind, the path as given, the file that path stands for (left
// out when it is the same text), and the reason: "missing", "unreadable",
// "out of memory", or "not a valid <kind> file" for a file that opened but
// did not load.
#pragma once

#include "types/string/rstring.h"
#include "types/typedefs.h"

class FileAccess;

// Reports the failed load of p_path, a file of p_kind ("image", "sound",
// "Ogg Vorbis", "XM"), whose loader answered p_error. The reason is found
// by asking p_file (or, when it is null, a file access of its own) whether
// the file exists and opens; p_file must be closed. An empty path names no
// file and is not reported here. Call it outside any
// lock the audio thread takes: it allocates.
void report_load_failure(const char *p_kind, const String &p_path, Error p_error, FileAccess *p_file = nullptr);
