/*
 * Turns renderer calls into text that tests can compare, without drawing. Each renderer slot
 * formats its arguments with the static helpers at the top and appends one line through record();
 * a few then store or answer some state, such as the matrices. The create_ methods hand out real
 * driver objects, and with record_resources set, surfaces and materials come as subclasses that
 * log to resource_calls before passing the call on to the driver. The query methods near the top
 * only read those two logs.
 */
#include "tests/render/support/recording_renderer.h"

#include "drivers/opengl/light_gl.h"
#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/shader_gl2.h"
#include "drivers/opengl/skeleton_gl.h"
#include "drivers/opengl/surface_gl14.h"
#include "drivers/opengl/texture_gl.h"
#include "tests/support/test_text.h"

#include <cstdio>

// %g keeps six significant digits and drops trailing zeros, so 0.1f, which is 0.100000001 as a
// double, prints as "0.1" and 1.0 as "1". Values that differ only beyond the sixth digit print
// alike.
static std::string number(double p_value) {
	char text[32];
	snprintf(text, sizeof(text), "%g", p_value);
	return text;
}

static std::string text_of(const Color &p_color) {
	return "(" + std::to_string(p_color.r) + ", " + std::to_string(p_color.g) + ", " + std::to_string(p_color.b) + ", " + std::to_string(p_color.a) + ")";
}

static std::string text_of(const Vector3 &p_v) {
	return "(" + number(p_v.x) + ", " + number(p_v.y) + ", " + number(p_v.z) + ")";
}

// Goes column by column, with a bar between columns and the bracket closing after the fourth, so a
// translation by (5, 0, 0) ends in "| 5 0 0 1]".
static std::string text_of(const Matrix4 &p_m) {
	std::string text = "[";
	for (int column = 0; column < 4; column++) {
		for (int row = 0; row < 4; row++)
			text += (row ? " " : "") + number(p_m.get(column, row));
		text += column < 3 ? " | " : "]";
	}
	return text;
}

template <class T>
static std::string text_of(const IRef<T> &p_ref) {
	// The null test comes first because get_type() is called through the handle. The characters
	// become the returned string within this same expression, before any temporary from utf8() is
	// gone.
	return p_ref.is_null() ? "null" : p_ref->get_type().utf8().get_data();
}

// "[a b c]" of p_count items, or "null" for no array.
template <class T, class F>
static std::string list_of(const T *p_items, int p_count, F p_text) {
	// A null pointer and an empty list stay distinct: no array gives "null" whatever the count,
	// while an array with p_count 0 gives "[]".
	if (!p_items)
		return "null";
	std::string text = "[";
	for (int i = 0; i < p_count; i++)
		text += (i ? " " : "") + p_text(p_items[i]);
	return text + "]";
}

std::vector<std::string> RecordingRenderer::names() const {
	std::vector<std::string> result;
	// Cuts each line at its first parenthesis: "render_clear(3, ...)" gives "render_clear". A line
	// without one would be kept whole, since substr then runs to the end.
	for (const std::string &call : calls)
		result.push_back(call.substr(0, call.find('(')));
	return result;
}

std::vector<std::string> RecordingRenderer::calls_of(const IAPI *p_resource) const {
	std::vector<std::string> lines;
	for (const ResourceCall &call : resource_calls) {
		// Resources are told apart by address alone; the pointer is compared and never followed.
		if (call.resource == p_resource)
			lines.push_back(call.call);
	}
	return lines;
}

Variant RecordingRenderer::last_value(const IAPI *p_resource, const std::string &p_prefix) const {
	Variant value;
	// Runs through the whole log without stopping, so a later match replaces an earlier one. The
	// prefix is plain text: "set_array(1" also matches "set_array(10, 36)", so include the comma
	// to pick one type. A matching create or set_material line gives nil too, as those entries
	// carry no value.
	for (const ResourceCall &call : resource_calls) {
		if (call.resource == p_resource && call.call.compare(0, p_prefix.size(), p_prefix) == 0)
			value = call.value;
	}
	return value;
}

namespace {

// The driver's surface, telling its renderer what it is handed.
class RecordingSurface : public Surface_GL14 {
public:
	// Filled in by make_recording right after construction. The overrides use it unchecked, so it
	// must be set before the first call on the surface.
	RecordingRenderer *renderer = nullptr;

