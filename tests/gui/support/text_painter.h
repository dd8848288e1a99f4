// Test support: a RecordingPainter that also logs every text drawn, as a
// "draw_text" call among the others, "(x,y) text (r,g,b)" with the baseline
// position in local coordinates. The glyphs themselves are not drawn, so a
// test reads what a widget wrote and where, beside its fills and bitmaps, in
// the order it drew them.
#pragma once

#include "tests/gui/support/recording_painter.h"
#include "tests/support/test_text.h"

class TextPainter : public RecordingPainter {
public:
	using GUI::Painter::draw_text;
	void draw_text(GUI::FontID p_font, const GUI::Point &p_pos, const String &p_text, const GUI::Color &p_color, int p_clip_width) override {
		Call call;
		call.name = "draw_text";
		call.args = GUI::to_text(p_pos) + " " + utf8_of(p_text) + " " + GUI::to_text(p_color);
		call.local = local;
		call.clipping = clipping;
		call.clip = clip;
		calls.push_back(call);
	}
};
