#include "drivers/opengl/rasterizer_gl14.h"

#include "render/renderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>

typedef RenderListGL::Element Element;
typedef RenderListGL::SurfaceElement SurfaceElement;
typedef RenderListGL::PrimitiveElement PrimitiveElement;

static_assert(sizeof(Vector3) == 3 * sizeof(float), "skinned positions are handed to GL as packed floats");

// GL's shininess exponent lies in 0..128 (GL refuses others); materials hint
// 0..1 and are sent x 255, so anything above about 0.5 is held at GL's
// limit, and what is not a number at 0.
static const float MAX_GL_SHININESS = 128.0f;

Uint32 Rasterizer_GL14::pass_batches = 0;

static void color_to_floats(const Color &p_color, float r_rgba[4], float p_alpha) {
	r_rgba[0] = p_color.r / 255.0f;
	r_rgba[1] = p_color.g / 255.0f;
	r_rgba[2] = p_color.b / 255.0f;
	r_rgba[3] = p_alpha;
}

void Rasterizer_GL14::load_modelview(const Matrix4 &p_world) {
	gl.set_matrix_mode(GL_MODELVIEW);
	glLoadMatrixf(&view.elements[0][0]);
	glMultMatrixf(&p_world.elements[0][0]);
}

void Rasterizer_GL14::set_blend(bool p_alpha) {
	gl.set_enabled(GLStateCache::CAP_BLEND, p_alpha);
	gl.set_depth_mask(!p_alpha);
}

void Rasterizer_GL14::assign_lights(Light_GL *const *p_lights, int p_count) {
	LightSlots::SlotChange changes[MAX_GL_LIGHTS];
	lights.assign(p_lights, p_count, view, changes);
	for (int j = 0; j < MAX_GL_LIGHTS; j++) {
		if (changes[j].disable)
			glDisable(GLenum(GL_LIGHT0 + j));
	}
	for (int j = 0; j < MAX_GL_LIGHTS; j++) {
		const LightSlots::SlotChange &change = changes[j];
		if (!change.configure)
			continue;
		const GLenum light = GLenum(GL_LIGHT0 + j);
		glEnable(light);
		glLightfv(light, GL_AMBIENT, change.ambient);
		glLightfv(light, GL_DIFFUSE, change.diffuse);
		glLightfv(light, GL_SPECULAR, change.specular);
		if (!change.positioned)
			continue;
		// The direction is in eye space already: GL must not move it again.
		gl.set_matrix_mode(GL_MODELVIEW);
		glPushMatrix();
		glLoadIdentity();
		glLightfv(light, GL_POSITION, change.position);
		glPopMatrix();
	}
}

void Rasterizer_GL14::apply_material(const Material_GL *p_material) {
	gl.set_enabled(GLStateCache::CAP_COLOR_MATERIAL, true);
	gl.set_color_material();
	float color[4];
	color_to_floats(p_material->ambient, color, 1);
	gl.set_material(GL_AMBIENT, color);
	color_to_floats(p_material->diffuse, color, 1 - p_material->transparency);
	gl.set_color_and_diffuse(color);
	color_to_floats(p_material->specular, color, 1);
	gl.set_material(GL_SPECULAR, color);
	color_to_floats(p_material->emission, color, 1);
	gl.set_material(GL_EMISSION, color);
	float shininess = p_material->shininess * 255.0f;
	gl.set_shininess(shininess >= 0 ? std::min(shininess, MAX_GL_SHININESS) : 0.0f);

	gl.set_enabled(GLStateCache::CAP_CULL_FACE, !p_material->double_sided);
	if (!p_material->double_sided)
		gl.set_cull_face(p_material->invert_normals ? GL_FRONT : GL_BACK);
	gl.set_enabled(GLStateCache::CAP_LIGHTING, p_material->shaded);
	gl.set_enabled(GLStateCache::CAP_ALPHA_TEST, p_material->scissor_alpha);
	if (p_material->scissor_alpha)
		gl.set_alpha_func(GL_GREATER, p_material->scissor_alpha_treshold);

	static const GLenum depth_functions[] = { GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS };
	if (p_material->test_z == Renderer::DEPTH_TEST_NONE) {
		gl.set_enabled(GLStateCache::CAP_DEPTH_TEST, false);
	} else if (p_material->test_z >= Renderer::DEPTH_TEST_NEVER && p_material->test_z <= Renderer::DEPTH_TEST_ALWAYS) {
		gl.set_enabled(GLStateCache::CAP_DEPTH_TEST, true);
		gl.set_depth_func(depth_functions[p_material->test_z - Renderer::DEPTH_TEST_NEVER]);
	}
	gl.set_depth_mask(!p_material->has_alpha());
	gl.set_polygon_mode(p_material->wireframe ? GL_LINE : GL_FILL);
}

