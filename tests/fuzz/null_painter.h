// A Painter for the fuzz targets that reach the GUI: every slot the base
// leaves to a driver does nothing and answers "none". A target overrides
// the few it watches or needs (making bitmaps, setting pixels, measuring).
#pragma once

#include "gui/base/painter.h"

// Holds no state: what a setter is given is dropped, and each getter returns the same value
// whatever was set before. A target that overrides one slot of a related group must therefore
// override the others too, or their answers will disagree.
class NullPainter : public GUI::Painter {
public:
	void set_local_rect(const GUI::Rect &) override {}
	GUI::Rect get_local_rect() override { return GUI::Rect(); }
	void set_clip_rect(bool, const GUI::Rect &) override {}
	// Stays false even after set_clip_rect, in step with the default Rect that get_clip_rect
	// returns.
	bool has_clip_rect() override { return false; }
	GUI::Rect get_clip_rect() override { return GUI::Rect(); }
	void draw_rect(const GUI::Point &, const GUI::Point &, const GUI::Color &) override {}
	using GUI::Painter::draw_fill_rect;
	// An override hides every base overload of the same name, so the using line above keeps the
	// base's other draw_fill_rect forms callable on this class.
	void draw_fill_rect(const GUI::Point &, const GUI::Point &, const GUI::Color &) override {}
	GUI::BitmapID load_bitmap(const String &) override { return GUI::INVALID_BITMAP_ID; }
	// A target that hands out real ids here also needs its own is_bitmap_valid and
	// get_bitmap_size, which otherwise still deny the bitmap and give it a default size.
	GUI::BitmapID create_bitmap(const GUI::Point &, GUI::BitmapMode, bool) override { return GUI::INVALID_BITMAP_ID; }
	GUI::Color get_bitmap_pixel(GUI::BitmapID, const GUI::Point &) override { return GUI::Color(); }
	void set_bitmap_pixel(GUI::BitmapID, const GUI::Point &, const GUI::Color &, int) override {}
	bool is_bitmap_valid(GUI::BitmapID) override { return false; }
	using GUI::Painter::draw_bitmap;
	void draw_bitmap(GUI::BitmapID, const GUI::Point &, const GUI::Rect &, GUI::Direction, const GUI::Color &) override {}
	void draw_bitmap(GUI::BitmapID, const GUI::Point &, GUI::Direction, const GUI::Color &) override {}
	void draw_bitmap(GUI::BitmapID, const GUI::Point &, const GUI::Rect &, const GUI::Color &) override {}
	void draw_bitmap(GUI::BitmapID, const GUI::Point &, const GUI::Color &) override {}
	void draw_line(const GUI::Point &, const GUI::Point &, const GUI::Color &, int, int) override {}
	using GUI::Painter::draw_tiled_bitmap;
	void draw_tiled_bitmap(GUI::BitmapID, const GUI::Rect &, const GUI::Point &, const GUI::Color &) override {}
	GUI::Point get_bitmap_size(GUI::BitmapID) override { return GUI::Point(); }
	void remove_bitmap(GUI::BitmapID) override {}
	void update_screen() override {}
	void update_screen_rect(const GUI::Rect &) override {}
	// A fixed, non-zero size, so code that lays out against the display has an area to work with.
	GUI::Point get_display_size() override { return GUI::Point(640, 480); }
	void set_cursor_pos(const GUI::Point &, bool) override {}
	// With a count of 0, a loop over the modes never reaches get_fullscreen_mode.
	int get_fullscreen_mode_count() override { return 0; }
	GUI::Point get_fullscreen_mode(int) override { return GUI::Point(); }
	void set_fullscreen(bool, int) override {}
	bool is_fullscreen() override { return false; }
	void set_key_repeat(int, int) override {}
	// Remains 0 after set_key_repeat, as does the delay.
	int get_key_repeat_rate() override { return 0; }
	int get_key_repeat_delay() override { return 0; }
	void set_window_icon(GUI::BitmapID) override {}
	void set_cursor_visible(bool) override {}
	void set_default_cursor_bitmap(GUI::BitmapID, const GUI::Point &) override {}
	void set_cursor_bitmap(GUI::BitmapID, const GUI::Point &) override {}
	void set_display_title(const String &, const String &) override {}
};
