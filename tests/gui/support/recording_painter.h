// Test support: a Painter with no display, for measuring and drawing frames,
// widgets and windows in tests.
//
// - Every pure operation is logged as a Call with its arguments written out
//   (see gui_test_text.h) and the local and clip rectangles in force when it
//   was made. The default operations of Painter are not logged themselves;
//   what they pass on to the pure ones is.
// - draw_fill_rect, draw_rect and the two upright draw_bitmap forms are also
//   painted into an RGB picture of the display, offset by the local
//   rectangle and cut to it, to the clip rectangle while one is set, and to
//   the display. The other drawing operations are only logged.
// - Bitmaps live in memory: create_bitmap, pixel get and set, remove, and
//   load_bitmap of the images a test registers with add_image.
// - The display is 640 x 480 and black until a test asks otherwise.
//
// Typical use:
//   RecordingPainter painter;
//   painter.draw_stylebox(box, GUI::Point(2, 2), GUI::Point(6, 4));
//   EXPECT_EQ(painter.calls_to("draw_fill_rect").size(), 9u);
//   EXPECT_EQ(painter.picture(GUI::Rect(0, 0, 10, 8)), ...);
#pragma once

#include <map>
#include <string>
#include <vector>

#include "gui/base/painter.h"
#include "tests/gui/support/gui_test_text.h"

class RecordingPainter : public GUI::Painter {
public:
	struct Call {
		std::string name; // the operation: "draw_fill_rect"
		std::string args; // its arguments: "(1,2) (3,4) (255,0,0)"
		GUI::Rect local; // the local rectangle in force
		bool clipping = false; // whether a clip rectangle was in force
		GUI::Rect clip; // that clip rectangle
		std::string text() const { return args.empty() ? name : name + " " + args; }
	};

	struct Bitmap {
		bool valid = false;
		GUI::Point size;
		GUI::BitmapMode mode = GUI::MODE_PIXMAP;
		bool alpha = false;
		std::vector<GUI::Color> pixels; // row by row
		std::vector<int> alphas; // 255 until set
	};

	std::vector<Call> calls;

	// State the pure operations keep, for tests to read or preset.
	GUI::Rect local;
	bool clipping = false;
	GUI::Rect clip;
	GUI::Color background; // of a fresh picture
	std::vector<GUI::Point> fullscreen_modes;
	bool fullscreen = false;
	int key_repeat_delay = 0;
	int key_repeat_rate = 0;
	bool cursor_visible = true;
	GUI::BitmapID cursor_bitmap = GUI::INVALID_BITMAP_ID;
	GUI::BitmapID default_cursor_bitmap = GUI::INVALID_BITMAP_ID;
	GUI::Point cursor_hotspot;
	GUI::BitmapID window_icon = GUI::INVALID_BITMAP_ID;

	// The texts of every call, in order: "name args".
	std::vector<std::string> texts() const;
	// The arguments of each call of that name, in order.
	std::vector<std::string> calls_to(const std::string &p_name) const;
	// The calls of that name.
	std::vector<Call> calls_named(const std::string &p_name) const;

	// A new display size; the picture starts again in the background colour.
	void set_display_size(const GUI::Point &p_size);
	// Paints the whole picture in p_color and makes it the background.
	void clear_picture(const GUI::Color &p_color);
	// A display pixel; black outside the display.
	GUI::Color pixel(int p_x, int p_y) const;
	// The area of the display as text, one string per row: '#' for a pixel
	// that differs from the background, '.' for one that does not.
	std::vector<std::string> picture(const GUI::Rect &p_area) const;

	// An image that load_bitmap(p_file) copies into a new bitmap.
	void add_image(const std::string &p_file, const GUI::Point &p_size, const std::vector<GUI::Color> &p_pixels);
	// The bitmap under the id, or null when there is none.
	const Bitmap *get_bitmap(GUI::BitmapID p_bitmap) const;
	// The alpha set for a pixel; -1 for no such pixel.
	int get_bitmap_alpha(GUI::BitmapID p_bitmap, const GUI::Point &p_pos) const;
	// Bitmaps made and not removed.
	int live_bitmap_count() const;

