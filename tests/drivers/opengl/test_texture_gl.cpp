// Textures in a real GL context: storage, formats, parameters and pixels.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drivers/libc/memory_pool_dynamic_malloc.h"
#include "drivers/opengl/texture_gl.h"
#include "tests/drivers/opengl/property_text.h"
#include "tests/drivers/opengl/surface_arrays.h"
#include "tests/render/support/gl_window.h"
#include "tests/support/report_recorder.h"

namespace {

// Checks a Texture_GL against the GL texture behind it: sizes, formats and flags on the object,
// filters and texels on the GL side. Textures start inactive from make; create gives them storage,
// load gives them storage and pixels, paste_area writes into existing storage and copy_area reads
// it back. The helpers texels and parameter ask GL directly, so a texture that only remembers the
// right values does not pass. Refused calls are tested the same way: one error code, the exact
// report, and a texture that is still what it was before.
class TextureGLTest : public GLTest {
protected:
	static IRef<Texture_GL> make() {
		IRef<Texture_GL> texture;
		texture.create();
		return texture;
	}

	// Level 0 of the texture as GL gives it in p_format.
	static std::vector<int> texels(const Texture_GL &p_texture, GLenum p_format, int p_channels) {
		// The buffer is sized for rows without padding, from the width and height the texture
		// itself reports.
		std::vector<unsigned char> bytes(size_t(p_texture.get_width() * p_texture.get_height() * p_channels));
		glBindTexture(GL_TEXTURE_2D, p_texture.get_gl_tex_id());
		// With GL's default of 4, the 9-byte rows of a 3 x 2 RGB texture would be spaced 12 apart,
		// and GL would write 21 bytes into an 18-byte buffer.
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glGetTexImage(GL_TEXTURE_2D, 0, p_format, GL_UNSIGNED_BYTE, bytes.data());
		// Back to GL's default, so the texture's own calls must set what they need.
		glPixelStorei(GL_PACK_ALIGNMENT, 4);
		return std::vector<int>(bytes.begin(), bytes.end());
	}

	static GLint parameter(const Texture_GL &p_texture, GLenum p_name) {
		// Stays -1 if GL rejects the query, which matches none of the values the tests expect.
		GLint value = -1;
		glBindTexture(GL_TEXTURE_2D, p_texture.get_gl_tex_id());
		glGetTexParameteriv(GL_TEXTURE_2D, p_name, &value);
		return value;
	}
};

// An image of p_format holding p_bytes.
Image image_of(int p_width, int p_height, Image::Format p_format, const std::vector<Uint8> &p_bytes) {
	return Image(p_width, p_height, p_format, dvector_of(p_bytes));
}

std::vector<int> bytes_of(const Image &p_image) {
	// Widened to int so that gtest prints numbers when a comparison fails.
	std::vector<int> bytes;
	DVector<Uint8> data = p_image.get_data();
	for (int i = 0; i < data.size(); i++)
		bytes.push_back(data[i]);
	return bytes;
}

// A 3 x 2 RGB image: rows of 9 bytes, which GL's default 4-byte row
// alignment would misread.
const std::vector<Uint8> rgb_3x2 = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18 };

TEST_F(TextureGLTest, ANewTextureIsInactiveAndListsNothing) {
	IRef<Texture_GL> texture = make();
	EXPECT_FALSE(texture->is_active());
	EXPECT_TRUE(listed_properties(*texture.ptr()).empty());
	EXPECT_EQ(texture->get_width(), 0);
	EXPECT_EQ(texture->get_height(), 0);
	EXPECT_EQ(texture->get_storage_mode(), Texture::STORAGE_FILE);
	EXPECT_FALSE(texture->has_alpha());
	EXPECT_EQ(utf8_of(texture->persist_as()), "Texture");

	// Both calls are refused before they look at the area or the image, so valid arguments still
	// give ERR_UNCONFIGURED.
	Image out;
	ReportRecorder recorder;
	EXPECT_EQ(texture->paste_area(0, 0, image_of(3, 2, Image::FORMAT_RGB, rgb_3x2)), ERR_UNCONFIGURED);
	EXPECT_EQ(texture->copy_area(0, 0, 1, 1, out), ERR_UNCONFIGURED);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !active ' failed. returned: ERR_UNCONFIGURED", "Condition ' !active ' failed. returned: ERR_UNCONFIGURED" }));
}

