// TriangleMeshVolume: the concave volume, an arbitrary soup of triangles in
// local space; typically static level geometry the scene builds from mesh
// surfaces. The triangles share one welded vertex list and are indexed by a
// tree of boxes (two children per inner node, one triangle per leaf), which
// serves the two queries a concave shape needs: the triangles under a box,
// handed one by one to a callback (the concave separator), and the nearest
// triangle a segment hits (ray casts). The convex-style queries (projection,
// support, inertia) work on the whole vertex list and are only rough.
//
// A triangle's normal follows the clockwise rule of Face3::get_plane: the
// corners run clockwise seen from the side it points to. A triangle without
// area keeps the zero normal.
//
// The tree stores children before their parent, so the root is the last
// node. After a build of n >= 1 triangles it has n leaves and n - 1 inner
// nodes, every node's box encloses the vertices of all its triangles, and
// root_idx is the last index. The mesh is configured once it has been given
// its triangles, even none (root_idx then stays -1).
//
// Triangles arrive from stored objects ("triangles", 9 reals per triangle):
// a list holding a coordinate that is not a finite number is refused whole,
// and a refused or failed build leaves the mesh exactly as it was, since the
// new content is built apart and swapped in.
//
// The three arrays live in movable memory. The two tree walks (the box and
// segment queries) lock them and keep their element pointers and sizes in
// the cache fields while they run; another walk of the same mesh started
// meanwhile (from the face callback, say), or a new set of triangles, would
// pull those from under the running walk, so both are refused until it
// ends. The other queries lock the vertices for themselves and may run at
// any time.
#pragma once

#include "collision/volume.h"
#include "types/dvector.h"

class TriangleMeshVolume : public Volume {
public:
	struct Triangle {
		Vector3 normal; // local; unit length, or zero for a triangle without area
		int indices[3] = { 0, 0, 0 }; // into the vertices, in the order given
	};

	struct Node {
		int left = -1; // children; both -1 in a leaf, both set in an inner node
		int right = -1;
		int triangle = -1; // a leaf's triangle; -1 in an inner node
		Rect3 aabb; // local; encloses every vertex below the node
	};

private:
	DVector<Vector3> vertices; // welded, in order of first appearance
	DVector<Triangle> triangles;
	DVector<Node> aabb_tree;

	// Set only while a tree walk runs (locked): the locked arrays.
	const Vector3 *vertices_cache = nullptr;
	int vertices_cache_size = 0;
	const Triangle *triangles_cache = nullptr;
	int triangles_cache_size = 0;
	const Node *aabb_tree_cache = nullptr;
	int aabb_tree_cache_size = 0;

	int root_idx = -1;
	bool configured = false;
	bool locked = false; // a tree walk holds the arrays and the caches

	// The nearest hit of a segment query so far. The first hit is always
	// kept, however far, so a hit never comes back without its point.
	struct SegmentHit {
		bool found = false;
		real_t distance = 1e20f; // squared, from the segment's start
		Vector3 point; // local
		Vector3 normal; // local
	};

	void lock_caches();
	void unlock_caches();
	void intersect_node_with_box(int p_node, const Rect3 &p_local_box, const Matrix4 &p_transform, const Method2<const Face3 &, const Vector3 &> &p_callback) const;
	bool intersect_node_with_segment(int p_node, const Vector3 &p_from, const Vector3 &p_to, SegmentHit &r_hit) const;

	// Replaces the whole content with the faces, which must not come in
	// while a walk runs; an empty list still configures the mesh.
	void build_from_faces(const DVector<Face3> &p_faces);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// "triangles" (REAL_ARRAY, stored with the object): 9 reals per
	// triangle, the x, y, z of its three corners in order.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;

	bool is_concave() override;
	int get_volume_type() override;
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) override;
	// The one vertex farthest along p_axis (the first on ties); never an
	// edge or a face. Nothing with p_max below 1.
	void get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) override;
	// The hit nearest p_from among the triangles whose tree boxes the
	// segment crosses, with that triangle's normal (rotated, not
	// renormalized).
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) override;
	// That of a solid box of the local bounding box's size.
	Vector3 get_local_inertia(real_t p_mass) override;
	// The root's box placed: the box of its eight placed corners.
	Rect3 compute_AABB(const Matrix4 &p_transform) override;
	// The placement's origin.
	Vector3 get_center(const Matrix4 &p_transform) override;
	// Calls p_callback with every triangle whose tree box meets p_box (and
	// the boxes of all nodes above it), placed, with its placed normal; the
	// left subtree first.
	void intersect_AABB_with_faces(const Matrix4 &p_transform, const Rect3 &p_box, Method2<const Face3 &, const Vector3 &> p_callback) override;

	bool is_configured() const { return configured; }
	int get_root_index() const { return root_idx; }
	int get_vertex_count() const { return vertices.size(); }
	int get_triangle_count() const { return triangles.size(); }
	int get_node_count() const { return aabb_tree.size(); }
	// Elements by index; a bad index is reported and gives the default.
	Vector3 get_vertex(int p_which) const;
	Triangle get_triangle(int p_which) const;
	Node get_node(int p_which) const;

	// The creator of "TriangleMeshVolume": the parameters are ignored, and the
	// triangles come afterwards through set.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	// Not configured: every query reports until triangles arrive.
	TriangleMeshVolume() {}
	// Configured with the faces (local space), even none.
	explicit TriangleMeshVolume(const DVector<Face3> &p_faces);
};
