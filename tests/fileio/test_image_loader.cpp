/*
 * Checks the image loader registry and the PNG loader behind it. Fake loaders with fixed answers
 * show whom the registry asks, when it stops and who owns the file access; PNG files built in
 * memory, whole or damaged, are then written to the test directory and loaded to compare pixels,
 * errors and reports. The registry is static and holds the loaders by address, so it is reset
 * after each test, and also between cases that register loaders anew. Many tests compare
 * memory_in_use() before and after a load to show that it leaves nothing behind, on failure as
 * well as on success.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "fileio/image_loader.h"
#include "drivers/posix/file_access_posix.h"
#include "fileio/image_loader_png.h"
#include "fileio/png_reader.h"
#include "tests/fileio/fileio_test_support.h"
#include "tests/fileio/png_fixtures.h"
#include "tests/support/report_recorder.h"
#include "types/image/image.h"

namespace {

// Answers with a fixed result and notes what it was given.
class FakeImageLoader : public ImageFormatLoader {
public:
	Error answer;
	// Belongs to the test and is shared by all its fakes, so the tags in it give the order of
	// calls across loaders.
	std::vector<int> *calls;
	int tag;
	// The file access of the latest call; null if none was passed or the loader was not asked.
	FileAccess *given = nullptr;

	Error load_image(String p_path, Image *p_image, FileAccess *p_file) override {
		calls->push_back(tag);
		given = p_file;
		return answer;
	}
	FakeImageLoader(Error p_answer, std::vector<int> *p_calls, int p_tag) :
			answer(p_answer), calls(p_calls), tag(p_tag) {}
};

} // namespace

// Holds the PNG loader as a member, so it outlives the registry entries that point to it: TearDown
// empties the registry before the member is destroyed.
class ImageLoaderTest : public FileioTest {
protected:
	ImageLoader_PNG png_loader;

	void TearDown() override {
		ImageLoader::reset_for_tests();
		FileioTest::TearDown();
	}
	// Writes p_bytes as a file and loads it through the registry with the
	// PNG loader alone.
	Error load(const std::string &p_bytes, Image *p_image) {
		// Makes repeated calls within one test possible: without the reset, each would add the
		// same loader again and in time fill the registry's eight places.
		ImageLoader::reset_for_tests();
		ImageLoader::add_image_format_loader(&png_loader);
		dir.write_file("test.png", p_bytes);
		return ImageLoader::load_image(path("test.png"), p_image);
	}
};

// ERR_FILE_UNRECOGNIZED is the one answer that passes the file on to the next loader. Any other,
// success or error, ends the search and is returned as it is, so in the second case the third
// loader is not asked although it would succeed. With no loaders at all the result is
// ERR_FILE_UNRECOGNIZED too, and the registry reports none of these.
TEST_F(ImageLoaderTest, AsksInOrderUntilOneKnowsTheFile) {
	struct Case {
		std::vector<Error> answers;
		Error want;
		std::vector<int> asked;
	};
	const Case cases[] = {
		{ { ERR_FILE_UNRECOGNIZED, OK, OK }, OK, { 0, 1 } },
		{ { ERR_FILE_UNRECOGNIZED, ERR_FILE_CORRUPT, OK }, ERR_FILE_CORRUPT, { 0, 1 } },
		{ { ERR_UNAVAILABLE, OK }, ERR_UNAVAILABLE, { 0 } },
		{ { ERR_FILE_UNRECOGNIZED, ERR_FILE_UNRECOGNIZED }, ERR_FILE_UNRECOGNIZED, { 0, 1 } },
		{ {}, ERR_FILE_UNRECOGNIZED, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.want);
		ImageLoader::reset_for_tests();
		std::vector<int> asked;
		std::vector<FakeImageLoader> loaders;
		// The registry gets the address of each element as it is added; without the reserve, a
		// growing vector would move the elements and leave those addresses dangling.
		loaders.reserve(c.answers.size());
		for (size_t i = 0; i < c.answers.size(); i++) {
			loaders.emplace_back(c.answers[i], &asked, int(i));
			ImageLoader::add_image_format_loader(&loaders.back());
		}
		ReportRecorder recorder;
		Image image;
		EXPECT_EQ(ImageLoader::load_image(path("any.img"), &image), c.want);
		EXPECT_EQ(asked, c.asked);
		EXPECT_EQ(recorder.count(), 0u);
	}
	// The last case left the registry empty, so nothing can open the file and the result is null.
	EXPECT_EQ(ImageLoader::open_image(path("any.img")), nullptr);
}

TEST_F(ImageLoaderTest, NinthLoaderIsRefused) {
	std::vector<int> asked;
	std::vector<FakeImageLoader> loaders;
	// Reserved for the same reason as above, though here the addresses are taken after the vector
	// is full.
	loaders.reserve(9);
	for (int i = 0; i < 9; i++)
		loaders.emplace_back(ERR_FILE_UNRECOGNIZED, &asked, i);
	for (int i = 0; i < 8; i++)
		ImageLoader::add_image_format_loader(&loaders[i]);
	ReportRecorder recorder;
	ImageLoader::add_image_format_loader(&loaders[8]);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' loader_count >=MAX_LOADERS ' failed." });
	Image image;
	ImageLoader::load_image(path("any.img"), &image);
	// The ninth loader is missing from the list: the refused one was not added, and the eight
	// before it stay in order.
	EXPECT_EQ(asked, (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7 }));
}

TEST_F(ImageLoaderTest, FileAccessIsMadeAndFreedOnlyWhenNoneIsGiven) {
	std::vector<int> asked;
	FakeImageLoader loader(ERR_FILE_UNRECOGNIZED, &asked, 0);
	ImageLoader::add_image_format_loader(&loader);
	Image image;

	// The registry makes a file access when none is given. The count being back at this value
	// after the load shows that it freed it again.
	long before = memory_in_use();
	ImageLoader::load_image(path("any.img"), &image);
	EXPECT_NE(loader.given, nullptr);
	EXPECT_EQ(memory_in_use(), before);

	FileAccess *mine = FileAccess::create();
	ImageLoader::load_image(path("any.img"), &image, mine);
	EXPECT_EQ(loader.given, mine);
	pool_delete(mine); // still ours: the registry did not free it

	// Without a driver the hook reports and the loaders get no file access;
	// the PNG loader refuses that instead of dereferencing it.
	FileAccess::create_func = nullptr;
	// The fake still comes first and answers ERR_FILE_UNRECOGNIZED, so both loaders are asked with
	// a null file access, and the PNG loader's refusal becomes the result.
	ImageLoader::add_image_format_loader(&png_loader);
	ReportRecorder recorder;
	EXPECT_EQ(ImageLoader::load_image(path("any.img"), &image), ERR_INVALID_PARAMETER);
	EXPECT_EQ(loader.given, nullptr);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !create_func ' failed. returned: 0", "Condition ' !p_file ' failed. returned: ERR_INVALID_PARAMETER" }));
}

// Each 8-bit PNG colour type must map to its image format with the bytes unchanged. A palette
// image yields one index byte per pixel. Interlaced files must give the same row order as plain
// ones, which takes all the Adam7 passes put together.
TEST_F(ImageLoaderTest, PngFormatsGiveTheirPixels) {
	struct Case {
		const char *name;
		int color_type;
		int channels;
		Image::Format format;
		bool interlaced;
	};
	const Case cases[] = {
		{ "grey", PNG_COLOR_TYPE_GRAY, 1, Image::FORMAT_GRAYSCALE, false },
		{ "grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 2, Image::FORMAT_GRAYSCALE_ALPHA, false },
		{ "RGB", PNG_COLOR_TYPE_RGB, 3, Image::FORMAT_RGB, false },
		{ "RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 4, Image::FORMAT_RGBA, false },
		{ "palette: the indices, no palette", PNG_COLOR_TYPE_PALETTE, 1, Image::FORMAT_INDEXED, false },
		{ "Adam7 RGB", PNG_COLOR_TYPE_RGB, 3, Image::FORMAT_RGB, true },
		{ "Adam7 palette", PNG_COLOR_TYPE_PALETTE, 1, Image::FORMAT_INDEXED, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// 11 x 9 leaves every Adam7 pass partly filled.
		const int width = 11, height = 9;
		// One byte per channel and no padding between rows: 11 x 9 RGB makes 297 bytes. The
		// comparison below covers the whole buffer, so a stray row or filter byte would show.
		std::vector<unsigned char> pixels = counting_bytes(size_t(width * height * c.channels));
		Image image;
		ReportRecorder recorder;
		ASSERT_EQ(load(make_png({ width, height, c.color_type, 8, c.interlaced, pixels }), &image), OK);
		EXPECT_EQ(recorder.count(), 0u);
		EXPECT_EQ(image.get_width(), width);
		EXPECT_EQ(image.get_height(), height);
		EXPECT_EQ(image.get_format(), c.format);
		EXPECT_EQ(to_vector(image.get_data()), pixels);
	}
}

TEST_F(ImageLoaderTest, PngDepthsOtherThanEightAreUnavailable) {
	struct Case {
		int color_type;
		int depth;
		// Bits rounded up to whole bytes: 16-bit RGB takes 4 x 3 x 2 = 24, while four 1-bit pixels
		// need half a byte and so take 1.
		int row_bytes; // for a 4-pixel row
	};
	const Case cases[] = {
		{ PNG_COLOR_TYPE_GRAY, 16, 8 },
		{ PNG_COLOR_TYPE_RGB, 16, 24 },
		{ PNG_COLOR_TYPE_GRAY, 1, 1 },
		{ PNG_COLOR_TYPE_GRAY, 2, 1 },
		{ PNG_COLOR_TYPE_GRAY, 4, 2 },
		{ PNG_COLOR_TYPE_PALETTE, 4, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.depth);
		std::string file = make_png({ 4, 3, c.color_type, c.depth, false, std::vector<unsigned char>(size_t(c.row_bytes * 3), 0x11) });
		dir.write_file("deep.png", file);
		// The PNG loader knows the file, so the one after it is never asked.
		ImageLoader::reset_for_tests();
		std::vector<int> asked;
		FakeImageLoader after(OK, &asked, 1);
		ImageLoader::add_image_format_loader(&png_loader);
		ImageLoader::add_image_format_loader(&after);
		Image image;
		ReportRecorder recorder;
		long before = memory_in_use();
		EXPECT_EQ(ImageLoader::load_image(path("deep.png"), &image), ERR_UNAVAILABLE);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Unavailable Depth" });
		EXPECT_TRUE(asked.empty());
		// The image was empty before the load, and the refusal must come without allocating it.
		EXPECT_TRUE(image.empty());
		EXPECT_EQ(memory_in_use(), before);
	}
}

// Each bad file must give one report, return all memory and leave the target image alone. As the
// PNG loader is registered alone, the GIF case also shows that it answers ERR_FILE_CORRUPT, not
// ERR_FILE_UNRECOGNIZED, for a file of another kind.
TEST_F(ImageLoaderTest, BadPngFilesFailCleanly) {
	const std::string good = make_png({ 16, 16, PNG_COLOR_TYPE_RGB, 8, false, counting_bytes(16 * 16 * 3) });
	// Only 50000 pixels, but one side is above 4096: the limit holds for each side and not for the
	// area.
	const std::string wide = make_png({ 5000, 10, PNG_COLOR_TYPE_GRAY, 8, false, std::vector<unsigned char>(5000 * 10, 7) });
	struct Case {
		const char *name;
		std::string file;
		Error want;
		// Empty where the exact text is not checked; that there is exactly one report is checked
		// in every case.
		std::string report;
	};
	const Case cases[] = {
		{ "wrong IHDR CRC", with_bad_ihdr_crc(good), ERR_FILE_CORRUPT, "PNG file '" + dir / "test.png" + "' is damaged: IHDR: CRC error" },
		{ "cut IDAT", with_cut_idat(good), ERR_FILE_CORRUPT, "PNG file '" + dir / "test.png" + "' is damaged: the data ends before the image does" },
		{ "garbage after the signature", good.substr(0, 8) + std::string(200, '\x9C'), ERR_FILE_CORRUPT, "" },
		{ "not a PNG at all", "GIF89a" + std::string(50, '\0'), ERR_FILE_CORRUPT, "" },
		{ "empty file", "", ERR_FILE_CORRUPT, "" },
		{ "5000 x 10", wide, ERR_INVALID_DATA, "PNG image of 5000 x 10 pixels is larger than 4096 x 4096" },
		{ "100000 x 100000 claimed", with_ihdr_size(good, 100000, 100000), ERR_INVALID_DATA, "PNG image of 100000 x 100000 pixels is larger than 4096 x 4096" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A target with a known size, so that a load which fails halfway and still changes it is
		// noticed.
		Image image(2, 2, Image::FORMAT_GRAYSCALE);
		long before = memory_in_use();
		ReportRecorder recorder;
		EXPECT_EQ(load(c.file, &image), c.want);
		ASSERT_EQ(recorder.count(), 1u);
		if (!c.report.empty()) {
			EXPECT_EQ(recorder.messages()[0], c.report);
		}
		EXPECT_EQ(memory_in_use(), before);
		EXPECT_EQ(image.get_width(), 2); // the target is left as it was
	}
}

namespace {

// The POSIX file access, counting the bytes asked of it beyond the file's
// end.
class CountingFileAccess : public FileAccessPosix {
	// Set while the base class fills a buffer. Should it read through get_8, the bytes past the
	// end that get_buffer has already counted would otherwise be counted twice.
	bool in_buffer = false;

public:
	long asked_past_end = 0;

	Uint8 get_8() override {
		if (!in_buffer && get_pos() >= get_len())
			asked_past_end++;
		return FileAccessPosix::get_8();
	}
	void get_buffer(Uint8 *p_dst, int p_length) override {
		unsigned int left = get_len() - get_pos();
		// Adds just the part beyond the end: a request for 10 bytes with 4 left counts 6.
		if (unsigned(p_length) > left)
			asked_past_end += long(unsigned(p_length) - left);
		in_buffer = true;
		FileAccessPosix::get_buffer(p_dst, p_length);
		in_buffer = false;
	}
};

} // namespace

// A chunk after the header whose length claims 2 GB, in a file of 44 bytes:
// libpng would take a block of that size and then read the claim out to the
// end. Neither happens: the block is refused, and the read that skips the
// chunk fails at once.
TEST_F(ImageLoaderTest, PngChunkClaimingGigabytesCostsNothing) {
	const std::string good = make_png({ 1, 1, PNG_COLOR_TYPE_GRAY, 8, false, { 0 } });
	// A lower-case first letter marks a PNG chunk as one a decoder may skip, so all five can be
	// passed over without making the file invalid by themselves.
	for (const char *type : { "sPLT", "iCCP", "zTXt", "teXt", "abCd" }) {
		SCOPED_TRACE(type);
		// 2147483647 is the largest length PNG allows for a chunk, so the length field itself is
		// valid and only the file's size contradicts it.
		const std::string file = with_claiming_chunk(good, type, 0x7FFFFFFF);
		ASSERT_EQ(file.size(), 44u);
		dir.write_file("claim.png", file);
		CountingFileAccess access;
		Image image(2, 2, Image::FORMAT_GRAYSCALE);
		// Forgets the blocks taken so far, so that largest_block sees those of this load and not
		// of an earlier chunk type.
		pool()->sizes.clear();
		pool()->descriptions.clear();
		ReportRecorder recorder;
		// Calls the loader directly, with the counting file access, to see what is read on its
		// behalf.
		EXPECT_EQ(png_loader.load_image(path("claim.png"), &image, &access), ERR_FILE_CORRUPT);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "PNG file '" + dir / "claim.png" + "' is damaged: the data ends before the image does" });
		EXPECT_EQ(access.asked_past_end, 0);
		// Without this check the upper bound below would also hold if libpng took its memory
		// elsewhere.
		EXPECT_GT(largest_block("libpng"), 0); // libpng's memory comes from the pool ...
		EXPECT_LE(size_t(largest_block("libpng")), size_t(PNGReader::LIBPNG_BLOCK_MAX)); // ... in bounded blocks
		EXPECT_EQ(image.get_width(), 2);
	}
}

// A file that cannot be opened is not "unrecognized": the PNG loader returns the open error
// itself, which ends the search, and it is reported once.
TEST_F(ImageLoaderTest, MissingPngReportsTheOpenError) {
	ImageLoader::add_image_format_loader(&png_loader);
	Image image;
	ReportRecorder recorder;
	EXPECT_EQ(ImageLoader::load_image(path("missing.png"), &image), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' err ' failed. returned: err" });
}
