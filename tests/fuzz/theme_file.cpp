// Theme folders: GUI::ThemeLoader::open of a theme whose "/skin.cfg" is the
// input up to its first NUL byte and whose "font.fnt" is the rest, which the
// skin file may name in its font_list (and "glyphs.png" in its glyph lines).
// The painter makes a bitmap of every file it is asked for, up to a table
// of its own.
//
// Every file the loader hands the painter lies inside the theme folder (no
// ".." segment below it); every skin font and bitmap is the default one or
// one the painter made; every style box margin, flat margin, bitmap margin
// and constant of the skin lies within the bounds a theme may give; the
// pools end as they began. Every font the theme
// made measures and draws a long text of the input's units: its metrics
// and glyphs lie within the bounds a theme may give, the width is the
// exact sum of the glyphs' widths, and every glyph is drawn within reach of
// where the text starts.
#include <cstring>
#include <filesystem>
#include <string>

#include "fileio/config_file.h"
#include "game/theme_loader.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/null_painter.h"
#include "types/global_vars.h"

using namespace GUI;

namespace {

const int PAINTER_BITMAPS = 256;

const int NUMBER_MAX = ThemeLoader::NUMBER_MAX;

class ThemePainter : public NullPainter {
public:
	std::string folder; // the theme folder, with its trailing "/"
	int bitmaps = 0;
	// Where a glyph drawn now may lie: the text's start, and how far its
	// glyphs reach past it.
	Point origin;
	Sint64 reach = 0;
	int glyphs_drawn = 0;

	void check_glyph(const Point &p_pos, const Rect &p_glyph) {
		FUZZ_CHECK(p_glyph.size.x > 0 && p_glyph.size.x <= NUMBER_MAX);
		FUZZ_CHECK(p_glyph.size.y > 0 && p_glyph.size.y <= NUMBER_MAX);
		FUZZ_CHECK(p_glyph.pos.x >= 0 && p_glyph.pos.x <= NUMBER_MAX && p_glyph.pos.y >= 0 && p_glyph.pos.y <= NUMBER_MAX);
		FUZZ_CHECK(Sint64(p_pos.x) >= origin.x - reach && Sint64(p_pos.x) <= origin.x + reach);
		FUZZ_CHECK(Sint64(p_pos.y) >= origin.y - reach && Sint64(p_pos.y) <= origin.y + reach);
		glyphs_drawn++;
	}
	using NullPainter::draw_bitmap;
	void draw_bitmap(BitmapID, const Point &p_pos, const Rect &p_glyph, Direction, const GUI::Color &) override { check_glyph(p_pos, p_glyph); }
	void draw_bitmap(BitmapID, const Point &p_pos, const Rect &p_glyph, const GUI::Color &) override { check_glyph(p_pos, p_glyph); }

