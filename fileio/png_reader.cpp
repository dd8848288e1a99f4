#include "fileio/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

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

	// libpng carries on after a warning (an ancillary chunk it skips, say).
	static void on_warning(png_structp p_png, png_const_charp p_message) {}

	static void on_read(png_structp p_png, png_bytep p_to, png_size_t p_bytes) {
		PNGReader *reader = static_cast<PNGReader *>(png_get_io_ptr(p_png));
		if (!reader->read_func(reader->source, p_to, p_bytes)) {
			reader->source_failed = true;
			png_error(p_png, "the data ends before the image does");
		}
	}
};

PNGReader::~PNGReader() {
	if (png)
		png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
}

bool PNGReader::create_read_struct() {
	png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, PNGReaderCallbacks::on_error, PNGReaderCallbacks::on_warning);
	return png != nullptr;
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

PNGReader::Result PNGReader::decode(Image *p_image) {
	FAIL_IF_V(!png || !info, ERROR_OUT_OF_MEMORY);
	if (!read_header_guarded(this))
		return failure();

	// Checked before anything is allocated: the header is the file's claim.
	if (width > Uint32(Image::MAX_WIDTH) || height > Uint32(Image::MAX_HEIGHT)) {
		char text[128];
		snprintf(text, sizeof(text), "PNG image of %u x %u pixels is larger than %i x %i", unsigned(width), unsigned(height), int(Image::MAX_WIDTH), int(Image::MAX_HEIGHT));
		REPORT(text);
		return ERROR_TOO_LARGE;
	}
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
