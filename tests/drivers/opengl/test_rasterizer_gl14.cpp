// The replay, seen in the pixels of the test program's window: frames are
// recorded through the renderer's slots, replayed by frame_end and read back
// from the back buffer before any swap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/opengl/surface_gl14.h"
#include "tests/drivers/opengl/renderer_fixture.h"
#include "tests/drivers/opengl/surface_arrays.h"
#include "tests/support/report_recorder.h"

namespace {

typedef RendererGLTest RasterizerGLTest;

const Color BACKGROUND(80, 80, 100, 255);

// A surface of two triangles covering the square of half-side p_half at
// depth p_z, clockwise seen from the camera, with the arrays p_format asks
// for: colours p_argb, normals (0, 1, 0), coordinates 0..1.
IRef<Surface> square_surface(Renderer *p_renderer, int p_format, float p_half, float p_z, int p_argb = 0) {
	IRef<Surface> surface = p_renderer->create_surface();
	surface->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX | p_format, 0, 6);
	const double h = p_half, z = p_z;
	surface->set_array(Surface::ARRAY_VERTEX, real_array({ -h, -h, z, -h, h, z, h, h, z, h, h, z, h, -h, z, -h, -h, z }));
	if (p_format & Surface::FORMAT_ARRAY_COLOR)
		surface->set_array(Surface::ARRAY_COLOR, int_array(std::vector<int>(6, p_argb)));
	if (p_format & Surface::FORMAT_ARRAY_NORMAL)
		surface->set_array(Surface::ARRAY_NORMAL, real_array({ 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0 }));
	return surface;
}

IRef<Mesh> mesh_of(Renderer *p_renderer, const IRef<Surface> &p_surface) {
	IRef<Mesh> mesh = p_renderer->create_mesh();
	mesh->add_surface(p_surface);
	return mesh;
}

TEST_F(RasterizerGLTest, AClearAndARedSquare) {
	begin_frame(BACKGROUND);
	renderer->render_scene_begin();
	renderer->render_primitive_set_material(renderer->get_gui_material());
	square(0.5f, 0, Color(255, 0, 0, 255));
	renderer->render_scene_end();
	renderer->frame_end();
	EXPECT_EQ(read_pixel(320, 240), (Pixel{ 255, 0, 0 }));
	EXPECT_EQ(read_pixel(5, 5), (Pixel{ 80, 80, 100 }));
}

// Two unlit squares, the near one green at z = -5 and the far one blue at
// z = -10, recorded outside a scene in both orders.
TEST_F(RasterizerGLTest, TheDepthTestOfTheMaterialDecidesWhatShows) {
	Matrix4 projection;
	projection.set_projection(90, 4.0f / 3.0f, 1, 100);
	const Pixel near{ 0, 255, 0 }, far{ 0, 0, 255 };
	struct Case {
		int test_z;
		bool near_first;
		Pixel want;
	};
	const Case cases[] = {
		{ Renderer::DEPTH_TEST_LESS, true, near },
		{ Renderer::DEPTH_TEST_LESS, false, near },
		{ Renderer::DEPTH_TEST_NONE, true, far },
		{ Renderer::DEPTH_TEST_NONE, false, near },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.test_z) + (c.near_first ? " near first" : " far first"));
		begin_frame(Color(0, 0, 0, 255));
		renderer->render_set_matrix(Renderer::MATRIX_PROJECTION, projection);
		renderer->render_primitive_set_material(flat_material(c.test_z));
		for (int i = 0; i < 2; i++) {
			if ((i == 0) == c.near_first)
				square(1, -5, Color(0, 255, 0, 255));
			else
				square(3, -10, Color(0, 0, 255, 255));
		}
		renderer->frame_end();
		EXPECT_EQ(read_pixel(320, 240), c.want);
	}
}