/* Primitives */

// Drawn in immediate mode, with no client array enabled and no buffer
// bound, as every primitive always was.
void Rasterizer_GL14::draw_primitive(const PrimitiveElement *p_element) {
	gl.release_arrays();
	if (p_element->material)
		apply_material(p_element->material);
	set_blend(p_element->has_alpha);
	if (p_element->lights)
		assign_lights(p_element->lights, p_element->light_count);
	if (p_element->matrix)
		load_modelview(*p_element->matrix);
	// Its vertices were refused when it was recorded.
	if (!p_element->vertices)
		return;

	const int points = (p_element->flags & RenderListGL::PRIMITIVE_POINTS_MASK) + 1;
	const bool uvs = p_element->flags & RenderListGL::PRIMITIVE_UVS;
	const bool normals = p_element->flags & RenderListGL::PRIMITIVE_NORMALS;
	const bool colors = p_element->flags & RenderListGL::PRIMITIVE_COLORS;
	if (!uvs) {
		gl.set_enabled(GLStateCache::CAP_TEXTURE_2D, false);
	} else if (p_element->texture) {
		gl.set_enabled(GLStateCache::CAP_TEXTURE_2D, true);
		glBindTexture(GL_TEXTURE_2D, p_element->texture->get_gl_tex_id());
	}
	set_blend(p_element->has_alpha);
	// The vertices set the current colour (and the diffuse colour that
	// follows it) behind the cache.
	gl.forget_color();
	if (!colors)
		glColor4f(1, 1, 1, 1);

	static const GLenum modes[4] = { GL_POINTS, GL_LINES, GL_TRIANGLES, GL_QUADS };
	glBegin(modes[points - 1]);
	for (int i = 0; i < points; i++) {
		if (normals) {
			const Sint8 *n = p_element->normals + i * 3;
			glNormal3f(n[0] / 127.0f, n[1] / 127.0f, n[2] / 127.0f);
		}
		if (colors) {
			const Color &c = p_element->colors[i];
			glColor4f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
		}
		if (uvs)
			glTexCoord2f(p_element->uvs[i * 2], p_element->uvs[i * 2 + 1]);
		const Vector3 &v = p_element->vertices[i];
		glVertex3f(v.x, v.y, v.z);
	}
	glEnd();
	if (p_element->texture)
		gl.set_enabled(GLStateCache::CAP_TEXTURE_2D, false);
}

/* Surfaces */

