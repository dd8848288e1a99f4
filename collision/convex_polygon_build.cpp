// The builders of ConvexPolygonVolume: from a set of planes (the core), from
// a triangle set, from box half widths and from prism parameters, with the
// two tests the scene uses to choose between a convex volume and a triangle
// mesh.
//
//   faces -> snap -> convex and closed? -> distinct triangle planes ---+
//                 -> otherwise -> unique points -> hull planes ---------+-> build_from_planes
//   half widths / prism -> their planes --------------------------------+
//
// build_from_planes: plane triples give candidate points; the points inside
// every plane are the vertices; each plane touching a vertex is a face whose
// vertices are sorted clockwise seen from outside; vertex pairs sharing two
// non-parallel planes are the edges.
//
// These run when volumes are made, never in the physics step. Their cost
// grows with the third or fourth power of their input, which is why every
// input count is bounded (MAX_BUILD_PLANES, MAX_BUILD_TRIANGLES,
// MAX_BUILD_POINTS, the prism's side count) before the work it drives.
#include "collision/convex_polygon_volume.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "types/math/math_funcs.h"
#include "types/vector.h"

// Distances below which a point counts as lying on a plane.
static const real_t ON_PLANE = 0.00001f;

// Reports a count outside p_least..p_most as "<p_what> refused: <count>
// <p_unit>, at least <p_least>" (or "at most"); true when it fits.
static bool count_fits(const char *p_file, int p_line, const char *p_what, Sint64 p_count, const char *p_unit, Sint64 p_least, Sint64 p_most) {
	if (p_count >= p_least && p_count <= p_most)
		return true;
	char message[160];
	if (p_count < p_least)
		snprintf(message, sizeof(message), "%s refused: %" PRId64 " %s, at least %" PRId64, p_what, int64_t(p_count), p_unit, int64_t(p_least));
	else
		snprintf(message, sizeof(message), "%s refused: %" PRId64 " %s, at most %" PRId64, p_what, int64_t(p_count), p_unit, int64_t(p_most));
	report_error(p_file, p_line, message);
	return false;
}

