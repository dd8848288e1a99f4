// The painter's own state, shared by its sources only: the font table and the
// two rectangle stacks. All of it is fixed-size, so drawing and measuring
// never allocate; only adding a glyph does.
#pragma once

#include "gui/base/painter.h"

namespace GUI {

struct PainterPrivate {
	enum {
		MAX_FONTS = 32,
		FONT_BUCKETS = 256, // a glyph goes to bucket (code & 255)
		STACK_MAX = 128,
	};

	// One glyph, owned by its font; from the static pool.
	struct Character {
		int valign = 0; // offset of the glyph's top from the top of the line
		BitmapID bitmap = INVALID_BITMAP_ID;
		int code = 0; // the String::CharType it draws
		Rect glyph; // region of the bitmap; its width is the advance
		Character *next = nullptr; // the bucket's next glyph
	};

	struct Font {
		Character *buckets[FONT_BUCKETS] = {};
		int height = 0; // line height in pixels
		int ascent = 0; // from the top of the line to the base line
		bool in_use = false;
	};

	Font fonts[MAX_FONTS];

	Rect clip_stack[STACK_MAX];
	int clip_count = 0;
	Rect local_stack[STACK_MAX];
	int local_count = 0;
};

// Frees every glyph of the font and marks it free (height and ascent 0).
void erase_font_glyphs(PainterPrivate::Font &p_font);

} // namespace GUI
