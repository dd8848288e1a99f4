/*
 * Ties a widget to one range. Installing a range connects two handlers, which run the subclass's
 * hook and then ask for a redraw; a range change also runs the auto-hide test first. Keys write to
 * the range alone, so the widget learns of its own edits by the same signals as those made through
 * another widget on that range.
 */
#include "gui/widgets/range_owner.h"

#include "os/keyboard.h"

namespace GUI {

void RangeOwner::auto_hide_test() {
	if (!range || !auto_hide)
		return;
	// From 0 to 100, a page of 100 leaves an extent of 0 and hides the widget; a page of 40 leaves
	// 60 and shows it.
	double extent = (range->get_max() - range->get_min()) - range->get_page();
	if (extent <= 0)
		hide();
	else
		show();
}

void RangeOwner::range_changed_handler() {
	// Asked after each call that may destroy the widget, so that neither the next hook nor update
	// runs on freed memory.
	LifeWatch::Scope alive(hook_life);
	auto_hide_test();
	if (alive.is_dead())
		return;
	range_changed();
	if (alive.is_dead())
		return;
	update();
}

void RangeOwner::value_changed_handler(double p_value) {
	LifeWatch::Scope alive(hook_life);
	value_changed(p_value);
	if (!alive.is_dead())
		update();
}

bool RangeOwner::step_by_key(int p_orientation, unsigned long p_key_code, bool p_pressed) {
	if (!range || !p_pressed)
		return false;
	bool vertical = p_orientation == VERTICAL;
	switch (p_key_code) {
		case KEY_UP:
		case KEY_DOWN:
			if (!vertical)
				return false;
			range->set(range->get() + (p_key_code == KEY_UP ? -range->get_step() : range->get_step()));
			// Counts as used even when the value already sits at its bound and set changes
			// nothing.
			return true;
		case KEY_LEFT:
		case KEY_RIGHT:
			if (vertical)
				return false;
			range->set(range->get() + (p_key_code == KEY_LEFT ? -range->get_step() : range->get_step()));
			return true;
		case KEY_HOME:
			range->set(range->get_min());
			return true;
		case KEY_END:
			range->set(range->get_max()); // the range brings it down to max - page
			return true;
	}
	return false;
}

void RangeOwner::range_changed() {
}

void RangeOwner::value_changed(double p_value) {
}

void RangeOwner::range_ptr_changed() {
}

void RangeOwner::set_range(RangeBase *p_range, bool p_own) {
	// Deleting the installed range and then storing it again would leave the
	// widget on freed memory.
	if (p_range == range)
		return;
	if (range) {
		// Must come before the range is let go: a shared one lives on and would keep calling this
		// widget about changes it no longer shows.
		range->range_changed_signal.disconnect(Method(this, &RangeOwner::range_changed_handler));
		range->value_changed_signal.disconnect(Method1<double>(this, &RangeOwner::value_changed_handler));
		if (own_range)
			pool_delete(range.get());
		range = nullptr;
	}
	range = p_range;
	own_range = p_own;
	if (p_range && p_own)
		p_range->make_part();
	if (!p_range) {
		own_range = false;
		return;
	}
	// The new range decides at once whether an auto-hiding widget shows, without waiting for its
	// first signal.
	auto_hide_test();
	p_range->range_changed_signal.connect(Method(this, &RangeOwner::range_changed_handler));
	p_range->value_changed_signal.connect(Method1<double>(this, &RangeOwner::value_changed_handler));
	if (get_parent()) {
		update();
		range_ptr_changed();
	}
}

RangeBase *RangeOwner::get_range() const {
	return range;
}

void RangeOwner::set_auto_hide(bool p_enable) {
	auto_hide = p_enable;
	auto_hide_test();
	if (p_enable)
		hide();
	else
		show();
}

RangeOwner::RangeOwner() {
	// A pool that gives no block (a missing pool reports itself) leaves the
	// widget without a range.
	set_range(pool_new(Range), true);
}

RangeOwner::~RangeOwner() {
	if (range && own_range)
		pool_delete(range.get());
}

} // namespace GUI
