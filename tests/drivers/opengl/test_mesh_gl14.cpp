/*
 * Holds a mesh to its rules as an indexed list of surfaces: how entries are counted, set and read,
 * what box they span and which faces they give. Surfaces are built by surface_of, which sizes one
 * before filling its vertices, and box_at builds on that. Entries may be null, and the box and the
 * faces have to pass over them. Since get_faces prints as it works, each test that calls it
 * captures standard output around the call.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drivers/opengl/mesh_gl14.h"
#include "tests/drivers/opengl/property_text.h"
#include "tests/drivers/opengl/surface_arrays.h"
#include "tests/render/support/resource_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

class MeshGL14Test : public ResourceTest {
protected:
	// A surface of p_array_len vertices, its vertex array written from p_vertices.
	static IRef<Surface_GL14> surface_of(int p_primitive, const std::vector<double> &p_vertices, int p_format = Surface::FORMAT_ARRAY_VERTEX, int p_index_array_len = Surface::NO_INDEX_ARRAY) {
		IRef<Surface_GL14> surface;
		surface.create();
		// Fixes the sizes, so it has to come before set_array. Three reals make a vertex, and an
		// index array is given its length here but not its contents, which the caller sets
		// afterwards.
		surface->create(p_primitive, p_format, 0, int(p_vertices.size() / 3), p_index_array_len);
		surface->set_array(Surface::ARRAY_VERTEX, real_array(p_vertices));
		return surface;
	}

	// The unit box at p_x.
	static IRef<Surface_GL14> box_at(float p_x) {
		// Three vertices are enough, as the second reaches the far corner: the bounds run from
		// (p_x, 0, 0) to (p_x + 1, 1, 1).
		return surface_of(Surface::PRIMITIVE_TRIANGLES, { p_x, 0, 0, p_x + 1, 1, 1, p_x, 1, 0 });
	}
};

TEST_F(MeshGL14Test, EntriesAreListedOnePropertyEach) {
	Mesh_GL14 mesh;
	mesh.set_surface_count(3);
	EXPECT_EQ(mesh.get_surface_count(), 3);
	for (int i = 0; i < 3; i++)
		EXPECT_TRUE(mesh.get_surface(i).is_null());
	// The count is listed ahead of the entries. Properties set back in this order find their
	// entries in place, whereas an entry outside the count would be refused.
	EXPECT_EQ(listed_properties(mesh), (std::vector<std::string>{ "surface_count 2 7", "surfaces/0 100 7", "surfaces/1 100 7", "surfaces/2 100 7", "skip_presave 1 7" }));
	EXPECT_EQ(hint_text(mesh.get_property_hint("surface_count")), "1|0,1023,1|nil");
	EXPECT_EQ(hint_text(mesh.get_property_hint("surfaces/2")), "5|Surface|nil");
	EXPECT_EQ(hint_text(mesh.get_property_hint("skip_presave")), "0||nil");
}

TEST_F(MeshGL14Test, EntriesOutsideTheCountAreReported) {
	IRef<Mesh_GL14> mesh;
	mesh.create();
	mesh->set("surface_count", 3);
	IRef<Surface_GL14> surface = box_at(0);

	ReportRecorder recorder;
	// Writing past the end reports and does not grow the mesh.
	mesh->set("surfaces/5", Variant(IObjRef(surface)));
	EXPECT_EQ(mesh->get("surfaces/-1").get_type(), Variant::NIL);
	// Index 3 is the first one past the end. The operations name p_index in their reports and the
	// paths name idx, which tells the two routes apart below.
	mesh->set_surface(3, IRef<Surface>(surface));
	EXPECT_TRUE(mesh->get_surface(7).is_null());
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
										   "Index idx out of size (surfaces.size()).",
										   "Index idx out of size (surfaces.size()).",
										   "Index p_index out of size (surfaces.size()).",
										   "Index p_index out of size (surfaces.size()).",
								   }));
	EXPECT_EQ(mesh->get_surface_count(), 3);
	for (int i = 0; i < 3; i++)
		EXPECT_TRUE(mesh->get_surface(i).is_null());

	recorder.clear();
	mesh->set("surfaces/1", Variant(IObjRef(surface)));
	EXPECT_EQ(mesh->get_surface(1).ptr(), surface.ptr());
	EXPECT_EQ(mesh->get("surfaces/1").get_IOBJ().get_shared(), IObjRef(surface).get_shared());
	// A path without an index is ignored like an unknown one; the mesh reports neither, unlike the
	// material.
	mesh->set("surfaces", 5);
	mesh->set("bogus", 1);
	EXPECT_EQ(mesh->get("bogus").get_type(), Variant::NIL);
	EXPECT_EQ(recorder.count(), 0u) << "other paths are ignored without a report";
}

TEST_F(MeshGL14Test, CountsThePoolCannotHoldAreRefused) {
	Mesh_GL14 mesh;
	mesh.set_surface_count(2);
	// A negative count and one of 268435456 entries: each is refused with one report, and the two
	// entries from before remain.
	for (int count : { -1, 0x10000000 }) {
		ReportRecorder recorder;
		mesh.set("surface_count", count);
		EXPECT_EQ(mesh.get_surface_count(), 2) << count;
		EXPECT_EQ(recorder.count(), 1u) << count;
	}
	// Zero is a valid count and empties the mesh.
	mesh.set_surface_count(0);
	EXPECT_EQ(mesh.get_surface_count(), 0);
}

TEST_F(MeshGL14Test, NeedsPresaveUnlessTold) {
	Mesh_GL14 mesh;
	EXPECT_TRUE(mesh.call("needs_presave", List<Variant>()).get_bool());
	// needs_presave answers with the opposite of this property, so setting it turns the answer to
	// false.
	mesh.set("skip_presave", true);
	EXPECT_FALSE(mesh.call("needs_presave", List<Variant>()).get_bool());
	EXPECT_TRUE(mesh.get("skip_presave").get_bool());
	EXPECT_EQ(mesh.call("other", List<Variant>()).get_type(), Variant::NIL);
}

TEST_F(MeshGL14Test, TheBoxHoldsEverySurfaceAndSkipsEmptyEntries) {
	Mesh_GL14 mesh;
	EXPECT_EQ(mesh.get_AABB(), Rect3());
	mesh.set_surface_count(1); // a null entry first
	// Appended after the null entry, so this box is at index 1.
	mesh.add_surface(box_at(0));
	mesh.set_surface_count(3); // and one after
	mesh.set_surface(2, box_at(2));
	// The boxes cover x from 0 to 1 and from 2 to 3; the result spans both and the gap between
	// them.
	EXPECT_EQ(mesh.get_AABB(), Rect3(Vector3(0, 0, 0), Vector3(3, 1, 1)));
}

TEST_F(MeshGL14Test, FacesComeFromTriangleSurfacesOnly) {
	Mesh_GL14 mesh;
	std::vector<double> seven;
	// Counts upwards, so vertex n is (3n, 3n + 1, 3n + 2) and a corner checked below shows which
	// vertex it came from.
	for (int i = 0; i < 21; i++)
		seven.push_back(i);
	mesh.add_surface(surface_of(Surface::PRIMITIVE_TRIANGLES, seven));
	mesh.set_surface_count(2); // a null entry
	// The strip has the same vertices but adds no face and no printed line.
	mesh.add_surface(surface_of(Surface::PRIMITIVE_TRIANGLE_STRIP, seven));

	testing::internal::CaptureStdout();
	DVector<Face3> faces = mesh.get_faces();
	// Flushed while the capture is still on, so that buffered text lands in the captured part.
	fflush(stdout);
	std::string printed = testing::internal::GetCapturedStdout();

	ASSERT_EQ(faces.size(), 2) << "the seventh vertex makes no face";
	EXPECT_EQ(faces[0].vertex[0], Vector3(0, 1, 2));
	// The second face takes vertices 3, 4 and 5, and vertex 5 is (15, 16, 17).
	EXPECT_EQ(faces[1].vertex[2], Vector3(15, 16, 17));
	EXPECT_EQ(printed, "index array len 0, vertex array len 7\nvertices size 21\nsurface 0 - 7 vertices - 2 faces\n");
}

TEST_F(MeshGL14Test, IndexedFacesFollowTheIndices) {
	Mesh_GL14 mesh;
	IRef<Surface_GL14> quad = surface_of(Surface::PRIMITIVE_TRIANGLES, { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 }, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_INDEX, 6);
	// Two triangles share the diagonal from vertex 0 to vertex 2. With indices the face count
	// comes from their number, 6 / 3 = 2, and not from the four vertices.
	quad->set_array(Surface::ARRAY_INDEX, int_array({ 0, 1, 2, 2, 3, 0 }));
	mesh.add_surface(quad);

	testing::internal::CaptureStdout();
	DVector<Face3> faces = mesh.get_faces();
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "index array len 6, vertex array len 4\nvertices size 12\nsurface 0 - 6 vertices - 2 faces\n");
	ASSERT_EQ(faces.size(), 2);
	// The second face reads indices 2, 3, 0, so its middle corner is vertex 3.
	EXPECT_EQ(faces[1].vertex[1], Vector3(0, 1, 0));
	EXPECT_EQ(faces[1].vertex[2], Vector3(0, 0, 0));
}

TEST_F(MeshGL14Test, IndicesPastTheVerticesGiveCornersAtTheOrigin) {
	Mesh_GL14 mesh;
	IRef<Surface_GL14> surface = surface_of(Surface::PRIMITIVE_TRIANGLES, { 1, 1, 1, 2, 2, 2, 3, 3, 3 }, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_INDEX, 65537);
	std::vector<int> indices(65537, 0);
	indices[0] = 0x7FFFFFFF; // 3 x it is past the int range
	// Its coordinates would start at real 15, but the three vertices have just nine.
	indices[1] = 5;
	surface->set_array(Surface::ARRAY_INDEX, int_array(indices));
	mesh.add_surface(surface);

	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	DVector<Face3> faces = mesh.get_faces();
	testing::internal::GetCapturedStdout();
	// 65537 / 3 is 21845 with two indices left over, which make no face.
	ASSERT_EQ(faces.size(), 65537 / 3);
	EXPECT_EQ(faces[0].vertex[0], Vector3());
	EXPECT_EQ(faces[0].vertex[1], Vector3());
	EXPECT_EQ(faces[0].vertex[2], Vector3(1, 1, 1));
	// Two bad indices with three coordinates each; the remaining indices are 0 and read vertex 0
	// without a report.
	EXPECT_EQ(recorder.count(), 6u) << "each coordinate read past the array reports";
}

// Made and stored under the shared name "Mesh", and starting with no surfaces.
TEST_F(MeshGL14Test, AMeshIsStoredAsAMesh) {
	IRef<Mesh_GL14> mesh = Mesh_GL14::instance_func("Mesh", Table<String, Variant>());
	ASSERT_FALSE(mesh.is_null());
	EXPECT_EQ(mesh->get_surface_count(), 0);
	EXPECT_EQ(utf8_of(mesh->persist_as()), "Mesh");
	EXPECT_TRUE(mesh->is_type("Mesh"));
}

} // namespace
