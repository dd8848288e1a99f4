/*
 * Builds the inputs of the collision tests and judges their answers. VolumeTest puts in a static
 * pool it can read back and registers four stored volume types once the base fixture is up. The
 * builders feed one another: cube_faces ends in face_set, and mesh_of passes its list through
 * face_set into a mesh. On the checking side, support_of unpacks a support feature into a vector,
 * and same_points compares such vectors through near, with text_of wording the failures.
 */
#include "tests/collision/collision_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "collision/plane_volume.h"
#include "collision/sphere_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "types/math/math_funcs.h"

MemoryPoolStaticMalloc *VolumeTest::make_static_pool() {
	// Kept in the fixture as well as returned, so a test can compare pool->allocations before and
	// after a call.
	pool = new FailingStaticPool;
	return pool;
}

void VolumeTest::SetUp() {
	// The base goes first because persist is used right after it.
	PersistTest::SetUp();
	persist->register_type("PlaneVolume", PlaneVolume::instance_func, true);
	persist->register_type("SphereVolume", SphereVolume::instance_func, true);
	persist->register_type("ConvexPolygonVolume", ConvexPolygonVolume::instance_func, true);
	persist->register_type("TriangleMeshVolume", TriangleMeshVolume::instance_func, true);
}

std::string text_of(const Vector3 &p_v) {
	char text[96];
	// %g keeps six significant digits, so 10.00002 and 10 both print as 10 although near tells
	// them apart.
	snprintf(text, sizeof(text), "(%g, %g, %g)", p_v.x, p_v.y, p_v.z);
	return text;
}

::testing::AssertionResult near(const Vector3 &p_got, const Vector3 &p_want) {
	// A NaN fails its <= test, so a component that is no number never counts as near.
	if (std::fabs(p_got.x - p_want.x) <= 1e-5f && std::fabs(p_got.y - p_want.y) <= 1e-5f && std::fabs(p_got.z - p_want.z) <= 1e-5f)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "got " << text_of(p_got) << ", want " << text_of(p_want);
}

Matrix4 translated(const Vector3 &p_by) {
	Matrix4 m;
	m.set_translation(p_by);
	return m;
}

Matrix4 turned_z(const Vector3 &p_by) {
	Matrix4 m;
	m.load_rotate(Vector3(0, 0, 1), real_t(Math_PI / 2));
	// Set after the rotation, so p_by itself is not turned: local (0, 1, 0) lands at p_by + (-1,
	// 0, 0).
	m.set_translation(p_by);
	return m;
}

std::vector<Vector3> support_of(Volume &p_volume, const Vector3 &p_axis, const Matrix4 &p_transform, int p_max) {
	Vector3 points[Volume::MAX_SUPPORTS];
	// A negative start shows whether get_support wrote a count at all: left alone it fails the
	// check below, while a written 0 passes as an empty feature. p_max must not exceed
	// MAX_SUPPORTS, the room in points.
	int count = -7;
	p_volume.get_support(p_axis, p_transform, points, &count, p_max);
	EXPECT_GE(count, 0) << "no count was written";
	return std::vector<Vector3>(points, points + std::max(count, 0));
}

::testing::AssertionResult same_points(const std::vector<Vector3> &p_got, const std::vector<Vector3> &p_want) {
	std::string got;
	for (const Vector3 &v : p_got)
		got += text_of(v) + " ";
	// Sizes are compared first, so the loop can index both vectors with i.
	if (p_got.size() != p_want.size())
		return ::testing::AssertionFailure() << "got " << p_got.size() << " points: " << got << "; want " << p_want.size();
	for (size_t i = 0; i < p_got.size(); i++) {
		::testing::AssertionResult one = near(p_got[i], p_want[i]);
		if (!one)
			return ::testing::AssertionFailure() << "point " << i << ": " << one.message() << " (all: " << got << ")";
	}
	return ::testing::AssertionSuccess();
}

Variant int_array(std::initializer_list<int> p_values) {
	Variant array(Variant::INT_ARRAY, int(p_values.size()));
	int i = 0;
	for (int v : p_values)
		array.array_set_int(i++, v);
	return array;
}

DVector<Face3> face_set(const std::vector<Face3> &p_faces) {
	DVector<Face3> faces;
	for (const Face3 &f : p_faces)
		faces.push_back(f);
	return faces;
}

DVector<Face3> cube_faces(bool p_clockwise, int p_drop, const Vector3 &p_offset) {
	const Vector3 normals[6] = { Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, -1) };
	std::vector<Face3> faces;
	int made = 0;
	for (const Vector3 &n : normals) {
		// u x v = -n makes (n-u-v, n+u-v, n+u+v) clockwise seen from outside.
		Vector3 u = n.y != 0 ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
		Vector3 v = u.cross(n);
		Vector3 corners[4] = { n - u - v, n + u - v, n + u + v, n - u + v };
		for (Vector3 &c : corners)
			c += p_offset;
		Face3 halves[2] = { Face3(corners[0], corners[1], corners[2]), Face3(corners[0], corners[2], corners[3]) };
		for (Face3 &f : halves) {
			// Exchanging two vertices reverses the winding and leaves the triangle's place in the
			// order alone.
			if (!p_clockwise)
				std::swap(f.vertex[1], f.vertex[2]);
			// made counts the dropped triangle too, so p_drop is a fixed index with two per
			// normal: 5 is the second half of the +x face. -1 matches none.
			if (made++ != p_drop)
				faces.push_back(f);
		}
	}
	return face_set(faces);
}

Variant real_array(const std::vector<double> &p_values) {
	Variant array(Variant::REAL_ARRAY, int(p_values.size()));
	for (size_t i = 0; i < p_values.size(); i++)
		array.array_set_real(int(i), p_values[i]);
	return array;
}

IRef<TriangleMeshVolume> mesh_of(const std::vector<Face3> &p_faces) {
	return pool_new(TriangleMeshVolume(face_set(p_faces)));
}

Face3 floor_triangle(const Vector3 &p_corner, real_t p_size) {
	// p_size scales the two legs and not the corner: corner (-5, 0, -5) with size 20 reaches x =
	// 15 and z = 15.
	return Face3(p_corner, p_corner + Vector3(p_size, 0, 0), p_corner + Vector3(0, 0, p_size));
}

std::vector<Vector3> sorted_vertices(ConvexPolygonVolume &p_volume) {
	std::vector<Vector3> vertices;
	for (int i = 0; i < p_volume.get_vertex_count(); i++)
		vertices.push_back(p_volume.get_vertex(i));
	// Compares exactly: with a tolerance, a near b and b near c would not give a near c, and
	// std::sort needs a consistent order.
	std::sort(vertices.begin(), vertices.end(), [](const Vector3 &a, const Vector3 &b) {
		if (a.x != b.x)
			return a.x < b.x;
		if (a.y != b.y)
			return a.y < b.y;
		return a.z < b.z;
	});
	return vertices;
}
