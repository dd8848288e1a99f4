/*
 * Stores a convex polyhedron as three pool arrays (faces with their own vertex index lists, edges,
 * and vertices) and answers the collision queries on it: support features, segment hits, bounding
 * box, centre and inertia. Face planes and edge directions are derived from the vertices and
 * cached behind two dirty flags, which get_support and intersect_segment settle before they read.
 * A stored object comes back in two stages: instance_func fixes the array sizes from the counts,
 * then set fills in indices and positions by path. The property paths cannot change the sizes, so
 * an index checked when it is stored stays in range until clear or allocate runs.
 */
#include "collision/convex_polygon_volume.h"

#include "types/math/finite.h"

#include <cmath>
#include <cstring>

String ConvexPolygonVolume::get_type_static() {
	return "ConvexPolygonVolume";
}

String ConvexPolygonVolume::get_type() const {
	return get_type_static();
}

bool ConvexPolygonVolume::is_type(const String &p_type) const {
	return p_type == get_type_static() || Volume::is_type(p_type);
}

/* Arrays */

void ConvexPolygonVolume::clear() {
	// The index lists go first, since they can be reached only through the face array. The
	// pointers and counts are then reset, so a second call finds nothing to free; allocate and the
	// destructor both rely on that.
	for (int i = 0; i < face_count; i++) {
		if (faces[i].indices)
			pool_delete_array(faces[i].indices);
	}
	if (faces)
		pool_delete_array(faces);
	if (edges)
		pool_delete_array(edges);
	if (vertices)
		pool_delete_array(vertices);
	faces = nullptr;
	edges = nullptr;
	vertices = nullptr;
	face_count = edge_count = vertex_count = 0;
	planes_dirty = edges_dirty = true;
}

// Drops the old contents, then makes all three arrays or none: a failed allocation ends in clear,
// which is_valid shows afterwards. A null p_index_counts gives faces without index lists, for a
// builder that attaches them itself.
void ConvexPolygonVolume::allocate(int p_face_count, const int *p_index_counts, int p_edge_count, int p_vertex_count) {
	clear();
	if (p_face_count > 0) {
		faces = pool_new_array(Face, p_face_count);
		if (!faces)
			return; // the pool has reported
		// Set before the index lists are made, so that clear walks all the faces if one of the
		// lists fails. This needs a new Face to start with null indices.
		face_count = p_face_count;
		for (int i = 0; i < face_count; i++) {
			int count = p_index_counts ? p_index_counts[i] : 0;
			if (count == 0)
				continue;
			faces[i].indices = pool_new_array(int, count);
			if (!faces[i].indices) {
				clear();
				return;
			}
			faces[i].index_count = count;
			for (int j = 0; j < count; j++)
				faces[i].indices[j] = 0;
		}
	}
	if (p_edge_count > 0) {
		edges = pool_new_array(Edge, p_edge_count);
		if (!edges) {
			clear();
			return;
		}
		edge_count = p_edge_count;
	}
	if (p_vertex_count > 0) {
		vertices = pool_new_array(Vector3, p_vertex_count);
		if (!vertices) {
			clear();
			return;
		}
		vertex_count = p_vertex_count;
	}
}

// Tells that the arrays exist, not that their contents have been filled in.
bool ConvexPolygonVolume::is_valid() const {
	return faces && edges && vertices;
}

/* Caches */

