/*
 * Writes small PNG files into memory with libpng and derives damaged copies from them. make_png
 * streams the encoder's output into a string through append_bytes; the with_ functions copy such a
 * string and patch or cut it at known places. They need a whole PNG as input, because they index
 * it at fixed offsets.
 */
#include "tests/fileio/png_fixtures.h"

#include <png.h>
#include <zlib.h>

#include <cstdlib>

static void append_bytes(png_structp p_png, png_bytep p_data, png_size_t p_len) {
	std::string *out = static_cast<std::string *>(png_get_io_ptr(p_png));
	out->append(reinterpret_cast<const char *>(p_data), p_len);
}

static void flush_nothing(png_structp) {}

std::string make_png(const PngFixture &p_fixture) {
	std::string out;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	// libpng leaves a failing call by longjmp, so this point must be set before the first call
	// that can fail.
	if (setjmp(png_jmpbuf(png)))
		abort(); // a fixture the test itself got wrong
	png_set_write_fn(png, &out, append_bytes, flush_nothing);
	png_set_IHDR(png, info, png_uint_32(p_fixture.width), png_uint_32(p_fixture.height), p_fixture.depth, p_fixture.color_type,
			p_fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	if (p_fixture.color_type == PNG_COLOR_TYPE_PALETTE) {
		// A full palette, so any index is a valid one.
		int colors = p_fixture.depth < 8 ? 1 << p_fixture.depth : 256;
		// Only the first entries are filled and passed on: depth 2 gives 1 << 2 = 4 colours.
		png_color palette[256];
		for (int i = 0; i < colors; i++)
			palette[i] = { png_byte(i), png_byte(255 - i), png_byte(i * 7) };
		png_set_PLTE(png, info, palette, colors);
	}
	png_write_info(png, info);
	if (p_fixture.depth == 16)
		png_set_swap(png); // keep the fixture's bytes as given, whatever the host order
	// The stride comes from the pixel total, so pixels must hold equal rows: 18 bytes over 2 rows
	// give 9. A height of 0 would otherwise divide by zero.
	size_t stride = p_fixture.height ? p_fixture.pixels.size() / size_t(p_fixture.height) : 0;
	std::vector<png_bytep> rows(size_t(p_fixture.height));
	for (int i = 0; i < p_fixture.height; i++)
		rows[size_t(i)] = const_cast<png_bytep>(p_fixture.pixels.data()) + size_t(i) * stride;
	png_write_image(png, rows.data());
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return out;
}

// Overwrites four existing bytes, highest first, with shifts of 24, 16, 8 and 0.
static void put_be32(std::string &p_bytes, size_t p_at, unsigned p_value) {
	for (int i = 0; i < 4; i++)
		p_bytes[p_at + size_t(i)] = char((p_value >> (24 - 8 * i)) & 0xFF);
}

// The signature is 8 bytes; IHDR follows: length (4), "IHDR", 13 data bytes, CRC.
enum {
	IHDR_TYPE = 12,
	IHDR_DATA = 16,
	IHDR_CRC = 29,
};

std::string with_ihdr_size(const std::string &p_png, unsigned p_width, unsigned p_height) {
	std::string bytes = p_png;
	put_be32(bytes, IHDR_DATA, p_width);
	put_be32(bytes, IHDR_DATA + 4, p_height);
	// A chunk's CRC covers its type and data but not its length: 17 bytes from offset 12, ending
	// just before the CRC at 29.
	uLong crc = crc32(0, reinterpret_cast<const Bytef *>(bytes.data() + IHDR_TYPE), 4 + 13);
	put_be32(bytes, IHDR_CRC, unsigned(crc));
	return bytes;
}

std::string with_bad_ihdr_crc(const std::string &p_png) {
	std::string bytes = p_png;
	// XOR with a non-zero value changes the byte whatever it held.
	bytes[IHDR_CRC] = char(bytes[IHDR_CRC] ^ 0x5A);
	return bytes;
}

std::string with_cut_idat(const std::string &p_png) {
	size_t idat = p_png.find("IDAT");
	// Keeps the type and 6 data bytes, so the chunk must hold more than 6 for this to cut it.
	return p_png.substr(0, idat + 4 + 6);
}

std::string with_claiming_chunk(const std::string &p_png, const char *p_type, unsigned p_length) {
	// Bytes 0 to 32 stay; the four zeros at 33 only make room for the length written next.
	std::string bytes = p_png.substr(0, IHDR_CRC + 4) + std::string(4, '\0') + p_type + "abc";
	put_be32(bytes, IHDR_CRC + 4, p_length);
	return bytes;
}

std::vector<unsigned char> counting_bytes(size_t p_count) {
	std::vector<unsigned char> bytes(p_count);
	for (size_t i = 0; i < p_count; i++)
		bytes[i] = (unsigned char)(i % 251);
	return bytes;
}
