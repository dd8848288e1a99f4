// The painter's built-in font: 190 glyphs of a 16-pixel Latin-1 face (codes
// 32-126 and 160-254) laid out in one 256 x 256 atlas, which becomes bitmap 0
// of every PainterRenderer. The table is generated (font_atlas_data.cpp, by
// tools/font_atlas/make_font_atlas.py); only this header is written by hand.
//
// A glyph is the rectangle (x, y, width, height) of the atlas, drawn
// `valign` pixels below the top of the text line; `width` is also its
// advance. Its inked pixels are `rows`: one byte per row of the rectangle,
// top row first, the leftmost pixel in the high bit. Every other atlas pixel
// is transparent.
#pragma once

enum {
	FONT_ATLAS_SIZE = 256, // pixels, both ways
	FONT_ATLAS_GLYPHS = 190,
	FONT_ATLAS_HEIGHT = 16,
	FONT_ATLAS_ASCENT = 13,
};

struct FontAtlasGlyph {
	unsigned short code;
	unsigned char x, y, width, height; // width at most 8, height at most 16
	unsigned char valign;
	unsigned char rows[FONT_ATLAS_HEIGHT];
};

extern const FontAtlasGlyph font_atlas_glyphs[FONT_ATLAS_GLYPHS];
