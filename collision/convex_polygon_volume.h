// ConvexPolygonVolume: a convex polyhedron made of vertices, faces (polygons
// with a plane) and edges (vertex pairs with a direction), all in local
// space. Boxes, prisms and convex scene meshes become this volume, and the
// separating-axis separators read its face planes and edge directions
// directly.
//
// A face lists its vertices clockwise as seen from outside, so the plane
// computed from them points outward.
//
// Face planes and edge directions are caches derived from the vertices and
// the indices, recomputed lazily by the operations that read them
// (get_face_plane, get_edge_normal, get_support, intersect_segment). Every
// constructor leaves both stale; set_vertex marks both stale; set_edge_v1/v2
// mark the edge directions stale and recompute the changed edge at once;
// set_face_index marks nothing, so a face plane follows a changed index only
// once a vertex is set. A recomputation that meets a bad index reports and
// leaves its cache stale, so the next reader tries again.
//
// Stored form: the counts and the per-face index counts are creation
// parameters; the face indices, the edges and the vertices are ordinary
// properties that the loader sets after the creator has made the arrays, in
// that order (the vertices last, which marks the caches stale).
//
// Invariants: faces, edges and vertices are each null exactly when their
// count is 0; every stored index (face indices, edge ends) is below
// vertex_count, since every setter checks it and new indices are 0; no count
// is above MAX_CONVEX_ELEMENTS. The volume is valid (is_valid) when all three
// arrays exist.
#pragma once

#include "collision/volume.h"
#include "types/dvector.h"

class ConvexPolygonVolume : public Volume {
public:
	enum {
		// The largest count of faces, edges, vertices or face indices a
		// volume is made with. Counts arrive from stored objects, so a bigger
		// one is refused before anything is allocated. The builders cost the
		// fourth power of their input, so no real volume comes near it.
		MAX_CONVEX_ELEMENTS = 65536,
		// The side counts a prism (and the longitudes of the latitude and
		// longitude form) may have: fewer sides bound nothing, and two
		// prisms of more would take the separators past a step's time.
		MIN_PRISM_SIDES = 3,
		MAX_PRISM_SIDES = 64,
		// The latitudes of the latitude and longitude form.
		MIN_SPHERE_LATITUDES = 1,
		MAX_SPHERE_LATITUDES = 32,
		// What the builders take, so that building stays within a few tens
		// of milliseconds and the volume built within what the separators
		// step: the planes of the largest prism, about twice the triangles
		// of its surface, and for a hull of loose points (whose search
		// costs the fourth power of their count) the corners of a prism of
		// 48 sides. Larger inputs are refused with a report naming the
		// count and the limit.
		MAX_BUILD_PLANES = MAX_PRISM_SIDES + 2,
		MAX_BUILD_TRIANGLES = 512,
		MAX_BUILD_POINTS = 96,
	};

	struct Face {
		int *indices = nullptr; // owned; index_count vertex indices, clockwise from outside
		int index_count = 0;
		Plane plane; // cached: outward, from the fan of the face's triangles
	};

	struct Edge {
		int indices[2] = { 0, 0 }; // first and second vertex
		// Cached: the unit vector from the second vertex to the first.
		// Despite its name it is the edge's direction, which the separators
		// cross with the other volume's edges.
		Vector3 normal;
	};

	// Tag of the latitude/longitude constructor. Without it that constructor
	// (int, int, float) would catch ConvexPolygonVolume(4, 1, 1), meant as a
	// prism.
	struct LatLonTag {};

private:
	Face *faces = nullptr;
	int face_count = 0;
	Edge *edges = nullptr;
	int edge_count = 0;
	Vector3 *vertices = nullptr;
	int vertex_count = 0;
	bool planes_dirty = true;
	bool edges_dirty = true;
	// The edges whose direction (bit for bit) no earlier edge has, in edge
	// order, found from the up-to-date directions; made again after each
	// update of the directions. distinct_count is -1 until found, -2 when
	// there are more than MAX_DISTINCT_EDGES (room for every edge of the
	// largest volume the builders make).
	enum {
		MAX_DISTINCT_EDGES = 3 * MAX_PRISM_SIDES,
	};
	int distinct_edges[MAX_DISTINCT_EDGES];
	int distinct_count = -1;

	// Frees every array; all counts become 0.
	void clear();
	// Allocates the arrays for the given counts, each face with its index
	// count; on a refused allocation the volume is left empty. The counts
	// must have been checked.
	void allocate(int p_face_count, const int *p_index_counts, int p_edge_count, int p_vertex_count);
	void update_face_planes();
	void update_edge_normals();
	void update_caches();
	// Reports an index that names no vertex, in the setters' own words.
	bool check_vertex_index(int p_vertex) const;
	// Stores end p_end (0 or 1) of an edge and recomputes its direction.
	void set_edge_end(int p_which, int p_end, int p_vertex);
	// The vertex with the greatest p_axis . v (the first on ties); -1 when
	// there is none.
	int find_support_vertex(const Vector3 &p_axis) const;

