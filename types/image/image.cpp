/*
 * Holds the pixel storage and whole-image operations of Image. Both create() overloads set the
 * format and sizes, one through allocate(), which grows the byte vector, the other by taking over
 * the caller's vector. Resize, crop, mipmap, conversion and normal map build a second Image with
 * allocate(), fill it pixel by pixel through get_pixel() and put_pixel(), and assign it at the
 * end, so the source stays readable throughout and a refused allocation changes nothing. Only
 * flip_h() works in place. Each accessor call takes and releases the vector's lock itself, so no
 * lock is held between pixels.
 */
#include "types/image/image.h"

#include <cmath>
#include <cstring>

#include "types/math/vector3.h"

int Image::get_format_pixel_size(Format p_format) {
	switch (p_format) {
		case FORMAT_GRAYSCALE: return 1;
		case FORMAT_GRAYSCALE_ALPHA: return 2;
		case FORMAT_RGB: return 3;
		case FORMAT_RGBA: return 4;
		case FORMAT_INDEXED: return 1;
		case FORMAT_INDEXED_ALPHA: return 1;
	}
	// Reached only by a value outside the enum; the accessors take 0 as the sign to give up before
	// touching any bytes.
	return 0;
}

int Image::get_format_palette_size(Format p_format) {
	switch (p_format) {
		case FORMAT_INDEXED: return 768;
		case FORMAT_INDEXED_ALPHA: return 1024;
		default: return 0;
	}
}

// The result is dropped here: a caller learns of a refusal only from the report or by looking at
// the sizes afterwards.
void Image::create(int p_width, int p_height, Format p_format) {
	allocate(p_width, p_height, p_format);
}

// The sign check comes first because a negative int widened to Uint64 would become a huge size. A
// 3 x 2 FORMAT_INDEXED image needs 3 * 2 * 1 + 768 = 774 bytes. The fields are set only after the
// vector has its new size, so an early return leaves the old image whole.
Error Image::allocate(int p_width, int p_height, Format p_format) {
	FAIL_IF_V(p_width<0 || p_height<0, ERR_INVALID_PARAMETER);
	// A loader's sizes are trusted up to the 4096 limit only by convention:
	// the product is formed in 64 bits so a huge claim is refused, not wrapped.
	Uint64 bytes = Uint64(p_width) * Uint64(p_height) * Uint64(get_format_pixel_size(p_format)) + Uint64(get_format_palette_size(p_format));
	FAIL_IF_V(bytes>0x7FFFFFFF, ERR_OUT_OF_MEMORY);

	int old_size = data.size();
	Error err = data.resize(int(bytes));
	if (err != OK)
		return err; // the vector has reported; the image stays as it was
	// Only the added tail is cleared. Bytes already held keep their old values, so a wholly zero
	// picture needs an image that starts empty, as the local ones in this file do.
	if (int(bytes) > old_size) {
		data.write_lock();
		Uint8 *w = data.data();
		if (w) {
			memset(w + old_size, 0, size_t(int(bytes) - old_size));
			data.unlock();
		}
	}
	format = p_format;
	width = p_width;
	height = p_height;
	return OK;
}

void Image::create(int p_width_given, int p_height_given, Format p_format, const DVector<Uint8> &p_data) {
	// Widened before the checks subtract one (the smallest int has no int
	// below it), under the names their reports spell.
	const Sint64 p_width = p_width_given;
	const Sint64 p_height = p_height_given;
	format = FORMAT_GRAYSCALE;
	width = 0;
	height = 0;
	// The check is for an index, so one is subtracted: width 1 becomes 0 and passes, 4096 becomes
	// 4095 and passes, 0 becomes -1 and is refused.
	FAIL_INDEX(p_width-1, MAX_WIDTH);
	FAIL_INDEX(p_height-1, MAX_HEIGHT);
	format = p_format;
	width = p_width_given;
	height = p_height_given;
	data = p_data;
}

