/*
 * Makes, copies, releases, converts and prints the tagged values. The constructors for text and
 * heap types go through the setters, which clear the old content, allocate from the pool and set
 * the tag last, so a refused allocation leaves NIL. Copying gives each heap value a payload of its
 * own, and assignment keeps the old payload alive until the copy is made. Getters and element
 * access check the tag before they cast the untyped payload pointer, so tag and pointer have to
 * change together everywhere.
 */
#include "types/variant.h"

#include <cstdint>

#include "os/memory.h"
#include "types/math/math_text.h"

/* Construction */

void Variant::set_int64(Sint64 p_value) {
	// The report does not stop the store. 2147483648 goes in as -2147483648 and 4294967297 as 1,
	// because the step through the unsigned types cuts the value modulo 2^32.
	if (p_value < INT32_MIN || p_value > INT32_MAX)
		REPORT("Value too large!");
	_type = INT;
	_t.tint = Sint32(Uint32(Uint64(p_value)));
}

void Variant::set_uint64(Uint64 p_value) {
	// An unsigned value needs no test at the lower end. 4294967295 is reported and stored as -1.
	if (p_value > Uint64(INT32_MAX))
		REPORT("Value too large!");
	_type = INT;
	_t.tint = Sint32(Uint32(p_value));
}

Variant::Variant(const Variant &p_v) {
	// The member initialisers have already made this value NIL, which copy_from relies on.
	copy_from(p_v);
}

Variant::Variant(bool p_v) {
	_type = BOOL;
	_t.tbool = p_v;
}

Variant::Variant(Sint8 p_v) {
	_type = INT;
	_t.tint = p_v;
}

Variant::Variant(Uint8 p_v) {
	_type = INT;
	_t.tint = p_v;
}

Variant::Variant(Sint16 p_v) {
	_type = INT;
	_t.tint = p_v;
}

Variant::Variant(Uint16 p_v) {
	_type = INT;
	_t.tint = p_v;
}

Variant::Variant(Sint32 p_v) {
	_type = INT;
	_t.tint = p_v;
}

Variant::Variant(Uint32 p_v) {
	_type = INT;
	_t.tint = Sint32(p_v);
}

// long and long long are distinct types even where both have 64 bits, so each has its own
// constructor. Without them such an argument would convert equally well to several of the others,
// and the call would be ambiguous.
Variant::Variant(long p_v) {
	set_int64(p_v);
}

Variant::Variant(unsigned long p_v) {
	set_uint64(p_v);
}

Variant::Variant(long long p_v) {
	set_int64(p_v);
}

Variant::Variant(unsigned long long p_v) {
	set_uint64(p_v);
}

Variant::Variant(float p_v) {
	_type = REAL;
	// Widening to double is exact, so 0.1f is kept as about 0.10000000149, not as 0.1.
	_t.treal = p_v;
}

Variant::Variant(double p_v) {
	_type = REAL;
	_t.treal = p_v;
}

Variant::Variant(const char *p_cstr) {
	set_string(String(p_cstr));
}

Variant::Variant(const String::CharType *p_wcstr) {
	set_string(String(p_wcstr));
}

Variant::Variant(const String &p_v) {
	set_string(p_v);
}

Variant::Variant(const Vector3 &p_v) {
	set_vector3(p_v);
}

Variant::Variant(const Matrix4 &p_v) {
	set_matrix4(p_v);
}

Variant::Variant(const Plane &p_v) {
	set_plane(p_v);
}

Variant::Variant(const Rect3 &p_v) {
	set_rect3(p_v);
}

Variant::Variant(const Quat &p_v) {
	set_quat(p_v);
}

Variant::Variant(const Color &p_v) {
	set_color(p_v);
}

Variant::Variant(const Image &p_v) {
	set_image(p_v);
}

Variant::Variant(const IObjRef &p_v) {
	set_iobj(p_v);
}

Variant::Variant(Type p_type, int p_len) {
	create(p_type, p_len);
}

Variant::~Variant() {
	clear();
}

/* Copying and clearing */

