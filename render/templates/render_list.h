// RenderList: the command buffer of one frame, between a renderer's
// recording side and its replay. Every drawing command appends an element;
// at the end of the frame the driver's replay walks the elements in order.
//
// Everything a frame records (elements, matrix copies, vertex arrays, light
// tables, boxes, and the reference records that keep the resources alive)
// is carved from one byte buffer allocated with the list, so recording never
// allocates. Elements point to resources through plain pointers; one
// IRefCache record per use keeps each resource alive until reset().
//
// Flow of a frame:
//   reset                                     (the renderer's frame_begin)
//   outside a scene: clear, set_matrix, set_lights, set_material,
//     set_texture, set_fog, copy_screen_to_texture append their elements
//   scene_begin
//     set_matrix(MATRIX_WORLD), set_lights, set_material, set_texture only
//     change the current state; add_surface and add_primitive append visual
//     elements that carry that state, a depth and a layer
//   scene_end: the visual elements of the scene are sorted for drawing
//   the replay reads get_element_count() and get_element(i)
//
// Layout invariant: the buffer starts at a multiple of 16 and buffer_pos
// stays one, since every element and reference record is 16-aligned in size
// and every data block is rounded up to 16 bytes. So every allocation starts
// aligned for any type (vtables, pointers, handles, matrices), and a size
// test against what is left counts its padding too: what is left is a
// multiple of 16 as well.
//
// The template parameters are the driver's light, texture, surface,
// skeleton and material classes, the number of light slots and of texture
// units its replay has (carried for the replay; recording is not limited by
// them).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "os/memory.h"
#include "render/renderer.h"
#include "types/global_vars.h"
#include "types/iapi/iref.h"
#include "types/math/color.h"
#include "types/math/matrix4.h"
#include "types/math/rect3.h"

template <class L, class T, class S, class K, class M, int P_LIGHT_SLOTS, int P_TEXTURE_UNITS>
class RenderList {
public:
	enum {
		GUARD_SIZE = 1024, // room kept for the data of a command that passed the fullness test
		ALIGNMENT = 16, // every allocation in the buffer starts at a multiple of this
		LIGHT_SLOTS = P_LIGHT_SLOTS,
		TEXTURE_UNITS = P_TEXTURE_UNITS,
		MAX_LIGHT_TABLE = 255, // a light table's count is an 8-bit field
	};

	enum ElementType {
		TYPE_CLEAR = 0,
		TYPE_SET_LIGHTS = 1,
		TYPE_SET_MATRIX = 2,
		TYPE_SET_MATERIAL = 3,
		TYPE_SET_FOG = 4,
		TYPE_SCENE_BEGIN = 6,
		TYPE_SCENE_END = 7,
		TYPE_SET_TEXTURE = 8,
		TYPE_PRIMITIVE = 9,
		TYPE_SURFACE = 10,
		TYPE_COPY_SCREEN_TO_TEXTURE = 11,
	};

	// Bits of PrimitiveElement::flags.
	enum {
		PRIMITIVE_POINTS_MASK = 3, // the point count - 1
		PRIMITIVE_NORMALS = 4,
		PRIMITIVE_COLORS = 16,
		PRIMITIVE_UVS = 32,
	};

	struct alignas(ALIGNMENT) Element {
		int type; // an ElementType
		explicit Element(int p_type) :
				type(p_type) {}
		virtual ~Element() {}
	};

	struct Clear : Element {
		int flags = 0; // Renderer::CLEAR_ bits
		float depth = 1;
		Color color; // opaque black unless given
		Clear() :
				Element(TYPE_CLEAR) {}
	};

	struct SetLights : Element {
		Uint8 count = 0;
		L **lights = nullptr; // count entries in the buffer; null entries allowed
		SetLights() :
				Element(TYPE_SET_LIGHTS) {}
	};

	struct SetMatrix : Element {
		int mode = 0; // Renderer::MATRIX_
		Matrix4 *matrix = nullptr; // a copy in the buffer
		SetMatrix() :
				Element(TYPE_SET_MATRIX) {}
	};

