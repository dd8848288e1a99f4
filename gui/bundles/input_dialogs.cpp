#include "gui/bundles/input_dialogs.h"

#include "gui/bundles/margin_group.h"
#include "gui/bundles/window_box.h"
#include "gui/containers/box_container.h"
#include "gui/containers/center_container.h"
#include "gui/widgets/button.h"
#include "gui/widgets/combo_box.h"
#include "gui/widgets/label.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/range.h"
#include "gui/widgets/spin_box.h"
#include "types/signals/bind.h"

namespace GUI {

// A button alone in a centring container; null when the pool refused
// either (it has reported).
static Button *centred_button(const String &p_text, CenterContainer **r_centre) {
	*r_centre = pool_new(CenterContainer);
	if (!*r_centre)
		return nullptr;
	Button *button = pool_new(Button(p_text, INVALID_BITMAP_ID));
	if (button)
		(*r_centre)->set_frame(button);
	return button;
}

// The root frame of the number and text dialogs: a group labelled p_label
// holding p_field and, below it, a centred "Ok" button that runs p_accept.
// Null when the pool refused the group, which deletes p_field; a part it
// refused is left out.
static MarginGroup *field_group(Window *p_dialog, const char *p_label, Frame *p_field, const Method &p_accept) {
	MarginGroup *group = pool_new(MarginGroup(p_label));
	if (!group) {
		if (p_field)
			pool_delete(p_field);
		return nullptr;
	}
	p_dialog->set_root_frame(group);
	if (p_field)
		group->add_frame(p_field, 0);
	CenterContainer *centre = nullptr;
	Button *ok = centred_button("Ok", &centre);
	if (centre)
		group->add_frame(centre, 0);
	if (ok)
		ok->pressed_signal.connect(p_accept);
	return group;
}

// ---- Numeric ----

// Hides the dialog; false when that freed it (a handler of the focused
// frame's lost_focus_signal may), and nothing of it is left to answer.
static bool hide_alive(Window *p_dialog) {
	GoneWatch<Window> alive(p_dialog);
	p_dialog->hide();
	return alive;
}

void NumericInputDialog::accept() {
	if (!hide_alive(this))
		return;
	RangeBase *range = spin_box ? spin_box->get_range() : nullptr;
	entered_number_signal.call(range ? range->get() : 0.0);
}

void NumericInputDialog::text_entered(String p_text) {
	accept();
}

void NumericInputDialog::show(const String &p_text, double p_min, double p_max, double p_step, double p_value) {
	if (group)
		group->set_label_text(p_text);
	RangeBase *range = spin_box ? spin_box->get_range() : nullptr;
	if (range) {
		range->set_min(p_min);
		range->set_max(p_max);
		range->set_step(p_step);
		range->set(p_value);
	}
	LineEdit *edit = spin_box ? spin_box->get_line_edit() : nullptr;
	if (edit) {
		edit->get_focus();
		edit->select_all();
	}
	Window::show();
}

NumericInputDialog::NumericInputDialog(Window *p_parent) :
		Window(p_parent, MODE_POPUP, SIZE_CENTER) {
	PartsOnExit<Window> parts(this);
	spin_box = pool_new(SpinBox);
	group = field_group(this, "Enter a Number:", spin_box, Method(this, &NumericInputDialog::accept));
	if (!group) {
		spin_box = nullptr;
		return;
	}
	// After the spin box's own handler, which commits the typed number.
	if (spin_box && spin_box->get_line_edit())
		spin_box->get_line_edit()->text_enter_signal.connect(Method1<String>(this, &NumericInputDialog::text_entered));
}

NumericInputDialog::~NumericInputDialog() {
}

// ---- String ----

void StringInputDialog::accept() {
	if (!hide_alive(this))
		return;
	entered_string_signal.call(line_edit ? line_edit->get_text() : String());
}

void StringInputDialog::text_entered(String p_text) {
	accept();
}

void StringInputDialog::show(const String &p_text, const String &p_default) {
	if (group)
		group->set_label_text(p_text);
	if (line_edit) {
		line_edit->set_text(p_default);
		line_edit->select_all();
		line_edit->get_focus();
	}
	Window::show();
}

StringInputDialog::StringInputDialog(Window *p_parent) :
		Window(p_parent, MODE_POPUP, SIZE_CENTER) {
	PartsOnExit<Window> parts(this);
	line_edit = pool_new(LineEdit(String(), false));
	// Labelled as the numeric dialog is until show gives it its prompt.
	group = field_group(this, "Enter a Number:", line_edit, Method(this, &StringInputDialog::accept));
	if (!group) {
		line_edit = nullptr;
		return;
	}
	if (line_edit)
		line_edit->text_enter_signal.connect(Method1<String>(this, &StringInputDialog::text_entered));
}

StringInputDialog::~StringInputDialog() {
}

// ---- Question ----

void QuestionInputDialog::button_pressed(int p_id) {
	if (!hide_alive(this))
		return;
	button_pressed_signal.call(p_id);
}

void QuestionInputDialog::add_button_row() {
	button_row = nullptr;
	if (!vb)
		return;
	CenterContainer *centre = pool_new(CenterContainer);
	if (!centre)
		return;
	vb->add_frame(centre, 0);
	HBoxContainer *row = pool_new(HBoxContainer);
	if (!row)
		return;
	row->set_separation(5);
	centre->set_frame(row);
	button_row = row;
}

Button *QuestionInputDialog::add_button(int p_id, const String &p_text) {
	if (!button_row)
		return nullptr;
	Button *button = pool_new(Button(p_text, INVALID_BITMAP_ID));
	if (!button)
		return nullptr;
	button_row->add_frame(button, 0);
	button->pressed_signal.connect(Method(Method1<int>(this, &QuestionInputDialog::button_pressed), p_id));
	return button;
}

void QuestionInputDialog::clear() {
	if (button_row)
		pool_delete(button_row);
	add_button_row();
}

void QuestionInputDialog::show(const String &p_question) {
	if (question)
		question->set_text(p_question);
	Window::show();
}

WindowBox *QuestionInputDialog::get_vb() const {
	return vb;
}

QuestionInputDialog::QuestionInputDialog(Window *p_parent) :
		Window(p_parent, MODE_POPUP, SIZE_CENTER) {
	PartsOnExit<Window> parts(this);
	vb = pool_new(WindowBox(String(), true));
	if (!vb)
		return;
	set_root_frame(vb);
	question = pool_new(Label("Question"));
	if (question)
		vb->add_frame(question, 0);
	add_button_row();
}

QuestionInputDialog::~QuestionInputDialog() {
}

// ---- Option ----

void OptionInputDialog::accept() {
	if (!combo)
		return;
	int index = combo->get_selected();
	if (index < 0 || index >= combo->get_size())
		return;
	LifeWatch::Scope alive(life);
	option_selected_signal.call(index, combo->get_string(index));
	if (!alive.is_dead())
		hide();
}

void OptionInputDialog::clear() {
	if (combo)
		combo->clear();
}

void OptionInputDialog::add_option(const String &p_option) {
	if (combo)
		combo->add_string(p_option);
}

void OptionInputDialog::show(const String &p_text) {
	if (group)
		group->set_label_text(p_text);
	Window::show();
}

OptionInputDialog::OptionInputDialog(Window *p_parent) :
		Window(p_parent, MODE_POPUP, SIZE_CENTER) {
	PartsOnExit<Window> parts(this);
	group = pool_new(MarginGroup("Choose:"));
	if (!group)
		return;
	combo = pool_new(ComboBox(ComboBox::MODE_SELECT));
	if (combo)
		group->add_frame(combo, 0);
	CenterContainer *centre = nullptr;
	Button *ok = centred_button("Ok", &centre);
	// Below the group's content box, not in it.
	if (centre)
		group->VBoxContainer::add_frame(centre, 0);
	if (ok)
		ok->pressed_signal.connect(Method(this, &OptionInputDialog::accept));
	// Last: the combo box makes its popup when the group reaches the window.
	set_root_frame(group);
}

OptionInputDialog::~OptionInputDialog() {
}

} // namespace GUI
