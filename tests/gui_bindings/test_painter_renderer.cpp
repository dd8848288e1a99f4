// PainterRenderer against the recording renderer: what each drawing call
// sends (vertex order, texture coordinates, clipping), the bitmap table, the
// built-in font and cursor, and the refusals.

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "gui_bindings/font_atlas.h"
#include "tests/fileio/png_fixtures.h"
#include "tests/gui_bindings/support/painter_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

namespace {

// Each test makes drawing or bitmap calls on a painter and reads back what arrived: the renderer's
// call log, the primitives kept as numbers, and the pixels in the recording textures. A bitmap id
// is a slot in the painter's table counted from 0, while textures are numbered from 1 in the order
// they are made, so the first bitmap a test creates is id 2 on texture #3, after the font atlas
// and the arrow. Drawing tests set the local rectangle first, and expected corners are in screen
// coordinates. Clearing the renderer between steps makes index 0 the first call of the step under
// test.
typedef std::vector<std::string> Lines;

const GUI::Color white(255, 255, 255);

// An RGBA image whose pixel (x, y) is (x, y, 7, 200).
Image counting_image(int p_width, int p_height) {
	// Each pixel carries its own position, so a shifted, scaled or transposed copy shows. This
	// holds up to 256 pixels a side, where Uint8 wraps. Alpha 200 also sets these pixels apart
	// from zeroed padding and from opaque ones.
	Image image(p_width, p_height, Image::FORMAT_RGBA);
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++)
			image.put_pixel(x, y, Color(Uint8(x), Uint8(y), 7, 200));
	}
	return image;
}

// Comparing colours as text makes a failed check print its four components as numbers.
std::string text_of(const Color &p_color) {
	return "(" + std::to_string(p_color.r) + "," + std::to_string(p_color.g) + "," + std::to_string(p_color.b) + "," + std::to_string(p_color.a) + ")";
}

// A linear search of the atlas table; null when no glyph has the code. The pointer goes into the
// table itself, so there is nothing to free.
const FontAtlasGlyph *glyph_of(int p_code) {
	for (const FontAtlasGlyph &g : font_atlas_glyphs) {
		if (g.code == p_code)
			return &g;
	}
	return nullptr;
}

} // namespace

TEST_F(PainterRendererTest, ANewPainterHoldsTheFontAtlasTheArrowAndFontZero) {
	// The atlas is texture #1 in slot 0 and the arrow is texture #2 in slot 1. The ids and texture
	// numbers expected in the other tests count on from these two.
	EXPECT_EQ(renderer->textures_made, 2);
	EXPECT_TRUE(painter->is_bitmap_valid(0));
	EXPECT_TRUE(painter->is_bitmap_valid(1));
	EXPECT_FALSE(painter->is_bitmap_valid(2));
	EXPECT_EQ(painter->get_bitmap_size(0), GUI::Point(256, 256));
	EXPECT_EQ(painter->get_bitmap_size(1), GUI::Point(32, 32));

	EXPECT_EQ(painter->get_font_height(0), 16);
	EXPECT_EQ(painter->get_font_ascent(0), 13);
	int glyphs = 0;
	// Walking all codes from 0 to 65535 finds stray widths outside the table as well as missing
	// glyphs. A code without a glyph has width 0, as 127 does below.
	for (int code = 0; code < 65536; code++) {
		if (painter->get_font_char_width(0, String::CharType(code)) > 0)
			glyphs++;
	}
	EXPECT_EQ(glyphs, 190);
	EXPECT_EQ(painter->get_font_char_width(0, 'A'), 8);
	EXPECT_EQ(painter->get_font_char_width(0, 127), 0);

	// The atlas: white everywhere, opaque exactly where a glyph is inked.
	RecordingTexture *atlas = texture_of(0);
	ASSERT_NE(atlas, nullptr);
	EXPECT_EQ(atlas->get_format(), Image::FORMAT_GRAYSCALE_ALPHA);
	EXPECT_EQ(atlas->get_flags(), Texture::FLAGS_DEFAULT);
	// The expected ink is worked out from the glyph table, independently of the painter. In a row
	// the highest bit is the leftmost pixel: column 0 tests 0x80, column 3 tests 0x10, and from
	// column 8 on the mask would be 0.
	std::vector<bool> inked(256 * 256, false);
	for (const FontAtlasGlyph &g : font_atlas_glyphs) {
		for (int row = 0; row < g.height; row++) {
			for (int col = 0; col < g.width; col++)
				inked[(g.y + row) * 256 + g.x + col] = (g.rows[row] & (0x80 >> col)) != 0;
		}
	}
	// Mismatches are counted and checked once, so a broken atlas gives one failure instead of up
	// to 65536.
	int wrong = 0;
	for (int y = 0; y < 256; y++) {
		for (int x = 0; x < 256; x++) {
			Color c = atlas->pixel(x, y);
			// The colour must be white under transparent pixels too, since texture filtering would
			// otherwise blend another shade into glyph edges. Red alone stands for the colour
			// because a grey format reads back as (v, v, v, a).
			if (c.r != 255 || c.a != (inked[y * 256 + x] ? 255 : 0))
				wrong++;
		}
	}
	EXPECT_EQ(wrong, 0);

	// The arrow: black outline, white inside, transparent around it.
	RecordingTexture *arrow = texture_of(1);
	ASSERT_NE(arrow, nullptr);
	EXPECT_EQ(arrow->get_format(), Image::FORMAT_RGBA);
	EXPECT_EQ(arrow->get_flags(), Texture::FLAGS_DEFAULT);
	// The samples take one pixel of each kind: the outline at the tip, the fill, a gap between the
	// strokes, the last row of the shape, the row just below it, and the far corner of the 32 x 32
	// bitmap.
	EXPECT_EQ(text_of(arrow->pixel(0, 0)), "(0,0,0,255)");
	EXPECT_EQ(text_of(arrow->pixel(1, 2)), "(255,255,255,255)");
	EXPECT_EQ(text_of(arrow->pixel(3, 12)), "(0,0,0,0)"); // the blank inside "X.X X..X"
	EXPECT_EQ(text_of(arrow->pixel(8, 18)), "(0,0,0,255)"); // the last row, "       XX"
	EXPECT_EQ(text_of(arrow->pixel(0, 19)), "(0,0,0,0)");
	EXPECT_EQ(text_of(arrow->pixel(31, 31)), "(0,0,0,0)");
}

