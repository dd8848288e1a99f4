// Renderer: the one rendering interface of the engine. The scene, the
// spatial index, the GUI bridge, the game module and the scripts reach the
// graphics hardware only through it: they create resources, record the
// drawing commands of the current frame and ask a few properties. The
// interface knows nothing of its driver: start-up stores the driver's creator
// as create_func, and create() calls it once the window exists.
//
// A frame, as callers record it:
//   frame_begin
//   outside a scene: render_clear, render_set_matrix (MATRIX_PROJECTION,
//     MATRIX_CAMERA), render_set_fog, render_to_texture
//   render_scene_begin
//     per object: render_set_matrix (MATRIX_WORLD), render_set_lights,
//     render_mesh, or render_primitive_set_material /
//     render_primitive_change_texture / render_primitive
//   render_scene_end
//   frame_end
// The drawing operations only record; when and how the hardware runs them is
// the driver's contract.
//
// One renderer exists at a time: the first one constructed is the singleton
// until it is destroyed; create() refuses while it lives.
//
// The virtual slots keep this order (scripts derive from the class): 0-26
// and 33 for the driver, 27-32 built here over the creation operations and
// the resources' properties, 34 the destructor.
#pragma once

#include "render/light.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/shader.h"
#include "render/skeleton.h"
#include "render/surface.h"
#include "render/texture.h"
#include "types/signals/signal_target.h"

class SpatialIndexer;

class Renderer : public SignalTarget {
	static Renderer *singleton;

protected:
	// Built on the first call of their operation, then shared by every
	// caller for the renderer's life.
	IRef<Material> default_material;
	IRef<Material> gui_material;
	IRef<Material> indicator_material;
	IRef<Texture> error_texture;
	IRef<Mesh> test_cube;

public:
	enum MatrixMode {
		MATRIX_PROJECTION = 0,
		MATRIX_CAMERA = 1, // the camera's global transform, not its inverse
		MATRIX_WORLD = 2, // the model transform of what follows
	};

	// Bits of render_clear's flags.
	enum {
		CLEAR_COLOR = 1,
		CLEAR_DEPTH = 2,
		CLEAR_STENCIL = 4,
		CLEAR_COLOR_DEPTH = CLEAR_COLOR | CLEAR_DEPTH,
	};

	enum FogMode {
		FOG_DISABLED = 0,
		FOG_LINEAR = 1,
		FOG_EXP = 2,
		FOG_EXP2 = 3,
		FOG_DEFAULT = FOG_LINEAR,
	};

	enum FogSource {
		SRC_FOG_COORD = 0,
		SRC_FRAGMENT_DEPTH = 1,
		SRC_FOG_DEFAULT = SRC_FOG_COORD,
	};

	// The values of a material's "flags/test_z".
	enum DepthTest {
		DEPTH_TEST_NONE = 0, // depth test off
		DEPTH_TEST_NEVER = 1,
		DEPTH_TEST_LESS = 2,
		DEPTH_TEST_EQUAL = 3,
		DEPTH_TEST_LEQUAL = 4,
		DEPTH_TEST_GREATER = 5,
		DEPTH_TEST_NOTEQUAL = 6,
		DEPTH_TEST_GEQUAL = 7,
		DEPTH_TEST_ALWAYS = 8,
	};

	typedef Renderer *(*CreateFunc)();
	// The driver's creator; null until start-up stores it.
	static CreateFunc create_func;

	// The current renderer, or null.
	static Renderer *get_singleton();
	// A new renderer from create_func; null (reported) without a creator or
	// while a renderer exists. The caller frees it with pool_delete.
	static Renderer *create();

	virtual IRef<Texture> create_texture() = 0;
	virtual IRef<Material> create_material() = 0;
	virtual IRef<Shader> create_shader() = 0;
	virtual IRef<Light> create_light() = 0;
	virtual IRef<Skeleton> create_skeleton() = 0;
	virtual IRef<Surface> create_surface() = 0;
	virtual IRef<Mesh> create_mesh() = 0;

	virtual void render_set_fog(int p_mode, float p_density, float p_start, float p_end, float p_index, const Color &p_color, int p_source) = 0;
	virtual void render_clear(int p_flags, const Color &p_color, float p_depth) = 0;
	virtual void render_scene_begin() = 0;
	virtual void render_set_matrix(int p_mode, const Matrix4 &p_matrix) = 0;
	virtual Matrix4 render_get_matrix(int p_mode) = 0;
	// The skeleton and the material may be null.
	virtual void render_mesh(IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton, IRef<Material> p_material) = 0;
	virtual void render_set_lights(const IRef<Light> *p_lights, int p_count) = 0;
	virtual void render_primitive_set_material(IRef<Material> p_material) = 0;
	virtual void render_primitive_change_texture(IRef<Texture> p_texture) = 0;
	// p_points (1 to 4) vertices; every other array is optional (null) and
	// has one entry per point, p_uvs two floats per point. The pairs of
	// p_binormal_tangents have no defined meaning and may be ignored.
	virtual void render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *p_binormal_tangents, const Color *p_colors, const float *p_uvs) = 0;
	virtual void render_scene_end() = 0;
	virtual void render_to_texture(IRef<Texture> p_texture) = 0;
	virtual void frame_begin() = 0;
	virtual void frame_end() = 0;
	virtual bool can_render() = 0;
	virtual bool is_idle() = 0;
	virtual void render_lock() = 0;
	virtual void render_unlock() = 0;
	virtual void get_viewport_size(int &r_width, int &r_height) = 0;
	virtual String get_name() = 0;

	// The ready-made resources: each is built on its first call, through
	// the creation operations and the resources' properties, and then
	// shared by every caller for the renderer's life. A failure of a
	// resource operation is reported by the resource; what was built is
	// still kept.
	virtual IRef<Material> get_default_material();
	// Unshaded, double-sided, no depth test or writes: for the GUI.
	virtual IRef<Material> get_gui_material();
	virtual IRef<Material> get_indicator_material();
	// 256 x 256 RGB, a ramp under a grid, with the default flags.
	virtual IRef<Texture> get_error_texture();
	// -1 to +1 on every axis, 36 vertices, the error texture.
	virtual IRef<Mesh> get_test_cube();
	// A new unit sphere of 6 (lats + 1) (lons + 1) - 6 independent
	// triangle vertices on every call; prints "added being <count>". Null
	// (reported) below one band or one segment.
	virtual IRef<Mesh> make_sphere(int p_lats, int p_lons);

	// Owned by the renderer; null when the driver has none.
	virtual SpatialIndexer *get_spatial_indexer() = 0;

	// A second renderer reports and leaves the first one the singleton.
	Renderer();
	// The singleton's destruction leaves none.
	virtual ~Renderer();
};