void ConvexPolygonVolume::update_face_planes() {
	// A bad index returns before planes_dirty is cleared, so the planes stay stale and the next
	// reader reports again. The first two indices are checked here because the fan loop below
	// starts at the third.
	for (int i = 0; i < face_count; i++) {
		if (faces[i].index_count > 0)
			FAIL_INDEX(faces[i].indices[0], vertex_count);
		if (faces[i].index_count > 1)
			FAIL_INDEX(faces[i].indices[1], vertex_count);
		CONTINUE_IF(faces[i].index_count<3);

		// The mean of the fan's planes, normal and distance alike; the mean
		// normal is deliberately not renormalized.
		const int *idx = faces[i].indices;
		Plane sum(Vector3(), 0);
		// The face is split into triangles that share its first vertex, and n indices give n - 2
		// of them. A face with indices 0 1 2 3 gives (0, 1, 2) and (0, 2, 3), and both sums are
		// divided by 2.
		for (int j = 2; j < faces[i].index_count; j++) {
			FAIL_INDEX(faces[i].indices[j], vertex_count);
			Plane fan = Face3(vertices[idx[0]], vertices[idx[j - 1]], vertices[idx[j]]).get_plane();
			sum.normal += fan.normal;
			sum.d += fan.d;
		}
		real_t fans = real_t(faces[i].index_count - 2);
		faces[i].plane = Plane(sum.normal / fans, sum.d / fans);
	}
	planes_dirty = false;
}

void ConvexPolygonVolume::update_edge_normals() {
	for (int i = 0; i < edge_count; i++) {
		FAIL_INDEX(edges[i].indices[0], vertex_count);
		FAIL_INDEX(edges[i].indices[1], vertex_count);
		// The "normal" of an edge is its unit direction, from the second end to the first.
		// get_support therefore looks for a dot product near 0, not near 1.
		edges[i].normal = (vertices[edges[i].indices[0]] - vertices[edges[i].indices[1]]).get_normalized();
	}
	edges_dirty = false;
	// The list of distinct directions was made from the old values; -1 makes get_distinct_edges
	// build it anew.
	distinct_count = -1;
}

void ConvexPolygonVolume::update_caches() {
	if (planes_dirty)
		update_face_planes();
	if (edges_dirty)
		update_edge_normals();
}

/* Element access */

bool ConvexPolygonVolume::check_vertex_index(int p_vertex) const {
	// The index setters pass through here before storing, because get_support and others index the
	// vertices with stored values without a further check.
	FAIL_INDEX_V(p_vertex, vertex_count, false);
	return true;
}

Plane ConvexPolygonVolume::get_face_plane(int p_which) {
	FAIL_INDEX_V(p_which, face_count, Plane());
	if (planes_dirty)
		update_face_planes();
	return faces[p_which].plane;
}

int ConvexPolygonVolume::get_face_index_count(int p_which) const {
	FAIL_INDEX_V(p_which, face_count, -1);
	return faces[p_which].index_count;
}

int ConvexPolygonVolume::get_face_index(int p_which, int p_index) const {
	FAIL_INDEX_V(p_which, face_count, -1);
	FAIL_INDEX_V(p_index, faces[p_which].index_count, -1);
	return faces[p_which].indices[p_index];
}

void ConvexPolygonVolume::set_face_index(int p_which, int p_index, int p_vertex) {
	FAIL_INDEX(p_which, face_count);
	FAIL_INDEX(p_index, faces[p_which].index_count);
	if (!check_vertex_index(p_vertex))
		return;
	faces[p_which].indices[p_index] = p_vertex;
}

int ConvexPolygonVolume::get_edge_v1(int p_which) const {
	FAIL_INDEX_V(p_which, edge_count, -1);
	return edges[p_which].indices[0];
}

int ConvexPolygonVolume::get_edge_v2(int p_which) const {
	FAIL_INDEX_V(p_which, edge_count, -1);
	return edges[p_which].indices[1];
}

// p_end must be 0 or 1 and is not checked here; the two setters below pass constants.
void ConvexPolygonVolume::set_edge_end(int p_which, int p_end, int p_vertex) {
	FAIL_INDEX(p_which, edge_count);
	if (!check_vertex_index(p_vertex))
		return;
	Edge &edge = edges[p_which];
	edge.indices[p_end] = p_vertex;
	// The other edges' directions are left for the next reader; this one is
	// made right at once.
	edges_dirty = true;
	edge.normal = (vertices[edge.indices[0]] - vertices[edge.indices[1]]).get_normalized();
}

void ConvexPolygonVolume::set_edge_v1(int p_which, int p_vertex) {
	set_edge_end(p_which, 0, p_vertex);
}

