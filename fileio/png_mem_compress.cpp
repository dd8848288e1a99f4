#include "fileio/png_mem_compress.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "fileio/png_reader.h"
#include "os/memory.h"

namespace {

// The bytes being decoded, with the read position.
struct MemoryReadState {
	const Uint8 *data;
	size_t len;
	size_t ofs;
};

void copy_next(MemoryReadState *_readstr, Uint8 *p_to, size_t length) {
	size_t len = _readstr->len;
	FAIL_IF((_readstr->ofs + length) > len);
	memcpy(p_to, _readstr->data + _readstr->ofs, length);
	_readstr->ofs += length;
}

bool read_from_memory(void *p_source, Uint8 *p_to, size_t p_bytes) {
	MemoryReadState *state = static_cast<MemoryReadState *>(p_source);
	size_t before = state->ofs;
	copy_next(state, p_to, p_bytes);
	return state->ofs == before + p_bytes;
}

// libpng callbacks of the writer: like the reader's, they leave by longjmp
// on failure and so hold nothing with a destructor.
void on_write_error(png_structp p_png, png_const_charp p_message) {
	png_longjmp(p_png, 1);
}

void on_write_warning(png_structp p_png, png_const_charp p_message) {}

void append_to_vector(png_structp p_png, png_bytep p_data, png_size_t p_len) {
	DVector<Uint8> *out = static_cast<DVector<Uint8> *>(png_get_io_ptr(p_png));
	int old = out->size();
	if (p_len > size_t(INT_MAX - old) || out->resize(old + int(p_len)) != OK)
		png_error(p_png, "out of memory");
	out->write_lock();
	Uint8 *to = out->data();
	if (to) {
		memcpy(to + old, p_data, p_len);
		out->unlock();
	} else {
		png_error(p_png, "out of memory");
	}
}

void flush_nothing(png_structp p_png) {}

// Arms the jump and writes the whole file into *p_out. Only plain locals: a
// longjmp lands back here.
bool write_guarded(png_structp p_png, png_infop p_info, DVector<Uint8> *p_out, const Image *p_image, int p_color_type, Uint8 **p_rows) {
	if (setjmp(png_jmpbuf(p_png)))
		return false;
	png_set_write_fn(p_png, p_out, append_to_vector, flush_nothing);
	png_set_IHDR(p_png, p_info, png_uint_32(p_image->get_width()), png_uint_32(p_image->get_height()), 8, p_color_type,
			PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(p_png, p_info);
	png_write_image(p_png, p_rows);
	png_write_end(p_png, nullptr);
	return true;
}

} // namespace

DVector<Uint8> PNG_MemCompress::compress(const Image &p_image) {
	int color_type;
	switch (p_image.get_format()) {
		case Image::FORMAT_GRAYSCALE:
			color_type = PNG_COLOR_TYPE_GRAY;
			break;
		case Image::FORMAT_GRAYSCALE_ALPHA:
			color_type = PNG_COLOR_TYPE_GRAY_ALPHA;
			break;
		case Image::FORMAT_RGB:
			color_type = PNG_COLOR_TYPE_RGB;
			break;
		case Image::FORMAT_RGBA:
			color_type = PNG_COLOR_TYPE_RGB_ALPHA;
			break;
		default:
			FAIL_ALWAYS_V(DVector<Uint8>());
	}

	// An image made from a caller's vector may hold fewer bytes than its
	// sizes say; libpng would read past them.
	DVector<Uint8> source = p_image.get_data();
	int row_bytes = p_image.get_width() * Image::get_format_pixel_size(p_image.get_format());
	Uint64 pixel_bytes = Uint64(row_bytes) * Uint64(p_image.get_height());
	Uint64 data_size = Uint64(source.size());
	FAIL_IF_V(data_size < pixel_bytes, DVector<Uint8>());

	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_write_error, on_write_warning);
	if (!png) {
		REPORT("[write_png_file] png_create_write_struct failed");
		FAIL_ALWAYS_V(DVector<Uint8>());
	}
	png_infop info = png_create_info_struct(png);
	if (!info) {
		png_destroy_write_struct(&png, nullptr);
		REPORT("[write_png_file] png_create_info_struct failed");
		FAIL_ALWAYS_V(DVector<Uint8>());
	}

	DVector<Uint8> out;
	int height = p_image.get_height();
	Uint8 **rows = nullptr;
	bool written = false;
	if (height > 0)
		rows = static_cast<Uint8 **>(Memory::alloc_static(int(height * sizeof(Uint8 *)), "PNG_MemCompress::compress() rows"));
	if (rows || height == 0) {
		source.lock();
		Uint8 *base = source.data();
		for (int i = 0; i < height; i++)
			rows[i] = base + size_t(i) * size_t(row_bytes);
		written = base || height == 0 ? write_guarded(png, info, &out, &p_image, color_type, rows) : false;
		source.unlock();
	}
	if (rows)
		Memory::free_static(rows);
	png_destroy_write_struct(&png, &info);

	if (!written) {
		REPORT("[write_png_file] Error during init_io");
		FAIL_ALWAYS_V(DVector<Uint8>());
	}
	return out;
}

Image PNG_MemCompress::uncompress(const DVector<Uint8> &p_data) {
	MemoryReadState state = { nullptr, size_t(p_data.size()), 0 };
	PNGReader reader(read_from_memory, &state);
	bool png = reader.create_read_struct();
	FAIL_IF_V(!png, Image(););
	if (!reader.create_info_struct())
		return Image();

	if (state.len > 0) {
		p_data.lock();
		state.data = p_data.data();
		if (!state.data)
			return Image(); // the lock has reported
	}
	Image image;
	PNGReader::Result result = reader.decode(&image);
	if (state.len > 0)
		p_data.unlock();

	// Bytes that ran out have been reported by the read; a depth other than
	// 8 is no error here: the caller simply gets no image.
	if (result == PNGReader::ERROR_DAMAGED) {
		char text[256];
		snprintf(text, sizeof(text), "PNG data is damaged: %s", reader.get_error_text());
		REPORT(text);
	}
	return result == PNGReader::DECODED ? image : Image();
}
