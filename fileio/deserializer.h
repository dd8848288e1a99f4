// The reading half of the byte stream (see serializer.h for the layout).
// Each get_ slot reads what the matching add_ slot wrote; the compound slots
// are read once here over the element slots, starting from the type's
// default value and replacing every component by the value read.
//
// Streams come from outside (files, database rows, downloads). A reader that
// meets fewer bytes than a value needs yields zeros or the empty string, so a
// cut record comes back with empty parts; two slots let a caller notice it
// before trusting what it read: get_bytes_left() bounds a count taken from the
// stream before anything is allocated for it, and has_run_short() tells
// whether any read came up short since the reader was made (a string whose
// bytes are not UTF-8 counts: its text is lost as surely; so does a value
// that get_variant refused, after which the stream is read out of step). A
// reader that cannot tell (a script-derived one, say) answers -1 and false.
//
// The slot order is fixed (scripts derive readers from this class): the
// twenty-five of the writer with get_ in place of add_, then the two above.
// get_le_block after them is the engine's own and no script slot.
#pragma once

#include "types/math/color.h"
#include "types/math/matrix4.h"
#include "types/math/plane.h"
#include "types/math/quat.h"
#include "types/math/rect3.h"
#include "types/math/vector3.h"
#include "types/string/rstring.h"
#include "types/typedefs.h"

class Variant;

class Deserializer {
public:
	virtual Sint8 get_int8() = 0;
	virtual Uint8 get_uint8() = 0;
	virtual void get_uint8_array(Uint8 *p_arr, int p_count) = 0;
	virtual Sint16 get_int16() = 0;
	virtual Uint16 get_uint16() = 0;
	virtual void get_uint16_array(Uint16 *p_arr, int p_count) = 0;
	virtual Sint32 get_int32() = 0;
	virtual Uint32 get_uint32() = 0;
	virtual void get_uint32_array(Uint32 *p_arr, int p_count) = 0;
	virtual Sint64 get_int64() = 0;
	virtual Uint64 get_uint64() = 0;
	virtual void get_uint64_array(Uint64 *p_arr, int p_count) = 0;
	virtual float get_float() = 0;
	virtual void get_float_array(float *p_arr, int p_count) = 0;
	virtual double get_double() = 0;
	virtual void get_double_array(double *p_arr, int p_count) = 0;
	virtual String get_string() = 0;
	// Reads one value in its own byte form into r_variant.
	virtual Error get_variant(Variant &r_variant) = 0;

	virtual Vector3 get_vector3();
	// Doubles narrowed back to float.
	virtual Matrix4 get_matrix4();
	virtual Plane get_plane();
	virtual Rect3 get_rect3();
	virtual Quat get_quat();
	virtual Color get_color();

	virtual ~Deserializer() {}

	// The bytes the stream still holds, or -1 when the reader cannot tell.
	virtual Sint64 get_bytes_left();
	// True once any read has come up short, met a string that is not
	// UTF-8, or get_variant refused a value, since construction.
	virtual bool has_run_short();

	// Reads p_count elements of p_size bytes (1, 4 or 8) straight into p_to,
	// in the host's order, when this reader can take them in one block with
	// the values p_count calls of get_uint8, get_uint32 or get_double would
	// give; answers false, having read nothing, when it cannot. A large array
	// then costs one copy instead of a slot call per element. Only the
	// engine's own readers can, and only while no subclass (a script's
	// reader) may have replaced their element slots.
	virtual bool get_le_block(void *p_to, int p_count, int p_size);
};