void ConvexPolygonVolume::set_edge_v2(int p_which, int p_vertex) {
	set_edge_end(p_which, 1, p_vertex);
}

Vector3 ConvexPolygonVolume::get_edge_normal(int p_which) {
	FAIL_INDEX_V(p_which, edge_count, Vector3());
	if (edges_dirty)
		update_edge_normals();
	return edges[p_which].normal;
}

// Returns indices of edges whose directions differ from one another, with their number in r_count,
// or null when the directions are stale, too many, or more than p_room. On null r_count is
// untouched and the caller has to go through all the edges. The array belongs to the volume and is
// overwritten when the list is next built.
const int *ConvexPolygonVolume::get_distinct_edges(int p_room, int &r_count) {
	// Stale directions are left to get_edge_normal, which reports a bad
	// index each time it meets one.
	if (edges_dirty)
		return nullptr;
	// distinct_count is -1 while the list is not built, -2 when it overflowed, and otherwise its
	// length. The -2 also ends the loop and is kept, so an overflowing volume is not searched
	// again until its edge directions are updated.
	if (distinct_count == -1) {
		distinct_count = 0;
		for (int i = 0; i < edge_count && distinct_count >= 0; i++) {
			// Directions are compared bit by bit, so two that differ by rounding, or that are
			// exactly opposite, both enter the list.
			bool seen = false;
			for (int k = 0; k < distinct_count && !seen; k++)
				seen = memcmp(&edges[distinct_edges[k]].normal, &edges[i].normal, sizeof(Vector3)) == 0;
			if (seen)
				continue;
			if (distinct_count == MAX_DISTINCT_EDGES)
				distinct_count = -2;
			else
				distinct_edges[distinct_count++] = i;
		}
	}
	if (distinct_count < 0 || distinct_count > p_room)
		return nullptr;
	r_count = distinct_count;
	return distinct_edges;
}

Vector3 ConvexPolygonVolume::get_vertex(int p_which) const {
	FAIL_INDEX_V(p_which, vertex_count, Vector3());
	return vertices[p_which];
}

void ConvexPolygonVolume::set_vertex(int p_which, const Vector3 &p_vertex) {
	FAIL_INDEX(p_which, vertex_count);
	// An infinite or NaN coordinate would spread into the planes, the edge directions and the
	// bounding box.
	FAIL_IF(!is_finite(p_vertex));
	vertices[p_which] = p_vertex;
	// The caches are only marked here, so setting many vertices in a row costs one update at the
	// next query instead of one per vertex.
	planes_dirty = true;
	edges_dirty = true;
}

/* Properties */

// An INT_ARRAY of the values; NIL when there are none, since the value type
// has no empty array.
static Variant int_array(const int *p_values, int p_count) {
	if (p_count == 0)
		return Variant();
	Variant array(Variant::INT_ARRAY, p_count);
	for (int i = 0; i < p_count; i++)
		array.array_set_int(i, p_values[i]);
	return array;
}

Variant ConvexPolygonVolume::get(String p_path) {
	if (p_path == "face_count")
		return face_count;
	if (p_path == "edge_count")
		return edge_count;
	if (p_path == "vertex_count")
		return vertex_count;
	// Holds the number of indices of each face, not the indices themselves: a box gives six
	// entries of 4. It is the form instance_func takes to size the index lists.
	if (p_path == "face_indices") {
		if (face_count == 0)
			return Variant();
		Variant counts(Variant::INT_ARRAY, face_count);
		for (int i = 0; i < face_count; i++)
			counts.array_set_int(i, faces[i].index_count);
		return counts;
	}

	if (p_path.find("faces/") == 0) {
		// In "faces/2/plane" slice 1 is the face number 2 and slice 2 the field "plane".
		int index = p_path.get_slice("/", 1).to_int();
		FAIL_INDEX_V(index, get_face_count(), Variant());
		String what = p_path.get_slice("/", 2);
		if (what == "plane")
			return get_face_plane(index);
		if (what == "indices")
			return int_array(faces[index].indices, faces[index].index_count);
		return Variant();
	}
	if (p_path.find("edges/") == 0) {
		int index = p_path.get_slice("/", 1).to_int();
		FAIL_INDEX_V(index, get_edge_count(), Variant());
		return int_array(edges[index].indices, 2);
	}
	if (p_path.find("verts/") == 0) {
		int index = p_path.get_slice("/", 1).to_int();
		FAIL_INDEX_V(index, get_vertex_count(), Variant());
		return vertices[index];
	}
	return Variant();
}