	struct SetMaterial : Element {
		M *material = nullptr;
		SetMaterial() :
				Element(TYPE_SET_MATERIAL) {}
	};

	struct SetFog : Element {
		int mode = 0; // Renderer::FOG_
		float density = 0;
		float start = 0;
		float end = 0;
		float index = 0;
		Color color;
		int source = 0; // Renderer::SRC_
		SetFog() :
				Element(TYPE_SET_FOG) {}
	};

	struct SceneBegin : Element {
		SceneBegin() :
				Element(TYPE_SCENE_BEGIN) {}
	};

	struct SceneEnd : Element {
		SceneEnd() :
				Element(TYPE_SCENE_END) {}
	};

	struct SetTexture : Element {
		T *texture = nullptr;
		SetTexture() :
				Element(TYPE_SET_TEXTURE) {}
	};

	// What the two drawable elements share. Outside a scene matrix, lights,
	// light_count, layer and depth stay null or zero (and so does a
	// surface's has_alpha).
	struct Visual : Element {
		Matrix4 *matrix = nullptr; // the world matrix in force, or null
		L **lights = nullptr; // the light table in force, or null
		Uint8 light_count = 0;
		bool has_alpha = false;
		int layer = 0; // sorts first: lower layers are drawn first
		float depth = 0; // in front of the camera, along its view
		explicit Visual(int p_type) :
				Element(p_type) {}
	};

	struct PrimitiveElement : Visual {
		int flags = 0; // the point count - 1 and the PRIMITIVE_ bits of the arrays present
		Vector3 *vertices = nullptr; // null when refused: the replay skips the element
		Sint8 *normals = nullptr; // three per point, each component x 127
		Color *colors = nullptr;
		float *uvs = nullptr; // two per point
		M *material = nullptr;
		T *texture = nullptr;
		PrimitiveElement() :
				Visual(TYPE_PRIMITIVE) {}
	};

	struct SurfaceElement : Visual {
		Rect3 *aabb = nullptr; // the surface's box; null outside a scene
		S *surface = nullptr;
		K *skeleton = nullptr;
		M *material = nullptr; // the one given with the surface, drawn after its own
		SurfaceElement() :
				Visual(TYPE_SURFACE) {}
	};

	struct CopyScreenToTexture : Element {
		T *texture = nullptr;
		CopyScreenToTexture() :
				Element(TYPE_COPY_SCREEN_TO_TEXTURE) {}
	};

	// Keeps one resource alive until reset; the records form a list through
	// the buffer, newest first.
	struct alignas(ALIGNMENT) IRefCache {
		IRef<IAPI> ref;
		IRefCache *next = nullptr;
		// Straight from the object, which already has its slot: no cast.
		IRefCache(IAPI *p_resource, IRefCache *p_next) :
				ref(p_resource), next(p_next) {}
	};

private:
	int MAX_ELEMENTS = 0;
	int BUFFER_SIZE = 0;
	Uint8 *buffer = nullptr;
	Element **elements = nullptr;
	int element_count = 0;
	int buffer_pos = 0; // a multiple of ALIGNMENT, never above BUFFER_SIZE
	bool inside_scene = false;
	IRefCache *cache_head = nullptr;
	L **current_lights = nullptr;
	Uint8 current_light_count = 0;
	Matrix4 *current_matrix[3] = { nullptr, nullptr, nullptr }; // by Renderer::MATRIX_
	M *current_material = nullptr;
	T *current_texture = nullptr;

	static int rounded(int p_bytes) { return (p_bytes + ALIGNMENT - 1) & ~(ALIGNMENT - 1); }

