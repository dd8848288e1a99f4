/*
 * Drives a file dialog as a user would, over file systems kept in memory, and checks what it
 * lists, how it is labelled and which signals it gives. The fixture replaces the global hook that
 * creates file systems, so a new dialog gets a memory one, which the tests fill through the
 * pointer made. Files and the current directory are set up before show, keys and clicks then go
 * through the root, and signals and hook calls land in events in the order they happen. The last
 * tests cover ownership of file systems, a missing one, deletion at awkward moments and a pool
 * that refuses memory.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/bundles/file_dialog.h"
#include "gui/bundles/margin_group.h"
#include "gui/bundles/window_box.h"
#include "gui/widgets/arrow_button.h"
#include "gui/widgets/button.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/list.h"
#include "gui/widgets/window_top.h"
#include "os/keyboard.h"
#include "tests/gui/support/gui_test_text.h"
#include "tests/gui/support/input_fixture.h"
#include "tests/gui/support/memory_file_system.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

using namespace GUI;

// A dialog with its parts in reach, whose two hooks a test can watch.
struct OpenDialog : public FileDialog {
	// file_selected writes through this pointer, so it must be set before the cursor can reach a
	// file; dialog() does so right after construction.
	Lines *log = nullptr;
	bool ignore = false; // what ignore_filter answers

	using FileDialog::get_action_button;
	using FileDialog::get_drive_combo;
	using FileDialog::get_file_list;
	using FileDialog::get_file_name_edit;
	using FileDialog::get_filter_combo;
	using FileDialog::get_filter_group;
	using FileDialog::get_path_edit;

	bool ignore_filter() override { return ignore; }
	void file_selected(String p_name) override { log->push_back("file_selected " + utf8_of(p_name)); }

	explicit OpenDialog(Window *p_parent) :
			FileDialog(p_parent) {}
};

// A memory file system that says when it is deleted.
struct TrackedFileSystem : public MemoryFileSystem {
	bool *deleted = nullptr;
	~TrackedFileSystem() override {
		if (deleted)
			*deleted = true;
	}
};

// Drive letters as a Windows host names them: "c:" and "d:", each its own
// tree, the current directory written with the drive in capitals.
struct DriveFileSystem : public MemoryFileSystem {
	Lines *log = nullptr;

	DriveFileSystem() {
		drives = { "c:", "d:" };
		current = "D:/games";
	}
	bool change_dir(const String &p_dir) override {
		std::string dir = utf8_of(p_dir);
		log->push_back("change_dir " + dir);
		// Choosing a drive lands in its root: for "c:", 'c' - 'a' + 'A' gives 'C' and the
		// directory becomes "C:/". The false returned means that the directory was entered.
		if (dir == "c:" || dir == "d:") {
			current = std::string(1, char(dir[0] - 'a' + 'A')) + ":/";
			return false;
		}
		return MemoryFileSystem::change_dir(p_dir);
	}
};

// The file system the host's creator made last.
static MemoryFileSystem *made = nullptr;

static FileSystem *make_memory_file_system() {
	// A dialog built later replaces this pointer, so a test that still needs an earlier file
	// system must keep its own pointer to it.
	made = pool_new(MemoryFileSystem);
	return made;
}

class FileDialogTest : public InputTest {
protected:
	// instance_func is shared by the whole process, so the value found at the start is kept here
	// and put back in TearDown; otherwise later tests would get memory file systems as well.
	FileSystem::CreateFunc saved_hook = nullptr;

	void SetUp() override {
		InputTest::SetUp();
		saved_hook = FileSystem::instance_func;
		FileSystem::instance_func = &make_memory_file_system;
		made = nullptr;
	}
	void TearDown() override {
		FileSystem::instance_func = saved_hook;
		InputTest::TearDown();
	}

	// A dialog over a new file system of the host's, whose signals are heard.
	OpenDialog *dialog() {
		// With the hook in place, construction creates the file system, and made points to the one
		// of this dialog from here on.
		OpenDialog *d = make<OpenDialog>(root);
		d->log = &events;
		ears.listen(d->file_activated_signal, "activated");
		ears.listen(d->dir_selected_signal, "dir");
		ears.listen(d->multi_file_activated_signal, "multi");
		return d;
	}
	// In /home: the directory docs, then b.txt, A.txt and readme.txt.
	OpenDialog *home_dialog(int p_mode = FileDialog::MODE_OPEN) {
		OpenDialog *d = dialog();
		// The tree is filled after construction, when made is set, and before show, which reads
		// the directory.
		made->add_dir("/home/docs");
		made->add_file("/home/docs/inside.txt");
		made->add_file("/home/b.txt");
		made->add_file("/home/A.txt");
		made->add_file("/home/readme.txt");
		made->change_dir("/home");
		d->show(p_mode);
		settle();
		return d;
	}

	// The entries as the list holds them: a directory has a leading space and a trailing slash, a
	// file is its bare name.
	static Lines listed(OpenDialog *p_dialog) {
		Lines result;
		List *list = p_dialog->get_file_list();
		for (int i = 0; i < list->get_size(); i++)
			result.push_back(utf8_of(list->get_string(i)));
		return result;
	}
	static Lines items(ComboBox *p_combo) {
		Lines result;
		for (int i = 0; i < p_combo->get_size(); i++)
			result.push_back(utf8_of(p_combo->get_string(i)));
		return result;
	}
	static std::string text_of(LineEdit *p_edit) { return utf8_of(p_edit->get_text()); }
	// Whether the frame and all its parents are visible.
	static bool is_shown(Frame *p_frame) {
		for (Frame *f = p_frame; f; f = f->get_parent()) {
			if (!f->is_visible())
				return false;
		}
		return true;
	}
	// The title the window box's top draws.
	std::string title(FileDialog *p_dialog) {
		WindowTop *top = p_dialog->get_window_box()->get_window_top();
		Lines texts = texts_of(drawn(top, top->get_size_cache()));
		if (texts.empty())
			return "";
		// The drawn text stands between one word before it and one after it, and may hold spaces
		// itself, so the cut runs from the first space to the last. In "a File Dialog b" these are
		// at 1 and 13, which leaves 13 - 2 = 11 characters, "File Dialog".
		size_t from = texts[0].find(' ') + 1;
		return texts[0].substr(from, texts[0].rfind(' ') - from);
	}
	// Types into a line edit of the dialog and presses Enter.
	void enter(LineEdit *p_edit, const char *p_text) {
		// The click gives the edit the focus, and selecting everything makes the typed text
		// replace the old text instead of joining it.
		click(p_edit);
		p_edit->select_all();
		type(p_text);
		hit(stroke(KEY_RETURN));
	}
};

TEST_F(FileDialogTest, FiltersFillTheComboNewestFirst) {
	OpenDialog *d = dialog();
	EXPECT_FALSE(d->get_filter_group()->is_visible());
	d->add_filter("PNG", "*.png");
	d->add_filter("JPEG", "*.jpg");
	// A new filter goes in front of the older ones, but stays between the entry that joins all
	// patterns and the one without a filter. The joined patterns follow the same order.
	EXPECT_EQ(items(d->get_filter_combo()),
			Lines({ "All ( *.jpg,*.png )", "JPEG ( *.jpg )", "PNG ( *.png )", "No Filter ( All Files )" }));
	EXPECT_EQ(d->get_filter_combo()->get_selected(), 0);
	d->show(FileDialog::MODE_OPEN);
	EXPECT_TRUE(d->get_filter_group()->is_visible());

	// Cleared, the group hides; the list waits for its next refresh.
	made->add_file("/late.png");
	d->clear_filter_list();
	EXPECT_FALSE(d->get_filter_group()->is_visible());
	EXPECT_EQ(listed(d), Lines({ " ../" }));
	d->update_file_list();
	EXPECT_EQ(listed(d), Lines({ " ../", "late.png" }));
}

TEST_F(FileDialogTest, FilesPassTheFilterChosenWithoutRegardToCase) {
	struct Case {
		const char *name;
		std::function<void(OpenDialog *)> choose;
		Lines listed;
	};
	// With two filters the combo reads All, JPEG, PNG, No Filter, so select(1) is JPEG and
	// select(2) is PNG. The name x.png.bak passes "*.png" because a match need not reach the end
	// of the name, and photo.PNG passes because case is ignored.
	const Case cases[] = {
		{ "all filters", [](OpenDialog *d) { d->get_filter_combo()->select(0); },
				{ " ../", " docs/", "a.jpg", "photo.PNG", "x.png.bak" } },
		{ "JPEG", [](OpenDialog *d) { d->get_filter_combo()->select(1); }, { " ../", " docs/", "a.jpg" } },
		{ "PNG", [](OpenDialog *d) { d->get_filter_combo()->select(2); }, { " ../", " docs/", "photo.PNG", "x.png.bak" } },
		{ "no filter", [](OpenDialog *d) { d->get_filter_combo()->select(3); },
				{ " ../", " docs/", "a.jpg", "notes.txt", "photo.PNG", "x.png.bak" } },
		{ "a subclass that ignores filters",
				[](OpenDialog *d) {
					// Changing the answer refreshes nothing by itself, so the list is updated by
					// hand; in the other cases select does it.
					d->ignore = true;
					d->update_file_list();
				},
				{ " ../", " docs/", "a.jpg", "notes.txt", "photo.PNG", "x.png.bak" } },
		{ "a pattern of stars alone matches every name",
				[](OpenDialog *d) {
					// The newest filter takes index 1 and pushes JPEG to 2 and PNG to 3.
					d->add_filter("Any", "**");
					d->get_filter_combo()->select(1);
				},
				{ " ../", " docs/", "a.jpg", "notes.txt", "photo.PNG", "x.png.bak" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Each case gets its own dialog and file system, so that filters and files do not pile up
		// from one case to the next.
		OpenDialog *d = dialog();
		for (const char *file : { "/pics/photo.PNG", "/pics/x.png.bak", "/pics/notes.txt", "/pics/a.jpg" })
			made->add_file(file);
		made->add_dir("/pics/docs");
		made->change_dir("/pics");
		d->add_filter("PNG", "*.png");
		d->add_filter("JPEG", "*.jpg");
		d->show(FileDialog::MODE_OPEN);
		c.choose(d);
		EXPECT_EQ(listed(d), c.listed);
		pool_delete(d);
	}
}

TEST_F(FileDialogTest, PickingADirectoryListsDirectoriesOnly) {
	OpenDialog *d = dialog();
	made->add_file("/pics/photo.png");
	made->add_dir("/pics/docs");
	made->change_dir("/pics");
	// The filter is there to be overruled: photo.png would pass it, yet the mode leaves files out
	// and keeps the filter group hidden.
	d->add_filter("PNG", "*.png");
	d->show(FileDialog::MODE_OPEN_DIR);
	settle();
	EXPECT_FALSE(d->get_filter_group()->is_visible());
	EXPECT_EQ(listed(d), Lines({ " ../", " docs/" }));
	EXPECT_EQ(title(d), "File Dialog - Pick Directory");
	// The cursor is still on the first entry, and the answer is the current directory itself.
	click(d->get_action_button());
	EXPECT_FALSE(d->is_visible());
	EXPECT_EQ(events, Lines({ "dir /pics" }));
}

TEST_F(FileDialogTest, DotEntriesShowOnlyWhereThereAreDrives) {
	struct Case {
		const char *name;
		bool drives;
		Lines listed;
	};
	// The expected order is plain character order. The directories " ../", " ./" and " .cache/"
	// first differ in their third character, where '.' comes before '/' and '/' before 'c'.
	const Case cases[] = {
		{ "no drives: hidden but the parent", false, { " ../", "readme.txt" } },
		{ "drives: all of them", true, { " ../", " ./", " .cache/", ".profile", "readme.txt" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		OpenDialog *d = dialog();
		made->add_file("/home/.profile");
		made->add_dir("/home/.cache");
		made->add_file("/home/readme.txt");
		made->change_dir("/home");
		// The name of the drive does not matter here; having one at all brings out the dot entries
		// and the drive combo.
		if (c.drives)
			made->drives = { "/" };
		d->show(FileDialog::MODE_OPEN);
		EXPECT_EQ(listed(d), c.listed);
		EXPECT_EQ(d->get_drive_combo()->is_visible(), c.drives);
		pool_delete(d);
	}
}

TEST_F(FileDialogTest, TheListShowsDirectoriesFirstThenFilesSorted) {
	OpenDialog *d = home_dialog();
	EXPECT_EQ(listed(d), Lines({ " ../", " docs/", "A.txt", "b.txt", "readme.txt" }));
	EXPECT_EQ(d->get_file_list()->get_selected(), 0);
	EXPECT_EQ(text_of(d->get_path_edit()), "/home");
	EXPECT_EQ(utf8_of(d->get_dir()), "/home");
	EXPECT_TRUE(d->get_file_list()->has_focus());

	// Enter in the path edit goes there; a place that is not there shows
	// the current directory again.
	enter(d->get_path_edit(), "/home/docs");
	EXPECT_EQ(listed(d), Lines({ " ../", "inside.txt" }));
	EXPECT_EQ(text_of(d->get_path_edit()), "/home/docs");
	enter(d->get_path_edit(), "/nowhere");
	EXPECT_EQ(text_of(d->get_path_edit()), "/home/docs");
	EXPECT_EQ(listed(d), Lines({ " ../", "inside.txt" }));

	// set_dir refreshes only when the directory could be entered.
	d->set_dir("..");
	EXPECT_EQ(utf8_of(d->get_dir()), "/home");
	EXPECT_EQ(listed(d).size(), 5u);
	made->add_file("/home/new.txt");
	made->fail_change_dir = true;
	// A refresh would now find six entries, so the five below show that the failed set_dir left
	// the list alone.
	d->set_dir("docs");
	EXPECT_EQ(listed(d).size(), 5u);
	EXPECT_EQ(text_of(d->get_path_edit()), "/home");
}

TEST_F(FileDialogTest, TheCursorOnAFileNamesIt) {
	OpenDialog *d = home_dialog();
	events.clear();
	struct Case {
		int key;
		const char *name; // in the file-name edit afterwards
		Lines heard;
	};
	// The steps build on each other, starting with the cursor on " ../". A directory under the
	// cursor neither calls the hook nor clears the edit, which is why b.txt is still there after
	// Home.
	const Case cases[] = {
		{ KEY_DOWN, "", {} }, // " docs/"
		{ KEY_DOWN, "A.txt", { "file_selected A.txt" } },
		{ KEY_DOWN, "b.txt", { "file_selected b.txt" } },
		{ KEY_HOME, "b.txt", {} }, // " ../"
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		events.clear();
		hit(stroke(c.key));
		EXPECT_EQ(text_of(d->get_file_name_edit()), c.name);
		EXPECT_EQ(events, c.heard);
	}

	// In multi mode the list's cursor moves, and names the file as well.
	d->show(FileDialog::MODE_OPEN_MULTI);
	events.clear();
	// show has put the cursor back at the top, so the first Down lands on " docs/" in silence and
	// the second on A.txt.
	hit(stroke(KEY_DOWN));
	hit(stroke(KEY_DOWN));
	EXPECT_EQ(events, Lines({ "file_selected A.txt" }));
}

TEST_F(FileDialogTest, ActivatingADirectoryEntersItAndAFileActs) {
	OpenDialog *d = home_dialog();
	hit(stroke(KEY_DOWN));
	hit(stroke(KEY_RETURN));
	EXPECT_EQ(utf8_of(d->get_dir()), "/home/docs");
	EXPECT_EQ(listed(d), Lines({ " ../", "inside.txt" }));
	// Entering docs has put the cursor back on the first entry, so Return alone leads up again.
	hit(stroke(KEY_RETURN)); // " ../"
	EXPECT_EQ(utf8_of(d->get_dir()), "/home");

	// A directory that cannot be entered lists the current one again.
	made->fail_change_dir = true;
	hit(stroke(KEY_DOWN));
	hit(stroke(KEY_RETURN));
	EXPECT_EQ(utf8_of(d->get_dir()), "/home");
	EXPECT_EQ(listed(d).size(), 5u);
	made->fail_change_dir = false;

	// A file: the action, here opening an existing file.
	events.clear();
	// End moves the cursor onto readme.txt and so calls file_selected, before Return activates the
	// file; the check below depends on that order.
	hit(stroke(KEY_END));
	hit(stroke(KEY_RETURN));
	EXPECT_FALSE(d->is_visible());
	EXPECT_EQ(events, Lines({ "file_selected readme.txt", "activated /home/readme.txt" }));

	// A double click below the last entry names none and does nothing.
	d->show(FileDialog::MODE_SAVE);
	settle();
	// With a name in the edit, a double click wrongly taken for the save action would have
	// something to announce and would close the dialog.
	d->get_file_name_edit()->set_text("typed.txt");
	// Rows of 16 + 2 below a margin of 2: the sixth row is empty.
	Rect r = place(d->get_file_list());
	// The sixth row starts at 2 + 5 * 18 = 92, and 9 more gives 101, about its middle.
	Point below_last = r.pos + Point(20, 2 + 5 * 18 + 9);
	// If the list were too short for a sixth row, the double click would miss it and the checks
	// below would prove nothing.
	ASSERT_TRUE(r.contains(Rect(below_last, Point(1, 1))));
	root->mouse_doubleclick(below_last, 0);
	EXPECT_TRUE(d->is_visible());
	EXPECT_EQ(utf8_of(d->get_dir()), "/home");
	EXPECT_EQ(events, Lines());
}

TEST_F(FileDialogTest, EachModeLabelsTheDialogAndActsItsWay) {
	{
		// Before its first show the dialog has the labels of its construction: the button reads
		// "Open" here, but "Load" once show has set an opening mode.
		OpenDialog *d = dialog();
		EXPECT_EQ(utf8_of(d->get_action_button()->get_text()), "Open");
		EXPECT_EQ(title(d), "File Dialog");
		EXPECT_FALSE(d->is_visible());
		EXPECT_EQ(d->get_mode(), FileDialog::MODE_OPEN);
		pool_delete(d);
	}
	struct Case {
		const char *name;
		int mode;
		const char *typed; // null: the file-name edit is hidden
		bool by_enter; // else the button
		const char *button;
		const char *title;
		bool stays;
		Lines heard;
	};
	// A name to save may be new or taken, and neither case brings a question. A name to open must
	// exist, or the dialog stays up and signals nothing. Several files are announced by a signal
	// without a path, and the dialog stays up as well.
	const Case cases[] = {
		{ "save a new name", FileDialog::MODE_SAVE, "new.txt", false, "Save", "File Dialog - Save", false,
				{ "activated /home/new.txt" } },
		{ "save over a file, by Enter", FileDialog::MODE_SAVE, "b.txt", true, "Save", "File Dialog - Save", false,
				{ "activated /home/b.txt" } },
		{ "open a name that is not there", FileDialog::MODE_OPEN, "new.txt", false, "Load", "File Dialog - Load", true, {} },
		{ "open a file, by Enter", FileDialog::MODE_OPEN, "A.txt", true, "Load", "File Dialog - Load", false,
				{ "activated /home/A.txt" } },
		{ "several files", FileDialog::MODE_OPEN_MULTI, nullptr, false, "Load", "File Dialog - Load", true, { "multi" } },
		{ "a directory", FileDialog::MODE_OPEN_DIR, nullptr, false, "Load", "File Dialog - Pick Directory", false,
				{ "dir /home" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		OpenDialog *d = home_dialog(c.mode);
		EXPECT_EQ(d->get_mode(), c.mode);
		EXPECT_EQ(utf8_of(d->get_action_button()->get_text()), c.button);
		EXPECT_EQ(title(d), c.title);
		// The parents count too, because the edit is out of sight as soon as one of them is
		// hidden.
		EXPECT_EQ(is_shown(d->get_file_name_edit()), c.typed != nullptr);
		// From here on just the answer is recorded, not what building and showing the dialog may
		// have logged.
		events.clear();
		if (c.typed && c.by_enter)
			enter(d->get_file_name_edit(), c.typed);
		else {
			if (c.typed)
				d->get_file_name_edit()->set_text(c.typed);
			click(d->get_action_button());
		}
		EXPECT_EQ(d->is_visible(), c.stays);
		EXPECT_EQ(events, c.heard);
		pool_delete(d);
	}
}

TEST_F(FileDialogTest, OnlyTheMultiAndDirectoryModesReportTheSelection) {
	struct Case {
		int mode;
		int count;
		const char *file;
		const char *path;
	};
	// Entries 2 and 3 are A.txt and b.txt, so the first file reported in multi mode is A.txt. The
	// directory mode reports the entry as the list spells it, with its space and slash, hence
	// "/home/ ../".
	const Case cases[] = {
		{ FileDialog::MODE_OPEN, 0, "", "" },
		{ FileDialog::MODE_SAVE, 0, "", "" },
		{ FileDialog::MODE_OPEN_MULTI, 2, "A.txt", "/home/A.txt" },
		{ FileDialog::MODE_OPEN_DIR, 1, " ../", "/home/ ../" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		OpenDialog *d = home_dialog(c.mode);
		List *list = d->get_file_list();
		// The directory mode lists just " ../" and " docs/", so there is no entry 2 or 3 to
		// select; its count of one comes from the entry that show selected.
		if (c.mode != FileDialog::MODE_OPEN_DIR) {
			list->select(2);
			list->select(3);
		}
		EXPECT_EQ(d->get_file_count(), c.count);
		EXPECT_EQ(utf8_of(d->get_file(0)), c.file);
		EXPECT_EQ(utf8_of(d->get_path(0)), c.path);
		// An index past the selection gives an empty name.
		EXPECT_EQ(utf8_of(d->get_file(9)), "");
		pool_delete(d);
	}
}

TEST_F(FileDialogTest, TheDriveComboFollowsTheCurrentDrive) {
	OpenDialog *d = dialog();
	DriveFileSystem *drives = pool_new(DriveFileSystem);
	// change_dir writes to this log, so it is set before the dialog gets hold of the file system.
	drives->log = &events;
	drives->add_dir("/elsewhere");
	d->set_custom_filesystem(drives, true);
	d->show(FileDialog::MODE_OPEN);
	settle();
	ComboBox *combo = d->get_drive_combo();
	EXPECT_TRUE(combo->is_visible());
	EXPECT_EQ(items(combo), Lines({ "c:", "d:" }));
	// The current directory is "D:/games" and the entry is "d:", so finding the drive must not
	// depend on case.
	EXPECT_EQ(combo->get_selected(), 1);
	EXPECT_EQ(utf8_of(combo->get_string()), "d:");
	EXPECT_EQ(events, Lines()); // no change of directory to get there

	// The user picks c: in the combo's popup.
	click(find_frame<ArrowButton>(combo));
	// Moving to the entry is enough to change the drive; no Return is needed.
	hit(stroke(KEY_UP));
	EXPECT_EQ(events, Lines({ "change_dir c:" }));
	EXPECT_EQ(text_of(d->get_path_edit()), "C:/");
	EXPECT_EQ(combo->get_selected(), 0);
}

TEST_F(FileDialogTest, AnotherFileSystemTakesThePlaceOfTheOneHeld) {
	OpenDialog *d = home_dialog();
	MemoryFileSystem *first = made;

	// None: nothing changes.
	d->set_custom_filesystem(nullptr, true);
	// That the first file system moves to docs shows that the dialog still holds it after being
	// handed null.
	d->set_dir("docs");
	EXPECT_EQ(utf8_of(first->get_current_dir()), "/home/docs");

	// The one held again: kept, now on the caller's terms.
	d->set_custom_filesystem(first, false);
	EXPECT_EQ(listed(d), Lines({ " ../", "inside.txt" }));

	// Another, owned: listed, and deleted with the dialog.
	bool deleted = false;
	TrackedFileSystem *second = pool_new(TrackedFileSystem);
	second->deleted = &deleted;
	second->add_file("/only.txt");
	d->set_custom_filesystem(second, true);
	EXPECT_EQ(listed(d), Lines({ " ../", "only.txt" }));
	EXPECT_EQ(text_of(d->get_path_edit()), "/");
	pool_delete(d);
	EXPECT_TRUE(deleted);
	pool_delete(first); // given back to the test above

	// An owned file system replaced is deleted at once.
	OpenDialog *other = dialog();
	bool third_deleted = false;
	TrackedFileSystem *third = pool_new(TrackedFileSystem);
	third->deleted = &third_deleted;
	other->set_custom_filesystem(third, true);
	MemoryFileSystem *kept = pool_new(MemoryFileSystem);
	other->set_custom_filesystem(kept, false);
	EXPECT_TRUE(third_deleted);
	pool_delete(other);
	// The dialog never owned this one, so the test deletes it, and does so after the dialog that
	// was using it.
	pool_delete(kept);
}

TEST_F(FileDialogTest, WithoutTheHostsFileSystemItListsNothingUntilHandedOne) {
	FileSystem::instance_func = nullptr;
	// The report comes while the dialog is being built, so the recorder has to exist before that.
	ReportRecorder recorder;
	OpenDialog *d = dialog();
	EXPECT_EQ(gui_messages(recorder), std::vector<std::string>({ "FileDialog has no file system: FileSystem::instance_func is not set" }));
	d->show(FileDialog::MODE_SAVE);
	settle();
	EXPECT_EQ(listed(d), Lines());
	EXPECT_FALSE(d->get_drive_combo()->is_visible());
	EXPECT_EQ(text_of(d->get_path_edit()), "");
	d->set_dir("/home");
	enter(d->get_path_edit(), "/home");
	// The dialog is in save mode with a name given, yet without a file system the button neither
	// closes it nor sends a signal.
	d->get_file_name_edit()->set_text("x.txt");
	click(d->get_action_button());
	EXPECT_TRUE(d->is_visible());
	EXPECT_EQ(events, Lines());
	EXPECT_EQ(utf8_of(d->get_dir()), "");
	EXPECT_EQ(utf8_of(d->get_path(0)), "");
	// This is still the report from construction; showing and using the dialog has added no other.
	EXPECT_EQ(recorder.count(), 1u);

	MemoryFileSystem *handed = pool_new(MemoryFileSystem);
	handed->add_file("/x.txt");
	// The dialog is already shown, and handing it a file system fills the list without another
	// show.
	d->set_custom_filesystem(handed, true);
	EXPECT_EQ(listed(d), Lines({ " ../", "x.txt" }));
}

TEST_F(FileDialogTest, ADialogMayBeDestroyedWhileShownOrByItsAnswer) {
	OpenDialog *shown = home_dialog();
	pool_delete(shown);
	// The update, the key and the mouse press all reach the root after the deletion, and would run
	// into a focus or window pointer still aimed at the deleted dialog.
	root->check_for_updates();
	hit(stroke(KEY_DOWN));
	press(Point(320, 240));
	release(Point(320, 240));

	struct Breaker : public SignalTarget {
		FileDialog *dialog = nullptr;
		// This runs while the dialog is still sending the signal. When it returns, the dialog and
		// its edit are gone, so the code that called it must not touch either on its way out.
		void answered(String p_path) { pool_delete(dialog); }
	} breaker;
	OpenDialog *d = home_dialog(FileDialog::MODE_SAVE);
	breaker.dialog = d;
	d->file_activated_signal.connect(Method1<String>(&breaker, &Breaker::answered));
	enter(d->get_file_name_edit(), "gone.txt");
	EXPECT_EQ(events, Lines({ "activated /home/gone.txt" }));
	root->check_for_updates();
}

class FileDialogPoolTest : public InputPoolTest {
protected:
	FileSystem::CreateFunc saved_hook = nullptr;

	void SetUp() override {
		InputPoolTest::SetUp();
		saved_hook = FileSystem::instance_func;
		FileSystem::instance_func = &make_memory_file_system;
	}
	void TearDown() override {
		FileSystem::instance_func = saved_hook;
		InputPoolTest::TearDown();
	}
};

TEST_F(FileDialogPoolTest, PartsThePoolRefusesAreLeftOut) {
	// The first function builds a dialog and the second uses and deletes it. Both have to cope
	// with whatever could not be allocated, be it the dialog, its file system or one of its parts.
	int runs = refuse_each<FileDialog>(
			[this] {
				// Reset for each run: the file system of the run before went with its dialog, and
				// made would still point to it if this run creates none.
				made = nullptr;
				FileDialog *d = make<FileDialog>(root);
				if (d)
					d->add_filter("Text", "*.txt");
				return d;
			},
			[this](FileDialog *d) {
				if (!d)
					return;
				// A dialog can exist without its file system, and the steps below must then work
				// with nothing to list.
				if (made) {
					made->add_file("/home/a.txt");
					made->add_dir("/home/docs");
					made->drives = { "/" };
				}
				d->set_dir("/home");
				d->show(FileDialog::MODE_SAVE);
				root->check_for_updates();
				// What these keys reach depends on which parts exist in this run, so no result is
				// checked; they just have to pass without a crash.
				hit(stroke(KEY_DOWN));
				hit(stroke(KEY_RETURN));
				type("x");
				hit(stroke(KEY_RETURN));
				d->show(FileDialog::MODE_OPEN_MULTI);
				// In multi mode show leaves a cursor but no selected file, so the name is empty
				// whichever parts exist.
				EXPECT_EQ(utf8_of(d->get_file(0)), "");
				d->clear_filter_list();
				pool_delete(d);
			});
	// Guards against a loop that ends after a few runs and so tries hardly any of the parts.
	EXPECT_GT(runs, 10);
}