void ConvexPolygonVolume::set(String p_path, const Variant &p_value) {
	if (p_path.find("faces/") == 0) {
		int index = p_path.get_slice("/", 1).to_int();
		FAIL_INDEX(index, get_face_count());
		// A plane follows from the vertices, so writing one is ignored without a report.
		if (p_path.get_slice("/", 2) != "indices")
			return;
		FAIL_IF(p_value.get_type()!=Variant::INT_ARRAY);
		// The length of each index list was fixed at creation, so a value of another length is
		// refused rather than cut or padded.
		FAIL_IF(p_value.size()!=get_face_index_count(index));
		// Every entry is checked before any is stored: a stored object with
		// one bad index leaves the face as it was.
		for (int j = 0; j < p_value.size(); j++) {
			if (!check_vertex_index(p_value.array_get_int(j)))
				return;
		}
		for (int j = 0; j < p_value.size(); j++)
			set_face_index(index, j, p_value.array_get_int(j));
		return;
	}
	if (p_path.find("edges/") == 0) {
		int index = p_path.get_slice("/", 1).to_int();
		FAIL_INDEX(index, get_edge_count());
		FAIL_IF(p_value.get_type()!=Variant::INT_ARRAY);
		FAIL_IF(p_value.size()!=2);
		// Both ends are checked before either is stored, so a bad second index cannot leave the
		// edge half changed.
		if (!check_vertex_index(p_value.array_get_int(0)) || !check_vertex_index(p_value.array_get_int(1)))
			return;
		set_edge_v1(index, p_value.array_get_int(0));
		set_edge_v2(index, p_value.array_get_int(1));
		return;
	}
	// "verts" without the slash: stored objects have always been read this way.
	if (p_path.find("verts") == 0) {
		int index = p_path.get_slice("/", 1).to_int();
		FAIL_INDEX(index, get_vertex_count());
		// Another type reports through the conversion; its stand-in (0, 0, 0)
		// is not stored, so a bad value leaves the vertex as it was.
		Vector3 vertex = p_value.get_vector3();
		if (p_value.get_type() != Variant::VECTOR3)
			return;
		set_vertex(index, vertex);
	}
}

void ConvexPolygonVolume::get_property_list(List<PropertyInfo> *p_list) {
	// These four are the keys instance_func requires. The elements listed after them can be set
	// with faces and edges ahead of the vertices, because an index is checked against vertex_count
	// alone and needs no position yet.
	p_list->push_back(PropertyInfo(Variant::INT, "face_count", PropertyInfo::USAGE_CREATION_PARAM));
	p_list->push_back(PropertyInfo(Variant::INT, "vertex_count", PropertyInfo::USAGE_CREATION_PARAM));
	p_list->push_back(PropertyInfo(Variant::INT, "edge_count", PropertyInfo::USAGE_CREATION_PARAM));
	p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "face_indices", PropertyInfo::USAGE_CREATION_PARAM));
	for (int i = 0; i < face_count; i++) {
		String face = "faces/" + String::num(i);
		p_list->push_back(PropertyInfo(Variant::PLANE, face + "/plane", PropertyInfo::USAGE_EDITING));
		p_list->push_back(PropertyInfo(Variant::INT_ARRAY, face + "/indices", PropertyInfo::USAGE_DEFAULT));
	}
	for (int i = 0; i < edge_count; i++)
		p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "edges/" + String::num(i), PropertyInfo::USAGE_DEFAULT));
	for (int i = 0; i < vertex_count; i++)
		p_list->push_back(PropertyInfo(Variant::VECTOR3, "verts/" + String::num(i), PropertyInfo::USAGE_DEFAULT));
}

