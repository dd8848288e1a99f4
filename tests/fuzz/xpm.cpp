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

#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/null_painter.h"

using namespace GUI;

namespace {

// Makes one bitmap at most and watches its pixels; everything else is a
// no-op.
class PixelPainter : public NullPainter {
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

	bool is_bitmap_valid(BitmapID p_bitmap) override { return created && p_bitmap == 0; }
	Point get_bitmap_size(BitmapID) override { return size; }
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
