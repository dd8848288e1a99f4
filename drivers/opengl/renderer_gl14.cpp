/*
 * Turns calls of the renderer interface into entries of one render list and hands that list whole
 * to the rasterizer. Handles of interface types are converted to the driver's classes on the way
 * in, and new resources go out as interface handles. The constructor sets the GL state that later
 * drawing builds on and stops at the first failed check; the owned pointers then keep their null
 * defaults, which frame_end and the destructor test for. frame_begin has to come before a frame's
 * recording, because it empties the list that frame_end replays.
 */
#include "drivers/opengl/renderer_gl14.h"

#include "drivers/opengl/light_gl.h"
#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/rasterizer_gl14.h"
#include "drivers/opengl/shader_gl2.h"
#include "drivers/opengl/skeleton_gl.h"
#include "drivers/opengl/surface_gl14.h"
#include "drivers/opengl/texture_gl.h"
#include "render/default_indexer.h"
#include "types/iapi/iapi_persist.h"

#include <GL/glew.h>

Renderer_GL14 *Renderer_GL14::singleton = nullptr;

Renderer *Renderer_GL14::create_func() {
	return pool_new(Renderer_GL14);
}

void Renderer_GL14::register_driver() {
	// Inside this class the unqualified name is the driver's own creator, which hides the
	// inherited pointer; hence the qualifier on the left.
	Renderer::create_func = create_func;
}

/* Resources */

// A new T in a handle of the interface type; null when the pool has no room.
template <class I, class T>
static IRef<I> make_resource() {
	IRef<T> made;
	made.create();
	return IRef<I>(made);
}

IRef<Texture> Renderer_GL14::create_texture() {
	return make_resource<Texture, Texture_GL>();
}

IRef<Material> Renderer_GL14::create_material() {
	return make_resource<Material, Material_GL>();
}

IRef<Shader> Renderer_GL14::create_shader() {
	return make_resource<Shader, Shader_GL2>();
}

IRef<Light> Renderer_GL14::create_light() {
	return make_resource<Light, Light_GL>();
}

IRef<Skeleton> Renderer_GL14::create_skeleton() {
	return make_resource<Skeleton, Skeleton_GL>();
}

IRef<Surface> Renderer_GL14::create_surface() {
	return make_resource<Surface, Surface_GL14>();
}

IRef<Mesh> Renderer_GL14::create_mesh() {
	return make_resource<Mesh, Mesh_GL14>();
}

/* Recording */

void Renderer_GL14::render_set_fog(int p_mode, float p_density, float p_start, float p_end, float p_index, const Color &p_color, int p_source) {
	render_list.set_fog(p_mode, p_density, p_start, p_end, p_index, p_color, p_source);
}

void Renderer_GL14::render_clear(int p_flags, const Color &p_color, float p_depth) {
	// The list is being walked while the flag is set, so appending now would change it under the
	// rasterizer.
	FAIL_IF(rasterizer_active);
	// The list takes depth before colour, the reverse of this method's last two parameters.
	render_list.clear(p_flags, p_depth, p_color);
}

void Renderer_GL14::render_scene_begin() {
	FAIL_IF(rasterizer_active);
	render_list.scene_begin();
}

void Renderer_GL14::render_set_matrix(int p_mode, const Matrix4 &p_matrix) {
	FAIL_IF(rasterizer_active);
	render_list.set_matrix(p_mode, p_matrix);
}

Matrix4 Renderer_GL14::render_get_matrix(int p_mode) {
	// During a replay the caller gets the identity, even for a mode that has a recorded matrix.
	FAIL_IF_V(rasterizer_active, Matrix4());
	const Matrix4 *matrix = render_list.get_current_matrix(p_mode);
	return matrix ? *matrix : Matrix4();
}

void Renderer_GL14::render_mesh(IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton, IRef<Material> p_material) {
	FAIL_IF(rasterizer_active);
	// Named as the handle conversions name a null source in their report.
	const IRef<Mesh> &p_other = p_mesh;
	FAIL_IF(p_other.is_null());
	IRef<Mesh_GL14> mesh = p_mesh;
	// Only the mesh ends the call when its conversion fails. A skeleton or material of another
	// driver becomes a null handle, and the surfaces are still passed on with it.
	if (mesh.is_null())
		return; // of another driver: the conversion has reported
	// Null handles stay null: they are not converted.
	IRef<Skeleton_GL> skeleton;
	if (!p_skeleton.is_null())
		skeleton = p_skeleton;
	IRef<Material_GL> material;
	if (!p_material.is_null())
		material = p_material;
	// Surfaces go in by index: a mesh with three makes three add_surface calls, an empty mesh
	// makes none.
	for (int i = 0; i < mesh->surfaces.size(); i++)
		render_list.add_surface(mesh->surfaces[i], skeleton, material);
}

void Renderer_GL14::render_set_lights(const IRef<Light> *p_lights, int p_count) {
	FAIL_IF(rasterizer_active);
	render_list.set_lights(p_lights, p_count);
}

void Renderer_GL14::render_primitive_set_material(IRef<Material> p_material) {
	FAIL_IF(rasterizer_active);
	render_list.set_material(IRef<Material_GL>(p_material));
}

void Renderer_GL14::render_primitive_change_texture(IRef<Texture> p_texture) {
	FAIL_IF(rasterizer_active);
	// Null is refused before the conversion, so the texture set earlier stays in force for the
	// primitives that follow.
	FAIL_IF(p_texture.is_null());
	render_list.set_texture(IRef<Texture_GL>(p_texture));
}

