#include "render/surface_tool.h"

#include <cmath>
#include <cstring>

#include "render/renderer.h"
#include "types/table.h"

namespace {

const real_t SNAP_STEP = 0.0001; // the grid vertex positions are snapped to
const real_t MERGE_DISTANCE = 0.00001; // closer positions, uvs and normals are equal

// Equal vectors: within MERGE_DISTANCE (never when either is not a number).
bool close(const Vector3 &p_a, const Vector3 &p_b) {
	return p_a.distance_to(p_b) <= MERGE_DISTANCE;
}

bool close(const Vector<Vector3> &p_a, const Vector<Vector3> &p_b) {
	if (p_a.size() != p_b.size())
		return false;
	for (int i = 0; i < p_a.size(); i++) {
		if (!close(p_a[i], p_b[i]))
			return false;
	}
	return true;
}

bool mergeable(const SurfaceToolRecord &p_a, const SurfaceToolRecord &p_b) {
	return close(p_a.position, p_b.position) && close(p_a.uvs, p_b.uvs) && close(p_a.normals, p_b.normals);
}

// Indexing looks for equal vertices through a grid of cubes with edge
// SNAP_STEP over the positions: two positions within MERGE_DISTANCE lie in
// the same cube or in neighbouring ones, so searching the 27 cubes around a
// vertex finds every vertex equal to it, and the cost stays near linear in
// the vertex count instead of growing with its square.
struct MergeGrid {
	enum {
		COORDINATE_LIMIT = 1 << 30, // cubes beyond are clamped: far positions share the edge cubes
	};

	Table<Uint64, int> first_in_cube; // the latest kept vertex of each cube's chain
	Vector<int> next_in_cube; // per kept vertex, the one kept before it in its cube; -1 ends

	static Sint64 cube_of(real_t p_value) {
		double cube = std::floor(double(p_value) / SNAP_STEP);
		if (!(cube >= -COORDINATE_LIMIT)) // below, or not a number
			return -COORDINATE_LIMIT;
		if (cube > COORDINATE_LIMIT)
			return COORDINATE_LIMIT;
		return Sint64(cube);
	}

	static Uint64 key_of(Sint64 p_x, Sint64 p_y, Sint64 p_z) {
		return Uint64(p_x) * 73856093u ^ Uint64(p_y) * 19349663u ^ Uint64(p_z) * 83492791u;
	}

	// The first kept vertex (lowest index) equal to p_record, or -1.
	int find(const SurfaceToolRecord *p_kept, const SurfaceToolRecord &p_record) const {
		Sint64 x = cube_of(p_record.position.x);
		Sint64 y = cube_of(p_record.position.y);
		Sint64 z = cube_of(p_record.position.z);
		int found = -1;
		for (int dx = -1; dx <= 1; dx++) {
			for (int dy = -1; dy <= 1; dy++) {
				for (int dz = -1; dz <= 1; dz++) {
					const int *first = first_in_cube.getptr(key_of(x + dx, y + dy, z + dz));
					for (int k = first ? *first : -1; k >= 0; k = next_in_cube[k]) {
						if ((found < 0 || k < found) && mergeable(p_kept[k], p_record))
							found = k;
					}
				}
			}
		}
		return found;
	}

	void add(int p_index, const Vector3 &p_position) {
		Uint64 key = key_of(cube_of(p_position.x), cube_of(p_position.y), cube_of(p_position.z));
		const int *first = first_in_cube.getptr(key);
		next_in_cube[p_index] = first ? *first : -1;
		first_in_cube.set(key, p_index);
	}
};

// A new array Variant of p_count elements of T, filled by p_fill(elements).
template <class T, class F>
void fill_array(Variant &r_array, int p_count, F p_fill) {
	DVector<T> values;
	if (values.resize(p_count) != OK)
		return;
	values.write_lock();
	T *elements = values.data();
	if (elements)
		p_fill(elements);
	values.unlock();
	if (!elements)
		return;
	if constexpr (std::is_same<T, double>::value)
		r_array.set_real_array(values);
	else if constexpr (std::is_same<T, int>::value)
		r_array.set_int_array(values);
	else
		r_array.set_byte_array(values);
}

} // namespace

