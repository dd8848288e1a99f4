// Decodes 8-bit PNG data into an Image through libpng, for the PNG file
// loader (bytes from a FileAccess) and the in-memory codec (bytes from a
// vector). Each user gives a read function and turns the result into its own
// reports and return values.
//
// libpng reports a damaged stream by longjmp. The jump is armed inside two
// small functions that hold nothing with a destructor; every object that
// needs cleaning up (the pixel vector, the row pointers, the structures)
// lives in decode's frame or in this object, which a jump never leaves. So
// any error, anywhere in the stream, ends as a result code with everything
// freed: never an abort, never a leak.
//
// The stream is untrusted, and libpng believes the lengths it reads: every
// block libpng asks for comes from the static pool (description "libpng")
// and one above LIBPNG_BLOCK_MAX is refused, so a chunk that claims 2 GB in
// a file of 44 bytes costs nothing; libpng is told the image limits too, so
// an oversized header stops it at once. A read function must fail at once
// when the bytes asked for are not all there (libpng skips a refused chunk
// by reading its claimed length).
//
// Only 8 bits per channel and the colour types grey, grey-alpha, RGB, RGBA
// and palette are decoded; a palette image gives FORMAT_INDEXED holding the
// indices alone (no palette is appended). No libpng transformation is asked
// for; interlaced images are put together by libpng.
#pragma once

#include <cstddef>

#include "types/typedefs.h"

class Image;
struct png_struct_def;
struct png_info_def;

class PNGReader {
public:
	enum : size_t {
		// The largest image the loaders accept, 4096 x 4096 RGBA, and room
		// for libpng's own buffers (decompressed text and profiles are held
		// to 8 MB by libpng itself). The pixels never come from libpng.
		LIBPNG_BLOCK_MAX = size_t(4096) * 4096 * 4 + (size_t(8) << 20),
	};

	// Copies the next p_bytes bytes to p_to; false when they are not there.
	typedef bool (*ReadFunc)(void *p_source, Uint8 *p_to, size_t p_bytes);

	enum Result {
		DECODED,
		ERROR_DAMAGED, // libpng stopped; get_error_text() says why
		ERROR_SOURCE, // the read function ran out of bytes
		ERROR_DEPTH, // not 8 bits per channel
		ERROR_COLOR_TYPE, // reported here: "INVALID PNG TYPE"
		ERROR_TOO_LARGE, // above Image::MAX_WIDTH x MAX_HEIGHT, reported here
		ERROR_OUT_OF_MEMORY, // the pool has reported
	};

private:
	ReadFunc read_func;
	void *source;
	png_struct_def *png = nullptr;
	png_info_def *info = nullptr;
	bool source_failed = false;
	bool over_size_limit = false; // libpng refused the header's sizes
	size_t delivered = 0; // bytes the read function has given so far
	Uint8 header_size[8] = {}; // IHDR width and height as they came: stream bytes 16..23
	char error_text[160] = {};
	Uint32 width = 0; // pixels, from the header
	Uint32 height = 0;
	int depth = 0; // bits per channel, from the header
	int color_type = 0;

	friend struct PNGReaderCallbacks;
	static bool read_header_guarded(PNGReader *p_reader);
	static bool read_rows_guarded(PNGReader *p_reader, Uint8 **p_rows);
	Result failure() const { return source_failed ? ERROR_SOURCE : ERROR_DAMAGED; }
	// Reports the header's sizes as too large.
	Result too_large(Uint32 p_width, Uint32 p_height) const;

public:
	// Each false when libpng cannot make its structure. The info structure
	// needs the read structure.
	bool create_read_struct();
	bool create_info_struct();

	// Decodes the whole stream; p_image is set only on DECODED.
	Result decode(Image *p_image);

	// libpng's own text of the error that stopped decode.
	const char *get_error_text() const { return error_text; }

	PNGReader(ReadFunc p_read_func, void *p_source) :
			read_func(p_read_func), source(p_source) {}
	~PNGReader();
	PNGReader(const PNGReader &) = delete;
	PNGReader &operator=(const PNGReader &) = delete;
};
