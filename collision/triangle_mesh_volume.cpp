#include "collision/triangle_mesh_volume.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

// The box reports name the box type by its other name.
typedef Rect3 AABB;

namespace {

// Reads one element of an array that a running walk may hold locked (the
// locks count, so a nested lock is fine where get() would refuse).
template <class T>
T element_of(const DVector<T> &p_array, int p_index) {
	T element;
	p_array.lock();
	const T *data = p_array.data();
	if (data)
		element = data[p_index];
	p_array.unlock();
	return element;
}

bool is_finite(const DVector<Face3> &p_faces) {
	int count = p_faces.size();
	p_faces.lock();
	const Face3 *faces = p_faces.data();
	bool finite = true;
	for (int i = 0; faces && finite && i < count; i++) {
		for (const Vector3 &v : faces[i].vertex)
			finite = finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
	}
	p_faces.unlock();
	return finite;
}

// A stored coordinate as a float. One beyond the float range becomes
// infinite (converting it would be undefined), so the finiteness check
// refuses it with the rest.
real_t coordinate_of(double p_value) {
	if (!(std::fabs(p_value) <= FLT_MAX))
		return p_value < 0 ? -INFINITY : INFINITY;
	return real_t(p_value);
}

// Builds a mesh's vertices, triangles and tree apart from the mesh, so a
// build that fails half way leaves the mesh as it was. The arrays are sized
// once for the face count (n triangles, 2n - 1 nodes, at most 3n vertices)
// and filled through their locked pointers.
//
// Welding keeps a vertex only the first time its exact coordinates appear.
// It looks them up in an open-addressing index of the vertices so far, so a
// large level mesh welds in linear time; the result is the one a search of
// the whole list would give.
class MeshBuilder {
	Face3 *faces = nullptr; // the working copy, sorted range by range
	Vector3 *vertices = nullptr;
	int vertex_count = 0;
	TriangleMeshVolume::Triangle *triangles = nullptr;
	int triangle_count = 0;
	TriangleMeshVolume::Node *nodes = nullptr;
	int node_count = 0;
	int *slots = nullptr; // vertex index or -1; a power of two of them
	Uint32 slot_mask = 0;

	static Uint32 hash_of(const Vector3 &p_v) {
		Uint32 hash = 0x811c9dc5u;
		for (real_t c : { p_v.x, p_v.y, p_v.z }) {
			// 0.0 and -0.0 compare equal, so they must land in one slot.
			if (c == 0)
				c = 0;
			Uint32 bits;
			memcpy(&bits, &c, sizeof(bits));
			hash = (hash ^ bits) * 0x01000193u;
		}
		// The probe takes the low bits: spread the high ones into them.
		hash ^= hash >> 16;
		hash *= 0x85ebca6bu;
		hash ^= hash >> 13;
		return hash;
	}

	// The coordinate on p_axis of the face's median point.
	static real_t key_of(const Face3 &p_face, int p_axis) {
		Vector3 median = p_face.get_median_point();
		return p_axis == 0 ? median.x : (p_axis == 1 ? median.y : median.z);
	}

	int weld(const Vector3 &p_vertex) {
		for (Uint32 slot = hash_of(p_vertex) & slot_mask;; slot = (slot + 1) & slot_mask) {
			int index = slots[slot];
			if (index == -1) {
				slots[slot] = vertex_count;
				vertices[vertex_count] = p_vertex;
				return vertex_count++;
			}
			if (vertices[index] == p_vertex)
				return index;
		}
	}

	int add_leaf(const Face3 &p_face) {
		TriangleMeshVolume::Triangle &triangle = triangles[triangle_count];
		for (int k = 0; k < 3; k++)
			triangle.indices[k] = weld(p_face.vertex[k]);
		const Vector3 &v0 = p_face.vertex[0];
		const Vector3 &v1 = p_face.vertex[1];
		const Vector3 &v2 = p_face.vertex[2];
		triangle.normal = (v0 - v2).cross(v0 - v1).get_normalized();

		TriangleMeshVolume::Node &leaf = nodes[node_count];
		leaf = TriangleMeshVolume::Node();
		leaf.aabb = Rect3(v0, Vector3());
		leaf.aabb.expand_to(v1);
		leaf.aabb.expand_to(v2);
		leaf.triangle = triangle_count++;
		return node_count++;
	}

