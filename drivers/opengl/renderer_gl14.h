// Renderer_GL14: the OpenGL driver of the Renderer interface, fixed-function
// OpenGL 1.4 with the extension entry points GLEW supplies. It creates the
// driver's resource classes, records every drawing operation of a frame into
// its RenderList and replays the list with its Rasterizer_GL14 in
// frame_end. It owns the scene's spatial index and registers the resource
// types with the object registry, so they are made by type name and stored.
//
// Start-up stores its creator as Renderer::create_func (register_driver);
// the platform's frame loop calls Renderer::create once the window and its
// GL context exist, and then, once a pass:
//   frame_begin          the list is emptied (and the frame's resources let go)
//   draw                 every recording slot appends to the list
//   SDL_GL_SwapBuffers
//   frame_end            the rasterizer replays the list into the back buffer
// so the picture on screen is one frame behind what was recorded.
//
// While frame_end replays, rasterizer_active is set and every recording slot
// refuses (a resource callback cannot change the list under the replay).
// A renderer whose construction stopped early (no GL entry points, or a
// second driver singleton) has no rasterizer and no spatial index: frame_end
// replays nothing, and recording still fills the list.
//
// Everything runs on the main thread, which owns the GL context.
#pragma once

#include "drivers/opengl/render_list_gl.h"
#include "render/renderer.h"

class DefaultIndexer;
class Rasterizer_GL14;

class Renderer_GL14 : public Renderer {
	static Renderer_GL14 *singleton; // the driver's; set by the construction that passes its checks

	RenderListGL render_list; // sized from the settings when the renderer is made
	Rasterizer_GL14 *rasterizer = nullptr; // owned
	bool rasterizer_active = false; // only while frame_end replays
	DefaultIndexer *spatial_indexer = nullptr; // owned

	static Renderer *create_func();
	// The persistent types of the resources, by their interface names, and
	// "Light_GL" and "Skeleton_GL", under which lights and skeletons are
	// stored.
	static void register_types();

public:
	// Stores the creator as Renderer::create_func.
	static void register_driver();

	IRef<Texture> create_texture() override;
	IRef<Material> create_material() override;
	IRef<Shader> create_shader() override;
	IRef<Light> create_light() override;
	IRef<Skeleton> create_skeleton() override;
	IRef<Surface> create_surface() override;
	IRef<Mesh> create_mesh() override;

	void render_set_fog(int p_mode, float p_density, float p_start, float p_end, float p_index, const Color &p_color, int p_source) override;
	void render_clear(int p_flags, const Color &p_color, float p_depth) override;
	void render_scene_begin() override;
	void render_set_matrix(int p_mode, const Matrix4 &p_matrix) override;
	// The matrix last recorded for the mode in this frame; the identity
	// when none.
	Matrix4 render_get_matrix(int p_mode) override;
	// One surface element per surface of the mesh, each with the skeleton
	// and the material.
	void render_mesh(IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton, IRef<Material> p_material) override;
	void render_set_lights(const IRef<Light> *p_lights, int p_count) override;
	void render_primitive_set_material(IRef<Material> p_material) override;
	void render_primitive_change_texture(IRef<Texture> p_texture) override;
	// p_binormal_tangents is ignored.
	void render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *p_binormal_tangents, const Color *p_colors, const float *p_uvs) override;
	void render_scene_end() override;
	void render_to_texture(IRef<Texture> p_texture) override;
	void frame_begin() override;
	// Replays the frame; a frame that recorded nothing issues no GL command.
	void frame_end() override;
	bool can_render() override { return true; }
	bool is_idle() override { return false; }
	void render_lock() override {}
	void render_unlock() override {}
	void get_viewport_size(int &r_width, int &r_height) override;
	String get_name() override { return "OpenGL"; }
	SpatialIndexer *get_spatial_indexer() override;

	// What the frame has recorded so far, as the replay will read it.
	const RenderListGL &get_render_list() const { return render_list; }

	// Needs the window's GL context current.
	Renderer_GL14();
	// Every spatial object must have been removed by its owner first.
	~Renderer_GL14() override;
};
