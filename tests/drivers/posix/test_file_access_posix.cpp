/*
 * Checks the POSIX file driver by pairing its reads and writes with the raw bytes that the
 * temporary directory holds. One file object from the fixture is opened, closed and reopened,
 * which also shows what survives a close, such as the byte order setting, and what a new open
 * resets, such as the error. Misuse is checked through the exact reports that a ReportRecorder
 * collects. Block transfers are compared with a second object that reads the same file byte by
 * byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "os/path_translator.h"
#include "tests/support/posix_file_fixture.h"
#include "tests/support/report_recorder.h"

class FileAccessPosixTest : public PosixFileTest {
protected:
	void TearDown() override {
		// The translator is a global that one test sets; left in place, it would rewrite paths in
		// later tests.
		path_translator_func = nullptr;
		PosixFileTest::TearDown();
	}
};

TEST_F(FileAccessPosixTest, ByteOrder) {
	dir.write_file("four", std::string("\x01\x02\x03\x04", 4));
	ASSERT_EQ(file->open(path("four"), FileAccess::READ), OK);
	// Unswapped, the first byte in the file is the lowest: 01 02 03 04 reads as 0x04030201.
	EXPECT_EQ(file->get_32(), 0x04030201u);
	file->seek(0);
	file->set_endian_swap(true);
	EXPECT_EQ(file->get_32(), 0x01020304u);
	file->close();

	struct Case {
		bool swap;
		const char *bytes;
	} cases[] = { { false, "\x04\x03\x02\x01" }, { true, "\x01\x02\x03\x04" } };
	for (const Case &c : cases) {
		// Set while the file is closed, so the setting has to survive the open that follows.
		file->set_endian_swap(c.swap);
		ASSERT_EQ(file->open(path("out"), FileAccess::WRITE), OK);
		file->store_32(0x01020304);
		file->close();
		EXPECT_EQ(dir.read_file("out"), std::string(c.bytes, 4)) << c.swap;
	}
	file->set_endian_swap(false);
	ASSERT_EQ(file->open(path("wide"), FileAccess::WRITE), OK);
	// The 16-bit value puts the 64-bit one at offset 2. The round trip shows that reading and
	// writing agree, not which layout they use.
	file->store_16(0xBEEF);
	file->store_64(0x0102030405060708ull);
	file->close();
	ASSERT_EQ(file->open(path("wide"), FileAccess::READ), OK);
	EXPECT_EQ(file->get_16(), 0xBEEF);
	EXPECT_EQ(file->get_64(), 0x0102030405060708ull);
}

TEST_F(FileAccessPosixTest, OpenRefusals) {
	mkdir((dir / "sub").c_str(), 0755);
	dir.write_file("f", "x");
	// On Linux, fopen can open a directory for reading, so success of the open alone does not
	// prove that the path is a file.
	EXPECT_EQ(file->open(path("sub"), FileAccess::READ), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(file->open(path("missing"), FileAccess::READ), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(file->open(path("f"), 4), ERR_INVALID_PARAMETER);
	ASSERT_EQ(file->open(path("f"), FileAccess::READ), OK);
	// Created only here, so the refusals above may report or stay silent; the exact message is
	// checked for the second open alone.
	ReportRecorder recorder;
	EXPECT_EQ(file->open(path("f"), FileAccess::READ), ERR_ALREADY_IN_USE);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' f ' failed. returned: ERR_ALREADY_IN_USE" });
}

TEST_F(FileAccessPosixTest, EndOfFileIsSeenOnlyPastTheEnd) {
	dir.write_file("three", "abc");
	ASSERT_EQ(file->open(path("three"), FileAccess::READ), OK);
	EXPECT_EQ(file->get_len(), 3u);
	Uint8 buffer[3];
	file->get_buffer(buffer, 3);
	EXPECT_EQ(std::string((char *)buffer, 3), "abc");
	EXPECT_FALSE(file->eof_reached());
	// A read past the end gives 0, which looks like a stored zero byte; only eof_reached tells
	// them apart.
	EXPECT_EQ(file->get_8(), 0);
	EXPECT_TRUE(file->eof_reached());
	EXPECT_EQ(file->get_error(), ERR_FILE_EOF);
	file->seek(0);
	EXPECT_FALSE(file->eof_reached());
	EXPECT_EQ(file->get_8(), 'a');
	// The offset counts from the end: length 3 with -1 lands on position 2, the 'c'.
	file->seek_end(-1);
	EXPECT_EQ(file->get_pos(), 2u);
	EXPECT_EQ(file->get_8(), 'c');
}

TEST_F(FileAccessPosixTest, ReadWriteKeepsAnExistingFile) {
	dir.write_file("three", "abc");
	ASSERT_EQ(file->open(path("three"), FileAccess::READ_WRITE), OK);
	file->store_8('X');
	// C streams need a flush or a seek between a write and a read. The caller does neither here,
	// so the driver has to: X goes to offset 0, 'b' comes from 1 and Y goes to 2.
	EXPECT_EQ(file->get_8(), 'b'); // reading right after writing
	file->store_8('Y');
	file->close();
	EXPECT_EQ(dir.read_file("three"), "XbY");

	// A missing file is created by this mode, while an existing one above kept its content.
	ASSERT_EQ(file->open(path("new"), FileAccess::READ_WRITE), OK);
	file->store_8('n');
	file->close();
	EXPECT_EQ(dir.read_file("new"), "n");
}

TEST_F(FileAccessPosixTest, ClosedFileReportsAndAnswers) {
	ReportRecorder recorder;
	EXPECT_FALSE(file->is_open());
	EXPECT_EQ(file->get_8(), 0);
	EXPECT_EQ(file->get_len(), 0u);
	EXPECT_EQ(file->get_pos(), 0u);
	file->store_8(1);
	file->seek(0);
	// Five calls give five reports in call order, and is_open gives none. get_pos answers 0 as
	// well, but its report carries no return value.
	std::vector<std::string> want = { "Condition ' !f ' failed. returned: 0", "Condition ' !f ' failed. returned: 0",
		"Condition ' !f ' failed.", "Condition ' !f ' failed.", "Condition ' !f ' failed." };
	EXPECT_EQ(recorder.messages(), want);
}

TEST_F(FileAccessPosixTest, NamesAndPrefixes) {
	dir.write_file("n\xc3\xa9 w space", "ok");
	EXPECT_TRUE(file->file_exists(path("n\xc3\xa9 w space")));
	EXPECT_FALSE(file->file_exists(path("missing")));
	mkdir((dir / "d").c_str(), 0755);
	EXPECT_FALSE(file->file_exists(path("d")));

	// open resolves engine prefixes; file_exists never does.
	static std::string root;
	// The lambda captures nothing, so the directory reaches it through a static. It is assigned
	// separately because a static initializer runs only once, while each run has a new directory.
	root = dir.get_path();
	path_translator_func = [](const String &p_path) {
		String out = p_path;
		out.replace("res://", String::from_utf8((root + "/").c_str()));
		return out;
	};
	ASSERT_EQ(file->open(String::from_utf8("res://n\xc3\xa9 w space"), FileAccess::READ), OK);
	EXPECT_EQ(file->get_8(), 'o');
	EXPECT_FALSE(file->file_exists(String::from_utf8("res://n\xc3\xa9 w space")));
}

// Bytes that never reach the file (a full disk; here a file size limit in a
// child process) are reported by get_error after close, even when a seek came
// between the write and the close.
TEST_F(FileAccessPosixTest, AWriteThatNeverReachedTheFileShowsAfterClose) {
	auto in_child = [&]() -> int {
		// The default action of this signal would end the child before the driver could record the
		// failed write.
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = { 100, 100 };
		setrlimit(RLIMIT_FSIZE, &limit);
		bool ok = file->open(path("limited"), FileAccess::WRITE) == OK;
		for (int i = 0; i < 10000; i++)
			file->store_8(Uint8(i));
		// The loss happens before this point, since 10000 bytes cannot fit under a limit of 100.
		// The write after the seek is at offset 0, within the limit, so the error has to be
		// remembered and not replaced by a later success.
		file->seek(0);
		file->store_8(1);
		file->close();
		ok = ok && file->get_error() == ERR_FILE_CANT_WRITE;
		// A fresh open starts clean.
		ok = ok && file->open(path("small"), FileAccess::WRITE) == OK;
		file->store_8(1);
		file->close();
		ok = ok && file->get_error() == OK;
		return ok ? 0 : 1;
	};
	EXPECT_EXIT(_exit(in_child()), ::testing::ExitedWithCode(0), "");
}

namespace {

// What one read left behind: the bytes and what the file said after it.
struct ReadResult {
	std::vector<Uint8> bytes;
	bool eof;
	Error error;
	bool operator==(const ReadResult &p_other) const { return bytes == p_other.bytes && eof == p_other.eof && error == p_other.error; }
};

} // namespace

// Block reads and writes give exactly what the byte loops of FileAccess gave:
// the same bytes, zeros past the end, and the same end-of-file answers.
TEST_F(FileAccessPosixTest, BuffersMoveAsTheByteLoopsDid) {
	struct Case {
		int size;
		std::vector<int> reads;
	};
	// In the 70000 case the first read leaves 4464 bytes, so the second gets those and then zeros,
	// and the third lies wholly past the end. The negative count has to change nothing, so the
	// read of 2 after it still starts at offset 0.
	const Case cases[] = {
		{ 0, { 1, 0, 4 } },
		{ 3, { 3, 1 } }, // exactly to the end: no end of file yet
		{ 10, { 4, 4, 4, 4 } },
		{ 70000, { 65536, 10000, 100 } },
		{ 44, { 100000 } }, // far more than the file holds
		{ 5, { -3, 2 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		std::string bytes;
		for (int i = 0; i < c.size; i++)
			bytes += char(i * 13 + 7);
		dir.write_file("data", bytes);
		// The reference: a separate object with its own position in the same file, advanced only
		// through get_8.
		FileAccessPosix by_byte;
		ASSERT_EQ(by_byte.open(path("data"), FileAccess::READ), OK);
		ASSERT_EQ(file->open(path("data"), FileAccess::READ), OK);
		for (int n : c.reads) {
			SCOPED_TRACE(n);
			// The 0xAA filler exposes bytes that the block read leaves unwritten, since the loop
			// stores zeros past the end. max keeps a negative count from becoming a huge vector
			// size.
			ReadResult block{ std::vector<Uint8>(size_t(std::max(n, 0)), 0xAA), false, OK };
			file->get_buffer(block.bytes.data(), n);
			block.eof = file->eof_reached();
			block.error = file->get_error();
			ReadResult loop{ std::vector<Uint8>(size_t(std::max(n, 0)), 0xAA), false, OK };
			for (int i = 0; i < n; i++)
				loop.bytes[size_t(i)] = by_byte.get_8();
			loop.eof = by_byte.eof_reached();
			loop.error = by_byte.get_error();
			EXPECT_TRUE(block == loop);
			// Positions have to agree as well, or the next read would start from different places.
			EXPECT_EQ(file->get_pos(), by_byte.get_pos());
		}
		file->close();

		// Written in blocks, read back whole.
		ASSERT_EQ(file->open(path("copy"), FileAccess::WRITE), OK);
		file->store_buffer(reinterpret_cast<const Uint8 *>(bytes.data()), int(bytes.size()));
		file->store_buffer(reinterpret_cast<const Uint8 *>("xy"), -2); // nothing
		file->close();
		EXPECT_EQ(file->get_error(), OK);
		EXPECT_EQ(dir.read_file("copy"), bytes);
	}
}

TEST_F(FileAccessPosixTest, CountedReadsStopAtTheEnd) {
	dir.write_file("short", std::string(44, 's'));
	ASSERT_EQ(file->open(path("short"), FileAccess::READ), OK);
	std::vector<Uint8> buffer(1 << 20, 0xAA);
	EXPECT_EQ(file->get_buffer_counted(buffer.data(), int(buffer.size())), 44);
	EXPECT_EQ(buffer[43], 's');
	// The byte right after the data is zeroed, although the returned count already leaves it out.
	EXPECT_EQ(buffer[44], 0);
	EXPECT_TRUE(file->eof_reached());
	EXPECT_EQ(file->get_buffer_counted(buffer.data(), 10), 0);
}

TEST_F(FileAccessPosixTest, FailedReadsAndClosedFilesReport) {
	// A stream opened for writing cannot be read: the system's refusal is
	// the file's error, not an end of file.
	ASSERT_EQ(file->open(path("out"), FileAccess::WRITE), OK);
	Uint8 buffer[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
	EXPECT_EQ(file->get_buffer_counted(buffer, 8), 0);
	EXPECT_EQ(file->get_error(), ERR_FILE_CANT_READ);
	EXPECT_FALSE(file->eof_reached());
	// Even a refused read clears the buffer, so the caller never sees its old content as data.
	EXPECT_EQ(buffer[0], 0);
	file->close();

	ReportRecorder recorder;
	file->get_buffer(buffer, 8);
	file->store_buffer(buffer, 8);
	// Three calls but two reports: a request for nothing stays silent even on a closed file.
	file->get_buffer(buffer, 0);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !f ' failed.", "Condition ' !f ' failed." }));
}