// In a scene, half-transparent squares are drawn far to near whatever the
// order they were recorded in: red at z = -10 under green at z = -5.
TEST_F(RasterizerGLTest, TransparentSquaresBlendFarThenNear) {
	Matrix4 projection;
	projection.set_projection(90, 4.0f / 3.0f, 1, 100);
	for (bool near_first : { true, false }) {
		SCOPED_TRACE(near_first);
		begin_frame(Color(0, 0, 0, 255));
		renderer->render_set_matrix(Renderer::MATRIX_PROJECTION, projection);
		renderer->render_scene_begin();
		renderer->render_primitive_set_material(flat_material());
		for (int i = 0; i < 2; i++) {
			if ((i == 0) == near_first)
				square(1, -5, Color(0, 255, 0, 128));
			else
				square(3, -10, Color(255, 0, 0, 128));
		}
		renderer->render_scene_end();
		renderer->frame_end();
		Pixel got = read_pixel(320, 240);
		EXPECT_TRUE(got.near(Pixel{ 64, 128, 0 }, 2)) << got;
	}
}

// Image row 0 is at the bottom of the quad, where the coordinate v is 0.
TEST_F(RasterizerGLTest, ATextureShowsEachTexelInItsQuadrant) {
	IRef<Texture> texture = renderer->create_texture();
	const std::vector<Uint8> texels = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0 };
	ASSERT_EQ(texture->load(Image(2, 2, Image::FORMAT_RGB, dvector_of(texels)), 0), OK);
	begin_frame(BACKGROUND);
	renderer->render_scene_begin();
	renderer->render_primitive_set_material(renderer->get_gui_material());
	renderer->render_primitive_change_texture(texture);
	const Vector3 vertices[4] = { Vector3(-1, -1, 0), Vector3(1, -1, 0), Vector3(1, 1, 0), Vector3(-1, 1, 0) };
	const float uvs[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
	renderer->render_primitive(4, vertices, nullptr, nullptr, nullptr, uvs);
	renderer->render_scene_end();
	renderer->frame_end();
	EXPECT_TRUE(read_pixel(160, 120).near(Pixel{ 255, 0, 0 }, 1)) << read_pixel(160, 120);
	EXPECT_TRUE(read_pixel(480, 120).near(Pixel{ 0, 255, 0 }, 1)) << read_pixel(480, 120);
	EXPECT_TRUE(read_pixel(160, 360).near(Pixel{ 0, 0, 255 }, 1)) << read_pixel(160, 360);
	EXPECT_TRUE(read_pixel(480, 360).near(Pixel{ 255, 255, 0 }, 1)) << read_pixel(480, 360);
}

// Colours are kept as the bytes R, G, B, A, which is what GL reads.
TEST_F(RasterizerGLTest, VertexColoursKeepTheirChannels) {
	IRef<Surface> surface = square_surface(renderer, Surface::FORMAT_ARRAY_COLOR, 0.5f, 0, int(0xFFFF0000u));
	surface->set_material(flat_material(Renderer::DEPTH_TEST_NONE));
	begin_frame(BACKGROUND);
	renderer->render_scene_begin();
	renderer->render_mesh(mesh_of(renderer, surface), IRef<Skeleton>(), IRef<Material>());
	renderer->render_scene_end();
	renderer->frame_end();
	EXPECT_EQ(read_pixel(320, 240), (Pixel{ 255, 0, 0 }));
}

// The square with normals (0, 1, 0), shaded, seen from both sides and drawn
// whatever the depth buffer holds.
IRef<Mesh> shaded_square_mesh(Renderer *p_renderer) {
	IRef<Surface> surface = square_surface(p_renderer, Surface::FORMAT_ARRAY_NORMAL, 0.5f, 0);
	IRef<Material> material = p_renderer->create_material();
	material->set("flags/double_sided", Variant(true));
	material->set("flags/test_z", Variant(0));
	surface->set_material(material);
	return mesh_of(p_renderer, surface);
}