Variant &Variant::operator=(const Variant &p_v) {
	if (this == &p_v)
		return *this;
	// A value without payload or text has nothing to release: the copy goes
	// straight in. This is the path of every element of a value being read.
	if (is_plain()) {
		// copy_from stores nothing for a NIL source or after a refused allocation, so the old
		// scalar has to be wiped first or it would survive the assignment.
		_type = NIL;
		_t.tother = nullptr;
		copy_from(p_v);
		return *this;
	}
	// p_v may live inside the payload being replaced (an element of this
	// value's own array, reached through operator[]): the old payload moves
	// to `old` and goes only after the copy has been made.
	Variant old;
	old._type = _type;
	old._t = _t;
	old._str = _str;
	// From here on `old` is the payload's one owner; a pointer left in this value as well would be
	// deleted twice. In a = a[0], `old` holds the array while element 0 is copied, and its
	// destructor deletes the array on return.
	_type = NIL;
	_t.tother = nullptr;
	_str = String();
	copy_from(p_v);
	return *this;
}

void Variant::set_plain(Type p_type, Data p_data) {
	if (is_plain()) {
		// A plain value has an empty `_str` too, so tag and union are all there is to replace.
		_type = p_type;
		_t = p_data;
		return;
	}
	// The scalar is wrapped in a temporary and sent through operator=, which does the late
	// release. The temporary is plain, so its own destructor has no payload to delete.
	Variant value;
	value._type = p_type;
	value._t = p_data;
	*this = value;
}

// Fills a NIL value with a copy of p_v.
void Variant::copy_from(const Variant &p_v) {
	// Scalars may copy the union as it is. Heap types may not, since two values would then hold
	// one payload and both delete it.
	switch (p_v._type) {
		case NIL:
			return;
		case BOOL:
		case INT:
		case REAL:
			_type = p_v._type;
			_t = p_v._t;
			return;
		case STRING:
			set_string(p_v._str);
			return;
		case INT_ARRAY: {
			// The new vector is filled before it is attached and tagged, so a refused allocation
			// returns with this value still NIL. The other array cases follow the same order.
			DVector<int> *array = pool_new(DVector<int>);
			FAIL_IF(!array);
			*array = *p_v.payload<DVector<int>>();
			_t.tother = array;
			_type = INT_ARRAY;
			return;
		}
		case REAL_ARRAY: {
			DVector<double> *array = pool_new(DVector<double>);
			FAIL_IF(!array);
			*array = *p_v.payload<DVector<double>>();
			_t.tother = array;
			_type = REAL_ARRAY;
			return;
		}
		case STRING_ARRAY: {
			DVector<String> *array = pool_new(DVector<String>);
			FAIL_IF(!array);
			*array = *p_v.payload<DVector<String>>();
			_t.tother = array;
			_type = STRING_ARRAY;
			return;
		}
		case BYTE_ARRAY: {
			DVector<Uint8> *array = pool_new(DVector<Uint8>);
			FAIL_IF(!array);
			*array = *p_v.payload<DVector<Uint8>>();
			_t.tother = array;
			_type = BYTE_ARRAY;
			return;
		}
		case VARIANT_ARRAY: {
			DVector<Variant> *array = pool_new(DVector<Variant>);
			FAIL_IF(!array);
			*array = *p_v.payload<DVector<Variant>>();
			_t.tother = array;
			_type = VARIANT_ARRAY;
			return;
		}
		case VECTOR3:
			// From here down the setters do the work; their clear() meets a NIL value and has no
			// payload to delete.
			set_vector3(*p_v.payload<Vector3>());
			return;
		case MATRIX4:
			set_matrix4(*p_v.payload<Matrix4>());
			return;
		case PLANE:
			set_plane(*p_v.payload<Plane>());
			return;
		case RECT3:
			set_rect3(*p_v.payload<Rect3>());
			return;
		case QUAT:
			set_quat(*p_v.payload<Quat>());
			return;
		case COLOR:
			set_color(*p_v.payload<Color>());
			return;
		case IMAGE:
			set_image(*p_v.payload<Image>());
			return;
		case IOBJ:
			set_iobj(*p_v.payload<IObjRef>());
			return;
	}
	// Reached only with a tag outside the enum. A new type needs its case here and also in
	// clear(), create(), get_string() and get_type_string().
	REPORT("BUG: Forgot something?");
}

