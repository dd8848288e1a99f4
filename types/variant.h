// Variant: the tagged value that carries everything across the engine:
// object properties, script values, settings, database fields and signal
// arguments. It holds one of 18 types. Scalars live in the data field, text
// in `_str`, everything else (arrays, math types, Image, an object handle)
// in a heap payload from the static pool that the value owns alone.
//
// Invariants: `_t.tother` points at a payload of exactly `_type`'s kind for
// the heap types and is never shared between two values; `_str` is empty
// unless `_type` is STRING. An array payload is a DVector, so a copied value
// gets its own vector object while the elements stay shared copy-on-write.
//
// Getters never change the value: on a type they do not accept they report
// and return their stated default. Array creation with a length of 0 or less
// reports and leaves NIL, so a holder of an "empty array" sees NIL.
// Not safe for concurrent use: the counts underneath are not atomic.
#pragma once

#include "types/dvector.h"
#include "types/iapi/iref.h"
#include "types/image/image.h"
#include "types/math/color.h"
#include "types/math/matrix4.h"
#include "types/math/plane.h"
#include "types/math/quat.h"
#include "types/math/rect3.h"
#include "types/math/vector3.h"
#include "types/string/rstring.h"

class Serializer;
class Deserializer;

class Variant {
public:
	// The codes are also what the byte form writes first and what scripts
	// see as constants: never renumber them.
	enum Type : int {
		NIL = 0,
		BOOL = 1,
		INT = 2,
		REAL = 3,
		STRING = 4,
		INT_ARRAY = 20,
		REAL_ARRAY = 21,
		STRING_ARRAY = 22,
		BYTE_ARRAY = 23,
		VARIANT_ARRAY = 24,
		VECTOR3 = 40,
		MATRIX4 = 41,
		PLANE = 42,
		RECT3 = 43,
		AABB = 43,
		QUAT = 44,
		COLOR = 50,
		IMAGE = 70,
		IOBJ = 100,
	};

private:
	Type _type = NIL;
	union Data {
		bool tbool;
		Sint32 tint;
		double treal;
		void *tother; // the heap payload

		Data() :
				tother(nullptr) {}
	} _t;
	String _str; // the text of a STRING value

	template <class T>
	T *payload() const { return static_cast<T *>(_t.tother); }

	void set_int64(Sint64 p_value);
	void set_uint64(Uint64 p_value);
	// Clears, then gives the value a new, empty array payload of p_type;
	// stays NIL (reported) when p_len is 0 or less or the pool refuses.
	void make_array(Type p_type, int p_len);
	// make_array, then p_len elements of p_fill.
	template <class T>
	void create_array(Type p_type, int p_len, const T &p_fill);
	void copy_from(const Variant &p_v);
	// True when the value has neither payload nor text to release.
	bool is_plain() const { return _type == NIL || _type == BOOL || _type == INT || _type == REAL; }
	// The value becomes the BOOL, INT or REAL p_data: in place when it is
	// plain, else by assignment, so that an old payload goes only after the
	// new value is in.
	void set_plain(Type p_type, Data p_data);

public:
	Type get_type() const { return _type; }
	// Elements of an array value; 0 for every other type.
	int size() const;
	// "int", "Rect3" ...; "" for a code outside the table.
	static String get_type_string(int p_type);

	// Deletes the payload, sets NIL and empties the text.
	void clear();
	// A fresh value of the type: false, 0, 0.0, "", p_len default elements,
	// zero or identity math values, an empty Image, a null handle.
	void create(Type p_type, int p_len);

	void set_string(const String &p_v);
	void set_vector3(const Vector3 &p_v);
	void set_matrix4(const Matrix4 &p_v);
	void set_plane(const Plane &p_v);
	void set_rect3(const Rect3 &p_v);
	void set_quat(const Quat &p_v);
	void set_color(const Color &p_v);
	void set_image(const Image &p_v);
	void set_iobj(const IObjRef &p_v);
	// The value's vector becomes a copy of p_v, sharing its elements.
	void set_int_array(const DVector<int> &p_v);
	void set_real_array(const DVector<double> &p_v);
	void set_string_array(const DVector<String> &p_v);
	void set_byte_array(const DVector<Uint8> &p_v);
	void set_variant_array(const DVector<Variant> &p_v);

	// Accept NIL (false; reported), BOOL, INT and REAL.
	bool get_bool() const;
	// Accepts NIL silently (0); a REAL is truncated toward zero.
	int get_int() const;
	// Accepts BOOL, INT and REAL.
	double get_real() const;
	// The number a property or call parameter stands for: NIL reads as 0
	// without a report; BOOL, INT and REAL as get_real reads them.
	double get_number_checked() const;
	// The display text of any type.
	String get_string() const;

