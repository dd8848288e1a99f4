/*
 * Stores a surface's vertex arrays interleaved in one buffer and its indices in a second, and
 * converts between those bytes and the Variant arrays that callers exchange. A single successful
 * create works out the record layout and reserves the buffers. After that, set_array checks a
 * value, opens the buffer through a short-lived BufferAccess and scatters the values into the
 * records, and get_array gathers them back the same way. The property functions reach the same two
 * calls by path name, and instance_func builds a surface from stored creation parameters. The
 * layout records and the use_VBO flag are shared state: they tell later calls where an array lies
 * and which kind of memory holds it.
 */
#include "drivers/opengl/surface_gl14.h"

#include "drivers/opengl/creation_params.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

// Property names by array type, and the value type each is listed with. They
// are what stored surfaces carry: the custom arrays appear under the names
// that follow the weights ("array/weight_6" is ARRAY_CUSTOM_0), and types that
// name no array have no name.
static const char *const array_names[Surface::ARRAY_TYPE_COUNT] = {
	"array/vertex", "", "array/normal", "array/binormal", "array/tangent", "array/color", "", "",
	"array/tex_uv_0", "array/tex_uv_1", "array/tex_uv_2", "array/tex_uv_3",
	"array/tex_uv_4", "array/tex_uv_5", "array/tex_uv_6", "array/tex_uv_7",
	"array/weight_0", "array/weight_1", "array/weight_2", "array/weight_3",
	"array/weight_4", "array/weight_5", "array/weight_6", "array/weight_7",
	"array/custom_0", "array/custom_1", "array/custom_2", "array/custom_3",
	"", "", "array/index", ""
};

// The type an array is listed with, by its position among the names. The eight types from
// ARRAY_WEIGHTS on count as bytes because the stored names continue with "array/weight_1" and so
// on; set_array accepts a value for the first of them and for the custom arrays, whatever is
// listed here.
static Variant::Type array_value_type(int p_type) {
	if (p_type == Surface::ARRAY_VERTEX || (p_type >= Surface::ARRAY_NORMAL && p_type <= Surface::ARRAY_TANGENT))
		return Variant::REAL_ARRAY;
	if (p_type >= Surface::ARRAY_TEX_UV_0 && p_type <= Surface::ARRAY_TEX_UV_7)
		return Variant::REAL_ARRAY;
	if (p_type == Surface::ARRAY_COLOR || p_type == Surface::ARRAY_INDEX)
		return Variant::INT_ARRAY;
	if (p_type >= Surface::ARRAY_WEIGHTS && p_type <= Surface::ARRAY_WEIGHTS + 7)
		return Variant::BYTE_ARRAY;
	return Variant::NIL;
}

// How an array type is stored and exchanged.
enum ArrayKind {
	KIND_NONE, // names no array: refused
	KIND_VECTOR, // 3 x float32
	KIND_UV, // 2 x float32
	KIND_COLOR, // 4 bytes R, G, B, A
	KIND_WEIGHTS, // 8 bytes as given
	KIND_CUSTOM, // no storage
	KIND_INDEX, // in the index buffer
};

// Layout and conversion both depend on this one classification: record_bytes sizes the record from
// it, and set_array and get_array choose their conversion by it. A change to a kind's size must be
// matched in both copy loops.
static ArrayKind kind_of(int p_type) {
	if (p_type == Surface::ARRAY_VERTEX || (p_type >= Surface::ARRAY_NORMAL && p_type <= Surface::ARRAY_TANGENT))
		return KIND_VECTOR;
	if (p_type >= Surface::ARRAY_TEX_UV_0 && p_type <= Surface::ARRAY_TEX_UV_7)
		return KIND_UV;
	if (p_type == Surface::ARRAY_COLOR)
		return KIND_COLOR;
	if (p_type == Surface::ARRAY_WEIGHTS)
		return KIND_WEIGHTS;
	if (p_type >= Surface::ARRAY_CUSTOM_0 && p_type <= Surface::ARRAY_CUSTOM_3)
		return KIND_CUSTOM;
	if (p_type == Surface::ARRAY_INDEX)
		return KIND_INDEX;
	return KIND_NONE;
}

