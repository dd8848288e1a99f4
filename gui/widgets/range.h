// The number model behind every scrolling or value widget: a minimum, a
// maximum, a value, a step and a page, with a signal for the value and one
// for the rest. Two widgets given one range move together - a text view and
// the scroll bar beside it share one.
//
// RangeBase is the interface; every operation it implements itself (config,
// the steps, the unit value, the text) reaches the numbers only through the
// virtual getters and setters, so a range written elsewhere (a script's)
// behaves the same. Range is the one implementation.
//
// A handler of either signal may free the range: an operation that signals
// more than once (config, a page that moves the value) stops once it did.
//
// Range::set keeps the value within [min, max - page] BEFORE rounding it to
// the step: a value that rounds past max is stored as it rounds. Nothing
// checks its arguments; min = max gives a unit value of 0, a step of 0 turns
// rounding off, and a page above max - min pins every value to min.
#pragma once

#include "types/gone_notice.h"
#include "types/signals/signals.h"
#include "types/string/rstring.h"

namespace GUI {

class RangeBase {
	bool part = false; // see make_part
	GoneWatchList gone_watches; // the widgets that show it without owning it

	RangeBase(const RangeBase &) = delete;
	RangeBase &operator=(const RangeBase &) = delete;

public:
	// A part of the widget that made it (a slider's or a spin box's own
	// range, installed with p_own set): the widget keeps a pointer to it and
	// frees it with itself, so nothing else may free it first (a script's
	// delete of it is refused).
	void make_part(bool p_part = true) { part = p_part; }
	bool is_part() const { return part; }
	// A widget given a range it does not own watches it: it shows no range
	// once the range has gone.
	GoneWatchList &get_gone_watches() { return gone_watches; }

	// Min, max, step or page changed.
	Signal<Method> range_changed_signal;
	// The value changed, to the value given.
	Signal<Method1<double>> value_changed_signal;

	/* 0 */ virtual void set_min(double p_min) = 0;
	/* 1 */ virtual double get_min() = 0;
	/* 2 */ virtual void set_max(double p_max) = 0;
	/* 3 */ virtual double get_max() = 0;
	/* 4 */ virtual void set(double p_value) = 0;
	/* 5 */ virtual double get() = 0;
	/* 6 */ virtual void set_step(double p_step) = 0;
	/* 7 */ virtual double get_step() = 0;
	/* 8 */ virtual void set_page(double p_page) = 0;
	/* 9 */ virtual double get_page() = 0;
	// Where the value sits between min and max, 0 to 1; 0 when min = max.
	/* 10 */ virtual double get_unit_value();
	// Places the value at that fraction, rounded to the step; exactly 1
	// asks for max (which set then brings down to max - page).
	/* 11 */ virtual void set_unit_value(double p_unit);
	// The value with as many decimals as the step has, at most 4.
	/* 12 */ virtual String get_as_text();
	// Last, every script value of the range (and of its signals) dies,
	// whoever freed it: the widget that owned it, the scroll container it
	// is a member of, a script.
	/* 13 */ virtual ~RangeBase() {
		gone_watches.end();
		notify_object_gone(this, "GUI::RangeBase");
	}

	// How many decimals the step has, at most 4: those get_as_text shows.
	int get_step_decimals();

	// Bounds and step first, the value last, so that it is placed with them.
	void config(double p_min, double p_max, double p_value, double p_step);
	void step_increment();
	void step_decrement();
	// Another name for set, which callers that think of the value by name use.
	void set_value(double p_value) { set(p_value); }

	RangeBase() {}
};

class Range : public RangeBase {
	double min = 0;
	double max = 100;
	double value = 0;
	double step = 1; // 0: continuous
	double page = 0; // the visible part; the value stays at or below max - page

public:
	void set_min(double p_min) override;
	double get_min() override;
	void set_max(double p_max) override;
	double get_max() override;
	// Clamped, then (when it moved) rounded half up to a multiple of the step
	// counted from 0, stored and signalled.
	void set(double p_value) override;
	double get() override;
	void set_step(double p_step) override;
	double get_step() override;
	// A page that pushes max - page below the value moves the value first:
	// value_changed_signal comes before range_changed_signal.
	void set_page(double p_page) override;
	double get_page() override;
};

} // namespace GUI
