// PainterRenderer over the OpenGL renderer: what a frame drawn through the
// painter puts on screen, read back from the back buffer after frame_end.
// The GUI's frame: one unit per pixel with y downward, an identity camera
// and the renderer's GUI material.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_bindings/font_atlas.h"
#include "gui_bindings/painter_renderer.h"
#include "tests/drivers/opengl/renderer_fixture.h"

namespace {

const int WIDTH = 640, HEIGHT = 480;
const Pixel black{ 0, 0, 0 };

class PainterRendererGLTest : public RendererGLTest {
protected:
	PainterRenderer *painter = nullptr;

	void SetUp() override {
		RendererGLTest::SetUp();
		if (!renderer)
			return;
		painter = pool_new(PainterRenderer);
		painter->set_screen_size(GUI::Size(WIDTH, HEIGHT));
		painter->set_local_rect(GUI::Rect(0, 0, WIDTH, HEIGHT));
	}
	void TearDown() override {
		if (painter)
			pool_delete(painter);
		RendererGLTest::TearDown();
	}

	// Opens a frame on a black screen for the GUI to draw in.
	void begin_gui_frame() {
		begin_frame(Color(0, 0, 0, 255));
		Matrix4 projection;
		projection.set_col(0, 2.0f / WIDTH, 0, 0, 0);
		projection.set_col(1, 0, -2.0f / HEIGHT, 0, 0);
		projection.set_col(2, 0, 0, 1, 0);
		projection.set_col(3, -1, 1, 0, 1);
		renderer->render_set_matrix(Renderer::MATRIX_PROJECTION, projection);
		renderer->render_primitive_set_material(renderer->get_gui_material());
	}

	// Replays the frame and reads the whole screen, GUI rows top down.
	std::vector<Pixel> end_frame() {
		renderer->frame_end();
		glFinish();
		std::vector<unsigned char> rgb(WIDTH * HEIGHT * 3);
		glReadBuffer(GL_BACK);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
		std::vector<Pixel> screen(WIDTH * HEIGHT);
		for (int y = 0; y < HEIGHT; y++) {
			for (int x = 0; x < WIDTH; x++) {
				const unsigned char *p = &rgb[((HEIGHT - 1 - y) * WIDTH + x) * 3];
				screen[y * WIDTH + x] = Pixel{ p[0], p[1], p[2] };
			}
		}
		return screen;
	}

	// The pixels of the screen that differ from p_want(x, y), as text, at
	// most a few of them.
	template <class Want>
	static std::string mismatches(const std::vector<Pixel> &p_screen, Want p_want) {
		std::string text;
		int count = 0;
		for (int y = 0; y < HEIGHT; y++) {
			for (int x = 0; x < WIDTH; x++) {
				Pixel want = p_want(x, y);
				const Pixel &got = p_screen[y * WIDTH + x];
				if (got == want)
					continue;
				if (count++ < 5)
					text += "(" + std::to_string(x) + "," + std::to_string(y) + ") is (" + std::to_string(got.r) + "," + std::to_string(got.g) + "," + std::to_string(got.b) + "); ";
			}
		}
		return count ? std::to_string(count) + " pixels differ: " + text : std::string();
	}
};

bool inside(int p_x, int p_y, int p_left, int p_top, int p_width, int p_height) {
	return p_x >= p_left && p_x < p_left + p_width && p_y >= p_top && p_y < p_top + p_height;
}

} // namespace

TEST_F(PainterRendererGLTest, AFilledRectangleColoursExactlyItsPixels) {
	const Pixel red{ 255, 0, 0 };
	begin_gui_frame();
	painter->draw_fill_rect(GUI::Point(10, 20), GUI::Point(30, 40), GUI::Color(255, 0, 0));
	std::vector<Pixel> screen = end_frame();
	EXPECT_EQ(mismatches(screen, [&](int x, int y) { return inside(x, y, 10, 20, 30, 40) ? red : black; }), "");

	painter->set_clip_rect(true, GUI::Rect(15, 25, 5, 5));
	begin_gui_frame();
	painter->draw_fill_rect(GUI::Point(10, 20), GUI::Point(30, 40), GUI::Color(255, 0, 0));
	screen = end_frame();
	EXPECT_EQ(mismatches(screen, [&](int x, int y) { return inside(x, y, 15, 25, 5, 5) ? red : black; }), "");
}

// Three pixels of three colours stay three pixels: the picture is padded
// into its texture, never stretched (stretching would blend them).
TEST_F(PainterRendererGLTest, AnImageIsDrawnPixelForPixel) {
	Image image(3, 1, Image::FORMAT_RGB);
	image.put_pixel(0, 0, Color(255, 0, 0));
	image.put_pixel(1, 0, Color(0, 255, 0));
	image.put_pixel(2, 0, Color(0, 0, 255));
	GUI::BitmapID bitmap = painter->create_bitmap_from_image(image, "");
	ASSERT_GE(bitmap, 0);
	begin_gui_frame();
	painter->draw_bitmap(bitmap, GUI::Point(50, 50), GUI::Color(255, 255, 255));
	std::vector<Pixel> screen = end_frame();
	const Pixel want[3] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
	EXPECT_EQ(mismatches(screen, [&](int x, int y) { return y == 50 && x >= 50 && x < 53 ? want[x - 50] : black; }), "");
}

TEST_F(PainterRendererGLTest, ALetterShowsTheGlyphOfTheAtlas) {
	const FontAtlasGlyph *a = nullptr;
	for (const FontAtlasGlyph &g : font_atlas_glyphs) {
		if (g.code == 'A')
			a = &g;
	}
	ASSERT_NE(a, nullptr);
	const int left = 100, baseline = 200;
	const int top = baseline - FONT_ATLAS_ASCENT + a->valign;
	begin_gui_frame();
	painter->draw_text(0, GUI::Point(left, baseline), "A", GUI::Color(255, 255, 255));
	std::vector<Pixel> screen = end_frame();
	const Pixel white{ 255, 255, 255 };
	EXPECT_EQ(mismatches(screen, [&](int x, int y) {
		if (!inside(x, y, left, top, a->width, a->height))
			return black;
		return (a->rows[y - top] & (0x80 >> (x - left))) ? white : black;
	}),
			"");
}
