// The byte form of Variant: what add_variant writes and get_variant reads in
// every stream. A value is its type code in one byte and a payload; nothing
// frames it (no length, no version), so the reader must know every type's
// payload exactly:
//
//   NIL 0            -
//   BOOL 1           u8 (1 or 0)
//   INT 2            u32 (the value's 32 bits)
//   REAL 3           double
//   STRING 4         string
//   INT_ARRAY 20     u32 count, count x u32
//   REAL_ARRAY 21    u32 count, count x double
//   STRING_ARRAY 22  u32 count, count x string
//   BYTE_ARRAY 23    u32 count, count x u8
//   VARIANT_ARRAY 24 u32 count, count x (a whole value)
//   VECTOR3 40 .. QUAT 44, COLOR 50   the stream's compound slot
//   IMAGE 70         string format name, u32 width, u32 height, u32 bytes,
//                    that many u8 (pixels, then the palette if indexed)
//   IOBJ 100         u8 flag: 0 null; 1 then u32 stored id; 2 then string
//                    type, creation parameters, the object's own properties
//
// Streams come from files, database rows and downloads: every count is held
// against the bytes the stream still has before anything is allocated, and a
// refused value leaves the target as it was.
#include "types/variant.h"

#include <cstdio>

#include "fileio/deserializer.h"
#include "fileio/serializer.h"
#include "types/iapi/iapi.h"
#include "types/iapi/iapi_persist.h"

// Indexed by Image::Format. The reader matches these exactly, case included.
static const char *const image_format_names[] = {
	"grayscale",
	"grayscale_alpha",
	"rgb",
	"rgba",
	"indexed",
	"indexed_alpha",
};
static const int image_format_count = 6;

// How deep the running read of this thread has nested (arrays in arrays,
// values inside embedded objects), and how deep the running write has. Both
// count every value, the outermost one as 1, so the write knows the depth
// at which the read will meet each value it writes.
static thread_local int nesting = 0;
static thread_local int writing = 0;

namespace {
struct NestingScope {
	int &depth;
	explicit NestingScope(int &p_depth = nesting) :
			depth(p_depth) { depth++; }
	~NestingScope() { depth--; }
};
} // namespace

/* Writing */

// The elements are read in place, the block locked once for the walk: no
// element costs a pool round trip. A nested value may lock the same block
// again (an embedded object holding the same array); locks count. A
// script's writer or object may raise while an element is written: the
// lock goes with the scope.
template <class T, class F>
static void write_elements(const DVector<T> &p_vector, F p_write) {
	int len = p_vector.size();
	if (len == 0)
		return;
	DVectorReadLock<T> locked(p_vector);
	const T *elements = locked.data();
	for (int i = 0; elements && i < len; i++)
		p_write(elements[i]);
}

static void serialize_image(const Image &p_image, Serializer *p_serializer) {
	int format = p_image.get_format();
	p_serializer->add_string(format >= 0 && format < image_format_count ? image_format_names[format] : "");
	p_serializer->add_uint32(Uint32(p_image.get_width()));
	p_serializer->add_uint32(Uint32(p_image.get_height()));
	DVector<Uint8> data = p_image.get_data();
	int len = data.size();
	p_serializer->add_uint32(Uint32(len));
	// One slot call per byte, as the form is defined: a script-derived
	// writer sees every byte through add_uint8.
	DVectorReadLock<Uint8> locked(data);
	const Uint8 *bytes = locked.data();
	for (int i = 0; bytes && i < len; i++)
		p_serializer->add_uint8(bytes[i]);
}

// The diagnostic lines go to standard output, one formatted write each, as
// the rest of the persistence code's do. p_room tells whether the values of
// an embedded object (one level deeper than this one) can still be read.
static void serialize_iobj(const IObjRef &p_obj, Serializer *p_serializer, bool p_room) {
	if (p_obj.is_null()) {
		printf("serialize empty iobj\n");
		p_serializer->add_uint8(0);
		return;
	}
	IObj *obj = p_obj.ptr();
	if (obj->get_ID() != OBJ_INVALID_ID) {
		printf("serialize ref iobj\n");
		p_serializer->add_uint8(1);
		p_serializer->add_uint32(Uint32(obj->get_ID()));
		return;
	}
	// Not stored: the whole object travels inside the value.
	printf("serialize bundled iobj\n");
	IAPI *iapi = dynamic_cast<IAPI *>(obj);
	if (!iapi) {
		REPORT("INVALID IOBJ");
		p_serializer->add_uint8(0);
		return;
	}
	// Unstored objects that hold each other would embed each other without
	// end: where a reader would refuse the object's values, it is written as
	// none, and the record still reads back whole.
	if (!p_room) {
		REPORT("Embedded objects nest too deep (a cycle of unstored objects?): written as null");
		p_serializer->add_uint8(0);
		return;
	}
	p_serializer->add_uint8(2);
	p_serializer->add_string(iapi->persist_as());
	iapi->serialize_creation_params(p_serializer);
	iapi->serialize(p_serializer, IAPI::PropertyInfo::USAGE_SERIALIZE);
}