	// A new element of class E at buffer_pos, or null (reported). The
	// checks here and in cache() are written out by hand, their reports
	// keeping the texts they are known by: the space left beyond the guard
	// goes negative once data has used the guard, which a comparison with
	// an unsigned sizeof would not see, and the table is full when it holds
	// MAX_ELEMENTS, not one more.
	template <class E>
	E *alloc_element() {
		if (int(sizeof(E)) > BUFFER_SIZE - buffer_pos - GUARD_SIZE) {
			report_error(__FILE__, __LINE__, "Condition ' sizeof(T)>(BUFFER_SIZE-buffer_pos-GUARD_SIZE) ' failed. returned: 0");
			return nullptr;
		}
		if (element_count >= MAX_ELEMENTS) {
			report_error(__FILE__, __LINE__, "Condition ' element_count>MAX_ELEMENTS ' failed. returned: 0");
			return nullptr;
		}
		E *element = new (buffer + buffer_pos) E;
		elements[element_count++] = element;
		buffer_pos += int(sizeof(E));
		return element;
	}

	// p_bytes of data, which may use the guard; null (reported) when they
	// do not fit.
	void *alloc_data(int p_bytes) {
		int to_alloc = rounded(p_bytes);
		FAIL_IF_V(to_alloc>(BUFFER_SIZE-buffer_pos), 0);
		void *data = buffer + buffer_pos;
		buffer_pos += to_alloc;
		return data;
	}

	template <class D>
	D *alloc_array(int p_count) {
		return static_cast<D *>(alloc_data(int(sizeof(D)) * p_count));
	}

	// A reference record for p_ref; the plain pointer it keeps alive. A null
	// handle takes no space and gives null.
	template <class R>
	R *cache(const IRef<R> &p_ref) {
		if (p_ref.is_null())
			return nullptr;
		if (int(sizeof(IRefCache)) > BUFFER_SIZE - buffer_pos) {
			report_error(__FILE__, __LINE__, "Condition ' sizeof(IRefCache)>(BUFFER_SIZE-buffer_pos) ' failed. returned: 0");
			return nullptr;
		}
		R *resource = p_ref.ptr();
		cache_head = new (buffer + buffer_pos) IRefCache(resource, cache_head);
		buffer_pos += int(sizeof(IRefCache));
		return resource;
	}

	// The depth of a point in front of the current camera, 0 without one.
	float depth_of(Vector3 p_center) const {
		if (current_matrix[Renderer::MATRIX_WORLD])
			current_matrix[Renderer::MATRIX_WORLD]->transform(p_center);
		const Matrix4 *camera = current_matrix[Renderer::MATRIX_CAMERA];
		if (!camera)
			return 0;
		float depth = -((p_center - camera->get_translation()).dot(camera->get_z()));
		// The scene sort needs depths that compare: a box or matrix that is
		// not a number sorts as if at the camera.
		return std::isnan(depth) ? 0.0f : depth;
	}

	void attach_scene_state(Visual *p_visual) const {
		p_visual->matrix = current_matrix[Renderer::MATRIX_WORLD];
		p_visual->lights = current_lights;
		p_visual->light_count = current_light_count;
	}

	// Layer first; opaque before alpha; opaque near to far, alpha far to
	// near (so blending sees what lies behind).
	static bool draws_before(const Element *p_a, const Element *p_b) {
		const Visual *a = static_cast<const Visual *>(p_a);
		const Visual *b = static_cast<const Visual *>(p_b);
		if (a->layer != b->layer)
			return a->layer < b->layer;
		if (a->has_alpha != b->has_alpha)
			return !a->has_alpha;
		if (a->has_alpha)
			return a->depth > b->depth;
		return a->depth < b->depth;
	}

	// Sorts the visual elements between the last SceneBegin and the
	// SceneEnd just appended at p_end. std::sort is the introspective sort
	// (median-of-three quicksort, heap sort past twice log2 of the count,
	// insertion sort for short runs); it is not stable.
	void sort_scene(int p_end) {
		int begin = p_end - 1;
		while (begin >= 0 && (elements[begin]->type == TYPE_PRIMITIVE || elements[begin]->type == TYPE_SURFACE))
			begin--;
		bool render_list_valid = begin >= 0 && elements[begin]->type == TYPE_SCENE_BEGIN;
		FAIL_IF(!render_list_valid);
		std::sort(elements + begin + 1, elements + p_end, draws_before);
	}

