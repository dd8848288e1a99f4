#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include "os/path_translator.h"
#include "tests/support/posix_file_fixture.h"
#include "tests/support/report_recorder.h"

class FileAccessPosixTest : public PosixFileTest {
protected:
	void TearDown() override {
		path_translator_func = nullptr;
		PosixFileTest::TearDown();
	}
};

TEST_F(FileAccessPosixTest, ByteOrder) {
	dir.write_file("four", std::string("\x01\x02\x03\x04", 4));
	ASSERT_EQ(file->open(path("four"), FileAccess::READ), OK);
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
		file->set_endian_swap(c.swap);
		ASSERT_EQ(file->open(path("out"), FileAccess::WRITE), OK);
		file->store_32(0x01020304);
		file->close();
		EXPECT_EQ(dir.read_file("out"), std::string(c.bytes, 4)) << c.swap;
	}
	file->set_endian_swap(false);
	ASSERT_EQ(file->open(path("wide"), FileAccess::WRITE), OK);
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
	EXPECT_EQ(file->open(path("sub"), FileAccess::READ), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(file->open(path("missing"), FileAccess::READ), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(file->open(path("f"), 4), ERR_INVALID_PARAMETER);
	ASSERT_EQ(file->open(path("f"), FileAccess::READ), OK);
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
	EXPECT_EQ(file->get_8(), 0);
	EXPECT_TRUE(file->eof_reached());
	EXPECT_EQ(file->get_error(), ERR_FILE_EOF);
	file->seek(0);
	EXPECT_FALSE(file->eof_reached());
	EXPECT_EQ(file->get_8(), 'a');
	file->seek_end(-1);
	EXPECT_EQ(file->get_pos(), 2u);
	EXPECT_EQ(file->get_8(), 'c');
}

TEST_F(FileAccessPosixTest, ReadWriteKeepsAnExistingFile) {
	dir.write_file("three", "abc");
	ASSERT_EQ(file->open(path("three"), FileAccess::READ_WRITE), OK);
	file->store_8('X');
	EXPECT_EQ(file->get_8(), 'b'); // reading right after writing
	file->store_8('Y');
	file->close();
	EXPECT_EQ(dir.read_file("three"), "XbY");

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
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = { 100, 100 };
		setrlimit(RLIMIT_FSIZE, &limit);
		bool ok = file->open(path("limited"), FileAccess::WRITE) == OK;
		for (int i = 0; i < 10000; i++)
			file->store_8(Uint8(i));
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
