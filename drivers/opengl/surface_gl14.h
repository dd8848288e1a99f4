// Surface_GL14: the OpenGL driver's surface. Its vertex arrays are kept
// interleaved in one vertex buffer of array_len records of `stride` bytes
// (array t of vertex i at byte i x stride + offset(t)); the index array has
// a buffer of its own, of 2-byte elements up to 65536 indices and 4-byte ones
// above. The buffers are GL buffer objects, or blocks of the dynamic memory
// pool for skinned surfaces (with weights: the rasterizer rewrites their
// vertices on the processor every frame) and wherever buffer objects are not
// available (no GL context yet, as in tests of the recording side).
//
// What the rasterizer reads directly: configured, use_VBO, vertex_id,
// index_id, vertex_mem, index_mem, stride, format, primitive, array_len,
// index_array_len, the ArrayData records, aabb and indices_in_range.
//
// Layout per array (bytes in a vertex record; the value set_array takes):
//   vertex, normal, binormal, tangent  12  3 x float32    REAL_ARRAY, 3 per vertex
//   color                               4  bytes R,G,B,A  INT_ARRAY of 0xAARRGGBB
//   tex_uv_0 .. tex_uv_7                8  2 x float32    REAL_ARRAY, 2 per vertex
//   weights                             8  4 (bone, weight) byte pairs, BYTE_ARRAY
//   index                    (own buffer)  2 or 4 bytes   INT_ARRAY of index_array_len
//   custom arrays                       0  no storage
//
// Invariants: configured is set by the one create that passes its checks,
// and then array holds array_count records, one per format bit, in bit order;
// no buffer is larger than 0x7FFFFFFF bytes. A refused call changes nothing.
#pragma once

#include "drivers/opengl/material_gl.h"
#include "os/memory.h"
#include "render/surface.h"

class Surface_GL14 : public Surface {
public:
	// One array of the format, in ascending type order.
	struct ArrayData {
		Sint32 type = 0; // an ARRAY_ type
		Sint32 offset = 0; // in a vertex record; 0 for the index array
		Sint32 size = 0; // bytes per vertex (per index for the index array)
		bool configured = false; // written at least once
	};

	IRef<Material_GL> material;
	MID vertex_mem; // the vertex block when !use_VBO
	MID index_mem; // the index block when !use_VBO
	Uint32 vertex_id = 0; // GL buffer names when use_VBO; 0 for none
	Uint32 index_id = 0;
	Rect3 aabb; // of the vertex array as last written
	bool use_VBO = false;
	Sint32 array_len = 0; // vertices
	Sint32 index_array_len = 0; // indices; 0 without an index array
	Sint32 primitive = PRIMITIVE_POINTS;
	Sint32 format = 0;
	Sint32 flags = 0;
	bool configured = false;
	ArrayData *array = nullptr; // from pool_new_array
	Sint32 array_count = 0;
	Sint32 stride = 0; // bytes of a vertex record
	bool color_alpha = false; // some vertex colour has alpha below 255
	// Every stored index is below array_len, so drawing with the indices
	// never reads past the vertices; false until the index array is written.
	bool indices_in_range = false;

	static String get_type_static() { return "Surface_GL14"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || Surface::is_type(p_type); }
	String persist_as() const override { return Surface::get_type_static(); }

	// Until create, nothing is listed, get yields nil and set does nothing.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;
	PropertyHint get_property_hint(String p_path) override;

	// A material of another driver is kept as null.
	void set_material(IRef<Material> p_material) override;
	IRef<Material> get_material() const override { return IRef<Material>(material); }
	void set_array(int p_type, const Variant &p_array) override;
	Variant get_array(int p_type) const override;
	int get_array_len() const override { return array_len; }
	int get_index_array_len() const override { return index_array_len; }
	int get_format() const override { return format; }
	int get_flags() const override { return flags; }
	// Custom arrays have no element formats in this driver: 0.
	int get_custom_array_format_flags(int p_custom_index) const override { return 0; }
	int get_primitive_type() const override { return primitive; }
	bool has_alpha() const override;
	// The custom array formats are not used.
	void create(int p_primitive, int p_format, int p_flags, int p_array_len, int p_index_array_len = NO_INDEX_ARRAY, int p_custom_array_formats = 0) override;
	Rect3 get_AABB() const override { return aabb; }

	// The instance function of the persistent type "Surface": a surface
	// created from "format/primitive", "format/array", "format/flags",
	// "format/array_len" and "format/index_array_len" when the stored
	// parameters hold them, else unconfigured.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	Surface_GL14() {}
	~Surface_GL14() override;

private:
	// The record of p_type, -1 when the format has none.
	int find_array(int p_type) const;
};
