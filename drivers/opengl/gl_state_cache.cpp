/*
 * Remembers the last value sent to GL for each tracked setting and drops calls that would repeat
 * it. Every setter has the same shape: compare with the record, return if it is known and equal,
 * otherwise call GL and update the record. forget() voids the records without touching GL, while
 * release_arrays() does change GL, going through the setters so that the records stay true.
 */
#include "drivers/opengl/gl_state_cache.h"

#include <cstring>

// Indexed by Cap, so the order must match that enum.
static const GLenum cap_names[GLStateCache::CAP_MAX] = {
	GL_BLEND,
	GL_DEPTH_TEST,
	GL_LIGHTING,
	GL_CULL_FACE,
	GL_ALPHA_TEST,
	GL_COLOR_MATERIAL,
	GL_TEXTURE_2D,
};

// Indexed by Array, in that enum's order.
static const GLenum array_names[GLStateCache::ARRAY_MAX] = {
	GL_VERTEX_ARRAY,
	GL_NORMAL_ARRAY,
	GL_COLOR_ARRAY,
	GL_TEXTURE_COORD_ARRAY,
};

// Colours are compared bit for bit: a value that is not a number never
// equals itself, so it is always sent, as it always was.
static bool same_rgba(const GLfloat p_a[4], const GLfloat p_b[4]) {
	return memcmp(p_a, p_b, 4 * sizeof(GLfloat)) == 0;
}

// Zero can stand for unknown in the GLenum fields because no valid mode or function for them is 0.
// Buffer id 0 is a real value (nothing bound), so the buffers need separate flags. The material
// colours keep their old contents, which are not read while their flags are false.
void GLStateCache::forget() {
	for (Known &cap : caps)
		cap = UNKNOWN;
	for (Known &array : arrays)
		array = UNKNOWN;
	depth_mask_on = UNKNOWN;
	cull_face_mode = 0;
	depth_function = 0;
	polygon_fill = 0;
	matrix = 0;
	alpha_function = 0;
	alpha_reference = 0;
	color_material_known = false;
	array_buffer_known = element_buffer_known = false;
	array_buffer = element_buffer = 0;
	// After this release_arrays() does nothing until an array is enabled or a buffer bound again,
	// so arrays still on must be released before forgetting.
	arrays_taken = false;
	ambient_known = color_known = specular_known = emission_known = shininess_known = false;
	shininess = 0;
}

// The arrays no replay enables are turned off too, as they always were.
void GLStateCache::release_arrays() {
	if (!arrays_taken)
		return;
	// Stays false through the calls below, since turning an array off or binding 0 does not raise
	// it. An array whose state is unknown is still turned off, because UNKNOWN differs from OFF.
	arrays_taken = false;
	glDisableClientState(GL_EDGE_FLAG_ARRAY);
	glDisableClientState(GL_INDEX_ARRAY);
	glDisableClientState(GL_FOG_COORDINATE_ARRAY);
	for (int i = 0; i < ARRAY_MAX; i++)
		set_client_array(Array(i), false);
	bind_array_buffer(0);
	bind_element_buffer(0);
}

void GLStateCache::set_enabled(Cap p_cap, bool p_on) {
	Known want = p_on ? ON : OFF;
	// UNKNOWN equals neither ON nor OFF, so the first call after forget() always reaches GL.
	if (caps[p_cap] == want)
		return;
	if (p_on)
		glEnable(cap_names[p_cap]);
	else
		glDisable(cap_names[p_cap]);
	caps[p_cap] = want;
}

void GLStateCache::set_client_array(Array p_array, bool p_on) {
	Known want = p_on ? ON : OFF;
	if (arrays[p_array] == want)
		return;
	// Once raised it stays up even if the array is turned off again; only release_arrays() and
	// forget() lower it.
	arrays_taken = arrays_taken || p_on;
	if (p_on)
		glEnableClientState(array_names[p_array]);
	else
		glDisableClientState(array_names[p_array]);
	arrays[p_array] = want;
}