// The coordinate checks must precede pixel_offset(), whose unsigned arithmetic would wrap on a
// negative value. In an RGB image 10 wide, pixel (2, 1) starts at (10 + 2) * 3 = 36 and ends at
// 39, so the vector must hold at least 39 bytes. Both checks run before the lock, so their early
// returns leave nothing to release.
Color Image::get_pixel(int p_x, int p_y) const {
	FAIL_INDEX_V(p_x, width, Color(0,0,0,255));
	FAIL_INDEX_V(p_y, height, Color(0,0,0,255));
	int pixel_size = get_format_pixel_size(format);
	if (pixel_size == 0)
		return Color(0, 0, 0, 255);
	// The bytes may be fewer than the sizes claim (see create with data).
	Uint64 pixel_end = pixel_offset(p_x, p_y) + Uint64(pixel_size);
	Uint64 data_size = Uint64(data.size());
	FAIL_IF_V(pixel_end>data_size, Color(0,0,0,255));

	Color c(0, 0, 0, 255);
	data.lock();
	const Uint8 *bytes = data.data();
	if (!bytes)
		return c; // the lock failed and has reported; nothing is held
	const Uint8 *p = bytes + (pixel_end - Uint64(pixel_size));
	switch (format) {
		case FORMAT_GRAYSCALE:
		case FORMAT_INDEXED:
		case FORMAT_INDEXED_ALPHA:
			c = Color(p[0], p[0], p[0], 255);
			break;
		case FORMAT_GRAYSCALE_ALPHA:
			c = Color(p[0], p[0], p[0], p[1]);
			break;
		case FORMAT_RGB:
			c = Color(p[0], p[1], p[2], 255);
			break;
		case FORMAT_RGBA:
			c = Color(p[0], p[1], p[2], p[3]);
			break;
	}
	data.unlock();
	return c;
}

void Image::put_pixel(int p_x, int p_y, const Color &p_color) {
	FAIL_INDEX(p_x, width);
	FAIL_INDEX(p_y, height);
	int pixel_size = get_format_pixel_size(format);
	if (pixel_size == 0)
		return;
	Uint64 pixel_end = pixel_offset(p_x, p_y) + Uint64(pixel_size);
	Uint64 data_size = Uint64(data.size());
	FAIL_IF(pixel_end>data_size);

	// The pointer is fetched only after write_lock(), since the bytes may be shared with copies of
	// this image and the lock may move them to a private block.
	data.write_lock();
	Uint8 *bytes = data.data();
	if (!bytes)
		return; // no private copy or no lock: reported, nothing is held
	Uint8 *p = bytes + (pixel_end - Uint64(pixel_size));
	Uint8 gray = p_color.get_gray();
	switch (format) {
		case FORMAT_GRAYSCALE:
		case FORMAT_INDEXED:
		case FORMAT_INDEXED_ALPHA:
			p[0] = gray;
			break;
		case FORMAT_GRAYSCALE_ALPHA:
			p[0] = gray;
			p[1] = p_color.a;
			break;
		case FORMAT_RGB:
			p[0] = p_color.r;
			p[1] = p_color.g;
			p[2] = p_color.b;
			break;
		case FORMAT_RGBA:
			p[0] = p_color.r;
			p[1] = p_color.g;
			p[2] = p_color.b;
			p[3] = p_color.a;
			break;
	}
	data.unlock();
}

// The palette starts right after the pixels, so its offset differs between the two sizes. From a
// full 2 x 2 FORMAT_INDEXED image to a 1 x 1 one, 768 bytes go from offset 4 to offset 1. A source
// holding only 100 bytes gives 96.
void Image::copy_palette_to(Image &p_to) const {
	int palette_size = get_format_palette_size(format);
	if (palette_size == 0 || p_to.format != format)
		return;
	// Only the palette bytes both images really hold: a short source gives
	// what it has, the rest of the target's palette stays zero.
	Sint64 from = Sint64(width) * height * get_format_pixel_size(format);
	Sint64 to = Sint64(p_to.width) * p_to.height * get_format_pixel_size(format);
	Sint64 count = Sint64(data.size()) - from;
	if (count > palette_size)
		count = palette_size;
	if (count <= 0 || to + count > p_to.data.size())
		return;

	data.lock();
	const Uint8 *src = data.data();
	if (src) {
		p_to.data.write_lock();
		Uint8 *dst = p_to.data.data();
		if (dst) {
			memcpy(dst + to, src + from, size_t(count));
			p_to.data.unlock();
		}
	}
	data.unlock();
}

