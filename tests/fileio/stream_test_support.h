// Test support for the byte streams: runs the same writing or reading code
// through the file and the memory implementations, so a test can check that
// both lay out, and both read back, the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fileio/deserializer_buffer.h"
#include "fileio/deserializer_file.h"
#include "fileio/serializer_array.h"
#include "fileio/serializer_file.h"
#include "tests/support/posix_file_fixture.h"
#include "tests/support/test_text.h"

typedef std::function<void(Serializer &)> WriteFunc;
typedef std::function<void(Deserializer &)> ReadFunc;

// Bytes as a printable string for failure messages: "04 03 02 01".
std::string hex_bytes(const std::string &p_bytes);

class StreamTest : public PosixFileTest {
protected:
	// The bytes p_write leaves in a file through Serializer_File.
	std::string file_bytes(const WriteFunc &p_write);
	// The bytes p_write leaves in a SerializerArray.
	static std::string array_bytes(const WriteFunc &p_write);
	static std::string array_bytes(const SerializerArray &p_array);

	// Runs p_read over p_bytes through Deserializer_File.
	void read_with_file(const std::string &p_bytes, const ReadFunc &p_read);
	// Runs p_read over p_bytes through DeserializerBuffer.
	static void read_with_buffer(const std::string &p_bytes, const ReadFunc &p_read);
	// Both readers, one after the other; p_read is told which one runs.
	void read_with_both(const std::string &p_bytes, const std::function<void(Deserializer &, const char *)> &p_read);
};
