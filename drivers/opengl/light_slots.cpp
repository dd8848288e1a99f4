/*
 * Matches a table of lights to GL's light slots without calling GL: the outcome is a set of
 * SlotChange entries for the caller to apply. assign() marks the table's lights, sorts the held
 * slots into kept and released, then fills the empty ones through set_light() and configure(). The
 * marks are stored in the lights themselves, so they mean something only for the latest
 * assignment.
 */
#include "drivers/opengl/light_slots.h"

Uint32 LightSlots::assignments = 0;

void LightSlots::release_all() {
	for (IRef<Light_GL> &slot : gl_lights)
		slot = IRef<Light_GL>();
}

static void color_to_floats(const Color &p_color, float r_rgba[4]) {
	r_rgba[0] = p_color.r / 255.0f;
	r_rgba[1] = p_color.g / 255.0f;
	r_rgba[2] = p_color.b / 255.0f;
	r_rgba[3] = p_color.a / 255.0f;
}

void LightSlots::set_light(int p_idx, Light_GL *p_light) {
	FAIL_INDEX(p_idx, MAX_GL_LIGHTS);
	gl_lights[p_idx] = IRef<Light_GL>(p_light);
}

// p_idx must be a valid slot; assign() passes the one it has just filled.
void LightSlots::configure(int p_idx, const Matrix4 &p_view, SlotChange &r_change) const {
	FAIL_IF(gl_lights[p_idx].is_null());
	const Light_GL *light = gl_lights[p_idx].ptr();
	r_change.configure = true;
	color_to_floats(light->ambient, r_change.ambient);
	color_to_floats(light->diffuse, r_change.diffuse);
	color_to_floats(light->specular, r_change.specular);
	if (light->mode != Light::MODE_DIRECTIONAL)
		return;
	// A directional light shines along its +y axis, taken into eye space.
	Vector3 direction(0, 1, 0);
	(p_view * light->matrix).transform_no_translation(direction);
	// Drops any scale the two matrices brought in.
	direction.normalize();
	r_change.positioned = true;
	r_change.position[0] = direction.x;
	r_change.position[1] = direction.y;
	r_change.position[2] = direction.z;
	r_change.position[3] = 0;
}

void LightSlots::assign(Light_GL *const *p_lights, int p_count, const Matrix4 &p_view, SlotChange r_changes[MAX_GL_LIGHTS]) {
	for (int j = 0; j < MAX_GL_LIGHTS; j++)
		r_changes[j] = SlotChange();
	const Sint32 stamp = Sint32(++assignments); // wraps, and only equality counts
	for (int i = 0; i < p_count; i++) {
		if (!p_lights[i])
			continue;
		p_lights[i]->stamp = stamp;
		p_lights[i]->assigned = false;
	}

	for (int j = 0; j < MAX_GL_LIGHTS; j++) {
		if (!gl_lights[j].is_null() && gl_lights[j]->stamp == stamp) {
			gl_lights[j]->assigned = true;
			continue;
		}
		gl_lights[j] = IRef<Light_GL>();
		// A slot refilled below carries both disable and configure, so the disable has to be
		// applied first.
		r_changes[j].disable = true;
	}

	int slot = 0;
	for (int i = 0; i < p_count; i++) {
		Light_GL *light = p_lights[i];
		if (!light || light->assigned)
			continue;
		// With slots 0 and 2 kept, new lights take 1, then 3: a slot just filled is no longer null
		// and is stepped over.
		while (slot < MAX_GL_LIGHTS && !gl_lights[slot].is_null())
			slot++;
		if (slot == MAX_GL_LIGHTS)
			break;
		set_light(slot, light);
		// A light listed twice takes one slot.
		light->assigned = true;
		configure(slot, p_view, r_changes[slot]);
	}
}
