// ColorPicker: one slider per channel (red, green, blue and optionally
// alpha), each from 0 to 255, beside a swatch showing the colour:
//
//   +--------+---+----------------+
//   |        | R | ====[]======== |
//   | swatch | G | ==[]========== |
//   |        | B | ========[]==== |
//   +--------+---+----------------+   (A below B with alpha)
//
// set_color moves the sliders without a signal; a slider the user moves
// changes the colour and emits color_changed_signal once per value change.
#pragma once

#include "gui/base/widget.h"
#include "gui/containers/box_container.h"

namespace GUI {

class GridContainer;
class HSlider;

class ColorPicker : public HBoxContainer {
public:
	// The swatch: its whole area in one colour.
	class ColorShow : public Widget {
	public:
		Color color;
		void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	};

private:
	HSlider *r_slider = nullptr; // the sliders and the swatch: null when the pool refused them
	HSlider *g_slider = nullptr;
	HSlider *b_slider = nullptr;
	HSlider *a_slider = nullptr; // null without alpha
	ColorShow *show = nullptr;
	Color color;
	Uint8 alpha = 255;
	bool with_alpha;
	bool updating = false; // set_color is writing the sliders

	// A label and a slider in the next row of p_grid.
	HSlider *add_channel(GridContainer *p_grid, const char *p_name);
	void slider_changed(double p_value);

public:
	Signal<Method> color_changed_signal; // the user moved a slider

	// Alpha outside 0..255 (-1 by default) keeps the alpha as it is.
	void set_color(const Color &p_color, int p_alpha = -1);
	Color get_color() const;
	int get_alpha() const;

	explicit ColorPicker(bool p_with_alpha = false);
};

} // namespace GUI
