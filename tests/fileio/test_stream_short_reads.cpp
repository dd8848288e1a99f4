#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fileio/stream_test_support.h"
#include "tests/support/report_recorder.h"
#include "types/variant.h"

// A read that does not fit reports, yields zero or "", and leaves the cursor
// where it was (a refused string length stays consumed).
TEST_F(StreamTest, BufferReaderRefusesReadsThatDoNotFit) {
	struct Case {
		const char *name;
		std::string bytes;
		std::function<void(DeserializerBuffer &)> read;
		std::vector<std::string> reports;
		Sint64 left_after;
		bool short_after;
	};
	const Case cases[] = {
		{ "int32 over 3 bytes", bytes({ 0x11, 0x22, 0x33 }),
				[](DeserializerBuffer &d) {
					EXPECT_EQ(d.get_int32(), 0);
					EXPECT_EQ(d.get_uint8(), 0x11); // the 3 bytes stay unread
				},
				{ "Condition ' buffer_len<4 ' failed. returned: 0" }, 2, true },
		{ "uint16 over 1 byte", bytes({ 0x11 }),
				[](DeserializerBuffer &d) { EXPECT_EQ(d.get_uint16(), 0); },
				{ "Condition ' buffer_len<2 ' failed. returned: 0" }, 1, true },
		{ "double over 7 bytes", bytes({ 1, 2, 3, 4, 5, 6, 7 }),
				[](DeserializerBuffer &d) { EXPECT_EQ(d.get_double(), 0.0); },
				{ "Condition ' buffer_len<8 ' failed. returned: 0" }, 7, true },
		{ "uint8 array of 5 over 4 bytes", bytes({ 1, 2, 3, 4 }),
				[](DeserializerBuffer &d) {
					Uint8 out[5] = { 9, 9, 9, 9, 9 };
					d.get_uint8_array(out, 5);
					EXPECT_EQ(out[0], 9);
				},
				{ "Condition ' buffer_len<p_count ' failed." }, 4, true },
		{ "uint16 array with count -1", bytes({ 1, 2, 3, 4 }),
				[](DeserializerBuffer &d) {
					Uint16 out[1] = { 9 };
					d.get_uint16_array(out, -1);
					EXPECT_EQ(out[0], 9);
				},
				{ "Condition ' p_count<0 ' failed." }, 4, false },
		{ "uint64 array of 2 over 15 bytes", std::string(15, '\x01'),
				[](DeserializerBuffer &d) {
					Uint64 out[2] = { 9, 9 };
					d.get_uint64_array(out, 2);
					EXPECT_EQ(out[0], 9u);
				},
				{ "Condition ' buffer_len<(8*p_count) ' failed." }, 15, true },
		// 4 x 0x40000001 wraps to 4 in 32 bits, which would seem to fit.
		{ "uint32 array whose byte count overflows", bytes({ 1, 2, 3, 4, 5, 6, 7, 8 }),
				[](DeserializerBuffer &d) {
					Uint32 out[2] = { 9, 9 };
					d.get_uint32_array(out, 0x40000001);
					EXPECT_EQ(out[0], 9u);
				},
				{ "Condition ' buffer_len<(4*p_count) ' failed." }, 8, true },
		{ "float array of 2 over 7 bytes", bytes({ 1, 2, 3, 4, 5, 6, 7 }),
				[](DeserializerBuffer &d) {
					float out[2] = { 9, 9 };
					d.get_float_array(out, 2);
					EXPECT_EQ(out[0], 9.0f);
				},
				{ "Condition ' buffer_len<(4*p_count) ' failed." }, 7, true },
		{ "string over 3 bytes", bytes({ 1, 0, 0 }),
				[](DeserializerBuffer &d) { EXPECT_TRUE(d.get_string().empty()); },
				{ "Condition ' buffer_len<4 ' failed. returned: \"\"" }, 3, true },
		{ "string longer than what remains", bytes({ 0x09, 0, 0, 0, 'a', 'b' }),
				[](DeserializerBuffer &d) { EXPECT_TRUE(d.get_string().empty()); },
				{ "Condition ' buffer_len<len ' failed. returned: \"\"" }, 2, true },
		{ "string length with its top bit set", bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 'a' }),
				[](DeserializerBuffer &d) { EXPECT_TRUE(d.get_string().empty()); },
				{ "Condition ' buffer_len<len ' failed. returned: \"\"" }, 1, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		DeserializerBuffer reader(reinterpret_cast<const Uint8 *>(c.bytes.data()), int(c.bytes.size()));
		c.read(reader);
		EXPECT_EQ(recorder.messages(), c.reports);
		EXPECT_EQ(reader.get_bytes_left(), c.left_after);
		EXPECT_EQ(reader.has_run_short(), c.short_after);
	}
}