	// The subtree of faces [p_begin, p_end), at least one: split at the
	// median along the box's longest axis (x, then y, then z on ties).
	int build_range(int p_begin, int p_end) {
		if (p_end - p_begin == 1)
			return add_leaf(faces[p_begin]);

		Rect3 box(faces[p_begin].vertex[0], Vector3());
		for (int i = p_begin; i < p_end; i++) {
			for (const Vector3 &v : faces[i].vertex)
				box.expand_to(v);
		}
		int axis = 0;
		real_t longest = box.size.x;
		if (box.size.y > longest) {
			axis = 1;
			longest = box.size.y;
		}
		if (box.size.z > longest)
			axis = 2;

		// Equal keys may come in any order.
		std::sort(faces + p_begin, faces + p_end, [axis](const Face3 &a, const Face3 &b) { return key_of(a, axis) < key_of(b, axis); });

		int middle = p_begin + (p_end - p_begin) / 2;
		int left = build_range(p_begin, middle);
		int right = build_range(middle, p_end);
		TriangleMeshVolume::Node &inner = nodes[node_count];
		inner = TriangleMeshVolume::Node();
		inner.left = left;
		inner.right = right;
		inner.aabb = box;
		return node_count++;
	}

public:
	DVector<Vector3> vertex_array;
	DVector<TriangleMeshVolume::Triangle> triangle_array;
	DVector<TriangleMeshVolume::Node> node_array;
	bool failed = false; // an array could not be had: nothing usable was built

	// The root's index, or -1 for no faces.
	int build(const DVector<Face3> &p_faces) {
		FAIL_IF_V(p_faces.size()==0, -1);
		int face_count = p_faces.size();
		// Sized in 64 bits: a count this large could never be allocated.
		Uint64 slot_count = 1;
		while (slot_count < Uint64(face_count) * 6)
			slot_count *= 2;

		DVector<Face3> work = p_faces;
		DVector<int> slot_array;
		failed = slot_count > 0x40000000u || vertex_array.resize(face_count * 3) != OK || triangle_array.resize(face_count) != OK ||
				node_array.resize(face_count * 2 - 1) != OK || slot_array.resize(int(slot_count)) != OK;
		if (failed)
			return -1;

		work.write_lock();
		vertex_array.write_lock();
		triangle_array.write_lock();
		node_array.write_lock();
		slot_array.write_lock();
		faces = work.data();
		vertices = vertex_array.data();
		triangles = triangle_array.data();
		nodes = node_array.data();
		slots = slot_array.data();
		failed = !faces || !vertices || !triangles || !nodes || !slots;
		int root = -1;
		if (!failed) {
			slot_mask = Uint32(slot_count - 1);
			for (Uint64 i = 0; i < slot_count; i++)
				slots[i] = -1;
			root = build_range(0, face_count);
		}
		slot_array.unlock();
		node_array.unlock();
		triangle_array.unlock();
		vertex_array.unlock();
		work.unlock();
		faces = nullptr;
		vertices = nullptr;
		triangles = nullptr;
		nodes = nullptr;
		slots = nullptr;

		// The cut-off tail goes, whatever the pool answers: size already
		// reads vertex_count.
		if (!failed)
			vertex_array.resize(vertex_count);
		return root;
	}
};

} // namespace

String TriangleMeshVolume::get_type_static() {
	return "TriangleMeshVolume";
}

String TriangleMeshVolume::get_type() const {
	return get_type_static();
}

bool TriangleMeshVolume::is_type(const String &p_type) const {
	return p_type == get_type_static() || Volume::is_type(p_type);
}

/* Building */

TriangleMeshVolume::TriangleMeshVolume(const DVector<Face3> &p_faces) {
	// Nothing to build for no faces, and so nothing to report.
	if (p_faces.size() == 0)
		configured = true;
	else
		build_from_faces(p_faces);
}

void TriangleMeshVolume::build_from_faces(const DVector<Face3> &p_faces) {
	FAIL_IF(locked);
	FAIL_IF(!is_finite(p_faces));
	MeshBuilder builder;
	int root = builder.build(p_faces);
	if (builder.failed)
		return; // the pool has reported
	vertices = builder.vertex_array;
	triangles = builder.triangle_array;
	aabb_tree = builder.node_array;
	root_idx = root;
	configured = true;
}

IAPIRef TriangleMeshVolume::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	return volume_make_ref(pool_new(TriangleMeshVolume));
}

/* Properties */

void TriangleMeshVolume::set(String p_path, const Variant &p_value) {
	if (p_path != "triangles")
		return;

	// 9 reals a triangle; up to 8 left over are ignored. A value that is no
	// array has size 0 and builds nothing. An array of another type reads
	// 0 for each element, with the value's own report.
	int count = p_value.size() / 9;
	DVector<Face3> faces;
	if (faces.resize(count) != OK)
		return;
	DVector<double> reals;
	if (p_value.get_type() == Variant::REAL_ARRAY)
		reals = p_value.get_real_array();
	reals.lock();
	const double *real = reals.data();
	faces.write_lock();
	Face3 *face = faces.data();
	for (int i = 0; face && i < count * 9; i++)
		face[i / 9].vertex[(i / 3) % 3].set(i % 3, coordinate_of(real ? real[i] : p_value.array_get_real(i)));
	faces.unlock();
	reals.unlock();
	if (count > 0 && !face)
		return; // the pool has reported
	build_from_faces(faces);
}

