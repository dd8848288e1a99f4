// PNG files for the tests, written with libpng itself, and the surgery that
// damages them in chosen ways.
#pragma once

#include <string>
#include <vector>

#include "tests/support/byte_vectors.h"
#include "types/dvector.h"

struct PngFixture {
	int width;
	int height;
	int color_type; // PNG_COLOR_TYPE_*
	int depth; // bits per channel
	bool interlaced;
	// Rows back to back, packed as the file stores them: ceil(width x
	// channels x depth / 8) bytes a row.
	std::vector<unsigned char> pixels;
};

// The bytes of a PNG file holding p_fixture (palette images get a full
// palette of their own, 2^depth colours).
std::string make_png(const PngFixture &p_fixture);

// p_png with the IHDR sizes replaced and its CRC made right again, so only
// the claim changes.
std::string with_ihdr_size(const std::string &p_png, unsigned p_width, unsigned p_height);
// p_png with one byte of the IHDR CRC flipped.
std::string with_bad_ihdr_crc(const std::string &p_png);
// p_png cut in the middle of its first IDAT chunk.
std::string with_cut_idat(const std::string &p_png);
// The signature and IHDR of p_png, then a chunk of type p_type whose length
// claims p_length bytes and 3 bytes of it: 44 bytes in all.
std::string with_claiming_chunk(const std::string &p_png, const char *p_type, unsigned p_length);

// Pixel bytes 0, 1, 2 ... p_count - 1 (mod 251, to stay off row patterns).
std::vector<unsigned char> counting_bytes(size_t p_count);
