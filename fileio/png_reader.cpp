#include "fileio/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "os/memory.h"
#include "types/image/image.h"

// The libpng callbacks. A callback that fails leaves by png_error, that is
// by longjmp: none of them may hold an object with a destructor.
struct PNGReaderCallbacks {
	static void on_error(png_structp p_png, png_const_charp p_message) {
		PNGReader *reader = static_cast<PNGReader *>(png_get_error_ptr(p_png));
		snprintf(reader->error_text, sizeof(reader->error_text), "%s", p_message ? p_message : "");
		png_longjmp(p_png, 1);
	}

	// libpng carries on after a warning (an ancillary chunk it skips, say),
	// but for the header's sizes above the user limits, which it follows
	// with an error.
	static void on_warning(png_structp p_png, png_const_charp p_message) {
		PNGReader *reader = static_cast<PNGReader *>(png_get_error_ptr(p_png));
		if (p_message && strstr(p_message, "exceeds user limit"))
			reader->over_size_limit = true;
	}

	static void on_read(png_structp p_png, png_bytep p_to, png_size_t p_bytes) {
		PNGReader *reader = static_cast<PNGReader *>(png_get_io_ptr(p_png));
		if (!reader->read_func(reader->source, p_to, p_bytes)) {
			reader->source_failed = true;
			png_error(p_png, "the data ends before the image does");
		}
		// The header's sizes are kept as they pass, for the report when
		// libpng refuses them.
		const size_t at = 16, end = at + sizeof(reader->header_size);
		for (size_t i = reader->delivered; i < end && i < reader->delivered + p_bytes; i++) {
			if (i >= at)
				reader->header_size[i - at] = p_to[i - reader->delivered];
		}
		reader->delivered += p_bytes;
	}

	// libpng's memory: a block above the limit is refused, which libpng
	// takes as any failed allocation (a chunk it skips, or an error).
	static png_voidp on_malloc(png_structp p_png, png_alloc_size_t p_bytes) {
		if (p_bytes > PNGReader::LIBPNG_BLOCK_MAX)
			return nullptr;
		return Memory::alloc_static(int(p_bytes), "libpng");
	}

	static void on_free(png_structp p_png, png_voidp p_block) {
		if (p_block)
			Memory::free_static(p_block);
	}
};

PNGReader::~PNGReader() {
	if (png)
		png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
}

bool PNGReader::create_read_struct() {
	png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, this, PNGReaderCallbacks::on_error, PNGReaderCallbacks::on_warning,
			this, PNGReaderCallbacks::on_malloc, PNGReaderCallbacks::on_free);
	if (!png)
		return false;
	png_set_user_limits(png, png_uint_32(Image::MAX_WIDTH), png_uint_32(Image::MAX_HEIGHT));
	return true;
}

bool PNGReader::create_info_struct() {
	if (!png)
		return false;
	info = png_create_info_struct(png);
	return info != nullptr;
}

// Arms the jump and reads up to the first image data. Only plain locals:
// a longjmp lands back here.
bool PNGReader::read_header_guarded(PNGReader *p_reader) {
	if (setjmp(png_jmpbuf(p_reader->png)))
		return false;
	png_set_read_fn(p_reader->png, p_reader, PNGReaderCallbacks::on_read);
	png_read_info(p_reader->png, p_reader->info);
	png_uint_32 width = 0, height = 0;
	int depth = 0, color_type = 0;
	png_get_IHDR(p_reader->png, p_reader->info, &width, &height, &depth, &color_type, nullptr, nullptr, nullptr);
	p_reader->width = width;
	p_reader->height = height;
	p_reader->depth = depth;
	p_reader->color_type = color_type;
	return true;
}

bool PNGReader::read_rows_guarded(PNGReader *p_reader, Uint8 **p_rows) {
	if (setjmp(png_jmpbuf(p_reader->png)))
		return false;
	png_read_image(p_reader->png, p_rows);
	return true;
}

PNGReader::Result PNGReader::too_large(Uint32 p_width, Uint32 p_height) const {
	char text[128];
	snprintf(text, sizeof(text), "PNG image of %u x %u pixels is larger than %i x %i", unsigned(p_width), unsigned(p_height), int(Image::MAX_WIDTH), int(Image::MAX_HEIGHT));
	REPORT(text);
	return ERROR_TOO_LARGE;
}

static Uint32 big_endian_32(const Uint8 *p_bytes) {
	return Uint32(p_bytes[0]) << 24 | Uint32(p_bytes[1]) << 16 | Uint32(p_bytes[2]) << 8 | Uint32(p_bytes[3]);
}

PNGReader::Result PNGReader::decode(Image *p_image) {
	FAIL_IF_V(!png || !info, ERROR_OUT_OF_MEMORY);
	if (!read_header_guarded(this)) {
		if (over_size_limit)
			return too_large(big_endian_32(header_size), big_endian_32(header_size + 4));
		return failure();
	}

	// Checked before anything is allocated: the header is the file's claim.
	// libpng has held it to the same limits already.
	if (width > Uint32(Image::MAX_WIDTH) || height > Uint32(Image::MAX_HEIGHT))
		return too_large(width, height);
	if (depth != 8)
		return ERROR_DEPTH;

	Image::Format format;
	switch (color_type) {
		case PNG_COLOR_TYPE_GRAY:
			format = Image::FORMAT_GRAYSCALE;
			break;
		case PNG_COLOR_TYPE_RGB:
			format = Image::FORMAT_RGB;
			break;
		case PNG_COLOR_TYPE_PALETTE:
			format = Image::FORMAT_INDEXED; // the indices; the palette is not read
			break;
		case PNG_COLOR_TYPE_GRAY_ALPHA:
			format = Image::FORMAT_GRAYSCALE_ALPHA;
			break;
		case PNG_COLOR_TYPE_RGB_ALPHA:
			format = Image::FORMAT_RGBA;
			break;
		default:
			REPORT("INVALID PNG TYPE");
			return ERROR_COLOR_TYPE;
	}

	// At most 4096 x 4096 x 4 bytes: within an int.
	int row_bytes = int(width) * Image::get_format_pixel_size(format);
	DVector<Uint8> pixels;
	if (pixels.resize(row_bytes * int(height)) != OK)
		return ERROR_OUT_OF_MEMORY;
	Uint8 **rows = static_cast<Uint8 **>(Memory::alloc_static(int(height * sizeof(Uint8 *)), "PNGReader::decode() rows"));
	if (!rows)
		return ERROR_OUT_OF_MEMORY;

	pixels.write_lock();
	Uint8 *base = pixels.data();
	bool read = false;
	if (base) {
		for (Uint32 i = 0; i < height; i++)
			rows[i] = base + size_t(i) * size_t(row_bytes);
		read = read_rows_guarded(this, rows);
		pixels.unlock();
	}
	Memory::free_static(rows);
	if (!base)
		return ERROR_OUT_OF_MEMORY;
	if (!read)
		return failure();

	p_image->create(int(width), int(height), format, pixels);
	return DECODED;
}
