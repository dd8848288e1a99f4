// Button: the push button - a line of text with an optional icon on its
// left, an optional check box in front of both, an optional shortcut text at
// the right edge and one underlined accelerator character. CheckButton is the
// same button in toggle mode; MenuButton, the item of a pop-up menu, toggles
// when it has a check box and carries the menu's id and user pointer.
//
// One algorithm measures and draws them all, asking for the Button skin
// entries (SB_BUTTON_*, C_BUTTON_*, ...). A subclass changes its look only by
// translating those indices in the frame's five skin lookups, so the
// OptionBox and MenuBox built on Button later work the same way.
//
// The text takes accelerator marks: "&File" shows "File" with the F
// underlined, "&&" stands for one "&".
#pragma once

#include "gui/widgets/base_button.h"

namespace GUI {

class Button : public BaseButton {
	BitmapID icon;
	String text; // as shown: the marks taken out
	int accelerator = -1; // index in text of the underlined character
	int shortcut = 0; // key code with modifier bits shown at the right edge; 0 none
	bool shortcut_active = false; // kept for whoever handles shortcuts
	bool flat = false; // kept; the drawing does not read it

	void parse_accelerator(const String &p_text);

public:
	// Callers pass -1 for no icon.
	explicit Button(BitmapID p_icon = INVALID_BITMAP_ID);
	// The text's marks are parsed as by set_text.
	Button(const String &p_text, BitmapID p_icon);
	~Button() override;

	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	String get_type() override;
	Point get_minimum_size_internal() override;

	void set_text(const String &p_text);
	String get_text() const;
	void set_icon(BitmapID p_icon);
	// The own icon, else the skin's default button icon, else -1.
	BitmapID get_icon();
	bool has_icon() const;
	// The underlined character; 0 without one.
	String::CharType get_accelerator() const;
	// The script interface knows this setter by this name.
	void set_shurtcut(int p_shortcut, bool p_shortcut_active = true);
	int get_shortcut() const;
	bool is_shortcut_active() const;
	void set_flat(bool p_flat);
	bool is_flat() const;
};

class CheckButton : public Button {
public:
	explicit CheckButton(BitmapID p_icon = INVALID_BITMAP_ID);
	CheckButton(const String &p_text, BitmapID p_icon);
	~CheckButton() override;

	const StyleBox &stylebox(int p_index) override;
	FontID font(int p_index) override;
	BitmapID bitmap(int p_index) override;
	// Always a check box, never a centred text, whatever the skin says.
	int constant(int p_index) override;
	const Color &color(int p_index) override;

	bool is_checked() const { return is_pressed(); }
	void set_checked(bool p_checked) { set_pressed(p_checked); }
};

class MenuButton : public Button {
	bool has_check;
	int id = -1; // given by the pop-up menu
	void *userdata = nullptr; // the menu's caller's, not owned

public:
	// The button itself, from the pressed() hook, before pressed_signal.
	Signal<Method1<MenuButton *>> item_pressed_signal;
	// The button and its new state, from the toggled() hook.
	Signal<Method2<MenuButton *, bool>> item_toggled_signal;

	MenuButton(BitmapID p_icon, bool p_has_check);
	MenuButton(const String &p_text, BitmapID p_icon, bool p_has_check);
	~MenuButton() override;

	const StyleBox &stylebox(int p_index) override;
	// Every font asked for is the menu button's.
	FontID font(int p_index) override;
	BitmapID bitmap(int p_index) override;
	int constant(int p_index) override;
	const Color &color(int p_index) override;
	String get_type() override;
	void pressed() override;
	void toggled(bool p_pressed) override;

	bool is_checked() const { return is_pressed(); }
	void set_checked(bool p_checked) { set_pressed(p_checked); }
	bool get_has_check() const { return has_check; }
	void set_id(int p_id) { id = p_id; }
	int get_id() const { return id; }
	void set_userdata(void *p_userdata) { userdata = p_userdata; }
	void *get_userdata() const { return userdata; }
};

} // namespace GUI