TEST_F(TextureGLTest, AlphaFollowsTheFormatAndTheIntensityFlag) {
	struct Case {
		Image::Format format;
		int flags;
		bool alpha;
		GLint internal_format;
	};
	// The internal formats 1 to 4 are GL's old way of naming a format by its number of components.
	// An intensity texture repeats its one value in the alpha channel, so a grayscale image with
	// that flag has alpha while the same image without it has none.
	const Case cases[] = {
		{ Image::FORMAT_GRAYSCALE, 0, false, 1 },
		{ Image::FORMAT_GRAYSCALE, Texture::FLAG_USE_GRAYSCALE_AS_INTENSITY, true, GL_INTENSITY },
		{ Image::FORMAT_GRAYSCALE_ALPHA, 0, true, 2 },
		{ Image::FORMAT_RGB, 0, false, 3 },
		{ Image::FORMAT_RGBA, 0, true, 4 },
	};
	for (const Case &c : cases) {
		IRef<Texture_GL> texture = make();
		EXPECT_EQ(texture->create(4, 4, c.format, c.flags), OK);
		EXPECT_EQ(texture->has_alpha(), c.alpha) << c.format << " flags " << c.flags;
		EXPECT_EQ(texture->gl_internal_format, c.internal_format) << c.format << " flags " << c.flags;
		EXPECT_EQ(texture->get_format(), c.format);
	}
}

TEST_F(TextureGLTest, CreatingAgainKeepsTheGLName) {
	IRef<Texture_GL> texture = make();
	ASSERT_EQ(texture->create(8, 8, Image::FORMAT_RGB, 0), OK);
	Uint32 name = texture->get_gl_tex_id();
	EXPECT_NE(name, 0u);
	ASSERT_EQ(texture->create(16, 2, Image::FORMAT_RGBA, Texture::FLAGS_DEFAULT), OK);
	// Code that took the name from get_gl_tex_id before the second create still refers to this
	// texture afterwards, now with the new size and format.
	EXPECT_EQ(texture->get_gl_tex_id(), name);
	EXPECT_EQ(texture->get_width(), 16);
	EXPECT_EQ(texture->get_height(), 2);
	EXPECT_EQ(texture->get_flags(), Texture::FLAGS_DEFAULT);
	EXPECT_TRUE(texture->has_alpha());
}