void Variant::serialize(Serializer *p_serializer) const {
	// A reader refuses a value nested past MAX_NESTING before it reads even
	// its type code, and refuses with it the whole record. So the holders of
	// values (an array of values, an embedded object) whose contents would
	// land there are written as null at the last level a reader takes.
	NestingScope scope(writing);
	bool room = writing < MAX_NESTING;
	if (!room && _type == VARIANT_ARRAY && payload<DVector<Variant>>()->size() > 0) {
		REPORT("Arrays of values nest too deep: written as null");
		p_serializer->add_uint8(Uint8(NIL));
		return;
	}
	p_serializer->add_uint8(Uint8(_type));
	switch (_type) {
		case NIL:
			break;
		case BOOL:
			p_serializer->add_uint8(_t.tbool ? 1 : 0);
			break;
		case INT:
			p_serializer->add_uint32(Uint32(_t.tint));
			break;
		case REAL:
			p_serializer->add_double(_t.treal);
			break;
		case STRING:
			p_serializer->add_string(_str);
			break;
		case INT_ARRAY: {
			const DVector<int> &v = *payload<DVector<int>>();
			p_serializer->add_uint32(Uint32(v.size()));
			write_elements(v, [&](int p_e) { p_serializer->add_uint32(Uint32(p_e)); });
		} break;
		case REAL_ARRAY: {
			const DVector<double> &v = *payload<DVector<double>>();
			p_serializer->add_uint32(Uint32(v.size()));
			write_elements(v, [&](double p_e) { p_serializer->add_double(p_e); });
		} break;
		case STRING_ARRAY: {
			const DVector<String> &v = *payload<DVector<String>>();
			p_serializer->add_uint32(Uint32(v.size()));
			write_elements(v, [&](const String &p_e) { p_serializer->add_string(p_e); });
		} break;
		case BYTE_ARRAY: {
			const DVector<Uint8> &v = *payload<DVector<Uint8>>();
			p_serializer->add_uint32(Uint32(v.size()));
			write_elements(v, [&](Uint8 p_e) { p_serializer->add_uint8(p_e); });
		} break;
		case VARIANT_ARRAY: {
			const DVector<Variant> &v = *payload<DVector<Variant>>();
			p_serializer->add_uint32(Uint32(v.size()));
			write_elements(v, [&](const Variant &p_e) { p_serializer->add_variant(p_e); });
		} break;
		case VECTOR3:
			p_serializer->add_vector3(*payload<Vector3>());
			break;
		case MATRIX4:
			p_serializer->add_matrix4(*payload<Matrix4>());
			break;
		case PLANE:
			p_serializer->add_plane(*payload<Plane>());
			break;
		case RECT3:
			p_serializer->add_rect3(*payload<Rect3>());
			break;
		case QUAT:
			p_serializer->add_quat(*payload<Quat>());
			break;
		case COLOR:
			p_serializer->add_color(*payload<Color>());
			break;
		case IMAGE:
			serialize_image(*payload<Image>(), p_serializer);
			break;
		case IOBJ:
			serialize_iobj(*payload<IObjRef>(), p_serializer, room);
			break;
	}
}

/* Reading */

// Whether p_count elements of at least p_min_bytes each can still be in the
// stream. A reader that cannot tell what is left is only kept from counts
// that would turn negative as an int.
static bool count_fits(Deserializer *p_deserializer, Uint32 p_count, int p_min_bytes) {
	if (p_count > 0x7FFFFFFF)
		return false;
	Sint64 left = p_deserializer->get_bytes_left();
	return left < 0 || Sint64(p_count) * p_min_bytes <= left;
}

// Reads the count of an array of p_type whose smallest element takes
// p_min_bytes into r_count. A count of 0 leaves r_value NIL with the array
// creation's own report (an empty array has always read back so), and the
// caller has nothing more to read; a count the stream cannot hold is refused
// with r_value untouched.
static Error read_count(Deserializer *p_deserializer, Variant &r_value, Variant::Type p_type, int p_min_bytes, int &r_count) {
	Uint32 count = p_deserializer->get_uint32();
	FAIL_IF_V(!count_fits(p_deserializer, count, p_min_bytes), ERR_INVALID_DATA);
	r_count = int(count);
	if (count == 0)
		r_value.create(p_type, 0);
	return OK;
}

