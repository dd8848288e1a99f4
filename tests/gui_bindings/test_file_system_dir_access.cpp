// FileSystem_DirAccess over a temporary folder, through the platform's real
// DirAccess: it answers what the DirAccess answers, never renames or removes,
// and a bridge without a DirAccess fails every call.

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "drivers/posix/dir_access_posix.h"
#include "drivers/posix/file_access_posix.h"
#include "gui_bindings/file_system_dir_access.h"
#include "os/dir_access.h"
#include "os/memory.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_text.h"

namespace {

// The bridge is compared with a small temporary tree on disk, or with a DirAccess opened directly
// on the same folder. A shared helper walks either object and turns it into name and is-folder
// pairs, so two listings compare with ==. The driver hooks are static function pointers: set-up
// fills them before it makes the bridge, and tear-down clears them after the bridge is deleted.
// Calls that return an error are true when they fail, while file_exists is true when the file is
// there.
typedef std::vector<std::pair<std::string, bool>> Listing;

class FileSystemDirAccessTest : public PoolTest {
protected:
	TempDir dir;
	GUI::FileSystem *fs = nullptr;

	void SetUp() override {
		PoolTest::SetUp();
		// The DirAccess hook has to be filled before the bridge is made: a bridge made while
		// create_func is null has no DirAccess and fails its calls.
		DirAccessPosix::register_driver();
		FileAccessPosix::register_driver();
		FileSystem_DirAccess::register_driver();
		fs = GUI::FileSystem::instance_func();
		mkdir((dir / "b_folder").c_str(), 0755);
		mkdir((dir / "a_folder").c_str(), 0755);
		dir.write_file("file.txt", "x");
		dir.write_file("b_folder/inner", "y");
	}
	void TearDown() override {
		if (fs)
			pool_delete(fs);
		// The hooks outlive the fixture, so they are cleared here to keep a later test from
		// inheriting them.
		GUI::FileSystem::instance_func = nullptr;
		DirAccess::create_func = nullptr;
		FileAccess::create_func = nullptr;
		PoolTest::TearDown();
	}
	String path(const std::string &p_name) { return String::from_utf8((dir / p_name).c_str()); }

	// Every entry of a listing, in order, up to the empty name.
	template <class Lister>
	static Listing list(Lister *p_lister) {
		Listing entries;
		// A true result is an error: no listing was opened, so the answer is empty and
		// list_dir_end is not called.
		if (p_lister->list_dir_begin())
			return entries;
		// The cap of 100 turns a lister that never gives the empty name into a failed comparison
		// instead of a hang.
		for (int guard = 0; guard < 100; guard++) {
			// Starting from true shows up a lister that leaves the flag unwritten for a plain
			// file.
			bool is_dir = true;
			String name = p_lister->get_next(&is_dir);
			if (name.empty())
				break;
			entries.push_back({ utf8_of(name), is_dir });
		}
		p_lister->list_dir_end();
		return entries;
	}
};

} // namespace

TEST_F(FileSystemDirAccessTest, TheHookMakesTheBridge) {
	ASSERT_NE(fs, nullptr);
	EXPECT_NE(dynamic_cast<FileSystem_DirAccess *>(fs), nullptr);
	EXPECT_TRUE(GUI::FileSystem::has_instance_func());
}

TEST_F(FileSystemDirAccessTest, AListingIsExactlyWhatTheDirAccessLists) {
	DirAccess *direct = DirAccess::create();
	ASSERT_FALSE(direct->change_dir(path("")));
	ASSERT_FALSE(fs->change_dir(path("")));
	Listing want = list(direct);
	Listing got = list(fs);
	// The order is compared too, but it is the disk's own, so no fixed order is spelt out.
	EXPECT_EQ(got, want);
	EXPECT_EQ(got.size(), 5u); // ".", "..", two folders and the file, in the order given

	// Past the end: an empty name.
	bool is_dir = true;
	// The helper has already called list_dir_end, so this reads with no listing open.
	EXPECT_TRUE(fs->get_next(&is_dir).empty());
	pool_delete(direct);
}

