// Surface: one drawable piece of geometry: a primitive type, per-vertex
// arrays, an optional index array, a material and a bounding box. Meshes hold
// surfaces, the surface tool builds them and the scene and scripts fill them.
// Arrays go in and out as array Variants, one array type at a time; how a
// driver lays them out is its own business.
//
// The virtual slots keep this order after the sixteen of IAPI: scripts
// derive from the class.
#pragma once

#include "render/material.h"
#include "types/iapi/iapi.h"
#include "types/math/rect3.h"

class Surface : public IAPI {
public:
	enum {
		NO_INDEX_ARRAY = -1,
		MAX_WEIGHTS = 4, // (bone index, weight) pairs per vertex
		MAX_WEIGHT_BYTES = 8,
	};

	// Array types; the values 1, 6, 7, 17 to 21 and 31 name no array.
	enum ArrayType {
		ARRAY_VERTEX = 0,
		ARRAY_NORMAL = 2,
		ARRAY_BINORMAL = 3,
		ARRAY_TANGENT = 4,
		ARRAY_COLOR = 5, // 0xAARRGGBB integers
		ARRAY_TEX_UV_0 = 8,
		ARRAY_TEX_UV_1 = 9,
		ARRAY_TEX_UV_2 = 10,
		ARRAY_TEX_UV_3 = 11,
		ARRAY_TEX_UV_4 = 12,
		ARRAY_TEX_UV_5 = 13,
		ARRAY_TEX_UV_6 = 14,
		ARRAY_TEX_UV_7 = 15,
		ARRAY_WEIGHTS = 16,
		ARRAY_CUSTOM_0 = 22,
		ARRAY_CUSTOM_1 = 23,
		ARRAY_CUSTOM_2 = 24,
		ARRAY_CUSTOM_3 = 25,
		ARRAY_CUSTOM_4 = 26,
		ARRAY_CUSTOM_5 = 27,
		ARRAY_CUSTOM_6 = 28,
		ARRAY_CUSTOM_7 = 29,
		ARRAY_INDEX = 30,
		ARRAY_TYPE_COUNT = 32, // array types are below this
	};

	// One bit per array type: 1 << the type.
	enum ArrayFormat {
		FORMAT_ARRAY_VERTEX = 1 << ARRAY_VERTEX,
		FORMAT_ARRAY_NORMAL = 1 << ARRAY_NORMAL,
		FORMAT_ARRAY_BINORMAL = 1 << ARRAY_BINORMAL,
		FORMAT_ARRAY_TANGENT = 1 << ARRAY_TANGENT,
		FORMAT_ARRAY_COLOR = 1 << ARRAY_COLOR,
		FORMAT_ARRAY_TEX_UV_0 = 1 << ARRAY_TEX_UV_0,
		FORMAT_ARRAY_TEX_UV_1 = 1 << ARRAY_TEX_UV_1,
		FORMAT_ARRAY_TEX_UV_2 = 1 << ARRAY_TEX_UV_2,
		FORMAT_ARRAY_TEX_UV_3 = 1 << ARRAY_TEX_UV_3,
		FORMAT_ARRAY_TEX_UV_4 = 1 << ARRAY_TEX_UV_4,
		FORMAT_ARRAY_TEX_UV_5 = 1 << ARRAY_TEX_UV_5,
		FORMAT_ARRAY_TEX_UV_6 = 1 << ARRAY_TEX_UV_6,
		FORMAT_ARRAY_TEX_UV_7 = 1 << ARRAY_TEX_UV_7,
		FORMAT_ARRAY_WEIGHTS = 1 << ARRAY_WEIGHTS,
		FORMAT_ARRAY_CUSTOM_0 = 1 << ARRAY_CUSTOM_0,
		FORMAT_ARRAY_CUSTOM_1 = 1 << ARRAY_CUSTOM_1,
		FORMAT_ARRAY_CUSTOM_2 = 1 << ARRAY_CUSTOM_2,
		FORMAT_ARRAY_CUSTOM_3 = 1 << ARRAY_CUSTOM_3,
		FORMAT_ARRAY_CUSTOM_4 = 1 << ARRAY_CUSTOM_4,
		FORMAT_ARRAY_CUSTOM_5 = 1 << ARRAY_CUSTOM_5,
		FORMAT_ARRAY_CUSTOM_6 = 1 << ARRAY_CUSTOM_6,
		FORMAT_ARRAY_CUSTOM_7 = 1 << ARRAY_CUSTOM_7,
		FORMAT_ARRAY_INDEX = 1 << ARRAY_INDEX,
	};

	enum {
		FLAG_PACK_VERTICES = 2, // kept and reported; no driver packs yet
	};

	// Element formats of custom arrays.
	enum CustomArrayFormat {
		CUSTOM_FLOAT = 1,
		CUSTOM_FLOAT_2 = 2,
		CUSTOM_FLOAT_3 = 3,
		CUSTOM_INT32 = 4,
		CUSTOM_INT16 = 5,
		CUSTOM_INT8 = 6,
	};

	enum PrimitiveType {
		PRIMITIVE_POINTS = 0,
		PRIMITIVE_LINES = 1,
		PRIMITIVE_LINE_STRIP = 2,
		PRIMITIVE_LINE_LOOP = 3,
		PRIMITIVE_TRIANGLES = 4,
		PRIMITIVE_TRIANGLE_STRIP = 5,
		PRIMITIVE_TRIANGLE_FAN = 6,
	};

	static String get_type_static() { return "Surface"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || IAPI::is_type(p_type); }

	virtual void set_material(IRef<Material> p_material) = 0;
	virtual IRef<Material> get_material() const = 0;
	// Writes one array; p_array is an array Variant of the type's kind.
	virtual void set_array(int p_type, const Variant &p_array) = 0;
	virtual Variant get_array(int p_type) const = 0;
	virtual int get_array_len() const = 0;
	virtual int get_index_array_len() const = 0;
	virtual int get_format() const = 0;
	virtual int get_flags() const = 0;
	virtual int get_custom_array_format_flags(int p_custom_index) const = 0;
	virtual int get_primitive_type() const = 0;
	virtual bool has_alpha() const = 0;
	// Lays out and allocates the arrays; a surface is created once.
	virtual void create(int p_primitive, int p_format, int p_flags, int p_array_len, int p_index_array_len = NO_INDEX_ARRAY, int p_custom_array_formats = 0) = 0;
	virtual Rect3 get_AABB() const = 0;
};