// Bytes an array type takes in a vertex record.
static int record_bytes(int p_type) {
	switch (kind_of(p_type)) {
		case KIND_VECTOR: return 12;
		case KIND_UV: return 8;
		case KIND_COLOR: return 4;
		case KIND_WEIGHTS: return Surface::MAX_WEIGHT_BYTES;
		default: return 0;
	}
}

// Buffer objects need a context whose entry points GLEW has loaded; before
// that (or on a GL without them) surfaces keep their buffers in memory,
// which the rasterizer draws from as well.
static bool buffer_objects_available() {
	return GLEW_ARB_vertex_buffer_object;
}

// A new buffer object of p_bytes undefined bytes on p_target, or 0 when GL
// gives no name or no storage of that size.
static Uint32 make_buffer(GLenum p_target, Sint64 p_bytes) {
	GLuint id = 0;
	glGenBuffersARB(1, &id);
	if (id == 0)
		return 0;
	// Binding a fresh name is what creates the object. The storage is filled later through a
	// mapping, so no data is passed here.
	glBindBufferARB(p_target, id);
	glBufferDataARB(p_target, GLsizeiptrARB(p_bytes), nullptr, GL_STATIC_DRAW_ARB);
	// Starts at -1 so that a query that writes nothing counts as a failure. When GL cannot provide
	// the storage, the new object's size stays 0 and the comparison below catches it; a request
	// for 0 bytes passes.
	GLint made = -1;
	glGetBufferParameterivARB(p_target, GL_BUFFER_SIZE_ARB, &made);
	// Left bound, the buffer would make later array pointers into ordinary memory be taken as
	// offsets into it.
	glBindBufferARB(p_target, 0);
	if (made != p_bytes) {
		char text[96];
		snprintf(text, sizeof(text), "OpenGL gave no buffer of %lld bytes", (long long)p_bytes);
		REPORT(text);
		glDeleteBuffersARB(1, &id);
		return 0;
	}
	return id;
}

namespace {

// One surface buffer made addressable for the length of one read or write:
// a buffer object bound and mapped, or a memory block locked. The spans it
// gives are checked against the buffer's size first.
class BufferAccess {
	bool vbo;
	GLenum target;
	MID mid;
	Uint8 *bytes = nullptr;
	Sint64 gl_size = 0; // of the buffer object

public:
	// Failure is not reported here: bytes simply stays null, and the span methods turn that into a
	// report and a null pointer. Callers therefore test the span they get, not the constructor.
	BufferAccess(bool p_vbo, GLenum p_target, Uint32 p_id, MID p_mid, bool p_write) :
			vbo(p_vbo), target(p_target), mid(p_mid) {
		if (vbo) {
			glBindBufferARB(target, p_id);
			// With buffer name 0 bound the query is an error and leaves this at 0, so a span of
			// one byte or more is refused for a surface whose buffer could not be made.
			GLint size = 0;
			glGetBufferParameterivARB(target, GL_BUFFER_SIZE_ARB, &size);
			gl_size = size;
			// Read-write also when writing: one array's bytes lie between
			// the other arrays' in every record, which must stay.
			bytes = static_cast<Uint8 *>(glMapBufferARB(target, p_write ? GL_READ_WRITE_ARB : GL_READ_ONLY_ARB));
		} else if (!mid.is_null() && Memory::lock(mid) == OK) {
			bytes = static_cast<Uint8 *>(Memory::get(mid));
		}
	}

	// Runs on early returns too, so callers need no cleanup of their own. Unmapping acts on the
	// bound buffer and must come before the unbinding.
	~BufferAccess() {
		if (vbo) {
			if (bytes && glUnmapBufferARB(target) == GL_FALSE)
				REPORT("OpenGL lost a surface buffer's contents while it was mapped");
			glBindBufferARB(target, 0);
		} else if (bytes) {
			Memory::unlock(mid);
		}
	}

