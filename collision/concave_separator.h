// ConcaveSeparator: the separator for pairs in which one volume is concave
// (a triangle mesh). It turns the pair into many pairs of one mesh triangle
// against the other volume:
//
//   separate: the other volume's box at its placement
//     -> mesh.intersect_AABB_with_faces(box, one test bound to this separator)
//        -> per triangle (world space, with its unit normal): the test chosen
//           by the other volume's type reports that triangle's contacts
//           straight to the caller's handler.
//
// Spheres, convex polyhedra and pills have tests of their own; every other
// type is tested against the triangle held in a TriangleVolume at the
// identity, through a GJK_Separator of this separator's own. The polyhedron
// and pill tests are one-sided: a triangle only pushes a volume whose middle
// lies on the side its normal points to. The sphere test is two-sided, and
// skips triangles without area (their zero normal would put the foot of
// every nearby centre inside them).
//
// The sphere, the polyhedron and the pill are reached through checked casts:
// a volume claiming one of their type codes without being of that class is
// reported and gives no contact. The mesh is reached through the Volume
// interface. Two concave volumes give nothing.
//
// The call in progress lives in this separator's fields, where the bound
// test reads it. A handler that starts another separation with this same
// separator from inside add_contact gets it done with its own fields; the
// outer call's fields come back when it returns.
#pragma once

#include "collision/gjk_separator.h"
#include "collision/triangle_volume.h"

class ConvexPolygonVolume;
class PillVolume;
class SphereVolume;

class ConcaveSeparator : public VolumeSeparator {
	// What the per-triangle tests read; written by separate.
	struct Call {
		VolumeContactHandler *handler = nullptr;
		ConvexPolygonVolume *convex = nullptr;
		Matrix4 convex_transform;
		SphereVolume *sphere = nullptr;
		Vector3 sphere_center; // world space
		real_t sphere_radius = 0;
		bool mesh_is_B = false; // the concave volume is the caller's B
		PillVolume *pill = nullptr;
		Matrix4 pill_transform;
		Volume *other = nullptr; // of any other type
		Matrix4 other_transform;
	};
	Call call;
	TriangleVolume triangle_volume; // the current triangle, for the general and pill tests
	GJK_Separator general_separator;

	// A pair as (point of the triangle, point of the other volume), handed
	// on in the caller's order.
	void add_pair(const Vector3 &p_triangle_point, const Vector3 &p_other_point);

	void test_sphere(const Face3 &p_triangle, const Vector3 &p_normal);
	void test_convex(const Face3 &p_triangle, const Vector3 &p_normal);
	void test_pill(const Face3 &p_triangle, const Vector3 &p_normal);
	void test_general(const Face3 &p_triangle, const Vector3 &p_normal);

public:
	// True when at least one volume is concave.
	bool can_separate(Volume &p_A, Volume &p_B) override;
	void separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) override;
};