void Variant::clear() {
	// The value is NIL before the payload goes: releasing an object handle
	// may run its predelete, which must not find this value half cleared.
	Type type = _type;
	void *data = _t.tother;
	_type = NIL;
	_t.tother = nullptr;
	if (!_str.empty())
		_str = String();
	switch (type) {
		// A void pointer carries no type, so each cast must name exactly what the matching setter
		// or make_array allocated; otherwise the wrong destructor would run. Deleting a
		// VARIANT_ARRAY can come back into clear() for its elements, one level deeper for each
		// nested array.
		case INT_ARRAY:
			pool_delete(static_cast<DVector<int> *>(data));
			break;
		case REAL_ARRAY:
			pool_delete(static_cast<DVector<double> *>(data));
			break;
		case STRING_ARRAY:
			pool_delete(static_cast<DVector<String> *>(data));
			break;
		case BYTE_ARRAY:
			pool_delete(static_cast<DVector<Uint8> *>(data));
			break;
		case VARIANT_ARRAY:
			pool_delete(static_cast<DVector<Variant> *>(data));
			break;
		case VECTOR3:
			pool_delete(static_cast<Vector3 *>(data));
			break;
		case MATRIX4:
			pool_delete(static_cast<Matrix4 *>(data));
			break;
		case PLANE:
			pool_delete(static_cast<Plane *>(data));
			break;
		case RECT3:
			pool_delete(static_cast<Rect3 *>(data));
			break;
		case QUAT:
			pool_delete(static_cast<Quat *>(data));
			break;
		case COLOR:
			pool_delete(static_cast<Color *>(data));
			break;
		case IMAGE:
			pool_delete(static_cast<Image *>(data));
			break;
		case IOBJ:
			pool_delete(static_cast<IObjRef *>(data));
			break;
		// Scalars and text own no payload and end here. A heap type without a case of its own
		// would end here as well, and its payload would never be freed, without a report.
		default:
			break;
	}
}

/* Setters */

void Variant::set_string(const String &p_v) {
	String text = p_v; // p_v may be this value's own text
	clear();
	_str = text;
	_type = STRING;
}

// The setters below keep the same order: clear, allocate, test, tag. clear() has left the tag at
// NIL, so a refused allocation returns a NIL value with a null pointer, not a VECTOR3 without a
// payload.
void Variant::set_vector3(const Vector3 &p_v) {
	clear();
	_t.tother = pool_new(Vector3(p_v));
	FAIL_IF(!_t.tother);
	_type = VECTOR3;
}

void Variant::set_matrix4(const Matrix4 &p_v) {
	clear();
	_t.tother = pool_new(Matrix4(p_v));
	FAIL_IF(!_t.tother);
	_type = MATRIX4;
}

void Variant::set_plane(const Plane &p_v) {
	clear();
	_t.tother = pool_new(Plane(p_v));
	FAIL_IF(!_t.tother);
	_type = PLANE;
}

void Variant::set_rect3(const Rect3 &p_v) {
	clear();
	_t.tother = pool_new(Rect3(p_v));
	FAIL_IF(!_t.tother);
	_type = RECT3;
}

void Variant::set_quat(const Quat &p_v) {
	clear();
	_t.tother = pool_new(Quat(p_v));
	FAIL_IF(!_t.tother);
	_type = QUAT;
}

void Variant::set_color(const Color &p_v) {
	clear();
	_t.tother = pool_new(Color(p_v));
	FAIL_IF(!_t.tother);
	_type = COLOR;
}

void Variant::set_image(const Image &p_v) {
	clear();
	_t.tother = pool_new(Image(p_v));
	FAIL_IF(!_t.tother);
	_type = IMAGE;
}

// The payload is the handle, not the object. A null handle is stored like any other and gives an
// IOBJ value, which is not the same as NIL.
void Variant::set_iobj(const IObjRef &p_v) {
	clear();
	_t.tother = pool_new(IObjRef(p_v));
	FAIL_IF(!_t.tother);
	_type = IOBJ;
}

