// Image: the engine's in-memory picture, as image loaders fill it, the
// renderer uploads it and Variant and scripts carry it by value. A format, a
// width, a height and one byte vector: the pixels row by row from the
// top-left without padding (pixel (x, y) starts at (y x width + x) x bytes per
// pixel), then, for the indexed formats, the palette (768 or 1024 bytes).
// Copies share the bytes copy-on-write through DVector.
//
// Pixels are read and written one at a time as a Color; every whole-image
// operation (resize, crop, flip, mipmap, conversion, normal map) is built on
// those two accessors. The accessors check the coordinate against the sizes
// AND the pixel's bytes against the data actually held: an image made with
// create(w, h, format, data) shares whatever vector the caller gave, which
// may be shorter than the sizes claim, and nothing may then read or write
// past its block.
//
// Invariants: a default image has no data and width and height 0 (empty());
// width and height are never negative. A refused operation reports once and
// leaves the image (or the target) as it was.
#pragma once

#include "types/dvector.h"
#include "types/math/color.h"

class Image {
public:
	enum Format : int {
		FORMAT_GRAYSCALE = 0, // 1 byte: grey
		FORMAT_GRAYSCALE_ALPHA = 1, // 2 bytes: grey, alpha
		FORMAT_RGB = 2, // 3 bytes: r, g, b
		FORMAT_RGBA = 3, // 4 bytes: r, g, b, a
		FORMAT_INDEXED = 4, // 1 byte: palette index; 768-byte palette after the pixels
		FORMAT_INDEXED_ALPHA = 5, // 1 byte: palette index; 1024-byte palette after the pixels
	};

	enum Interpolation {
		INTERPOLATE_NEAREST = 0,
		INTERPOLATE_BILINEAR = 1,
	};

	enum {
		MAX_WIDTH = 4096,
		MAX_HEIGHT = 4096,
	};

	// Bytes per pixel of the format, 0 for a format outside the table.
	static int get_format_pixel_size(Format p_format);
	// Bytes of the palette after the pixels: 768, 1024 or 0.
	static int get_format_palette_size(Format p_format);

private:
	Format format = FORMAT_GRAYSCALE;
	DVector<Uint8> data;
	Sint32 width = 0;
	Sint32 height = 0;

	// Byte offset of pixel (p_x, p_y), which the caller has checked
	// against the sizes; 64 bits so no product wraps.
	Uint64 pixel_offset(int p_x, int p_y) const { return (Uint64(p_y) * Uint64(width) + Uint64(p_x)) * Uint64(get_format_pixel_size(format)); }
	// Gives p_to the palette bytes this image holds after its pixels (as
	// many as there are), so the indexed formats keep their colours through
	// resize, crop and mipmap.
	void copy_palette_to(Image &p_to) const;
	// create() with a result: the whole-image operations build their new
	// picture with it and give up, image unchanged, when it is refused.
	Error allocate(int p_width, int p_height, Format p_format);

public:
	// Sets the fields and resizes the byte vector to width x height x bytes
	// per pixel plus the palette; the bytes it adds are zero. No 4096 limit
	// here (loaders trust their own sizes), but a negative size or a byte
	// count beyond a 32-bit int is refused and the image kept as it was.
	void create(int p_width, int p_height, Format p_format);
	// Takes the sizes and format and shares p_data as the bytes. Sizes
	// outside 1..4096 are refused, leaving width, height and format 0 and
	// the old bytes in place. The vector's length is not checked: the
	// accessors guard every pixel.
	void create(int p_width, int p_height, Format p_format, const DVector<Uint8> &p_data);

	int get_width() const { return width; }
	int get_height() const { return height; }
	Format get_format() const { return format; }
	// A copy sharing the bytes.
	DVector<Uint8> get_data() const { return data; }
	// True when the image holds no bytes.
	bool empty() const { return data.size() == 0; }

	// A bad coordinate, or a pixel beyond the bytes held, reports and reads
	// opaque black (0, 0, 0, 255). The indexed formats read their index as
	// a grey; the palette is not consulted.
	Color get_pixel(int p_x, int p_y) const;
	// The same checks; nothing is written on failure. The grey formats and
	// the indexed ones store (r + g + b) / 3.
	void put_pixel(int p_x, int p_y, const Color &p_color);

	// Rescales to p_width x p_height. FORMAT_INDEXED is always scaled by
	// nearest pixel, since blending indices is meaningless; bilinear blends
	// the right and lower neighbours only (not the diagonal).
	void resize(int p_width, int p_height, Interpolation p_interpolation = INTERPOLATE_BILINEAR);
	// Keeps the top-left part; new pixels are opaque black.
	void crop(int p_width, int p_height);
	// Exchanges rows top to bottom (despite the name): the renderer flips
	// every texture with it on upload.
	void flip_h();
	// Makes p_target the half-size image of 2 x 2 averages; an odd last row
	// or column is dropped. Needs width and height above 1.
	void make_mipmap(Image &p_target) const;
	// Converts pixel by pixel between the grey, grey-alpha, RGB and RGBA
	// formats. The indexed formats have no colours to go through the
	// accessors with, so a conversion from or to one is refused.
	void convert(Format p_format);
	// Replaces the image by an RGB normal map of its grey values taken as a
	// height field: unit normal of (-dx, -dy, 1) by central differences
	// (edges clamped, y growing downwards), each channel round((n + 1) x 127.5).
	void make_normal_map();

	Image() {}
	Image(int p_width, int p_height, Format p_format) { create(p_width, p_height, p_format); }
	Image(int p_width, int p_height, Format p_format, const DVector<Uint8> &p_data) { create(p_width, p_height, p_format, p_data); }
};
