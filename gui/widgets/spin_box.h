// SpinBox: a number in a line edit beside an up-down pair of arrows, both
// working on one range. Enter in the line edit, or the focus leaving it,
// writes the typed number into the range (read as String::to_double reads
// it, then clamped and rounded by the range); the arrows step the range; and
// every change of the range's value rewrites the text in the range's own
// format (get_as_text: as many decimals as the step has). A typed number
// equal to the value changes nothing, so the typed text then stays.
//
// The spin box always has a range: it makes one of its own and owns it, and
// set_range swaps in another, owned or shared (a shared range must outlive
// the spin box). A null range is refused, and the range already attached
// changes nothing (deleting it first would leave the spin box on freed
// memory). The arrows always step the spin box's range.
//
// The three notifications (range_changed, value_changed, range_ptr_changed)
// are virtual, in that slot order after the box container's, for subclasses
// and scripts; they do nothing here.
#pragma once

#include "gui/base/life_watch.h"
#include "gui/containers/box_container.h"

namespace GUI {

class LineEdit;
class RangeBase;
class UpDown;

class SpinBox : public HBoxContainer {
	GoneWatch<RangeBase> range; // null when the pool refused the first one, or once a range it does not own went
	bool own_range = false; // deleted here when replaced or with the spin box
	bool updating = false; // the spin box is writing the line edit's text
	LineEdit *line_edit = nullptr;
	UpDown *arrows = nullptr;
	String prefix; // stored for scripts; not shown
	String suffix;
	LifeWatch life; // over each run of the hooks, which may destroy the spin box

	void range_changed_handler();
	void value_changed_handler(double p_value);
	void text_entered(String p_text);
	void focus_lost();
	// The range takes the text as a number; it ignores what changes nothing.
	void commit(const String &p_text);

public:
	// The range's limits, step or page changed.
	virtual void range_changed();
	// The range's value changed (the text shows it already).
	virtual void value_changed(double p_value);
	// Another range was attached while the spin box sits in a container.
	virtual void range_ptr_changed();

	void set_range(RangeBase *p_range, bool p_own = false);
	RangeBase *get_range() const;
	LineEdit *get_line_edit() const;
	// Spelled so because scripts know it by that name.
	void set_preffix(const String &p_prefix);
	void set_suffix(const String &p_suffix);

	SpinBox();
	~SpinBox() override;
};

} // namespace GUI