namespace {

// Where a surface's arrays are read from while its batch is drawn: a bound
// buffer object (addresses are byte offsets) or its locked memory.
struct VertexSource {
	const Uint8 *memory = nullptr; // the locked vertex memory; null with buffer objects
	const Uint8 *weights = nullptr; // the weight pairs of vertex 0, in memory
	bool indexed = false;
	bool colored = false; // a colour array is enabled
	bool ready = false; // the vertex array is set up
};

GLenum primitive_mode(int p_primitive) {
	static const GLenum modes[] = { GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_LINE_LOOP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN };
	return modes[p_primitive];
}

// The checks before anything is bound, each spelled as its report reads;
// *r_drawable is set only when all pass. A surface of buffer objects without
// a vertex buffer would have its byte offsets read as addresses; stored
// indices past the vertices would read past them.
void check_drawable(const Surface_GL14 *surf, bool *r_drawable) {
	*r_drawable = false;
	FAIL_IF(!surf);
	FAIL_IF(!surf->configured);
	FAIL_IF(!surf->use_VBO && surf->vertex_mem.is_null());
	FAIL_IF(surf->use_VBO && surf->vertex_id==0);
	FAIL_INDEX(surf->primitive, Surface::PRIMITIVE_TRIANGLE_FAN + 1);
	for (int i = 0; i < surf->array_count; i++) {
		const Surface_GL14::ArrayData &a = surf->array[i];
		if (a.type == Surface::ARRAY_INDEX && a.configured && surf->index_array_len > 0)
			FAIL_IF(!surf->indices_in_range);
	}
	*r_drawable = true;
}

// Enables the client arrays of surf's configured array records, and turns
// off those a surface drawn before enabled that surf has not. An array
// record not written yet is skipped, but without positions nothing can be
// drawn: r_source.ready then stays false (and the arrays as they were).
void enable_arrays(GLStateCache &gl, const Surface_GL14 *surf, VertexSource &r_source) {
	const GLsizei stride = surf->stride;
	bool used[GLStateCache::ARRAY_MAX] = {};
	for (int i = 0; i < surf->array_count; i++) {
		const Surface_GL14::ArrayData &a = surf->array[i];
		if (!a.configured) {
			FAIL_IF(a.type==Surface::ARRAY_VERTEX);
		}
		CONTINUE_IF(!a.configured);
		// With buffer objects GL takes the offset in the buffer where it
		// takes an address.
		const void *address = r_source.memory ? static_cast<const void *>(r_source.memory + a.offset) : reinterpret_cast<const void *>(uintptr_t(a.offset));
		if (a.type == Surface::ARRAY_VERTEX) {
			gl.set_client_array(GLStateCache::ARRAY_VERTEX, true);
			used[GLStateCache::ARRAY_VERTEX] = true;
			glVertexPointer(3, GL_FLOAT, stride, address);
		} else if (a.type == Surface::ARRAY_NORMAL) {
			gl.set_client_array(GLStateCache::ARRAY_NORMAL, true);
			used[GLStateCache::ARRAY_NORMAL] = true;
			glNormalPointer(GL_FLOAT, stride, address);
		} else if (a.type == Surface::ARRAY_COLOR) {
			gl.set_client_array(GLStateCache::ARRAY_COLOR, true);
			used[GLStateCache::ARRAY_COLOR] = true;
			glColorPointer(4, GL_UNSIGNED_BYTE, stride, address);
		} else if (a.type >= Surface::ARRAY_TEX_UV_0 && a.type <= Surface::ARRAY_TEX_UV_7) {
			// Only unit 0 is textured: the last coordinate array feeds it.
			gl.set_client_array(GLStateCache::ARRAY_TEX_COORD, true);
			used[GLStateCache::ARRAY_TEX_COORD] = true;
			glTexCoordPointer(2, GL_FLOAT, stride, address);
		} else if (a.type == Surface::ARRAY_WEIGHTS) {
			r_source.weights = r_source.memory ? r_source.memory + a.offset : nullptr;
		} else if (a.type == Surface::ARRAY_INDEX) {
			r_source.indexed = surf->index_array_len > 0;
		}
	}
	for (int i = 0; i < GLStateCache::ARRAY_MAX; i++) {
		if (!used[i])
			gl.set_client_array(GLStateCache::Array(i), false);
	}
	r_source.colored = used[GLStateCache::ARRAY_COLOR];
	r_source.ready = true;
}

// The surface's own material, or the renderer's default one (kept alive in
// r_keep); null, reported, when there is none.
void find_material(const Surface_GL14 *p_surface, IRef<Material_GL> &r_keep, Material_GL **r_material) {
	*r_material = p_surface->material.is_null() ? nullptr : p_surface->material.ptr();
	if (*r_material)
		return;
	Renderer *renderer = Renderer::get_singleton();
	if (renderer)
		r_keep = IRef<Material_GL>(renderer->get_default_material());
	Material_GL *material = r_keep.is_null() ? nullptr : r_keep.ptr();
	FAIL_IF(!material);
	*r_material = material;
}

} // namespace

