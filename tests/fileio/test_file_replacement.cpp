// FileReplacement over the POSIX drivers: what replaces a file keeps the old
// one's permission bits, a link stays a link with its target replaced, and
// the bytes are forced onto the disk before the rename; a sync the disk
// refuses fails the save and keeps the old file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "drivers/posix/dir_access_posix.h"
#include "drivers/posix/file_access_posix.h"
#include "fileio/file_replacement.h"
#include "tests/support/posix_file_fixture.h"

namespace {

class FileReplacementTest : public PosixFileTest {
protected:
	void SetUp() override {
		PosixFileTest::SetUp();
		DirAccessPosix::register_driver();
	}
	void TearDown() override {
		DirAccess::create_func = nullptr;
		PosixFileTest::TearDown();
	}

	// Replaces p_path with p_bytes through p_file.
	static Error replace(FileAccess *p_file, const String &p_path, const std::string &p_bytes) {
		FileReplacement out(p_file, p_path);
		Error err = out.open();
		if (err != OK)
			return err;
		p_file->store_buffer(reinterpret_cast<const Uint8 *>(p_bytes.data()), int(p_bytes.size()));
		return out.commit();
	}

	// The names in the folder p_name (the test's own when empty), sorted.
	std::vector<std::string> names(const std::string &p_name = "") const {
		std::vector<std::string> found;
		for (const auto &entry : std::filesystem::directory_iterator(p_name.empty() ? dir.get_path() : dir / p_name))
			found.push_back(entry.path().filename().string());
		std::sort(found.begin(), found.end());
		return found;
	}
};

mode_t mode_of(const std::string &p_path) {
	struct stat st;
	EXPECT_EQ(stat(p_path.c_str(), &st), 0) << p_path;
	return st.st_mode & 07777;
}

// A POSIX file whose sync is watched: it records what the file being
// replaced held when the sync came (the rename must not have happened yet),
// and can refuse, as a disk that fails to take the bytes would.
class WatchedSyncFile : public FileAccessPosix {
public:
	std::string replaced; // the file that must still hold its old bytes
	bool refuse = false;
	int syncs = 0;
	std::string replaced_at_sync;

	Error sync() override {
		syncs++;
		std::FILE *f = std::fopen(replaced.c_str(), "rb");
		replaced_at_sync.clear();
		if (f) {
			int c;
			while ((c = std::fgetc(f)) != EOF)
				replaced_at_sync += char(c);
			std::fclose(f);
		}
		if (refuse)
			return ERR_FILE_CANT_WRITE;
		return FileAccessPosix::sync();
	}
};

} // namespace

// A private file stays private, and any other mode stays what it was: the
// replacement is not left with the mode a new file gets.
TEST_F(FileReplacementTest, TheReplacementKeepsTheOldFilesMode) {
	const mode_t modes[] = { 0600, 0640, 0700, 0604 };
	for (mode_t mode : modes) {
		SCOPED_TRACE(mode);
		dir.write_file("saved", "old");
		ASSERT_EQ(chmod((dir / "saved").c_str(), mode), 0);
		ASSERT_EQ(replace(file, path("saved"), "new"), OK);
		EXPECT_EQ(dir.read_file("saved"), "new");
		EXPECT_EQ(mode_of(dir / "saved"), mode);
	}
}