void ConvexPolygonVolume::build_from_planes(const Plane *p_planes, int p_plane_count) {
	clear();
	// Too few planes bound nothing, which the search below reports.
	if (!count_fits(__FILE__, __LINE__, "convex volume", p_plane_count, "planes", INT32_MIN, MAX_BUILD_PLANES))
		return;

	// Every point where three planes meet, in triple order, pushed onto the
	// planes it lies just over and dropped when it lies clearly over one.
	Vector<Vector3> valid_vertices;
	for (int i = 0; i < p_plane_count; i++) {
		for (int j = i + 1; j < p_plane_count; j++) {
			for (int k = j + 1; k < p_plane_count; k++) {
				Vector3 point;
				if (!p_planes[i].get_intersection_with_planes(p_planes[j], p_planes[k], &point))
					continue;
				bool inside = true;
				for (int l = 0; l < p_plane_count && inside; l++) {
					real_t d = p_planes[l].distance_to_point(point);
					if (d > ON_PLANE)
						inside = false;
					else if (d > 0)
						point -= p_planes[l].normal * d;
				}
				if (!inside)
					continue;
				bool known = false;
				for (int v = 0; v < valid_vertices.size() && !known; v++)
					known = valid_vertices[v].distance_to(point) < 0.0001f;
				if (!known)
					valid_vertices.push_back(point);
			}
		}
	}
	FAIL_IF(valid_vertices.size()==0);

	// The planes that touch some vertex bound the volume; the others are
	// redundant.
	Vector<Plane> valid_planes;
	for (int i = 0; i < p_plane_count; i++) {
		bool touches = false;
		for (int v = 0; v < valid_vertices.size() && !touches; v++)
			touches = std::fabs(p_planes[i].distance_to_point(valid_vertices[v])) < ON_PLANE;
		if (touches)
			valid_planes.push_back(p_planes[i]);
	}
	FAIL_IF(valid_planes.size()==0);

	allocate(valid_planes.size(), nullptr, 0, valid_vertices.size());
	if (!faces || !vertices)
		return; // the pool has reported
	for (int v = 0; v < vertex_count; v++)
		vertices[v] = valid_vertices[v];

	Vector<int> indices;
	Vector<real_t> angles;
	for (int i = 0; i < face_count; i++) {
		const Plane &plane = valid_planes[i];
		faces[i].plane = plane;
		indices.resize(0);
		Vector3 center;
		for (int v = 0; v < vertex_count; v++) {
			if (std::fabs(plane.distance_to_point(vertices[v])) < ON_PLANE) {
				indices.push_back(v);
				center += vertices[v];
			}
		}
		if (indices.size() == 0)
			printf("plane %i\n", i);
		CONTINUE_IF(indices.size()==0);
		center /= real_t(indices.size());

		if (indices.size() > 1) {
			// Sorted by decreasing angle about the centre, which runs
			// clockwise seen from outside. A bubble sort that keeps equal
			// angles in vertex order.
			Vector3 e1 = plane.normal.cross(center - vertices[indices[0]]).get_normalized();
			Vector3 e2 = plane.normal.cross(e1).get_normalized();
			angles.resize(indices.size());
			for (int k = 0; k < indices.size(); k++) {
				Vector3 rel = vertices[indices[k]] - center;
				angles[k] = real_t(Math::atan2(rel.dot(e2), rel.dot(e1)));
			}
			bool swapped = true;
			while (swapped) {
				swapped = false;
				for (int k = 0; k + 1 < indices.size(); k++) {
					if (angles[k + 1] > angles[k]) {
						real_t angle = angles[k];
						angles[k] = angles[k + 1];
						angles[k + 1] = angle;
						int index = indices[k];
						indices[k] = indices[k + 1];
						indices[k + 1] = index;
						swapped = true;
					}
				}
			}
		}

		faces[i].indices = pool_new_array(int, indices.size());
		if (!faces[i].indices) {
			clear();
			return;
		}
		faces[i].index_count = indices.size();
		for (int k = 0; k < indices.size(); k++)
			faces[i].indices[k] = indices[k];
	}

	// The planes each vertex lies on, in plane order and in the edge test's
	// own tolerance: vertex v's are on_planes[plane_starts[v]] up to
	// plane_starts[v + 1]. A vertex lies on a few planes: comparing two
	// vertices' short lists keeps the pair test from walking every pair of
	// planes for every pair of vertices.
	int plane_count = valid_planes.size();
	Vector<int> plane_starts;
	Vector<int> on_planes;
	if (plane_starts.resize(vertex_count + 1) != OK) {
		clear();
		return;
	}
	for (int v = 0; v < vertex_count; v++) {
		plane_starts[v] = on_planes.size();
		for (int p = 0; p < plane_count; p++) {
			if (valid_planes[p].has_point(vertices[v], ON_PLANE) && on_planes.push_back(p)) {
				clear();
				return;
			}
		}
	}
	plane_starts[vertex_count] = on_planes.size();

	// A vertex pair is an edge when both lie on two planes that are not
	// (nearly) parallel.
	Vector<Edge> tmpedges;
	int shared[MAX_BUILD_PLANES];
	for (int a = 0; a < vertex_count; a++) {
		for (int b = a + 1; b < vertex_count; b++) {
			// The planes both lie on, in plane order.
			int shared_count = 0;
			int i = plane_starts[a], j = plane_starts[b];
			while (i < plane_starts[a + 1] && j < plane_starts[b + 1]) {
				if (on_planes[i] < on_planes[j]) {
					i++;
				} else if (on_planes[j] < on_planes[i]) {
					j++;
				} else {
					shared[shared_count++] = on_planes[i];
					i++;
					j++;
				}
			}
			bool is_edge = false;
			for (int k = 0; k < shared_count && !is_edge; k++) {
				for (int l = k + 1; l < shared_count && !is_edge; l++)
					is_edge = valid_planes[shared[k]].normal.dot(valid_planes[shared[l]].normal) <= 0.999f;
			}
			if (!is_edge)
				continue;
			Edge edge;
			edge.indices[0] = a;
			edge.indices[1] = b;
			edge.normal = (vertices[a] - vertices[b]).get_normalized();
			tmpedges.push_back(edge);
		}
	}
	FAIL_IF(tmpedges.size() < 1);

	edges = pool_new_array(Edge, tmpedges.size());
	if (!edges) {
		clear();
		return;
	}
	edge_count = tmpedges.size();
	for (int i = 0; i < edge_count; i++)
		edges[i] = tmpedges[i];
	planes_dirty = true;
	edges_dirty = true;
}