// A shaded square whose normals point up, lit from above by a white
// directional light placed with the identity.
TEST_F(RasterizerGLTest, ADirectionalLightBrightensWhatFacesIt) {
	IRef<Mesh> mesh = shaded_square_mesh(renderer);
	IRef<Light> light = renderer->create_light();
	light->set_diffuse(Color(255, 255, 255, 255));
	light->set_ambient(Color(0, 0, 0, 255));

	Pixel seen[2];
	for (int lit = 0; lit < 2; lit++) {
		begin_frame(Color(0, 0, 0, 255));
		renderer->render_scene_begin();
		renderer->render_set_lights(&light, lit);
		renderer->render_mesh(mesh, IRef<Skeleton>(), IRef<Material>());
		renderer->render_scene_end();
		renderer->frame_end();
		seen[lit] = read_pixel(320, 240);
	}
	EXPECT_GT(seen[1].r, seen[0].r + 50) << seen[0] << " unlit, " << seen[1] << " lit";
	EXPECT_EQ(seen[1].r, seen[1].b);
}

// A scaled mesh is lit as brightly as the same mesh unscaled: its normals are
// made unit length again after the model transform.
TEST_F(RasterizerGLTest, AScaledMeshIsLitLikeTheUnscaledOne) {
	IRef<Mesh> mesh = shaded_square_mesh(renderer);
	IRef<Light> light = renderer->create_light();
	light->set_diffuse(Color(160, 160, 160, 255));
	light->set_ambient(Color(0, 0, 0, 255));

	auto lit_at_scale = [&](float p_scale) {
		Matrix4 world;
		world.load_scale(p_scale, p_scale, p_scale);
		begin_frame(Color(0, 0, 0, 255));
		renderer->render_scene_begin();
		renderer->render_set_matrix(Renderer::MATRIX_WORLD, world);
		renderer->render_set_lights(&light, 1);
		renderer->render_mesh(mesh, IRef<Skeleton>(), IRef<Material>());
		renderer->render_scene_end();
		renderer->frame_end();
		return read_pixel(320, 240);
	};
	const Pixel unscaled = lit_at_scale(1);
	ASSERT_GT(unscaled.r, 100) << unscaled;
	for (float scale : { 0.25f, 0.5f, 3.0f }) {
		SCOPED_TRACE(scale);
		const Pixel scaled = lit_at_scale(scale);
		EXPECT_NEAR(scaled.r, unscaled.r, 2) << scaled << " scaled, " << unscaled << " unscaled";
	}
}

// Every texel of the textures gets the clear colour, alpha 255, also when the
// viewport's rows are not a multiple of 4 bytes.
TEST_F(RasterizerGLTest, TheScreenIsCopiedIntoTexturesOfEveryWidth) {
	IRef<Texture> rgb = renderer->create_texture();
	IRef<Texture> rgba = renderer->create_texture();
	ASSERT_EQ(rgb->create(64, 64, Image::FORMAT_RGB, 0), OK);
	ASSERT_EQ(rgba->create(30, 17, Image::FORMAT_RGBA, 0), OK);
	for (int viewport_width : { 640, 301 }) {
		SCOPED_TRACE(viewport_width);
		glViewport(0, 0, viewport_width, viewport_width == 640 ? 480 : 200);
		rgb->paste_area(0, 0, Image(64, 64, Image::FORMAT_RGB));
		rgba->paste_area(0, 0, Image(30, 17, Image::FORMAT_RGBA));
		renderer->frame_begin();
		renderer->render_clear(Renderer::CLEAR_COLOR, Color(10, 200, 30, 255), 1);
		renderer->render_to_texture(rgb);
		renderer->render_to_texture(rgba);
		// Left by whatever read pixels last: the copy must set its own.
		glPixelStorei(GL_PACK_ALIGNMENT, 4);
		ReportRecorder recorder;
		renderer->frame_end();
		EXPECT_EQ(recorder.count(), 0u);
		for (const IRef<Texture> &texture : { rgb, rgba }) {
			const Texture_GL *t = IRef<Texture_GL>(texture).ptr();
			std::vector<unsigned char> texels(size_t(t->width * t->height * 4));
			glBindTexture(GL_TEXTURE_2D, t->get_gl_tex_id());
			glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
			int wrong = 0;
			for (size_t i = 0; i < texels.size(); i += 4) {
				if (texels[i] != 10 || texels[i + 1] != 200 || texels[i + 2] != 30 || texels[i + 3] != 255)
					wrong++;
			}
			EXPECT_EQ(wrong, 0) << t->width << " x " << t->height;
		}
	}
	glViewport(0, 0, 640, 480);
}

