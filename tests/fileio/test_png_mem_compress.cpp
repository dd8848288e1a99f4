/*
 * Checks PNG encoding and decoding in memory: an image goes through compress to a byte vector and
 * back through uncompress, while fixtures build PNG streams and damage them. Whatever is refused
 * must give an empty result with exactly the listed reports. The tests also read the shared memory
 * pool, comparing its use before and after a call and the size of the blocks libpng asked for.
 */
#include <gtest/gtest.h>

#include <png.h>

#include "fileio/png_mem_compress.h"
#include "fileio/png_reader.h"
#include "tests/fileio/fileio_test_support.h"
#include "tests/fileio/png_fixtures.h"
#include "tests/support/report_recorder.h"

class PngMemTest : public FileioTest {};

TEST_F(PngMemTest, RoundTripKeepsSizesFormatAndBytes) {
	struct Case {
		Image::Format format;
		int channels;
	};
	const Case cases[] = {
		{ Image::FORMAT_GRAYSCALE, 1 },
		{ Image::FORMAT_GRAYSCALE_ALPHA, 2 },
		{ Image::FORMAT_RGB, 3 },
		{ Image::FORMAT_RGBA, 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.format);
		// The sides are unequal, so swapped sizes would show. For RGB this is 13 * 7 * 3 = 273
		// bytes.
		std::vector<unsigned char> pixels = counting_bytes(size_t(13 * 7 * c.channels));
		Image image(13, 7, c.format, to_dvector(std::string(pixels.begin(), pixels.end())));
		ReportRecorder recorder;
		DVector<Uint8> png = PNG_MemCompress::compress(image);
		// The PNG signature alone is 8 bytes, its second byte being 'P', so a longer vector holds
		// at least the start of a chunk.
		ASSERT_GT(png.size(), 8);
		EXPECT_EQ(to_vector(png)[1], 'P');
		Image back = PNG_MemCompress::uncompress(png);
		EXPECT_EQ(recorder.count(), 0u);
		EXPECT_EQ(back.get_width(), 13);
		EXPECT_EQ(back.get_height(), 7);
		EXPECT_EQ(back.get_format(), c.format);
		EXPECT_EQ(to_vector(back.get_data()), pixels);
	}
}