void Rasterizer_GL14::draw_pass(const Material_GL *p_material, int p_count, bool p_indexed) {
	const Surface_GL14 *surf = batch[0]->surface;
	bool textured = false;
	bool sphere_map = false;
	if (!p_material->diffuse_texture.is_null()) {
		gl.set_enabled(GLStateCache::CAP_TEXTURE_2D, true);
		glBindTexture(GL_TEXTURE_2D, p_material->diffuse_texture->get_gl_tex_id());
		textured = true;
	} else {
		gl.set_enabled(GLStateCache::CAP_TEXTURE_2D, false);
		if (!p_material->reflection_texture.is_null()) {
			gl.set_enabled(GLStateCache::CAP_TEXTURE_2D, true);
			glBindTexture(GL_TEXTURE_2D, p_material->reflection_texture->get_gl_tex_id());
			glEnable(GL_TEXTURE_GEN_S);
			glEnable(GL_TEXTURE_GEN_T);
			const GLint sphere = GL_SPHERE_MAP;
			glTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &sphere);
			glTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &sphere);
			textured = true;
			sphere_map = true;
		}
	}

	const GLenum mode = primitive_mode(surf->primitive);
	// Indices are stored in 2 bytes up to 65536 of them, in 4 above.
	const GLenum index_type = surf->index_array_len > 65536 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
	for (int i = 0; i < p_count; i++) {
		if (batch[i]->matrix)
			load_modelview(*batch[i]->matrix);
		if (!p_indexed) {
			glDrawArrays(mode, 0, surf->array_len);
		} else if (surf->use_VBO) {
			gl.bind_element_buffer(surf->index_id);
			glDrawElements(mode, surf->index_array_len, index_type, nullptr);
		} else if (!surf->index_mem.is_null() && Memory::lock(surf->index_mem) == OK) {
			// Indices in memory: GL must not take the address as an offset
			// into a buffer an earlier surface left bound.
			gl.bind_element_buffer(0);
			glDrawElements(mode, surf->index_array_len, index_type, Memory::get(surf->index_mem));
			Memory::unlock(surf->index_mem);
		}
	}

	if (textured)
		gl.set_enabled(GLStateCache::CAP_TEXTURE_2D, false);
	if (sphere_map) {
		glDisable(GL_TEXTURE_GEN_S);
		glDisable(GL_TEXTURE_GEN_T);
	}
}

void Rasterizer_GL14::draw_surface_batch(int p_count) {
	const SurfaceElement *leading = batch[0];
	const Surface_GL14 *surf = leading->surface;
	bool drawable;
	check_drawable(surf, &drawable);
	if (!drawable)
		return;

	VertexSource source;
	if (surf->use_VBO) {
		gl.bind_array_buffer(surf->vertex_id);
	} else {
		if (Memory::lock(surf->vertex_mem) != OK)
			return;
		source.memory = static_cast<const Uint8 *>(Memory::get(surf->vertex_mem));
		// Addresses in memory, not offsets into a buffer an earlier
		// surface left bound.
		gl.bind_array_buffer(0);
	}
	set_blend(leading->has_alpha || (leading->material && leading->material->has_alpha()));
	enable_arrays(gl, surf, source);

	if (source.ready) {
		if (skin_vertices(source.memory, source.weights, surf->stride, surf->array_len, leading->skeleton, skin_buffer))
			glVertexPointer(3, GL_FLOAT, 0, skin_buffer);
		IRef<Material_GL> keep;
		Material_GL *material;
		find_material(surf, keep, &material);
		if (material) {
			// The chain of further passes ends where it comes back to a
			// material already drawn for this batch.
			if (++pass_batches == 0)
				pass_batches = 1; // 0 is a new material's
			const Uint32 stamp = pass_batches;
			for (Material_GL *m = material; m && m->pass_stamp != stamp; m = m->next_pass.is_null() ? nullptr : m->next_pass.ptr()) {
				m->pass_stamp = stamp;
				apply_material(m);
				draw_pass(m, p_count, source.indexed);
			}
			if (leading->material) {
				apply_material(leading->material);
				draw_pass(leading->material, p_count, source.indexed);
			}
		}
	}

	// The arrays stay enabled and the buffers bound for the next surface,
	// which is drawn with the same most of the time; release_arrays turns
	// them off where surfaces end. Memory arrays are set anew by every
	// surface, so their addresses are never drawn from after the unlock.
	// A drawn colour array leaves the current colour undefined.
	if (source.colored)
		gl.forget_color();
	if (!surf->use_VBO)
		Memory::unlock(surf->vertex_mem);
}

