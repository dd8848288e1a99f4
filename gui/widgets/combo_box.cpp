#include "gui/widgets/combo_box.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "gui/widgets/arrow_button.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/list.h"
#include "gui/widgets/scroll_bar.h"

namespace GUI {

const StyleBox &ComboBox::HBCCombo::stylebox(int p_index) {
	return HBoxContainer::stylebox(p_index == SB_POPUP_BG ? SB_COMBO_POPUP : p_index);
}

// ---- Entries ----

LineEdit *ComboBox::get_line_edit() const {
	return line_edit;
}

int ComboBox::get_size() const {
	return list ? list->get_size() : 0;
}

int ComboBox::get_selected() const {
	return list ? list->get_selected() : -1;
}

String ComboBox::get_string() const {
	return line_edit ? line_edit->get_text() : String();
}

String ComboBox::get_string(int p_index) const {
	return list ? list->get_string(p_index) : String();
}

int ComboBox::find_string_index(const String &p_string) const {
	return list ? list->find_string_index(p_string) : -1;
}

void ComboBox::show_selected() {
	if (line_edit && list)
		line_edit->set_text(list->get_selected_string());
}

void ComboBox::insert(const String &p_string, int p_at, bool p_sorted) {
	if (!list)
		return;
	if (list->get_size() == 0 && line_edit)
		line_edit->set_text(p_string);
	if (p_sorted)
		list->add_sorted_string(p_string);
	else
		list->add_string(p_string, p_at);
	if (list->get_size() == 1)
		list->select(0);
}

void ComboBox::add_string(const String &p_string, int p_at) {
	insert(p_string, p_at, false);
}

void ComboBox::add_sorted_string(const String &p_string) {
	insert(p_string, -1, true);
}

void ComboBox::set_string(const String &p_string, int p_index) {
	if (!list)
		return;
	list->set_string(p_index, p_string);
	// -1 names no entry, even while none is selected.
	if (p_index >= 0 && p_index == list->get_selected())
		show_selected();
}

void ComboBox::erase(int p_index) {
	if (list)
		list->erase(p_index);
}

void ComboBox::select(int p_index) {
	if (!list)
		return;
	LifeWatch::Scope alive(life);
	list->select(p_index);
	if (!alive.is_dead())
		show_selected();
}

void ComboBox::clear() {
	if (list)
		list->clear();
	if (line_edit)
		line_edit->clear();
}

// ---- Handlers ----

void ComboBox::drop_down() {
	if (!list || list->get_size() == 0 || !popup_window)
		return;
	popup_window->set_pos(get_global_pos() + Point(0, size.y));
	Painter *painter = get_window() ? get_window()->get_painter() : nullptr;
	int frame_height = painter ? painter->get_stylebox_min_size(stylebox(SB_COMBO_POPUP)).y : 0;
	int height = frame_height + list->get_min_total_height();
	int max_height = constant(C_COMBOBOX_POPUP_MAX_HEIGHT);
	if (height > max_height)
		height = max_height;
	popup_window->set_size(Point(size.x, height));
	popup_window->show();
	list->get_focus();
}

void ComboBox::chosen(int p_index) {
	if (popup_window)
		popup_window->hide();
	show_selected();
	// Last: a handler may destroy the combo box.
	selected_signal.call(p_index);
}

void ComboBox::text_entered(String p_text) {
	if (!list)
		return;
	if (mode == MODE_EDIT) {
		// With nothing selected there is no entry to edit.
		if (list->get_selected() >= 0)
			list->set_string(list->get_selected(), p_text);
	} else if (mode == MODE_ADD) {
		list->add_string(p_text, -1);
		if (line_edit)
			line_edit->clear();
	}
}

// ---- Frame ----

void ComboBox::set_in_window() {
	// Once: a popup for each placement would leave the older ones behind.
	if (popup_window || !get_window() || !list)
		return;
	Window *popup = pool_new(Window(get_window(), Window::MODE_POPUP, Window::SIZE_NORMAL));
	if (!popup)
		return; // the pool has reported
	HBCCombo *box = pool_new(HBCCombo);
	if (!box) {
		pool_delete(popup);
		return;
	}
	PartsOnExit<Window> parts(popup);
	popup->make_part();
	popup->set_root_frame(box);
	popup_window = popup;
	popup_container = box;
	// From here the popup owns the list, unless the pool refused its place.
	box->add_frame(list, 1);
	list->set_cursor_hint(true);
	VScrollBar *bar = pool_new(VScrollBar);
	if (bar) {
		box->add_frame(bar, 0);
		bar->set_range(list->get_range(), false);
		bar->set_auto_hide(true);
	}
	list->selected_signal.connect(Method1<int>(this, &ComboBox::chosen));
}

void ComboBox::resize(const Point &p_new_size) {
	size = p_new_size;
}

ComboBox::ComboBox(int p_mode) :
		mode(p_mode) {
	PartsOnExit<Container> parts(this);
	// A part the pool refuses is left out (the pool has reported).
	list = pool_new(List);
	if (list)
		list->make_part(); // in the popup once there is one
	line_edit = pool_new(LineEdit(String(), false));
	if (line_edit) {
		add_frame(line_edit, 1);
		if (mode == MODE_EDIT || mode == MODE_ADD)
			line_edit->text_enter_signal.connect(Method1<String>(this, &ComboBox::text_entered));
		if (mode == MODE_SELECT)
			line_edit->set_editable(false);
		line_edit->non_editable_clicked_signal.connect(Method(this, &ComboBox::drop_down));
	}
	arrow_button = pool_new(ArrowButton(DOWN));
	if (arrow_button) {
		add_frame(arrow_button, 0);
		arrow_button->set_focus_mode(FOCUS_NONE);
		arrow_button->pressed_signal.connect(Method(this, &ComboBox::drop_down));
	}
	set_fill_vertical(false);
	set_separation(0);
}

ComboBox::~ComboBox() {
	// The popup holds the list once it has taken it; before (or when the
	// pool refused the popup its place), nothing else does.
	if (list && !list->get_parent())
		pool_delete(list);
	// Unwatched first: the popup goes with the box, which needs no new list.
	Window *popup = popup_window;
	popup_window = nullptr;
	if (popup)
		pool_delete(popup);
}

void ComboBox::popup_window_gone() {
	// The popup, still whole, is about to free the list it holds.
	popup_container = nullptr;
	List *old = list;
	list = pool_new(List);
	if (!list)
		return; // the pool has reported; the box goes on without entries
	list->make_part(); // in the next popup once there is one
	if (!old)
		return;
	for (int i = 0; i < old->get_size(); i++)
		list->add_string(old->get_string(i));
	if (old->get_selected() >= 0)
		list->select(old->get_selected());
}

} // namespace GUI