	void create(int p_primitive, int p_format, int p_flags, int p_array_len, int p_index_array_len, int p_custom_array_formats) override {
		// Logged before the driver runs, so the entry is there whatever the driver then does with
		// the arguments.
		renderer->resource_calls.push_back({ this, "create(" + std::to_string(p_primitive) + ", " + std::to_string(p_format) + ", " + std::to_string(p_flags) + ", " + std::to_string(p_array_len) + ", " + std::to_string(p_index_array_len) + ", " + std::to_string(p_custom_array_formats) + ")", Variant() });
		Surface_GL14::create(p_primitive, p_format, p_flags, p_array_len, p_index_array_len, p_custom_array_formats);
	}
	void set_array(int p_type, const Variant &p_array) override {
		renderer->resource_calls.push_back({ this, "set_array(" + std::to_string(p_type) + ", " + std::to_string(p_array.size()) + ")", p_array });
		Surface_GL14::set_array(p_type, p_array);
	}
	void set_material(IRef<Material> p_material) override {
		renderer->resource_calls.push_back({ this, "set_material(" + text_of(p_material) + ")", Variant() });
		Surface_GL14::set_material(p_material);
	}
};

// The driver's material, telling its renderer every property written.
class RecordingMaterial : public Material_GL {
public:
	RecordingRenderer *renderer = nullptr;

	void set(String p_path, const Variant &p_value) override {
		// The line holds only the path and the value travels beside it, so last_value(material,
		// "set(color/ambient)") gives the last value written to that property.
		renderer->resource_calls.push_back({ this, "set(" + utf8_of(p_path) + ")", p_value });
		Material_GL::set(p_path, p_value);
	}
};

} // namespace

// A new driver object in a handle of the interface type.
template <class Interface, class Driver>
static IRef<Interface> make() {
	IRef<Driver> made;
	made.create();
	return IRef<Interface>(made);
}

// The same for a recording driver object, which tells p_renderer.
template <class Interface, class Driver>
static IRef<Interface> make_recording(RecordingRenderer *p_renderer) {
	// The handle has the driver's type here because the renderer field exists only on the
	// recording class; it is turned into an interface handle on return.
	IRef<Driver> made;
	made.create();
	// If create() left the handle empty, there is no object to point at the renderer, and the
	// caller gets a null handle.
	if (!made.is_null())
		made->renderer = p_renderer;
	return IRef<Interface>(made);
}

IRef<Texture> RecordingRenderer::create_texture() {
	record("create_texture()");
	return make<Texture, Texture_GL>();
}

IRef<Material> RecordingRenderer::create_material() {
	record("create_material()");
	// The flag is read at each creation, so setting it later does not make materials already
	// handed out start logging.
	if (record_resources)
		return make_recording<Material, RecordingMaterial>(this);
	return make<Material, Material_GL>();
}

IRef<Shader> RecordingRenderer::create_shader() {
	record("create_shader()");
	return make<Shader, Shader_GL2>();
}

IRef<Light> RecordingRenderer::create_light() {
	record("create_light()");
	return make<Light, Light_GL>();
}

IRef<Skeleton> RecordingRenderer::create_skeleton() {
	record("create_skeleton()");
	return make<Skeleton, Skeleton_GL>();
}

IRef<Surface> RecordingRenderer::create_surface() {
	record("create_surface()");
	if (record_resources)
		return make_recording<Surface, RecordingSurface>(this);
	return make<Surface, Surface_GL14>();
}

IRef<Mesh> RecordingRenderer::create_mesh() {
	record("create_mesh()");
	return make<Mesh, Mesh_GL14>();
}

void RecordingRenderer::render_set_fog(int p_mode, float p_density, float p_start, float p_end, float p_index, const Color &p_color, int p_source) {
	record("render_set_fog(" + std::to_string(p_mode) + ", " + number(p_density) + ", " + number(p_start) + ", " + number(p_end) + ", " + number(p_index) + ", " + text_of(p_color) + ", " + std::to_string(p_source) + ")");
}

void RecordingRenderer::render_clear(int p_flags, const Color &p_color, float p_depth) {
	record("render_clear(" + std::to_string(p_flags) + ", " + text_of(p_color) + ", " + number(p_depth) + ")");
}

void RecordingRenderer::render_scene_begin() {
	record("render_scene_begin()");
}