	// The p_bytes bytes from p_offset, or null (reported).
	void write_span(Sint64 p_offset, Sint64 p_bytes, Uint8 **r_dst) {
		*r_dst = nullptr;
		// The sum is formed in 64 bits and cannot wrap for the sizes create allows. The size is
		// tested before the pointer, so a span that is too long is refused even when the mapping
		// succeeded.
		if (vbo)
			FAIL_IF(p_bytes+p_offset > gl_size);
		else
			FAIL_IF(p_bytes+p_offset > Memory::get_size( mid ));
		Uint8 *dst = bytes;
		FAIL_IF(!dst);
		*r_dst = dst + p_offset;
	}
	void read_span(Sint64 p_offset, Sint64 p_bytes, const Uint8 **r_src) {
		*r_src = nullptr;
		if (vbo)
			FAIL_IF(p_bytes+p_offset > gl_size);
		else
			FAIL_IF(p_bytes+p_offset > Memory::get_size( mid ));
		const Uint8 *src = bytes;
		FAIL_IF(!src);
		*r_src = src + p_offset;
	}

	// A copy would unmap or unlock the same buffer a second time when it was destroyed.
	BufferAccess(const BufferAccess &) = delete;
	BufferAccess &operator=(const BufferAccess &) = delete;
};

} // namespace

// Before create there are no records, so the loop does not run and the answer is -1.
int Surface_GL14::find_array(int p_type) const {
	for (int i = 0; i < array_count; i++) {
		if (array[i].type == p_type)
			return i;
	}
	return -1;
}

/* Creation */

void Surface_GL14::create(int p_primitive, int p_format, int p_flags, int p_array_len, int p_index_array_len, int p_custom_array_formats) {
	// A surface is laid out once. A create refused before configured is set leaves the surface
	// free for another attempt.
	FAIL_IF(configured);
	FAIL_IF((p_format&FORMAT_ARRAY_VERTEX)==0);
	FAIL_IF(p_array_len<0);

	// The layout first, on the stack: nothing is allocated until every size
	// has been checked.
	ArrayData layout[ARRAY_TYPE_COUNT];
	int count = 0;
	Sint32 offset = 0;
	int index_size = 0;
	// Ascending bit order fixes the offsets. For vertex, normal, color and tex_uv_0 they come out
	// as 0, 12, 24 and 28, with a stride of 36. The unsigned shift keeps bit 31 well defined.
	for (int type = 0; type < ARRAY_TYPE_COUNT; type++) {
		if (!(Uint32(p_format) & (Uint32(1) << type)))
			continue;
		ArrayData &a = layout[count++];
		a.type = type;
		// Indices live in their own buffer, so this record does not advance the offset. Without a
		// usable length it is still recorded, with size 0, and set_array refuses it later.
		if (type == ARRAY_INDEX) {
			if (p_index_array_len <= 0)
				REPORT("p_index_array_len==NO_INDEX_ARRAY");
			else
				index_size = p_index_array_len <= 65536 ? 2 : 4;
			a.size = index_size;
			continue;
		}
		a.size = record_bytes(type);
		a.offset = offset;
		offset += a.size;
	}

	// Sizes come from stored objects too: formed in 64 bits and bounded.
	Sint64 buffer_bytes = Sint64(offset) * p_array_len;
	// For example, 36-byte records for 100,000,000 vertices come to 3,600,000,000 bytes, which
	// would wrap in 32 bits but is refused here.
	FAIL_IF(buffer_bytes>0x7FFFFFFF);
	const Sint64 vertex_bytes = buffer_bytes;
	// The length may be negative when there is no index array, so it enters the product only when
	// an element size was chosen. With 4-byte elements the limit below allows up to 536,870,911
	// indices.
	buffer_bytes = Sint64(index_size) * (index_size ? p_index_array_len : 0);
	FAIL_IF(buffer_bytes>0x7FFFFFFF);
	const Sint64 index_bytes = buffer_bytes;

	// One flag serves both buffers, so a surface with weights keeps its indices in memory as well,
	// even when buffer objects are available.
	bool vbo = !(p_format & FORMAT_ARRAY_WEIGHTS) && buffer_objects_available();
	if (index_size) {
		if (vbo) {
			index_id = make_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, index_bytes);
			// Nothing has been recorded yet, so a failure here leaves the surface unconfigured and
			// holding no buffer.
			FAIL_IF(index_id==0);
		} else {
			// The cast loses nothing, as the size was bounded above; the same holds for the vertex
			// block.
			index_mem = Memory::alloc_dynamic(int(index_bytes), "Surface_GL14::create() index array");
		}
	}

	ArrayData *records = pool_new_array(ArrayData, Uint32(count));
	if (!records) {
		// Undoes the index buffer so the surface is again as it was before the call. The name is
		// cleared because deleting does not change the variable, and the destructor would
		// otherwise delete it again.
		if (index_id)
			glDeleteBuffersARB(1, &index_id);
		index_id = 0;
		if (!index_mem.is_null())
			Memory::free_dynamic(index_mem);
		index_mem = MID();
		return;
	}
	for (int i = 0; i < count; i++)
		records[i] = layout[i];
	// The fields are filled in together, once no remaining step can leave the surface
	// unconfigured. From here on a second create is refused.
	array = records;
	array_count = count;
	if (index_size)
		index_array_len = p_index_array_len;
	array_len = p_array_len;
	primitive = p_primitive;
	format = p_format;
	flags = p_flags;
	stride = offset;
	use_VBO = vbo;
	configured = true;

	// Without a vertex buffer the surface stays configured but is never
	// drawn: the rasterizer refuses a surface without vertex storage.
	if (vbo) {
		vertex_id = make_buffer(GL_ARRAY_BUFFER_ARB, vertex_bytes);
		FAIL_IF(vertex_id==0);
	} else {
		vertex_mem = Memory::alloc_dynamic(int(vertex_bytes), "Surface_GL14::create() vertex array");
	}
}