// Rounds a coordinate to the 0.0001 grid: the sum in single precision, the
// remainder and difference in double. The remainder keeps the sign of its
// operand, so negative coordinates move toward 0 (-1 becomes -0.9999);
// stored volumes were built this way, so it stays.
static real_t snap_coordinate(real_t p_c) {
	float s = p_c + 0.00005f;
	return float(double(s) - Math::fmod(double(s), 0.0001));
}

bool ConvexPolygonVolume::is_geometry_convex(const DVector<Face3> &p_faces) {
	int count = p_faces.size();
	p_faces.lock();
	const Face3 *faces = p_faces.data();
	bool convex = true;
	for (int i = 0; i < count && convex; i++) {
		Plane plane = faces[i].get_plane();
		for (int j = 0; j < count && convex; j++) {
			for (int k = 0; k < 3 && convex; k++)
				convex = plane.distance_to_point(faces[j].vertex[k]) <= ON_PLANE;
		}
	}
	p_faces.unlock();
	return convex;
}

bool ConvexPolygonVolume::is_geometry_closed(const DVector<Face3> &p_faces) {
	int count = p_faces.size();
	p_faces.lock();
	const Face3 *faces = p_faces.data();
	int bad_match = -1; // the count of the first edge without exactly one twin
	for (int i = 0; i < count && bad_match == -1; i++) {
		for (int e = 0; e < 3 && bad_match == -1; e++) {
			const Vector3 &from = faces[i].vertex[e];
			const Vector3 &to = faces[i].vertex[(e + 1) % 3];
			int match = 0;
			for (int j = 0; j < count; j++) {
				if (j == i)
					continue;
				for (int f = 0; f < 3; f++) {
					if (faces[j].vertex[f] == to && faces[j].vertex[(f + 1) % 3] == from)
						match++;
				}
			}
			if (match != 1)
				bad_match = match;
		}
	}
	p_faces.unlock();

	if (bad_match != -1) {
		printf("match is %i, not closed\n", bad_match);
		return false;
	}
	printf("closed\n");
	return true;
}

void ConvexPolygonVolume::build_from_faces(const DVector<Face3> &p_faces) {
	DVector<Face3> snapped;
	int count = p_faces.size();
	if (!count_fits(__FILE__, __LINE__, "convex volume", count, "triangles", 0, MAX_BUILD_TRIANGLES))
		return;
	if (snapped.resize(count) != OK)
		return; // reported
	p_faces.lock();
	snapped.write_lock();
	const Face3 *from = p_faces.data();
	Face3 *to = snapped.data();
	for (int i = 0; from && to && i < count; i++) {
		for (int k = 0; k < 3; k++) {
			const Vector3 &v = from[i].vertex[k];
			to[i].vertex[k] = Vector3(snap_coordinate(v.x), snap_coordinate(v.y), snap_coordinate(v.z));
		}
	}
	snapped.unlock();
	p_faces.unlock();

	if (!is_geometry_convex(snapped) || !is_geometry_closed(snapped)) {
		build_from_points(snapped);
		return;
	}

	// One plane per distinct triangle plane, in triangle order.
	Vector<Plane> planes;
	snapped.lock();
	const Face3 *faces = snapped.data();
	for (int i = 0; i < count; i++) {
		Plane plane = faces[i].get_plane();
		bool known = false;
		for (int p = 0; p < planes.size() && !known; p++)
			known = planes[p].is_almost_like(plane);
		if (!known)
			planes.push_back(plane);
	}
	snapped.unlock();
	if (planes.size() > 0)
		build_from_planes(&planes[0], planes.size());
}