// Averages a step to the right with a step down, each taken from p00. With 100, 200 and 60, p_fx
// 0.5 and p_fy 0.25, a is 150, b is 90 and the result 120. The fraction is cut off, not rounded.
static Uint8 blend_channel(Uint8 p00, Uint8 p10, Uint8 p01, float p_fx, float p_fy) {
	float a = float(p00) + (float(p10) - float(p00)) * p_fx;
	float b = float(p00) + (float(p01) - float(p00)) * p_fy;
	float v = (a + b) * 0.5f;
	if (v < 0)
		v = 0;
	if (v > 255)
		v = 255;
	return Uint8(v);
}

void Image::resize(int p_width, int p_height, Interpolation p_interpolation) {
	FAIL_IF(p_width<=0);
	FAIL_IF(p_height<=0);
	FAIL_IF(p_width>MAX_WIDTH);
	FAIL_IF(p_height>MAX_HEIGHT);
	if (p_width == width && p_height == height)
		return;

	Image dst;
	if (dst.allocate(p_width, p_height, format) != OK)
		return;
	if (format == FORMAT_INDEXED)
		p_interpolation = INTERPOLATE_NEAREST;

	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			if (p_interpolation == INTERPOLATE_NEAREST) {
				dst.put_pixel(x, y, get_pixel(x * width / p_width, y * height / p_height));
				continue;
			}
			// Maps the target pixel back to a source position. Going from width 4 to 8, x = 5
			// gives sx 2.5, so ix is 2 and fx 0.5.
			float sx = float(width) * float(x) / float(p_width);
			float sy = float(height) * float(y) / float(p_height);
			int ix = int(sx);
			int iy = int(sy);
			float fx = sx - float(ix);
			float fy = sy - float(iy);
			Color p00 = get_pixel(ix, iy);
			// The last column and row have no further neighbour; p00 stands in, which makes that
			// direction's blend a no-op and avoids an out-of-range read.
			Color p10 = ix == width - 1 ? p00 : get_pixel(ix + 1, iy);
			Color p01 = iy == height - 1 ? p00 : get_pixel(ix, iy + 1);
			dst.put_pixel(x, y, Color(blend_channel(p00.r, p10.r, p01.r, fx, fy), blend_channel(p00.g, p10.g, p01.g, fx, fy), blend_channel(p00.b, p10.b, p01.b, fx, fy), blend_channel(p00.a, p10.a, p01.a, fx, fy)));
		}
	}
	copy_palette_to(dst);
	*this = dst;
}

void Image::crop(int p_width, int p_height) {
	FAIL_IF(p_width<=0);
	FAIL_IF(p_height<=0);
	FAIL_IF(p_width>MAX_WIDTH);
	FAIL_IF(p_height>MAX_HEIGHT);
	if (p_width == width && p_height == height)
		return;

	Image dst;
	if (dst.allocate(p_width, p_height, format) != OK)
		return;
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			// The range test comes first because get_pixel() would report an error for each pixel
			// outside the old picture.
			Color c = (x < width && y < height) ? get_pixel(x, y) : Color(0, 0, 0, 255);
			dst.put_pixel(x, y, c);
		}
	}
	copy_palette_to(dst);
	*this = dst;
}

