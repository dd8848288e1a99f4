/*
 * Runs a test's callback through the file stream or the memory stream and carries the bytes as
 * std::string, so both can be compared. The file helpers share the fixture's one file object, and
 * each opens and closes it around the callback.
 */
#include "tests/fileio/stream_test_support.h"

#include <cstdio>

std::string hex_bytes(const std::string &p_bytes) {
	std::string text;
	char part[4];
	// As unsigned char, FF prints as two digits; a negative char would widen to FFFFFFFF.
	for (unsigned char c : p_bytes) {
		snprintf(part, sizeof(part), "%02X", c);
		if (!text.empty())
			text += " ";
		text += part;
	}
	return text;
}

std::string StreamTest::file_bytes(const WriteFunc &p_write) {
	EXPECT_EQ(file->open(path("out"), FileAccess::WRITE), OK);
	Serializer_File writer(file);
	p_write(writer);
	// Closed before reading back, so that no written byte is still waiting in a buffer.
	file->close();
	return dir.read_file("out");
}

std::string StreamTest::array_bytes(const SerializerArray &p_array) {
	const DVector<Uint8> &data = p_array.get_array();
	std::string bytes;
	data.lock();
	const Uint8 *p = data.data();
	// A null pointer leaves the result empty.
	if (p)
		bytes.assign(reinterpret_cast<const char *>(p), size_t(data.size()));
	data.unlock();
	return bytes;
}

std::string StreamTest::array_bytes(const WriteFunc &p_write) {
	SerializerArray writer;
	p_write(writer);
	return array_bytes(writer);
}

void StreamTest::read_with_file(const std::string &p_bytes, const ReadFunc &p_read) {
	dir.write_file("in", p_bytes);
	// A failed ASSERT leaves only this helper, so read_with_both still goes on to the buffer.
	ASSERT_EQ(file->open(path("in"), FileAccess::READ), OK);
	Deserializer_File reader(file);
	p_read(reader);
	file->close();
}

void StreamTest::read_with_buffer(const std::string &p_bytes, const ReadFunc &p_read) {
	DeserializerBuffer reader(reinterpret_cast<const Uint8 *>(p_bytes.data()), int(p_bytes.size()));
	p_read(reader);
}

void StreamTest::read_with_both(const std::string &p_bytes, const std::function<void(Deserializer &, const char *)> &p_read) {
	read_with_file(p_bytes, [&](Deserializer &p_reader) { p_read(p_reader, "Deserializer_File"); });
	read_with_buffer(p_bytes, [&](Deserializer &p_reader) { p_read(p_reader, "DeserializerBuffer"); });
}