TEST_F(PainterRendererTest, WithoutAScreenNothingReachesTheRenderer) {
	// The local rectangle set next is not empty, so the 0 x 0 screen is what holds every call
	// back.
	painter->set_screen_size(GUI::Size(0, 0));
	painter->set_local_rect(GUI::Rect(0, 0, 100, 100));
	painter->draw_fill_rect(GUI::Point(0, 0), GUI::Point(10, 10), white);
	painter->draw_rect(GUI::Point(0, 0), GUI::Point(10, 10), white);
	painter->draw_bitmap(1, GUI::Point(0, 0), white);
	painter->draw_tiled_bitmap(1, GUI::Rect(0, 0, 50, 50), white);
	painter->draw_text(0, GUI::Point(0, 13), "Hello", white);
	painter->draw_cursor(GUI::Point(5, 5));
	EXPECT_EQ(renderer->calls, Lines());
}

// Every drawing call is moved by the local rectangle and cut to it, to the
// clip rectangle while one is set, and to the screen.
TEST_F(PainterRendererTest, DrawingIsCutToTheLocalRectTheClipAndTheScreen) {
	struct Case {
		const char *name;
		GUI::Rect local;
		bool clipping;
		GUI::Rect clip;
		GUI::Point pos, size;
		const char *quad; // "" for nothing drawn
	};
	// Take "cut to the local rect": position (-5,15) in a local rectangle at (10,10) is (5,25) on
	// the screen, and a size of 30 reaches (35,55). The local rectangle spans 10 to 30 both ways,
	// which leaves (10,25) to (30,30). Right and bottom edges are exclusive, so a fill that starts
	// at x 20 there draws nothing.
	const Case cases[] = {
		{ "inside", GUI::Rect(0, 0, 100, 100), false, GUI::Rect(), GUI::Point(10, 20), GUI::Point(30, 40), "(10,20) (10,60) (40,60) (40,20)" },
		{ "moved by the local rect", GUI::Rect(5, 7, 100, 100), false, GUI::Rect(), GUI::Point(1, 1), GUI::Point(2, 2), "(6,8) (6,10) (8,10) (8,8)" },
		{ "cut to the local rect", GUI::Rect(10, 10, 20, 20), false, GUI::Rect(), GUI::Point(-5, 15), GUI::Point(30, 30), "(10,25) (10,30) (30,30) (30,25)" },
		{ "cut to the clip", GUI::Rect(0, 0, 100, 100), true, GUI::Rect(15, 25, 5, 5), GUI::Point(10, 20), GUI::Point(30, 40), "(15,25) (15,30) (20,30) (20,25)" },
		{ "a clip that is off is not used", GUI::Rect(0, 0, 100, 100), false, GUI::Rect(15, 25, 5, 5), GUI::Point(10, 20), GUI::Point(2, 2), "(10,20) (10,22) (12,22) (12,20)" },
		{ "cut to the screen", GUI::Rect(600, 470, 100, 100), false, GUI::Rect(), GUI::Point(30, 0), GUI::Point(50, 50), "(630,470) (630,480) (640,480) (640,470)" },
		{ "outside the clip", GUI::Rect(0, 0, 100, 100), true, GUI::Rect(50, 50, 5, 5), GUI::Point(0, 0), GUI::Point(10, 10), "" },
		{ "touching the local rect only", GUI::Rect(10, 10, 10, 10), false, GUI::Rect(), GUI::Point(10, 0), GUI::Point(5, 5), "" },
		{ "left of the screen", GUI::Rect(-100, 0, 100, 100), false, GUI::Rect(), GUI::Point(0, 0), GUI::Point(100, 100), "" },
		{ "no width", GUI::Rect(0, 0, 100, 100), false, GUI::Rect(), GUI::Point(1, 1), GUI::Point(0, 5), "" },
		{ "negative size", GUI::Rect(0, 0, 100, 100), false, GUI::Rect(), GUI::Point(50, 50), GUI::Point(-10, -10), "" },
		{ "far outside, no overflow", GUI::Rect(2147483000, 0, 1000, 100), false, GUI::Rect(), GUI::Point(2147483000, 0), GUI::Point(2147483000, 10), "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		renderer->clear();
		painter->set_local_rect(c.local);
		// Set for each case, also when clipping is off, so that no clip carries over from the case
		// before.
		painter->set_clip_rect(c.clipping, c.clip);
		painter->draw_fill_rect(c.pos, c.size, GUI::Color(1, 2, 3));
		if (!*c.quad) {
			// The whole log is compared, so a fill that is cut away may not leave any other
			// renderer call behind either.
			EXPECT_EQ(renderer->calls, Lines());
			continue;
		}
		ASSERT_EQ(renderer->primitives.size(), 1u);
		EXPECT_EQ(corners(renderer->primitives[0]), c.quad);
	}
}

TEST_F(PainterRendererTest, AFillIsOneUntexturedQuadInItsOwnVertexOrder) {
	painter->set_local_rect(GUI::Rect(0, 0, 640, 480));
	painter->draw_fill_rect(GUI::Point(10, 20), GUI::Point(30, 40), GUI::Color(200, 100, 50));
	// No texture is bound or changed for a fill.
	ASSERT_EQ(renderer->calls.size(), 1u);
	const TextureRecordingRenderer::Primitive &quad = renderer->primitives[0];
	EXPECT_EQ(quad.points, 4);
	// A fill runs top-left, bottom-left, bottom-right, top-right. Bitmaps go the other way round,
	// along the top edge first, so the two kinds of expected corners cannot be swapped.
	EXPECT_EQ(corners(quad), "(10,20) (10,60) (40,60) (40,20)");
	EXPECT_FALSE(quad.normals);
	// With no coordinates sent, a texture left bound by an earlier bitmap has nothing to map onto
	// the fill.
	EXPECT_EQ(uvs(quad), "none");
	ASSERT_EQ(quad.colors.size(), 4u);
	for (const Color &c : quad.colors)
		EXPECT_EQ(text_of(c), "(200,100,50,255)");
	for (const Vector3 &v : quad.vertices)
		EXPECT_EQ(v.z, 0.0f);
}

TEST_F(PainterRendererTest, ABitmapIsOneTexturedQuadWithItsTextureBoundFirst) {
	GUI::BitmapID bitmap = painter->create_bitmap_from_image(counting_image(10, 10), "");
	ASSERT_EQ(bitmap, 2);
	renderer->clear();
	painter->set_local_rect(GUI::Rect(0, 0, 640, 480));
	painter->draw_bitmap(bitmap, GUI::Point(4, 6), GUI::Color(9, 8, 7));
	// The order matters: the quad is drawn with whichever texture is bound when render_primitive
	// runs.
	EXPECT_EQ(renderer->names(), Lines({ "render_primitive_change_texture", "render_primitive" }));
	EXPECT_EQ(renderer->calls[0], "render_primitive_change_texture(#3)");
	const TextureRecordingRenderer::Primitive &quad = renderer->primitives[0];
	EXPECT_EQ(corners(quad), "(4,6) (14,6) (14,16) (4,16)");
	// The texture is 16 x 16: coordinates address the bitmap's pixels in it.
	EXPECT_EQ(uvs(quad), "0,0 0.625,0 0.625,0.625 0,0.625");
	EXPECT_FALSE(quad.normals);
	for (const Color &c : quad.colors)
		EXPECT_EQ(text_of(c), "(9,8,7,255)");

	// Clipping moves the source with the destination.
	renderer->clear();
	painter->set_local_rect(GUI::Rect(0, 0, 100, 100));
	painter->draw_bitmap(bitmap, GUI::Point(-5, -5), white);
	ASSERT_EQ(renderer->primitives.size(), 1u);
	EXPECT_EQ(corners(renderer->primitives[0]), "(0,0) (5,0) (5,5) (0,5)");
	// Five pixels hang over the left and top edges, so the source starts at pixel 5 and ends at
	// 10: 5/16 is 0.3125 and 10/16 is 0.625. Moving only the corners would squeeze the whole
	// picture into the visible part.
	EXPECT_EQ(uvs(renderer->primitives[0]), "0.3125,0.3125 0.625,0.3125 0.625,0.625 0.3125,0.625");

	// A source region, cut by the clip on the right.
	renderer->clear();
	painter->set_local_rect(GUI::Rect(20, 0, 100, 100));
	// The clip is in screen coordinates and is not moved by the local rectangle: it ends at x 23,
	// three pixels into a bitmap drawn at x 20.
	painter->set_clip_rect(true, GUI::Rect(0, 0, 23, 100));
	painter->draw_bitmap(bitmap, GUI::Point(0, 0), GUI::Rect(2, 4, 6, 2), white);
	ASSERT_EQ(renderer->primitives.size(), 1u);
	EXPECT_EQ(corners(renderer->primitives[0]), "(20,0) (23,0) (23,2) (20,2)");
	// Of the six source columns starting at 2, three remain, so u runs from 2/16 to 5/16. Both
	// rows show, so v runs from 4/16 to 6/16.
	EXPECT_EQ(uvs(renderer->primitives[0]), "0.125,0.25 0.3125,0.25 0.3125,0.375 0.125,0.375");
}

// A picture whose sizes are not powers of two sits in the top-left corner of
// a larger texture, copied pixel for pixel, never scaled.
TEST_F(PainterRendererTest, AnImageIsPaddedToPowersOfTwoNotScaled) {
	Image image = counting_image(100, 50);
	GUI::BitmapID bitmap = painter->create_bitmap_from_image(image, "");
	ASSERT_GE(bitmap, 0);
	// The bitmap reports the picture's own size; the larger texture stays hidden from the toolkit.
	EXPECT_EQ(painter->get_bitmap_size(bitmap), GUI::Point(100, 50));
	RecordingTexture *texture = texture_of(bitmap);
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(texture->get_width(), 128);
	EXPECT_EQ(texture->get_height(), 64);
	EXPECT_EQ(texture->get_format(), Image::FORMAT_RGBA);
	// Bitmaps made from an image get no texture flags, unlike the atlas, the arrow and those made
	// by create_bitmap.
	EXPECT_EQ(texture->get_flags(), 0);
	int wrong = 0;
	for (int y = 0; y < 64; y++) {
		for (int x = 0; x < 128; x++) {
			// The recording texture zeroes its pixels when created, so anything else beyond column
			// 99 or row 49 was written there by the painter.
			Color want = x < 100 && y < 50 ? image.get_pixel(x, y) : Color(0, 0, 0, 0);
			if (!(texture->pixel(x, y) == want))
				wrong++;
		}
	}
	EXPECT_EQ(wrong, 0);

	painter->set_local_rect(GUI::Rect(0, 0, 640, 480));
	painter->draw_bitmap(bitmap, GUI::Point(0, 0), white);
	ASSERT_EQ(renderer->primitives.size(), 1u);
	EXPECT_EQ(uvs(renderer->primitives[0]), "0,0 0.78125,0 0.78125,0.78125 0,0.78125"); // 100/128, 50/64

	// Sizes that are powers of two already are kept.
	GUI::BitmapID square = painter->create_bitmap_from_image(counting_image(8, 4), "");
	EXPECT_EQ(texture_of(square)->get_width(), 8);
	EXPECT_EQ(texture_of(square)->get_height(), 4);
	// A grey image is drawn as intensity.
	GUI::BitmapID grey = painter->create_bitmap_from_image(Image(3, 3, Image::FORMAT_GRAYSCALE), "");
	// The picture stays grey and only the flag changes. A grey file read through load_bitmap is
	// instead turned into a white mask with alpha.
	EXPECT_EQ(texture_of(grey)->get_flags(), Texture::FLAG_USE_GRAYSCALE_AS_INTENSITY);
}

TEST_F(PainterRendererTest, ARectangleIsFourOnePixelFills) {
	painter->set_local_rect(GUI::Rect(0, 0, 640, 480));
	painter->draw_rect(GUI::Point(10, 20), GUI::Point(5, 4), white);
	Lines quads;
	for (const auto &p : renderer->primitives)
		quads.push_back(corners(p));
	// The bottom edge lies at 20 + 4 - 1 = 23 and the right edge at 10 + 5 - 1 = 14. Top and
	// bottom take the full width and the sides the full height, so each corner pixel is covered
	// twice.
	EXPECT_EQ(quads, Lines({
							 "(10,20) (10,21) (15,21) (15,20)", // top
							 "(10,23) (10,24) (15,24) (15,23)", // bottom
							 "(10,20) (10,24) (11,24) (11,20)", // left
							 "(14,20) (14,24) (15,24) (15,20)", // right
					 }));

	renderer->clear();
	painter->draw_rect(GUI::Point(3, 3), GUI::Point(1, 1), white);
	quads.clear();
	for (const auto &p : renderer->primitives)
		quads.push_back(corners(p));
	// With a size of 1 the far edges fall on the near ones (3 + 1 - 1 = 3), and the same pixel is
	// filled four times.
	EXPECT_EQ(quads, Lines(4, "(3,3) (3,4) (4,4) (4,3)"));

	renderer->clear();
	// The size has to be tested before it is split into edges: for 0 x 5 the left edge alone would
	// still be one pixel wide and five tall.
	painter->draw_rect(GUI::Point(3, 3), GUI::Point(0, 5), white);
	painter->draw_rect(GUI::Point(3, 3), GUI::Point(5, -1), white);
	EXPECT_EQ(renderer->calls, Lines());
}

TEST_F(PainterRendererTest, TilesAreAnchoredAtTheOriginAndCutToTheRectangle) {
	GUI::BitmapID tile = painter->create_bitmap_from_image(counting_image(8, 8), "");
	renderer->clear();
	painter->set_local_rect(GUI::Rect(0, 0, 640, 480));
	// With its origin at x 3 and tiles 8 wide, the grid has lines at 3, 11, 19 and 27. The
	// rectangle starts at 10, inside the tile at 3, so the first piece shows that tile's column 7
	// alone: u from 7/8 to 1. The last one is cut at 30, after three columns.
	painter->draw_tiled_bitmap(tile, GUI::Rect(10, 0, 20, 8), GUI::Point(3, 0), white);
	Lines quads;
	for (const auto &p : renderer->primitives)
		quads.push_back(corners(p) + " / " + uvs(p));
	EXPECT_EQ(quads, Lines({
							 "(10,0) (11,0) (11,8) (10,8) / 0.875,0 1,0 1,1 0.875,1", // x 3: source x 7, width 1
							 "(11,0) (19,0) (19,8) (11,8) / 0,0 1,0 1,1 0,1",
							 "(19,0) (27,0) (27,8) (19,8) / 0,0 1,0 1,1 0,1",
							 "(27,0) (30,0) (30,8) (27,8) / 0,0 0.375,0 0.375,1 0,1", // width 3
					 }));

	// An origin right of the rectangle anchors the grid one tile back; rows
	// likewise.
	renderer->clear();
	painter->draw_tiled_bitmap(tile, GUI::Rect(0, 0, 4, 10), GUI::Point(2, 5), white);
	quads.clear();
	for (const auto &p : renderer->primitives)
		quads.push_back(corners(p));
	// The grid lines nearest the rectangle are at x -6 and 2 and at y -3 and 5, so the first piece
	// is the lower right part of a tile. Pieces come row by row, left to right within each row.
	EXPECT_EQ(quads, Lines({
							 "(0,0) (2,0) (2,5) (0,5)",
							 "(2,0) (4,0) (4,5) (2,5)",
							 "(0,5) (2,5) (2,10) (0,10)",
							 "(2,5) (4,5) (4,10) (2,10)",
					 }));

	renderer->clear();
	painter->draw_tiled_bitmap(tile, GUI::Rect(0, 0, 0, 10), GUI::Point(), white);
	EXPECT_EQ(renderer->calls, Lines());
}

// Only the tiles that show are visited: a rectangle as large as the int
// range costs what the screen holds.
TEST_F(PainterRendererTest, AHugeTilingDrawsOnlyWhatShows) {
	Image dot(1, 1, Image::FORMAT_RGB);
	GUI::BitmapID tile = painter->create_bitmap_from_image(dot, "");
	painter->set_screen_size(GUI::Size(4, 3));
	// Local columns 0 and 1 lie left of the screen, so the first tile to show is at local x 2.
	painter->set_local_rect(GUI::Rect(-2, 0, 640, 480));
	renderer->clear();
	painter->draw_tiled_bitmap(tile, GUI::Rect(-1000000000, -1000000000, 2000000000, 2000000000), GUI::Point(7, 7), white);
	// A screen of 4 x 3 pixels holds 12 tiles of one pixel. Walking the grid from the rectangle's
	// own corner would instead pass 2000000000 columns in each row.
	ASSERT_EQ(renderer->primitives.size(), 12u);
	EXPECT_EQ(corners(renderer->primitives[0]), "(0,0) (1,0) (1,1) (0,1)");
	// The last quad in the bottom right corner confirms that the twelve cover the screen without
	// repeats.
	EXPECT_EQ(corners(renderer->primitives[11]), "(3,2) (4,2) (4,3) (3,3)");

	// Edges past the int range: nothing wraps onto the screen.
	renderer->clear();
	painter->set_local_rect(GUI::Rect(0, 0, 640, 480));
	// The far edge is 2147483600 + 100, past the largest int, 2147483647. In 32 bits it would wrap
	// to a large negative number.
	painter->draw_rect(GUI::Point(2147483600, 2147483600), GUI::Point(100, 100), white);
	// Here the right edge would wrap to -49 in 32 bits, giving a rectangle whose end lies before
	// its start.
	painter->draw_tiled_bitmap(tile, GUI::Rect(2147483600, 0, 2147483647, 2), GUI::Point(), white);
	EXPECT_EQ(renderer->calls, Lines());
}

TEST_F(PainterRendererTest, TextIsDrawnFromTheAtlasGlyphs) {
	const FontAtlasGlyph *a = glyph_of('A');
	ASSERT_NE(a, nullptr);
	painter->set_local_rect(GUI::Rect(0, 0, 640, 480));
	painter->draw_text(0, GUI::Point(100, 50), "A A", white);
	// The space has no inked rows: it is a glyph of no height, so it only
	// advances.
	ASSERT_EQ(renderer->primitives.size(), 2u);
	// The y given to draw_text is the baseline: the ascent of 13 is taken off to reach the top of
	// the line, and valign moves the glyph down from there. In x the first A and the space advance
	// 8 each, which puts the second A at 116.
	const int top = 50 - 13 + a->valign;
	char want[128];
	snprintf(want, sizeof(want), "(100,%d) (108,%d) (108,%d) (100,%d)", top, top, top + a->height, top + a->height);
	EXPECT_EQ(corners(renderer->primitives[0]), want);
	snprintf(want, sizeof(want), "(116,%d) (124,%d) (124,%d) (116,%d)", top, top, top + a->height, top + a->height);
	EXPECT_EQ(corners(renderer->primitives[1]), want);
	EXPECT_EQ(renderer->calls[0], "render_primitive_change_texture(#1)");
	const std::vector<float> &uv = renderer->primitives[0].uvs;
	EXPECT_EQ(uv[0], a->x / 256.0f);
	EXPECT_EQ(uv[1], a->y / 256.0f);
	// Coordinates come in pairs per vertex, so entries 4 and 5 belong to the third corner, bottom
	// right. The 8 is the width of A.
	EXPECT_EQ(uv[4], (a->x + 8) / 256.0f);
	EXPECT_EQ(uv[5], (a->y + a->height) / 256.0f);
}

TEST_F(PainterRendererTest, LoadingAFileTwiceSharesItsTexture) {
	PngFixture rgb{ 3, 2, PNG_COLOR_TYPE_RGB, 8, false, counting_bytes(18) };
	String file = write_file("a.png", make_png(rgb));
	GUI::BitmapID first = painter->load_bitmap(file);
	GUI::BitmapID second = painter->load_bitmap(file);
	// Each load takes a slot of its own even though the texture is shared, so each id has to be
	// removed separately.
	EXPECT_EQ(first, 2);
	EXPECT_EQ(second, 3);
	EXPECT_EQ(renderer->textures_made, 3); // the atlas, the arrow and the file's
	EXPECT_EQ(painter->get_bitmap_size(second), GUI::Point(3, 2));
	RecordingTexture *texture = texture_of(first);
	EXPECT_EQ(texture_of(second), texture);
	// The width of 3 is padded to 4, while the height of 2 is a power of two already.
	EXPECT_EQ(texture->get_width(), 4);
	EXPECT_EQ(texture->get_height(), 2);

	painter->remove_bitmap(first);
	EXPECT_FALSE(painter->is_bitmap_valid(first));
	EXPECT_EQ(painter->get_bitmap_size(first), GUI::Point(0, 0));
	painter->set_local_rect(GUI::Rect(0, 0, 640, 480));
	painter->draw_bitmap(second, GUI::Point(0, 0), white);
	EXPECT_EQ(renderer->primitives.size(), 1u);
	// Removing the first id must not take the texture from the second, which still draws from it.
	EXPECT_EQ(renderer->bound_texture(), texture);

	// The freed slot is the first one used again.
	EXPECT_EQ(painter->create_bitmap_from_image(counting_image(2, 2), ""), first);
	// Removing the last id on the texture releases it.
	int live = RecordingTexture::live;
	// The renderer keeps a handle to the last bound texture. Without clearing it, that handle
	// would hold the texture alive and the count below would not drop.
	renderer->clear();
	painter->remove_bitmap(second);
	EXPECT_EQ(RecordingTexture::live, live - 1);
}

TEST_F(PainterRendererTest, AGreyFileBecomesAWhiteMask) {
	// The four grey values become the alpha of white pixels, row by row: 50 is the second pixel of
	// the top row and 128 the first of the bottom row. Drawn in a colour, such a mask takes on
	// that colour.
	PngFixture grey{ 2, 2, PNG_COLOR_TYPE_GRAY, 8, false, { 0, 50, 128, 255 } };
	GUI::BitmapID mask = painter->load_bitmap(write_file("mask.png", make_png(grey)));
	ASSERT_GE(mask, 0);
	RecordingTexture *texture = texture_of(mask);
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(texture->get_format(), Image::FORMAT_GRAYSCALE_ALPHA);
	EXPECT_EQ(texture->get_flags(), 0);
	EXPECT_EQ(text_of(texture->pixel(0, 0)), "(255,255,255,0)");
	EXPECT_EQ(text_of(texture->pixel(1, 0)), "(255,255,255,50)");
	EXPECT_EQ(text_of(texture->pixel(0, 1)), "(255,255,255,128)");
	EXPECT_EQ(text_of(texture->pixel(1, 1)), "(255,255,255,255)");
}

TEST_F(PainterRendererTest, AFileThatCannotBeLoadedGivesNoBitmap) {
	String missing = String::from_utf8((dir / "missing.png").c_str());
	String garbage = write_file("garbage.png", "not a picture at all");
	for (const String &file : { missing, garbage }) {
		SCOPED_TRACE(utf8_of(file));
		ReportRecorder recorder;
		EXPECT_EQ(painter->load_bitmap(file), GUI::INVALID_BITMAP_ID);
		// The file layer below may have reported first.
		Lines messages = recorder.messages();
		// Needed before stepping two messages back from the end, which would be undefined on a
		// shorter list.
		ASSERT_GE(messages.size(), 2u);
		EXPECT_EQ(Lines(messages.end() - 2, messages.end()), Lines({ "can't load: " + utf8_of(file), "Condition ' err != OK ' failed. returned: GUI::INVALID_BITMAP_ID" }));
	}
	// A failed load leaves the next slot free, and it fails before a texture is made for it.
	EXPECT_FALSE(painter->is_bitmap_valid(2));
	EXPECT_EQ(renderer->textures_made, 2);
}

TEST_F(PainterRendererTest, BitmapIdsOutsideTheTableAreReportedButMinusOneIsNot) {
	struct Case {
		GUI::BitmapID id;
		bool valid;
		const char *report; // "" for none
	};
	// The table has 4096 slots, so 4095 is the last id in range. A free slot is merely not valid,
	// while an id out of range is also reported, except for -1.
	const Case cases[] = {
		{ -1, false, "" },
		{ 0, true, "" },
		{ 2, false, "" }, // in the table, free
		{ 4095, false, "" },
		{ 4096, false, "Index p_bitmap out of size (MAX_BITMAPS)." },
		{ -2, false, "Index p_bitmap out of size (MAX_BITMAPS)." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.id);
		ReportRecorder recorder;
		EXPECT_EQ(painter->is_bitmap_valid(c.id), c.valid);
		// Checked before get_bitmap_size runs, so only the reports of is_bitmap_valid are
		// compared.
		EXPECT_EQ(recorder.messages(), *c.report ? Lines({ c.report }) : Lines());
		// The one valid id among the cases is 0, hence the size of the atlas.
		EXPECT_EQ(painter->get_bitmap_size(c.id), c.valid ? GUI::Point(256, 256) : GUI::Point(0, 0));
	}
}

// Nothing is drawn from, or written into, a slot that holds no bitmap.
TEST_F(PainterRendererTest, InvalidBitmapsAreReportedAndChangeNothing) {
	GUI::BitmapID freed = painter->create_bitmap_from_image(counting_image(4, 4), "");
	painter->remove_bitmap(freed);
	renderer->clear();
	painter->set_local_rect(GUI::Rect(0, 0, 640, 480));

	ReportRecorder recorder;
	painter->draw_bitmap(freed, GUI::Point(0, 0), white);
	painter->draw_bitmap(freed, GUI::Point(0, 0), GUI::Rect(0, 0, 2, 2), white);
	painter->draw_tiled_bitmap(freed, GUI::Rect(0, 0, 10, 10), white);
	painter->set_bitmap_pixel(freed, GUI::Point(0, 0), white, 255);
	painter->remove_bitmap(freed);
	// One report per call, in call order: the shorter overloads do not report a second time
	// through the longer ones. The messages quote each condition as it is spelt, so the extra
	// spaces in the last one belong to remove_bitmap.
	EXPECT_EQ(recorder.messages(), Lines({
										   "Condition ' !is_bitmap_valid(p_bitmap) ' failed.",
										   "Condition ' !is_bitmap_valid(p_bitmap) ' failed.",
										   "Condition ' !is_bitmap_valid(p_bitmap) ' failed.",
										   "Condition ' !is_bitmap_valid(p_bitmap) ' failed.",
										   "Condition ' !is_bitmap_valid( p_bitmap ) ' failed.",
								   }));
	EXPECT_EQ(renderer->calls, Lines());

	// Turned bitmaps are not drawn at all.
	recorder.clear();
	// Bitmap 1 is the arrow and is valid, so it is the direction that gets these calls refused.
	painter->draw_bitmap(1, GUI::Point(0, 0), GUI::Rect(0, 0, 4, 4), GUI::DOWN, white);
	painter->draw_bitmap(1, GUI::Point(0, 0), GUI::DOWN, white);
	EXPECT_EQ(recorder.messages(), Lines({ "Method/Function Failed.", "Method/Function Failed." }));
	EXPECT_EQ(renderer->calls, Lines());
}

TEST_F(PainterRendererTest, APixelIsSetInsideTheBitmapOnly) {
	GUI::BitmapID bitmap = painter->create_bitmap_from_image(counting_image(3, 3), "");
	RecordingTexture *texture = texture_of(bitmap);
	ASSERT_NE(texture, nullptr);
	// Making the bitmap may have pasted its picture already, so later pastes are counted from
	// here.
	const int pastes = texture->pastes;

	painter->set_bitmap_pixel(bitmap, GUI::Point(2, 1), GUI::Color(10, 20, 30), 40);
	EXPECT_EQ(text_of(texture->pixel(2, 1)), "(10,20,30,40)");
	// Reading a pixel through the painter gives black whatever was written; the check of the
	// written value goes to the texture itself.
	EXPECT_EQ(painter->get_bitmap_pixel(bitmap, GUI::Point(2, 1)), GUI::Color(0, 0, 0));

	// Outside the bitmap, even where the texture has room (it is 4 x 4),
	// nothing is written.
	ReportRecorder recorder;
	const GUI::Point outside[] = { GUI::Point(3, 0), GUI::Point(0, 3), GUI::Point(-1, 0), GUI::Point(0, -1), GUI::Point(100000, 5) };
	for (const GUI::Point &at : outside)
		painter->set_bitmap_pixel(bitmap, at, white, 255);
	// Only the one write inside the bitmap reached the texture. The bound is the bitmap's 3 x 3
	// and not the texture's 4 x 4, so (3,0) stays padding.
	EXPECT_EQ(texture->pastes, pastes + 1);
	EXPECT_EQ(recorder.count(), 5u);
	EXPECT_EQ(text_of(texture->pixel(3, 0)), "(0,0,0,0)");

	// A bitmap made empty takes pixels in its own format.
	GUI::BitmapID made = painter->create_bitmap(GUI::Point(5, 3), GUI::MODE_PIXMAP, false);
	RecordingTexture *rgb = texture_of(made);
	ASSERT_NE(rgb, nullptr);
	EXPECT_EQ(rgb->get_format(), Image::FORMAT_RGB);
	EXPECT_EQ(rgb->get_width(), 8);
	EXPECT_EQ(rgb->get_height(), 4);
	EXPECT_EQ(rgb->get_flags(), Texture::FLAGS_DEFAULT);
	EXPECT_EQ(painter->get_bitmap_size(made), GUI::Point(5, 3));
	painter->set_bitmap_pixel(made, GUI::Point(4, 2), GUI::Color(1, 2, 3), 0);
	// The alpha of 0 is dropped because the RGB texture has none, and the pixel reads back opaque.
	// A pasted image must have the texture's format, so the painter has to build the pixel in that
	// format.
	EXPECT_EQ(text_of(rgb->pixel(4, 2)), "(1,2,3,255)");
	GUI::BitmapID with_alpha = painter->create_bitmap(GUI::Point(2, 2), GUI::MODE_ALPHA_MASK, true);
	EXPECT_EQ(texture_of(with_alpha)->get_format(), Image::FORMAT_RGBA);
}

TEST_F(PainterRendererTest, ResourceFailuresGiveNoBitmap) {
	ReportRecorder recorder;
	// First no texture can be had at all; further down there is a texture, but its storage is
	// refused. Either way the caller gets the invalid id.
	renderer->refuse_textures = true;
	EXPECT_EQ(painter->create_bitmap_from_image(counting_image(2, 2), ""), GUI::INVALID_BITMAP_ID);
	EXPECT_EQ(painter->create_bitmap(GUI::Point(2, 2), GUI::MODE_PIXMAP, true), GUI::INVALID_BITMAP_ID);
	EXPECT_EQ(recorder.messages(), Lines({
										   "Condition ' !texture ' failed. returned: GUI::INVALID_BITMAP_ID",
										   "Condition ' !texture ' failed. returned: GUI::INVALID_BITMAP_ID",
								   }));

	recorder.clear();
	renderer->refuse_textures = false;
	renderer->refuse_storage = true;
	EXPECT_EQ(painter->create_bitmap_from_image(counting_image(2, 2), ""), GUI::INVALID_BITMAP_ID);
	EXPECT_EQ(painter->create_bitmap(GUI::Point(2, 2), GUI::MODE_PIXMAP, true), GUI::INVALID_BITMAP_ID);
	EXPECT_EQ(recorder.messages(), Lines({
										   "Condition ' err != OK ' failed. returned: GUI::INVALID_BITMAP_ID",
										   "Condition ' err ' failed. returned: GUI::INVALID_BITMAP_ID",
								   }));
	// None of the four failures used up a slot: id 2 is still free.
	EXPECT_FALSE(painter->is_bitmap_valid(2));
}

TEST_F(PainterRendererTest, AFullTableMakesNoMoreBitmaps) {
	PngFixture rgb{ 1, 1, PNG_COLOR_TYPE_RGB, 8, false, { 1, 2, 3 } };
	String file = write_file("one.png", make_png(rgb));
	// Loaded while there is room, so that the second load below finds the file's texture already
	// there and fails for want of a slot only.
	ASSERT_EQ(painter->load_bitmap(file), 2);
	// One texture serves all the remaining slots, which fills the table without making thousands
	// of them.
	IRef<Texture> shared = renderer->create_texture();
	shared->create(1, 1, Image::FORMAT_RGB);
	for (int i = 3; i < PainterRenderer::MAX_BITMAPS; i++)
		ASSERT_EQ(painter->create_bitmap_from_texture(shared, -1, -1, ""), i);

	ReportRecorder recorder;
	const int made = renderer->textures_made;
	EXPECT_EQ(painter->create_bitmap_from_texture(shared, 1, 1, ""), GUI::INVALID_BITMAP_ID);
	EXPECT_EQ(painter->load_bitmap(file), GUI::INVALID_BITMAP_ID);
	EXPECT_EQ(painter->create_bitmap_from_image(counting_image(2, 2), ""), GUI::INVALID_BITMAP_ID);
	EXPECT_EQ(painter->create_bitmap(GUI::Point(2, 2), GUI::MODE_PIXMAP, false), GUI::INVALID_BITMAP_ID);
	// A full table is answered with the invalid id alone and is not reported.
	EXPECT_EQ(recorder.messages(), Lines());
	// The textures made for the refused bitmaps are not kept.
	EXPECT_EQ(renderer->textures_made, made + 2);

	painter->remove_bitmap(100);
	EXPECT_EQ(painter->create_bitmap_from_texture(shared, -1, -1, ""), 100);
	// A width and height of -1 stand for the texture's own size, here 1 x 1.
	EXPECT_EQ(painter->get_bitmap_size(100), GUI::Point(1, 1));
}

TEST_F(PainterRendererTest, TheCursorIsTheSetBitmapOrTheDefaultArrow) {
	GUI::BitmapID hand = painter->create_bitmap_from_image(counting_image(16, 16), "");
	renderer->clear();
	painter->set_local_rect(GUI::Rect(0, 0, 640, 480));
	// Clears the log before drawing, so the first call is the texture binding and the answer names
	// the texture and the place together.
	auto drawn = [&](const GUI::Point &p_at) {
		renderer->clear();
		painter->draw_cursor(p_at);
		if (renderer->primitives.empty())
			return std::string("nothing");
		return renderer->calls[0] + " " + corners(renderer->primitives[0]);
	};

	// The arrow's hot spot is its top-left corner, so its 32 x 32 pixels start exactly at the
	// cursor position.
	EXPECT_EQ(drawn(GUI::Point(50, 60)), "render_primitive_change_texture(#2) (50,60) (82,60) (82,92) (50,92)");
	painter->set_cursor_bitmap(hand, GUI::Point(4, 5));
	// The hot spot is subtracted from the position: 50 - 4 = 46 and 60 - 5 = 55, and the 16 x 16
	// bitmap then ends at (62,71).
	EXPECT_EQ(drawn(GUI::Point(50, 60)), "render_primitive_change_texture(#3) (46,55) (62,55) (62,71) (46,71)");
	ASSERT_FALSE(renderer->primitives.empty());
	for (const Color &c : renderer->primitives[0].colors)
		EXPECT_EQ(text_of(c), "(255,255,255,255)");

	painter->set_cursor_visible(false);
	EXPECT_EQ(drawn(GUI::Point(50, 60)), "nothing");
	painter->set_cursor_visible(true);

	// With no valid cursor bitmap the default one is drawn, at its own hot spot.
	painter->set_cursor_bitmap(GUI::INVALID_BITMAP_ID, GUI::Point());
	painter->set_default_cursor_bitmap(hand, GUI::Point(1, 1));
	// The default bitmap brings its own hot spot (1,1), which gives (49,59); the one passed with
	// the invalid cursor plays no part.
	EXPECT_EQ(drawn(GUI::Point(50, 60)), "render_primitive_change_texture(#3) (49,59) (65,59) (65,75) (49,75)");
	painter->set_default_cursor_bitmap(GUI::INVALID_BITMAP_ID, GUI::Point(7, 7));
	// An invalid default restores the built-in arrow along with its hot spot. The (7,7) passed
	// here is ignored, or the arrow would start at (43,53).
	EXPECT_EQ(drawn(GUI::Point(50, 60)), "render_primitive_change_texture(#2) (50,60) (82,60) (82,92) (50,92)");
}

TEST_F(PainterRendererTest, TheDisplayOperationsAreLeftToTheFrameLoop) {
	painter->set_screen_size(GUI::Size(800, 600));
	// The display size is simply the screen size last set on the painter.
	EXPECT_EQ(painter->get_display_size(), GUI::Point(800, 600));
	painter->set_fullscreen(false, 0);
	// The request for windowed mode changes nothing: the painter goes on answering fullscreen.
	EXPECT_TRUE(painter->is_fullscreen());
	EXPECT_EQ(painter->get_fullscreen_mode_count(), 0);
	EXPECT_EQ(painter->get_fullscreen_mode(0), GUI::Point());
	painter->set_key_repeat(100, 200);
	// The rates asked for are not kept, so both read back as 0.
	EXPECT_EQ(painter->get_key_repeat_rate(), 0);
	EXPECT_EQ(painter->get_key_repeat_delay(), 0);
	painter->draw_line(GUI::Point(0, 0), GUI::Point(10, 10), white, 1, 255);
	painter->update_screen();
	painter->update_screen_rect(GUI::Rect(0, 0, 10, 10));
	painter->set_cursor_pos(GUI::Point(5, 5), true);
	painter->set_window_icon(1);
	painter->set_display_title("a", "b");
	// Lines, screen updates, the cursor position, the icon and the title all pass without a single
	// renderer call.
	EXPECT_EQ(renderer->calls, Lines());
}