TEST_F(TextureGLTest, FlagsChooseFiltersAndWrapping) {
	struct Case {
		int flags;
		GLint min_filter;
		GLint wrap;
	};
	// Mipmapped minification needs both flags: FLAG_MIPMAPS alone makes the levels but filters
	// linearly, and FLAG_FILTER alone has no levels to use. GL_LINEAR must be set explicitly even
	// for flags 0, because GL's own default minification filter expects mipmaps and would leave a
	// texture without them incomplete.
	const Case cases[] = {
		{ Texture::FLAG_MIPMAPS, GL_LINEAR, GL_CLAMP_TO_EDGE }, // mipmaps made but not used
		{ Texture::FLAG_MIPMAPS | Texture::FLAG_FILTER, GL_LINEAR_MIPMAP_LINEAR, GL_CLAMP_TO_EDGE },
		{ Texture::FLAG_FILTER | Texture::FLAG_REPEAT, GL_LINEAR, GL_REPEAT },
		{ 0, GL_LINEAR, GL_CLAMP_TO_EDGE },
	};
	for (const Case &c : cases) {
		IRef<Texture_GL> texture = make();
		ASSERT_EQ(texture->create(8, 8, Image::FORMAT_RGB, c.flags), OK);
		EXPECT_EQ(parameter(*texture.ptr(), GL_TEXTURE_MIN_FILTER), c.min_filter) << c.flags;
		EXPECT_EQ(parameter(*texture.ptr(), GL_TEXTURE_WRAP_S), c.wrap) << c.flags;
		EXPECT_EQ(parameter(*texture.ptr(), GL_TEXTURE_WRAP_T), c.wrap) << c.flags;
		// Mipmap generation follows FLAG_MIPMAPS alone, whether or not the filter then uses the
		// levels.
		EXPECT_EQ(parameter(*texture.ptr(), GL_GENERATE_MIPMAP), (c.flags & Texture::FLAG_MIPMAPS) ? GL_TRUE : GL_FALSE) << c.flags;
	}
	IRef<Texture_GL> filtered = make();
	filtered->create(8, 8, Image::FORMAT_RGB, Texture::FLAG_FILTER);
	EXPECT_EQ(parameter(*filtered.ptr(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

TEST_F(TextureGLTest, PropertiesAreReadOnly) {
	IRef<Texture_GL> texture = make();
	ASSERT_EQ(texture->create(5, 3, Image::FORMAT_RGBA, 6), OK);
	EXPECT_EQ(utf8_of(texture->get("format").get_string()), "rgba");
	EXPECT_EQ(texture->get("width").get_int(), 5);
	EXPECT_EQ(texture->get("flags").get_int(), 6);

	ReportRecorder recorder;
	// A property set from outside is reported and dropped. Changing the width this way could not
	// be honoured without new GL storage, so the size goes through create.
	texture->set("width", 9);
	EXPECT_EQ(texture->get_width(), 5);
	// An unknown name gives a NIL variant and a report of its own, the second of the two below.
	EXPECT_EQ(texture->get("depth").get_type(), Variant::NIL);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Method/Function Failed.", "Method/Function Failed, returning: Variant()" }));
}

TEST_F(TextureGLTest, TheStorageModeDecidesWhatIsListed) {
	IRef<Texture_GL> texture = make();
	ASSERT_EQ(texture->create(4, 4, Image::FORMAT_RGB, 0), OK);
	// With file storage the list has the file and no format; with built-in storage it has the
	// format and no file. Width and height are in both lists, but their last number changes from 4
	// to 36, while flags keeps 32.
	EXPECT_EQ(listed_properties(*texture.ptr()), (std::vector<std::string>{ "file 4 32", "width 2 4", "height 2 4", "flags 2 32" }));
	texture->set_storage_mode(Texture::STORAGE_BUILT_IN);
	EXPECT_EQ(listed_properties(*texture.ptr()), (std::vector<std::string>{ "width 2 36", "height 2 36", "format 4 36", "flags 2 32" }));

	EXPECT_EQ(hint_text(texture->get_property_hint("width")), "1|0,2048|nil");
	EXPECT_EQ(hint_text(texture->get_property_hint("flags")), "3|Reserved (not in use), Mipmaps, Repeat, Compress, Filters, Intensity, Normalmap|22");
	// The storage mode is built-in by now, so "file" is not listed, yet its hint can still be
	// asked for and comes back empty.
	EXPECT_EQ(hint_text(texture->get_property_hint("file")), "0||nil");

	List<IAPI::MethodInfo> methods;
	texture->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	const IAPI::MethodInfo &import = methods[0];
	EXPECT_EQ(utf8_of(import.name), "import");
	ASSERT_EQ(import.parameters.size(), 2);
	EXPECT_EQ(utf8_of(import.parameters[0].name) + " " + hint_text(import.parameters[0].hint), "path 4|*.png;*.tga|nil");
	// The flag names of import are worded separately from those of the "flags" property above, so
	// a change to the flags has to be made in both texts.
	EXPECT_EQ(utf8_of(import.parameters[1].name) + " " + hint_text(import.parameters[1].hint), "flags 3|Scissor Alpha,Use Mipmaps,Repeat,Compress,Filter,Use as Intensity,Use as Normalmap|22");
}

TEST_F(TextureGLTest, CopyAreaGivesTheWholeTextureByteForByte) {
	IRef<Texture_GL> texture = make();
	ASSERT_EQ(texture->load(image_of(3, 2, Image::FORMAT_RGB, rgb_3x2), 0), OK);
	// The area arguments have no effect on the result: even { -5, 7, 100, 0 }, which lies outside
	// the 3 x 2 texture and has no height, returns OK and the full image.
	const int areas[][4] = { { 0, 0, 3, 2 }, { 1, 1, 1, 1 }, { -5, 7, 100, 0 } };
	for (const auto &area : areas) {
		Image out;
		// copy_area prints a line on each successful call. The output is captured to compare it
		// and to keep it out of the test log.
		testing::internal::CaptureStdout();
		EXPECT_EQ(texture->copy_area(area[0], area[1], area[2], area[3], out), OK);
		fflush(stdout);
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "COPYAREA IS AT WORK! WHEEE\n");
		EXPECT_EQ(out.get_width(), 3);
		EXPECT_EQ(out.get_height(), 2);
		EXPECT_EQ(out.get_format(), Image::FORMAT_RGB);
		// The 18 bytes come back without row padding. With GL's default alignment the second row
		// would begin at byte 12 instead of 9 and this would fail.
		EXPECT_EQ(bytes_of(out), std::vector<int>(rgb_3x2.begin(), rgb_3x2.end()));
	}

	// A texture with alpha comes back as RGB too.
	IRef<Texture_GL> rgba = make();
	ASSERT_EQ(rgba->load(image_of(1, 1, Image::FORMAT_RGBA, { 9, 8, 7, 6 }), 0), OK);
	Image out;
	testing::internal::CaptureStdout();
	EXPECT_EQ(rgba->copy_area(0, 0, 1, 1, out), OK);
	testing::internal::GetCapturedStdout();
	// The read-back holds three bytes per pixel whatever the texture's format, so the alpha value
	// 6 is dropped.
	EXPECT_EQ(bytes_of(out), (std::vector<int>{ 9, 8, 7 }));
}

TEST_F(TextureGLTest, PastedImagesWidenToTheTexturesFormat) {
	struct Case {
		Image::Format texture_format;
		Image image;
		GLenum read_as;
		int channels;
		std::vector<int> texels; // what the texture then holds, read as read_as
	};
	// Grey is repeated into red, green and blue: grey 7 with alpha 100 becomes 7, 7, 7, 100. An
	// image without alpha is opaque in a texture that has it, hence the 255s. The third texture
	// stores no alpha at all; there the 255 is what GL supplies when an RGB texture is read as
	// RGBA.
	const Case cases[] = {
		{ Image::FORMAT_RGBA, image_of(2, 1, Image::FORMAT_RGB, { 10, 20, 30, 40, 50, 60 }), GL_RGBA, 4, { 10, 20, 30, 255, 40, 50, 60, 255 } },
		{ Image::FORMAT_RGBA, image_of(2, 1, Image::FORMAT_GRAYSCALE_ALPHA, { 7, 100, 9, 200 }), GL_RGBA, 4, { 7, 7, 7, 100, 9, 9, 9, 200 } },
		{ Image::FORMAT_RGB, image_of(2, 1, Image::FORMAT_GRAYSCALE, { 5, 6 }), GL_RGBA, 4, { 5, 5, 5, 255, 6, 6, 6, 255 } },
		{ Image::FORMAT_GRAYSCALE_ALPHA, image_of(2, 1, Image::FORMAT_GRAYSCALE, { 5, 6 }), GL_LUMINANCE_ALPHA, 2, { 5, 255, 6, 255 } },
	};
	for (const Case &c : cases) {
		IRef<Texture_GL> texture = make();
		// create only makes the storage. The 2 x 1 paste then covers all of it, so no undefined
		// texels are compared.
		ASSERT_EQ(texture->create(2, 1, c.texture_format, 0), OK);
		ReportRecorder recorder;
		EXPECT_EQ(texture->paste_area(0, 0, c.image), OK) << c.image.get_format() << " into " << c.texture_format;
		EXPECT_EQ(recorder.count(), 0u);
		EXPECT_EQ(texels(*texture.ptr(), c.read_as, c.channels), c.texels) << c.image.get_format() << " into " << c.texture_format;
	}
}

TEST_F(TextureGLTest, RefusedPastesLeaveTheTexelsAsTheyWere) {
	// The reports quote the text of the failed condition, so rewording a check in paste_area
	// changes these strings even if it behaves the same.
	const std::string format_report = "Condition ' p_image.get_format()!=format ' failed. returned: ERR_INVALID_PARAMETER";
	const std::string area_report = "Condition ' p_x<0 || p_y<0 || p_x+p_image.get_width()>width || p_y+p_image.get_height()>height ' failed. returned: ERR_INVALID_PARAMETER";
	DVector<Uint8> short_data;
	// Five bytes, where the 2 x 2 RGB image that uses them needs 12.
	short_data.resize(5);
	struct Case {
		const char *name;
		int x, y;
		Image image;
		std::string report;
	};
	// Formats may widen but not lose a channel, so RGBA and grey-alpha are refused by an RGB
	// texture. The areas are judged against 3 x 2: x 2 plus width 2 is 4, past the right edge. At
	// x 0x7FFFFFFF, adding the width of 1 goes beyond int, and a sum that wrapped to a negative
	// number would look as if it fitted; the paste must still be refused.
	const Case cases[] = {
		{ "RGBA into RGB", 0, 0, image_of(1, 1, Image::FORMAT_RGBA, { 1, 2, 3, 4 }), format_report },
		{ "grey-alpha into RGB", 0, 0, image_of(1, 1, Image::FORMAT_GRAYSCALE_ALPHA, { 1, 2 }), format_report },
		{ "indexed", 0, 0, image_of(1, 1, Image::FORMAT_INDEXED, std::vector<Uint8>(769, 1)), format_report },
		{ "past the right edge", 2, 0, image_of(2, 1, Image::FORMAT_RGB, { 1, 2, 3, 4, 5, 6 }), area_report },
		{ "past the bottom", 0, 1, image_of(1, 2, Image::FORMAT_RGB, { 1, 2, 3, 4, 5, 6 }), area_report },
		{ "left of the texture", -1, 0, image_of(1, 1, Image::FORMAT_RGB, { 1, 2, 3 }), area_report },
		{ "at the int limit", 0x7FFFFFFF, 0, image_of(1, 1, Image::FORMAT_RGB, { 1, 2, 3 }), area_report },
		{ "fewer bytes than pixels", 0, 0, Image(2, 2, Image::FORMAT_RGB, short_data), "image of 2 x 2 pixels holds only 5 bytes" },
	};
	// One texture serves the whole table, and its texels are compared after each refusal, so a
	// paste that wrote something is reported under its own case name.
	IRef<Texture_GL> texture = make();
	ASSERT_EQ(texture->load(image_of(3, 2, Image::FORMAT_RGB, rgb_3x2), 0), OK);
	for (const Case &c : cases) {
		ReportRecorder recorder;
		EXPECT_EQ(texture->paste_area(c.x, c.y, c.image), ERR_INVALID_PARAMETER) << c.name;
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report }) << c.name;
		EXPECT_EQ(texels(*texture.ptr(), GL_RGB, 3), std::vector<int>(rgb_3x2.begin(), rgb_3x2.end())) << c.name;
	}
}

// Its size and format are the image's own, so only its bytes can make the
// paste of a load fail: checked first, they leave the texture as it was.
TEST_F(TextureGLTest, ALoadOfAnImageShortOfBytesChangesNothing) {
	IRef<Texture_GL> texture = make();
	ASSERT_EQ(texture->load(image_of(3, 2, Image::FORMAT_RGB, rgb_3x2), 0), OK);
	DVector<Uint8> short_data;
	// 100 x 100 RGBA pixels need 40000 bytes. The first report below comes from the byte check,
	// the second from load handing the error on.
	short_data.resize(10);
	ReportRecorder recorder;
	EXPECT_EQ(texture->load(Image(100, 100, Image::FORMAT_RGBA, short_data), 0), ERR_INVALID_PARAMETER);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "image of 100 x 100 pixels holds only 10 bytes", "Condition ' err ' failed. returned: err" }));
	EXPECT_EQ(texture->get_width(), 3);
	EXPECT_EQ(texture->get_height(), 2);
	EXPECT_EQ(texture->get_format(), Image::FORMAT_RGB);
	EXPECT_EQ(texels(*texture.ptr(), GL_RGB, 3), std::vector<int>(rgb_3x2.begin(), rgb_3x2.end()));
}