void Variant::make_array(Type p_type, int p_len) {
	clear();
	// The old value is already gone at this point, so a refused length still empties it.
	FAIL_IF(p_len <= 0);
	void *array = nullptr;
	switch (p_type) {
		case INT_ARRAY:
			array = pool_new(DVector<int>);
			break;
		case REAL_ARRAY:
			array = pool_new(DVector<double>);
			break;
		case STRING_ARRAY:
			array = pool_new(DVector<String>);
			break;
		case BYTE_ARRAY:
			array = pool_new(DVector<Uint8>);
			break;
		case VARIANT_ARRAY:
			array = pool_new(DVector<Variant>);
			break;
		default:
			break;
	}
	// Catches two cases at once: the pool refused, or p_type is not an array type and the switch
	// left the pointer null.
	FAIL_IF(!array);
	_t.tother = array;
	_type = p_type;
}

template <class T>
void Variant::create_array(Type p_type, int p_len, const T &p_fill) {
	make_array(p_type, p_len);
	// make_array returns nothing, so its success is read from the tag: after a failure it is NIL
	// and there is no vector to fill.
	if (_type != p_type)
		return;
	DVector<T> *array = payload<DVector<T>>();
	// A vector that cannot grow has reported; an array value never exists
	// without its elements.
	if (array->resize(p_len) != OK) {
		clear();
		return;
	}
	array->write_lock();
	T *elements = array->data();
	// Testing the pointer in the loop condition, rather than returning early, lets the unlock
	// below run in either case.
	for (int i = 0; elements && i < p_len; i++)
		elements[i] = p_fill;
	array->unlock();
}

// The length of p_v serves only to refuse an empty vector, which leaves NIL. The assignment then
// replaces the fresh vector as a whole, and the tag test skips it when there is no payload to
// assign to. The four setters below work alike.
void Variant::set_int_array(const DVector<int> &p_v) {
	make_array(INT_ARRAY, p_v.size());
	if (_type == INT_ARRAY)
		*payload<DVector<int>>() = p_v;
}

void Variant::set_real_array(const DVector<double> &p_v) {
	make_array(REAL_ARRAY, p_v.size());
	if (_type == REAL_ARRAY)
		*payload<DVector<double>>() = p_v;
}

void Variant::set_string_array(const DVector<String> &p_v) {
	make_array(STRING_ARRAY, p_v.size());
	if (_type == STRING_ARRAY)
		*payload<DVector<String>>() = p_v;
}

void Variant::set_byte_array(const DVector<Uint8> &p_v) {
	make_array(BYTE_ARRAY, p_v.size());
	if (_type == BYTE_ARRAY)
		*payload<DVector<Uint8>>() = p_v;
}

void Variant::set_variant_array(const DVector<Variant> &p_v) {
	make_array(VARIANT_ARRAY, p_v.size());
	if (_type == VARIANT_ARRAY)
		*payload<DVector<Variant>>() = p_v;
}

void Variant::create(Type p_type, int p_len) {
	// NIL, the scalars and STRING depend on this clear, as they do not pass through a setter;
	// STRING sets only its tag because `_str` is empty by now. p_len matters to the array types
	// alone.
	clear();
	switch (p_type) {
		case NIL:
			return;
		case BOOL:
			_type = BOOL;
			_t.tbool = false;
			return;
		case INT:
			_type = INT;
			_t.tint = 0;
			return;
		case REAL:
			_type = REAL;
			_t.treal = 0.0;
			return;
		case STRING:
			_type = STRING;
			return;
		case INT_ARRAY:
			// The template argument must be the element type that make_array allocates for this
			// tag, since create_array casts the untyped payload to a vector of it.
			create_array<int>(INT_ARRAY, p_len, 0);
			return;
		case REAL_ARRAY:
			create_array<double>(REAL_ARRAY, p_len, 0.0);
			return;
		case STRING_ARRAY:
			create_array<String>(STRING_ARRAY, p_len, String());
			return;
		case BYTE_ARRAY:
			create_array<Uint8>(BYTE_ARRAY, p_len, 0);
			return;
		case VARIANT_ARRAY:
			create_array<Variant>(VARIANT_ARRAY, p_len, Variant());
			return;
		case VECTOR3:
			set_vector3(Vector3());
			return;
		case MATRIX4:
			set_matrix4(Matrix4());
			return;
		case PLANE:
			set_plane(Plane());
			return;
		case RECT3:
			set_rect3(Rect3());
			return;
		case QUAT:
			set_quat(Quat());
			return;
		case COLOR:
			set_color(Color());
			return;
		case IMAGE:
			set_image(Image());
			return;
		case IOBJ:
			set_iobj(IObjRef());
			return;
	}
	REPORT("Forgot something?");
}