void Image::flip_h() {
	// Stops at half the height, as going further would swap the rows back. With 5 rows, 0 and 4
	// then 1 and 3 change places, and row 2 stays. Both pixels are read before either is written.
	for (int y = 0; y < height / 2; y++) {
		for (int x = 0; x < width; x++) {
			Color top = get_pixel(x, y);
			Color bottom = get_pixel(x, height - 1 - y);
			put_pixel(x, y, bottom);
			put_pixel(x, height - 1 - y, top);
		}
	}
}

void Image::make_mipmap(Image &p_target) const {
	// A size of 1 would halve to 0. A 5 x 5 source gives 2 x 2, reading columns and rows 0 to 3.
	FAIL_IF(height<=1);
	FAIL_IF(width<=1);

	// Built aside and assigned at the end, so an image may be its own target.
	Image mip;
	if (mip.allocate(width / 2, height / 2, format) != OK)
		return;
	for (int y = 0; y < mip.height; y++) {
		for (int x = 0; x < mip.width; x++) {
			Color c[4] = { get_pixel(2 * x, 2 * y), get_pixel(2 * x + 1, 2 * y), get_pixel(2 * x, 2 * y + 1), get_pixel(2 * x + 1, 2 * y + 1) };
			int r = 0, g = 0, b = 0, a = 0;
			for (const Color &s : c) {
				r += s.r;
				g += s.g;
				b += s.b;
				a += s.a;
			}
			// The sums are ints because four channels can reach 1020. Division truncates: 255,
			// 255, 255 and 254 average to 254.
			mip.put_pixel(x, y, Color(Uint8(r / 4), Uint8(g / 4), Uint8(b / 4), Uint8(a / 4)));
		}
	}
	copy_palette_to(mip);
	p_target = mip;
}

// The formats whose pixels are colours: conversion between them is exact in
// the accessors' terms.
static bool is_color_format(Image::Format p_format) {
	return p_format == Image::FORMAT_GRAYSCALE || p_format == Image::FORMAT_GRAYSCALE_ALPHA || p_format == Image::FORMAT_RGB || p_format == Image::FORMAT_RGBA;
}

void Image::convert(Format p_format) {
	// Checked before the same-format shortcut, so an indexed image is refused even when asked for
	// its own format.
	FAIL_IF(!is_color_format(format));
	FAIL_IF(!is_color_format(p_format));
	if (p_format == format)
		return;

	Image dst;
	if (dst.allocate(width, height, p_format) != OK)
		return;
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++)
			dst.put_pixel(x, y, get_pixel(x, y));
	}
	*this = dst;
}

void Image::make_normal_map() {
	FAIL_IF(empty());

	Image normal;
	// A separate target is required: each normal reads neighbouring heights, which writing in
	// place would already have replaced.
	if (normal.allocate(width, height, FORMAT_RGB) != OK)
		return;
	// Heights 0..1 from the grey values; coordinates clamp at the edges, so
	// a border pixel's difference spans only itself and its inner neighbour.
	auto height_at = [this](int p_x, int p_y) {
		p_x = p_x < 0 ? 0 : (p_x >= width ? width - 1 : p_x);
		p_y = p_y < 0 ? 0 : (p_y >= height ? height - 1 : p_y);
		return float(get_pixel(p_x, p_y).get_gray()) / 255.0f;
	};
	auto to_byte = [](float p_n) {
		float v = std::round((p_n + 1.0f) * 127.5f);
		return Uint8(v < 0 ? 0 : (v > 255 ? 255 : v));
	};
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			// Between a left neighbour of 0 and a right one of 255, with equal ones above and
			// below, dx is 0.5 and dy 0. The normal is about (-0.447, 0, 0.894), stored as (70,
			// 128, 242). A flat area gives (128, 128, 255).
			float dx = (height_at(x + 1, y) - height_at(x - 1, y)) * 0.5f;
			float dy = (height_at(x, y + 1) - height_at(x, y - 1)) * 0.5f;
			Vector3 n(-dx, -dy, 1);
			n.normalize();
			normal.put_pixel(x, y, Color(to_byte(n.x), to_byte(n.y), to_byte(n.z), 255));
		}
	}
	*this = normal;
}
