#include "gui/widgets/range.h"

#include <cmath>

namespace GUI {

// Half up to a multiple of p_step counted from 0.
static double round_to_step(double p_value, double p_step) {
	return std::floor(p_value / p_step + 0.5) * p_step;
}

double RangeBase::get_unit_value() {
	double span = get_max() - get_min();
	if (span == 0)
		return 0;
	return (get() - get_min()) / span;
}

void RangeBase::set_unit_value(double p_unit) {
	if (p_unit == 1.0) {
		set(get_max());
		return;
	}
	double value = get_min() + p_unit * (get_max() - get_min());
	double step = get_step();
	if (step != 0)
		value = round_to_step(value, step);
	set(value);
}

int RangeBase::get_step_decimals() {
	// In extended precision, so that the rounding error of a step with no
	// exact binary form (0.1, 0.3) shows and its digits never run out: such a
	// step takes the cap. In double, 0.3 * 10 rounds to exactly 3.
	long double step = get_step();
	long double fraction = step - std::trunc(step);
	int decimals = 0;
	while (fraction != 0 && decimals < 4) {
		fraction *= 10;
		decimals++;
		fraction -= std::trunc(fraction);
	}
	return decimals;
}

String RangeBase::get_as_text() {
	return String::num(get(), get_step_decimals());
}

void RangeBase::config(double p_min, double p_max, double p_value, double p_step) {
	// Each setter signals, and a handler may free the range (or the widget
	// that owns it): the rest is then left undone.
	GoneWatch<RangeBase> alive(this);
	set_min(p_min);
	if (!alive)
		return;
	set_max(p_max);
	if (!alive)
		return;
	set_step(p_step);
	if (!alive)
		return;
	set(p_value);
}

void RangeBase::step_increment() {
	set(get() + get_step());
}

void RangeBase::step_decrement() {
	set(get() - get_step());
}

void Range::set_min(double p_min) {
	min = p_min;
	range_changed_signal.call();
}

double Range::get_min() {
	return min;
}

void Range::set_max(double p_max) {
	max = p_max;
	range_changed_signal.call();
}

double Range::get_max() {
	return max;
}

void Range::set(double p_value) {
	// Not a number passes every bound below; every widget on the range
	// would then read it.
	FAIL_IF(std::isnan(p_value));
	double v = p_value;
	if (v > max - page)
		v = max - page;
	if (v < min)
		v = min; // wins over max - page when the page is larger than the range
	// Compared before rounding: a request that rounds back to the value is
	// still stored and signalled.
	if (v == value)
		return;
	if (step != 0)
		v = round_to_step(v, step);
	value = v;
	value_changed_signal.call(v);
}

double Range::get() {
	return value;
}

void Range::set_step(double p_step) {
	step = p_step;
	range_changed_signal.call();
}

double Range::get_step() {
	return step;
}

void Range::set_page(double p_page) {
	page = p_page;
	if (max - p_page < value) {
		GoneWatch<RangeBase> alive(this);
		set(max - p_page);
		if (!alive)
			return; // freed by a handler of the value's signal
	}
	range_changed_signal.call();
}

double Range::get_page() {
	return page;
}

} // namespace GUI