// While the new bytes are written, the temporary of a file that exists is
// private whatever that file's mode, so a private file's new bytes are
// never readable by others; the rename gives it the old file's mode. A new
// file's temporary has the mode a new file gets, and keeps it. A temporary
// left with wider bits by an earlier run is not reused.
TEST_F(FileReplacementTest, TheTemporaryIsPrivateWhileItIsWritten) {
	dir.write_file("probe", "");
	const mode_t new_file_mode = mode_of(dir / "probe");
	struct Case {
		const char *name;
		bool exists;
		mode_t mode; // the old file's
		mode_t temporary; // while it is written
		mode_t final;
	};
	const Case cases[] = {
		{ "new file", false, 0, new_file_mode, new_file_mode },
		{ "private", true, 0600, 0600, 0600 },
		{ "readable", true, 0644, 0600, 0644 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::filesystem::remove(dir / "saved");
		if (c.exists) {
			dir.write_file("saved", "old");
			ASSERT_EQ(chmod((dir / "saved").c_str(), c.mode), 0);
		}
		// A leftover of a crashed save, readable by all.
		dir.write_file("saved.tmp", "stale");
		ASSERT_EQ(chmod((dir / "saved.tmp").c_str(), 0666), 0);
		FileReplacement out(file, path("saved"));
		ASSERT_EQ(out.open(), OK);
		file->store_buffer(reinterpret_cast<const Uint8 *>("new"), 3);
		EXPECT_EQ(mode_of(dir / "saved.tmp"), c.temporary);
		ASSERT_EQ(out.commit(), OK);
		EXPECT_EQ(dir.read_file("saved"), "new");
		EXPECT_EQ(mode_of(dir / "saved"), c.final);
	}
}

// A saved path that is a symbolic link stays a link, with the same text, and
// the file it leads to gets the new bytes; the temporary was beside that
// file, and nothing is left behind.
TEST_F(FileReplacementTest, ALinkStaysALinkAndItsTargetIsReplaced) {
	struct Case {
		const char *what;
		std::vector<std::pair<std::string, std::string>> links; // name, text (made in order)
		std::string target; // the file the chain ends at
	};
	std::filesystem::create_directory(dir / "real");
	const Case cases[] = {
		{ "relative link", { { "saved", "real/file" } }, "real/file" },
		{ "absolute link", { { "saved", dir / "real/file" } }, "real/file" },
		{ "relative link inside the other folder", { { "real/hop", "file" }, { "saved", "real/hop" } }, "real/file" },
		{ "link to a file not made yet", { { "saved", "real/new" } }, "real/new" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::filesystem::remove_all(dir / "real");
		std::filesystem::create_directory(dir / "real");
		dir.write_file("real/file", "old");
		for (const auto &link : c.links) {
			std::filesystem::remove(dir / link.first);
			ASSERT_EQ(symlink(link.second.c_str(), (dir / link.first).c_str()), 0);
		}
		ASSERT_EQ(replace(file, path("saved"), "new"), OK);
		for (const auto &link : c.links) {
			ASSERT_TRUE(std::filesystem::is_symlink(dir / link.first)) << link.first;
			EXPECT_EQ(std::filesystem::read_symlink(dir / link.first).string(), link.second);
		}
		EXPECT_EQ(dir.read_file(c.target), "new");
		for (const std::string &name : names("real"))
			EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
		for (const std::string &name : names())
			EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
	}
}

// The new bytes reach the disk while the old file is still in place: a
// crash after the rename can then never leave an empty or cut file. A sync
// the disk refuses is a failed save, and the old file stays.
TEST_F(FileReplacementTest, TheBytesAreSyncedBeforeTheRenameAndAFailedSyncKeepsTheOldFile) {
	for (bool refuse : { false, true }) {
		SCOPED_TRACE(refuse ? "sync refused" : "sync taken");
		dir.write_file("saved", "old");
		WatchedSyncFile watched;
		watched.replaced = dir / "saved";
		watched.refuse = refuse;
		EXPECT_EQ(replace(&watched, path("saved"), "new"), refuse ? ERR_FILE_CANT_WRITE : OK);
		EXPECT_EQ(watched.syncs, 1);
		EXPECT_EQ(watched.replaced_at_sync, "old");
		EXPECT_EQ(dir.read_file("saved"), refuse ? "old" : "new");
		EXPECT_EQ(names(), std::vector<std::string>{ "saved" });
	}
}

// A folder (named as it is, with a final "/", or through a link) is no file
// to replace: it is refused as a path that cannot be opened before anything
// is made, not after every byte was written, as a disk that refused them.
TEST_F(FileReplacementTest, AFolderIsRefusedBeforeAnythingIsWritten) {
	std::filesystem::create_directory(dir / "folder");
	dir.write_file("folder/inside", "kept");
	ASSERT_EQ(symlink("folder", (dir / "link").c_str()), 0);
	for (const char *name : { "folder", "folder/", "link" }) {
		SCOPED_TRACE(name);
		FileReplacement out(file, path(name));
		EXPECT_EQ(out.open(), ERR_FILE_CANT_OPEN);
		EXPECT_FALSE(file->is_open());
		EXPECT_EQ(names(), (std::vector<std::string>{ "folder", "link" }));
		EXPECT_EQ(names("folder"), std::vector<std::string>{ "inside" });
	}
}