/* Scalar getters */

// Truncates toward zero. A value with no 32-bit integer part (NaN, or
// beyond the range) reads as -2147483648, the answer of the processor's own
// conversion, instead of the undefined result of a plain cast.
static int real_to_int(double p_value) {
	// The range is tested in negated form so that NaN, for which both comparisons are false, takes
	// this return too. The bounds lie one step outside the int range at the bottom and top because
	// truncation comes after: -2147483648.9 gives -2147483648, and 2147483647.9 gives 2147483647.
	if (!(p_value > -2147483649.0 && p_value < 2147483648.0))
		return INT32_MIN;
	return int(p_value);
}

bool Variant::get_bool() const {
	switch (_type) {
		case BOOL:
			return _t.tbool;
		case INT:
			return _t.tint != 0;
		case REAL:
			// NaN is unequal to zero and reads as true; -0.0 equals zero and reads as false.
			return _t.treal != 0.0;
		default:
			break;
	}
	REPORT("Incompatible Types");
	return false;
}

int Variant::get_int() const {
	switch (_type) {
		case NIL:
			return 0;
		case BOOL:
			return _t.tbool ? 1 : 0;
		case INT:
			return _t.tint;
		case REAL:
			return real_to_int(_t.treal);
		default:
			break;
	}
	REPORT("Incompatible Types");
	return 0;
}

double Variant::get_real() const {
	switch (_type) {
		case BOOL:
			return _t.tbool ? 1.0 : 0.0;
		case INT:
			return _t.tint;
		case REAL:
			return _t.treal;
		default:
			break;
	}
	REPORT("Incompatible Types");
	return 0.0;
}

double Variant::get_number_checked() const {
	// get_real would report a NIL, so it is caught before the call. Text, arrays and the other
	// heap types still reach that report and read as 0.
	if (_type == NIL)
		return 0.0;
	return get_real();
}

/* Typed getters */

DVector<Uint8> Variant::get_byte_array() const {
	// The tag is tested before the cast because payload() takes its template argument on faith.
	// The typed getters convert nothing: an INT_ARRAY is refused here even if all its numbers
	// would fit a byte.
	FAIL_IF_V(_type!=BYTE_ARRAY, DVector<Uint8>());
	return *payload<DVector<Uint8>>();
}

DVector<String> Variant::get_string_array() const {
	FAIL_IF_V(_type!=STRING_ARRAY, DVector<String>());
	return *payload<DVector<String>>();
}

DVector<int> Variant::get_int_array() const {
	FAIL_IF_V(_type!=INT_ARRAY, DVector<int>());
	return *payload<DVector<int>>();
}

DVector<double> Variant::get_real_array() const {
	FAIL_IF_V(_type!=REAL_ARRAY, DVector<double>());
	return *payload<DVector<double>>();
}

DVector<Variant> Variant::get_variant_array() const {
	FAIL_IF_V(_type!=VARIANT_ARRAY, DVector<Variant>());
	return *payload<DVector<Variant>>();
}

Vector3 Variant::get_vector3() const {
	FAIL_IF_V(_type!=VECTOR3, Vector3());
	return *payload<Vector3>();
}

Matrix4 Variant::get_matrix4() const {
	FAIL_IF_V(_type!=MATRIX4, Matrix4());
	return *payload<Matrix4>();
}