// Each bad element is reported and skipped; the replay goes on to the red
// square recorded last, and leaves no GL error.
TEST_F(RasterizerGLTest, BadElementsAreReportedAndSkipped) {
	IRef<Surface> unconfigured = renderer->create_surface();
	IRef<Surface> no_vertices = renderer->create_surface();
	no_vertices->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL, 0, 3);
	no_vertices->set_array(Surface::ARRAY_NORMAL, real_array({ 0, 0, 1, 0, 0, 1, 0, 0, 1 }));
	IRef<Surface> lost_buffer = square_surface(renderer, 0, 1, 0);
	IRef<Surface_GL14> lost = IRef<Surface_GL14>(lost_buffer);
	ASSERT_TRUE(lost->use_VBO);
	GLuint name = lost->vertex_id;
	glDeleteBuffersARB(1, &name);
	lost->vertex_id = 0;
	IRef<Surface> bad_indices = renderer->create_surface();
	bad_indices->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_INDEX, 0, 3, 3);
	bad_indices->set_array(Surface::ARRAY_VERTEX, real_array({ -1, -1, 0, -1, 1, 0, 1, 1, 0 }));
	bad_indices->set_array(Surface::ARRAY_INDEX, int_array({ 0, 1, 99 }));
	IRef<Surface> skinned = renderer->create_surface();
	skinned->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_WEIGHTS, 0, 3);
	skinned->set_array(Surface::ARRAY_VERTEX, real_array({ -1, -1, 0, -1, 1, 0, 1, 1, 0 }));
	skinned->set_array(Surface::ARRAY_WEIGHTS, byte_array({ 5, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0 }));
	IRef<Skeleton> skeleton = renderer->create_skeleton();
	skeleton->create(2);
	IRef<Surface> unknown_primitive = renderer->create_surface();
	unknown_primitive->create(99, Surface::FORMAT_ARRAY_VERTEX, 0, 3);
	unknown_primitive->set_array(Surface::ARRAY_VERTEX, real_array({ -1, -1, 0, -1, 1, 0, 1, 1, 0 }));
	IRef<Mesh> with_null = renderer->create_mesh();
	with_null->set_surface_count(1);
	IRef<Texture> grey = renderer->create_texture();
	ASSERT_EQ(grey->create(8, 8, Image::FORMAT_GRAYSCALE, 0), OK);
	IRef<Texture> inactive = renderer->create_texture();
	IRef<Texture> too_wide = renderer->create_texture();
	ASSERT_EQ(too_wide->create(4097, 1, Image::FORMAT_RGB, 0), OK);
	std::vector<IRef<Light>> lights(300);

	ReportRecorder recorder;
	begin_frame(BACKGROUND);
	renderer->render_to_texture(grey);
	renderer->render_to_texture(inactive);
	renderer->render_to_texture(too_wide);
	renderer->render_set_lights(lights.data(), 300);
	renderer->render_mesh(IRef<Mesh>(), IRef<Skeleton>(), IRef<Material>());
	renderer->render_primitive_set_material(flat_material(Renderer::DEPTH_TEST_NONE));
	for (const IRef<Surface> &surface : { unconfigured, no_vertices, lost_buffer, bad_indices, unknown_primitive })
		renderer->render_mesh(mesh_of(renderer, surface), IRef<Skeleton>(), IRef<Material>());
	renderer->render_mesh(mesh_of(renderer, skinned), skeleton, IRef<Material>());
	renderer->render_mesh(with_null, IRef<Skeleton>(), IRef<Material>());
	square(0.5f, 0, Color(255, 0, 0, 255));
	testing::internal::CaptureStdout();
	renderer->frame_end();
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
			// while recording
			"Condition ' p_count<0 || p_count>255 ' failed.",
			"Condition ' p_other.is_null() ' failed.",
			// while replaying
			"Condition ' p_image.get_format()!=format ' failed. returned: ERR_INVALID_PARAMETER",
			"Condition ' !t->is_active() ' failed. Continuing..:",
			"Condition ' t->get_width()<1 || t->get_height()<1 || t->get_width()>4096 || t->get_height()>4096 ' failed. Continuing..:",
			"Condition ' !surf->configured ' failed.",
			"Condition ' a.type==Surface::ARRAY_VERTEX ' failed.",
			"Condition ' surf->use_VBO && surf->vertex_id==0 ' failed.",
			"Condition ' !surf->indices_in_range ' failed.",
			"Index surf->primitive out of size (Surface::PRIMITIVE_TRIANGLE_FAN + 1).",
			"Condition ' bone_ptr[0<<1] >= skeleton_size ' failed. Continuing..:",
			"Condition ' !surf ' failed.",
	}));
	EXPECT_EQ(read_pixel(320, 240), (Pixel{ 255, 0, 0 }));
}