/* Arrays */

void Surface_GL14::set_array(int p_type, const Variant &p_array) {
	FAIL_IF(!configured);
	FAIL_INDEX(p_type, 32);
	int idx = find_array(p_type);
	FAIL_IF(idx==-1);
	ArrayData &a = array[idx];
	ArrayKind kind = kind_of(p_type);

	// Every check comes before the buffer is touched: a refused array
	// writes nothing.
	switch (kind) {
		case KIND_VECTOR:
			FAIL_IF(p_array.get_type() != Variant::REAL_ARRAY);
			// The length must match exactly. The product stays within int because create bounded
			// array_len times the stride, and a record holds at least 4 bytes for each of these
			// values; the weights check below holds likewise, with one byte per value.
			FAIL_IF(p_array.size() != array_len*3);
			break;
		case KIND_UV:
			FAIL_IF(p_array.get_type() != Variant::REAL_ARRAY);
			FAIL_IF(p_array.size() != array_len*2);
			break;
		case KIND_COLOR:
			FAIL_IF(p_array.get_type() != Variant::INT_ARRAY);
			FAIL_IF(p_array.size() != array_len);
			break;
		case KIND_WEIGHTS:
			FAIL_IF(p_array.get_type() != Variant::BYTE_ARRAY);
			FAIL_IF(p_array.size() != array_len*8);
			break;
		case KIND_CUSTOM:
			// With no storage to fill, a value of whatever type is accepted and dropped, and only
			// the mark is kept. get_array still refuses the type.
			a.configured = true;
			return;
		case KIND_INDEX:
			// True when the format had the index bit but create was given no usable length, so
			// there is no index buffer to write.
			FAIL_IF(index_array_len<=0);
			FAIL_IF(p_array.get_type() != Variant::INT_ARRAY);
			FAIL_IF(p_array.size() != index_array_len);
			break;
		case KIND_NONE:
			// A format bit that names no array still gets a record of 0 bytes, so such a type
			// passes find_array and has to be stopped here.
			FAIL_ALWAYS();
	}

	if (kind == KIND_INDEX) {
		DVector<int> values = p_array.get_int_array();
		// Stays open until the function returns, so the mapping or lock covers the whole copy.
		BufferAccess buffer(use_VBO, GL_ELEMENT_ARRAY_BUFFER_ARB, index_id, index_mem, true);
		Uint8 *dst;
		buffer.write_span(0, Sint64(a.size) * index_array_len, &dst);
		if (!dst)
			return;
		// Locked only after the span is known to be good, so the early return above leaves no lock
		// behind.
		values.lock();
		const int *v = values.data();
		bool in_range = true;
		for (int i = 0; v && i < index_array_len; i++) {
			Uint32 stored;
			if (a.size == 2) {
				Uint16 index = Uint16(v[i]);
				memcpy(dst + i * 2, &index, 2);
				stored = index;
			} else {
				stored = Uint32(v[i]);
				memcpy(dst + Sint64(i) * 4, &stored, 4);
			}
			// Tests the value as stored, since that is what drawing will use. A -1 becomes 65535
			// in 2 bytes or 4294967295 in 4, which is out of range for a surface of up to 65535
			// vertices.
			in_range = in_range && stored < Uint32(array_len);
		}
		values.unlock();
		// Replaced on each write of the indices. It stays valid afterwards because create cannot
		// run again to change array_len.
		indices_in_range = in_range;
		a.configured = true;
		return;
	}

	BufferAccess buffer(use_VBO, GL_ARRAY_BUFFER_ARB, vertex_id, vertex_mem, true);
	Uint8 *dst;
	// Asks for the whole buffer although one array is written: that array's values are spread over
	// the records, one stride apart.
	buffer.write_span(0, Sint64(stride) * array_len, &dst);
	if (!dst)
		return;
	// Values go one vertex at a time straight into the records.
	Uint8 *record = dst + a.offset;
	if (kind == KIND_VECTOR || kind == KIND_UV) {
		int components = kind == KIND_VECTOR ? 3 : 2;
		DVector<double> values = p_array.get_real_array();
		values.lock();
		const double *v = values.data();
		Rect3 box;
		for (int i = 0; v && i < array_len; i++, record += stride) {
			float f[3];
			for (int c = 0; c < components; c++)
				f[c] = float(v[i * components + c]);
			// Only the components present are copied. For texture coordinates f[2] is never set,
			// and copying it would also overwrite the next array's bytes in the record.
			memcpy(record, f, size_t(components) * sizeof(float));
			Vector3 point(f[0], f[1], components == 3 ? f[2] : 0);
			// The first point starts the box, so the origin is not drawn into it: points (2,0,0)
			// and (5,1,0) give a box from the one to the other. The points are the narrowed
			// floats, so the bounds agree with what is stored.
			if (i == 0)
				box = Rect3(point, Vector3());
			else
				box.expand_to(point);
		}
		values.unlock();
		// Texture coordinates and normals pass through the same loop, but their box is discarded.
		// A vertex array of no vertices leaves an empty box.
		if (p_type == ARRAY_VERTEX)
			aabb = box;
	} else if (kind == KIND_COLOR) {
		// 0xAARRGGBB in, bytes R, G, B, A in the record: the order GL reads
		// four unsigned bytes of colour in.
		DVector<int> values = p_array.get_int_array();
		values.lock();
		const int *v = values.data();
		bool alpha = false;
		for (int i = 0; v && i < array_len; i++, record += stride) {
			Color c;
			// For example, 0x80FF0000 is stored as the bytes FF 00 00 80, and its alpha of 128
			// makes the surface report alpha.
			c.from_32(Uint32(v[i]));
			Uint8 rgba[4] = { c.r, c.g, c.b, c.a };
			memcpy(record, rgba, 4);
			alpha = alpha || c.a != 255;
		}
		values.unlock();
		// Judged afresh over the whole array, so writing opaque colours later clears the flag.
		color_alpha = alpha;
	} else {
		DVector<Uint8> values = p_array.get_byte_array();
		values.lock();
		const Uint8 *v = values.data();
		// The source is packed at 8 bytes per vertex while the records are a full stride apart, so
		// the two positions advance separately.
		for (int i = 0; v && i < array_len; i++, record += stride)
			memcpy(record, v + Sint64(i) * MAX_WEIGHT_BYTES, MAX_WEIGHT_BYTES);
		values.unlock();
	}
	a.configured = true;
}