	// The builders (convex_polygon_build.cpp); each starts from an empty
	// volume and leaves one that is not valid when it fails.
	void build_from_planes(const Plane *p_planes, int p_plane_count);
	void build_from_faces(const DVector<Face3> &p_faces);
	void build_from_points(const DVector<Face3> &p_faces);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// "face_count", "vertex_count", "edge_count", "face_indices" (creation
	// parameters), then "faces/<i>/plane" (editing only), "faces/<i>/indices",
	// "edges/<i>" and "verts/<i>".
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;
	// "needs_presave" answers true: scenes store the volume as an object of
	// its own before the objects that refer to it.
	Variant call(String p_method, const List<Variant> &p_params) override;

	int get_volume_type() override;
	void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max) override;
	// A face when one holding the support vertex faces the axis (within
	// 0.98), else an edge through it perpendicular to the axis (within
	// 0.02), else the vertex; at most p_max points, nothing with p_max below 1.
	void get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max) override;
	// Clips the segment by every face plane. A segment that starts inside
	// answers true with p_from and a zero normal.
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) override;
	Vector3 get_local_inertia(real_t p_mass) override;
	Rect3 compute_AABB(const Matrix4 &p_transform) override;
	Vector3 get_center(const Matrix4 &p_transform) override;

	int get_face_count() const { return face_count; }
	int get_edge_count() const { return edge_count; }
	int get_vertex_count() const { return vertex_count; }
	Plane get_face_plane(int p_which);
	int get_face_index_count(int p_which) const;
	int get_face_index(int p_which, int p_index) const;
	void set_face_index(int p_which, int p_index, int p_vertex);
	int get_edge_v1(int p_which) const;
	int get_edge_v2(int p_which) const;
	void set_edge_v1(int p_which, int p_vertex);
	void set_edge_v2(int p_which, int p_vertex);
	Vector3 get_edge_normal(int p_which);
	// The edges whose direction no earlier edge has, in edge order (a box
	// has twelve edges in three directions), with their count; null when
	// the directions are stale (get_edge_normal brings them up to date) or
	// there are more than p_room.
	const int *get_distinct_edges(int p_room, int &r_count);
	Vector3 get_vertex(int p_which) const;
	// All get_vertex_count() vertices, for loops that take every one.
	const Vector3 *get_vertices() const { return vertices; }
	void set_vertex(int p_which, const Vector3 &p_vertex);
	bool is_valid() const;

	// True when no vertex of any triangle lies over any triangle's plane.
	static bool is_geometry_convex(const DVector<Face3> &p_faces);
	// True when every triangle edge meets exactly one reversed twin; prints
	// its verdict on the standard output.
	static bool is_geometry_closed(const DVector<Face3> &p_faces);

	// The creator of "ConvexPolygonVolume": needs "face_count",
	// "face_indices", "vertex_count" and "edge_count", and gives a null
	// handle unless the count constructor makes a valid volume of them.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	// Arrays for the counts, to be filled through set or the element
	// setters. p_face_indices_count holds each face's number of indices.
	ConvexPolygonVolume(int p_face_count, const DVector<int> &p_face_indices_count, int p_edge_count, int p_vertex_count);
	// The polyhedron bounded by the planes (normals outward).
	ConvexPolygonVolume(const Plane *p_planes, int p_plane_count);
	// From a triangle set: through its planes when it is convex and closed,
	// else through its points.
	explicit ConvexPolygonVolume(const DVector<Face3> &p_faces);
	// The box from -p_half_widths to p_half_widths.
	explicit ConvexPolygonVolume(const Vector3 &p_half_widths);
	// The prism of p_lons sides at distance p_radius from the Y axis,
	// reaching from -p_height to p_height along Y. A side count outside
	// MIN_PRISM_SIDES..MAX_PRISM_SIDES is refused with a report and builds
	// nothing.
	ConvexPolygonVolume(int p_lons, real_t p_radius, real_t p_height);
	// Builds nothing: the volume stays empty and not valid. Counts outside
	// MIN_SPHERE_LATITUDES..MAX_SPHERE_LATITUDES and
	// MIN_PRISM_SIDES..MAX_PRISM_SIDES are reported.
	ConvexPolygonVolume(LatLonTag, int p_lats, int p_lons, real_t p_radius);
	~ConvexPolygonVolume() override;
};