	// The setting p_key as a count, or p_default without settings; a value
	// outside 0..p_max is reported and read as 0, leaving a list that
	// refuses every command.
	static int read_setting(const char *p_key, int p_default, int p_max) {
		GlobalVars *vars = GlobalVars::get_singleton();
		int value = vars ? vars->get(p_key).get_int() : p_default;
		FAIL_IF_V(value<0 || value>p_max, 0);
		return value;
	}

public:
	int get_max_elements() const { return MAX_ELEMENTS; }
	int get_buffer_size() const { return BUFFER_SIZE; }
	int get_buffer_pos() const { return buffer_pos; }
	int get_element_count() const { return element_count; }
	bool is_inside_scene() const { return inside_scene; }
	const IRefCache *get_cache_head() const { return cache_head; }
	// The element at p_index; null (reported) outside 0..element_count-1.
	Element *get_element(int p_index) const {
		FAIL_INDEX_V(p_index, element_count, 0);
		return elements[p_index];
	}
	// The matrix last recorded for p_mode in this frame; null when none or
	// for a mode outside 0..2.
	const Matrix4 *get_current_matrix(int p_mode) const {
		if (p_mode < 0 || p_mode > 2)
			return nullptr;
		return current_matrix[p_mode];
	}

	bool is_render_list_full() const { return BUFFER_SIZE - buffer_pos < GUARD_SIZE; }

	// Destroys the elements, drops the frame's state and releases every
	// resource the frame referenced (which may delete it).
	void reset() {
		for (int i = 0; i < element_count; i++) {
			elements[i]->~Element();
			elements[i] = nullptr;
		}
		element_count = 0;
		buffer_pos = 0;
		inside_scene = false;
		current_lights = nullptr;
		current_light_count = 0;
		current_matrix[0] = current_matrix[1] = current_matrix[2] = nullptr;
		current_material = nullptr;
		current_texture = nullptr;
		IRefCache *record = cache_head;
		cache_head = nullptr;
		while (record) {
			IRefCache *next = record->next;
			record->~IRefCache();
			record = next;
		}
	}

	void clear(int p_flags, float p_depth, const Color &p_color) {
		FAIL_IF(is_render_list_full());
		Clear *clear = alloc_element<Clear>();
		FAIL_IF(!clear);
		clear->flags = p_flags;
		clear->depth = p_depth;
		clear->color = p_color;
	}

	// p_lights holds p_count handles convertible to IRef<L> (null ones
	// allowed). Outside a scene a SetLights element is appended; inside, the
	// visual elements recorded later point to the table.
	template <class H>
	void set_lights(const H *p_lights, int p_count) {
		// The count is kept in 8 bits; and a negative one would move the
		// buffer position backwards.
		FAIL_IF(p_count<0 || p_count>255);
		FAIL_IF(is_render_list_full());
		L **lights = alloc_array<L *>(p_count);
		FAIL_IF(!lights);
		for (int i = 0; i < p_count; i++)
			lights[i] = cache(IRef<L>(p_lights[i]));
		current_lights = lights;
		current_light_count = Uint8(p_count);
		if (inside_scene)
			return;
		SetLights *set_lights = alloc_element<SetLights>();
		FAIL_IF(!set_lights);
		set_lights->count = Uint8(p_count);
		set_lights->lights = lights;
	}

	void set_matrix(int p_matrix_mode, const Matrix4 &p_matrix) {
		FAIL_IF(is_render_list_full());
		FAIL_IF(inside_scene && p_matrix_mode!=Renderer::MATRIX_WORLD);
		FAIL_INDEX(p_matrix_mode, 3);
		Matrix4 *matptr = alloc_array<Matrix4>(1);
		FAIL_IF(!matptr);
		*matptr = p_matrix;
		if (!inside_scene) {
			SetMatrix *set_matrix = alloc_element<SetMatrix>();
			FAIL_IF(!set_matrix);
			set_matrix->mode = p_matrix_mode;
			set_matrix->matrix = matptr;
		}
		current_matrix[p_matrix_mode] = matptr;
	}