Variant TriangleMeshVolume::get(String p_path) {
	if (p_path != "triangles" || !configured)
		return Variant();
	int count = triangles.size();
	if (count == 0)
		return Variant(); // no value holds an empty array

	DVector<double> reals;
	if (reals.resize(count * 9) != OK)
		return Variant();
	reals.write_lock();
	triangles.lock();
	vertices.lock();
	double *real = reals.data();
	const Triangle *triangle = triangles.data();
	const Vector3 *vertex = vertices.data();
	int vertex_count = vertices.size();
	for (int i = 0; real && triangle && vertex && i < count; i++) {
		for (int k = 0; k < 3; k++) {
			int index = triangle[i].indices[k];
			Vector3 v = index >= 0 && index < vertex_count ? vertex[index] : Vector3();
			real[i * 9 + k * 3] = v.x;
			real[i * 9 + k * 3 + 1] = v.y;
			real[i * 9 + k * 3 + 2] = v.z;
		}
	}
	vertices.unlock();
	triangles.unlock();
	reals.unlock();
	Variant value;
	value.set_real_array(reals);
	return value;
}

void TriangleMeshVolume::get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::REAL_ARRAY, "triangles", PropertyInfo::USAGE_DEFAULT));
}

/* Element access */

Vector3 TriangleMeshVolume::get_vertex(int p_which) const {
	FAIL_INDEX_V(p_which, vertices.size(), Vector3());
	return element_of(vertices, p_which);
}

TriangleMeshVolume::Triangle TriangleMeshVolume::get_triangle(int p_which) const {
	FAIL_INDEX_V(p_which, triangles.size(), Triangle());
	return element_of(triangles, p_which);
}

TriangleMeshVolume::Node TriangleMeshVolume::get_node(int p_which) const {
	FAIL_INDEX_V(p_which, aabb_tree.size(), Node());
	return element_of(aabb_tree, p_which);
}

/* Queries over the vertex list */

bool TriangleMeshVolume::is_concave() {
	return true;
}

int TriangleMeshVolume::get_volume_type() {
	return TRIANGLE_MESH;
}

void TriangleMeshVolume::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) {
	FAIL_IF(root_idx==-1);
	FAIL_IF(!configured);
	vertices.lock();
	const Vector3 *vertex = vertices.data();
	volume_project_points(vertex, vertex ? vertices.size() : 0, p_axis, p_transform, r_min, r_max);
	vertices.unlock();
}

void TriangleMeshVolume::get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) {
	FAIL_IF(!configured);
	FAIL_IF(root_idx==-1);
	FAIL_IF(p_max<1);
	vertices.lock();
	const Vector3 *vertex = vertices.data();
	int count = vertex ? vertices.size() : 0;
	int best = -1;
	real_t best_d = 0;
	for (int i = 0; i < count; i++) {
		real_t d = p_axis.dot(p_transform.transform_copy(vertex[i]));
		if (best == -1 || d > best_d) {
			best = i;
			best_d = d;
		}
	}
	if (best != -1) {
		p_points[0] = p_transform.transform_copy(vertex[best]);
		*p_count = 1;
	}
	vertices.unlock();
}

Vector3 TriangleMeshVolume::get_local_inertia(real_t p_mass) {
	FAIL_IF_V(!configured, Vector3());
	return volume_box_inertia(compute_AABB(Matrix4()).size, p_mass);
}

Rect3 TriangleMeshVolume::compute_AABB(const Matrix4 &p_transform) {
	FAIL_IF_V(!configured, AABB());
	FAIL_IF_V(aabb_tree.size()==0, AABB());
	Rect3 box = get_node(root_idx).aabb;
	p_transform.transform_aabb(box);
	return box;
}

Vector3 TriangleMeshVolume::get_center(const Matrix4 &p_transform) {
	return p_transform.get_translation();
}

/* Tree walks */

void TriangleMeshVolume::lock_caches() {
	locked = true;
	vertices.lock();
	triangles.lock();
	aabb_tree.lock();
	vertices_cache = vertices.data();
	vertices_cache_size = vertices_cache ? vertices.size() : 0;
	triangles_cache = triangles.data();
	triangles_cache_size = triangles_cache ? triangles.size() : 0;
	aabb_tree_cache = aabb_tree.data();
	aabb_tree_cache_size = aabb_tree_cache ? aabb_tree.size() : 0;
}

