// A stored triangle mesh coming back: its creator gets the creation
// parameters of the stored object (it ignores them), then the stored
// properties go through set ("triangles", any number of times, of any
// type), exactly as the object database loads it; then the physics asks the
// mesh its questions.
//
// Input: as the other stored-volume target: one byte (unused), a 32-bit
// little-endian length, that many bytes of creation-parameter pairs, then
// the property data (a type name and (path, value)* "").
//
// Promises: no crash, no leak; the tree is whole (one leaf per triangle,
// 2n - 1 nodes, the root last) and reads back 9 reals a triangle; a query
// started from inside a running box query is refused and the running one
// goes on; no support feature is larger than the room it was given; the
// concave separator takes the mesh against each kind of volume in its
// middle, either way round.
#include "collision/concave_separator.h"
#include "collision/convex_polygon_volume.h"
#include "collision/ellipsoid_volume.h"
#include "collision/pill_volume.h"
#include "collision/sphere_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stored_object_input.h"
#include "types/iapi/iapi_persist.h"

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	// The handles' slot owner; never destroyed, like the pools.
	pool_new(IAPI_Persist(nullptr));
	return 0;
}

namespace {

// Counts the faces the box query hands out, and asks the mesh again from
// inside the first one.
struct FaceCounter : public SignalTarget {
	TriangleMeshVolume *mesh = nullptr;
	int faces = 0;
	int nested_faces = 0;
	bool nested_hit = false;

	void count(const Face3 &p_face, const Vector3 &p_normal) {
		if (faces++ > 0)
			return;
		FaceCounter inner;
		mesh->intersect_AABB_with_faces(Matrix4(), Rect3(Vector3(-1e6f, -1e6f, -1e6f), Vector3(2e6f, 2e6f, 2e6f)),
				Method2<const Face3 &, const Vector3 &>(&inner, &FaceCounter::count));
		nested_faces += inner.faces;
		Vector3 point, normal;
		nested_hit = mesh->intersect_segment(Matrix4(), Vector3(-5, 0.1f, 0.2f), Vector3(5, -0.1f, 0.3f), point, normal);
		mesh->set("triangles", Variant());
	}
};

void check_tree(TriangleMeshVolume &p_mesh) {
	int triangles = p_mesh.get_triangle_count();
	int nodes = p_mesh.get_node_count();
	if (!p_mesh.is_configured() || triangles == 0) {
		FUZZ_CHECK(nodes == 0 && p_mesh.get_root_index() == -1);
		return;
	}
	FUZZ_CHECK(nodes == triangles * 2 - 1);
	FUZZ_CHECK(p_mesh.get_root_index() == nodes - 1);
	FUZZ_CHECK(p_mesh.get_vertex_count() >= 1 && p_mesh.get_vertex_count() <= triangles * 3);
	FUZZ_CHECK(p_mesh.get("triangles").size() == triangles * 9);
}

void ask(TriangleMeshVolume &p_mesh) {
	Matrix4 turned;
	turned.load_rotate(Vector3(0.6f, 0.8f, 0), 0.7f);
	turned.set_translation(Vector3(1, -2, 3));
	const Matrix4 placements[] = { Matrix4(), turned };
	const Vector3 axes[] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.6f, 0, 0.8f), Vector3(0, 0, 0) };
	const int rooms[] = { 0, 1, Volume::MAX_SUPPORTS };

	for (const Matrix4 &placement : placements) {
		for (const Vector3 &axis : axes) {
			for (int room : rooms) {
				Vector3 points[Volume::MAX_SUPPORTS];
				int count = 0;
				p_mesh.get_support(axis, placement, points, &count, room);
				FUZZ_CHECK(count >= 0 && count <= (room < 1 ? 0 : 1));
			}
			real_t min = 0, max = 0;
			p_mesh.project_range(axis, placement, min, max);
		}
		Vector3 point, normal;
		p_mesh.intersect_segment(placement, Vector3(-5, 0.1f, 0.2f), Vector3(5, -0.1f, 0.3f), point, normal);
		p_mesh.intersect_segment(placement, Vector3(0.1f, 5, 0.2f), Vector3(0.2f, -5, 0.1f), point, normal);
		Rect3 box = p_mesh.compute_AABB(placement);
		p_mesh.get_center(placement);

		FaceCounter counter;
		counter.mesh = &p_mesh;
		int triangles = p_mesh.get_triangle_count();
		p_mesh.intersect_AABB_with_faces(placement, box, Method2<const Face3 &, const Vector3 &>(&counter, &FaceCounter::count));
		// Nothing nested got through, and the outer walk kept its mesh.
		FUZZ_CHECK(counter.nested_faces == 0 && !counter.nested_hit);
		FUZZ_CHECK(p_mesh.get_triangle_count() == triangles);
	}
	p_mesh.get_local_inertia(2);
}

struct CountingHandler : public VolumeContactHandler {
	int contacts = 0;
	void add_contact(const Vector3 *p_pair, int p_count) override { contacts += p_count; }
};

void separate(TriangleMeshVolume &p_mesh) {
	Rect3 box = p_mesh.compute_AABB(Matrix4());
	Vector3 middle = box.pos + box.size * 0.5f;
	Matrix4 turned;
	turned.load_rotate(Vector3(0, 0.6f, 0.8f), 0.4f);
	turned.set_translation(middle);
	Matrix4 moved;
	moved.set_translation(middle + Vector3(0.1f, 0.2f, -0.1f));

	SphereVolume sphere(0.7f);
	ConvexPolygonVolume cube(Vector3(0.5f, 0.6f, 0.7f));
	PillVolume pill(1, 0.4f);
	EllipsoidVolume ellipsoid(Vector3(0.5f, 0.8f, 0.6f));
	Volume *const others[] = { &sphere, &cube, &pill, &ellipsoid };
	ConcaveSeparator separator;
	CountingHandler handler;
	for (Volume *other : others) {
		for (const Matrix4 &placement : { turned, moved }) {
			separator.separate(p_mesh, Matrix4(), *other, placement, &handler);
			separator.separate(*other, placement, p_mesh, Matrix4(), &handler);
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	StoredObjectInput input;
	if (!input.read(p_data, p_size))
		return 0;

	{
		IAPIRef made = TriangleMeshVolume::instance_func("TriangleMeshVolume", input.params);
		IRef<TriangleMeshVolume> mesh = made;
		FUZZ_CHECK(!mesh.is_null());
		input.read_properties(mesh.ptr());
		check_tree(*mesh.ptr());
		ask(*mesh.ptr());
		separate(*mesh.ptr());
	}
	return 0;
}