	// A null handle changes nothing at all, so the previous material stays.
	void set_material(const IRef<M> &p_material) {
		if (p_material.is_null())
			return;
		FAIL_IF(is_render_list_full());
		M *material = cache(p_material);
		FAIL_IF(!material);
		current_material = material;
		if (inside_scene)
			return;
		SetMaterial *set_material = alloc_element<SetMaterial>();
		FAIL_IF(!set_material);
		set_material->material = material;
	}

	void set_texture(const IRef<T> &p_texture) {
		FAIL_IF(is_render_list_full());
		FAIL_IF(p_texture.is_null());
		T *texture = cache(p_texture);
		FAIL_IF(!texture);
		current_texture = texture;
		if (inside_scene)
			return;
		SetTexture *set_texture = alloc_element<SetTexture>();
		FAIL_IF(!set_texture);
		set_texture->texture = texture;
	}

	// Not refused by fullness: the element test alone decides.
	void set_fog(int p_mode, float p_density, float p_start, float p_end, float p_index, const Color &p_color, int p_source) {
		FAIL_IF(inside_scene);
		SetFog *csetfog = alloc_element<SetFog>();
		FAIL_IF(!csetfog);
		csetfog->mode = p_mode;
		csetfog->density = p_density;
		csetfog->start = p_start;
		csetfog->end = p_end;
		csetfog->index = p_index;
		csetfog->color = p_color;
		csetfog->source = p_source;
	}

	void copy_screen_to_texture(const IRef<T> &p_texture) {
		FAIL_IF(is_render_list_full());
		FAIL_IF(inside_scene);
		FAIL_IF(p_texture.is_null());
		T *texture = cache(p_texture);
		FAIL_IF(!texture);
		CopyScreenToTexture *csttexture = alloc_element<CopyScreenToTexture>();
		FAIL_IF(!csttexture);
		csttexture->texture = texture;
	}

	void scene_begin() {
		FAIL_IF(is_render_list_full());
		FAIL_IF(inside_scene);
		SceneBegin *scene_begin = alloc_element<SceneBegin>();
		FAIL_IF(!scene_begin);
		inside_scene = true;
	}

	void scene_end() {
		FAIL_IF(!inside_scene);
		FAIL_IF(is_render_list_full());
		SceneEnd *scene_end = alloc_element<SceneEnd>();
		FAIL_IF(!scene_end);
		inside_scene = false;
		sort_scene(element_count - 1);
	}

	// Inside a scene the element takes the world matrix and lights in
	// force, the surface's alpha, its material's layer, its box and a depth.
	// A null surface is recorded with neutral values (no alpha, layer 0, no
	// box, depth 0); the replay refuses it.
	void add_surface(const IRef<S> &p_surface, const IRef<K> &p_skeleton, const IRef<M> &p_material) {
		FAIL_IF(is_render_list_full());
		SurfaceElement *surface_element = alloc_element<SurfaceElement>();
		FAIL_IF(!surface_element);
		surface_element->surface = cache(p_surface);
		surface_element->skeleton = cache(p_skeleton);
		if (!p_material.is_null())
			surface_element->material = cache(p_material);
		if (!inside_scene)
			return;
		attach_scene_state(surface_element);
		S *surface = surface_element->surface;
		if (!surface)
			return;
		surface_element->has_alpha = surface->has_alpha();
		IRef<Material> own_material = surface->get_material();
		surface_element->layer = own_material.is_null() ? 0 : own_material->get_layer();
		surface_element->aabb = alloc_array<Rect3>(1);
		FAIL_IF(!surface_element->aabb);
		*surface_element->aabb = surface->get_AABB();
		const Rect3 &box = *surface_element->aabb;
		surface_element->depth = depth_of(box.pos + box.size * 0.5f);
	}