// A next_pass chain that comes back to its first material draws each of
// its materials once: half-transparent red, then half-transparent green.
TEST_F(RasterizerGLTest, ACyclicChainOfPassesDrawsEachMaterialOnce) {
	IRef<Material_GL> red = IRef<Material_GL>(flat_material());
	IRef<Material_GL> green = IRef<Material_GL>(flat_material());
	red->diffuse = Color(255, 0, 0, 255);
	red->transparency = 0.5f;
	green->diffuse = Color(0, 255, 0, 255);
	green->transparency = 0.5f;
	red->next_pass = green;
	green->next_pass = red;
	IRef<Surface> surface = square_surface(renderer, 0, 0.5f, 0);
	surface->set_material(IRef<Material>(red));
	begin_frame(Color(0, 0, 0, 255));
	renderer->render_scene_begin();
	renderer->render_mesh(mesh_of(renderer, surface), IRef<Skeleton>(), IRef<Material>());
	renderer->render_scene_end();
	renderer->frame_end();
	Pixel got = read_pixel(320, 240);
	EXPECT_TRUE(got.near(Pixel{ 64, 128, 0 }, 2)) << got;
	red->next_pass = IRef<Material_GL>(); // the cycle would keep both alive
}

TEST_F(RasterizerGLTest, ShininessIsSentWithinGLsRange) {
	struct Case {
		double shininess;
		float sent;
	};
	const Case cases[] = { { 0.2, 51 }, { 0.5, 127.5f }, { 1.0, 128 }, { -1.0, 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.shininess);
		IRef<Material> material = flat_material();
		material->set("vars/shininess", Variant(c.shininess));
		renderer->frame_begin();
		renderer->render_primitive_set_material(material);
		renderer->frame_end();
		GLfloat sent = -1;
		glGetMaterialfv(GL_FRONT, GL_SHININESS, &sent);
		EXPECT_FLOAT_EQ(sent, c.sent);
	}
}

// A list too small for the frame drops the rest of it and still replays
// what it holds.
TEST_F(RasterizerGLTest, AFullListStillEndsTheFrame) {
	pool_delete(renderer);
	GlobalVars *vars = pool_new(GlobalVars);
	vars->set("render/render_list_size_kb", Variant(4));
	renderer = pool_new(Renderer_GL14);
	begin_frame(BACKGROUND);
	renderer->render_primitive_set_material(renderer->get_gui_material());
	square(0.5f, 0, Color(255, 0, 0, 255));
	ReportRecorder recorder;
	renderer->render_scene_begin();
	for (int i = 0; i < 100; i++) {
		// Inside a scene a matrix is data alone, which may fill the guard.
		renderer->render_set_matrix(Renderer::MATRIX_WORLD, Matrix4());
		square(1, 0, Color(0, 255, 0, 255));
	}
	renderer->render_scene_end();
	EXPECT_TRUE(recorder.has("Condition ' is_render_list_full() ' failed."));
	renderer->frame_end();
	EXPECT_EQ(read_pixel(320, 240), (Pixel{ 0, 255, 0 }));
	pool_delete(renderer);
	renderer = nullptr;
	pool_delete(vars);
}

} // namespace