	BitmapID load_bitmap(const String &p_file) override {
		std::string path = p_file.utf8().get_data();
		FUZZ_CHECK(path.compare(0, folder.size(), folder) == 0);
		std::string rest = "/" + path.substr(folder.size()) + "/";
		FUZZ_CHECK(rest.find("/../") == std::string::npos);
		return bitmaps < PAINTER_BITMAPS ? bitmaps++ : INVALID_BITMAP_ID;
	}
	bool is_bitmap_valid(BitmapID p_bitmap) override { return p_bitmap >= 0 && p_bitmap < bitmaps; }
};

// A text of up to 10000 units: the input's bytes taken two at a time,
// again and again.
String text_of_input(const uint8_t *p_data, size_t p_size) {
	String text;
	for (int i = 0; p_size >= 2 && i < 10000; i++) {
		size_t at = (size_t(i) * 2) % (p_size - 1);
		String::CharType unit = String::CharType(p_data[at] | p_data[at + 1] << 8);
		if (unit != 0)
			text += unit;
	}
	return text;
}

void measure_and_draw(ThemePainter *p_painter, FontID p_font, const String &p_text) {
	int height = p_painter->get_font_height(p_font);
	int ascent = p_painter->get_font_ascent(p_font);
	FUZZ_CHECK(height > 0 && height <= NUMBER_MAX);
	FUZZ_CHECK(ascent > 0 && ascent <= height);
	FUZZ_CHECK(p_painter->get_font_descent(p_font) == height - ascent);
	Sint64 sum = 0;
	for (int i = 0; i < p_text.length(); i++) {
		int width = p_painter->get_font_char_width(p_font, p_text[i]);
		FUZZ_CHECK(width >= 0 && width <= NUMBER_MAX);
		sum += width;
	}
	FUZZ_CHECK(p_painter->get_font_string_width(p_font, p_text) == sum);

	// A glyph lies its advance, its height and the offsets away at most.
	p_painter->origin = Point(100, 200);
	p_painter->reach = sum + 3 * Sint64(NUMBER_MAX);
	p_painter->draw_text(p_font, p_painter->origin, p_text, RIGHT, GUI::Color(), -1);
	p_painter->draw_text(p_font, p_painter->origin, p_text, DOWN, GUI::Color(), -1);
	p_painter->glyphs_drawn = 0;
	p_painter->draw_text(p_font, p_painter->origin, p_text, RIGHT, GUI::Color(), 100);
	FUZZ_CHECK(p_painter->glyphs_drawn <= 100);
	for (int i = 0; i < p_text.length() && i < 16; i++)
		p_painter->draw_char(p_font, p_painter->origin, p_text[i], GUI::Color());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	std::filesystem::create_directories(scratch_dir() / "theme");
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	const uint8_t *nul = static_cast<const uint8_t *>(memchr(p_data, 0, p_size));
	size_t skin_size = nul ? size_t(nul - p_data) : p_size;
	write_scratch_file("theme/skin.cfg", p_data, skin_size);
	write_scratch_file("theme/font.fnt", nul ? nul + 1 : p_data, nul ? p_size - skin_size - 1 : 0);

	PoolBalance balance;
	{
		GlobalVars *vars = pool_new(GlobalVars);
		FileAccess *file = FileAccess::create();
		ConfigFile *config = pool_new(ConfigFile(file));
		ThemePainter *painter = new ThemePainter;
		painter->folder = scratch_dir().get_path() + "/theme/";
		Skin *skin = pool_new(Skin);
		Skin *defaults = pool_new(Skin);
		Window *root = pool_new(Window(painter, nullptr, skin));
		ThemeLoader *loader = pool_new(ThemeLoader(config, root));
		loader->set_theme_path(String::from_utf8(scratch_dir().get_path().c_str()));
		loader->open("theme");

		for (int i = 0; i < skin->get_font_count(); i++)
			FUZZ_CHECK(skin->get_font(i) == defaults->get_font(i) || painter->is_font_valid(skin->get_font(i)));
		// The painter makes no font of its own: every one is the theme's.
		String text = text_of_input(p_data, p_size);
		for (FontID font = 0; font < 32; font++) {
			if (painter->is_font_valid(font))
				measure_and_draw(painter, font, text);
		}
		for (int i = 0; i < skin->get_bitmap_count(); i++)
			FUZZ_CHECK(skin->get_bitmap(i) == defaults->get_bitmap(i) || painter->is_bitmap_valid(skin->get_bitmap(i)));
		for (int i = 0; i < skin->get_stylebox_count(); i++) {
			const StyleBox &box = skin->get_stylebox(i);
			FUZZ_CHECK(box.bitmap == defaults->get_stylebox(i).bitmap || painter->is_bitmap_valid(box.bitmap));
			FUZZ_CHECK(box.flat.margin >= 0 && box.flat.margin <= NUMBER_MAX);
			for (int side = 0; side < 4; side++) {
				FUZZ_CHECK(box.margins[side] >= -NUMBER_MAX && box.margins[side] <= NUMBER_MAX);
				FUZZ_CHECK(box.bitmap_margins[side] >= 0 && box.bitmap_margins[side] <= NUMBER_MAX);
			}
		}
		for (int i = 0; i < skin->get_constant_count(); i++)
			FUZZ_CHECK(skin->get_constant(i) >= -NUMBER_MAX && skin->get_constant(i) <= NUMBER_MAX);

		pool_delete(loader);
		pool_delete(root);
		pool_delete(defaults);
		pool_delete(skin);
		delete painter;
		pool_delete(config);
		pool_delete(file);
		pool_delete(vars);
	}
	return 0;
}