void SurfaceTool::begin(int p_format) {
	primitive = Surface::PRIMITIVE_TRIANGLES;
	format = p_format;
	// Walking up the bits, the highest one of each group sizes it.
	for (int type = 0; type < Surface::ARRAY_TYPE_COUNT; type++) {
		if (!(Uint32(p_format) & (Uint32(1) << type)))
			continue;
		if (type >= Surface::ARRAY_NORMAL && type <= Surface::ARRAY_TANGENT)
			last_normal.resize(type - Surface::ARRAY_NORMAL + 1);
		else if (type >= Surface::ARRAY_TEX_UV_0 && type <= Surface::ARRAY_TEX_UV_7)
			last_uv.resize(type - Surface::ARRAY_TEX_UV_0 + 1);
		else if (type >= Surface::ARRAY_CUSTOM_0 && type < Surface::ARRAY_CUSTOM_0 + MAX_CUSTOM_LAYERS)
			last_custom.resize(type - Surface::ARRAY_CUSTOM_0 + 1);
	}
}

void SurfaceTool::set_normal(const Vector3 &p_normal) {
	FAIL_IF(last_normal.size()<1);
	last_normal.set(0, p_normal);
}

void SurfaceTool::set_binormal(const Vector3 &p_binormal) {
	FAIL_IF(last_normal.size()<2);
	last_normal.set(1, p_binormal);
}

void SurfaceTool::set_tangent(const Vector3 &p_tangent) {
	FAIL_IF(last_normal.size()<3);
	last_normal.set(2, p_tangent);
}

void SurfaceTool::set_uv(int p_layer, const Vector3 &p_uv) {
	FAIL_INDEX(p_layer, last_uv.size());
	last_uv.set(p_layer, p_uv);
}

void SurfaceTool::set_color(const Color &p_color) {
	last_color = p_color;
}

void SurfaceTool::set_weights(const Uint8 *p_weights) {
	FAIL_IF(!p_weights);
	memcpy(last_weights, p_weights, sizeof(last_weights));
}

void SurfaceTool::set_custom(int p_layer, const Variant &p_value) {
	FAIL_INDEX(p_layer, last_custom.size());
	last_custom.set(p_layer, p_value);
}

void SurfaceTool::add_vertex(const Vector3 &p_position) {
	SurfaceToolRecord record;
	record.position = p_position;
	record.position.snap(SNAP_STEP);
	record.color = last_color;
	record.normals = last_normal;
	record.uvs = last_uv;
	record.customs = last_custom;
	memcpy(record.weights, last_weights, sizeof(record.weights));
	vertex_array.push_back(record);
}

void SurfaceTool::index() {
	FAIL_IF(format & Surface::FORMAT_ARRAY_INDEX);

	int count = vertex_array.size();
	DVector<SurfaceToolRecord> kept;
	MergeGrid grid;
	// The new arrays are built aside and replace the old ones only once they
	// are whole: a refused allocation leaves the tool as it was (a refused
	// grid entry only means fewer merges).
	if (kept.resize(count) != OK || grid.next_in_cube.resize(count) != OK)
		return;
	Vector<int> indices;
	if (indices.resize(count) != OK)
		return;

	int kept_count = 0;
	vertex_array.lock();
	kept.write_lock();
	const SurfaceToolRecord *records = vertex_array.data();
	SurfaceToolRecord *unique = kept.data();
	for (int i = 0; i < count && unique; i++) {
		int found = grid.find(unique, records[i]);
		if (found < 0) {
			found = kept_count++;
			unique[found] = records[i];
			grid.add(found, records[i].position);
		}
		indices.set(i, found);
	}
	kept.unlock();
	vertex_array.unlock();
	if (!unique && count)
		return;

	kept.resize(kept_count);
	index_array = indices;
	if (index_array.size() != count)
		return;
	vertex_array = kept; // shares the block: nothing left to refuse
	format |= Surface::FORMAT_ARRAY_INDEX;
}

