// PainterRenderer: the toolkit's Painter over the engine Renderer. Every
// rectangle and every bitmap the widgets draw becomes one four-point
// primitive recorded into the renderer's current frame; text reaches it as
// the painter base's glyph bitmaps. The caller sets the renderer's matrices
// and material before the GUI draws (one unit per pixel, y downward).
//
// Bitmaps are renderer textures in a fixed table of MAX_BITMAPS slots, the
// id being the slot's index; a free slot has no texture. A texture may be
// larger than its bitmap (sizes are rounded up to powers of two, the picture
// in the top-left corner), and texture coordinates are taken against the
// texture's own size. Slots 0 (the built-in font atlas, font 0) and 1 (the
// default arrow cursor) are filled at construction.
//
// Drawing is cut, on integer rectangles and before any vertex is built, to
// the local rectangle, the clip rectangle while one is set, and the screen
// (0, 0, screen size): until set_screen_size nothing reaches the renderer.
//
// The display, full-screen, key-repeat and window operations are the frame
// loop's business and do nothing here. Main thread only.
#pragma once

#include "gui/base/painter.h"
#include "render/texture.h"

class Renderer;

class PainterRenderer : public GUI::Painter {
public:
	enum {
		MAX_BITMAPS = 4096,
		FONT_ATLAS_BITMAP = 0, // font 0's glyphs
		DEFAULT_CURSOR_BITMAP = 1,
	};

private:
	struct BitmapSlot {
		IRef<Texture> texture; // null: the slot is free
		int width = -1; // the bitmap's own size; -1 in a free slot
		int height = -1;
		String file; // what load_bitmap read it from; empty otherwise
	};

	BitmapSlot bitmaps[MAX_BITMAPS];
	GUI::Rect local_rect;
	bool clip_enabled = false;
	GUI::Rect clip_rect;
	GUI::Size screen_size;
	GUI::BitmapID cursor_bitmap = GUI::INVALID_BITMAP_ID;
	GUI::Point cursor_hotspot;
	GUI::BitmapID default_cursor_bitmap = DEFAULT_CURSOR_BITMAP;
	GUI::Point default_cursor_hotspot;
	bool cursor_visible = true;

	PainterRenderer(const PainterRenderer &) = delete;
	PainterRenderer &operator=(const PainterRenderer &) = delete;

	// Screen pixels x0 <= x < x1, y0 <= y < y1.
	struct Bounds {
		Sint64 x0, y0, x1, y1;
	};

	// The slot of a bitmap in use, or null; silent.
	BitmapSlot *slot_of(GUI::BitmapID p_bitmap);
	// What drawing may reach: the local rectangle cut to the clip rectangle
	// (while one is set) and to the screen; may be empty.
	Bounds get_visible_bounds() const;
	// The screen rectangle that (p_pos, p_size) in local coordinates covers
	// after every cut; false when less than a pixel is left.
	bool clip(const GUI::Point &p_pos, const GUI::Point &p_size, GUI::Rect &r_rect) const;
	// The built-in bitmaps keep their ids even when one cannot be made.
	void fill_slot(GUI::BitmapID p_bitmap, const IRef<Texture> &p_texture, int p_width, int p_height);
	void make_font_atlas();
	void make_default_cursor();

public:
	using GUI::Painter::draw_bitmap;
	using GUI::Painter::draw_fill_rect;
	using GUI::Painter::draw_tiled_bitmap;