Variant ConvexPolygonVolume::call(String p_method, const List<Variant> &p_params) {
	if (p_method == "needs_presave")
		return true;
	return Variant();
}

/* Queries */

int ConvexPolygonVolume::get_volume_type() {
	return CONVEX_POLYGON;
}

void ConvexPolygonVolume::project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) {
	volume_project_points(vertices, vertex_count, p_axis, p_transform, r_min, r_max);
}

int ConvexPolygonVolume::find_support_vertex(const Vector3 &p_axis) const {
	if (vertex_count == 0)
		return -1;
	int best = 0;
	real_t best_d = p_axis.dot(vertices[0]);
	// Vertex 0 is already the best so far, so the blocks start at 1. With 8 vertices one block
	// covers 1 to 4 and the loop after it covers 5 to 7. Within a block the four comparisons run
	// in index order, each against the updated best, so the result is that of a plain loop.
	int i = 1;
	// Four at a time: this runs for every candidate axis of every touching
	// pair in every step. Strictly greater, so the first vertex wins ties.
	for (; i + 4 <= vertex_count; i += 4) {
		real_t d0 = p_axis.dot(vertices[i]);
		real_t d1 = p_axis.dot(vertices[i + 1]);
		real_t d2 = p_axis.dot(vertices[i + 2]);
		real_t d3 = p_axis.dot(vertices[i + 3]);
		if (d0 > best_d) {
			best = i;
			best_d = d0;
		}
		if (d1 > best_d) {
			best = i + 1;
			best_d = d1;
		}
		if (d2 > best_d) {
			best = i + 2;
			best_d = d2;
		}
		if (d3 > best_d) {
			best = i + 3;
			best_d = d3;
		}
	}
	for (; i < vertex_count; i++) {
		real_t d = p_axis.dot(vertices[i]);
		if (d > best_d) {
			best = i;
			best_d = d;
		}
	}
	return best;
}

// Gives the feature furthest along the world axis, in world space: a face if one looks nearly
// along the axis, else an edge lying nearly across it, else one vertex. For an unrotated cube,
// axis (0, 1, 0) gives the 4 corners of the top face; (0.707, 0.707, 0) gives the 2 ends of an
// edge, as the nearest faces reach only 0.707; (0.577, 0.577, 0.577) gives 1 corner. With p_max
// below 1 or no vertices, *p_count is left as it was.
void ConvexPolygonVolume::get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) {
	if (p_max < 1)
		return;
	update_caches();

	Vector3 axis = p_axis; // not normalized: callers pass unit axes
	// Turning the axis into local space once spares transforming every vertex; only the chosen
	// points are transformed at the end.
	p_transform.inverse_transform_no_translation(axis);

	int vert_support_idx = find_support_vertex(axis);
	FAIL_IF(vert_support_idx==-1);

	if (p_max == 1) {
		p_points[0] = p_transform.transform_copy(vertices[vert_support_idx]);
		*p_count = 1;
		return;
	}

	// A face through the support vertex that looks along the axis; the
	// later face wins ties.
	int best_face = -1;
	real_t best_face_dot = 0;
	for (int i = 0; i < face_count; i++) {
		bool has_vertex = false;
		for (int j = 0; j < faces[i].index_count && !has_vertex; j++)
			has_vertex = faces[i].indices[j] == vert_support_idx;
		if (!has_vertex)
			continue;
		real_t dot = axis.dot(faces[i].plane.normal);
		// For unit vectors 0.98 is an angle of about 11.5 degrees between the axis and the face
		// normal. A longer or shorter axis would shift this limit and the one for edges.
		if (dot >= 0.98f && (best_face == -1 || dot >= best_face_dot)) {
			best_face = i;
			best_face_dot = dot;
		}
	}
	if (best_face != -1) {
		const Face &face = faces[best_face];
		// A face with more corners than p_max is cut to its first p_max: 8 corners with room for 4
		// give corners 0 to 3 of its index list.
		int count = face.index_count < p_max ? face.index_count : p_max;
		for (int k = 0; k < count; k++)
			p_points[k] = p_transform.transform_copy(vertices[face.indices[k]]);
		*p_count = count;
		return;
	}

	// An edge through the support vertex that lies across the axis; the
	// later edge wins ties.
	int best_edge = -1;
	real_t best_edge_dot = 0;
	for (int i = 0; i < edge_count; i++) {
		if (edges[i].indices[0] != vert_support_idx && edges[i].indices[1] != vert_support_idx)
			continue;
		real_t dot = std::fabs(axis.dot(edges[i].normal));
		// 0.02 allows the edge to lean about 1.1 degrees from square to the axis. p_max is at
		// least 2 here, so both ends fit.
		if (dot <= 0.02f && (best_edge == -1 || dot <= best_edge_dot)) {
			best_edge = i;
			best_edge_dot = dot;
		}
	}
	if (best_edge != -1) {
		p_points[0] = p_transform.transform_copy(vertices[edges[best_edge].indices[0]]);
		p_points[1] = p_transform.transform_copy(vertices[edges[best_edge].indices[1]]);
		*p_count = 2;
		return;
	}

	p_points[0] = p_transform.transform_copy(vertices[vert_support_idx]);
	*p_count = 1;
}