TEST_F(TextureGLTest, RefusedCreatesChangeNothing) {
	IRef<Texture_GL> texture = make();
	ASSERT_EQ(texture->create(4, 2, Image::FORMAT_RGB, 0), OK);
	struct Case {
		const char *name;
		int width, height;
		Image::Format format;
		Error result;
		std::string report;
		bool gl_error;
	};
	// Negative sides are refused by a check of their own, before the comparison with GL's limit.
	// Each side is compared by itself: the product of two sides of 2147483647 would overflow an
	// int and prove nothing.
	const Case cases[] = {
		{ "negative width", -1, 2, Image::FORMAT_RGB, ERR_INVALID_PARAMETER, "Condition ' p_width<0 || p_height<0 ' failed. returned: ERR_INVALID_PARAMETER", false },
		{ "negative height", 2, -8, Image::FORMAT_RGBA, ERR_INVALID_PARAMETER, "Condition ' p_width<0 || p_height<0 ' failed. returned: ERR_INVALID_PARAMETER", false },
		{ "indexed", 2, 2, Image::FORMAT_INDEXED, ERR_INVALID_PARAMETER, "Method/Function Failed.", false },
		{ "indexed with alpha", 2, 2, Image::FORMAT_INDEXED_ALPHA, ERR_INVALID_PARAMETER, "Method/Function Failed.", false },
		{ "no such format", 2, 2, Image::Format(9), ERR_INVALID_PARAMETER, "Method/Function Failed.", false },
		// Refused before GL sees them: some drivers overrun their own stack
		// on a side this large.
		{ "beyond GL's largest texture", 1 << 20, 1, Image::FORMAT_RGBA, ERR_INVALID_PARAMETER, "Condition ' p_width>max_size || p_height>max_size ' failed. returned: ERR_INVALID_PARAMETER", false },
		{ "largest int sides", 2147483647, 2147483647, Image::FORMAT_RGBA, ERR_INVALID_PARAMETER, "Condition ' p_width>max_size || p_height>max_size ' failed. returned: ERR_INVALID_PARAMETER", false },
		{ "tall", 1, 2147483647, Image::FORMAT_RGB, ERR_INVALID_PARAMETER, "Condition ' p_width>max_size || p_height>max_size ' failed. returned: ERR_INVALID_PARAMETER", false },
	};
	for (const Case &c : cases) {
		ReportRecorder recorder;
		EXPECT_EQ(texture->create(c.width, c.height, c.format, Texture::FLAGS_DEFAULT), c.result) << c.name;
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report }) << c.name;
		// A refusal must come before the GL call, so GL has no error to give either.
		EXPECT_EQ(take_gl_errors().empty(), !c.gl_error) << c.name;
		EXPECT_EQ(texture->get_width(), 4) << c.name;
		EXPECT_EQ(texture->get_height(), 2) << c.name;
		EXPECT_EQ(texture->get_format(), Image::FORMAT_RGB) << c.name;
		EXPECT_EQ(texture->get_flags(), 0) << c.name;
		// The GL format and the alpha flag are derived from the image format. They are checked as
		// well because a create that updated them before refusing would leave the texture
		// describing storage it does not have.
		EXPECT_EQ(texture->gl_format, GL_RGB) << c.name;
		EXPECT_FALSE(texture->has_alpha()) << c.name;
	}
	EXPECT_EQ(texels(*texture.ptr(), GL_RGB, 3).size(), 24u) << "GL still holds the 4 x 2 storage";
}

