// RangeOwner: a widget that shows or edits the value of one range. It makes
// a range of its own at construction; set_range installs another, its own
// (deleted with the widget or when replaced) or shared (never deleted here;
// once it goes, the widget has no range). The owner follows the range's
// two signals: on every change it runs its hook and asks for a redraw, and
// with auto hide it hides itself while the range has nothing to scroll
// (max - min - page <= 0) and shows itself again once it has.
//
// The widgets built on it treat a missing range (set_range(null), or a pool
// that could not give the first one) as nothing to show: they draw their
// background only, ignore the mouse and use no key.
#pragma once

#include "gui/base/life_watch.h"
#include "gui/base/widget.h"
#include "gui/widgets/range.h"

namespace GUI {

class RangeOwner : public Widget {
	GoneWatch<RangeBase> range; // null once a range it does not own went
	bool own_range = false; // deleted here when replaced or with the widget
	bool auto_hide = false;
	// Over each run of the hooks, which may destroy the widget (a script
	// subclass's override, what showing or hiding it sets off).
	LifeWatch hook_life;

	void auto_hide_test();
	void range_changed_handler();
	void value_changed_handler(double p_value);

protected:
	// The keys every range widget shares: the arrows along its orientation
	// step the value, Home and End go to min and max. Presses only; true
	// when the key was used.
	bool step_by_key(int p_orientation, unsigned long p_key_code, bool p_pressed);

public:
	// Hooks, run after the range's own signal; empty here.
	virtual void range_changed();
	virtual void value_changed(double p_value);
	// Another range was installed while the widget sits in a container.
	virtual void range_ptr_changed();

	// The installed range again changes nothing: it is neither deleted nor
	// given up.
	void set_range(RangeBase *p_range, bool p_own = false);
	RangeBase *get_range() const;
	// Enabling hides the widget at once, whatever the range says; the next
	// range change decides from then on.
	void set_auto_hide(bool p_enable);

	RangeOwner();
	~RangeOwner() override;
};

} // namespace GUI