/* The replay */

void Rasterizer_GL14::execute(const RenderListGL &p_list) {
	projection = Matrix4();
	world = Matrix4();
	view = Matrix4();
	lights.release_all();
	// GL state was set outside since the last replay.
	gl.forget();

	const int count = p_list.get_element_count();
	for (int i = 0; i < count; i++) {
		const Element *element = p_list.get_element(i);
		switch (element->type) {
			case RenderListGL::TYPE_CLEAR: {
				const RenderListGL::Clear *clear = static_cast<const RenderListGL::Clear *>(element);
				gl.set_depth_mask(true);
				GLbitfield mask = 0;
				if (clear->flags & Renderer::CLEAR_COLOR) {
					glClearColor(clear->color.r / 255.0f, clear->color.g / 255.0f, clear->color.b / 255.0f, clear->color.a / 255.0f);
					mask |= GL_COLOR_BUFFER_BIT;
				}
				if (clear->flags & Renderer::CLEAR_DEPTH) {
					glClearDepth(clear->depth);
					mask |= GL_DEPTH_BUFFER_BIT;
				}
				if (clear->flags & Renderer::CLEAR_STENCIL)
					mask |= GL_STENCIL_BUFFER_BIT;
				glClear(mask);
			} break;
			case RenderListGL::TYPE_SET_LIGHTS: {
				const RenderListGL::SetLights *set_lights = static_cast<const RenderListGL::SetLights *>(element);
				assign_lights(set_lights->lights, set_lights->count);
			} break;
			case RenderListGL::TYPE_SET_MATRIX: {
				const RenderListGL::SetMatrix *set_matrix = static_cast<const RenderListGL::SetMatrix *>(element);
				if (set_matrix->mode == Renderer::MATRIX_PROJECTION) {
					projection = *set_matrix->matrix;
					gl.set_matrix_mode(GL_PROJECTION);
					glLoadMatrixf(&projection.elements[0][0]);
				} else if (set_matrix->mode == Renderer::MATRIX_CAMERA) {
					view = *set_matrix->matrix;
					view.set_as_inverse();
					load_modelview(world);
				} else if (set_matrix->mode == Renderer::MATRIX_WORLD) {
					world = *set_matrix->matrix;
					load_modelview(world);
				}
			} break;
			case RenderListGL::TYPE_SET_MATERIAL:
				apply_material(static_cast<const RenderListGL::SetMaterial *>(element)->material);
				break;
			case RenderListGL::TYPE_SET_FOG: {
				const RenderListGL::SetFog *fog = static_cast<const RenderListGL::SetFog *>(element);
				if (fog->mode == Renderer::FOG_DISABLED) {
					glDisable(GL_FOG);
					break;
				}
				glEnable(GL_FOG);
				const GLfloat mode = GLfloat(fog->mode == Renderer::FOG_EXP ? GL_EXP : fog->mode == Renderer::FOG_EXP2 ? GL_EXP2 : GL_LINEAR);
				glFogfv(GL_FOG_MODE, &mode);
				glFogf(GL_FOG_DENSITY, fog->density);
				glFogf(GL_FOG_START, fog->start);
				glFogf(GL_FOG_END, fog->end);
				glFogf(GL_FOG_INDEX, fog->index);
				float color[4];
				color_to_floats(fog->color, color, fog->color.a / 255.0f);
				glFogfv(GL_FOG_COLOR, color);
				glFogi(GL_FOG_COORDINATE_SOURCE, GL_FRAGMENT_DEPTH);
			} break;
			case RenderListGL::TYPE_SET_TEXTURE: {
				const Texture_GL *texture = static_cast<const RenderListGL::SetTexture *>(element)->texture;
				gl.set_enabled(GLStateCache::CAP_TEXTURE_2D, true);
				glActiveTextureARB(GL_TEXTURE0_ARB);
				glBindTexture(GL_TEXTURE_2D, texture->get_gl_tex_id());
				glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
			} break;
			case RenderListGL::TYPE_PRIMITIVE:
				draw_primitive(static_cast<const PrimitiveElement *>(element));
				break;
			case RenderListGL::TYPE_SURFACE: {
				int batched = gather_surface_batch(p_list, i, batch);
				if (batched < 1)
					continue;
				const SurfaceElement *leading = batch[0];
				set_blend(leading->has_alpha);
				if (leading->lights)
					assign_lights(leading->lights, leading->light_count);
				draw_surface_batch(batched);
				i += batched - 1;
			} break;
			case RenderListGL::TYPE_COPY_SCREEN_TO_TEXTURE: {
				Texture_GL *t = static_cast<const RenderListGL::CopyScreenToTexture *>(element)->texture;
				CONTINUE_IF(!t->is_active());
				// An Image holds 1 to 4096 pixels a side: a texture GL gave
				// more cannot take a resized copy.
				CONTINUE_IF(t->get_width()<1 || t->get_height()<1 || t->get_width()>4096 || t->get_height()>4096);
				GLfloat vp[4];
				glGetFloatv(GL_VIEWPORT, vp);
				DVector<Uint8> imgdata;
				imgdata.resize(int(vp[2] * vp[3] * 3));
				CONTINUE_IF(imgdata.size() != (vp[2]*vp[3]*3));
				// The texture's upload sets GL state behind the cache.
				gl.release_arrays();
				paste_screen(t, imgdata, int(vp[2]), int(vp[3]));
				gl.forget();
			} break;
			default:
				break;
		}
	}
	gl.release_arrays();
}

