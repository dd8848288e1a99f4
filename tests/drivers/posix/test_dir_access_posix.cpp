/*
 * Drives the POSIX directory driver against a real temporary directory, with the outcome on disk
 * read back mostly through TempDir, not through the driver. The fixture registers the directory
 * and file drivers, creates one DirAccess and at the end verifies that the process's own working
 * directory never moved. The listing, rename, remove and copy tests lean on that setup. Copying
 * goes through FileAccess, so replacing its factory lets a test supply a source held in memory. A
 * copy that cannot finish runs in a child process, because it lowers a process-wide limit.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drivers/posix/dir_access_posix.h"
#include "drivers/posix/file_access_posix.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_text.h"
#include "tests/support/wrapping_file.h"

class DirAccessPosixTest : public PoolTest {
protected:
	TempDir dir;
	DirAccess *da = nullptr;
	std::string process_dir;

	void SetUp() override {
		PoolTest::SetUp();
		DirAccessPosix::register_driver();
		FileAccessPosix::register_driver();
		// Both drivers have to be registered by now: this call needs the directory factory, and
		// copy later opens its files through the FileAccess one.
		da = DirAccess::create();
		// Given a null buffer, getcwd allocates the result itself, so it is copied into the string
		// and then freed.
		char *cwd = getcwd(nullptr, 0);
		process_dir = cwd;
		free(cwd);
	}
	void TearDown() override {
		pool_delete(da);
		// The factories are globals that outlive the fixture, so they are cleared to keep this
		// driver out of later tests.
		DirAccess::create_func = nullptr;
		FileAccess::create_func = nullptr;
		char *cwd = getcwd(nullptr, 0);
		EXPECT_EQ(process_dir, cwd); // nothing here ever moves the process
		free(cwd);
		PoolTest::TearDown();
	}
	String path(const std::string &p_name) { return String::from_utf8((dir / p_name).c_str()); }
};

TEST_F(DirAccessPosixTest, ChangeDirKeepsItsOwnCurrentDirectory) {
	EXPECT_EQ(utf8_of(da->get_current_dir()), process_dir);
	mkdir((dir / "sub").c_str(), 0755);
	mkdir((dir / "sub/n\xc3\xa9 x").c_str(), 0755);
	// change_dir, make_dir, rename, remove and list_dir_begin return true on failure, so
	// EXPECT_FALSE marks a step that has to work. file_exists has the usual sense.
	EXPECT_FALSE(da->change_dir(String::from_utf8(dir.get_path().c_str())));
	// A relative name is resolved against the driver's own directory; the process is still
	// somewhere else.
	EXPECT_FALSE(da->change_dir("sub"));
	EXPECT_EQ(utf8_of(da->get_current_dir()), dir / "sub");
	EXPECT_TRUE(da->change_dir("missing"));
	EXPECT_EQ(utf8_of(da->get_current_dir()), dir / "sub");
	dir.write_file("sub/file", "x");
	EXPECT_TRUE(da->change_dir("file")); // not a directory
	EXPECT_FALSE(da->change_dir(String::from_utf8("n\xc3\xa9 x")));
	EXPECT_EQ(utf8_of(da->get_current_dir()), dir / "sub/n\xc3\xa9 x");
	// The parent step is resolved, not appended: the path reads back as "sub" with no ".." in it.
	EXPECT_FALSE(da->change_dir(".."));
	EXPECT_EQ(utf8_of(da->get_current_dir()), dir / "sub");
	EXPECT_FALSE(da->make_dir("made"));
	EXPECT_TRUE(dir.exists("sub/made"));
	EXPECT_TRUE(da->make_dir("made"));
}

TEST_F(DirAccessPosixTest, ListingGivesEveryEntryWithItsKind) {
	mkdir((dir / "folder").c_str(), 0755);
	dir.write_file("file", "x");
	ASSERT_FALSE(da->change_dir(path("")));
	ASSERT_FALSE(da->list_dir_begin());
	std::map<std::string, bool> seen;
	// Four entries are expected, so ten rounds are enough, and a listing that never ended would
	// fail the test instead of hanging it.
	for (int guard = 0; guard < 10; guard++) {
		bool is_dir = false;
		String name = da->get_next(&is_dir);
		if (name.empty())
			break;
		seen[utf8_of(name)] = is_dir;
	}
	// Comparing maps checks names and kinds but not order, which the system leaves open.
	std::map<std::string, bool> want = { { ".", true }, { "..", true }, { "folder", true }, { "file", false } };
	EXPECT_EQ(seen, want);
	EXPECT_TRUE(da->get_next().empty());

	// An entry deleted after the listing began is not a crash.
	ASSERT_FALSE(da->list_dir_begin());
	unlink((dir / "file").c_str());
	// No count is checked, because the system may or may not still return the deleted name. A null
	// kind pointer has to be accepted too.
	for (int guard = 0; guard < 10 && !da->get_next(nullptr).empty(); guard++) {
	}
	da->list_dir_end();

	ASSERT_FALSE(da->change_dir("folder"));
	rmdir((dir / "folder").c_str());
	EXPECT_TRUE(da->list_dir_begin());
	EXPECT_TRUE(da->get_next().empty());
}

TEST_F(DirAccessPosixTest, DrivesDoNotExist) {
	EXPECT_EQ(da->get_drive_count(), 0);
	// With a count of 0, the count itself is the first index past the end.
	EXPECT_TRUE(da->get_drive(da->get_drive_count()).empty());
	EXPECT_TRUE(da->get_drive(-1).empty());
	EXPECT_EQ(da->get_space_left(), -1);
}

TEST_F(DirAccessPosixTest, RemoveRenameAndFileExists) {
	dir.write_file("a", "A");
	dir.write_file("b", "B");
	mkdir((dir / "empty").c_str(), 0755);
	EXPECT_TRUE(da->file_exists(path("a")));
	EXPECT_FALSE(da->file_exists(path("empty")));

	EXPECT_FALSE(da->rename(path("a"), path("b"))); // replaces b
	EXPECT_EQ(dir.read_file("b"), "A");
	EXPECT_FALSE(dir.exists("a"));
	EXPECT_TRUE(da->rename(path("missing"), path("b"))); // fails, b stays
	EXPECT_EQ(dir.read_file("b"), "A");

	// remove prints its "erasing" line before the outcome is known, so the failed removal of
	// "gone" adds a third line.
	testing::internal::CaptureStdout();
	EXPECT_FALSE(da->remove(path("b")));
	EXPECT_FALSE(da->remove(path("empty")));
	EXPECT_TRUE(da->remove(path("gone")));
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out, "erasing " + (dir / "b") + "\nerasing " + (dir / "empty") + "\nerasing " + (dir / "gone") + "\n");
	EXPECT_FALSE(dir.exists("b"));
	EXPECT_FALSE(dir.exists("empty"));
}

TEST_F(DirAccessPosixTest, CopyIsByteIdenticalAndReportsAMissingSource) {
	std::string bytes;
	// The i >> 8 term shifts the pattern every 256 bytes: i = 0 gives 0, i = 256 gives 1792 + 1,
	// which is 1 as a byte. Without it a misplaced block could compare equal.
	for (int i = 0; i < 70000; i++)
		bytes += char(i * 7 + (i >> 8));
	dir.write_file("src", bytes);
	dir.write_file("dst", "older and longer than nothing");
	EXPECT_EQ(da->copy(path("src"), path("dst")), OK);
	EXPECT_EQ(dir.read_file("dst"), bytes);

	ReportRecorder recorder;
	EXPECT_EQ(da->copy(path("missing"), path("never")), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' err ' failed. returned: err" });
	// The source has to open before the destination is touched, or a failed copy would leave an
	// empty file behind.
	EXPECT_FALSE(dir.exists("never"));
}

// Opening the destination for writing empties it: a destination that is the
// source file, by whatever name, is refused before that and keeps its bytes.
TEST_F(DirAccessPosixTest, CopyOntoTheSourceItselfIsRefused) {
	const std::string bytes = "precious save data";
	dir.write_file("keep", bytes);
	ASSERT_EQ(mkdir((dir / "sub").c_str(), 0777), 0);
	ASSERT_EQ(symlink((dir / "keep").c_str(), (dir / "link").c_str()), 0);
	// A hard link has its own path and is no symlink, so comparing resolved names would not catch
	// it; the identity of the file has to be compared.
	ASSERT_EQ(link((dir / "keep").c_str(), (dir / "hard").c_str()), 0);
	struct Case {
		const char *from, *to;
	};
	const Case cases[] = {
		{ "keep", "keep" },
		{ "keep", "sub/../keep" },
		{ "keep", "link" },
		{ "link", "keep" },
		{ "keep", "hard" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.from) + " onto " + c.to);
		ReportRecorder recorder;
		EXPECT_EQ(da->copy(path(c.from), path(c.to)), ERR_INVALID_PARAMETER);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "copy refused: the destination is the source file itself: " + utf8_of(path(c.to)) });
		EXPECT_EQ(dir.read_file("keep"), bytes);
	}
	// A copy beside it is still a copy.
	EXPECT_EQ(da->copy(path("link"), path("sub/copy")), OK);
	EXPECT_EQ(dir.read_file("sub/copy"), bytes);
}

// A copy whose bytes never reached the disk (a file size limit in a child
// process) is not a success.
TEST_F(DirAccessPosixTest, ACopyThatNeverReachedTheDiskIsNotASuccess) {
	dir.write_file("src", std::string(2000, 's')); // within stdio's buffer: the failure shows at close
	auto in_child = [&]() -> int {
		// By default this signal kills the process. Ignored, the oversized write fails with an
		// error that copy can return.
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = { 1000, 1000 };
		setrlimit(RLIMIT_FSIZE, &limit);
		return da->copy(path("src"), path("dst")) == ERR_FILE_CANT_WRITE ? 0 : 1;
	};
	// The lowered limit holds for the whole process, so it is set only in the child, whose exit
	// code carries the answer back.
	EXPECT_EXIT(_exit(in_child()), ::testing::ExitedWithCode(0), "");
}

// A source whose length does not fit 32 bits is copied to its end, in
// blocks; one whose read the system refuses is no copy.
TEST_F(DirAccessPosixTest, CopyReadsTheSourceToItsEnd) {
	std::string bytes;
	// Three full blocks and a tail of 77 bytes, so both the repeated and the short last read are
	// covered.
	for (int i = 0; i < 3 * DirAccess::COPY_BLOCK + 77; i++)
		bytes += char(i * 11 + (i >> 12));
	WrappingFile::source() = bytes;
	FileAccess::create_func = WrappingFile::create;
	EXPECT_EQ(da->copy("big", "copy"), OK);
	EXPECT_TRUE(WrappingFile::written() == bytes);
	// Both strings are shared by all WrappingFile objects, so they are emptied before anything
	// else uses them.
	WrappingFile::source().clear();
	WrappingFile::written().clear();

	FileAccessPosix::register_driver();
	// This file opens, but reading it at offset 0 fails because nothing is mapped there. The error
	// therefore comes from the read, not from the open.
	EXPECT_EQ(da->copy("/proc/self/mem", path("mem")), ERR_FILE_CANT_READ);
}
