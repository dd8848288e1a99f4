// FileDialog: a popup for choosing a file to open, several files, a
// directory, or a name to save under. It sees directories only through a
// GUI::FileSystem: the host's, made through FileSystem::instance_func when
// the dialog is built (and owned), or one handed over with
// set_custom_filesystem.
//
// Top to bottom inside its window box "File Dialog": the "Path" group (the
// path edit and the drive combo), the "Directories & Files" group (the
// sorted file list and its scroll bar), the "Filter" group (hidden while
// there are no filters), the extra box for a caller's own frames, the
// "Selected file" group (the file-name edit) and the action button.
//
// The list shows directories as " name/" (the blank sorts them first, so the
// parent directory reads " ../") and files by their names. Without drives
// (a Unix-like file system) names that begin with "." are left out, but
// for "..". Filters are matched without regard to case anywhere in a file's
// name: "*.png" keeps photo.PNG and x.png.bak.
//
// Each show(mode) prepares the dialog again for its mode and refreshes the
// list. The action - the button, Enter in the file-name edit, or a file
// activated in the list - answers by mode:
//   MODE_OPEN        an existing file: hide, file_activated_signal(path)
//   MODE_OPEN_MULTI  multi_file_activated_signal; stays open (see get_file)
//   MODE_OPEN_DIR    hide, dir_selected_signal(current directory)
//   MODE_SAVE        hide, file_activated_signal(path), existing or not
// where path is the current directory, "/" and the file-name edit's text.
//
// Built while the host has set no instance_func, the dialog says so once
// and works as an empty file system without drives - nothing listed, and
// set_dir, the action and the path edit doing nothing - until it is handed
// one. file_on_cursor_signal is there for scripts to connect to; the
// dialog itself calls file_selected instead.
#pragma once

#include "gui/base/window.h"
#include "types/string/rstring.h"

namespace GUI {

class Button;
class ComboBox;
class FileSystem;
class LineEdit;
class List;
class MarginGroup;
class VBoxContainer;
class WindowBox;

class FileDialog : public Window {
public:
	enum Mode {
		MODE_OPEN = 0,
		MODE_OPEN_MULTI = 1,
		MODE_OPEN_DIR = 2,
		MODE_SAVE = 3,
	};

private:
	// Newest first.
	struct Filter {
		String description;
		String pattern; // without its "*"s
		Filter *next = nullptr;
	};

	WindowBox *window_box = nullptr; // the root frame
	VBoxContainer *extra_vb = nullptr;
	ComboBox *drive_combo = nullptr;
	LineEdit *path_edit = nullptr;
	List *file_list = nullptr;
	MarginGroup *selected_file_group = nullptr;
	LineEdit *file_name_edit = nullptr;
	Button *action_button = nullptr;
	MarginGroup *filter_group = nullptr;
	ComboBox *filter_combo = nullptr;
	int mode = MODE_OPEN;
	FileSystem *fs = nullptr; // null: nothing to list until one is handed over
	bool updating = false; // the drive combo is being refilled
	bool own_fs = true;
	Filter *filters = nullptr;

	void update_filters();
	void free_filters();
	// Whether a file of that name passes the filter chosen in the combo.
	bool passes_filter(const String &p_name);
	void path_entered(String p_text);
	void drive_selected(int p_index);
	void filter_selected(int p_index);
	void file_name_entered(String p_text);
	void highlight(int p_index);
	void activate(int p_index);
	void action();
	// Whether the selection-reading getters answer in this mode.
	bool lists_selection() const;

protected:
	// The parts, for subclasses that look at or extend them.
	List *get_file_list() const { return file_list; }
	LineEdit *get_path_edit() const { return path_edit; }
	LineEdit *get_file_name_edit() const { return file_name_edit; }
	ComboBox *get_drive_combo() const { return drive_combo; }
	ComboBox *get_filter_combo() const { return filter_combo; }
	MarginGroup *get_filter_group() const { return filter_group; }
	Button *get_action_button() const { return action_button; }

public:
	Signal<Method1<String>> file_on_cursor_signal;
	Signal<Method1<String>> file_activated_signal; // the chosen file's full path
	Signal<Method1<String>> dir_selected_signal;
	Signal<Method> multi_file_activated_signal;

	// True keeps every file, whatever the filters say.
	virtual bool ignore_filter();
	// The list's cursor or selection came to a file.
	virtual void file_selected(String p_name);

	using Window::show;
	void show(int p_mode);
	// Refreshes the list when the directory could be entered.
	void set_dir(const String &p_dir);
	String get_dir();
	// The drives, the path edit and the list, from the file system.
	void update_file_list();
	// p_pattern is taken without its "*"s; the list is refreshed.
	void add_filter(const String &p_description, const String &p_pattern);
	// The list is not refreshed.
	void clear_filter_list();
	// The selected entries in MODE_OPEN_MULTI and MODE_OPEN_DIR; 0 and
	// empty texts in the other modes.
	int get_file_count() const;
	String get_file(int p_index) const;
	// In those two modes, the current directory, "/" and the selected
	// entry's text; empty in the others.
	String get_path(int p_index);
	int get_mode() const;
	VBoxContainer *get_extra_vb() const;
	WindowBox *get_window_box() const;
	void set_incremental_search(bool p_enable);
	// Null is ignored. The file system held now is deleted when the dialog
	// owns it, unless it is p_fs itself, which then only changes owner.
	void set_custom_filesystem(FileSystem *p_fs, bool p_own);

	// Hidden until shown, in MODE_OPEN, with no filters.
	explicit FileDialog(Window *p_parent);
	~FileDialog() override;
};

} // namespace GUI