	DVector<Uint8> get_byte_array() const;
	DVector<String> get_string_array() const;
	DVector<int> get_int_array() const;
	DVector<double> get_real_array() const;
	DVector<Variant> get_variant_array() const;
	Vector3 get_vector3() const;
	Matrix4 get_matrix4() const;
	Plane get_plane() const;
	Rect3 get_rect3() const;
	Quat get_quat() const;
	Color get_color() const;
	Image get_image() const;
	IObjRef get_IOBJ() const;

	operator bool() const { return get_bool(); }
	operator Uint8() const { return Uint8(get_int()); }
	operator Sint8() const { return Sint8(get_int()); }
	operator Uint16() const { return Uint16(get_int()); }
	operator Sint16() const { return Sint16(get_int()); }
	operator Uint32() const { return Uint32(get_int()); }
	operator Sint32() const { return get_int(); }
	// Sign-extended: INT -1 reads as 2^64 - 1.
	operator Uint64() const { return Uint64(Sint64(get_int())); }
	operator Sint64() const { return Sint64(get_int()); }
	operator float() const { return float(get_real()); }
	operator double() const { return get_real(); }
	operator String() const { return get_string(); }
	operator Vector3() const { return get_vector3(); }
	operator Matrix4() const { return get_matrix4(); }
	operator Plane() const { return get_plane(); }
	operator Rect3() const { return get_rect3(); }
	operator Quat() const { return get_quat(); }
	operator Color() const { return get_color(); }
	operator Image() const { return get_image(); }
	operator IObjRef() const { return get_IOBJ(); }

	// Typed element access; the index checks are the element vector's.
	void array_set_int(int p_idx, int p_value);
	int array_get_int(int p_idx) const;
	void array_set_real(int p_idx, double p_value);
	double array_get_real(int p_idx) const;
	void array_set_string(int p_idx, const String &p_value);
	String array_get_string(int p_idx) const;
	void array_set_byte(int p_idx, Uint8 p_value);
	Uint8 array_get_byte(int p_idx) const;
	// Any array type, converting through get_int, get_real or get_string
	// (a byte element keeps the low 8 bits).
	void array_set(int p_idx, const Variant &p_value);
	Variant array_get(int p_idx) const;

	// The element of a VARIANT_ARRAY itself, for writing through. It stays
	// good until the array is resized or the value changes. On any failure
	// it is one shared static NIL, reset before every such return, so what a
	// caller writes there never shows up in the next failure.
	Variant &operator[](int p_idx);

	// The byte form that stores and sends values: the type code in one
	// byte, then the payload through the stream's slots (variant_serialize.cpp
	// lays it out). An object is written as a reference to its stored id, or
	// embedded whole when it is not stored. Nesting is counted as the reader
	// counts it: an embedded object or a non-empty array of values whose
	// contents would pass MAX_NESTING is written as null, with a report, so
	// whatever is written reads back (unstored objects that hold each other
	// end so).
	void serialize(Serializer *p_serializer) const;
	// Reads one value in that form. A count or size that the stream cannot
	// hold, or that contradicts the image's sizes, is refused (reported,
	// ERR_INVALID_DATA) before anything is allocated, and the value is left
	// as it was; so is a value nested deeper than MAX_NESTING, and a string
	// or string array whose text the stream could not give (cut short, not
	// UTF-8: the reader's has_run_short). An embedded
	// object of an unknown type gives ERR_BUG. Type code 0 leaves the value
	// as it was.
	Error deserialize(Deserializer *p_deserializer);
	// Arrays and embedded objects nest; a reader refuses a value nested
	// deeper than this, so a forged stream cannot exhaust the stack.
	enum {
		MAX_NESTING = 256
	};

	// Kept for scripts: no text form is defined, so textualize gives "" and
	// parse leaves the value as it is.
	String textualize() const;
	void parse(const String &p_text);

	Variant &operator=(const Variant &p_v);

	Variant() {}
	Variant(const Variant &p_v);
	Variant(bool p_v);
	Variant(Sint8 p_v);
	Variant(Uint8 p_v);
	Variant(Sint16 p_v);
	Variant(Uint16 p_v);
	Variant(Sint32 p_v);
	// Above 2147483647 the value reads as its two's complement, silently.
	Variant(Uint32 p_v);
	// The 64-bit integers keep the low 32 bits and report "Value too large!"
	// when the value does not fit a signed 32-bit INT.
	Variant(long p_v);
	Variant(unsigned long p_v);
	Variant(long long p_v);
	Variant(unsigned long long p_v);
	Variant(float p_v);
	Variant(double p_v);
	// Each byte widened as the String constructor does (not UTF-8). Having
	// it keeps text from ever converting to BOOL.
	Variant(const char *p_cstr);
	Variant(const String::CharType *p_wcstr);
	Variant(const String &p_v);
	Variant(const Vector3 &p_v);
	Variant(const Matrix4 &p_v);
	Variant(const Plane &p_v);
	Variant(const Rect3 &p_v);
	Variant(const Quat &p_v);
	Variant(const Color &p_v);
	Variant(const Image &p_v);
	Variant(const IObjRef &p_v);
	Variant(Type p_type, int p_len);
	~Variant();
};