void GLStateCache::set_depth_mask(bool p_on) {
	Known want = p_on ? ON : OFF;
	if (depth_mask_on == want)
		return;
	glDepthMask(p_on ? GL_TRUE : GL_FALSE);
	depth_mask_on = want;
}

void GLStateCache::set_cull_face(GLenum p_mode) {
	if (cull_face_mode == p_mode)
		return;
	glCullFace(p_mode);
	cull_face_mode = p_mode;
}

void GLStateCache::set_depth_func(GLenum p_function) {
	if (depth_function == p_function)
		return;
	glDepthFunc(p_function);
	depth_function = p_function;
}

void GLStateCache::set_polygon_mode(GLenum p_mode) {
	if (polygon_fill == p_mode)
		return;
	glPolygonMode(GL_FRONT_AND_BACK, p_mode);
	polygon_fill = p_mode;
}

void GLStateCache::set_alpha_func(GLenum p_function, GLfloat p_reference) {
	// The reference is compared by its bits, so 0.0 and -0.0 count as different. After forget()
	// its 0 is not mistaken for a known value, as the function no longer matches.
	if (alpha_function == p_function && memcmp(&alpha_reference, &p_reference, sizeof(GLfloat)) == 0)
		return;
	glAlphaFunc(p_function, p_reference);
	alpha_function = p_function;
	alpha_reference = p_reference;
}

// The arguments are fixed, so a flag is all there is to remember.
void GLStateCache::set_color_material() {
	if (color_material_known)
		return;
	glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
	color_material_known = true;
}

void GLStateCache::set_matrix_mode(GLenum p_mode) {
	if (matrix == p_mode)
		return;
	glMatrixMode(p_mode);
	matrix = p_mode;
}

void GLStateCache::bind_array_buffer(GLuint p_id) {
	// Without the flag, binding 0 right after forget() would be skipped and a buffer bound
	// elsewhere would stay bound.
	if (array_buffer_known && array_buffer == p_id)
		return;
	arrays_taken = arrays_taken || p_id;
	glBindBufferARB(GL_ARRAY_BUFFER_ARB, p_id);
	array_buffer = p_id;
	array_buffer_known = true;
}

void GLStateCache::bind_element_buffer(GLuint p_id) {
	if (element_buffer_known && element_buffer == p_id)
		return;
	arrays_taken = arrays_taken || p_id;
	glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, p_id);
	element_buffer = p_id;
	element_buffer_known = true;
}

// p_parameter must be one of the three: any value other than GL_AMBIENT or GL_SPECULAR is recorded
// in the emission slot.
void GLStateCache::set_material(GLenum p_parameter, const GLfloat p_rgba[4]) {
	bool *known = p_parameter == GL_AMBIENT ? &ambient_known : p_parameter == GL_SPECULAR ? &specular_known : &emission_known;
	GLfloat *value = p_parameter == GL_AMBIENT ? ambient : p_parameter == GL_SPECULAR ? specular : emission;
	if (*known && same_rgba(value, p_rgba))
		return;
	glMaterialfv(GL_FRONT_AND_BACK, p_parameter, p_rgba);
	memcpy(value, p_rgba, 4 * sizeof(GLfloat));
	*known = true;
}

// With GL_COLOR_MATERIAL off the current colour does not reach the material, so the diffuse colour
// is sent as well. One record covers both, and forget_color() makes the next call send both again.
void GLStateCache::set_color_and_diffuse(const GLfloat p_rgba[4]) {
	if (color_known && same_rgba(color, p_rgba))
		return;
	glColor4f(p_rgba[0], p_rgba[1], p_rgba[2], p_rgba[3]);
	glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, p_rgba);
	memcpy(color, p_rgba, 4 * sizeof(GLfloat));
	color_known = true;
}

void GLStateCache::set_shininess(GLfloat p_shininess) {
	// The flag is needed because forget() leaves 0 here, which is also a valid shininess.
	if (shininess_known && memcmp(&shininess, &p_shininess, sizeof(GLfloat)) == 0)
		return;
	glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, p_shininess);
	shininess = p_shininess;
	shininess_known = true;
}