Plane Variant::get_plane() const {
	FAIL_IF_V(_type!=PLANE, Plane());
	return *payload<Plane>();
}

Rect3 Variant::get_rect3() const {
	FAIL_IF_V(_type!=RECT3, Rect3());
	return *payload<Rect3>();
}

Quat Variant::get_quat() const {
	FAIL_IF_V(_type!=QUAT, Quat());
	return *payload<Quat>();
}

Color Variant::get_color() const {
	FAIL_IF_V(_type!=COLOR, Color());
	return *payload<Color>();
}

Image Variant::get_image() const {
	FAIL_IF_V(_type!=IMAGE, Image());
	return *payload<Image>();
}

IObjRef Variant::get_IOBJ() const {
	// NIL gives a null handle with a report, while an IOBJ that holds a null handle gives the same
	// result silently.
	FAIL_IF_V(_type!=IOBJ, IObjRef());
	return *payload<IObjRef>();
}

/* Sizes and type names */

int Variant::size() const {
	// The NIL left behind by a refused array creation answers 0, as an empty array would, so a
	// loop up to size() needs no test of the type first.
	switch (_type) {
		case INT_ARRAY:
			return payload<DVector<int>>()->size();
		case REAL_ARRAY:
			return payload<DVector<double>>()->size();
		case STRING_ARRAY:
			return payload<DVector<String>>()->size();
		case BYTE_ARRAY:
			return payload<DVector<Uint8>>()->size();
		case VARIANT_ARRAY:
			return payload<DVector<Variant>>()->size();
		default:
			return 0;
	}
}

// Takes an int rather than a Type, so a code that has not been checked can be asked about. AABB
// has the same number as RECT3 and therefore reads "Rect3".
String Variant::get_type_string(int p_type) {
	switch (p_type) {
		case NIL:
			return "void";
		case BOOL:
			return "bool";
		case INT:
			return "int";
		case REAL:
			// Only a label: the value is held as a double, while real_t in the C++ code is a
			// float.
			return "real_t";
		case STRING:
			return "String";
		case INT_ARRAY:
			return "int[]";
		case REAL_ARRAY:
			return "real_t[]";
		case STRING_ARRAY:
			return "String[]";
		case BYTE_ARRAY:
			return "byte[]";
		case VARIANT_ARRAY:
			return "Variant[]";
		case VECTOR3:
			return "Vector3";
		case MATRIX4:
			return "Matrix4";
		case PLANE:
			return "Plane";
		case RECT3:
			return "Rect3";
		case QUAT:
			return "Quat";
		case COLOR:
			return "Color";
		case IMAGE:
			return "Image";
		case IOBJ:
			return "IObj";
		default:
			return "";
	}
}

/* Element access */

void Variant::array_set_int(int p_idx, int p_value) {
	// The typed accessors take one tag each and do not convert. With another tag a write is
	// dropped and a read gives 0 or "", both with a report.
	FAIL_IF(_type != INT_ARRAY);
	payload<DVector<int>>()->set(p_idx, p_value);
}

int Variant::array_get_int(int p_idx) const {
	FAIL_IF_V(_type != INT_ARRAY, 0);
	return payload<DVector<int>>()->get(p_idx);
}

void Variant::array_set_real(int p_idx, double p_value) {
	FAIL_IF(_type != REAL_ARRAY);
	payload<DVector<double>>()->set(p_idx, p_value);
}

double Variant::array_get_real(int p_idx) const {
	FAIL_IF_V(_type != REAL_ARRAY, 0);
	return payload<DVector<double>>()->get(p_idx);
}

void Variant::array_set_string(int p_idx, const String &p_value) {
	FAIL_IF(_type != STRING_ARRAY);
	payload<DVector<String>>()->set(p_idx, p_value);
}

String Variant::array_get_string(int p_idx) const {
	FAIL_IF_V(_type != STRING_ARRAY, "");
	return payload<DVector<String>>()->get(p_idx);
}

