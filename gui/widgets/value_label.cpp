#include "gui/widgets/value_label.h"

#include <cmath>

#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/widgets/range.h"

namespace GUI {

enum {
	// A double holds no more than this many integer digits; past it (an
	// infinite bound) the count stops.
	MAX_VALUE_DIGITS = 309,
};

void ValueLabel::value_changed(double p_value) {
	update();
}

void ValueLabel::set_range(RangeBase *p_range) {
	if (p_range) {
		p_range->range_changed_signal.connect(Method(this, &ValueLabel::check_minimum_size));
		p_range->value_changed_signal.connect(Method1<double>(this, &ValueLabel::value_changed));
	}
	range = p_range;
	check_minimum_size();
}

void ValueLabel::set_suffix(const String &p_suffix) {
	suffix = p_suffix;
	update();
	check_minimum_size();
}

void ValueLabel::set_align(int p_align) {
	align = p_align;
	update();
}

int ValueLabel::get_align() const {
	return align;
}

void ValueLabel::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter || !range)
		return;
	String text = range->get_as_text() + suffix;
	FontID label_font = font(FONT_LABEL);
	int margin = constant(C_LABEL_MARGIN);
	// In 64 bits: the suffix may make the text as wide as an int holds.
	Sint64 text_width = painter->get_font_string_width(label_font, text);
	Sint64 x = 0;
	switch (align) {
		case ALIGN_LEFT:
			x = margin;
			break;
		case ALIGN_CENTER:
			x = margin + (p_size.x - 2 * Sint64(margin) - text_width) / 2;
			break;
		case ALIGN_RIGHT:
			x = p_size.x - text_width - margin;
			break;
	}
	int y = margin + painter->get_font_ascent(label_font) + (p_size.y - 2 * margin - painter->get_font_height(label_font)) / 2;
	painter->draw_text(label_font, Point(saturate(x), y), text, color(COLOR_LABEL_FONT), -1);
}

// Decimal digits of the integer part of p_magnitude (>= 0); 1 for 0.
static int count_digits(double p_magnitude) {
	int digits = 1;
	while (p_magnitude >= 10 && digits < MAX_VALUE_DIGITS) {
		p_magnitude /= 10;
		digits++;
	}
	return digits;
}

Point ValueLabel::get_minimum_size_internal() {
	Painter *painter = get_painter();
	if (!painter || !range)
		return Point();
	int decimals = range->get_step_decimals();
	double max = range->get_max();
	double top = std::fabs(std::trunc(max));
	double bottom = std::fabs(std::trunc(range->get_min()));
	// The larger bound sets the digits; a sign is kept for a negative max,
	// and always when the minimum is as large, since it may be negative.
	int digits;
	bool sign;
	if (top > bottom) {
		digits = count_digits(top);
		sign = max < 0;
	} else {
		digits = count_digits(bottom);
		sign = true;
	}
	int characters = digits + (decimals > 0 ? decimals + 1 : 0) + (sign ? 1 : 0);

	FontID label_font = font(FONT_LABEL);
	int digit_width = 0;
	for (char digit = '0'; digit <= '9'; digit++) {
		int width = painter->get_font_char_width(label_font, digit);
		if (width > digit_width)
			digit_width = width;
	}
	// In 64 bits: the suffix may be as wide as an int holds.
	int margin = constant(C_LABEL_MARGIN);
	Sint64 width = Sint64(characters) * digit_width + 2 * Sint64(margin);
	if (!suffix.empty())
		width += painter->get_font_string_width(label_font, suffix);
	return Point(saturate(width), painter->get_font_height(label_font) + 2 * margin);
}

} // namespace GUI