// Surfaces drawn one after another leave their arrays enabled and their
// buffer bound for the next, and like materials are applied once: each
// square must still show what it would alone. In recorded order, a square
// each in a 3 x 2 grid:
//   1 red from its colour array, under the green material
//   2 the green material, no colour array: the colour array of 1 is off and
//     the colour it left is not taken for green
//   3 blue, its vertices in memory (a weights array keeps it out of buffer
//     objects): no buffer of 2 still bound
//   4 green again, from a buffer after memory
//   5 a primitive of yellow vertices under the green material, drawn in
//     immediate mode
//   6 green again: the primitive's vertices left their colour
TEST_F(RasterizerGLTest, SurfacesInARowEachShowTheirOwnState) {
	IRef<Material> green = flat_material(Renderer::DEPTH_TEST_NONE);
	green->set("color/diffuse", Variant(Color(0, 255, 0, 255)));
	IRef<Material> blue = flat_material(Renderer::DEPTH_TEST_NONE);
	blue->set("color/diffuse", Variant(Color(0, 0, 255, 255)));
	IRef<Surface> colored = square_surface(renderer, Surface::FORMAT_ARRAY_COLOR, 0.15f, 0, int(0xFFFF0000u));
	colored->set_material(green);
	IRef<Surface> plain = square_surface(renderer, 0, 0.15f, 0);
	plain->set_material(green);
	IRef<Surface> in_memory = square_surface(renderer, Surface::FORMAT_ARRAY_WEIGHTS, 0.15f, 0);
	in_memory->set_material(blue);
	ASSERT_TRUE(IRef<Surface_GL14>(plain)->use_VBO);
	ASSERT_FALSE(IRef<Surface_GL14>(in_memory)->use_VBO);

	const float xs[3] = { -0.6f, 0, 0.6f }, ys[2] = { 0.5f, -0.5f };
	auto place = [&](int p_at) {
		Matrix4 world;
		world.set_translation(Vector3(xs[p_at % 3], ys[p_at / 3], 0));
		renderer->render_set_matrix(Renderer::MATRIX_WORLD, world);
	};
	auto draw = [&](int p_at, const IRef<Surface> &p_surface) {
		place(p_at);
		renderer->render_mesh(mesh_of(renderer, p_surface), IRef<Skeleton>(), IRef<Material>());
	};
	for (int frame = 0; frame < 2; frame++) { // the second replay starts from the state the first left
		SCOPED_TRACE(frame);
		begin_frame(BACKGROUND);
		draw(0, colored);
		draw(1, plain);
		draw(2, in_memory);
		draw(3, plain);
		place(4);
		renderer->render_primitive_set_material(green);
		square(0.15f, 0, Color(255, 255, 0, 255));
		draw(5, plain);
		renderer->frame_end();

		const Pixel want[6] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 0, 255, 0 }, { 255, 255, 0 }, { 0, 255, 0 } };
		for (int at = 0; at < 6; at++) {
			int x = int((xs[at % 3] + 1) / 2 * 640), y = int((ys[at / 3] + 1) / 2 * 480);
			EXPECT_EQ(read_pixel(x, y), want[at]) << "square " << at + 1;
		}
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	}
	// The replay leaves no array enabled and no buffer bound.
	GLint bound = -1;
	glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
	EXPECT_EQ(bound, 0);
	for (GLenum array : { GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY })
		EXPECT_FALSE(glIsEnabled(array)) << array;
}