TEST_F(FileSystemDirAccessTest, DirectoriesAreEnteredMadeAndTestedThroughTheDirAccess) {
	EXPECT_EQ(fs->get_drive_count(), 0);
	EXPECT_TRUE(fs->get_drive(0).empty());

	EXPECT_FALSE(fs->change_dir(path("b_folder")));
	EXPECT_EQ(utf8_of(fs->get_current_dir()), dir / "b_folder");
	EXPECT_TRUE(fs->change_dir("missing"));
	EXPECT_TRUE(fs->change_dir(path("missing/deeper")));
	// Both failed changes, relative and absolute, leave the current folder where it was.
	EXPECT_EQ(utf8_of(fs->get_current_dir()), dir / "b_folder");

	// A relative name is taken from the current folder, so this one lands in b_folder.
	EXPECT_FALSE(fs->make_dir("made"));
	EXPECT_TRUE(dir.exists("b_folder/made"));
	// Missing parents are not made along the way: the call fails and no_parent does not appear.
	EXPECT_TRUE(fs->make_dir(path("no_parent/child")));
	EXPECT_FALSE(dir.exists("no_parent"));

	EXPECT_TRUE(fs->file_exists(path("file.txt")));
	EXPECT_FALSE(fs->file_exists(path("nothing.txt")));

	// The toolkit's own path helpers work over it.
	EXPECT_EQ(utf8_of(fs->get_abs_dir_path(path("a_folder/../b_folder"))), dir / "b_folder");
	EXPECT_EQ(utf8_of(fs->get_current_dir()), dir / "b_folder");
}

// Renaming and removing are not offered to the toolkit: they answer "failed"
// and leave the disk as it was.
TEST_F(FileSystemDirAccessTest, RenameAndRemoveChangeNothing) {
	ASSERT_FALSE(fs->change_dir(path("")));
	Listing before = list(fs);
	EXPECT_TRUE(fs->rename(path("file.txt"), path("renamed.txt")));
	EXPECT_TRUE(fs->rename("file.txt", "renamed.txt"));
	EXPECT_TRUE(fs->remove(path("file.txt")));
	EXPECT_TRUE(fs->remove("a_folder"));
	EXPECT_TRUE(fs->remove(path("missing")));
	EXPECT_EQ(list(fs), before);
	EXPECT_EQ(dir.read_file("file.txt"), "x");
	EXPECT_FALSE(dir.exists("renamed.txt"));
}

TEST_F(FileSystemDirAccessTest, ABridgeWithoutADirAccessFailsEveryCall) {
	// The hook is cleared only after set-up made fs, so just the second bridge lacks a DirAccess.
	DirAccess::create_func = nullptr;
	ReportRecorder recorder;
	GUI::FileSystem *lost = GUI::FileSystem::instance_func();
	ASSERT_NE(lost, nullptr);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({ "Condition ' !dir_access ' failed." }));

	recorder.clear();
	EXPECT_TRUE(lost->list_dir_begin());
	bool is_dir = true;
	EXPECT_TRUE(lost->get_next(&is_dir).empty());
	// The flag is written even when there is no entry; it went in as true.
	EXPECT_FALSE(is_dir);
	EXPECT_TRUE(lost->get_next(nullptr).empty());
	lost->list_dir_end();
	EXPECT_EQ(lost->get_drive_count(), 0);
	EXPECT_TRUE(lost->get_drive(0).empty());
	EXPECT_TRUE(lost->change_dir(path("")));
	EXPECT_TRUE(lost->get_current_dir().empty());
	EXPECT_TRUE(lost->make_dir(path("new")));
	EXPECT_FALSE(lost->file_exists(path("file.txt")));
	EXPECT_TRUE(lost->rename(path("file.txt"), path("x")));
	EXPECT_TRUE(lost->remove(path("file.txt")));
	// The single report came when the bridge was made; the failing calls after it stay quiet.
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_FALSE(dir.exists("new"));
	pool_delete(lost);
}
