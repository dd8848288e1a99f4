#include "gui/widgets/spin_box.h"

#include "gui/base/skin.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/range.h"
#include "gui/widgets/up_down.h"
#include "types/error_macros.h"

namespace GUI {

void SpinBox::range_changed_handler() {
	LifeWatch::Scope alive(life);
	range_changed();
	if (!alive.is_dead())
		update();
}

void SpinBox::value_changed_handler(double p_value) {
	if (updating)
		return;
	updating = true;
	if (line_edit)
		line_edit->set_text(range->get_as_text());
	updating = false;
	LifeWatch::Scope alive(life);
	value_changed(p_value);
	if (!alive.is_dead())
		update();
}

void SpinBox::commit(const String &p_text) {
	if (updating || !range)
		return;
	range->set(p_text.to_double());
}

void SpinBox::text_entered(String p_text) {
	commit(p_text);
}

void SpinBox::focus_lost() {
	if (line_edit)
		commit(line_edit->get_text());
}

void SpinBox::range_changed() {
}

void SpinBox::value_changed(double p_value) {
}

void SpinBox::range_ptr_changed() {
}

void SpinBox::set_range(RangeBase *p_range, bool p_own) {
	// Without a range the arrows would step one the spin box no longer
	// follows, and there would be no value to show.
	FAIL_IF(!p_range);
	if (p_range == range)
		return;
	if (range) {
		range->range_changed_signal.disconnect(Method(this, &SpinBox::range_changed_handler));
		range->value_changed_signal.disconnect(Method1<double>(this, &SpinBox::value_changed_handler));
	}
	// The arrows let go of the old range before it may be deleted.
	if (arrows)
		arrows->set_range(p_range, false);
	if (range && own_range)
		pool_delete(range.get());
	own_range = p_own;
	if (p_own)
		p_range->make_part();
	p_range->range_changed_signal.connect(Method(this, &SpinBox::range_changed_handler));
	p_range->value_changed_signal.connect(Method1<double>(this, &SpinBox::value_changed_handler));
	range = p_range;
	if (get_parent()) {
		update();
		range_ptr_changed();
	}
}

RangeBase *SpinBox::get_range() const {
	return range;
}

LineEdit *SpinBox::get_line_edit() const {
	return line_edit;
}

void SpinBox::set_preffix(const String &p_prefix) {
	prefix = p_prefix;
}

void SpinBox::set_suffix(const String &p_suffix) {
	suffix = p_suffix;
}

SpinBox::SpinBox() {
	PartsOnExit<Container> parts(this);
	// A part the pool refuses is left out (the pool has reported).
	line_edit = pool_new(LineEdit(String(), false));
	if (line_edit) {
		add_frame(line_edit, 1);
		line_edit->add_constant_override(C_LINE_EDIT_MIN_WIDTH, C_SPINBOX_LINE_EDIT_MIN_WIDTH);
		line_edit->text_enter_signal.connect(Method1<String>(this, &SpinBox::text_entered));
		line_edit->lost_focus_signal.connect(Method(this, &SpinBox::focus_lost));
	}
	arrows = pool_new(UpDown);
	if (arrows)
		add_frame(arrows, 0);
	RangeBase *first = pool_new(Range);
	if (!first)
		return;
	set_range(first, true);
	if (line_edit)
		line_edit->set_text(range->get_as_text());
}

SpinBox::~SpinBox() {
	// The arrows outlive this destructor (the container deletes them
	// later): they must not be left on a range deleted here.
	if (arrows)
		arrows->set_range(nullptr);
	if (range && own_range)
		pool_delete(range.get());
}

} // namespace GUI
