/*
 * Checks how paths resolve through the file system interface, and that the in-memory double behind
 * the tests lists, creates, renames, removes and fails as asked. The fixture plants three files
 * and enters /home/ann, so relative paths start from there. The last test leaves the double aside
 * and works on the static creator function.
 */
#include <gtest/gtest.h>

#include "tests/gui/support/memory_file_system.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/test_text.h"

class FileSystemTest : public PoolTest {
protected:
	MemoryFileSystem fs;

	void SetUp() override {
		PoolTest::SetUp();
		fs.add_file("/home/ann/docs/readme.txt");
		fs.add_file("/etc/passwd");
		fs.add_file("/top.txt");
		fs.change_dir("/home/ann");
	}
};

TEST_F(FileSystemTest, AbsolutePathsAreResolvedWhereTheCallStarted) {
	struct Case {
		const char *path;
		const char *dir;
		const char *file;
	};
	const Case cases[] = {
		{ "docs", "/home/ann/docs", "/home/ann/docs" },
		{ "docs/readme.txt", "/home/ann", "/home/ann/docs/readme.txt" }, // a file: no directory to enter
		{ "../ann/docs/x", "/home/ann", "/home/ann/docs/x" },
		{ "/etc/passwd", "/home/ann", "/etc/passwd" },
		{ "readme.txt", "/home/ann", "/home/ann/readme.txt" }, // no "/": in the current directory
		{ "/top.txt", "/home/ann", "/top.txt" }, // in the root directory
		{ "missing/x", "/home/ann", "/home/ann/x" }, // a directory it cannot enter stays where it was
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		// For "../ann/docs/x" the two answers differ: x cannot be entered, so the directory stays
		// at the start, while the file path keeps the resolved parent and adds the name.
		EXPECT_EQ(utf8_of(fs.get_abs_dir_path(String(c.path))), c.dir);
		EXPECT_EQ(utf8_of(fs.get_abs_file_path(String(c.path))), c.file);
		// Resolving must not move the current directory, or the next case would start elsewhere.
		EXPECT_EQ(fs.current, "/home/ann");
	}
}

TEST_F(FileSystemTest, TheMemoryFileSystemListsAndFailsOnDemand) {
	// The operations answer true on failure, so EXPECT_FALSE means success here; file_exists and
	// has_file answer true for yes.
	EXPECT_FALSE(fs.list_dir_begin());
	std::vector<std::string> names;
	bool is_dir = false;
	for (String name = fs.get_next(&is_dir); !name.empty(); name = fs.get_next(&is_dir))
		names.push_back(utf8_of(name) + (is_dir ? "/" : ""));
	fs.list_dir_end();
	EXPECT_EQ(names, std::vector<std::string>({ "./", "../", "docs/" }));

	EXPECT_FALSE(fs.make_dir("new"));
	EXPECT_TRUE(fs.make_dir("new")); // there already
	EXPECT_TRUE(fs.file_exists("docs/readme.txt"));
	EXPECT_FALSE(fs.file_exists("docs"));
	EXPECT_FALSE(fs.rename("docs/readme.txt", "new/readme.txt"));
	EXPECT_TRUE(fs.has_file("/home/ann/new/readme.txt"));
	EXPECT_TRUE(fs.remove("new")); // not empty
	EXPECT_FALSE(fs.remove("new/readme.txt"));
	EXPECT_FALSE(fs.remove("new"));

	fs.fail_list = true;
	fs.fail_change_dir = true;
	EXPECT_TRUE(fs.list_dir_begin());
	// A failed listing gives at once the empty name that ends the loop above.
	EXPECT_EQ(fs.get_next(&is_dir), String());
	EXPECT_TRUE(fs.change_dir("/etc"));
	EXPECT_EQ(utf8_of(fs.get_current_dir()), "/home/ann");
	EXPECT_EQ(fs.get_drive_count(), 0);
	fs.drives = { "/c", "/d" };
	EXPECT_EQ(utf8_of(fs.get_drive(1)), "/d");
	EXPECT_EQ(fs.get_drive(2), String());
}

TEST_F(FileSystemTest, TheHostsCreatorIsSetAtStartUp) {
	EXPECT_FALSE(GUI::FileSystem::has_instance_func());
	GUI::FileSystem::instance_func = []() -> GUI::FileSystem * { return nullptr; };
	EXPECT_TRUE(GUI::FileSystem::has_instance_func());
	// The creator is static and outlives the test, so it goes back to null.
	GUI::FileSystem::instance_func = nullptr;
}
