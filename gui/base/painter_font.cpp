// Bitmap fonts and text. A font is a hash of glyphs on the low byte of the
// character code, so Latin text finds each glyph in a step or two and
// measuring or drawing never allocates.
//
// Widths and positions are summed in 64 bits: a glyph's width is an int and
// a text holds fewer than 2^31 units, so no sum can wrap, whatever a script
// or a theme made the glyphs. What does not fit an int is answered at the
// int's edge (a width), or not drawn (a glyph whose place lies past it).
#include "gui/base/painter.h"

#include "gui/base/painter_private.h"
#include "os/memory.h"

namespace GUI {

typedef PainterPrivate::Character Character;
typedef PainterPrivate::Font Font;

void erase_font_glyphs(Font &p_font) {
	for (Character *&head : p_font.buckets) {
		while (head) {
			Character *next = head->next;
			pool_delete(head);
			head = next;
		}
	}
	p_font.height = 0;
	p_font.ascent = 0;
	p_font.in_use = false;
}

static Character *find_char(const Font &p_font, int p_code) {
	for (Character *c = p_font.buckets[p_code & (PainterPrivate::FONT_BUCKETS - 1)]; c; c = c->next) {
		if (c->code == p_code)
			return c;
	}
	return nullptr;
}

// The font in use under p_font, or null.
static Font *font_of(PainterPrivate *p_private, FontID p_font) {
	if (!p_private || p_font < 0 || p_font >= PainterPrivate::MAX_FONTS)
		return nullptr;
	Font *font = &p_private->fonts[p_font];
	return font->in_use ? font : nullptr;
}

// font_of for the operations that report an invalid font.
static Font *font_or_report(PainterPrivate *p_private, FontID p_font) {
	Font *font = font_of(p_private, p_font);
	if (!font)
		GUI_REPORT("Invalid Font");
	return font;
}

FontID Painter::create_font(int p_height, int p_ascent) {
	if (!p)
		return INVALID_FONT_ID;
	for (int i = 0; i < PainterPrivate::MAX_FONTS; i++) {
		Font &font = p->fonts[i];
		if (font.in_use)
			continue;
		erase_font_glyphs(font);
		font.height = p_height;
		font.ascent = p_ascent;
		font.in_use = true;
		return i;
	}
	return INVALID_FONT_ID;
}

bool Painter::is_font_valid(FontID p_font) {
	return font_of(p, p_font) != nullptr;
}

void Painter::erase_font(FontID p_font) {
	Font *font = font_of(p, p_font);
	if (font)
		erase_font_glyphs(*font);
}

void Painter::erase_font_and_bitmaps(FontID p_font) {
	Font *font = font_of(p, p_font);
	if (!font)
		return;
	// Many glyphs usually share one bitmap: remove each bitmap the first
	// time it is met and skip it after.
	for (Character *head : font->buckets) {
		for (Character *c = head; c; c = c->next) {
			if (is_bitmap_valid(c->bitmap))
				remove_bitmap(c->bitmap);
		}
	}
	erase_font_glyphs(*font);
}

void Painter::font_add_char(FontID p_font, String::CharType p_char, BitmapID p_bitmap, const Rect &p_glyph, int p_valign) {
	Font *font = font_of(p, p_font);
	if (!font) {
		GUI_REPORT("Invalid font");
		return;
	}
	if (!is_bitmap_valid(p_bitmap)) {
		GUI_REPORT("Invalid bitmap");
		return;
	}
	Character *c = find_char(*font, p_char);
	if (!c) {
		c = pool_new(Character);
		if (!c)
			return; // the pool has reported
		c->code = p_char;
		Character *&head = font->buckets[p_char & (PainterPrivate::FONT_BUCKETS - 1)];
		c->next = head;
		head = c;
	}
	c->bitmap = p_bitmap;
	c->glyph = p_glyph;
	c->valign = p_valign;
}

int Painter::get_font_char_width(FontID p_font, String::CharType p_char) {
	Font *font = font_of(p, p_font);
	if (!font)
		return -1;
	Character *c = find_char(*font, p_char);
	return c ? c->glyph.size.x : 0;
}

// p_value held to the int range.
static int clamp_to_int(Sint64 p_value) {
	return p_value > INT32_MAX ? INT32_MAX : (p_value < INT32_MIN ? INT32_MIN : int(p_value));
}

static bool fits_int(Sint64 p_value) {
	return p_value >= INT32_MIN && p_value <= INT32_MAX;
}

int Painter::get_font_string_width(FontID p_font, const String &p_text) {
	Font *font = font_or_report(p, p_font);
	if (!font)
		return 0;
	Sint64 width = 0;
	const String::CharType *units = p_text.c_str();
	for (int i = 0; i < p_text.length(); i++) {
		Character *c = find_char(*font, units[i]);
		if (c)
			width += c->glyph.size.x;
	}
	return clamp_to_int(width);
}

int Painter::get_font_height(FontID p_font) {
	Font *font = font_or_report(p, p_font);
	return font ? font->height : -1;
}

int Painter::get_font_ascent(FontID p_font) {
	Font *font = font_or_report(p, p_font);
	return font ? font->ascent : -1;
}

int Painter::get_font_descent(FontID p_font) {
	Font *font = font_or_report(p, p_font);
	return font ? clamp_to_int(Sint64(font->height) - font->ascent) : -1;
}

void Painter::draw_char(FontID p_font, const Point &p_pos, String::CharType p_char, const Color &p_color) {
	Font *font = font_or_report(p, p_font);
	if (!font)
		return;
	Character *c = find_char(*font, p_char);
	if (!c)
		return;
	Sint64 top = Sint64(p_pos.y) + c->valign - font->ascent;
	if (fits_int(top))
		draw_bitmap(c->bitmap, Point(p_pos.x, int(top)), c->glyph, p_color);
}

void Painter::draw_text(FontID p_font, const Point &p_pos, const String &p_text, Direction p_dir, const Color &p_color, int p_clip_width) {
	Font *font = font_or_report(p, p_font);
	if (!font)
		return;
	Sint64 advance = 0;
	const String::CharType *units = p_text.c_str();
	for (int i = 0; i < p_text.length(); i++) {
		Character *c = find_char(*font, units[i]);
		if (!c)
			continue;
		// A glyph is drawn whole or not at all.
		if (p_clip_width >= 0 && advance + c->glyph.size.x > p_clip_width)
			return;
		switch (p_dir) {
			case RIGHT: {
				Sint64 x = p_pos.x + advance;
				Sint64 y = Sint64(p_pos.y) + c->valign - font->ascent;
				if (fits_int(x) && fits_int(y))
					draw_bitmap(c->bitmap, Point(int(x), int(y)), c->glyph, p_color);
			} break;
			case DOWN: {
				// The base line runs down at p_pos.x; the glyph lies across it.
				Sint64 x = Sint64(p_pos.x) - c->glyph.size.y + font->ascent - c->valign;
				Sint64 y = p_pos.y + advance;
				if (fits_int(x) && fits_int(y))
					draw_bitmap(c->bitmap, Point(int(x), int(y)), c->glyph, DOWN, p_color);
			} break;
			default:
				GUI_REPORT("Only drawing text right and down is supported as for now");
				break;
		}
		advance += c->glyph.size.x;
	}
}

void Painter::draw_text(FontID p_font, const Point &p_pos, const String &p_text, const Color &p_color, int p_clip_width) {
	draw_text(p_font, p_pos, p_text, RIGHT, p_color, p_clip_width);
}

} // namespace GUI