Variant Surface_GL14::get_array(int p_type) const {
	FAIL_IF_V(!configured, Variant());
	FAIL_INDEX_V(p_type, 32, Variant());
	int idx = find_array(p_type);
	FAIL_IF_V(idx==-1, Variant());
	const ArrayData &a = array[idx];
	// An array that was never written has undefined bytes in a buffer object, so it is refused
	// instead of being read.
	FAIL_IF_V(!a.configured, Variant());
	ArrayKind kind = kind_of(p_type);
	if (kind == KIND_CUSTOM || kind == KIND_NONE)
		FAIL_ALWAYS_V(Variant());

	Variant result;
	if (kind == KIND_INDEX) {
		FAIL_IF_V(index_array_len<=0, Variant());
		// Opened for reading only. The access closes itself on return, after the values have been
		// copied out.
		BufferAccess buffer(use_VBO, GL_ELEMENT_ARRAY_BUFFER_ARB, index_id, index_mem, false);
		const Uint8 *src;
		buffer.read_span(0, Sint64(a.size) * index_array_len, &src);
		if (!src)
			return Variant();
		DVector<int> values;
		if (values.resize(index_array_len) != OK)
			return Variant();
		values.write_lock();
		int *w = values.data();
		for (int i = 0; w && i < index_array_len; i++) {
			if (a.size == 2) {
				Uint16 index;
				memcpy(&index, src + i * 2, 2);
				// Two-byte indices come back as 0 to 65535, so a -1 that was stored reads as
				// 65535. From 4-byte storage it comes back as -1.
				w[i] = index;
			} else {
				Uint32 index;
				memcpy(&index, src + Sint64(i) * 4, 4);
				w[i] = int(index);
			}
		}
		values.unlock();
		result.set_int_array(values);
		return result;
	}

	BufferAccess buffer(use_VBO, GL_ARRAY_BUFFER_ARB, vertex_id, vertex_mem, false);
	const Uint8 *src;
	buffer.read_span(0, Sint64(stride) * array_len, &src);
	if (!src)
		return Variant();
	const Uint8 *record = src + a.offset;
	if (kind == KIND_VECTOR || kind == KIND_UV) {
		int components = kind == KIND_VECTOR ? 3 : 2;
		DVector<double> values;
		if (values.resize(array_len * components) != OK)
			return Variant();
		values.write_lock();
		double *w = values.data();
		for (int i = 0; w && i < array_len; i++, record += stride) {
			float f[3];
			memcpy(f, record, size_t(components) * sizeof(float));
			// Widening is exact, but set_array had already narrowed to float: a 0.1 that was
			// written reads back as about 0.100000001.
			for (int c = 0; c < components; c++)
				w[i * components + c] = f[c];
		}
		values.unlock();
		result.set_real_array(values);
	} else if (kind == KIND_COLOR) {
		DVector<int> values;
		if (values.resize(array_len) != OK)
			return Variant();
		values.write_lock();
		int *w = values.data();
		// The inverse of the packing in set_array: the four bytes are joined into one 0xAARRGGBB
		// value again.
		for (int i = 0; w && i < array_len; i++, record += stride)
			w[i] = int(Color(record[0], record[1], record[2], record[3]).to_32());
		values.unlock();
		result.set_int_array(values);
	} else {
		DVector<Uint8> values;
		if (values.resize(array_len * MAX_WEIGHT_BYTES) != OK)
			return Variant();
		values.write_lock();
		Uint8 *w = values.data();
		for (int i = 0; w && i < array_len; i++, record += stride)
			memcpy(w + Sint64(i) * MAX_WEIGHT_BYTES, record, MAX_WEIGHT_BYTES);
		values.unlock();
		result.set_byte_array(values);
	}
	return result;
}

