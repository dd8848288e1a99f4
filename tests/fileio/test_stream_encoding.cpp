#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/little_endian.h"
#include "tests/fileio/stream_test_support.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"
#include "types/variant.h"

TEST_F(StreamTest, ScalarsHaveOneLayoutForBothWritersAndBothReaders) {
	struct Case {
		const char *name;
		WriteFunc write;
		std::string bytes;
		ReadFunc check;
	};
	const Case cases[] = {
		{ "int8 -2", [](Serializer &s) { s.add_int8(-2); }, bytes({ 0xFE }),
				[](Deserializer &d) { EXPECT_EQ(d.get_int8(), -2); } },
		{ "int16 -2", [](Serializer &s) { s.add_int16(-2); }, bytes({ 0xFE, 0xFF }),
				[](Deserializer &d) { EXPECT_EQ(d.get_int16(), -2); } },
		{ "uint16 0xBEEF", [](Serializer &s) { s.add_uint16(0xBEEF); }, bytes({ 0xEF, 0xBE }),
				[](Deserializer &d) { EXPECT_EQ(d.get_uint16(), 0xBEEF); } },
		{ "uint32 0x01020304", [](Serializer &s) { s.add_uint32(0x01020304); }, bytes({ 0x04, 0x03, 0x02, 0x01 }),
				[](Deserializer &d) { EXPECT_EQ(d.get_uint32(), 0x01020304u); } },
		{ "int32 -2", [](Serializer &s) { s.add_int32(-2); }, bytes({ 0xFE, 0xFF, 0xFF, 0xFF }),
				[](Deserializer &d) { EXPECT_EQ(d.get_int32(), -2); } },
		{ "int64 -2", [](Serializer &s) { s.add_int64(-2); }, bytes({ 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }),
				[](Deserializer &d) { EXPECT_EQ(d.get_int64(), -2); } },
		// The low 32-bit word comes first.
		{ "uint64 0x0102030405060708", [](Serializer &s) { s.add_uint64(0x0102030405060708ull); },
				bytes({ 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01 }),
				[](Deserializer &d) { EXPECT_EQ(d.get_uint64(), 0x0102030405060708ull); } },
		{ "float 0.5", [](Serializer &s) { s.add_float(0.5f); }, bytes({ 0x00, 0x00, 0x00, 0x3F }),
				[](Deserializer &d) { EXPECT_EQ(d.get_float(), 0.5f); } },
		{ "float 1.0", [](Serializer &s) { s.add_float(1.0f); }, bytes({ 0x00, 0x00, 0x80, 0x3F }),
				[](Deserializer &d) { EXPECT_EQ(d.get_float(), 1.0f); } },
		{ "double -2.5", [](Serializer &s) { s.add_double(-2.5); }, bytes({ 0, 0, 0, 0, 0, 0, 0x04, 0xC0 }),
				[](Deserializer &d) { EXPECT_EQ(d.get_double(), -2.5); } },
		{ "double 1.0", [](Serializer &s) { s.add_double(1.0); }, bytes({ 0, 0, 0, 0, 0, 0, 0xF0, 0x3F }),
				[](Deserializer &d) { EXPECT_EQ(d.get_double(), 1.0); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(hex_bytes(file_bytes(c.write)), hex_bytes(c.bytes));
		EXPECT_EQ(hex_bytes(array_bytes(c.write)), hex_bytes(c.bytes));
		read_with_both(c.bytes, [&](Deserializer &p_reader, const char *p_name) {
			SCOPED_TRACE(p_name);
			c.check(p_reader);
			EXPECT_EQ(p_reader.get_bytes_left(), 0);
			EXPECT_FALSE(p_reader.has_run_short());
		});
	}
}

// The file form counts the UTF-8 bytes alone; the memory form counts and
// writes a terminating zero too. Each reader takes either form.
TEST_F(StreamTest, StringsHaveTwoFormsThatBothReadersAccept) {
	struct Case {
		const char *utf8;
		std::string file_form;
		std::string array_form;
	};
	const Case cases[] = {
		{ "\xC3\xA9", bytes({ 0x02, 0, 0, 0, 0xC3, 0xA9 }), bytes({ 0x03, 0, 0, 0, 0xC3, 0xA9, 0x00 }) },
		{ "abc", bytes({ 0x03, 0, 0, 0, 'a', 'b', 'c' }), bytes({ 0x04, 0, 0, 0, 'a', 'b', 'c', 0x00 }) },
		{ "", bytes({ 0, 0, 0, 0 }), bytes({ 0x01, 0, 0, 0, 0x00 }) },
		// A unit that takes three UTF-8 bytes (the euro sign).
		{ "\xE2\x82\xAC", bytes({ 0x03, 0, 0, 0, 0xE2, 0x82, 0xAC }), bytes({ 0x04, 0, 0, 0, 0xE2, 0x82, 0xAC, 0x00 }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(hex_bytes(c.utf8));
		String text = String::from_utf8(c.utf8);
		WriteFunc write = [&](Serializer &s) { s.add_string(text); };
		EXPECT_EQ(hex_bytes(file_bytes(write)), hex_bytes(c.file_form));
		EXPECT_EQ(hex_bytes(array_bytes(write)), hex_bytes(c.array_form));
		for (const std::string &form : { c.file_form, c.array_form }) {
			read_with_both(form, [&](Deserializer &p_reader, const char *p_name) {
				SCOPED_TRACE(p_name);
				EXPECT_EQ(utf8_of(p_reader.get_string()), c.utf8);
				EXPECT_EQ(p_reader.get_bytes_left(), 0);
			});
		}
	}
}

TEST_F(StreamTest, StringStopsAtItsFirstZeroButSkipsEveryCountedByte) {
	std::string stream = bytes({ 0x04, 0, 0, 0, 'a', 'b', 0x00, 'c', 0x2A });
	read_with_both(stream, [&](Deserializer &p_reader, const char *p_name) {
		SCOPED_TRACE(p_name);
		EXPECT_EQ(utf8_of(p_reader.get_string()), "ab");
		EXPECT_EQ(p_reader.get_uint8(), 0x2A);
	});
}

// Both forms end a text at its first zero byte, so a text holding U+0000 (a
// script's "a\0b" crosses into a Variant whole) cannot be carried whole:
// it is written up to it, and says so, whatever the writer, also inside a
// value. The bytes stay those of the text before the zero.
TEST_F(StreamTest, ATextHoldingAZeroUnitIsWrittenUpToItWithAReport) {
	const std::string cut = "text holds a zero unit (U+0000), which the stream cannot carry: written up to it";
	struct Case {
		std::string utf8; // with its zero bytes
		const char *kept;
		int reports;
	};
	const Case cases[] = {
		{ std::string("a\0b", 3), "a", 1 },
		{ std::string("\0", 1), "", 1 },
		{ std::string("ab\0", 3), "ab", 1 },
		{ "plain", "plain", 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(hex_bytes(c.utf8));
		String text;
		ASSERT_FALSE(text.parse_utf8(c.utf8.data(), int(c.utf8.size())));
		ASSERT_EQ(text.length(), int(c.utf8.size()));
		const WriteFunc writes[] = {
			[&](Serializer &p_writer) { p_writer.add_string(text); },
			[&](Serializer &p_writer) { p_writer.add_variant(Variant(text)); },
		};
		for (const WriteFunc &write : writes) {
			for (bool file_form : { true, false }) {
				SCOPED_TRACE(file_form ? "file form" : "array form");
				ReportRecorder recorder;
				std::string stream = file_form ? file_bytes(write) : array_bytes(write);
				EXPECT_EQ(recorder.messages(), std::vector<std::string>(size_t(c.reports), cut));
				read_with_both(stream, [&](Deserializer &p_reader, const char *p_name) {
					SCOPED_TRACE(p_name);
					if (stream[0] == Variant::STRING) {
						Variant value;
						EXPECT_EQ(p_reader.get_variant(value), OK);
						EXPECT_EQ(utf8_of(value.get_string()), c.kept);
					} else {
						EXPECT_EQ(utf8_of(p_reader.get_string()), c.kept);
					}
					EXPECT_EQ(p_reader.get_bytes_left(), 0);
				});
			}
		}
	}
}

TEST_F(StreamTest, CompoundValuesTakeTheirFixedSizes) {
	struct Case {
		const char *name;
		WriteFunc write;
		size_t size;
	};
	const Case cases[] = {
		{ "Vector3", [](Serializer &s) { s.add_vector3(Vector3(1, 2, 3)); }, 12 },
		{ "Plane", [](Serializer &s) { s.add_plane(Plane(1, 2, 3, 4)); }, 32 },
		{ "Quat", [](Serializer &s) { s.add_quat(Quat(1, 2, 3, 4)); }, 32 },
		{ "Rect3", [](Serializer &s) { s.add_rect3(Rect3(Vector3(1, 2, 3), Vector3(4, 5, 6))); }, 24 },
		{ "Color", [](Serializer &s) { s.add_color(Color(1, 2, 3, 4)); }, 4 },
		{ "Matrix4", [](Serializer &s) { s.add_matrix4(Matrix4()); }, 128 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(file_bytes(c.write).size(), c.size);
		EXPECT_EQ(array_bytes(c.write).size(), c.size);
	}
}

TEST_F(StreamTest, CompoundValuesReadBackThroughEveryPairOfWriterAndReader) {
	const Vector3 vector(0.1f, -2.0f, 3.5f);
	const Plane plane(0.6f, 0.8f, 0.0f, -1.25f);
	const Quat quat(0.1f, 0.2f, 0.3f, 0.9f);
	const Rect3 rect(Vector3(-1, -2, -3), Vector3(0.5f, 0.25f, 8));
	const Color color(10, 20, 30, 40);
	Matrix4 matrix;
	matrix.set_translation(Vector3(5, 6, 7));
	matrix.elements[0][1] = 0.3f;

	WriteFunc write = [&](Serializer &s) {
		s.add_vector3(vector);
		s.add_plane(plane);
		s.add_quat(quat);
		s.add_rect3(rect);
		s.add_color(color);
		s.add_matrix4(matrix);
	};
	std::string from_file = file_bytes(write);
	EXPECT_EQ(hex_bytes(from_file), hex_bytes(array_bytes(write)));

	// The matrix goes in storage order: the translation's x is its 13th double.
	const size_t matrix_at = 12 + 32 + 32 + 24 + 4;
	EXPECT_EQ(hex_bytes(from_file.substr(matrix_at + 12 * 8, 8)), hex_bytes(bytes({ 0, 0, 0, 0, 0, 0, 0x14, 0x40 })));

	read_with_both(from_file, [&](Deserializer &p_reader, const char *p_name) {
		SCOPED_TRACE(p_name);
		EXPECT_EQ(p_reader.get_vector3(), vector);
		Plane p = p_reader.get_plane();
		EXPECT_EQ(p.normal, plane.normal);
		EXPECT_EQ(p.d, plane.d);
		EXPECT_EQ(p_reader.get_quat(), quat);
		EXPECT_EQ(p_reader.get_rect3(), rect);
		EXPECT_EQ(p_reader.get_color(), color);
		EXPECT_EQ(p_reader.get_matrix4(), matrix);
		EXPECT_EQ(p_reader.get_bytes_left(), 0);
	});
}

TEST_F(StreamTest, ArraysCarryNoCount) {
	const Uint32 values[3] = { 1, 2, 0x01020304 };
	WriteFunc write = [&](Serializer &s) { s.add_uint32_array(values, 3); };
	std::string expected = bytes({ 1, 0, 0, 0, 2, 0, 0, 0, 4, 3, 2, 1 });
	EXPECT_EQ(hex_bytes(file_bytes(write)), hex_bytes(expected));
	EXPECT_EQ(hex_bytes(array_bytes(write)), hex_bytes(expected));
}

TEST_F(StreamTest, ArraysOfEveryKindReadBack) {
	const Uint8 u8[3] = { 1, 0xFF, 3 };
	const Uint16 u16[2] = { 0xBEEF, 2 };
	const Uint32 u32[2] = { 0xDEADBEEF, 3 };
	const Uint64 u64[2] = { 0x0102030405060708ull, 4 };
	const float f[2] = { 0.5f, -1.75f };
	const double d[2] = { 1e300, -0.125 };
	WriteFunc write = [&](Serializer &s) {
		s.add_uint8_array(u8, 3);
		s.add_uint16_array(u16, 2);
		s.add_uint32_array(u32, 2);
		s.add_uint64_array(u64, 2);
		s.add_float_array(f, 2);
		s.add_double_array(d, 2);
	};
	std::string stream = file_bytes(write);
	ASSERT_EQ(stream.size(), 3u + 4 + 8 + 16 + 8 + 16);
	EXPECT_EQ(hex_bytes(stream), hex_bytes(array_bytes(write)));

	read_with_both(stream, [&](Deserializer &p_reader, const char *p_name) {
		SCOPED_TRACE(p_name);
		Uint8 r8[3] = {};
		Uint16 r16[2] = {};
		Uint32 r32[2] = {};
		Uint64 r64[2] = {};
		float rf[2] = {};
		double rd[2] = {};
		p_reader.get_uint8_array(r8, 3);
		p_reader.get_uint16_array(r16, 2);
		p_reader.get_uint32_array(r32, 2);
		p_reader.get_uint64_array(r64, 2);
		p_reader.get_float_array(rf, 2);
		p_reader.get_double_array(rd, 2);
		EXPECT_EQ(std::vector<Uint8>(r8, r8 + 3), std::vector<Uint8>(u8, u8 + 3));
		EXPECT_EQ(std::vector<Uint16>(r16, r16 + 2), std::vector<Uint16>(u16, u16 + 2));
		EXPECT_EQ(std::vector<Uint32>(r32, r32 + 2), std::vector<Uint32>(u32, u32 + 2));
		EXPECT_EQ(std::vector<Uint64>(r64, r64 + 2), std::vector<Uint64>(u64, u64 + 2));
		EXPECT_EQ(std::vector<float>(rf, rf + 2), std::vector<float>(f, f + 2));
		EXPECT_EQ(std::vector<double>(rd, rd + 2), std::vector<double>(d, d + 2));
		EXPECT_FALSE(p_reader.has_run_short());
	});
}

// The file's byte-order switch reaches the integers, which go through the
// file's own stores, but never the floats, which the stream splits itself.
TEST_F(StreamTest, FileByteOrderSwitchTurnsIntegersOnly) {
	file->set_endian_swap(true);
	std::string stream = file_bytes([](Serializer &s) {
		s.add_uint32(0x01020304);
		s.add_float(0.5f);
	});
	EXPECT_EQ(hex_bytes(stream), "01 02 03 04 00 00 00 3F");
	read_with_file(stream, [](Deserializer &p_reader) {
		EXPECT_EQ(p_reader.get_uint32(), 0x01020304u);
		EXPECT_EQ(p_reader.get_float(), 0.5f);
	});
}

// A file reader takes a value's doubles and bytes in one block; they keep
// their own order whatever the file's, only the counts turn.
TEST_F(StreamTest, BlocksOfDoublesAndBytesIgnoreTheFileByteOrder) {
	Variant reals(Variant::REAL_ARRAY, 2);
	reals.array_set_real(0, 0.5);
	reals.array_set_real(1, -3);
	Variant byte_array(Variant::BYTE_ARRAY, 3);
	for (int i = 0; i < 3; i++)
		byte_array.array_set_byte(i, Uint8(i + 1));
	file->set_endian_swap(true);
	std::string stream = file_bytes([&](Serializer &s) {
		s.add_variant(reals);
		s.add_variant(byte_array);
	});
	EXPECT_EQ(hex_bytes(stream.substr(0, 13)), "15 00 00 00 02 00 00 00 00 00 00 E0 3F");
	read_with_file(stream, [&](Deserializer &p_reader) {
		Variant a, b;
		EXPECT_EQ(p_reader.get_variant(a), OK);
		EXPECT_EQ(p_reader.get_variant(b), OK);
		ASSERT_EQ(a.get_type(), Variant::REAL_ARRAY);
		ASSERT_EQ(a.size(), 2);
		EXPECT_EQ(a.array_get_real(0), 0.5);
		EXPECT_EQ(a.array_get_real(1), -3.0);
		ASSERT_EQ(b.get_type(), Variant::BYTE_ARRAY);
		ASSERT_EQ(b.size(), 3);
		EXPECT_EQ(b.array_get_byte(2), 3);
	});
}

// What a big-endian host does to a block read whole.
TEST(LittleEndianBlocks, SwapReversesEachElement) {
	struct Case {
		int size;
		std::vector<Uint8> want;
	};
	const Case cases[] = {
		{ 1, { 1, 2, 3, 4, 5, 6, 7, 8 } },
		{ 4, { 4, 3, 2, 1, 8, 7, 6, 5 } },
		{ 8, { 8, 7, 6, 5, 4, 3, 2, 1 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		std::vector<Uint8> block = { 1, 2, 3, 4, 5, 6, 7, 8 };
		swap_block_bytes(block.data(), 8 / c.size, c.size);
		EXPECT_EQ(block, c.want);
	}
}

TEST_F(StreamTest, ArrayWriterCanBeClearedAndReused) {
	SerializerArray writer;
	writer.add_uint32(7);
	writer.clear();
	writer.add_uint8(9);
	EXPECT_EQ(hex_bytes(array_bytes(writer)), "09");
}

// The writer's buffer grows many times over; a copy of the array taken on
// the way keeps the bytes it had, and the array always holds exactly what
// was written.
TEST_F(StreamTest, ArrayWriterKeepsEveryByteAsItGrows) {
	SerializerArray writer;
	std::string want;
	DVector<Uint8> early;
	for (Uint32 i = 0; i < 20000; i++) {
		writer.add_uint32(i * 2654435761u);
		Uint8 bytes[4] = { Uint8(i * 2654435761u), Uint8((i * 2654435761u) >> 8), Uint8((i * 2654435761u) >> 16), Uint8((i * 2654435761u) >> 24) };
		want.append(reinterpret_cast<const char *>(bytes), 4);
		if (i == 999)
			early = writer.get_array();
	}
	EXPECT_EQ(early.size(), 4000);
	EXPECT_EQ(array_bytes(writer), want);
	EXPECT_EQ(writer.get_array().size(), 80000);
	EXPECT_EQ(early.get(3999), Uint8(want[3999]));
}

class ArrayWriterPoolTest : public FailingPoolTest {};

TEST_F(ArrayWriterPoolTest, AWriteTheBufferCannotTakeIsDroppedWithAReport) {
	SerializerArray writer;
	writer.add_uint32(0x04030201);
	pool->fail_realloc = true;
	pool->fail_above = 100;
	ReportRecorder recorder;
	std::vector<Uint8> big(300, 7);
	writer.add_uint8_array(big.data(), int(big.size()));
	writer.add_uint8(5); // fits what the buffer has
	pool->fail_realloc = false;
	pool->fail_above = -1;
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !grown ' failed." });
	const DVector<Uint8> &bytes = writer.get_array();
	ASSERT_EQ(bytes.size(), 5);
	EXPECT_EQ(bytes.get(0), 1);
	EXPECT_EQ(bytes.get(4), 5);
}