	// p_points (1 to 4) vertices; normals, colours and p_uvs (two floats a
	// point) may be null. A refused optional array is left out of the flags.
	void add_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Color *p_colors, const float *p_uvs) {
		FAIL_IF(is_render_list_full());
		FAIL_IF(p_points<1 || p_points>4);
		FAIL_IF(!p_vertices);
		PrimitiveElement *re = alloc_element<PrimitiveElement>();
		FAIL_IF(!re);
		re->flags = p_points - 1;

		re->vertices = alloc_array<Vector3>(p_points);
		FAIL_IF(!re->vertices);
		for (int i = 0; i < p_points; i++)
			re->vertices[i] = p_vertices[i];

		if (p_normals) {
			re->normals = alloc_array<Sint8>(p_points * 3);
			FAIL_IF(!re->normals);
			for (int i = 0; i < p_points; i++) {
				const float n[3] = { p_normals[i].x, p_normals[i].y, p_normals[i].z };
				for (int c = 0; c < 3; c++) {
					// Non-numbers store 0: they have no place in a signed byte.
					float scaled = std::isnan(n[c]) ? 0.0f : std::trunc(n[c] * 127.0f);
					re->normals[i * 3 + c] = Sint8(std::clamp(scaled, -127.0f, 127.0f));
				}
			}
			re->flags |= PRIMITIVE_NORMALS;
		}

		if (p_colors) {
			re->colors = alloc_array<Color>(p_points);
			FAIL_IF(!re->colors);
			for (int i = 0; i < p_points; i++) {
				re->colors[i] = p_colors[i];
				if (p_colors[i].a != 255)
					re->has_alpha = true;
			}
			re->flags |= PRIMITIVE_COLORS;
		}

		if (p_uvs) {
			re->uvs = alloc_array<float>(p_points * 2);
			FAIL_IF(!re->uvs);
			memcpy(re->uvs, p_uvs, sizeof(float) * size_t(p_points) * 2);
			re->flags |= PRIMITIVE_UVS;
		}

		re->material = current_material;
		if (current_material && current_material->has_alpha())
			re->has_alpha = true;
		if (p_uvs) {
			if (current_texture && current_texture->has_alpha() && (!current_material || !current_material->has_scissor_enabled()))
				re->has_alpha = true;
		} else {
			// Later primitives of the frame draw untextured until the next
			// set_texture.
			current_texture = nullptr;
		}

		if (!inside_scene)
			return;
		if (current_material)
			re->layer = current_material->get_layer();
		re->texture = current_texture;
		attach_scene_state(re);
		Vector3 center;
		for (int i = 0; i < p_points; i++)
			center += p_vertices[i];
		re->depth = depth_of(center / real_t(p_points));
	}

	// Sized from the settings "render/render_list_elements" and
	// "render/render_list_size_kb" (x 1024), read now and never again.
	RenderList() {
		MAX_ELEMENTS = read_setting("render/render_list_elements", 32768, 0x7FFFFFFF / int(sizeof(Element *)) - ALIGNMENT);
		BUFFER_SIZE = read_setting("render/render_list_size_kb", 2048, 0x7FFFFFFF / 1024 - 1) * 1024;
		if (BUFFER_SIZE > 0) {
			buffer = pool_new_array(Uint8, Uint32(BUFFER_SIZE));
			if (!buffer)
				BUFFER_SIZE = 0;
		}
		if (MAX_ELEMENTS > 0) {
			elements = pool_new_array(Element *, Uint32(MAX_ELEMENTS));
			if (elements)
				memset(elements, 0, sizeof(Element *) * size_t(MAX_ELEMENTS));
			else
				MAX_ELEMENTS = 0;
		}
	}

	~RenderList() {
		reset();
		if (buffer)
			pool_delete_array(buffer);
		if (elements)
			pool_delete_array(elements);
	}

	RenderList(const RenderList &) = delete;
	RenderList &operator=(const RenderList &) = delete;
};