// Fills a numeric vector of p_count elements straight into the locked block:
// in one block read when the stream can give one (its bytes are the
// elements' own, lowest byte first), else through p_read, one slot call per
// element, as a script's reader must see them (and which may raise: the
// lock goes with the scope).
template <class T, class F>
static Error read_numbers(Deserializer *p_deserializer, DVector<T> &r_vector, int p_count, F p_read) {
	static_assert(sizeof(T) == 1 || sizeof(T) == 4 || sizeof(T) == 8, "a block holds bytes, 32-bit words or doubles");
	Error err = r_vector.resize(p_count);
	FAIL_IF_V(err, err);
	DVectorWriteLock<T> locked(r_vector);
	T *elements = locked.data();
	if (elements && !p_deserializer->get_le_block(elements, p_count, int(sizeof(T)))) {
		for (int i = 0; i < p_count; i++)
			elements[i] = p_read();
	}
	return OK;
}

// A string the stream could not give whole (cut short, or bytes that are
// not UTF-8) comes back empty with the reader marked, and the reader has
// reported it: it must not pass for an empty text. A stream that failed
// before this string is no better: nothing read from it now can be trusted.
static Error read_string(Deserializer *p_deserializer, String &r_text) {
	r_text = p_deserializer->get_string();
	return p_deserializer->has_run_short() ? ERR_INVALID_DATA : OK;
}

// Reads every element of r_vector straight into its place through p_read,
// the block locked once; stops at the first element p_read refuses and
// answers its error. An element may be an object whose script raises: the
// lock goes with the scope.
template <class T, class F>
static Error read_in_place(DVector<T> &r_vector, F p_read) {
	int count = r_vector.size();
	Error err = OK;
	DVectorWriteLock<T> locked(r_vector);
	T *elements = locked.data();
	for (int i = 0; elements && i < count && err == OK; i++)
		err = p_read(elements[i]);
	return err;
}

static Error deserialize_image(Deserializer *p_deserializer, Variant &r_value) {
	String name = p_deserializer->get_string();
	int format = -1;
	for (int i = 0; i < image_format_count; i++) {
		if (name == image_format_names[i])
			format = i;
	}
	if (format < 0) {
		REPORT("Invalid Format");
		return ERR_INVALID_DATA;
	}
	Uint32 width = p_deserializer->get_uint32();
	Uint32 height = p_deserializer->get_uint32();
	Uint32 len = p_deserializer->get_uint32();
	FAIL_IF_V(!count_fits(p_deserializer, len, 1), ERR_INVALID_DATA);
	// The pixels must all be there; only the palette of an indexed image may
	// be missing. The product is formed in 64 bits and compared before it is
	// multiplied by the pixel size, so no size pair can wrap into a fit.
	Uint64 pixels = Uint64(width) * Uint64(height);
	Uint64 pixel_bytes = pixels > len ? pixels : pixels * Uint64(Image::get_format_pixel_size(Image::Format(format)));
	FAIL_IF_V(pixel_bytes > len, ERR_INVALID_DATA);

	DVector<Uint8> bytes;
	if (len > 0) {
		Error err = read_numbers(p_deserializer, bytes, int(len), [&]() { return p_deserializer->get_uint8(); });
		FAIL_IF_V(err, err);
	}
	r_value.set_image(Image(int(width > 0x7FFFFFFF ? 0 : width), int(height > 0x7FFFFFFF ? 0 : height), Image::Format(format), bytes));
	return OK;
}

// The stored object p_ID, or a null handle when it cannot be loaded.
static IAPIRef load_stored(ObjID p_ID) {
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	FAIL_IF_V(!persist, IAPIRef());
	return persist->load(p_ID);
}