TEST_F(StreamTest, BufferReaderWithoutBytesFailsEveryRead) {
	const Uint8 data[4] = { 1, 2, 3, 4 };
	for (int len : { 0, -5 }) {
		SCOPED_TRACE(len);
		ReportRecorder recorder;
		DeserializerBuffer reader(data, len);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_len<=0 ' failed." });
		recorder.clear();
		EXPECT_EQ(reader.get_uint8(), 0);
		EXPECT_TRUE(reader.get_string().empty());
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' buffer_len<1 ' failed. returned: 0",
											   "Condition ' buffer_len<4 ' failed. returned: \"\"" }));
		EXPECT_EQ(reader.get_bytes_left(), 0);
	}
}

// A stored length is checked against what the file still holds before the
// reader allocates anything: 0xFFFFFFFF + 1 would otherwise wrap to a
// 0-byte buffer that the read then overruns.
TEST_F(StreamTest, FileReaderRefusesStringLengthsBeyondTheFile) {
	struct Case {
		const char *name;
		std::string bytes;
	};
	const Case cases[] = {
		{ "length 0xFFFFFFFF", bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b' }) },
		{ "one byte more than the file holds", bytes({ 0x03, 0, 0, 0, 'a', 'b' }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		read_with_file(c.bytes, [&](Deserializer &p_reader) {
			ReportRecorder recorder;
			int dynamic_before = dynamic_pool->get_total_mem_used();
			int static_before = static_pool->get_block_count();
			EXPECT_TRUE(p_reader.get_string().empty());
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' len>left ' failed. returned: \"\"" });
			EXPECT_EQ(dynamic_pool->get_total_mem_used(), dynamic_before);
			EXPECT_EQ(static_pool->get_block_count(), static_before);
			EXPECT_TRUE(p_reader.has_run_short());
			// The length stays consumed; the text is still there.
			EXPECT_EQ(p_reader.get_bytes_left(), 2);
			EXPECT_EQ(p_reader.get_uint8(), 'a');
		});
	}
	// Exactly what is left is a string.
	read_with_file(bytes({ 0x02, 0, 0, 0, 'a', 'b' }), [](Deserializer &p_reader) {
		EXPECT_EQ(std::string(p_reader.get_string().utf8().get_data()), "ab");
		EXPECT_FALSE(p_reader.has_run_short());
	});
}

TEST_F(StreamTest, FileReaderNotesReadsPastTheEnd) {
	read_with_file(bytes({ 1, 2, 3, 4, 5, 6 }), [](Deserializer &p_reader) {
		EXPECT_EQ(p_reader.get_bytes_left(), 6);
		EXPECT_EQ(p_reader.get_uint32(), 0x04030201u);
		EXPECT_EQ(p_reader.get_bytes_left(), 2);
		EXPECT_FALSE(p_reader.has_run_short());
		p_reader.get_uint32();
		EXPECT_TRUE(p_reader.has_run_short());
		EXPECT_EQ(p_reader.get_bytes_left(), 0);
	});
}

// A value the reader refuses leaves the stream inside it: both readers count
// it as running short, so a caller that walks on (the property list of an
// object ignores each value's result) still learns the record is lost. The
// bytes after each refused count are zeros, which would read as the empty
// name that ends a list.
TEST_F(StreamTest, ARefusedValueCountsAsRunningShort) {
	struct Case {
		const char *name;
		std::string bytes;
	};
	const Case cases[] = {
		{ "an int array claiming more than is left", bytes({ 20, 0x04, 0, 0, 0x70, 0, 0, 0, 0, 0, 0, 0, 0 }) },
		{ "a variant array claiming more than is left", bytes({ 24, 0x09, 0, 0, 0, 0, 0, 0, 0 }) },
		{ "an image of an unknown format", bytes({ 70, 1, 0, 0, 0, 'x', 0, 0, 0, 0 }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		read_with_both(c.bytes, [&](Deserializer &p_reader, const char *p_which) {
			SCOPED_TRACE(p_which);
			ReportRecorder recorder;
			Variant value(5);
			EXPECT_NE(p_reader.get_variant(value), OK);
			EXPECT_EQ(value.get_int(), 5);
			EXPECT_TRUE(p_reader.has_run_short());
			EXPECT_EQ(utf8_of(p_reader.get_string()), "");
		});
	}
	// A value read whole leaves the reader as it was.
	read_with_both(bytes({ 2, 7, 0, 0, 0 }), [](Deserializer &p_reader, const char *p_which) {
		SCOPED_TRACE(p_which);
		Variant value;
		EXPECT_EQ(p_reader.get_variant(value), OK);
		EXPECT_EQ(value.get_int(), 7);
		EXPECT_FALSE(p_reader.has_run_short());
	});
}
