/*
 * Keeps texture pixels in an Image and logs what a renderer is asked to do, so tests can read both
 * back. A texture gets its storage from create and its content from paste_area; loading from an
 * image does the two in turn. The renderer numbers the textures it makes, remembers the last one
 * bound and records primitives, which corners and uvs turn into text to compare.
 */
#include "tests/gui_bindings/support/recording_texture.h"

#include <gtest/gtest.h>

#include <cstdio>

int RecordingTexture::live = 0;

Error RecordingTexture::load(const Image &p_image, int p_flags) {
	Error err = create(p_image.get_width(), p_image.get_height(), p_image.get_format(), p_flags);
	if (err != OK)
		return err;
	return paste_area(0, 0, p_image);
}

Error RecordingTexture::load(const String &p_path, int p_flags) {
	return ERR_UNAVAILABLE;
}

Error RecordingTexture::create(int p_width, int p_height, Image::Format p_format, int p_flags) {
	// A refusal comes before any assignment, so an earlier image and its flags survive a failed
	// create.
	if (refuse_storage || p_width < 1 || p_height < 1 || p_format == Image::FORMAT_INDEXED || p_format == Image::FORMAT_INDEXED_ALPHA)
		return ERR_INVALID_PARAMETER;
	pixels = Image(p_width, p_height, p_format);
	flags = p_flags;
	return OK;
}

Error RecordingTexture::paste_area(int p_x, int p_y, const Image &p_image) {
	// Pixels are copied without conversion, so the formats must be equal. Touching the far edge is
	// allowed: in a texture 8 wide, an image 4 wide fits at x 4 but not at x 5.
	const bool fits = !pixels.empty() && p_image.get_format() == pixels.get_format() && p_x >= 0 && p_y >= 0 &&
			p_x + p_image.get_width() <= pixels.get_width() && p_y + p_image.get_height() <= pixels.get_height();
	if (!fits) {
		ADD_FAILURE() << "a paste of " << p_image.get_width() << " x " << p_image.get_height() << " at (" << p_x << ", " << p_y
					  << ") does not fit a texture of " << pixels.get_width() << " x " << pixels.get_height();
		return ERR_INVALID_PARAMETER;
	}
	for (int y = 0; y < p_image.get_height(); y++) {
		for (int x = 0; x < p_image.get_width(); x++)
			pixels.put_pixel(p_x + x, p_y + y, p_image.get_pixel(x, y));
	}
	pastes++;
	return OK;
}

Error RecordingTexture::copy_area(int p_x, int p_y, int p_width, int p_height, Image &r_image) const {
	return ERR_UNAVAILABLE;
}

bool RecordingTexture::has_alpha() const {
	return pixels.get_format() == Image::FORMAT_GRAYSCALE_ALPHA || pixels.get_format() == Image::FORMAT_RGBA;
}

RecordingTexture *TextureRecordingRenderer::bound_texture() const {
	return bound.is_null() ? nullptr : dynamic_cast<RecordingTexture *>(bound.ptr());
}

void TextureRecordingRenderer::clear() {
	calls.clear();
	primitives.clear();
	// Releases the reference that would keep the last bound texture alive. The texture count is
	// not reset, so serials go on rising after a clear.
	bound.unref();
}

IRef<Texture> TextureRecordingRenderer::create_texture() {
	// Logged ahead of the checks, so a refused request shows up too.
	calls.push_back("create_texture()");
	if (refuse_textures)
		return IRef<Texture>();
	IRef<RecordingTexture> made;
	made.create();
	if (made.is_null())
		return IRef<Texture>();
	made->serial = ++textures_made;
	// Copied at creation: changing the renderer's switch later does not affect textures already
	// made.
	made->refuse_storage = refuse_storage;
	return IRef<Texture>(made);
}

void TextureRecordingRenderer::render_primitive_change_texture(IRef<Texture> p_texture) {
	RecordingTexture *texture = p_texture.is_null() ? nullptr : dynamic_cast<RecordingTexture *>(p_texture.ptr());
	calls.push_back("render_primitive_change_texture(" + (texture ? "#" + std::to_string(texture->serial) : std::string("null")) + ")");
	bound = p_texture;
}

void TextureRecordingRenderer::render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *p_binormal_tangents, const Color *p_colors, const float *p_uvs) {
	RecordingRenderer::render_primitive(p_points, p_vertices, p_normals, p_binormal_tangents, p_colors, p_uvs);
	Primitive primitive;
	primitive.points = p_points;
	primitive.normals = p_normals != nullptr;
	// At most four points are kept, while points holds the full count. Each point has two floats
	// in p_uvs, so point 3 reads indices 6 and 7.
	for (int i = 0; i < p_points && i < 4; i++) {
		primitive.vertices.push_back(p_vertices[i]);
		if (p_colors)
			primitive.colors.push_back(p_colors[i]);
		if (p_uvs) {
			primitive.uvs.push_back(p_uvs[i * 2]);
			primitive.uvs.push_back(p_uvs[i * 2 + 1]);
		}
	}
	primitives.push_back(primitive);
}

static std::string number(float p_value) {
	char text[32];
	snprintf(text, sizeof(text), "%g", double(p_value));
	return text;
}

// Gives text such as "(0,0) (8,0)"; z is left out.
std::string corners(const TextureRecordingRenderer::Primitive &p_primitive) {
	std::string text;
	for (const Vector3 &v : p_primitive.vertices)
		text += (text.empty() ? "(" : " (") + number(v.x) + "," + number(v.y) + ")";
	return text;
}

std::string uvs(const TextureRecordingRenderer::Primitive &p_primitive) {
	if (p_primitive.uvs.empty())
		return "none";
	std::string text;
	for (size_t i = 0; i + 1 < p_primitive.uvs.size(); i += 2)
		text += (text.empty() ? "" : " ") + number(p_primitive.uvs[i]) + "," + number(p_primitive.uvs[i + 1]);
	return text;
}
