// Test support for the GUI's painter over the renderer, without a window.
//
// RecordingTexture keeps its pixels in an Image of its own size and format
// and refuses, as a driver does, storage it cannot have and pastes that do
// not fit: a paste outside the texture fails the test that made it.
//
// TextureRecordingRenderer is the RecordingRenderer with these textures
// (numbered 1, 2, ... in the order they are made) and with every primitive
// also kept as numbers, for tests to compare corners and texture
// coordinates:
//
//   painter->draw_bitmap(id, GUI::Point(5, 5), white);
//   EXPECT_EQ(corners(renderer->primitives.back()), "(5,5) (15,5) (15,15) (5,15)");
//   EXPECT_EQ(renderer->bound_texture()->get_width(), 16);
#pragma once

#include <string>
#include <vector>

#include "render/texture.h"
#include "tests/render/support/recording_renderer.h"

class RecordingTexture : public Texture {
public:
	static int live; // textures alive right now

	int serial = 0; // 1 for the first its renderer made
	bool refuse_storage = false; // create and load fail
	Image pixels; // empty until the first create
	int flags = 0;
	int pastes = 0; // accepted pastes

	void set(String p_path, const Variant &p_value) override {}
	Variant get(String p_path) override { return Variant(); }
	void get_property_list(List<PropertyInfo> *p_list) override {}

	Error load(const Image &p_image, int p_flags = FLAGS_DEFAULT) override;
	Error load(const String &p_path, int p_flags = FLAGS_DEFAULT) override;
	// Zeroed pixels; refuses sizes below 1 and the indexed formats.
	Error create(int p_width, int p_height, Image::Format p_format, int p_flags = FLAGS_DEFAULT) override;
	// The image must have the texture's format and lie inside it.
	Error paste_area(int p_x, int p_y, const Image &p_image) override;
	Error copy_area(int p_x, int p_y, int p_width, int p_height, Image &r_image) const override;
	String get_file() const override { return String(); }
	int get_flags() const override { return flags; }
	Image::Format get_format() const override { return pixels.get_format(); }
	int get_width() const override { return pixels.get_width(); }
	int get_height() const override { return pixels.get_height(); }
	void set_storage_mode(int p_mode) override {}
	int get_storage_mode() const override { return STORAGE_BUILT_IN; }
	void set_storage_file(const String &p_path) override {}
	bool has_alpha() const override;

	// A stored pixel as (r, g, b, a); the grey formats give (v, v, v, a).
	Color pixel(int p_x, int p_y) const { return pixels.get_pixel(p_x, p_y); }

	RecordingTexture() { live++; }
	~RecordingTexture() override { live--; }
};

class TextureRecordingRenderer : public RecordingRenderer {
public:
	// One render_primitive call, as numbers.
	struct Primitive {
		int points = 0;
		std::vector<Vector3> vertices;
		bool normals = false;
		std::vector<Color> colors; // empty when none were given
		std::vector<float> uvs; // empty when none were given
	};

	std::vector<Primitive> primitives;
	IRef<Texture> bound; // of the last render_primitive_change_texture
	int textures_made = 0;
	bool refuse_textures = false; // create_texture gives a null handle
	bool refuse_storage = false; // the textures made refuse their storage

	// The bound texture as what it is.
	RecordingTexture *bound_texture() const;
	// Forgets the calls, the primitives and the bound texture.
	void clear();

	IRef<Texture> create_texture() override;
	// Logged as "render_primitive_change_texture(#serial)".
	void render_primitive_change_texture(IRef<Texture> p_texture) override;
	void render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *p_binormal_tangents, const Color *p_colors, const float *p_uvs) override;
};

// "(x,y) (x,y) ..." of the primitive's vertices (z left out).
std::string corners(const TextureRecordingRenderer::Primitive &p_primitive);
// "u,v u,v ..." of its texture coordinates, or "none".
std::string uvs(const TextureRecordingRenderer::Primitive &p_primitive);