	using GUI::Painter::draw_bitmap;
	using GUI::Painter::draw_fill_rect;
	using GUI::Painter::draw_tiled_bitmap;

	void set_local_rect(const GUI::Rect &p_rect) override;
	GUI::Rect get_local_rect() override;
	void set_clip_rect(bool p_enabled, const GUI::Rect &p_rect) override;
	bool has_clip_rect() override;
	GUI::Rect get_clip_rect() override;
	void draw_rect(const GUI::Point &p_from, const GUI::Point &p_size, const GUI::Color &p_color) override;
	void draw_fill_rect(const GUI::Point &p_from, const GUI::Point &p_size, const GUI::Color &p_color) override;
	GUI::BitmapID load_bitmap(const String &p_file) override;
	GUI::BitmapID create_bitmap(const GUI::Point &p_size, GUI::BitmapMode p_mode, bool p_alpha) override;
	GUI::Color get_bitmap_pixel(GUI::BitmapID p_bitmap, const GUI::Point &p_pos) override;
	void set_bitmap_pixel(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, const GUI::Color &p_color, int p_alpha) override;
	bool is_bitmap_valid(GUI::BitmapID p_bitmap) override;
	void draw_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, const GUI::Rect &p_source, GUI::Direction p_dir, const GUI::Color &p_modulate) override;
	void draw_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, GUI::Direction p_dir, const GUI::Color &p_modulate) override;
	void draw_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, const GUI::Rect &p_source, const GUI::Color &p_modulate) override;
	void draw_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, const GUI::Color &p_modulate) override;
	void draw_line(const GUI::Point &p_from, const GUI::Point &p_to, const GUI::Color &p_color, int p_width, int p_alpha) override;
	void draw_tiled_bitmap(GUI::BitmapID p_bitmap, const GUI::Rect &p_dest, const GUI::Point &p_origin, const GUI::Color &p_modulate) override;
	GUI::Point get_bitmap_size(GUI::BitmapID p_bitmap) override;
	void remove_bitmap(GUI::BitmapID p_bitmap) override;
	void update_screen() override;
	void update_screen_rect(const GUI::Rect &p_rect) override;
	GUI::Point get_display_size() override;
	void set_cursor_pos(const GUI::Point &p_pos, bool p_flag) override;
	int get_fullscreen_mode_count() override;
	GUI::Point get_fullscreen_mode(int p_mode) override;
	void set_fullscreen(bool p_fullscreen, int p_mode) override;
	bool is_fullscreen() override;
	void set_key_repeat(int p_first, int p_second) override;
	int get_key_repeat_rate() override;
	int get_key_repeat_delay() override;
	void set_window_icon(GUI::BitmapID p_bitmap) override;
	void set_cursor_visible(bool p_visible) override;
	void set_default_cursor_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_hotspot) override;
	void set_cursor_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_hotspot) override;
	void set_display_title(const String &p_first, const String &p_second) override;

	RecordingPainter();
	~RecordingPainter() override;

private:
	GUI::Point display_size;
	std::vector<GUI::Color> screen; // display_size.x * display_size.y, row by row
	std::vector<Bitmap> bitmaps; // by id
	std::map<std::string, Bitmap> images; // by file, for load_bitmap

	void log(const std::string &p_name, const std::string &p_args);
	// The display rectangle drawing at local p_pos with p_size may touch.
	GUI::Rect visible_area(const GUI::Point &p_pos, const GUI::Point &p_size) const;
	void paint(const GUI::Rect &p_area, const GUI::Color &p_color);
	void paint_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, const GUI::Rect &p_source, const GUI::Color &p_modulate);
	Bitmap *bitmap_of(GUI::BitmapID p_bitmap);
};
