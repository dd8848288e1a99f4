// The writing half of the byte stream through which every engine value and
// object is stored: object properties, creation parameters, Variant values,
// object files, database blobs, map files and uploads.
//
// The stream is little-endian and self-describing only as far as the reader
// already knows what comes next: strings are a 32-bit byte length and UTF-8,
// arrays carry no count (the caller writes one when the reader needs it).
//
// The virtual slots keep a fixed order, because scripts derive their own
// writers from this class: the eighteen element slots, then the six compound
// slots, which are written once here over the element slots so that every
// writer lays out a Vector3 or a Matrix4 alike, then the destructor.
#pragma once

#include "types/string/rstring.h"
#include "types/typedefs.h"

class Variant;
struct Vector3;
struct Matrix4;
struct Plane;
struct Rect3;
struct Quat;
struct Color;

class Serializer {
public:
	virtual void add_int8(Sint8 p_value) = 0;
	virtual void add_uint8(Uint8 p_value) = 0;
	virtual void add_uint8_array(const Uint8 *p_arr, int p_len) = 0;
	virtual void add_int16(Sint16 p_value) = 0;
	virtual void add_uint16(Uint16 p_value) = 0;
	virtual void add_uint16_array(const Uint16 *p_arr, int p_len) = 0;
	virtual void add_int32(Sint32 p_value) = 0;
	virtual void add_uint32(Uint32 p_value) = 0;
	virtual void add_uint32_array(const Uint32 *p_arr, int p_len) = 0;
	virtual void add_int64(Sint64 p_value) = 0;
	virtual void add_uint64(Uint64 p_value) = 0;
	virtual void add_uint64_array(const Uint64 *p_arr, int p_len) = 0;
	virtual void add_float(float p_value) = 0;
	virtual void add_float_array(const float *p_arr, int p_len) = 0;
	virtual void add_double(double p_value) = 0;
	virtual void add_double_array(const double *p_arr, int p_len) = 0;
	virtual void add_string(String p_string) = 0;
	// The value's own byte form: a type code, then its payload through the
	// slots above.
	virtual void add_variant(const Variant &p_variant) = 0;

	// 3 floats: x, y, z.
	virtual void add_vector3(const Vector3 &p_vector);
	// 16 doubles: the elements in storage order, each widened.
	virtual void add_matrix4(const Matrix4 &p_matrix);
	// 4 doubles: normal x, y, z, then d.
	virtual void add_plane(const Plane &p_plane);
	// Position, then size, each as a vector3.
	virtual void add_rect3(const Rect3 &p_rect);
	// 4 doubles: x, y, z, w.
	virtual void add_quat(const Quat &p_quat);
	// 4 bytes: r, g, b, a.
	virtual void add_color(const Color &p_color);

	virtual ~Serializer() {}

protected:
	// The UTF-8 bytes add_string writes. Both string forms end a text at its
	// first zero byte (the readers decode up to it), so a text holding U+0000
	// is written up to it: reported, never cut without a word.
	static String::Shared utf8_for_stream(const String &p_string);
};
