// ComboBox: a line edit with a downward arrow button at its right; the
// arrow (or, in MODE_SELECT, a click on the read-only line edit) drops down
// a popup holding the list of entries and a vertical scroll bar. Choosing an
// entry there hides the popup, shows the entry's text in the line edit and
// emits selected_signal with its index.
//
// The mode decides what the line edit does:
//   MODE_SELECT  read-only; a click drops the list down
//   MODE_EDIT    Enter renames the selected entry to the typed text
//   MODE_ADD     Enter appends the typed text as an entry and empties the edit
//   MODE_HINTER  editable; Enter does nothing here
//
// The list lives with the combo box; the popup window (a child of the combo
// box's window, whose root frame is an HBCCombo holding the list and the
// bar) is made on the first placement in a window, and a later placement
// keeps it. Until then the list's own selection signal reaches nobody, so
// selecting only shows the entry's text.
//
// The popup opens right below the combo box, as wide as it, and as high as
// the entries need within the skin's C_COMBOBOX_POPUP_MAX_HEIGHT; its
// scroll bar shows only when the entries do not fit. With no entries it
// does not open.
#pragma once

#include "gui/base/life_watch.h"
#include "gui/base/window.h"
#include "gui/containers/box_container.h"

namespace GUI {

class ArrowButton;
class LineEdit;
class List;
class Window;

class ComboBox : public HBoxContainer {
public:
	enum Mode {
		MODE_SELECT = 0,
		MODE_EDIT = 1,
		MODE_ADD = 2,
		MODE_HINTER = 3,
	};

	// The popup's root frame: its background is the skin's SB_COMBO_POPUP
	// where a popup's root would draw SB_POPUP_BG.
	class HBCCombo : public HBoxContainer {
	public:
		const StyleBox &stylebox(int p_index) override;
	};

private:
	HBCCombo *popup_container = nullptr; // in popup_window
	int mode;
	LineEdit *line_edit = nullptr;
	ArrowButton *arrow_button = nullptr;
	Point size; // as last resized: the popup's width and where it opens
	// Owned; made by the first set_in_window as a child window of the box's
	// window, which frees it, and the list in it, when it ends before the
	// box does (the box was outside its tree of frames): popup_window_gone
	// then gives the box a new list with the entries of that one.
	GoneWatch<Window> popup_window{ nullptr, Method(this, &ComboBox::popup_window_gone) };
	List *list = nullptr; // owned here until the popup holds it
	LifeWatch life; // over selections, whose handlers may destroy the combo box

	// The first entry of an empty list is shown and selected.
	void insert(const String &p_string, int p_at, bool p_sorted);
	void drop_down();
	void chosen(int p_index);
	void text_entered(String p_text);
	void popup_window_gone();
	// The line edit shows the list's selected entry (empty when none).
	void show_selected();

protected:
	// The popup and the list; the popup is null before the first placement.
	Window *get_popup_window() const { return popup_window; }
	List *get_list() const { return list; }

public:
	Signal<Method1<int>> selected_signal; // an entry chosen in the popup

	LineEdit *get_line_edit() const;
	// The number of entries.
	int get_size() const;
	// The list's selected index; -1 when none.
	int get_selected() const;
	// The line edit's text.
	String get_string() const;
	// Empty for an index without an entry.
	String get_string(int p_index) const;
	int find_string_index(const String &p_string) const;
	// At p_at (-1: the end). The first entry of an empty combo box is shown
	// and selected.
	void add_string(const String &p_string, int p_at = -1);
	void add_sorted_string(const String &p_string);
	// The line edit follows when p_index is the selected entry.
	void set_string(const String &p_string, int p_index);
	// The line edit keeps its text.
	void erase(int p_index);
	// Selects the entry (announced as a choice once the popup exists) and
	// shows its text.
	void select(int p_index);
	// No entries, and an empty line edit.
	void clear();

	void set_in_window() override;
	void resize(const Point &p_new_size) override;

	explicit ComboBox(int p_mode = MODE_SELECT);
	~ComboBox() override;
};

} // namespace GUI
