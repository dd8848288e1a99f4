// A stored collision volume coming back: the creator of its type gets the
// creation parameters of the stored object, then the stored properties go
// through set, exactly as the object database loads it; then the physics
// asks the volume its questions.
//
// Input: one byte choosing the type (sphere, plane, ellipsoid, pill,
// convex polyhedron), a 32-bit little-endian length, that many bytes of
// creation-parameter pairs (path, value)* "" in the byte form of the
// streams, then the property data: a type name and (path, value)* "".
//
// Promises: no crash, no leak; a refused volume leaves no object behind;
// no support feature is larger than the room it was given; every query of
// a made volume answers, whatever its arrays hold.
#include "collision/convex_polygon_volume.h"
#include "collision/ellipsoid_volume.h"
#include "collision/pill_volume.h"
#include "collision/plane_volume.h"
#include "collision/sphere_volume.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stored_object_input.h"
#include "types/iapi/iapi_persist.h"

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	// The handles' slot owner; never destroyed, like the pools.
	pool_new(IAPI_Persist(nullptr));
	return 0;
}

static const IAPI_InstanceFunc creators[] = {
	SphereVolume::instance_func,
	PlaneVolume::instance_func,
	EllipsoidVolume::instance_func,
	PillVolume::instance_func,
	ConvexPolygonVolume::instance_func,
};

static void ask(Volume *p_volume) {
	Matrix4 turned;
	turned.load_rotate(Vector3(0.6f, 0.8f, 0), 0.7f);
	turned.set_translation(Vector3(1, -2, 3));
	const Matrix4 placements[] = { Matrix4(), turned };
	const Vector3 axes[] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.6f, 0, 0.8f), Vector3(0, 0, 0) };
	const int rooms[] = { 1, 2, 3, Volume::MAX_SUPPORTS };

	for (const Matrix4 &placement : placements) {
		for (const Vector3 &axis : axes) {
			for (int room : rooms) {
				Vector3 points[Volume::MAX_SUPPORTS];
				int count = 0;
				p_volume->get_support(axis, placement, points, &count, room);
				FUZZ_CHECK(count >= 0 && count <= room);
			}
			real_t min = 0, max = 0;
			p_volume->project_range(axis, placement, min, max);
		}
		Vector3 point, normal;
		p_volume->intersect_segment(placement, Vector3(-5, 0.1f, 0.2f), Vector3(5, -0.1f, 0.3f), point, normal);
		p_volume->compute_AABB(placement);
		p_volume->get_center(placement);
	}
	p_volume->get_local_inertia(2);

	ConvexPolygonVolume *convex = dynamic_cast<ConvexPolygonVolume *>(p_volume);
	if (!convex)
		return;
	for (int i = 0; i < convex->get_face_count(); i++)
		convex->get_face_plane(i);
	for (int i = 0; i < convex->get_edge_count(); i++)
		convex->get_edge_normal(i);
	// The property walk builds a text per element: only for small volumes,
	// so an input of a few bytes cannot buy a long run.
	if (convex->get_face_count() + convex->get_edge_count() + convex->get_vertex_count() > 1024)
		return;
	List<IAPI::PropertyInfo> list;
	convex->get_property_list(&list);
	for (const List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next())
		convex->get(I->get().path);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	StoredObjectInput input;
	if (!input.read(p_data, p_size))
		return 0;
	IAPI_InstanceFunc creator = creators[input.kind % (sizeof(creators) / sizeof(creators[0]))];

	{
		IAPIRef made = creator("Volume", input.params);
		IRef<Volume> volume = made;
		FUZZ_CHECK(made.is_null() == volume.is_null());
		if (!volume.is_null()) {
			input.read_properties(volume.ptr());
			ask(volume.ptr());
		}
	}
	return 0;
}