void TriangleMeshVolume::unlock_caches() {
	vertices_cache = nullptr;
	vertices_cache_size = 0;
	triangles_cache = nullptr;
	triangles_cache_size = 0;
	aabb_tree_cache = nullptr;
	aabb_tree_cache_size = 0;
	aabb_tree.unlock();
	triangles.unlock();
	vertices.unlock();
	locked = false;
}

void TriangleMeshVolume::intersect_node_with_box(int p_node, const Rect3 &p_local_box, const Matrix4 &p_transform, const Method2<const Face3 &, const Vector3 &> &p_callback) const {
	// The left subtree recursively, the right one in this same frame.
	for (;;) {
		FAIL_INDEX(p_node, aabb_tree_cache_size);
		const Node &node = aabb_tree_cache[p_node];
		if (!node.aabb.intersects(p_local_box))
			return;
		if (node.triangle == -1) {
			intersect_node_with_box(node.left, p_local_box, p_transform, p_callback);
			p_node = node.right;
			continue;
		}

		FAIL_INDEX(node.triangle, triangles_cache_size);
		const Triangle &tr = triangles_cache[node.triangle];
		FAIL_INDEX(tr.indices[0], vertices_cache_size);
		FAIL_INDEX(tr.indices[1], vertices_cache_size);
		FAIL_INDEX(tr.indices[2], vertices_cache_size);
		Face3 face(p_transform.transform_copy(vertices_cache[tr.indices[0]]), p_transform.transform_copy(vertices_cache[tr.indices[1]]),
				p_transform.transform_copy(vertices_cache[tr.indices[2]]));
		Vector3 normal = tr.normal;
		p_transform.transform_no_translation(normal);
		p_callback.call(face, normal);
		return;
	}
}

void TriangleMeshVolume::intersect_AABB_with_faces(const Matrix4 &p_transform, const Rect3 &p_box, Method2<const Face3 &, const Vector3 &> p_callback) {
	FAIL_IF(!configured);
	FAIL_IF(root_idx==-1);
	FAIL_IF(locked);
	lock_caches();
	Rect3 local_box = p_box;
	p_transform.inverse_transform_aabb(local_box);
	intersect_node_with_box(root_idx, local_box, p_transform, p_callback);
	unlock_caches();
}

// True when some triangle below p_node is hit; r_hit keeps the nearest hit
// so far, by squared distance from p_from.
bool TriangleMeshVolume::intersect_node_with_segment(int p_node, const Vector3 &p_from, const Vector3 &p_to, SegmentHit &r_hit) const {
	FAIL_INDEX_V(p_node, aabb_tree_cache_size, false);
	const Node &node = aabb_tree_cache[p_node];
	Vector3 box_point, box_normal;
	if (!node.aabb.intersect_segment(p_from, p_to, box_point, box_normal))
		return false;
	if (node.triangle == -1) {
		bool left = intersect_node_with_segment(node.left, p_from, p_to, r_hit);
		bool right = intersect_node_with_segment(node.right, p_from, p_to, r_hit);
		return left || right;
	}

	FAIL_INDEX_V(node.triangle, triangles_cache_size, false);
	const Triangle &tr = triangles_cache[node.triangle];
	FAIL_INDEX_V(tr.indices[0], vertices_cache_size, false);
	FAIL_INDEX_V(tr.indices[1], vertices_cache_size, false);
	FAIL_INDEX_V(tr.indices[2], vertices_cache_size, false);
	Face3 face(vertices_cache[tr.indices[0]], vertices_cache[tr.indices[1]], vertices_cache[tr.indices[2]]);
	Vector3 hit;
	if (!face.intersects_segment(p_from, p_to, &hit))
		return false;
	real_t distance = p_from.squared_distance_to(hit);
	if (!r_hit.found || distance < r_hit.distance) {
		r_hit.found = true;
		r_hit.distance = distance;
		r_hit.point = hit;
		r_hit.normal = tr.normal;
	}
	return true;
}

bool TriangleMeshVolume::intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) {
	FAIL_IF_V(!configured, false);
	FAIL_IF_V(root_idx==-1, false);
	FAIL_IF_V(locked, false);
	lock_caches();
	// The placement is rigid, so its inverse is the transposed basis.
	Vector3 from = p_from;
	Vector3 to = p_to;
	p_transform.inverse_transform(from);
	p_transform.inverse_transform(to);
	SegmentHit nearest;
	bool hit = intersect_node_with_segment(root_idx, from, to, nearest);
	unlock_caches();
	if (!hit)
		return false;
	r_point = p_transform.transform_copy(nearest.point);
	r_normal = nearest.normal;
	p_transform.transform_no_translation(r_normal);
	return true;
}
