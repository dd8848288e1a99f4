// LightSlots: which light each of OpenGL's eight fixed-function lights holds
// during a replay, and what a light table asks of them. Kept apart from GL:
// assign() only decides, and the rasterizer applies the changes it returns.
//
// An assignment (one light table):
//   1. a new stamp marks every light of the table, none assigned yet;
//   2. a slot whose light carries the stamp keeps it (no GL change); every
//      other slot is released and switched off;
//   3. the table's lights without a slot, in order, take the empty slots,
//      the search moving forwards from slot 0 and never back; a light that
//      finds none is not shown.
// So a light that stays in consecutive tables keeps its slot and is not
// configured again.
#pragma once

#include "drivers/opengl/light_gl.h"
#include "drivers/opengl/render_list_gl.h"

class LightSlots {
public:
	enum {
		MAX_GL_LIGHTS = RenderListGL::LIGHT_SLOTS,
	};

	// What one assignment asks of one GL light.
	struct SlotChange {
		bool disable = false; // released, or empty: switched off
		bool configure = false; // takes a light: switched on with the values below
		float ambient[4] = {}; // colours / 255, alpha included
		float diffuse[4] = {};
		float specular[4] = {};
		// Directional lights only; spot and point lights keep whatever
		// position the GL light had.
		bool positioned = false;
		float position[4] = {}; // eye space, w = 0: a direction
	};

	IRef<Light_GL> gl_lights[MAX_GL_LIGHTS]; // the light each GL light holds, or null

	// Empties every slot; the GL lights stay as they are until the next
	// assignment changes them.
	void release_all();
	// Assigns the p_count lights of p_lights (null entries skipped) with
	// p_view, the inverse of the camera's placement, for the directions.
	void assign(Light_GL *const *p_lights, int p_count, const Matrix4 &p_view, SlotChange r_changes[MAX_GL_LIGHTS]);

private:
	static Uint32 assignments; // numbers the assignments of the whole process: the stamps

	void set_light(int p_idx, Light_GL *p_light);
	void configure(int p_idx, const Matrix4 &p_view, SlotChange &r_change) const;
};
