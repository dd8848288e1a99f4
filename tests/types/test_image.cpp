/*
 * Checks Image through the raw bytes it holds: a test builds a tiny image from literal bytes, runs
 * an operation and compares size, format and bytes with values worked out by hand. image_of and
 * bytes_of carry the data in and out as plain integers, while ReportRecorder collects the messages
 * of refused calls. Those messages quote the failed condition word for word, so rewording a check
 * in Image means changing the text expected here. Refusals are also followed by a look at what the
 * image still holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "types/image/image.h"
#include "tests/support/byte_vectors.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

class ImageTest : public PoolTest {};

// Plain integers rather than Uint8, so that literals and sums need no casts and a failure prints
// numbers instead of characters.
typedef std::vector<int> Bytes;

Bytes bytes_of(const Image &p_image) {
	std::vector<Uint8> bytes = to_vector(p_image.get_data());
	return Bytes(bytes.begin(), bytes.end());
}

// The byte count is not compared with the size and format; several tests rely on this to build
// images with too few or too many bytes.
Image image_of(int p_width, int p_height, Image::Format p_format, const Bytes &p_bytes) {
	return Image(p_width, p_height, p_format, to_dvector(p_bytes));
}

std::string describe(const Color &p_c) {
	return "(" + std::to_string(p_c.r) + ", " + std::to_string(p_c.g) + ", " + std::to_string(p_c.b) + ", " + std::to_string(p_c.a) + ")";
}

// A macro and not a function, so that a failure is reported at the line of the test; comparing
// text shows all four components at once.
#define EXPECT_COLOR(m_got, m_r, m_g, m_b, m_a) EXPECT_EQ(describe(m_got), describe(Color(m_r, m_g, m_b, m_a)))

const Color BLACK(0, 0, 0, 255);

TEST_F(ImageTest, PixelsStoredAndReadPerFormat) {
	struct Case {
		Image::Format format;
		Color put;
		Bytes stored;
		Color read;
	};
	// Grey is the sum of the three colours divided once: (10 + 20 + 31) / 3 = 20, where dividing
	// each first would give 3 + 6 + 10 = 19. A format without alpha reads back as 255. The indexed
	// formats store the same grey as their pixel byte, and get_pixel returns that byte as a grey
	// without looking it up in the palette, which is all zero here.
	const Case cases[] = {
		{ Image::FORMAT_GRAYSCALE, Color(10, 20, 31, 0), { 20 }, Color(20, 20, 20, 255) },
		{ Image::FORMAT_GRAYSCALE, Color(255, 255, 255, 255), { 255 }, Color(255, 255, 255, 255) }, // the sum is divided, not each byte
		{ Image::FORMAT_GRAYSCALE_ALPHA, Color(10, 20, 31, 7), { 20, 7 }, Color(20, 20, 20, 7) },
		{ Image::FORMAT_RGB, Color(1, 2, 3, 4), { 1, 2, 3 }, Color(1, 2, 3, 255) },
		{ Image::FORMAT_RGBA, Color(1, 2, 3, 4), { 1, 2, 3, 4 }, Color(1, 2, 3, 4) },
		{ Image::FORMAT_INDEXED, Color(9, 9, 12, 0), { 10 }, Color(10, 10, 10, 255) },
		{ Image::FORMAT_INDEXED_ALPHA, Color(9, 9, 12, 0), { 10 }, Color(10, 10, 10, 255) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.format);
		// 2 x 2, writing the last pixel: the offset uses both coordinates.
		Image image(2, 2, c.format);
		image.put_pixel(1, 1, c.put);
		EXPECT_COLOR(image.get_pixel(1, 1), c.read.r, c.read.g, c.read.b, c.read.a);
		Bytes bytes = bytes_of(image);
		int size = Image::get_format_pixel_size(c.format);
		// Pixel (1, 1) of an image 2 wide is number 1 * 2 + 1 = 3, so for RGB its bytes are 9 to
		// 11.
		EXPECT_EQ(Bytes(bytes.begin() + 3 * size, bytes.begin() + 4 * size), c.stored);
		for (int i = 0; i < 3 * size; i++)
			EXPECT_EQ(bytes[i], 0) << "byte " << i << " of another pixel";
	}
}

TEST_F(ImageTest, CoordinatesOutsideTheImageAreRefused) {
	Image image = image_of(2, 1, Image::FORMAT_GRAYSCALE, { 5, 6 });
	ReportRecorder recorder;
	// A refused read still has to return something, and that is opaque black. The messages below
	// are in the order of these calls, one for each.
	EXPECT_COLOR(image.get_pixel(2, 0), 0, 0, 0, 255);
	EXPECT_COLOR(image.get_pixel(0, -1), 0, 0, 0, 255);
	image.put_pixel(0, 1, Color(9, 9, 9));
	image.put_pixel(-1, 0, Color(9, 9, 9));
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
			"Index p_x out of size (width).",
			"Index p_y out of size (height).",
			"Index p_y out of size (height).",
			"Index p_x out of size (width).",
	}));
	EXPECT_EQ(bytes_of(image), (Bytes{ 5, 6 }));
}

TEST_F(ImageTest, CopiesShareBytesUntilOneWrites) {
	Image a = image_of(2, 1, Image::FORMAT_GRAYSCALE, { 5, 6 });
	Image b = a;
	// The copy has to take its own bytes before this write, or the 90 would show up in a as well.
	b.put_pixel(0, 0, Color(90, 90, 90));
	EXPECT_EQ(bytes_of(a), (Bytes{ 5, 6 }));
	EXPECT_EQ(bytes_of(b), (Bytes{ 90, 6 }));
}

TEST_F(ImageTest, CreateSizesTheBytesAndZeroesWhatItAdds) {
	struct Case {
		int width, height;
		Image::Format format;
		int bytes;
	};
	// The pixels come first and the palette after them: 2 * 2 + 768 = 772 bytes for an indexed
	// image, 2 * 2 + 1024 = 1028 when the palette has alpha.
	const Case cases[] = {
		{ 2, 2, Image::FORMAT_GRAYSCALE, 4 },
		{ 3, 2, Image::FORMAT_RGB, 18 },
		{ 2, 2, Image::FORMAT_INDEXED, 772 },
		{ 2, 2, Image::FORMAT_INDEXED_ALPHA, 1028 },
		{ 0, 0, Image::FORMAT_INDEXED, 768 }, // the palette alone
		{ 3, 3, Image::Format(9), 0 }, // a format outside the table has no bytes
		{ 5000, 1, Image::FORMAT_RGBA, 20000 }, // no 4096 limit without data
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.bytes);
		Image image(c.width, c.height, c.format);
		EXPECT_EQ(image.get_width(), c.width);
		EXPECT_EQ(image.get_height(), c.height);
		EXPECT_EQ(image.get_format(), c.format);
		EXPECT_EQ(bytes_of(image), Bytes(size_t(c.bytes), 0));
	}

	// Re-created smaller then larger: the old bytes that remain are kept, the added ones are zero.
	Image image = image_of(2, 2, Image::FORMAT_RGBA, Bytes(16, 7));
	image.create(1, 1, Image::FORMAT_RGBA);
	image.create(2, 1, Image::FORMAT_RGBA);
	// The 1 x 1 step cut the sixteen sevens down to four, so the second pixel is new and must not
	// bring old sevens back.
	EXPECT_EQ(bytes_of(image), (Bytes{ 7, 7, 7, 7, 0, 0, 0, 0 }));
}

TEST_F(ImageTest, CreateRefusesSizesThatCannotBeHeld) {
	struct Case {
		int width, height;
		Image::Format format;
		const char *report;
	};
	// The size has to be worked out in more than 32 bits and tested before anything changes. 46341
	// * 46341 is 2147488281, just over the limit of 2147483647, and 65536 * 65536 * 4 would come
	// out as 0. Negative sizes need a test of their own, because -2 * -2 * 3 = 12 looks like a
	// good byte count.
	const Case cases[] = {
		{ -1, 4, Image::FORMAT_RGB, "Condition ' p_width<0 || p_height<0 ' failed. returned: ERR_INVALID_PARAMETER" },
		{ -2, -2, Image::FORMAT_RGB, "Condition ' p_width<0 || p_height<0 ' failed. returned: ERR_INVALID_PARAMETER" }, // a positive product
		{ 46341, 46341, Image::FORMAT_GRAYSCALE, "Condition ' bytes>0x7FFFFFFF ' failed. returned: ERR_OUT_OF_MEMORY" }, // wraps negative in 32 bits
		{ 65536, 65536, Image::FORMAT_RGBA, "Condition ' bytes>0x7FFFFFFF ' failed. returned: ERR_OUT_OF_MEMORY" }, // wraps to 0 in 32 bits
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.width);
		Image image = image_of(1, 1, Image::FORMAT_RGB, { 1, 2, 3 });
		ReportRecorder recorder;
		image.create(c.width, c.height, c.format);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		// Without data a refused create leaves the image as it was, in contrast to the create that
		// takes data.
		EXPECT_EQ(image.get_width(), 1);
		EXPECT_EQ(image.get_height(), 1);
		EXPECT_EQ(image.get_format(), Image::FORMAT_RGB);
		EXPECT_EQ(bytes_of(image), (Bytes{ 1, 2, 3 }));
	}
}

TEST_F(ImageTest, CreateWithDataChecksTheSizesOnly) {
	struct Case {
		int width, height;
		const char *report;
	};
	// The check is made on the size less one, so 1 to 4096 is accepted: 0 gives -1 and 4097 gives
	// 4096, both outside the range.
	const Case cases[] = {
		{ 0, 5, "Index p_width-1 out of size (MAX_WIDTH)." },
		{ 4097, 5, "Index p_width-1 out of size (MAX_WIDTH)." },
		{ 5, 0, "Index p_height-1 out of size (MAX_HEIGHT)." },
		{ 5, 4097, "Index p_height-1 out of size (MAX_HEIGHT)." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.report);
		ReportRecorder recorder;
		Image image(c.width, c.height, Image::FORMAT_RGB, to_dvector(Bytes{ 1, 2, 3 }));
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		// The bytes handed in are not taken over when the size is refused.
		EXPECT_TRUE(image.empty());
		EXPECT_EQ(image.get_width(), 0);
		EXPECT_EQ(image.get_height(), 0);
	}

	// A refused re-creation zeroes the sizes and format but keeps the old bytes.
	Image image = image_of(1, 1, Image::FORMAT_RGB, { 1, 2, 3 });
	ReportRecorder recorder;
	image.create(0, 1, Image::FORMAT_RGBA, to_dvector(Bytes{ 9 }));
	EXPECT_EQ(image.get_width(), 0);
	EXPECT_EQ(image.get_format(), Image::FORMAT_GRAYSCALE);
	EXPECT_EQ(bytes_of(image), (Bytes{ 1, 2, 3 }));

	// The vector is shared as given, whatever its length.
	Image longer = image_of(1, 1, Image::FORMAT_GRAYSCALE, { 4, 5, 6 });
	EXPECT_EQ(bytes_of(longer), (Bytes{ 4, 5, 6 }));
	EXPECT_COLOR(longer.get_pixel(0, 0), 4, 4, 4, 255);
}

TEST_F(ImageTest, Resize) {
	struct Case {
		const char *name;
		Image::Format format;
		int width;
		Image::Interpolation interpolation;
		Bytes want;
	};
	// Going from 2 to 4 pixels, target x reads source position x / 2. Nearest rounds down, which
	// gives 0, 0, 200, 200. In the bilinear row target 1 lies halfway: the blend to the right is
	// 100, the lower neighbour in a single row is the pixel itself and gives 0, and their mean is
	// 50. Target 3 has no right neighbour and stays 200. Shrinking to one pixel takes position 0
	// and averages nothing.
	const Case cases[] = {
		{ "bilinear", Image::FORMAT_GRAYSCALE, 4, Image::INTERPOLATE_BILINEAR, { 0, 50, 200, 200 } },
		{ "nearest", Image::FORMAT_GRAYSCALE, 4, Image::INTERPOLATE_NEAREST, { 0, 0, 200, 200 } },
		{ "indexed is always nearest", Image::FORMAT_INDEXED, 4, Image::INTERPOLATE_BILINEAR, { 0, 0, 200, 200 } },
		{ "indexed with alpha is not", Image::FORMAT_INDEXED_ALPHA, 4, Image::INTERPOLATE_BILINEAR, { 0, 50, 200, 200 } },
		{ "shrink", Image::FORMAT_GRAYSCALE, 1, Image::INTERPOLATE_BILINEAR, { 0 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Only the pixel bytes: the indexed images here have no palette.
		Image image = image_of(2, 1, c.format, { 0, 200 });
		image.resize(c.width, 1, c.interpolation);
		EXPECT_EQ(image.get_width(), c.width);
		EXPECT_EQ(image.get_height(), 1);
		EXPECT_EQ(image.get_format(), c.format);
		Bytes got = bytes_of(image);
		// Just the pixels are compared, since an indexed result may carry palette bytes after
		// them.
		EXPECT_EQ(Bytes(got.begin(), got.begin() + c.width), c.want);
	}

	// In two dimensions each target blends the right and the lower
	// neighbour; the diagonal (40) is not used: (0 + 50 + 0 + 100) / 2.
	Image square = image_of(2, 2, Image::FORMAT_RGBA, { 0, 0, 0, 255, 100, 0, 0, 255, 200, 0, 0, 255, 40, 0, 0, 255 });
	square.resize(4, 4);
	EXPECT_COLOR(square.get_pixel(1, 1), 75, 0, 0, 255);
	// Source position 1.5 in both directions is past the last column and row, so both neighbours
	// fall back to the corner pixel and its 40 stays unblended.
	EXPECT_COLOR(square.get_pixel(3, 3), 40, 0, 0, 255);
}

TEST_F(ImageTest, ResizeAndCropRefusals) {
	struct Case {
		int width, height;
		const char *report; // null: nothing to change, no report
	};
	const Case cases[] = {
		{ 4, 4, nullptr },
		{ 0, 4, "Condition ' p_width<=0 ' failed." },
		{ 4, -1, "Condition ' p_height<=0 ' failed." },
		{ 4097, 1, "Condition ' p_width>MAX_WIDTH ' failed." },
		{ 1, 4097, "Condition ' p_height>MAX_HEIGHT ' failed." },
	};
	// Sixteen different values, so that a pixel that moved or changed would show.
	Bytes original;
	for (int i = 0; i < 16; i++)
		original.push_back(i * 10);
	// resize and crop have the same limits and the same messages, so one table serves both: 0 is
	// resize, 1 is crop.
	for (int op = 0; op < 2; op++) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(op ? "crop " : "resize ") + std::to_string(c.width) + "x" + std::to_string(c.height));
			Image image = image_of(4, 4, Image::FORMAT_GRAYSCALE, original);
			ReportRecorder recorder;
			if (op)
				image.crop(c.width, c.height);
			else
				image.resize(c.width, c.height);
			EXPECT_EQ(recorder.messages(), c.report ? std::vector<std::string>{ c.report } : std::vector<std::string>{});
			EXPECT_EQ(image.get_width(), 4);
			EXPECT_EQ(image.get_height(), 4);
			EXPECT_EQ(bytes_of(image), original);
		}
	}
}

TEST_F(ImageTest, CropKeepsTheTopLeftAndFillsOpaqueBlack) {
	// One column is added and one row lost. The third pixel lies outside the old image and gets
	// alpha 255, while the kept pixels hold on to their own alpha.
	Image image = image_of(2, 2, Image::FORMAT_RGBA, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9 });
	image.crop(3, 1);
	EXPECT_EQ(image.get_width(), 3);
	EXPECT_EQ(image.get_height(), 1);
	EXPECT_EQ(bytes_of(image), (Bytes{ 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 255 }));

	Image gray = image_of(1, 1, Image::FORMAT_GRAYSCALE_ALPHA, { 7, 8 });
	gray.crop(1, 2);
	EXPECT_EQ(bytes_of(gray), (Bytes{ 7, 8, 0, 255 }));
}

TEST_F(ImageTest, FlipExchangesRows) {
	struct Case {
		int width, height;
		Bytes before, after;
	};
	// Rows are exchanged in pairs from the outside in. With three rows the middle one stays, and
	// the exchange has to stop halfway: going on to the last row would put every row back.
	const Case cases[] = {
		{ 1, 3, { 1, 2, 3 }, { 3, 2, 1 } },
		{ 2, 2, { 1, 2, 3, 4 }, { 3, 4, 1, 2 } }, // rows, not columns
		{ 2, 4, { 1, 2, 3, 4, 5, 6, 7, 8 }, { 7, 8, 5, 6, 3, 4, 1, 2 } },
		{ 3, 1, { 1, 2, 3 }, { 1, 2, 3 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.height);
		Image image = image_of(c.width, c.height, Image::FORMAT_GRAYSCALE, c.before);
		image.flip_h();
		EXPECT_EQ(bytes_of(image), c.after);
	}
}

TEST_F(ImageTest, MipmapAveragesBlocksOfFour) {
	// 3 x 3 RGB: the last row and column are dropped.
	Image image = image_of(3, 3, Image::FORMAT_RGB, {
			10, 0, 255, 20, 1, 255, 99, 99, 99, //
			30, 2, 255, 41, 2, 254, 99, 99, 99, //
			99, 99, 99, 99, 99, 99, 99, 99, 99 });
	Image target;
	// The sizes are halved and rounded down, 3 / 2 = 1. The 99s lie outside the block that is read
	// and would change the averages if they got in, and a sum such as 1019 does not fit in a byte.
	image.make_mipmap(target);
	EXPECT_EQ(target.get_width(), 1);
	EXPECT_EQ(target.get_height(), 1);
	EXPECT_EQ(target.get_format(), Image::FORMAT_RGB);
	EXPECT_EQ(bytes_of(target), (Bytes{ 25, 1, 254 })); // 101/4, 5/4, 1019/4 truncated

	// An image may be its own target.
	Image self = image_of(2, 2, Image::FORMAT_GRAYSCALE, { 4, 8, 12, 16 });
	// The source's size and pixels have to be read before the target is overwritten: (4 + 8 + 12 +
	// 16) / 4 = 10.
	self.make_mipmap(self);
	EXPECT_EQ(bytes_of(self), (Bytes{ 10 }));
}

TEST_F(ImageTest, MipmapNeedsTwoRowsAndTwoColumns) {
	struct Case {
		int width, height;
		const char *report;
	};
	// Height is tested before width, so the 1 x 1 image, which fails both, reports the height
	// alone.
	const Case cases[] = {
		{ 4, 1, "Condition ' height<=1 ' failed." },
		{ 1, 1, "Condition ' height<=1 ' failed." },
		{ 1, 4, "Condition ' width<=1 ' failed." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.report);
		Image image = image_of(c.width, c.height, Image::FORMAT_GRAYSCALE, { 1, 2, 3, 4 });
		// The target starts with a different format and bytes of its own, so any change made
		// before the refusal would show.
		Image target = image_of(1, 1, Image::FORMAT_RGB, { 7, 8, 9 });
		ReportRecorder recorder;
		image.make_mipmap(target);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		EXPECT_EQ(target.get_format(), Image::FORMAT_RGB);
		EXPECT_EQ(bytes_of(target), (Bytes{ 7, 8, 9 }));
	}
}

TEST_F(ImageTest, IndexedImagesKeepTheirPalette) {
	// 2 x 1 indexed pixels, then a palette whose entries are all distinct.
	Bytes bytes = { 0, 1 };
	// The remainder keeps each value within a byte, and its period of 251 makes a palette that
	// slipped by a few bytes compare unequal.
	for (int i = 0; i < 768; i++)
		bytes.push_back(i % 251);
	Bytes palette(bytes.begin() + 2, bytes.end());

	Image resized = image_of(2, 1, Image::FORMAT_INDEXED, bytes);
	resized.resize(3, 1);
	Bytes got = bytes_of(resized);
	// The palette sits right behind the pixels, so it moves from byte 2 to byte 3 as the image
	// grows. The size must stop the test if it is wrong, because the line below steps 3 bytes into
	// the data.
	ASSERT_EQ(got.size(), 3u + 768u);
	EXPECT_EQ(Bytes(got.begin() + 3, got.end()), palette);

	Image cropped = image_of(2, 1, Image::FORMAT_INDEXED, bytes);
	cropped.crop(1, 1);
	got = bytes_of(cropped);
	// Cropping to one pixel moves the palette the other way, from byte 2 to byte 1.
	ASSERT_EQ(got.size(), 1u + 768u);
	EXPECT_EQ(Bytes(got.begin() + 1, got.end()), palette);
}

// A 2 x 2 RGB image whose bytes hold only its first row: every pixel of the
// second row lies past the block.
TEST_F(ImageTest, ShortDataIsNeverReadOrWrittenPastItsEnd) {
	const Bytes first_row = { 1, 2, 3, 4, 5, 6 };
	const std::string beyond_read = "Condition ' pixel_end>data_size ' failed. returned: Color(0,0,0,255)";
	const std::string beyond_write = "Condition ' pixel_end>data_size ' failed.";
	// The size calls for 12 bytes and 6 are there. Pixel (1, 0) ends at byte 6 and just fits;
	// pixel (0, 1) would end at byte 9 and is refused.
	Image image = image_of(2, 2, Image::FORMAT_RGB, first_row);
	{
		ReportRecorder recorder;
		EXPECT_COLOR(image.get_pixel(1, 0), 4, 5, 6, 255);
		EXPECT_COLOR(image.get_pixel(0, 1), 0, 0, 0, 255);
		image.put_pixel(1, 1, Color(9, 9, 9));
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ beyond_read, beyond_write }));
		EXPECT_EQ(bytes_of(image), first_row);
	}

	// The whole-image operations go through the same accessors: the missing
	// pixels read as opaque black and writes to them are dropped.
	ReportRecorder recorder;
	Image flipped = image;
	flipped.flip_h();
	// The top row received the black read from the missing one, and its old pixels went to a row
	// that has no bytes, so nothing of them is left.
	EXPECT_EQ(bytes_of(flipped), (Bytes{ 0, 0, 0, 0, 0, 0 }));

	Image resized = image;
	resized.resize(4, 4, Image::INTERPOLATE_NEAREST);
	Bytes got = bytes_of(resized);
	// Target row 0 repeats each pixel of the row that exists. Byte 24 begins target row 2, which
	// comes from the missing source row and so is black. The new image has all its bytes, so these
	// writes are kept.
	EXPECT_EQ(Bytes(got.begin(), got.begin() + 12), (Bytes{ 1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6 }));
	EXPECT_EQ(Bytes(got.begin() + 24, got.begin() + 27), (Bytes{ 0, 0, 0 }));

	Image cropped = image;
	cropped.crop(2, 3);
	// The second row is black because it could not be read, the third because it lies below the
	// old image.
	EXPECT_EQ(bytes_of(cropped), (Bytes{ 1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));

	Image mip;
	image.make_mipmap(mip);
	// The two missing pixels count as 0 but the sum is still divided by four: 5 / 4 = 1, 7 / 4 =
	// 1, 9 / 4 = 2.
	EXPECT_EQ(bytes_of(mip), (Bytes{ (1 + 4) / 4, (2 + 5) / 4, (3 + 6) / 4 }));

	// Each operation reports once for every pixel it misses, so the presence of each message is
	// checked, not the full list.
	EXPECT_TRUE(recorder.has(beyond_read));
	EXPECT_TRUE(recorder.has(beyond_write));
	EXPECT_EQ(bytes_of(image), first_row); // the source itself never changed
}

TEST_F(ImageTest, ConvertBetweenColourFormats) {
	struct Case {
		Image::Format from;
		Bytes before;
		Image::Format to;
		Bytes after;
	};
	// Colour becomes grey by the same average as in put_pixel, (30 + 60 + 90) / 3 = 60, and grey
	// spreads to three equal components. Alpha is kept where both formats have it, filled with 255
	// where only the target does, and dropped where the target has none. Converting to the same
	// format changes nothing.
	const Case cases[] = {
		{ Image::FORMAT_RGB, { 30, 60, 90 }, Image::FORMAT_GRAYSCALE, { 60 } },
		{ Image::FORMAT_GRAYSCALE, { 60 }, Image::FORMAT_RGBA, { 60, 60, 60, 255 } },
		{ Image::FORMAT_RGBA, { 1, 2, 3, 4 }, Image::FORMAT_GRAYSCALE_ALPHA, { 2, 4 } },
		{ Image::FORMAT_GRAYSCALE_ALPHA, { 7, 8 }, Image::FORMAT_RGB, { 7, 7, 7 } },
		{ Image::FORMAT_RGB, { 30, 60, 90 }, Image::FORMAT_RGB, { 30, 60, 90 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
		// The same pixel twice, in a 1 x 2 image.
		Bytes before = c.before;
		before.insert(before.end(), c.before.begin(), c.before.end());
		Bytes after = c.after;
		after.insert(after.end(), c.after.begin(), c.after.end());
		Image image = image_of(1, 2, c.from, before);
		ReportRecorder recorder;
		image.convert(c.to);
		EXPECT_TRUE(recorder.messages().empty());
		EXPECT_EQ(image.get_format(), c.to);
		EXPECT_EQ(image.get_width(), 1);
		EXPECT_EQ(image.get_height(), 2);
		EXPECT_EQ(bytes_of(image), after);
	}
}

TEST_F(ImageTest, ConvertRefusesIndexedFormats) {
	struct Case {
		Image::Format from, to;
		const char *report;
	};
	// The image's own format is tested before the requested one: in the last row both are indexed
	// and the message names format. That row also shows that converting to the same format is no
	// exception for indexed images.
	const Case cases[] = {
		{ Image::FORMAT_RGB, Image::FORMAT_INDEXED, "Condition ' !is_color_format(p_format) ' failed." },
		{ Image::FORMAT_RGB, Image::FORMAT_INDEXED_ALPHA, "Condition ' !is_color_format(p_format) ' failed." },
		{ Image::FORMAT_RGB, Image::Format(9), "Condition ' !is_color_format(p_format) ' failed." },
		{ Image::FORMAT_INDEXED, Image::FORMAT_RGB, "Condition ' !is_color_format(format) ' failed." },
		{ Image::FORMAT_INDEXED_ALPHA, Image::FORMAT_INDEXED_ALPHA, "Condition ' !is_color_format(format) ' failed." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.report);
		Image image = image_of(1, 1, c.from, { 30, 60, 90 });
		ReportRecorder recorder;
		image.convert(c.to);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		EXPECT_EQ(image.get_format(), c.from);
		EXPECT_EQ(bytes_of(image), (Bytes{ 30, 60, 90 }));
	}
}

TEST_F(ImageTest, NormalMapOfTheGreyHeights) {
	struct Case {
		const char *name;
		int width, height;
		Image::Format format;
		Bytes heights;
		Bytes normals;
	};
	// A direction from -1 to 1 is stored as (n / 2 + 0.5) * 255, rounded, so 0 becomes 128 and 1
	// becomes 255. In the middle of the rising row the slope is 0.2: (-0.2, 0, 1) has length 1.02,
	// which gives -0.196 and 0.981, stored as 102 and 253. The outer bytes 115 and 254 are those
	// of a slope of 0.1.
	const Case cases[] = {
		{ "flat", 2, 2, Image::FORMAT_GRAYSCALE, { 77, 77, 77, 77 }, { 128, 128, 255, 128, 128, 255, 128, 128, 255, 128, 128, 255 } },
		// Heights 0, 0.2, 0.4: the edges see a slope of 0.2 per pixel as the middle does.
		{ "rising to the right", 3, 1, Image::FORMAT_GRAYSCALE, { 0, 51, 102 }, { 115, 128, 254, 102, 128, 253, 115, 128, 254 } },
		// Rows grow downwards, so a height rising down the image tilts the normal to -y.
		{ "rising downwards", 1, 3, Image::FORMAT_GRAYSCALE, { 0, 51, 102 }, { 128, 115, 254, 128, 102, 253, 128, 115, 254 } },
		// Colour images are read through their grey (r + g + b) / 3.
		{ "from RGB", 3, 1, Image::FORMAT_RGB, { 0, 0, 0, 0, 51, 102, 102, 102, 102 }, { 115, 128, 254, 102, 128, 253, 115, 128, 254 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The RGB row has the same greys as the plain one, its middle pixel being (0 + 51 + 102) /
		// 3 = 51, so the same normals are expected.
		Image image = image_of(c.width, c.height, c.format, c.heights);
		image.make_normal_map();
		// The result is RGB whatever the source was, so a grey image ends up with three times as
		// many bytes.
		EXPECT_EQ(image.get_format(), Image::FORMAT_RGB);
		EXPECT_EQ(image.get_width(), c.width);
		EXPECT_EQ(image.get_height(), c.height);
		EXPECT_EQ(bytes_of(image), c.normals);
	}

	Image empty;
	ReportRecorder recorder;
	empty.make_normal_map();
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' empty() ' failed." });
	EXPECT_TRUE(empty.empty());
	// The refusal comes before the change of format, so the empty image does not turn into RGB.
	EXPECT_EQ(empty.get_format(), Image::FORMAT_GRAYSCALE);
}

} // namespace
