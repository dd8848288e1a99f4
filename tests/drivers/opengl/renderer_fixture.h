// Test support for the OpenGL renderer in the test program's window: a
// Renderer_GL14 made for each test (its types registered with the test's
// registry) and destroyed before the registry ends, frames driven in the
// order the platform's frame loop uses without the buffer swap, and pixels
// read back from the back buffer.
#pragma once

#include <GL/glew.h>

#include <cstdlib>
#include <ostream>
#include <vector>

#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/renderer_gl14.h"
#include "tests/render/support/gl_window.h"

// One pixel read back, as bytes.
struct Pixel {
	int r = 0, g = 0, b = 0;
	bool operator==(const Pixel &p_other) const { return r == p_other.r && g == p_other.g && b == p_other.b; }
	// Every channel within p_tolerance of p_other's.
	bool near(const Pixel &p_other, int p_tolerance) const {
		return abs(r - p_other.r) <= p_tolerance && abs(g - p_other.g) <= p_tolerance && abs(b - p_other.b) <= p_tolerance;
	}
};

inline std::ostream &operator<<(std::ostream &p_out, const Pixel &p_pixel) {
	return p_out << "(" << p_pixel.r << ", " << p_pixel.g << ", " << p_pixel.b << ")";
}

class RendererGLTest : public GLTest {
protected:
	Renderer_GL14 *renderer = nullptr;

	void SetUp() override {
		GLTest::SetUp();
		if (!HasFatalFailure() && !IsSkipped())
			renderer = pool_new(Renderer_GL14);
	}
	void TearDown() override {
		if (renderer)
			pool_delete(renderer);
		renderer = nullptr;
		GLTest::TearDown();
	}

	// The window's pixel at (p_x, p_y) from the bottom left, after the
	// replay has finished.
	static Pixel read_pixel(int p_x, int p_y) {
		unsigned char rgb[3] = {};
		glFinish();
		glReadBuffer(GL_BACK);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glReadPixels(p_x, p_y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
		return Pixel{ rgb[0], rgb[1], rgb[2] };
	}

	// A material that draws the colours it is given: unlit, both sides.
	IRef<Material> flat_material(int p_test_z = Renderer::DEPTH_TEST_LESS) {
		IRef<Material> material = renderer->create_material();
		material->set("flags/shaded", Variant(false));
		material->set("flags/double_sided", Variant(true));
		material->set("flags/test_z", Variant(p_test_z));
		return material;
	}

	// The square of half-side p_half around (0, 0) at depth p_z, as a
	// primitive of one colour.
	void square(float p_half, float p_z, const Color &p_color) {
		const Vector3 vertices[4] = { Vector3(-p_half, -p_half, p_z), Vector3(p_half, -p_half, p_z), Vector3(p_half, p_half, p_z), Vector3(-p_half, p_half, p_z) };
		const Color colors[4] = { p_color, p_color, p_color, p_color };
		renderer->render_primitive(4, vertices, nullptr, nullptr, colors, nullptr);
	}

	// A frame's opening: identity projection and camera, the colour and
	// depth cleared to p_clear.
	void begin_frame(const Color &p_clear) {
		renderer->frame_begin();
		renderer->render_clear(Renderer::CLEAR_COLOR_DEPTH, p_clear, 1.0f);
		renderer->render_set_matrix(Renderer::MATRIX_PROJECTION, Matrix4());
		renderer->render_set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
	}
};