int SurfaceTool::make_array(int p_type, const SurfaceToolRecord *p_records, int p_count, Variant &r_array) const {
	switch (p_type) {
		case Surface::ARRAY_VERTEX:
		case Surface::ARRAY_NORMAL:
		case Surface::ARRAY_BINORMAL:
		case Surface::ARRAY_TANGENT: {
			int entry = p_type - Surface::ARRAY_NORMAL; // in `normals`; unused for the position
			fill_array<double>(r_array, p_count * 3, [&](double *r_values) {
				for (int i = 0; i < p_count; i++) {
					Vector3 v = p_type == Surface::ARRAY_VERTEX ? p_records[i].position : p_records[i].normals.get(entry);
					r_values[i * 3 + 0] = v.x;
					r_values[i * 3 + 1] = v.y;
					r_values[i * 3 + 2] = v.z;
				}
			});
			return p_count * 3;
		}
		case Surface::ARRAY_COLOR:
			fill_array<int>(r_array, p_count, [&](int *r_values) {
				for (int i = 0; i < p_count; i++)
					r_values[i] = int(p_records[i].color.to_32()); // 0xAARRGGBB
			});
			return p_count;
		case Surface::ARRAY_WEIGHTS:
			fill_array<Uint8>(r_array, p_count * Surface::MAX_WEIGHT_BYTES, [&](Uint8 *r_values) {
				for (int i = 0; i < p_count; i++)
					memcpy(r_values + i * Surface::MAX_WEIGHT_BYTES, p_records[i].weights, Surface::MAX_WEIGHT_BYTES);
			});
			return p_count * Surface::MAX_WEIGHT_BYTES;
		case Surface::ARRAY_INDEX:
			fill_array<int>(r_array, index_array.size(), [&](int *r_values) {
				for (int i = 0; i < index_array.size(); i++)
					r_values[i] = index_array[i];
			});
			return index_array.size();
		default:
			break;
	}
	if (p_type < Surface::ARRAY_TEX_UV_0 || p_type > Surface::ARRAY_TEX_UV_7)
		return 0; // custom layers, and the bits that name no array
	int layer = p_type - Surface::ARRAY_TEX_UV_0;
	fill_array<double>(r_array, p_count * 2, [&](double *r_values) {
		for (int i = 0; i < p_count; i++) {
			Vector3 uv = p_records[i].uvs.get(layer); // z is dropped
			r_values[i * 2 + 0] = uv.x;
			r_values[i * 2 + 1] = uv.y;
		}
	});
	return p_count * 2;
}

IRef<Surface> SurfaceTool::commit() {
	Renderer *r = Renderer::get_singleton();
	FAIL_IF_V(!r, IRef<Surface>());
	IRef<Surface> surface = r->create_surface();
	FAIL_IF_V(surface.is_null(), surface);

	int count = vertex_array.size();
	surface->create(primitive, format, 0, count, index_array.size(), 0);

	bool indices_missing = false;
	bool array_refused = false; // the pool could not hold an array
	vertex_array.lock();
	const SurfaceToolRecord *records = vertex_array.data();
	for (int type = 0; type < Surface::ARRAY_TYPE_COUNT; type++) {
		if (!(Uint32(format) & (Uint32(1) << type)))
			continue;
		if (type == Surface::ARRAY_INDEX && index_array.size() == 0) {
			indices_missing = true;
			break;
		}
		Variant array;
		int length = make_array(type, records, count, array);
		if (length == 0)
			continue;
		array_refused = array.size() != length;
		if (array_refused)
			break;
		surface->set_array(type, array);
	}
	vertex_array.unlock();
	// A failure drops the surface with the arrays set so far.
	if (indices_missing) {
		FAIL_IF_V(index_array.size()==0, IRef<Surface>());
	}
	FAIL_IF_V(array_refused, IRef<Surface>());
	return surface;
}

SurfaceTool::SurfaceTool(int p_format) {
	begin(p_format);
}