void Variant::array_set_byte(int p_idx, Uint8 p_value) {
	FAIL_IF(_type != BYTE_ARRAY);
	payload<DVector<Uint8>>()->set(p_idx, p_value);
}

Uint8 Variant::array_get_byte(int p_idx) const {
	FAIL_IF_V(_type != BYTE_ARRAY, 0);
	return payload<DVector<Uint8>>()->get(p_idx);
}

void Variant::array_set(int p_idx, const Variant &p_value) {
	// Lets only the five array types through, so the default branch of the switch can only be
	// VARIANT_ARRAY.
	FAIL_IF(_type != VARIANT_ARRAY && _type != INT_ARRAY && _type != BYTE_ARRAY && _type != REAL_ARRAY && _type != STRING_ARRAY);
	switch (_type) {
		case INT_ARRAY:
			// A failed conversion still writes: text put into an INT_ARRAY is reported and stored
			// as 0. NIL becomes 0 silently here, but with a report in the REAL_ARRAY case, since
			// get_real does not accept it.
			payload<DVector<int>>()->set(p_idx, p_value.get_int());
			break;
		case REAL_ARRAY:
			payload<DVector<double>>()->set(p_idx, p_value.get_real());
			break;
		case STRING_ARRAY:
			payload<DVector<String>>()->set(p_idx, p_value.get_string());
			break;
		case BYTE_ARRAY:
			// 300 is stored as 44 and -1 as 255.
			payload<DVector<Uint8>>()->set(p_idx, Uint8(p_value.get_int()));
			break;
		default:
			payload<DVector<Variant>>()->set(p_idx, p_value);
			break;
	}
}

Variant Variant::array_get(int p_idx) const {
	FAIL_IF_V(_type != VARIANT_ARRAY && _type != INT_ARRAY && _type != BYTE_ARRAY && _type != REAL_ARRAY && _type != STRING_ARRAY, Variant());
	// The constructor chosen by the element type sets the tag of the result, so a byte comes back
	// as an INT and a double as a REAL.
	switch (_type) {
		case INT_ARRAY:
			return Variant(payload<DVector<int>>()->get(p_idx));
		case REAL_ARRAY:
			return Variant(payload<DVector<double>>()->get(p_idx));
		case STRING_ARRAY:
			return Variant(payload<DVector<String>>()->get(p_idx));
		case BYTE_ARRAY:
			return Variant(payload<DVector<Uint8>>()->get(p_idx));
		default:
			return payload<DVector<Variant>>()->get(p_idx);
	}
}

// Named as it is so the index report reads "(int)memarr_len( varr )", the
// bound's spelling in that message.
static int memarr_len(const DVector<Variant> *p_array) {
	return p_array->size();
}

// The one NIL that failed indexed access hands out. A caller may write
// through it, so it is made NIL again before each use.
static Variant &reset_static_variant() {
	static Variant nil;
	// There is one object for all failures, so a reference that a caller still holds from an
	// earlier one turns NIL here too.
	nil.clear();
	return nil;
}

Variant &Variant::operator[](int p_idx) {
	// Fetched on entry because the checks below need something to return. The reset therefore
	// happens on successful calls as well.
	Variant &_static_variant = reset_static_variant();
	// The other array types hold no Variant elements that a reference could point to; they go
	// through array_get and array_set.
	FAIL_IF_V(_type != VARIANT_ARRAY, _static_variant);
	DVector<Variant> *varr = payload<DVector<Variant>>();
	FAIL_INDEX_V(p_idx, (int)memarr_len( varr ), _static_variant);
	// A write through the reference must not reach other values sharing
	// the elements.
	FAIL_IF_V(varr->copy_on_write() != OK, _static_variant);
	// The pools move a block only when it is resized, so the element's
	// address outlives the lock.
	varr->lock();
	Variant *elements = varr->data();
	varr->unlock();
	FAIL_IF_V(!elements, _static_variant);
	return elements[p_idx];
}

/* Display text */

template <class T>
static String numbers_text(const DVector<T> &p_array) {
	String text = "(";
	int count = p_array.size();
	for (int i = 0; i < count; i++) {
		if (i > 0)
			text += ", ";
		// A double holds each 32-bit int and each byte exactly, so one routine serves all three
		// numeric array types.
		text += String::num(double(p_array.get(i)), -1);
	}
	text += ")";
	return text;
}

