// Test support for the collision volumes: a fixture with the pools, the file
// drivers and an object registry that knows the stored volume types, as
// start-up will register them (creator and shared flag), plus the small
// geometry every test file needs: vectors compared within 1e-5, placements,
// support features as vectors, triangle sets of the cube (+-1)^3, and
// triangle meshes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/convex_polygon_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "tests/support/pool_fixture.h"
#include "tests/types/iapi/persist_test_support.h"

class VolumeTest : public PersistTest {
protected:
	FailingStaticPool *pool = nullptr; // records every static allocation

	MemoryPoolStaticMalloc *make_static_pool() override;
	void SetUp() override;
};

// Floats compared within 1e-5 per component.
::testing::AssertionResult near(const Vector3 &p_got, const Vector3 &p_want);
std::string text_of(const Vector3 &p_v);

Matrix4 translated(const Vector3 &p_by);
// A quarter turn about Z (local Y becomes world -X), then moved by p_by.
Matrix4 turned_z(const Vector3 &p_by = Vector3());

// The support feature as a vector of its points; an empty vector for count 0.
std::vector<Vector3> support_of(Volume &p_volume, const Vector3 &p_axis, const Matrix4 &p_transform = Matrix4(), int p_max = Volume::MAX_SUPPORTS);
// Every point within 1e-5 of the wanted one, in order.
::testing::AssertionResult same_points(const std::vector<Vector3> &p_got, const std::vector<Vector3> &p_want);

// An INT_ARRAY of the values (at least one).
Variant int_array(std::initializer_list<int> p_values);

DVector<Face3> face_set(const std::vector<Face3> &p_faces);
// The twelve triangles of the cube (+-1)^3 moved by p_offset, clockwise seen
// from outside (or counter-clockwise), without triangle p_drop (-1: none).
DVector<Face3> cube_faces(bool p_clockwise = true, int p_drop = -1, const Vector3 &p_offset = Vector3());

// A REAL_ARRAY of the values (at least one).
Variant real_array(const std::vector<double> &p_values);
// A mesh of the triangles, in local space.
IRef<TriangleMeshVolume> mesh_of(const std::vector<Face3> &p_faces);
// The triangle (p, p + (1, 0, 0), p + (0, 0, 1)) scaled by p_size: its
// normal is (0, 1, 0).
Face3 floor_triangle(const Vector3 &p_corner = Vector3(), real_t p_size = 1);

// The vertices of a convex volume, sorted, for comparing volumes built
// different ways.
std::vector<Vector3> sorted_vertices(ConvexPolygonVolume &p_volume);