TEST_F(TextureGLTest, SizesPassToGLUnchanged) {
	IRef<Texture_GL> texture = make();
	GLint max_size = 0;
	// The limit belongs to the driver, so the test asks for it instead of assuming a number.
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
	ReportRecorder recorder;
	EXPECT_EQ(texture->create(max_size, 1, Image::FORMAT_GRAYSCALE, 0), OK) << "the driver's own limit is taken";
	EXPECT_EQ(texture->create(1, max_size + 1, Image::FORMAT_GRAYSCALE, 0), ERR_INVALID_PARAMETER) << "one past it is not";
	// Still 1 from the create before: the refused height of max_size + 1 was not stored.
	EXPECT_EQ(texture->get_height(), 1);
	EXPECT_EQ(recorder.count(), 1u);
	EXPECT_EQ(texture->create(3000, 3, Image::FORMAT_GRAYSCALE, 0), OK) << "the 2048 of the hint is advice";
	EXPECT_EQ(texture->get_width(), 3000);
	// Zero is a valid size for create, unlike a negative one. Reading such a texture back is what
	// fails, as the next test shows.
	EXPECT_EQ(texture->create(0, 0, Image::FORMAT_RGB, 0), OK);
	EXPECT_EQ(texture->get_width(), 0);
}

TEST_F(TextureGLTest, CopyAreaRefusesWhatAnImageCannotHold) {
	IRef<Texture_GL> texture = make();
	Image out = image_of(1, 1, Image::FORMAT_GRAYSCALE, { 77 });
	// 5000 is wider than Image::MAX_WIDTH and 0 is below the smallest image side, yet create
	// accepts both. An Image has narrower limits than a GL texture, so copy_area has to check them
	// itself.
	for (int width : { 5000, 0 }) {
		ASSERT_EQ(texture->create(width, 1, Image::FORMAT_RGB, 0), OK);
		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		EXPECT_EQ(texture->copy_area(0, 0, 1, 1, out), ERR_INVALID_PARAMETER) << width;
		testing::internal::GetCapturedStdout();
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' width<1 || height<1 || width>Image::MAX_WIDTH || height>Image::MAX_HEIGHT ' failed. returned: ERR_INVALID_PARAMETER" });
		EXPECT_EQ(bytes_of(out), std::vector<int>{ 77 }) << "the caller's image is left alone";
	}
}

