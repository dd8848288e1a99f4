// Whole-file reads and writes, as text or bytes, through a FileAccess made by
// its creator hook. Each call opens, works and closes; none keeps a file open.
#pragma once

#include "types/dvector.h"
#include "types/string/rstring.h"

class FileHelpers {
public:
	// One unit per byte, 0-255 (0xC3 gives U+00C3): the bytes are widened,
	// not decoded, so reading back what write_string_to_file wrote gives the
	// UTF-8 bytes as units. "" when the file cannot be read.
	static String read_file_to_string(const String &p_path);
	// Writes the text's UTF-8 bytes, without a terminator; creates or
	// empties the file.
	static Error write_string_to_file(const String &p_path, const String &p_text);
	// On success p_buffer holds exactly the file's bytes; on failure it is
	// left as it was.
	static Error read_file_to_buffer(const String &p_path, DVector<Uint8> &p_buffer);
	static Error write_buffer_to_file(const String &p_path, const DVector<Uint8> &p_buffer);
};
