// Test support: a Renderer that records every call made through its slots,
// for tests of code that draws through the renderer (scene nodes, the
// spatial indexer, the GUI bridge). Each call appends one line to `calls`,
// the slot's name and its arguments:
//
//   render_clear(3, (80, 80, 100, 255), 1)
//   render_set_matrix(2, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 5 0 0 1])
//   render_mesh(Mesh_GL14, null, Material_GL)
//   render_primitive(3, [(0, 0, 0) (1, 0, 0) (0, 1, 0)], null, null, null, [0 0 1 0 0 1])
//
// Numbers print as %g; a handle prints as its type or "null"; a matrix as
// its four columns (the translation last). render_get_matrix answers what
// render_set_matrix set for the mode since the last frame_begin (the
// identity before), as the OpenGL renderer does.
//
// create_* give the OpenGL driver's classes. Materials, lights, skeletons,
// meshes and surfaces make no GL call without a context (surfaces then keep
// their arrays in memory), so they work in any test; a texture's storage
// and a shader's program need a GLTest's window.
//
// With `record_resources` set, the surfaces and materials it creates also
// log what they are handed into `resource_calls` (not into `calls`), each
// entry naming its resource and keeping the value handed over:
//
//   create(4, 261, 0, 36, -1, 0)   set_array(0, 108)   set_material(Material_GL)
//   set(color/ambient)
//
// (set_array gives the array's length, set the property path.) Such
// resources point back at the renderer: they must not be used after it is
// gone.
//
// Constructing it makes it the renderer singleton (unless one exists).
#pragma once

#include <string>
#include <vector>

#include "render/renderer.h"

class RecordingRenderer : public Renderer {
	Matrix4 matrices[3]; // by MATRIX_ mode

	void record(const std::string &p_call) { calls.push_back(p_call); }

public:
	struct ResourceCall {
		const IAPI *resource; // the surface or material called
		std::string call;
		Variant value; // the array of set_array, the value of set; nil otherwise
	};

	std::vector<std::string> calls;
	bool record_resources = false;
	std::vector<ResourceCall> resource_calls;
	int viewport_width = 640; // what get_viewport_size gives
	int viewport_height = 480;
	bool renders = true; // what can_render answers

	// The slot names of `calls`, in order.
	std::vector<std::string> names() const;
	// The lines of `resource_calls` of one resource, in order.
	std::vector<std::string> calls_of(const IAPI *p_resource) const;
	// The value of p_resource's last call whose line begins with p_prefix;
	// nil when there is none.
	Variant last_value(const IAPI *p_resource, const std::string &p_prefix) const;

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
	Matrix4 render_get_matrix(int p_mode) override;
	void render_mesh(IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton, IRef<Material> p_material) override;
	void render_set_lights(const IRef<Light> *p_lights, int p_count) override;
	void render_primitive_set_material(IRef<Material> p_material) override;
	void render_primitive_change_texture(IRef<Texture> p_texture) override;
	// Arrays are printed only for 1 to 4 points, which the caller must
	// provide; another count prints none.
	void render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *p_binormal_tangents, const Color *p_colors, const float *p_uvs) override;
	void render_scene_end() override;
	void render_to_texture(IRef<Texture> p_texture) override;
	void frame_begin() override;
	void frame_end() override;
	bool can_render() override;
	bool is_idle() override;
	void render_lock() override;
	void render_unlock() override;
	void get_viewport_size(int &r_width, int &r_height) override;
	String get_name() override;
	SpatialIndexer *get_spatial_indexer() override;
};