// A dynamic pool that refuses every block above a size: the read-back
// buffer of copy_area cannot be had.
class SmallBlocksPool : public MemoryPoolDynamicMalloc {
public:
	MemoryPoolDynamic_Handle alloc_mem(int p_bytes, const char *p_description) override {
		// Blocks of up to 64 bytes still come from the base class. The 64 x 64 RGB read-back needs
		// 12288 bytes and gets an empty handle, the result of a failed allocation.
		if (p_bytes > 64)
			return MemoryPoolDynamic_Handle();
		return MemoryPoolDynamicMalloc::alloc_mem(p_bytes, p_description);
	}
};

TEST_F(TextureGLTest, CopyAreaWithoutABufferIsOutOfMemory) {
	IRef<Texture_GL> texture = make();
	ASSERT_EQ(texture->create(64, 64, Image::FORMAT_RGB, 0), OK);
	// No dynamic block is alive here, so pool 0 can be swapped for the test.
	SmallBlocksPool small;
	Memory::reset_dynamic_pools_for_tests();
	// Added right after the reset, this becomes the first pool and so the one that copy_area's
	// buffer is asked from.
	Memory::add_dynamic_pool(&small);
	Image out;
	{
		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		EXPECT_EQ(texture->copy_area(0, 0, 64, 64, out), ERR_OUT_OF_MEMORY);
		testing::internal::GetCapturedStdout();
		// The failed allocation may report as well before copy_area does, so only the last message
		// is compared.
		ASSERT_FALSE(recorder.messages().empty());
		// copy_area notices the failure by the size of its buffer, which is not the 12288 bytes it
		// asked for.
		EXPECT_EQ(recorder.messages().back(), "Condition ' imgdata.size() != (width*height*3) ' failed. returned: ERR_OUT_OF_MEMORY");
	}
	EXPECT_TRUE(out.empty());
	// The fixture's own pool goes back in before small leaves scope, since the pool list holds a
	// pointer to it.
	Memory::reset_dynamic_pools_for_tests();
	Memory::add_dynamic_pool(dynamic_pool);
}

} // namespace
