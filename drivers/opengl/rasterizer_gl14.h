// Rasterizer_GL14: replays one frame's render list with fixed-function
// OpenGL 1.4. It walks the elements in recorded order: state elements become
// GL state, primitives are drawn in immediate mode, and runs of surface
// elements sharing surface, skeleton, material and lights are drawn as one
// batch from client vertex arrays (GL buffer objects, or locked memory with
// the vertices skinned on the processor). It never records and never changes
// the list. Owned by Renderer_GL14, which runs it from frame_end on the
// thread that owns the context.
//
// GL state an element sets stays for the following elements, also across
// frames: execute() resets only its own matrices and light slots. Blend and
// depth writes are set by every drawn element; texturing, lighting, culling,
// alpha test, depth test and polygon mode by every material application.
// Within one replay all of it goes through a GLStateCache, which skips what
// the previous draw left as it is wanted: consecutive surfaces keep their
// client arrays enabled and a buffer bound until something else is drawn
// or the replay ends, and like materials are applied once. What a frame
// shows and the state a replay leaves are the same as without it.
//
// Every refusal is reported and the replay goes on with the next element.
#pragma once

#include "drivers/opengl/gl_state_cache.h"
#include "drivers/opengl/light_slots.h"
#include "drivers/opengl/render_list_gl.h"
#include "drivers/opengl/surface_batch.h"

class Rasterizer_GL14 {
public:
	enum {
		MAX_GL_LIGHTS = LightSlots::MAX_GL_LIGHTS,
	};

private:
	const RenderListGL::SurfaceElement *batch[MAX_SURFACE_BATCH]; // the batch being drawn, the leading element first
	Vector3 *skin_buffer = nullptr; // MAX_SKINNED_VERTICES positions, from the static pool
	Matrix4 projection; // the last replayed
	Matrix4 world;
	Matrix4 view; // the inverse of the last camera matrix replayed
	LightSlots lights;
	GLStateCache gl;

	// glMatrixMode(GL_MODELVIEW), then view x p_world.
	void load_modelview(const Matrix4 &p_world);
	void assign_lights(Light_GL *const *p_lights, int p_count);
	void apply_material(const Material_GL *p_material);
	void set_blend(bool p_alpha);
	void draw_primitive(const RenderListGL::PrimitiveElement *p_element);
	// The p_count elements of batch.
	void draw_surface_batch(int p_count);
	void draw_pass(const Material_GL *p_material, int p_count, bool p_indexed);
	void paste_screen(Texture_GL *t, DVector<Uint8> &p_bytes, int p_width, int p_height);

	static Uint32 pass_batches; // numbers the surface batches of the process: the materials' pass stamps

public:
	// Replays p_list.
	virtual void execute(const RenderListGL &p_list);

	Rasterizer_GL14();
	virtual ~Rasterizer_GL14();

	Rasterizer_GL14(const Rasterizer_GL14 &) = delete;
	Rasterizer_GL14 &operator=(const Rasterizer_GL14 &) = delete;
};