void Surface_GL14::set_material(IRef<Material> p_material) {
	material = IRef<Material_GL>(p_material);
}

// Either source is enough, so a surface without a material still reports alpha when a vertex
// colour is translucent.
bool Surface_GL14::has_alpha() const {
	return (!material.is_null() && material->has_alpha()) || color_alpha;
}

/* Reflection */

void Surface_GL14::set(String p_path, const Variant &p_value) {
	if (!configured)
		return;
	if (p_path == "material") {
		set_material(IRef<Material>(p_value.get_IOBJ()));
	} else if (p_path.find("array/") == 0) {
		// The prefix test before this loop keeps the empty names in the table from matching. Paths
		// that match nothing, the "format/" ones included, are ignored: the format can come only
		// from create.
		for (int type = 0; type < ARRAY_TYPE_COUNT; type++) {
			if (p_path == array_names[type]) {
				set_array(type, p_value);
				return;
			}
		}
	}
}

// An "array/" path with no match yields nil quietly, while another unknown path is reported at the
// end. For an array that is part of the format, the checks of get_array apply.
Variant Surface_GL14::get(String p_path) {
	if (!configured)
		return Variant();
	if (p_path == "material")
		return Variant(IObjRef(material));
	if (p_path == "format/primitive")
		return Variant(primitive);
	if (p_path == "format/array")
		return Variant(format);
	if (p_path == "format/flags")
		return Variant(flags);
	if (p_path == "format/array_len")
		return Variant(array_len);
	if (p_path == "format/index_array_len")
		return Variant(index_array_len);
	// Listed as an INT_ARRAY but kept as four zero bytes: stored surfaces
	// carry it that way.
	if (p_path == "format/custom_array")
		return Variant(Variant::BYTE_ARRAY, 4);
	if (p_path.find("array/") == 0) {
		for (int type = 0; type < ARRAY_TYPE_COUNT; type++) {
			if (p_path == array_names[type])
				return get_array(type);
		}
		return Variant();
	}
	FAIL_ALWAYS_V(Variant());
}