static Error deserialize_iobj(Deserializer *p_deserializer, Variant &r_value) {
	Uint8 flag = p_deserializer->get_uint8();
	switch (flag) {
		case 0:
			r_value.set_iobj(IObjRef());
			return OK;
		case 1: {
			ObjID id = ObjID(p_deserializer->get_uint32());
			r_value.set_iobj(load_stored(id));
			return OK;
		}
		case 2: {
			String type = p_deserializer->get_string();
			Table<String, Variant> params;
			Error err = IAPI::deserialize_creation_params(p_deserializer, params);
			FAIL_IF_V(err, err);
			IAPI_Persist *persist = IAPI_Persist::get_singleton();
			IAPIRef iapi;
			if (persist)
				iapi = persist->instance_type(type, params);
			FAIL_IF_V(iapi.is_null(), ERR_BUG);
			// A new object that cannot read itself goes with its handle.
			err = iapi->deserialize(p_deserializer);
			FAIL_IF_V(err, err);
			r_value.set_iobj(iapi);
			return OK;
		}
	}
	// An unknown flag announces nothing that could be read.
	return OK;
}


Error Variant::deserialize(Deserializer *p_deserializer) {
	NestingScope scope;
	FAIL_IF_V(nesting > MAX_NESTING, ERR_INVALID_DATA);

	Uint8 code = p_deserializer->get_uint8();
	switch (code) {
		case NIL:
			// The target keeps what it held.
			return OK;
		// The plain values go in place: they are most elements of a large
		// array.
		case BOOL: {
			Data value;
			value.tbool = p_deserializer->get_uint8() != 0;
			set_plain(BOOL, value);
			return OK;
		}
		case INT: {
			Data value;
			value.tint = Sint32(p_deserializer->get_uint32());
			set_plain(INT, value);
			return OK;
		}
		case REAL: {
			Data value;
			value.treal = p_deserializer->get_double();
			set_plain(REAL, value);
			return OK;
		}
		case STRING: {
			String text;
			Error err = read_string(p_deserializer, text);
			if (err)
				return err;
			set_string(text);
			return OK;
		}
		case INT_ARRAY: {
			int count;
			Error err = read_count(p_deserializer, *this, INT_ARRAY, 4, count);
			if (err || count == 0)
				return err;
			DVector<int> v;
			err = read_numbers(p_deserializer, v, count, [&]() { return int(p_deserializer->get_uint32()); });
			FAIL_IF_V(err, err);
			set_int_array(v);
			return OK;
		}
		case REAL_ARRAY: {
			int count;
			Error err = read_count(p_deserializer, *this, REAL_ARRAY, 8, count);
			if (err || count == 0)
				return err;
			DVector<double> v;
			err = read_numbers(p_deserializer, v, count, [&]() { return p_deserializer->get_double(); });
			FAIL_IF_V(err, err);
			set_real_array(v);
			return OK;
		}
		case BYTE_ARRAY: {
			int count;
			Error err = read_count(p_deserializer, *this, BYTE_ARRAY, 1, count);
			if (err || count == 0)
				return err;
			DVector<Uint8> v;
			err = read_numbers(p_deserializer, v, count, [&]() { return p_deserializer->get_uint8(); });
			FAIL_IF_V(err, err);
			set_byte_array(v);
			return OK;
		}
		case STRING_ARRAY: {
			int count;
			Error err = read_count(p_deserializer, *this, STRING_ARRAY, 4, count);
			if (err || count == 0)
				return err;
			DVector<String> v;
			err = v.resize(count);
			FAIL_IF_V(err, err);
			err = read_in_place(v, [&](String &r_element) { return read_string(p_deserializer, r_element); });
			if (err)
				return err;
			set_string_array(v);
			return OK;
		}
		case VARIANT_ARRAY: {
			int count;
			Error err = read_count(p_deserializer, *this, VARIANT_ARRAY, 1, count);
			if (err || count == 0)
				return err;
			DVector<Variant> v;
			err = v.resize(count);
			FAIL_IF_V(err, err);
			err = read_in_place(v, [&](Variant &r_element) { return p_deserializer->get_variant(r_element); });
			// The stream is lost past a refused element: what follows
			// would be read as whatever the next slot expects.
			FAIL_IF_V(err != OK, err);
			set_variant_array(v);
			return OK;
		}
		case VECTOR3:
			set_vector3(p_deserializer->get_vector3());
			return OK;
		case MATRIX4:
			set_matrix4(p_deserializer->get_matrix4());
			return OK;
		case PLANE:
			set_plane(p_deserializer->get_plane());
			return OK;
		case RECT3:
			set_rect3(p_deserializer->get_rect3());
			return OK;
		case QUAT:
			set_quat(p_deserializer->get_quat());
			return OK;
		case COLOR:
			set_color(p_deserializer->get_color());
			return OK;
		case IMAGE:
			return deserialize_image(p_deserializer, *this);
		case IOBJ:
			return deserialize_iobj(p_deserializer, *this);
	}
	REPORT("Invalid Variant Type");
	return OK;
}
