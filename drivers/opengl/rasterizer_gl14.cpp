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

void Rasterizer_GL14::load_modelview(const Matrix4 &p_world) const {
	glMatrixMode(GL_MODELVIEW);
	glLoadMatrixf(&view.elements[0][0]);
	glMultMatrixf(&p_world.elements[0][0]);
}

void Rasterizer_GL14::set_blend(bool p_alpha) const {
	if (p_alpha) {
		glEnable(GL_BLEND);
		glDepthMask(GL_FALSE);
	} else {
		glDisable(GL_BLEND);
		glDepthMask(GL_TRUE);
	}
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
		glMatrixMode(GL_MODELVIEW);
		glPushMatrix();
		glLoadIdentity();
		glLightfv(light, GL_POSITION, change.position);
		glPopMatrix();
	}
}

void Rasterizer_GL14::apply_material(const Material_GL *p_material) const {
	glEnable(GL_COLOR_MATERIAL);
	glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
	float color[4];
	color_to_floats(p_material->ambient, color, 1);
	glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, color);
	color_to_floats(p_material->diffuse, color, 1 - p_material->transparency);
	glColor4f(color[0], color[1], color[2], color[3]);
	glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, color);
	color_to_floats(p_material->specular, color, 1);
	glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, color);
	color_to_floats(p_material->emission, color, 1);
	glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, color);
	float shininess = p_material->shininess * 255.0f;
	glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess >= 0 ? std::min(shininess, MAX_GL_SHININESS) : 0.0f);

	if (p_material->double_sided) {
		glDisable(GL_CULL_FACE);
	} else {
		glEnable(GL_CULL_FACE);
		glCullFace(p_material->invert_normals ? GL_FRONT : GL_BACK);
	}
	if (p_material->shaded)
		glEnable(GL_LIGHTING);
	else
		glDisable(GL_LIGHTING);
	if (p_material->scissor_alpha) {
		glEnable(GL_ALPHA_TEST);
		glAlphaFunc(GL_GREATER, p_material->scissor_alpha_treshold);
	} else {
		glDisable(GL_ALPHA_TEST);
	}

	static const GLenum depth_functions[] = { GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS };
	if (p_material->test_z == Renderer::DEPTH_TEST_NONE) {
		glDisable(GL_DEPTH_TEST);
	} else if (p_material->test_z >= Renderer::DEPTH_TEST_NEVER && p_material->test_z <= Renderer::DEPTH_TEST_ALWAYS) {
		glEnable(GL_DEPTH_TEST);
		glDepthFunc(depth_functions[p_material->test_z - Renderer::DEPTH_TEST_NEVER]);
	}
	glDepthMask(p_material->has_alpha() ? GL_FALSE : GL_TRUE);
	glPolygonMode(GL_FRONT_AND_BACK, p_material->wireframe ? GL_LINE : GL_FILL);
}

/* Primitives */

void Rasterizer_GL14::draw_primitive(const PrimitiveElement *p_element) {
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
		glDisable(GL_TEXTURE_2D);
	} else if (p_element->texture) {
		glEnable(GL_TEXTURE_2D);
		glBindTexture(GL_TEXTURE_2D, p_element->texture->get_gl_tex_id());
	}
	set_blend(p_element->has_alpha);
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
		glDisable(GL_TEXTURE_2D);
}

/* Surfaces */