void RecordingRenderer::render_set_matrix(int p_mode, const Matrix4 &p_matrix) {
	record("render_set_matrix(" + std::to_string(p_mode) + ", " + text_of(p_matrix) + ")");
	// The mode indexes matrices, so one outside the range is recorded but not stored.
	if (p_mode >= MATRIX_PROJECTION && p_mode <= MATRIX_WORLD)
		matrices[p_mode] = p_matrix;
}

Matrix4 RecordingRenderer::render_get_matrix(int p_mode) {
	// Reading a matrix leaves a line as well, so code that queries one shows up in the log between
	// its other calls.
	record("render_get_matrix(" + std::to_string(p_mode) + ")");
	if (p_mode >= MATRIX_PROJECTION && p_mode <= MATRIX_WORLD)
		return matrices[p_mode];
	// A mode outside the range answers with a default matrix instead of reading past the array.
	return Matrix4();
}

void RecordingRenderer::render_mesh(IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton, IRef<Material> p_material) {
	record("render_mesh(" + text_of(p_mesh) + ", " + text_of(p_skeleton) + ", " + text_of(p_material) + ")");
}

void RecordingRenderer::render_set_lights(const IRef<Light> *p_lights, int p_count) {
	// The count is printed after the list as it was passed, so it still shows when the array is
	// null.
	record("render_set_lights(" + list_of(p_lights, p_count, [](const IRef<Light> &p_light) { return text_of(p_light); }) + ", " + std::to_string(p_count) + ")");
}

void RecordingRenderer::render_primitive_set_material(IRef<Material> p_material) {
	record("render_primitive_set_material(" + text_of(p_material) + ")");
}

void RecordingRenderer::render_primitive_change_texture(IRef<Texture> p_texture) {
	record("render_primitive_change_texture(" + text_of(p_texture) + ")");
}

void RecordingRenderer::render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *p_binormal_tangents, const Color *p_colors, const float *p_uvs) {
	// Bounds how much of the arrays is read. With 3 points, 3 vertices, normals and colors are
	// printed, but 6 binormal-tangent vectors and 6 texture coordinates, two per point. With 5
	// points n is 0: the line still says 5, and arrays that are not null print as "[]".
	int n = p_points >= 1 && p_points <= 4 ? p_points : 0;
	// text_of is overloaded, so its bare name cannot be passed to list_of, which deduces the
	// function's type; the lambda picks the overload.
	auto vector = [](const Vector3 &p_v) { return text_of(p_v); };
	record("render_primitive(" + std::to_string(p_points) + ", " + list_of(p_vertices, n, vector) + ", " + list_of(p_normals, n, vector) + ", " + list_of(p_binormal_tangents, n * 2, vector) + ", " + list_of(p_colors, n, [](const Color &p_c) { return text_of(p_c); }) + ", " + list_of(p_uvs, n * 2, [](float p_f) { return number(p_f); }) + ")");
}

void RecordingRenderer::render_scene_end() {
	record("render_scene_end()");
}

void RecordingRenderer::render_to_texture(IRef<Texture> p_texture) {
	record("render_to_texture(" + text_of(p_texture) + ")");
}

void RecordingRenderer::frame_begin() {
	record("frame_begin()");
	// The reset happens here and not in frame_end, so matrices set during a frame can still be
	// read after it ends.
	for (Matrix4 &matrix : matrices)
		matrix = Matrix4();
}

void RecordingRenderer::frame_end() {
	record("frame_end()");
}

bool RecordingRenderer::can_render() {
	record("can_render()");
	// The answer comes from a public field, so a test can switch rendering off and see what the
	// caller then skips.
	return renders;
}

bool RecordingRenderer::is_idle() {
	record("is_idle()");
	return false;
}

void RecordingRenderer::render_lock() {
	// Only leaves a line and takes no lock, so unbalanced lock and unlock calls show in the log
	// instead of blocking.
	record("render_lock()");
}

void RecordingRenderer::render_unlock() {
	record("render_unlock()");
}

void RecordingRenderer::get_viewport_size(int &r_width, int &r_height) {
	record("get_viewport_size()");
	r_width = viewport_width;
	r_height = viewport_height;
}

String RecordingRenderer::get_name() {
	record("get_name()");
	return "Recording";
}

SpatialIndexer *RecordingRenderer::get_spatial_indexer() {
	record("get_spatial_indexer()");
	// There is no indexer at this level. IndexingRenderer calls this method for its log line,
	// ignores the null and returns its own indexer.
	return nullptr;
}
