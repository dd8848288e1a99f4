/*
 * Keeps one colour in step between the stored members, the swatch and the sliders. A slider the
 * user moves ends in slider_changed, which gathers the channels, hands them to set_color and then
 * emits the signal. set_color writes all three places and raises a flag meanwhile, so its own
 * writes are not taken for the user's.
 */
#include "gui/bundles/color_picker.h"

#include "gui/base/painter.h"
#include "gui/containers/grid_container.h"
#include "gui/widgets/label.h"
#include "gui/widgets/slider.h"

namespace GUI {

enum {
	SWATCH_MIN_WIDTH = 50,
	SLIDER_MIN_WIDTH = 100, // the R slider's; the grid's column makes the others as wide
	CHANNEL_MAX = 255,
};

void ColorPicker::ColorShow::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (painter)
		painter->draw_fill_rect(Point(), p_size, color);
}

// A slider's value as a channel: truncated and held within 0..255.
static Uint8 channel_of(HSlider *p_slider) {
	RangeBase *range = p_slider ? p_slider->get_range() : nullptr;
	double value = range ? range->get() : 0;
	// The range is settled before the cast, since converting a double that does not fit a Uint8 is
	// undefined. 254.9 gives 254, and 300 gives 255.
	if (!(value > 0))
		return 0; // NaN too
	return value >= CHANNEL_MAX ? Uint8(CHANNEL_MAX) : Uint8(value);
}

static void set_slider(HSlider *p_slider, int p_value) {
	RangeBase *range = p_slider ? p_slider->get_range() : nullptr;
	if (range)
		range->set(p_value);
}

HSlider *ColorPicker::add_channel(GridContainer *p_grid, const char *p_name) {
	Label *label = pool_new(Label(p_name));
	if (label)
		p_grid->add_frame(label, false, false);
	HSlider *slider = pool_new(HSlider);
	if (!slider)
		return nullptr;
	p_grid->add_frame(slider, true, false);
	RangeBase *range = slider->get_range();
	if (range) {
		// Configured before the signal is connected, so this cannot reach slider_changed while
		// later sliders are still missing.
		range->config(0, CHANNEL_MAX, 0, 1);
		range->value_changed_signal.connect(Method1<double>(this, &ColorPicker::slider_changed));
	}
	return slider;
}

void ColorPicker::set_color(const Color &p_color, int p_alpha) {
	color = p_color;
	if (p_alpha >= 0 && p_alpha <= CHANNEL_MAX)
		alpha = Uint8(p_alpha);
	if (show) {
		show->color = p_color;
		show->update();
	}
	// The sliders answer with their signals; the handler lets them pass.
	updating = true;
	// Without the flag, going from black to (10, 20, 30) would fail at the first slider: its
	// signal would read (10, 0, 0) from the sliders and store that as the colour, and green and
	// blue would then be written as 0.
	set_slider(r_slider, color.r);
	set_slider(g_slider, color.g);
	set_slider(b_slider, color.b);
	set_slider(a_slider, alpha);
	updating = false;
}

void ColorPicker::slider_changed(double p_value) {
	if (updating)
		return;
	Color picked(channel_of(r_slider), channel_of(g_slider), channel_of(b_slider));
	// A missing alpha slider must give -1 here, because channel_of would read it as 0 and make the
	// colour transparent.
	set_color(picked, with_alpha && a_slider ? channel_of(a_slider) : -1);
	color_changed_signal.call();
}

Color ColorPicker::get_color() const {
	return color;
}

int ColorPicker::get_alpha() const {
	return alpha;
}

ColorPicker::ColorPicker(bool p_with_alpha) :
		with_alpha(p_with_alpha) {
	PartsOnExit<Container> parts(this);
	// A part the pool refuses is left out (the pool has reported).
	show = pool_new(ColorShow);
	if (show) {
		add_frame(show, 1);
		show->set_minimum_size(Point(SWATCH_MIN_WIDTH, 0));
	}
	GridContainer *grid = pool_new(GridContainer(2));
	if (grid) {
		add_frame(grid, 2);
		r_slider = add_channel(grid, "R");
		g_slider = add_channel(grid, "G");
		b_slider = add_channel(grid, "B");
		if (p_with_alpha)
			a_slider = add_channel(grid, "A");
		if (r_slider)
			r_slider->set_minimum_size(Point(SLIDER_MIN_WIDTH, 0));
	}
	set_color(Color(0, 0, 0), CHANNEL_MAX);
}

} // namespace GUI
