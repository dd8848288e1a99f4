/*
 * Checks the whole-file helpers against real files in the fixture's directory. Text is encoded as
 * UTF-8 on the way out but read back one unit per byte, so only ASCII text survives a round trip,
 * while buffers keep their bytes exactly. The failure tests pin the returned codes and reports,
 * and that a failed read leaves the caller's buffer alone.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>

#include "fileio/file_helpers.h"
#include "tests/fileio/fileio_test_support.h"
#include "tests/support/report_recorder.h"

class FileHelpersTest : public FileioTest {};

TEST_F(FileHelpersTest, TextGoesOutAsUtf8AndComesBackByteForUnit) {
	const String::CharType e_acute[] = { 0xE9, 0 };
	ASSERT_EQ(FileHelpers::write_string_to_file(path("t.txt"), String(e_acute)), OK);
	EXPECT_EQ(dir.read_file("t.txt"), "\xC3\xA9");

	// The reader does not decode: the single unit 0xE9 went out as two bytes and returns as two
	// units.
	String back = FileHelpers::read_file_to_string(path("t.txt"));
	ASSERT_EQ(back.length(), 2);
	EXPECT_EQ(back[0], 0x00C3);
	EXPECT_EQ(back[1], 0x00A9);

	// Every byte value, across several 256-byte pieces.
	std::string all;
	// 3 * 255 = 765 bytes, so the pieces end inside a round: index 255 holds 1 again.
	for (int round = 0; round < 3; round++) {
		for (int b = 1; b < 256; b++)
			all += char(b);
	}
	dir.write_file("all.bin", all);
	String units = FileHelpers::read_file_to_string(path("all.bin"));
	ASSERT_EQ(units.length(), int(all.size()));
	// Through Uint8 first, since a signed char above 127 would widen to a negative number.
	for (int i = 0; i < units.length(); i++)
		ASSERT_EQ(units[i], String::CharType(Uint8(all[size_t(i)]))) << i;
}

TEST_F(FileHelpersTest, BufferRoundTripsByteForByte) {
	for (int len : { 0, 1, 300 }) {
		SCOPED_TRACE(len);
		DVector<Uint8> out;
		out.resize(len);
		// Counts down from 255 to 0 at index 255, then starts over, so the 300-byte case has a
		// zero byte in its middle.
		for (int i = 0; i < len; i++)
			out.set(i, Uint8(255 - i % 256));
		ASSERT_EQ(FileHelpers::write_buffer_to_file(path("b.bin"), out), OK);
		EXPECT_EQ(int(dir.read_file("b.bin").size()), len);

		DVector<Uint8> in;
		in.resize(5); // replaced, not appended to
		ASSERT_EQ(FileHelpers::read_file_to_buffer(path("b.bin"), in), OK);
		ASSERT_EQ(in.size(), len);
		for (int i = 0; i < len; i++)
			ASSERT_EQ(in[i], out[i]) << i;
	}
}

TEST_F(FileHelpersTest, FailuresReportAndLeaveNothingBehind) {
	const String missing_dir = path("no/such/dir/f");
	DVector<Uint8> buffer;
	buffer.resize(3);
	buffer.set(0, 42);
	// Taken once the path and buffer exist; the recorder's scope closes before the second reading,
	// so its messages do not count.
	long before = memory_in_use();
	{
		ReportRecorder recorder;
		EXPECT_EQ(FileHelpers::read_file_to_string(path("missing")), String());
		EXPECT_EQ(FileHelpers::read_file_to_buffer(path("missing"), buffer), FAILED);
		EXPECT_EQ(FileHelpers::write_string_to_file(missing_dir, String("x")), FAILED);
		EXPECT_EQ(FileHelpers::write_buffer_to_file(missing_dir, buffer), FAILED);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
											   "Method/Function Failed, returning: \"\"",
											   "Method/Function Failed, returning: FAILED",
											   "Method/Function Failed, returning: FAILED",
											   "Method/Function Failed, returning: FAILED",
									   }));
	}
	EXPECT_EQ(memory_in_use(), before);
	EXPECT_EQ(buffer.size(), 3);
	EXPECT_EQ(buffer[0], 42);

	// With no way to create a file object, the helpers fail at their null check, before any open.
	FileAccess::create_func = nullptr;
	ReportRecorder recorder;
	EXPECT_EQ(FileHelpers::read_file_to_string(path("missing")), String());
	EXPECT_EQ(FileHelpers::read_file_to_buffer(path("missing"), buffer), FAILED);
	EXPECT_EQ(FileHelpers::write_buffer_to_file(path("x"), buffer), FAILED);
	EXPECT_TRUE(recorder.has("Condition ' !fa ' failed. returned: ret"));
	EXPECT_TRUE(recorder.has("Condition ' !fa ' failed. returned: FAILED"));
}

// A disk that fills up (here a file size limit, in a child process that alone
// gets it): the writes report it instead of success.
TEST_F(FileHelpersTest, AWriteThatNeverReachedTheDiskIsNotASuccess) {
	std::string big(2000, 'q'); // within stdio's buffer: the failure shows at close
	DVector<Uint8> buffer;
	buffer.resize(2000);
	auto in_child = [&]() -> int {
		// By default this signal kills the process; ignored, the write past the limit fails with
		// an error instead.
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = { 1000, 1000 };
		setrlimit(RLIMIT_FSIZE, &limit);
		bool ok = FileHelpers::write_string_to_file(path("s"), String(big.c_str())) == ERR_FILE_CANT_WRITE;
		ok = ok && FileHelpers::write_buffer_to_file(path("b"), buffer) == ERR_FILE_CANT_WRITE;
		// The limit holds per file, so four bytes still fit after both failures.
		ok = ok && FileHelpers::write_string_to_file(path("small"), String("fits")) == OK;
		return ok ? 0 : 1;
	};
	EXPECT_EXIT(_exit(in_child()), ::testing::ExitedWithCode(0), "");
}