// Adds no brackets, unlike numbers_text, and trusts p_count to match the array behind the pointer.
static String reals_text(const real_t *p_values, int p_count) {
	String text;
	for (int i = 0; i < p_count; i++) {
		if (i > 0)
			text += ", ";
		text += String::num(double(p_values[i]), -1);
	}
	return text;
}

String Variant::get_string() const {
	switch (_type) {
		case NIL:
			return "<nil>";
		case BOOL:
			return _t.tbool ? "true" : "false";
		case INT:
			return String::num(_t.tint, 0);
		case REAL:
			return String::num(_t.treal, -1);
		case STRING:
			return _str;
		case INT_ARRAY:
			return numbers_text(*payload<DVector<int>>());
		case REAL_ARRAY:
			return numbers_text(*payload<DVector<double>>());
		case BYTE_ARRAY:
			return numbers_text(*payload<DVector<Uint8>>());
		case STRING_ARRAY: {
			const DVector<String> &array = *payload<DVector<String>>();
			String text = "{";
			for (int i = 0; i < array.size(); i++) {
				if (i > 0)
					text += ", ";
				// Text goes in without quotes or escapes, so the single string "a, b" and the two
				// strings "a" and "b" both read {a, b}. The result is for display and cannot be
				// split back reliably.
				text += array.get(i);
			}
			text += "}";
			return text;
		}
		case VARIANT_ARRAY: {
			const DVector<Variant> &array = *payload<DVector<Variant>>();
			String text = "(";
			for (int i = 0; i < array.size(); i++) {
				if (i > 0)
					text += ", ";
				// Elements print themselves, so arrays nest: true followed by an array holding one
				// NIL gives "(true, (<nil>))".
				text += array.get(i).get_string();
			}
			text += ")";
			return text;
		}
		case VECTOR3:
			return to_text(*payload<Vector3>());
		case MATRIX4: {
			// Row by row, so the translation ends each of the first three rows.
			const Matrix4 &m = *payload<Matrix4>();
			real_t values[16];
			for (int row = 0; row < 4; row++) {
				// The matrix is indexed column first, the text row first: elements[3][0] lands in
				// values[3] and elements[0][1] in values[4].
				for (int column = 0; column < 4; column++)
					values[row * 4 + column] = m.elements[column][row];
			}
			return reals_text(values, 16);
		}
		case PLANE: {
			const Plane &p = *payload<Plane>();
			const real_t values[4] = { p.normal.x, p.normal.y, p.normal.z, p.d };
			return reals_text(values, 4);
		}
		case RECT3:
			return to_text(*payload<Rect3>());
		case QUAT: {
			const Quat &q = *payload<Quat>();
			const real_t values[4] = { q.x, q.y, q.z, q.w };
			return reals_text(values, 4);
		}
		case COLOR: {
			const Color &c = *payload<Color>();
			return String::num(c.r, 0) + ", " + String::num(c.g, 0) + ", " + String::num(c.b, 0) + ", " + String::num(c.a, 0);
		}
		case IMAGE: {
			const Image &image = *payload<Image>();
			// The format appears as its number, so a 64 by 32 image of format 2 reads "Image:
			// 64x32x2".
			return "Image: " + String::num(image.get_width(), 0) + "x" + String::num(image.get_height(), 0) + "x" + String::num(int(image.get_format()), 0);
		}
		case IOBJ: {
			const IObjRef &ref = *payload<IObjRef>();
			// A null handle is ordinary content of an IOBJ value, so it gets its own text before
			// the handle is followed below.
			if (ref.is_null())
				return "<null IObj>";
			return ref->get_type() + ":" + String::num(ref->get_ID(), 0);
		}
	}
	// Each type in the enum has returned above; only a tag outside it gets this far.
	REPORT("Incompatible Types");
	return String();
}

String Variant::textualize() const {
	return String();
}

void Variant::parse(const String &p_text) {
}