void Surface_GL14::get_property_list(List<PropertyInfo> *p_list) {
	if (!configured)
		return;
	// These are marked as creation parameters because they are needed before the object exists:
	// instance_func reads them to lay out the buffers, and only then can the arrays be set.
	static const char *const creation_params[] = { "format/primitive", "format/array", "format/flags", "format/array_len", "format/index_array_len" };
	for (const char *path : creation_params)
		p_list->push_back(PropertyInfo(Variant::INT, path, PropertyInfo::USAGE_CREATION_PARAM));
	p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "format/custom_array", PropertyInfo::USAGE_CREATION_PARAM));
	p_list->push_back(PropertyInfo(Variant::IOBJ, "material"));
	for (int i = 0; i < array_count; i++)
		p_list->push_back(PropertyInfo(array_value_type(array[i].type), array_names[array[i].type]));
}

IAPI::PropertyHint Surface_GL14::get_property_hint(String p_path) {
	if (p_path == "material")
		return PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Material");
	return PropertyHint();
}

IAPIRef Surface_GL14::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	IRef<Surface_GL14> surface;
	// Creates the object behind the reference, not its layout; that is done by the surface's own
	// create further down.
	surface.create();
	if (surface.is_null())
		return surface;
	// Flags may be absent and then count as 0. The custom array entry only has to be present, as
	// its value is not read.
	static const char *const required[] = { "format/primitive", "format/array", "format/array_len", "format/index_array_len", "format/custom_array" };
	for (const char *key : required) {
		// The caller gets an unconfigured surface, not a null one. The same happens when create
		// refuses the stored values.
		if (!p_params.has(key))
			return surface;
	}
	int flags = has_creation_param(p_params, "format/flags") ? p_params.get("format/flags").get_int() : 0;
	surface->create(p_params.get("format/primitive").get_int(), p_params.get("format/array").get_int(), flags, p_params.get("format/array_len").get_int(), p_params.get("format/index_array_len").get_int());
	return surface;
}

Surface_GL14::~Surface_GL14() {
	// The names are nonzero only if GL made the buffers, so a surface kept in memory calls no GL
	// function here and can be destroyed without a context.
	if (vertex_id)
		glDeleteBuffersARB(1, &vertex_id);
	if (index_id)
		glDeleteBuffersARB(1, &index_id);
	if (!vertex_mem.is_null())
		Memory::free_dynamic(vertex_mem);
	if (!index_mem.is_null())
		Memory::free_dynamic(index_mem);
	if (array)
		pool_delete_array(array);
}