namespace {

// Where a surface's arrays are read from while its batch is drawn: a bound
// buffer object (addresses are byte offsets) or its locked memory.
struct VertexSource {
	const Uint8 *memory = nullptr; // the locked vertex memory; null with buffer objects
	const Uint8 *weights = nullptr; // the weight pairs of vertex 0, in memory
	bool indexed = false;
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

// Enables the client arrays of surf's configured array records. An array
// record not written yet is skipped, but without positions nothing can be
// drawn: r_source.ready then stays false.
void enable_arrays(const Surface_GL14 *surf, VertexSource &r_source) {
	const GLsizei stride = surf->stride;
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
			glEnableClientState(GL_VERTEX_ARRAY);
			glVertexPointer(3, GL_FLOAT, stride, address);
		} else if (a.type == Surface::ARRAY_NORMAL) {
			glEnableClientState(GL_NORMAL_ARRAY);
			glNormalPointer(GL_FLOAT, stride, address);
		} else if (a.type == Surface::ARRAY_COLOR) {
			glEnableClientState(GL_COLOR_ARRAY);
			glColorPointer(4, GL_UNSIGNED_BYTE, stride, address);
		} else if (a.type >= Surface::ARRAY_TEX_UV_0 && a.type <= Surface::ARRAY_TEX_UV_7) {
			// Only unit 0 is textured: the last coordinate array feeds it.
			glEnableClientState(GL_TEXTURE_COORD_ARRAY);
			glTexCoordPointer(2, GL_FLOAT, stride, address);
		} else if (a.type == Surface::ARRAY_WEIGHTS) {
			r_source.weights = r_source.memory ? r_source.memory + a.offset : nullptr;
		} else if (a.type == Surface::ARRAY_INDEX) {
			r_source.indexed = surf->index_array_len > 0;
		}
	}
	r_source.ready = true;
}

void disable_arrays() {
	glDisableClientState(GL_EDGE_FLAG_ARRAY);
	glDisableClientState(GL_INDEX_ARRAY);
	glDisableClientState(GL_VERTEX_ARRAY);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glDisableClientState(GL_NORMAL_ARRAY);
	glDisableClientState(GL_COLOR_ARRAY);
	glDisableClientState(GL_FOG_COORDINATE_ARRAY);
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

void Rasterizer_GL14::draw_pass(const Material_GL *p_material, int p_count, bool p_indexed) const {
	const Surface_GL14 *surf = batch[0]->surface;
	bool textured = false;
	bool sphere_map = false;
	if (!p_material->diffuse_texture.is_null()) {
		glEnable(GL_TEXTURE_2D);
		glBindTexture(GL_TEXTURE_2D, p_material->diffuse_texture->get_gl_tex_id());
		textured = true;
	} else {
		glDisable(GL_TEXTURE_2D);
		if (!p_material->reflection_texture.is_null()) {
			glEnable(GL_TEXTURE_2D);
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
			glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, surf->index_id);
			glDrawElements(mode, surf->index_array_len, index_type, nullptr);
		} else if (!surf->index_mem.is_null() && Memory::lock(surf->index_mem) == OK) {
			glDrawElements(mode, surf->index_array_len, index_type, Memory::get(surf->index_mem));
			Memory::unlock(surf->index_mem);
		}
	}

	if (textured)
		glDisable(GL_TEXTURE_2D);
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
		glBindBufferARB(GL_ARRAY_BUFFER_ARB, surf->vertex_id);
	} else {
		if (Memory::lock(surf->vertex_mem) != OK)
			return;
		source.memory = static_cast<const Uint8 *>(Memory::get(surf->vertex_mem));
	}
	set_blend(leading->has_alpha || (leading->material && leading->material->has_alpha()));
	enable_arrays(surf, source);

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

	disable_arrays();
	if (surf->use_VBO) {
		if (source.indexed)
			glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
		glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
	} else {
		Memory::unlock(surf->vertex_mem);
	}
}

/* The replay */

void Rasterizer_GL14::execute(const RenderListGL &p_list) {
	projection = Matrix4();
	world = Matrix4();
	view = Matrix4();
	lights.release_all();

	const int count = p_list.get_element_count();
	for (int i = 0; i < count; i++) {
		const Element *element = p_list.get_element(i);
		switch (element->type) {
			case RenderListGL::TYPE_CLEAR: {
				const RenderListGL::Clear *clear = static_cast<const RenderListGL::Clear *>(element);
				glDepthMask(GL_TRUE);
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
					glMatrixMode(GL_PROJECTION);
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
				glEnable(GL_TEXTURE_2D);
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
				paste_screen(t, imgdata, int(vp[2]), int(vp[3]));
			} break;
			default:
				break;
		}
	}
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