TEST_F(PngMemTest, CompressRefusesWhatPngCannotHold) {
	struct Case {
		const char *name;
		Image image;
		std::vector<std::string> reports;
	};
	// Ten bytes, where a 4 x 4 RGB image needs 4 * 4 * 3 = 48.
	DVector<Uint8> short_data = to_dvector(std::string(10, 'x'));
	const Case cases[] = {
		{ "indexed", Image(4, 4, Image::FORMAT_INDEXED), { "Method/Function Failed, returning: DVector<Uint8>()" } },
		{ "indexed with alpha", Image(4, 4, Image::FORMAT_INDEXED_ALPHA), { "Method/Function Failed, returning: DVector<Uint8>()" } },
		{ "fewer bytes than the sizes need", Image(4, 4, Image::FORMAT_RGB, short_data), { "Condition ' data_size < pixel_bytes ' failed. returned: DVector<Uint8>()" } },
		{ "empty", Image(), { "[write_png_file] Error during init_io", "Method/Function Failed, returning: DVector<Uint8>()" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Measured once the case images exist, so a difference afterwards can only be something
		// compress left behind.
		long before = memory_in_use();
		ReportRecorder recorder;
		EXPECT_EQ(PNG_MemCompress::compress(c.image).size(), 0);
		EXPECT_EQ(recorder.messages(), c.reports);
		EXPECT_EQ(memory_in_use(), before);
	}
}

TEST_F(PngMemTest, UncompressReadsWhatTheFileLoaderReads) {
	// One byte for each of the 30 pixels. They must come back as palette indices, not expanded to
	// colours.
	std::vector<unsigned char> indices = counting_bytes(6 * 5);
	Image indexed = PNG_MemCompress::uncompress(to_dvector(make_png({ 6, 5, PNG_COLOR_TYPE_PALETTE, 8, true, indices })));
	EXPECT_EQ(indexed.get_format(), Image::FORMAT_INDEXED);
	EXPECT_EQ(to_vector(indexed.get_data()), indices);
}

// The 44 bytes whose chunk claims 2 GB: libpng's block for the chunk is
// refused, and skipping it meets the end of the bytes at once.
TEST_F(PngMemTest, ChunkClaimingGigabytesCostsNothing) {
	const std::string good = make_png({ 1, 1, PNG_COLOR_TYPE_GRAY, 8, false, { 0 } });
	DVector<Uint8> bytes = to_dvector(with_claiming_chunk(good, "sPLT", 0x7FFFFFFF));
	// Earlier blocks are forgotten, so largest_block sees just those of the call below.
	pool()->sizes.clear();
	pool()->descriptions.clear();
	ReportRecorder recorder;
	Image image = PNG_MemCompress::uncompress(bytes);
	EXPECT_TRUE(image.empty());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' (_readstr->ofs + length) > len ' failed." });
	// Shows that libpng's blocks are recorded at all; without it the upper limit would also hold
	// for an empty record.
	EXPECT_GT(largest_block("libpng"), 0);
	EXPECT_LE(size_t(largest_block("libpng")), size_t(PNGReader::LIBPNG_BLOCK_MAX));
}

TEST_F(PngMemTest, BadBytesGiveAnEmptyImage) {
	const std::string good = make_png({ 16, 16, PNG_COLOR_TYPE_RGBA, 8, false, counting_bytes(16 * 16 * 4) });
	const std::string cut_report = "Condition ' (_readstr->ofs + length) > len ' failed.";
	struct Case {
		const char *name;
		std::string bytes;
		std::vector<std::string> reports;
	};
	// Twenty bytes hold the signature (8), the length and type of IHDR (8) and its width (4), so
	// that cut falls inside the header. Dropping the last 20 removes the 12-byte IEND chunk and 8
	// bytes of the chunk before it. An empty report list means the image is refused without a
	// word.
	const Case cases[] = {
		{ "no bytes", "", { cut_report } },
		{ "cut in the header", good.substr(0, 20), { cut_report } },
		{ "cut IDAT", with_cut_idat(good), { cut_report } },
		{ "cut before the end", good.substr(0, good.size() - 20), { cut_report } },
		{ "16-bit", make_png({ 2, 2, PNG_COLOR_TYPE_GRAY, 16, false, std::vector<unsigned char>(8, 1) }), {} },
		{ "2-bit", make_png({ 2, 2, PNG_COLOR_TYPE_GRAY, 2, false, std::vector<unsigned char>(2, 1) }), {} },
		{ "wrong IHDR CRC", with_bad_ihdr_crc(good), { "PNG data is damaged: IHDR: CRC error" } },
		// Which check of libpng's meets the garbage first is libpng's business.
		{ "garbage after the signature", good.substr(0, 8) + std::string(100, '\x41'), { "*" } },
		{ "100000 x 100000 claimed", with_ihdr_size(good, 100000, 100000), { "PNG image of 100000 x 100000 pixels is larger than 4096 x 4096" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		DVector<Uint8> bytes = to_dvector(c.bytes);
		long before = memory_in_use();
		ReportRecorder recorder;
		Image image = PNG_MemCompress::uncompress(bytes);
		EXPECT_TRUE(image.empty());
		EXPECT_EQ(image.get_width(), 0);
		// A lone "*" accepts any text but still asks for exactly one report.
		if (c.reports == std::vector<std::string>{ "*" }) {
			EXPECT_EQ(recorder.count(), 1u);
		} else {
			EXPECT_EQ(recorder.messages(), c.reports);
		}
		EXPECT_FALSE(bytes.is_locked());
		// The image is dropped first so that its own memory does not count in the comparison.
		image = Image();
		EXPECT_EQ(memory_in_use(), before);
	}
}