// -1 under the plane, 0 on it (within 0.00001), +1 over it.
static int side_of(const Plane &p_plane, const Vector3 &p_point) {
	real_t distance = p_plane.distance_to_point(p_point);
	if (std::fabs(distance) <= 0.00001f)
		return 0;
	return distance > 0 ? 1 : -1;
}

bool ConvexPolygonVolume::intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) {
	update_caches();
	// A segment that starts inside is not cut at its start, so it returns true with p_from as the
	// point and a zero normal.
	r_point = p_from;
	r_normal = Vector3();
	Vector3 a = p_from;
	Vector3 b = p_to;

	// Each face plane cuts away the part of the segment over it; a segment
	// wholly over (or on) one plane misses.
	for (int i = 0; i < face_count; i++) {
		// A copy is moved to world space, so the cached local plane is unchanged.
		Plane plane = faces[i].plane;
		p_transform.transform(plane);
		int side_a = side_of(plane, a);
		int side_b = side_of(plane, b);
		if (side_a != side_b) {
			Vector3 crossing;
			if (plane.get_intersection_with_segment(a, b, &crossing, 0.00001f) != Plane::INTERSECT_POINT)
				continue;
			// Only a cut at the start sets the result, and the last such cut is where the segment
			// enters. For a cube of half width 1 and a segment from (5, 0, 0) to (-5, 0, 0), the
			// plane facing +x moves a to (1, 0, 0) and sets the normal (1, 0, 0); the one facing
			// -x moves b to (-1, 0, 0); the other four have both ends under them.
			if (side_a == 1) {
				a = crossing;
				r_point = crossing;
				r_normal = plane.normal;
			}
			if (side_b == 1)
				b = crossing;
		} else if (side_a != -1) {
			return false;
		}
	}
	return true;
}

Vector3 ConvexPolygonVolume::get_local_inertia(real_t p_mass) {
	// The inertia is that of the untransformed bounding box, not of the polyhedron itself.
	return volume_box_inertia(compute_AABB(Matrix4()).size, p_mass);
}

Rect3 ConvexPolygonVolume::compute_AABB(const Matrix4 &p_transform) {
	if (vertex_count == 0)
		return Rect3();
	// The box starts with no size at the first vertex; starting from an empty Rect3 would draw the
	// origin into it.
	Rect3 box(p_transform.transform_copy(vertices[0]), Vector3());
	for (int i = 1; i < vertex_count; i++)
		box.expand_to(p_transform.transform_copy(vertices[i]));
	return box;
}

