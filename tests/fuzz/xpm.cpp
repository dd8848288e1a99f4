// The painter's XPM reader, over images from scripts and files: the input's
// lines (split at each newline) are the image's lines.
//
// An image is either refused before any bitmap is made, or read into one
// bitmap whose every pixel is set exactly once, with an alpha of 255, or of
// 0 only when the bitmap was made with alpha. Each line is handed over in a
// block of its own size, so a read past a line or past the last line shows.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gui/base/painter.h"
#include "tests/fuzz/fuzz_support.h"

using namespace GUI;

namespace {

// Makes one bitmap at most and watches its pixels; everything else is a
// no-op.
class PixelPainter : public Painter {
public:
	bool created = false;
	bool alpha = false;
	Point size;
	std::vector<Uint8> set_count; // per pixel

	BitmapID create_bitmap(const Point &p_size, BitmapMode p_mode, bool p_alpha) override {
		FUZZ_CHECK(!created);
		FUZZ_CHECK(p_size.x >= 1 && p_size.y >= 1 && p_size.x <= 32767 && p_size.y <= 32767);
		created = true;
		alpha = p_alpha;
		size = p_size;
		set_count.assign(size_t(p_size.x) * size_t(p_size.y), 0);
		return 0;
	}
	void set_bitmap_pixel(BitmapID p_bitmap, const Point &p_pos, const Color &p_color, int p_alpha) override {
		FUZZ_CHECK(created && p_bitmap == 0);
		FUZZ_CHECK(p_pos.x >= 0 && p_pos.y >= 0 && p_pos.x < size.x && p_pos.y < size.y);
		FUZZ_CHECK(p_alpha == 255 || (p_alpha == 0 && alpha));
		set_count[size_t(p_pos.y) * size.x + p_pos.x]++;
	}

	void set_local_rect(const Rect &) override {}
	Rect get_local_rect() override { return Rect(); }
	void set_clip_rect(bool, const Rect &) override {}
	bool has_clip_rect() override { return false; }
	Rect get_clip_rect() override { return Rect(); }
	void draw_rect(const Point &, const Point &, const Color &) override {}
	using Painter::draw_fill_rect;
	void draw_fill_rect(const Point &, const Point &, const Color &) override {}
	BitmapID load_bitmap(const String &) override { return INVALID_BITMAP_ID; }
	Color get_bitmap_pixel(BitmapID, const Point &) override { return Color(); }
	bool is_bitmap_valid(BitmapID p_bitmap) override { return created && p_bitmap == 0; }
	void draw_bitmap(BitmapID, const Point &, const Rect &, Direction, const Color &) override {}
	void draw_bitmap(BitmapID, const Point &, Direction, const Color &) override {}
	void draw_bitmap(BitmapID, const Point &, const Rect &, const Color &) override {}
	void draw_bitmap(BitmapID, const Point &, const Color &) override {}
	void draw_line(const Point &, const Point &, const Color &, int, int) override {}
	using Painter::draw_tiled_bitmap;
	void draw_tiled_bitmap(BitmapID, const Rect &, const Point &, const Color &) override {}
	Point get_bitmap_size(BitmapID) override { return size; }
	void remove_bitmap(BitmapID) override {}
	void update_screen() override {}
	void update_screen_rect(const Rect &) override {}
	Point get_display_size() override { return Point(640, 480); }
	void set_cursor_pos(const Point &, bool) override {}
	int get_fullscreen_mode_count() override { return 0; }
	Point get_fullscreen_mode(int) override { return Point(); }
	void set_fullscreen(bool, int) override {}
	bool is_fullscreen() override { return false; }
	void set_key_repeat(int, int) override {}
	int get_key_repeat_rate() override { return 0; }
	int get_key_repeat_delay() override { return 0; }
	void set_window_icon(BitmapID) override {}
	void set_cursor_visible(bool) override {}
	void set_default_cursor_bitmap(BitmapID, const Point &) override {}
	void set_cursor_bitmap(BitmapID, const Point &) override {}
	void set_display_title(const String &, const String &) override {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	std::vector<std::unique_ptr<char[]>> texts;
	size_t start = 0;
	for (size_t i = 0; i <= p_size; i++) {
		if (i < p_size && p_data[i] != '\n')
			continue;
		texts.emplace_back(new char[i - start + 1]);
		memcpy(texts.back().get(), p_data + start, i - start);
		texts.back()[i - start] = 0;
		start = i + 1;
	}
	std::unique_ptr<const char *[]> lines(new const char *[texts.size()]);
	for (size_t i = 0; i < texts.size(); i++)
		lines[i] = texts[i].get();

	PixelPainter *painter = new PixelPainter;
	BitmapID bitmap = painter->load_xpm(lines.get(), int(texts.size()));
	if (bitmap < 0) {
		FUZZ_CHECK(!painter->created);
	} else {
		FUZZ_CHECK(bitmap == 0 && painter->created);
		for (Uint8 count : painter->set_count)
			FUZZ_CHECK(count == 1);
	}
	delete painter;
	return 0;
}