void Renderer_GL14::render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *p_binormal_tangents, const Color *p_colors, const float *p_uvs) {
	FAIL_IF(rasterizer_active);
	render_list.add_primitive(p_points, p_vertices, p_normals, p_colors, p_uvs);
}

void Renderer_GL14::render_scene_end() {
	FAIL_IF(rasterizer_active);
	render_list.scene_end();
}

void Renderer_GL14::render_to_texture(IRef<Texture> p_texture) {
	render_list.copy_screen_to_texture(IRef<Texture_GL>(p_texture));
}

/* The frame */

void Renderer_GL14::frame_begin() {
	// The list holds its elements until here, not just until the replay ends. Anything recorded
	// between frame_end and this call is therefore dropped unseen, and a second frame_end without
	// it would replay the same list.
	render_list.reset();
	// GL keeps its current colour and fog switch from frame to frame. Setting both here, ahead of
	// the replay, keeps the last frame's values from tinting or fogging elements that set neither.
	glColor3f(1, 1, 1);
	glDisable(GL_FOG);
}

void Renderer_GL14::frame_end() {
	if (render_list.get_element_count() == 0 || !rasterizer)
		return;
	// The flag brackets exactly the execute call; if it stayed set, the guarded recording methods
	// would refuse from then on.
	rasterizer_active = true;
	rasterizer->execute(render_list);
	rasterizer_active = false;
}

void Renderer_GL14::get_viewport_size(int &r_width, int &r_height) {
	// GL fills in x, y, width and height, so a viewport of 0, 0, 800, 600 gives 800 and 600. The
	// zero start makes both results 0 if GL writes nothing.
	GLfloat viewport[4] = {};
	glGetFloatv(GL_VIEWPORT, viewport);
	r_width = int(viewport[2]);
	r_height = int(viewport[3]);
}

SpatialIndexer *Renderer_GL14::get_spatial_indexer() {
	return spatial_indexer;
}

/* Construction */

void Renderer_GL14::register_types() {
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	// Without the registry only creation by type name is lost: the return leaves this function
	// alone, and the constructor goes on to make the rasterizer.
	FAIL_IF(!persist);
	IAPI::MethodInfo texture_params("Texture");
	texture_params.parameters.push_back(IAPI::MethodInfo::ParamInfo(Variant::STRING, "file", IAPI::PropertyHint(IAPI::PropertyHint::HINT_FILE, ".png;.tga")));
	texture_params.parameters.push_back(IAPI::MethodInfo::ParamInfo(Variant::INT, "flags", IAPI::PropertyHint(IAPI::PropertyHint::HINT_FLAGS, "Scissor, Mipmaps, Repeat, Compress, Filters, Intensity, Normalmap", Variant(int(Texture::FLAGS_DEFAULT)))));
	persist->register_type("Texture", Texture_GL::instance_func, true, texture_params, "");
	persist->register_type("Material", Material_GL::instance_func, true, IAPI::MethodInfo(), "");
	persist->register_type("Surface", Surface_GL14::instance_func, true, IAPI::MethodInfo(), "");
	// The empty MethodInfo declares no parameters, yet Skeleton_GL::instance_func returns a null
	// handle unless it is given an INT "bone_count".
	persist->register_type("Skeleton", Skeleton_GL::instance_func, true, IAPI::MethodInfo(), "");
	persist->register_type("Mesh", Mesh_GL14::instance_func, true, IAPI::MethodInfo(), "");
	persist->register_type("Light", Light_GL::instance_func, true, IAPI::MethodInfo(), "");
	// Lights and skeletons are stored under their class names.
	persist->register_type("Light_GL", Light_GL::instance_func, true, IAPI::MethodInfo(), "");
	persist->register_type("Skeleton_GL", Skeleton_GL::instance_func, true, IAPI::MethodInfo(), "");
}

Renderer_GL14::Renderer_GL14() {
	// GLEW looks up the extension entry points in the current context, so this precedes any use of
	// them. Zero is its success code.
	GLenum err = glewInit();
	FAIL_IF(err!=0);
	// Checked before any state is set, so a refused second renderer leaves the first one's
	// singleton and GL settings alone.
	FAIL_IF(Renderer_GL14::singleton && Renderer_GL14::singleton!=this);
	singleton = this;

	glEnable(GL_DEPTH_TEST);
	// Equal depth passes, so geometry drawn again at the same position still shows; GL's default,
	// GL_LESS, would reject it.
	glDepthFunc(GL_LEQUAL);
	glFrontFace(GL_CW); // clockwise triangles are front faces
	glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
	// The result is source times alpha plus destination times the rest: at alpha 0.25, a quarter
	// of the new colour over three quarters of the old.
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); // blending itself stays off until an element needs it
	// Normals are made unit length again after the model transform, so a
	// scaled mesh is lit as brightly as the same mesh unscaled.
	glEnable(GL_NORMALIZE);
	// Pixel rows move packed: images and screen copies have rows of any
	// width, not padded to 4 bytes.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	// With GL's default of 4, a row of five 3-byte pixels would be read as 16 bytes instead of 15,
	// and each following row would start one byte further off.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

	spatial_indexer = pool_new(DefaultIndexer);
	register_types();
	rasterizer = pool_new(Rasterizer_GL14);
	rasterizer_active = false;
}

Renderer_GL14::~Renderer_GL14() {
	render_list.reset();
	// Null after a construction that stopped early, as is the rasterizer below.
	if (spatial_indexer)
		pool_delete(spatial_indexer);
	if (rasterizer)
		pool_delete(rasterizer);
	render_list.reset();
	// A renderer refused as a second driver singleton never was the one.
	if (singleton == this)
		singleton = nullptr;
}