Vector3 ConvexPolygonVolume::get_center(const Matrix4 &p_transform) {
	if (vertex_count == 0)
		return p_transform.get_translation();
	// The middle of the local box is found first and then transformed, so the centre keeps its
	// place in the volume as it turns. It is not the centre of mass.
	Rect3 box = compute_AABB(Matrix4());
	return p_transform.transform_copy(box.pos + box.size * 0.5f);
}

/* Creation from counts */

// Reports the first per-face index count that no volume can have, or a
// total that is too large; true when every count fits. Checked before
// anything is allocated, in 64 bits.
static bool face_index_counts_fit(const int *p_index_counts, int p_face_count) {
	Sint64 index_total = 0;
	for (int i = 0; i < p_face_count; i++) {
		int index_count = p_index_counts[i];
		// A face with 0 indices passes, and allocate gives it no list. The early returns are the
		// reason this is a function of its own: the constructor holds a lock on the counts and
		// must reach its unlock.
		FAIL_IF_V(index_count<0, false);
		FAIL_IF_V(index_count>ConvexPolygonVolume::MAX_CONVEX_ELEMENTS, false);
		index_total += index_count;
	}
	FAIL_IF_V(index_total>ConvexPolygonVolume::MAX_CONVEX_ELEMENTS, false);
	return true;
}

ConvexPolygonVolume::ConvexPolygonVolume(int p_face_count, const DVector<int> &p_face_indices_count, int p_edge_count, int p_vertex_count) {
	FAIL_IF(p_face_count<3);
	FAIL_IF(p_edge_count<3);
	FAIL_IF(p_vertex_count<3);
	// The counts come from stored objects: nothing is allocated for a count
	// no volume can have, nor for per-face counts that are not all there.
	FAIL_IF(p_face_count>MAX_CONVEX_ELEMENTS);
	FAIL_IF(p_edge_count>MAX_CONVEX_ELEMENTS);
	FAIL_IF(p_vertex_count>MAX_CONVEX_ELEMENTS);
	// A longer list is accepted, and the entries past p_face_count are not read.
	FAIL_IF(p_face_indices_count.size()<p_face_count);

	p_face_indices_count.lock();
	const int *index_counts = p_face_indices_count.data();
	if (index_counts && face_index_counts_fit(index_counts, p_face_count))
		allocate(p_face_count, index_counts, p_edge_count, p_vertex_count);
	p_face_indices_count.unlock();
}

// Makes an empty-valued volume of the right sizes from the creation parameters; indices and
// positions follow through set. A missing key, a wrong type or an empty count list gives a null
// reference.
IAPIRef ConvexPolygonVolume::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	FAIL_IF_V(!p_params.has("face_count"), IRef<IAPI>());
	FAIL_IF_V(!p_params.has("face_indices"), IRef<IAPI>());
	FAIL_IF_V(!p_params.has("vertex_count"), IRef<IAPI>());
	FAIL_IF_V(!p_params.has("edge_count"), IRef<IAPI>());
	int face_count = p_params.get("face_count").get_int();
	int vertex_count = p_params.get("vertex_count").get_int();
	int edge_count = p_params.get("edge_count").get_int();
	FAIL_IF_V(p_params.get("face_indices").get_type()!=Variant::INT_ARRAY, IRef<IAPI>());
	DVector<int> indices = p_params.get("face_indices").get_int_array();
	FAIL_IF_V(indices.size()==0, IRef<IAPI>());

	ConvexPolygonVolume *volume = pool_new(ConvexPolygonVolume(face_count, indices, edge_count, vertex_count));
	if (!volume)
		return IAPIRef(); // the pool has reported
	// A constructor cannot return an error: a refused count or a failed allocation leaves the
	// arrays null, and that is found here, before a reference to the volume is handed out.
	if (!volume->is_valid()) {
		pool_delete(volume);
		REPORT("Invalid Convex volume");
		return IAPIRef();
	}
	return volume_make_ref(volume);
}

ConvexPolygonVolume::~ConvexPolygonVolume() {
	clear();
}
