// The input dialogs: popup windows, centred at their minimum size, that ask
// for one thing and hand the answer to a signal. Each is hidden until show,
// can be shown again and again, and is also hidden (with no signal) by a
// press outside it.
//
//   NumericInputDialog   a number, in a spin box          entered_number_signal
//   StringInputDialog    a text, in a line edit           entered_string_signal
//   QuestionInputDialog  a question, one button per answer button_pressed_signal
//   OptionInputDialog    a choice from a combo box        option_selected_signal
//
// The numeric, string and question dialogs hide before they emit; the
// option dialog emits first and hides afterwards, unless a handler destroyed
// it. Either way a handler may destroy the dialog; one that destroys it as
// it hides (the focused line edit's lost_focus_signal) leaves it no answer
// to give.
#pragma once

#include "gui/base/life_watch.h"
#include "gui/base/window.h"
#include "types/string/rstring.h"

namespace GUI {

class Button;
class ComboBox;
class HBoxContainer;
class Label;
class LineEdit;
class MarginGroup;
class SpinBox;
class WindowBox;

class NumericInputDialog : public Window {
	MarginGroup *group = nullptr; // the root frame
	SpinBox *spin_box = nullptr;

	// Enter in the spin box (whose own handler has already written the
	// typed number into the range) or the "Ok" button.
	void accept();
	void text_entered(String p_text);

public:
	Signal<Method1<double>> entered_number_signal;

	using Window::show;
	// The range gets the bounds, the step and then the value; the number is
	// shown all selected, with the focus.
	void show(const String &p_text, double p_min, double p_max, double p_step, double p_value);

	explicit NumericInputDialog(Window *p_parent);
	~NumericInputDialog() override;
};

class StringInputDialog : public Window {
	MarginGroup *group = nullptr; // the root frame
	LineEdit *line_edit = nullptr;

	void accept();
	void text_entered(String p_text);

public:
	Signal<Method1<String>> entered_string_signal;

	using Window::show;
	// The default text is shown all selected, with the focus.
	void show(const String &p_text, const String &p_default);

	explicit StringInputDialog(Window *p_parent);
	~StringInputDialog() override;
};

class QuestionInputDialog : public Window {
	WindowBox *vb = nullptr; // the root frame
	Label *question = nullptr;
	HBoxContainer *button_row = nullptr;

	void button_pressed(int p_id);
	// An empty row of buttons, centred, at the end of the content box.
	void add_button_row();

public:
	Signal<Method1<int>> button_pressed_signal;

	// A button at the end of the row; pressing it hides the dialog and
	// emits button_pressed_signal(p_id).
	Button *add_button(int p_id, const String &p_text = String());
	// Deletes the buttons with their row and starts a new row below; the
	// old row's centring container stays, empty.
	void clear();
	using Window::show;
	void show(const String &p_question);
	WindowBox *get_vb() const;

	explicit QuestionInputDialog(Window *p_parent);
	~QuestionInputDialog() override;
};

class OptionInputDialog : public Window {
	MarginGroup *group = nullptr; // the root frame
	ComboBox *combo = nullptr;
	LifeWatch life; // over the emission

	void accept();

public:
	Signal<Method2<int, String>> option_selected_signal;

	void clear();
	void add_option(const String &p_option);
	using Window::show;
	void show(const String &p_text);

	explicit OptionInputDialog(Window *p_parent);
	~OptionInputDialog() override;
};

} // namespace GUI