// The viewport as it stands at this point of the replay, read into
// p_bytes (w x h x 3), resized to the texture, rows turned top to bottom,
// then pasted: paste_area widens the RGB pixels to the texture's format
// (alpha 255), or refuses a grey texture with its report.
void Rasterizer_GL14::paste_screen(Texture_GL *t, DVector<Uint8> &p_bytes, int p_width, int p_height) {
	p_bytes.write_lock();
	Uint8 *bytes = p_bytes.data();
	if (bytes) {
		// Rows of w x 3 bytes, packed: GL's default 4-byte rows would
		// overrun the buffer whenever w x 3 is not a multiple of 4.
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glReadPixels(0, 0, p_width, p_height, GL_RGB, GL_UNSIGNED_BYTE, bytes);
	}
	p_bytes.unlock();
	FAIL_IF(!bytes);
	Image image(p_width, p_height, Image::FORMAT_RGB, p_bytes);
	image.resize(t->get_width(), t->get_height(), Image::INTERPOLATE_BILINEAR);
	image.flip_h();
	t->paste_area(0, 0, image);
}

Rasterizer_GL14::Rasterizer_GL14() {
	skin_buffer = pool_new_array(Vector3, MAX_SKINNED_VERTICES);
}

Rasterizer_GL14::~Rasterizer_GL14() {
	if (skin_buffer)
		pool_delete_array(skin_buffer);
	lights.release_all();
}
