/*
 * Runs a file chooser over a FileSystem whose current directory is the dialog's only record of
 * where it is. Navigation by path, drive or directory entry changes that directory and then calls
 * update_file_list, which rebuilds the view from it. A file entry takes another way: highlight
 * copies its name into the file-name edit, and action later builds the path from that edit, not
 * from the list. The mode set by show decides what is listed and which signal answers. Parts and
 * file system may be null, so the methods check them before use.
 */
#include "gui/bundles/file_dialog.h"

#include "gui/base/file_system.h"
#include "gui/bundles/margin_group.h"
#include "gui/bundles/window_box.h"
#include "gui/containers/box_container.h"
#include "gui/containers/center_container.h"
#include "gui/widgets/button.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/list.h"
#include "gui/widgets/scroll_bar.h"
#include "gui/widgets/window_top.h"

namespace GUI {

// A list entry names a file unless it ends in its first "/" or "\" - the
// mark of a directory entry. An empty text (no entry) is no file.
static bool is_file_entry(const String &p_text) {
	// find gives -1 when the character is absent. For " docs/" both last and the slash are at 5,
	// so it is a directory; for "a.png" -1 differs from 4, so it is a file. An empty text has last
	// at -1, which equals the result of find and so rules it out.
	int last = p_text.length() - 1;
	return p_text.find("/") != last && p_text.find("\\") != last;
}

// ---- Filters ----

void FileDialog::update_filters() {
	if (!filter_group || !filter_combo)
		return;
	// The combo keeps its old entries on this path. They are not consulted: passes_filter returns
	// early without filters, and update_file_list drops files in MODE_OPEN_DIR before asking it.
	if (!filters || mode == MODE_OPEN_DIR) {
		filter_group->hide();
		return;
	}
	// The order built here is what passes_filter decodes: "All" first, one entry for each filter
	// in list order, "No Filter" last. With ".png" added after ".bmp", the first entry reads "All
	// ( *.png,*.bmp )", as the newest filter heads the list.
	filter_combo->clear();
	String all = "All ( ";
	for (Filter *f = filters; f; f = f->next) {
		if (f != filters)
			all += ",";
		all += "*" + f->pattern;
	}
	all += " )";
	filter_combo->add_string(all);
	for (Filter *f = filters; f; f = f->next)
		filter_combo->add_string(f->description + " ( *" + f->pattern + " )");
	filter_combo->add_string("No Filter ( All Files )");
	filter_group->show();
}

bool FileDialog::passes_filter(const String &p_name) {
	if (!filters || !filter_combo || ignore_filter())
		return true;
	int count = 0;
	for (Filter *f = filters; f; f = f->next)
		count++;
	// The combo holds "All", the filters in list order and "No Filter".
	int chosen = filter_combo->get_selected() - 1;
	// With two filters the entries 0 to 3 give chosen -1 to 2. -1 tries both filters below, 0 and
	// 1 pick one, and 2 equals count, which is "No Filter".
	if (chosen >= count)
		return true;
	int index = 0;
	for (Filter *f = filters; f; f = f->next, index++) {
		// A negative choice skips nothing, so under "All" a name passes as soon as one pattern is
		// found in it.
		if (chosen >= 0 && index != chosen)
			continue;
		// A pattern that was all "*"s matches every name.
		if (f->pattern.empty() || p_name.findn(f->pattern) >= 0)
			return true;
	}
	return false;
}

void FileDialog::add_filter(const String &p_description, const String &p_pattern) {
	Filter *filter = pool_new(Filter);
	if (!filter)
		return; // the pool has reported
	filter->description = p_description;
	filter->pattern = p_pattern;
	// The stars go because passes_filter does a plain text search: "*.png" becomes ".png".
	// update_filters puts a single star back for display.
	filter->pattern.replace("*", "");
	filter->next = filters;
	filters = filter;
	// The combo is rebuilt before the listing, since passes_filter matches the combo's index
	// against the filter list, which has just grown at its head.
	update_filters();
	update_file_list();
}

void FileDialog::free_filters() {
	while (filters) {
		// The link is read before its node is deleted. The loop leaves filters null, so the list
		// can be filled again or freed once more.
		Filter *next = filters->next;
		pool_delete(filters);
		filters = next;
	}
}

void FileDialog::clear_filter_list() {
	free_filters();
	update_filters();
}

bool FileDialog::ignore_filter() {
	return false;
}

// ---- The listing ----

void FileDialog::update_file_list() {
	// Rebuilds the view from the file system's current directory, so a caller changes the
	// directory, mode or filters first and calls this afterwards.
	if (!file_list)
		return;
	if (!fs) {
		file_list->clear();
		if (drive_combo)
			drive_combo->hide();
		if (path_edit)
			path_edit->set_text(String());
		return;
	}
	String cur = fs->get_current_dir();
	int drive_count = fs->get_drive_count();
	if (drive_combo && drive_count > 0) {
		drive_combo->clear();
		drive_combo->show();
		// Refilling the combo may report a selection; drive_selected ignores it while the flag is
		// set, and so neither changes the directory nor starts another refresh from within this
		// one.
		updating = true;
		int current_drive = -1;
		for (int i = 0; i < drive_count; i++) {
			String drive = fs->get_drive(i);
			drive_combo->add_string(drive);
			// The current drive is the one whose name begins the current path: "C:" is found at 0
			// in "C:/games". If none matches, current_drive stays -1 and nothing is selected.
			if (cur.findn(drive) == 0)
				current_drive = i;
		}
		if (current_drive >= 0)
			drive_combo->select(current_drive);
		updating = false;
	} else if (drive_combo) {
		drive_combo->hide();
	}

	file_list->clear();
	// Begin and end must stay paired. The loop is left only by its break, on the empty name that
	// ends the listing, so list_dir_end is reached.
	fs->list_dir_begin();
	while (true) {
		bool is_dir = false;
		String name = fs->get_next(&is_dir);
		if (name.empty())
			break;
		// Hidden entries of a Unix-like file system; ".." stays to go up.
		if (drive_count == 0 && name[0] == '.' && name != "..")
			continue;
		if (is_dir) {
			// The trailing slash is what is_file_entry and activate later recognise a directory
			// by, and activate strips both added characters again. A change to this form has to be
			// made in all three.
			file_list->add_sorted_string(" " + name + "/");
			continue;
		}
		// Filters apply to files alone; directories were added above, so the user can still move
		// through them whatever filter is chosen.
		if (mode == MODE_OPEN_DIR || !passes_filter(name))
			continue;
		file_list->add_sorted_string(name);
	}
	fs->list_dir_end();
	// Replaces whatever was typed with the directory actually current, read at the start of the
	// refresh.
	if (path_edit)
		path_edit->set_text(cur);
	file_list->set_cursor_pos(0);
}

void FileDialog::set_dir(const String &p_dir) {
	if (fs && !fs->change_dir(p_dir))
		update_file_list();
}

String FileDialog::get_dir() {
	return fs ? fs->get_current_dir() : String();
}

// ---- Handlers ----

void FileDialog::path_entered(String p_text) {
	if (!fs)
		return;
	// A directory that cannot be entered shows the current one again.
	fs->change_dir(p_text);
	update_file_list();
}

void FileDialog::drive_selected(int p_index) {
	// Only a choice made outside a refill may change the directory.
	if (updating || !fs)
		return;
	fs->change_dir(fs->get_drive(p_index));
	update_file_list();
}

void FileDialog::filter_selected(int p_index) {
	update_file_list();
}

void FileDialog::file_name_entered(String p_text) {
	action();
}

void FileDialog::highlight(int p_index) {
	if (!file_list)
		return;
	String text = file_list->get_string(p_index);
	// A directory leaves the file-name edit as it was, so a name typed for saving survives moving
	// over directories.
	if (!is_file_entry(text))
		return;
	if (file_name_edit)
		file_name_edit->set_text(text);
	file_selected(text);
}

void FileDialog::activate(int p_index) {
	// A double click below the last entry names none: it is no file to act
	// on (in MODE_SAVE it would save under whatever name is typed).
	if (!file_list || p_index < 0 || p_index >= file_list->get_size())
		return;
	String text = file_list->get_string(p_index);
	// A file entry is not passed on: action reads the name from the edit, which highlight has
	// filled from the list's cursor and selection signals.
	if (text.find("/") < 0 && text.find("\\") < 0) {
		action();
		return;
	}
	if (!fs)
		return;
	// Undoes the list's decoration: " docs/" has 6 characters, so 4 are taken from position 1,
	// giving "docs"; " ../" gives "..".
	if (text[0] == ' ')
		text = text.substr(1, text.length() - 2);
	fs->change_dir(text);
	update_file_list();
}

void FileDialog::action() {
	if (!fs)
		return;
	String name = file_name_edit ? file_name_edit->get_text() : String();
	switch (mode) {
		case MODE_OPEN: {
			String path = fs->get_current_dir() + "/" + name;
			// A name that does not exist leaves the dialog open with its text intact, so the user
			// can correct it. MODE_SAVE has no such check and does not ask before an existing file
			// is chosen.
			if (!fs->file_exists(path))
				return;
			// The path is complete and the dialog hidden before the signal, so a handler that
			// shows the dialog again is not undone by a later hide.
			hide();
			file_activated_signal.call(path);
		} break;
		case MODE_OPEN_MULTI:
			multi_file_activated_signal.call();
			break;
		case MODE_OPEN_DIR:
			hide();
			dir_selected_signal.call(fs->get_current_dir());
			break;
		case MODE_SAVE: {
			String path = fs->get_current_dir() + "/" + name;
			hide();
			file_activated_signal.call(path);
		} break;
	}
}

// Does nothing by default; a subclass overrides it to follow the cursor. highlight calls it after
// filling the file-name edit, and never for a directory.
void FileDialog::file_selected(String p_name) {
}

// ---- Operations ----

void FileDialog::show(int p_mode) {
	// Stored first because update_filters and update_file_list below both read it. The filters
	// come before the files for the same reason as in add_filter, and the window is shown last,
	// with its content ready.
	mode = p_mode;
	if (action_button)
		action_button->set_text(mode == MODE_SAVE ? "Save" : "Load");
	if (file_list)
		file_list->set_multi_mode(mode == MODE_OPEN_MULTI);
	if (selected_file_group) {
		if (mode == MODE_OPEN_MULTI || mode == MODE_OPEN_DIR)
			selected_file_group->hide();
		else
			selected_file_group->show();
	}
	if (file_name_edit)
		file_name_edit->clear();
	if (file_list)
		file_list->get_focus();
	if (window_box && window_box->get_window_top()) {
		const char *title = mode == MODE_OPEN_DIR ? "File Dialog - Pick Directory" : mode == MODE_SAVE ? "File Dialog - Save" : "File Dialog - Load";
		window_box->get_window_top()->set_text(title);
	}
	update_filters();
	update_file_list();
	Window::show();
}

bool FileDialog::lists_selection() const {
	// Includes the null check on the list, so the getters that ask this first can use file_list
	// directly.
	return file_list && (mode == MODE_OPEN_MULTI || mode == MODE_OPEN_DIR);
}

int FileDialog::get_file_count() const {
	return lists_selection() ? file_list->get_selection_size() : 0;
}

String FileDialog::get_file(int p_index) const {
	return lists_selection() ? file_list->get_selected_string(p_index) : String();
}

String FileDialog::get_path(int p_index) {
	if (!lists_selection() || !fs)
		return String();
	return fs->get_current_dir() + "/" + get_file(p_index);
}

int FileDialog::get_mode() const {
	return mode;
}

VBoxContainer *FileDialog::get_extra_vb() const {
	return extra_vb;
}

WindowBox *FileDialog::get_window_box() const {
	return window_box;
}

void FileDialog::set_incremental_search(bool p_enable) {
	if (file_list)
		file_list->set_incremental_search(p_enable);
}

void FileDialog::set_custom_filesystem(FileSystem *p_fs, bool p_own) {
	if (!p_fs)
		return;
	// The one held already is kept: deleting it would leave p_fs freed.
	if (fs && own_fs && fs != p_fs)
		pool_delete(fs);
	fs = p_fs;
	own_fs = p_own;
	update_file_list();
}

// ---- Construction ----

FileDialog::FileDialog(Window *p_parent) :
		Window(p_parent, MODE_POPUP, SIZE_TOPLEVEL_CENTER) {
	PartsOnExit<Window> parts(this);
	// own_fs starts as true, so the instance made here is the dialog's to delete. No listing is
	// made during construction; the list stays empty until a later call refreshes it.
	if (FileSystem::has_instance_func())
		fs = FileSystem::instance_func();
	else
		GUI_REPORT("FileDialog has no file system: FileSystem::instance_func is not set");

	// A part the pool refuses is left out (the pool has reported); every
	// operation checks the parts it uses.
	window_box = pool_new(WindowBox("File Dialog", false));
	if (!window_box)
		return;
	set_root_frame(window_box);

	MarginGroup *path_group = pool_new(MarginGroup("Path"));
	if (path_group) {
		window_box->add_frame(path_group, 0);
		HBoxContainer *row = pool_new(HBoxContainer);
		if (row) {
			path_group->add_frame(row, 0);
			path_edit = pool_new(LineEdit(String(), false));
			if (path_edit) {
				row->add_frame(path_edit, 7);
				path_edit->text_enter_signal.connect(Method1<String>(this, &FileDialog::path_entered));
			}
			drive_combo = pool_new(ComboBox(ComboBox::MODE_SELECT));
			if (drive_combo) {
				row->add_frame(drive_combo, 1);
				drive_combo->selected_signal.connect(Method1<int>(this, &FileDialog::drive_selected));
			}
		}
	}

	MarginGroup *files_group = pool_new(MarginGroup("Directories & Files"));
	if (files_group) {
		window_box->add_frame(files_group, 1);
		HBoxContainer *row = pool_new(HBoxContainer);
		if (row) {
			files_group->add_frame(row, 1);
			file_list = pool_new(List);
			if (file_list) {
				row->add_frame(file_list, 1);
				// Both signals lead to highlight, so the name edit follows a moved cursor as well
				// as a selection.
				file_list->cursor_changed_signal.connect(Method1<int>(this, &FileDialog::highlight));
				file_list->selected_signal.connect(Method1<int>(this, &FileDialog::highlight));
				file_list->activated_signal.connect(Method1<int>(this, &FileDialog::activate));
			}
			// Added after the list, so deleted before it: the bar lets go of
			// the list's range first.
			VScrollBar *bar = pool_new(VScrollBar);
			if (bar) {
				row->add_frame(bar, 0);
				bar->set_range(file_list ? file_list->get_range() : nullptr, false);
			}
		}
	}

	filter_group = pool_new(MarginGroup("Filter"));
	if (filter_group) {
		window_box->add_frame(filter_group, 0);
		filter_combo = pool_new(ComboBox(ComboBox::MODE_SELECT));
		if (filter_combo) {
			filter_group->add_frame(filter_combo, 0);
			filter_combo->selected_signal.connect(Method1<int>(this, &FileDialog::filter_selected));
		}
		filter_group->hide();
	}

	extra_vb = pool_new(VBoxContainer);
	if (extra_vb)
		window_box->add_frame(extra_vb, 0);

	selected_file_group = pool_new(MarginGroup("Selected file"));
	if (selected_file_group) {
		window_box->add_frame(selected_file_group, 0);
		file_name_edit = pool_new(LineEdit(String(), false));
		if (file_name_edit) {
			selected_file_group->add_frame(file_name_edit, 0);
			file_name_edit->text_enter_signal.connect(Method1<String>(this, &FileDialog::file_name_entered));
		}
	}

	CenterContainer *centre = pool_new(CenterContainer);
	if (!centre)
		return;
	window_box->add_frame(centre, 0);
	// This text lasts only until the first show(mode), which sets "Save" or "Load".
	action_button = pool_new(Button("Open", INVALID_BITMAP_ID));
	if (action_button) {
		centre->set_frame(action_button);
		action_button->pressed_signal.connect(Method(this, &FileDialog::action));
	}
}

FileDialog::~FileDialog() {
	// A file system held without ownership is only forgotten. The filters are plain nodes outside
	// the frame tree, so they have to be freed here by hand.
	if (fs && own_fs)
		pool_delete(fs);
	fs = nullptr;
	free_filters();
}

} // namespace GUI
