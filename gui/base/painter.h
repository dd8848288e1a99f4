// Painter: the only way the toolkit draws and the only way it learns about
// the display. The host implements the pure operations over its renderer;
// everything else - the clip and local rectangle stacks, circles, arrows,
// tiled bitmaps, style boxes, bitmap fonts and text, XPM images - is built
// here on top of them, so every implementation gets it for free.
//
// Drawing flow: whoever draws a frame pushes the frame's rectangle with
// push_local_rect (and a clip rectangle with push_clip_rect when the frame
// clips), lets it draw, and pops both. The stacks turn each push into display
// coordinates and hand the result to set_local_rect / set_clip_rect; an
// implementation offsets every drawing operation by the local rectangle and
// clips it to the clip rectangle while one is set.
//
// The virtual operations below are in their fixed slot order, which the
// script interface's generated subclass relies on: add none in between,
// reorder none. Several are overloaded, so an implementation that overrides
// one overload should bring the others in with `using Painter::draw_bitmap;`
// (and likewise for draw_fill_rect, draw_tiled_bitmap, draw_text).
//
// Misuse (stack overflow or underflow, unknown fonts) is reported with the
// GUI's prefix and changes nothing; the drawing helpers silently draw nothing
// for empty sizes and invalid bitmaps. Main thread only.
#pragma once

#include "gui/base/style_box.h"
#include "gui/base/types.h"
#include "types/string/rstring.h"

namespace GUI {

enum BitmapMode {
	MODE_ALPHA_MASK = 0,
	MODE_PIXMAP = 1,
};

struct PainterPrivate;

class Painter;

// A character's advance in p_font: 0 without a painter, and for a font the
// painter does not know (get_font_char_width's -1), so that a wrong skin
// font measures nothing rather than something negative.
int get_char_advance(Painter *p_painter, FontID p_font, String::CharType p_char);

class Painter {
	PainterPrivate *p; // null only when the pool could not give it

	Painter(const Painter &) = delete;
	Painter &operator=(const Painter &) = delete;

	// The top of the local stack, or the whole display when it is empty.
	Rect current_local_rect();

public:
	/* 0 */ virtual void set_local_rect(const Rect &p_rect) = 0; // display coordinates
	/* 1 */ virtual Rect get_local_rect() = 0;
	/* 2 */ virtual void set_clip_rect(bool p_enabled, const Rect &p_rect) = 0; // display coordinates
	/* 3 */ virtual bool has_clip_rect() = 0;
	/* 4 */ virtual Rect get_clip_rect() = 0;
	/* 5 */ virtual void draw_rect(const Point &p_from, const Point &p_size, const Color &p_color) = 0; // one-pixel outline
	// The rectangle cut to p_clip; drawn through the overload below when
	// something of it is left.
	/* 6 */ virtual void draw_fill_rect(const Point &p_from, const Point &p_size, const Color &p_color, const Rect &p_clip);
	/* 7 */ virtual void draw_fill_rect(const Point &p_from, const Point &p_size, const Color &p_color) = 0;
	/* 8 */ virtual BitmapID load_bitmap(const String &p_file) = 0; // -1 when it cannot
	/* 9 */ virtual BitmapID create_bitmap(const Point &p_size, BitmapMode p_mode, bool p_alpha) = 0; // negative on failure
	/* 10 */ virtual Color get_bitmap_pixel(BitmapID p_bitmap, const Point &p_pos) = 0;
	/* 11 */ virtual void set_bitmap_pixel(BitmapID p_bitmap, const Point &p_pos, const Color &p_color, int p_alpha) = 0;
	/* 12 */ virtual bool is_bitmap_valid(BitmapID p_bitmap) = 0;
	// The source region turned to p_dir (text running DOWN uses it).
	/* 13 */ virtual void draw_bitmap(BitmapID p_bitmap, const Point &p_pos, const Rect &p_source, Direction p_dir, const Color &p_modulate) = 0;
	/* 14 */ virtual void draw_bitmap(BitmapID p_bitmap, const Point &p_pos, Direction p_dir, const Color &p_modulate) = 0;
	/* 15 */ virtual void draw_bitmap(BitmapID p_bitmap, const Point &p_pos, const Rect &p_source, const Color &p_modulate) = 0;
	/* 16 */ virtual void draw_bitmap(BitmapID p_bitmap, const Point &p_pos, const Color &p_modulate) = 0;
	/* 17 */ virtual void draw_line(const Point &p_from, const Point &p_to, const Color &p_color, int p_width, int p_alpha) = 0;
	// The ellipse inscribed in the box spanned by two corners, one vertical
	// span per column.
	/* 18 */ virtual void draw_circle(const Point &p_from, const Point &p_to, const Color &p_color);
	// Covers p_dest with copies of the p_source region on a grid anchored at
	// p_origin, each cut to p_dest.
	/* 19 */ virtual void draw_tiled_bitmap_region(BitmapID p_bitmap, const Rect &p_source, const Rect &p_dest, const Point &p_origin, const Color &p_modulate);
	// The overload below, anchored at p_dest's own position.
	/* 20 */ virtual void draw_tiled_bitmap(BitmapID p_bitmap, const Rect &p_dest, const Color &p_modulate);
	/* 21 */ virtual void draw_tiled_bitmap(BitmapID p_bitmap, const Rect &p_dest, const Point &p_origin, const Color &p_modulate) = 0;
	/* 22 */ virtual Point get_bitmap_size(BitmapID p_bitmap) = 0;
	/* 23 */ virtual void remove_bitmap(BitmapID p_bitmap) = 0;