	/* 0 */ void set_local_rect(const GUI::Rect &p_rect) override;
	/* 1 */ GUI::Rect get_local_rect() override;
	/* 2 */ void set_clip_rect(bool p_enabled, const GUI::Rect &p_rect) override;
	/* 3 */ bool has_clip_rect() override;
	/* 4 */ GUI::Rect get_clip_rect() override;
	// Four one-pixel fills along the edges of the whole rectangle.
	/* 5 */ void draw_rect(const GUI::Point &p_from, const GUI::Point &p_size, const GUI::Color &p_color) override;
	/* 7 */ void draw_fill_rect(const GUI::Point &p_from, const GUI::Point &p_size, const GUI::Color &p_color) override;
	// A file already in a slot gives a new id on the same texture. A grey
	// image becomes a white mask: its grey is the alpha.
	/* 8 */ GUI::BitmapID load_bitmap(const String &p_file) override;
	// An RGBA (with alpha) or RGB texture whose pixels are undefined until
	// set; the mode is not used.
	/* 9 */ GUI::BitmapID create_bitmap(const GUI::Point &p_size, GUI::BitmapMode p_mode, bool p_alpha) override;
	// Black: the pixels live in the renderer.
	/* 10 */ GUI::Color get_bitmap_pixel(GUI::BitmapID p_bitmap, const GUI::Point &p_pos) override;
	// Nothing for a point outside the bitmap.
	/* 11 */ void set_bitmap_pixel(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, const GUI::Color &p_color, int p_alpha) override;
	// -1 is silently invalid; other ids outside the table are reported.
	/* 12 */ bool is_bitmap_valid(GUI::BitmapID p_bitmap) override;
	// Turned bitmaps are not drawn: both report.
	/* 13 */ void draw_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, const GUI::Rect &p_source, GUI::Direction p_dir, const GUI::Color &p_modulate) override;
	/* 14 */ void draw_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, GUI::Direction p_dir, const GUI::Color &p_modulate) override;
	/* 15 */ void draw_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, const GUI::Rect &p_source, const GUI::Color &p_modulate) override;
	/* 16 */ void draw_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, const GUI::Color &p_modulate) override;
	/* 17 */ void draw_line(const GUI::Point &p_from, const GUI::Point &p_to, const GUI::Color &p_color, int p_width, int p_alpha) override;
	/* 21 */ void draw_tiled_bitmap(GUI::BitmapID p_bitmap, const GUI::Rect &p_dest, const GUI::Point &p_origin, const GUI::Color &p_modulate) override;
	// (0, 0) for an invalid id.
	/* 22 */ GUI::Point get_bitmap_size(GUI::BitmapID p_bitmap) override;
	/* 23 */ void remove_bitmap(GUI::BitmapID p_bitmap) override;
	/* 37 */ void update_screen() override;
	/* 38 */ void update_screen_rect(const GUI::Rect &p_rect) override;
	/* 39 */ GUI::Point get_display_size() override;
	/* 40 */ void set_cursor_pos(const GUI::Point &p_pos, bool p_flag) override;
	/* 41 */ int get_fullscreen_mode_count() override;
	/* 42 */ GUI::Point get_fullscreen_mode(int p_mode) override;
	/* 43 */ void set_fullscreen(bool p_fullscreen, int p_mode) override;
	/* 44 */ bool is_fullscreen() override;
	/* 45 */ void set_key_repeat(int p_first, int p_second) override;
	/* 46 */ int get_key_repeat_rate() override;
	/* 47 */ int get_key_repeat_delay() override;
	/* 48 */ void set_window_icon(GUI::BitmapID p_bitmap) override;
	/* 49 */ void set_cursor_visible(bool p_visible) override;
	// -1 brings back the built-in arrow (bitmap 1, hot spot (0, 0)).
	/* 50 */ void set_default_cursor_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_hotspot) override;
	/* 51 */ void set_cursor_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_hotspot) override;
	/* 52 */ void set_display_title(const String &p_first, const String &p_second) override;
	/* 53 */ ~PainterRenderer() override;

	// The texture in the first free slot, with a logical size (a negative
	// one is taken from the texture) and the file it came from. -1, without
	// a report, when the table is full.
	/* 54 */ virtual GUI::BitmapID create_bitmap_from_texture(IRef<Texture> p_texture, int p_width, int p_height, const String &p_file);
	// A new texture holding the image, padded with transparent black to
	// power-of-two sizes; the bitmap keeps the image's own size.
	/* 55 */ virtual GUI::BitmapID create_bitmap_from_image(const Image &p_image, const String &p_file);

	// The display the GUI draws on, in pixels.
	void set_screen_size(const GUI::Size &p_size);
	// The cursor bitmap with its hot spot at p_pos, in white: the one set
	// with set_cursor_bitmap while it is valid, else the default one.
	// Nothing while the cursor is hidden.
	void draw_cursor(const GUI::Point &p_pos);

	PainterRenderer();
};