void ConvexPolygonVolume::build_from_points(const DVector<Face3> &p_faces) {
	Vector<Vector3> points;
	int count = p_faces.size();
	p_faces.lock();
	const Face3 *faces = p_faces.data();
	for (int i = 0; i < count; i++) {
		for (int k = 0; k < 3; k++) {
			const Vector3 &v = faces[i].vertex[k];
			bool known = false;
			for (int p = 0; p < points.size() && !known; p++)
				known = points[p].distance_to(v) < 0.00001f;
			if (!known)
				points.push_back(v);
		}
	}
	p_faces.unlock();
	printf("found %i unique vertices\n", points.size());
	if (!count_fits(__FILE__, __LINE__, "convex volume", points.size(), "points", 0, MAX_BUILD_POINTS))
		return;

	// Each plane through three points with every other point on one side is
	// a face plane of the hull, turned to face away from the points.
	//
	// Only whether some point lies over and some under matters, not how
	// many: points on both sides end the count, and the two that last did
	// are tried first, as most planes through three points cut the set.
	Vector<Plane> valid_planes;
	int point_count = points.size();
	int last_over = -1, last_under = -1;
	for (int i = 0; i < point_count; i++) {
		for (int j = i + 1; j < point_count; j++) {
			for (int k = j + 1; k < point_count; k++) {
				Plane plane(points[i], points[j], points[k]);
				if (plane.normal.length() < 0.8f)
					continue; // the three points are on one line
				if (last_over >= 0 && last_under >= 0) {
					real_t d_over = plane.distance_to_point(points[last_over]);
					real_t d_under = plane.distance_to_point(points[last_under]);
					if ((d_over > ON_PLANE && d_under < -ON_PLANE) || (d_over < -ON_PLANE && d_under > ON_PLANE))
						continue;
				}
				int over = 0;
				int under = 0;
				for (int p = 0; p < point_count && !(over > 0 && under > 0); p++) {
					real_t d = plane.distance_to_point(points[p]);
					if (d > ON_PLANE) {
						over++;
						last_over = p;
					} else if (d < -ON_PLANE) {
						under++;
						last_under = p;
					}
				}
				if (over > 0 && under > 0)
					continue;
				CONTINUE_IF(over==0 && under==0);
				if (over > 0)
					plane = -plane;
				bool known = false;
				for (int p = 0; p < valid_planes.size() && !known; p++)
					known = valid_planes[p].normal.dot(plane.normal) > 0.999f && std::fabs(valid_planes[p].d - plane.d) < ON_PLANE;
				if (!known)
					valid_planes.push_back(plane);
			}
		}
	}
	FAIL_IF(valid_planes.size()==0);
	build_from_planes(&valid_planes[0], valid_planes.size());
}

/* Constructors that build */

ConvexPolygonVolume::ConvexPolygonVolume(const Plane *p_planes, int p_plane_count) {
	build_from_planes(p_planes, p_plane_count);
}

ConvexPolygonVolume::ConvexPolygonVolume(const DVector<Face3> &p_faces) {
	build_from_faces(p_faces);
}

ConvexPolygonVolume::ConvexPolygonVolume(const Vector3 &p_half_widths) {
	const Plane planes[6] = {
		Plane(Vector3(0, 1, 0), p_half_widths.y),
		Plane(Vector3(0, -1, 0), p_half_widths.y),
		Plane(Vector3(1, 0, 0), p_half_widths.x),
		Plane(Vector3(-1, 0, 0), p_half_widths.x),
		Plane(Vector3(0, 0, 1), p_half_widths.z),
		Plane(Vector3(0, 0, -1), p_half_widths.z),
	};
	build_from_planes(planes, 6);
	planes_dirty = true;
	edges_dirty = true;
}

ConvexPolygonVolume::ConvexPolygonVolume(int p_lons, real_t p_radius, real_t p_height) {
	if (!count_fits(__FILE__, __LINE__, "prism", p_lons, "sides", MIN_PRISM_SIDES, MAX_PRISM_SIDES))
		return;
	Vector<Plane> planes;
	for (int i = 0; i < p_lons; i++) {
		double angle = i * 2 * Math_PI / p_lons;
		planes.push_back(Plane(Vector3(real_t(Math::sin(angle)), 0, real_t(Math::cos(angle))), p_radius));
	}
	planes.push_back(Plane(Vector3(0, 1, 0), p_height));
	planes.push_back(Plane(Vector3(0, -1, 0), p_height));
	build_from_planes(&planes[0], planes.size());
	planes_dirty = true;
	edges_dirty = true;
}

ConvexPolygonVolume::ConvexPolygonVolume(LatLonTag, int p_lats, int p_lons, real_t p_radius) {
	if (!count_fits(__FILE__, __LINE__, "sphere", p_lats, "latitudes", MIN_SPHERE_LATITUDES, MAX_SPHERE_LATITUDES))
		return;
	count_fits(__FILE__, __LINE__, "sphere", p_lons, "longitudes", MIN_PRISM_SIDES, MAX_PRISM_SIDES);
}