	// Bitmap fonts: up to 32 fonts, each a table of glyphs that are regions of
	// painter bitmaps. p_pos of the text operations is a point on the base
	// line where the text starts; a glyph's width is its advance.
	/* 24 */ virtual void draw_text(FontID p_font, const Point &p_pos, const String &p_text, Direction p_dir, const Color &p_color, int p_clip_width = -1);
	/* 25 */ virtual void draw_text(FontID p_font, const Point &p_pos, const String &p_text, const Color &p_color, int p_clip_width = -1);
	/* 26 */ virtual void draw_char(FontID p_font, const Point &p_pos, String::CharType p_char, const Color &p_color);
	// 0 when the font lacks the character, -1 for an invalid font.
	/* 27 */ virtual int get_font_char_width(FontID p_font, String::CharType p_char);
	/* 28 */ virtual int get_font_string_width(FontID p_font, const String &p_text);
	/* 29 */ virtual int get_font_height(FontID p_font);
	/* 30 */ virtual int get_font_ascent(FontID p_font);
	/* 31 */ virtual int get_font_descent(FontID p_font);
	// The lowest free font id, or -1 when all 32 are in use.
	/* 32 */ virtual FontID create_font(int p_height, int p_ascent);
	/* 33 */ virtual bool is_font_valid(FontID p_font);
	// Frees the font's glyphs; its bitmaps stay.
	/* 34 */ virtual void erase_font(FontID p_font);
	// Removes every bitmap the glyphs use (each once), then erases the font.
	/* 35 */ virtual void erase_font_and_bitmaps(FontID p_font);
	// Adds the glyph, or replaces the one the font has for p_char.
	/* 36 */ virtual void font_add_char(FontID p_font, String::CharType p_char, BitmapID p_bitmap, const Rect &p_glyph, int p_valign);

	/* 37 */ virtual void update_screen() = 0;
	/* 38 */ virtual void update_screen_rect(const Rect &p_rect) = 0;
	/* 39 */ virtual Point get_display_size() = 0;
	/* 40 */ virtual void set_cursor_pos(const Point &p_pos, bool p_flag) = 0;
	/* 41 */ virtual int get_fullscreen_mode_count() = 0;
	/* 42 */ virtual Point get_fullscreen_mode(int p_mode) = 0;
	/* 43 */ virtual void set_fullscreen(bool p_fullscreen, int p_mode) = 0;
	/* 44 */ virtual bool is_fullscreen() = 0;
	/* 45 */ virtual void set_key_repeat(int p_first, int p_second) = 0;
	/* 46 */ virtual int get_key_repeat_rate() = 0;
	/* 47 */ virtual int get_key_repeat_delay() = 0;
	/* 48 */ virtual void set_window_icon(BitmapID p_bitmap) = 0;
	/* 49 */ virtual void set_cursor_visible(bool p_visible) = 0;
	/* 50 */ virtual void set_default_cursor_bitmap(BitmapID p_bitmap, const Point &p_hotspot) = 0;
	/* 51 */ virtual void set_cursor_bitmap(BitmapID p_bitmap, const Point &p_hotspot) = 0;
	/* 52 */ virtual void set_display_title(const String &p_first, const String &p_second) = 0;
	// Erases every font (its bitmaps stay: they belong to the implementation).
	/* 53 */ virtual ~Painter();

	// Both stacks hold up to 128 rectangles. A pushed rectangle is relative
	// to the current local rectangle; a clip rectangle is also cut to it and
	// to the clip below it, while a local rectangle is only offset.
	void push_clip_rect(const Rect &p_rect);
	void pop_clip_rect();
	void reset_clip_rect_stack();
	void push_local_rect(const Rect &p_rect);
	void pop_local_rect();
	void reset_local_rect_stack();

	// The box over (p_pos, p_size), clipped to p_clip (the first form clips
	// to the box itself). MODE_NONE and MODE_CUSTOM_METHOD draw nothing.
	void draw_stylebox(const StyleBox &p_style, const Point &p_pos, const Point &p_size);
	void draw_stylebox(const StyleBox &p_style, const Point &p_pos, const Point &p_size, const Rect &p_clip);
	// A set margin (0 or more) as it is; a derived one from the flat margin
	// or the bitmap's border of that side, never below 0; 0 for other modes.
	int get_stylebox_margin(const StyleBox &p_style, Margin p_margin);
	// The left and top margins: where the content starts.
	Point get_stylebox_offset(const StyleBox &p_style);
	// The margins of both sides on each axis; with p_include_center a
	// MODE_BITMAP box adds its bitmap's centre cell.
	Point get_stylebox_min_size(const StyleBox &p_style, bool p_include_center = false);

	// A filled triangle pointing to p_dir inside (p_pos, p_size), one
	// one-pixel-high fill per row. With p_fit the triangle keeps its shape
	// (half as high as wide, or the other way round) and is centred.
	void draw_arrow(const Point &p_pos, const Point &p_size, Direction p_dir, const Color &p_color, bool p_fit);

	// A new bitmap from an XPM image given as its lines (no quotes or commas):
	// hexadecimal colours only, #FF00FF standing for transparent. p_line_count
	// is the number of lines given; nothing past them is read. Negative on
	// failure, and then no bitmap is left behind.
	BitmapID load_xpm(const char **p_lines, int p_line_count);

	Painter();
};

} // namespace GUI
