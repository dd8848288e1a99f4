// GLStateCache: the GL state one replay of the rasterizer has set so far, so
// that a draw skips every call that would set what is already set: binds,
// client arrays, enables and the material state a run of like materials
// repeats. Each setter calls GL only when the value differs from the one it
// last set, or when it does not know the value.
//
// The cache knows only what went through it. It starts a replay knowing
// nothing (other code sets GL state between replays: the renderer's frame
// start, surfaces binding buffers as they upload, textures, the window
// layer), and forget() ends what it knows wherever code it cannot see runs
// in the middle of one (a screen copy pasting into a texture). Calls that
// change a tracked value without it make it wrong: GL state the cache tracks
// is set through it, or followed by the matching forget.
#pragma once

#include <GL/glew.h>

class GLStateCache {
public:
	// The capabilities it tracks; others go to GL every time.
	enum Cap {
		CAP_BLEND,
		CAP_DEPTH_TEST,
		CAP_LIGHTING,
		CAP_CULL_FACE,
		CAP_ALPHA_TEST,
		CAP_COLOR_MATERIAL,
		CAP_TEXTURE_2D,
		CAP_MAX,
	};
	// The client arrays it tracks.
	enum Array {
		ARRAY_VERTEX,
		ARRAY_NORMAL,
		ARRAY_COLOR,
		ARRAY_TEX_COORD,
		ARRAY_MAX,
	};

private:
	enum Known : signed char {
		UNKNOWN = -1,
		OFF = 0,
		ON = 1,
	};
	Known caps[CAP_MAX];
	Known arrays[ARRAY_MAX];
	Known depth_mask_on;
	GLenum cull_face_mode; // 0: unknown, here and below
	GLenum depth_function;
	GLenum polygon_fill;
	GLenum matrix;
	GLenum alpha_function;
	GLfloat alpha_reference;
	bool color_material_known; // glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE) is set
	bool array_buffer_known, element_buffer_known;
	GLuint array_buffer, element_buffer;
	bool arrays_taken; // an array was enabled or a buffer bound since the last release_arrays
	// The material of both faces, glMaterial's parameters; the current colour
	// and the diffuse colour are set together, as a material sets them.
	bool ambient_known, color_known, specular_known, emission_known, shininess_known;
	GLfloat ambient[4], color[4], specular[4], emission[4];
	GLfloat shininess;

public:
	// Everything unknown: the next setting of each value calls GL.
	void forget();
	// The current colour (and the diffuse colour that follows it) changed
	// behind the cache: immediate-mode vertices, a drawn colour array.
	void forget_color() { color_known = false; }
	// Every client array off and no buffer bound to either target, as
	// immediate-mode drawing and code outside the replay expect them: where
	// surfaces stop being drawn. Nothing to do when the cache has enabled
	// no array and bound no buffer since the last release.
	void release_arrays();

	void set_enabled(Cap p_cap, bool p_on);
	void set_client_array(Array p_array, bool p_on);
	void set_depth_mask(bool p_on);
	void set_cull_face(GLenum p_mode);
	void set_depth_func(GLenum p_function);
	void set_polygon_mode(GLenum p_mode); // of both faces
	void set_alpha_func(GLenum p_function, GLfloat p_reference);
	void set_color_material(); // both faces' diffuse follows the current colour
	void set_matrix_mode(GLenum p_mode);
	void bind_array_buffer(GLuint p_id);
	void bind_element_buffer(GLuint p_id);
	// glMaterialfv of both faces: GL_AMBIENT, GL_SPECULAR or GL_EMISSION.
	void set_material(GLenum p_parameter, const GLfloat p_rgba[4]);
	// glColor4f, then glMaterialfv(GL_DIFFUSE) of both faces, with p_rgba.
	void set_color_and_diffuse(const GLfloat p_rgba[4]);
	void set_shininess(GLfloat p_shininess);

	GLStateCache() { forget(); }
};
