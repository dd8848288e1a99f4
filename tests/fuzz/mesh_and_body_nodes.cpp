// A stored collision node, rigid-body node or mesh node coming back: the
// creator of its type, then the stored properties through set, exactly as
// the object database loads a node; the volumes and meshes inside the
// values come back through their own registered creators. Then the node
// runs: it enters a scene whose loop steps the physics world once, a mesh
// node answers its five editing calls there, and it leaves the scene.
// No renderer: meshes and surfaces are kept in memory, and a merge has
// everything read and checked before it finds no renderer to commit to.
//
// Input: a StoredObjectInput (stored_object_input.h); the first byte
// modulo 3 chooses "CollisionNode", "RigidBodyNode" or "MeshNode".
//
// Promises checked beyond "no crash":
// - once the node has left the scene, the world holds no body;
// - the editing calls leave every array of every surface the length its
//   format says;
// - nothing is left in the pools.
//
// Sizes are held small here (arrays of at most 4096 entries, 64 mesh
// entries, collision nodes built from at most 64 faces), so an input of a
// few bytes cannot buy a run of minutes: the nodes take larger ones.
#include <string>

#include "collision/convex_polygon_volume.h"
#include "collision/plane_volume.h"
#include "collision/sphere_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/skeleton_gl.h"
#include "physics/broad_phase_basic.h"
#include "physics/physics.h"
#include "scene/nodes/collision_node.h"
#include "scene/nodes/mesh_node.h"
#include "scene/nodes/rigid_body_node.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stored_object_input.h"
#include "tests/fuzz/stored_objects.h"
#include "types/iapi/iapi_persist.h"

namespace {

const int MAX_ENTRIES = 4096;
const int MAX_SURFACES = 64;
const int MAX_COLLISION_FACES = 64;

IAPIRef small_surface(const String &p_type, const Table<String, Variant> &p_params) {
	const Variant *len = p_params.getptr("format/array_len");
	const Variant *index_len = p_params.getptr("format/index_array_len");
	if ((len && len->get_int() > MAX_ENTRIES) || (index_len && index_len->get_int() > MAX_ENTRIES))
		return IAPIRef();
	return Surface_GL14::instance_func(p_type, p_params);
}

class SmallMesh : public Mesh_GL14 {
public:
	void set(String p_path, const Variant &p_value) override {
		if (p_path == "surface_count" && p_value.get_int() > MAX_SURFACES)
			return;
		Mesh_GL14::set(p_path, p_value);
	}
};

template <class T>
IAPIRef make(const String &p_type, const Table<String, Variant> &p_params) {
	IRef<T> made;
	made.create();
	return made;
}

const char *const node_types[3] = { "CollisionNode", "RigidBodyNode", "MeshNode" };

IAPIRef load(const StoredObjectInput &p_input) {
	IAPIRef obj = IAPI_Persist::get_singleton()->instance_type(node_types[p_input.kind % 3], p_input.params);
	if (!obj.is_null())
		p_input.read_properties(obj.ptr());
	return obj;
}

void check_surfaces(const IRef<Mesh> &p_mesh) {
	for (int i = 0; i < p_mesh->get_surface_count(); i++) {
		IRef<Surface> surface = p_mesh->get_surface(i);
		if (surface.is_null())
			continue;
		for (int type = 0; type < Surface::ARRAY_TYPE_COUNT; type++) {
			// Weights and custom arrays have lengths of their own.
			bool custom = type >= Surface::ARRAY_CUSTOM_0 && type <= Surface::ARRAY_CUSTOM_7;
			if (!(Uint32(surface->get_format()) & (Uint32(1) << type)) || type == Surface::ARRAY_WEIGHTS || custom)
				continue;
			Variant array = surface->get_array(type);
			if (array.get_type() == Variant::NIL)
				continue;
			int per_vertex = type == Surface::ARRAY_COLOR ? 1 : (type >= Surface::ARRAY_TEX_UV_0 && type <= Surface::ARRAY_TEX_UV_7) ? 2 : 3;
			int want = type == Surface::ARRAY_INDEX ? surface->get_index_array_len() : surface->get_array_len() * per_vertex;
			FUZZ_CHECK(array.size() == want);
		}
	}
}

void edit(const IRef<MeshNode> &p_node) {
	List<Variant> none;
	p_node->get_visible_geometry();
	p_node->call("flip_faces", none);
	p_node->call("apply_global_matrix", none);
	p_node->call("merge_surfaces", none);
	IRef<Mesh> mesh = p_node->get_mesh();
	if (mesh.is_null())
		return;
	check_surfaces(mesh);
	if (mesh->get_faces().size() <= MAX_COLLISION_FACES) {
		p_node->call("make_collision_nodes", none);
		p_node->call("force_make_trimesh_node", none);
	}
}

SceneMainLoop *loop = nullptr;

// The node in the scene for a step, edited when it is a mesh node, and out.
void run(const IRef<Node> &p_node) {
	IRef<Node> root = pool_new(Node);
	root->set_inside_scene(true);
	root->add_child(p_node);
	loop->iteration(1.0f / 29);
	IRef<MeshNode> mesh_node = p_node->is_type("MeshNode") ? IRef<MeshNode>(p_node) : IRef<MeshNode>();
	if (!mesh_node.is_null()) {
		edit(mesh_node);
		loop->iteration(1.0f / 29);
	}
	root->set_inside_scene(false);
	FUZZ_CHECK(loop->get_physics()->get_body_list().size() == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	BroadPhaseBasic::register_driver();
	// Never destroyed, like the pools.
	IAPI_Persist *persist = pool_new(IAPI_Persist(nullptr));
	register_stored_types(persist);
	persist->register_type("CollisionNode", make<CollisionNode>);
	persist->register_type("RigidBodyNode", make<RigidBodyNode>);
	persist->register_type("MeshNode", make<MeshNode>);
	persist->register_type("PlaneVolume", PlaneVolume::instance_func, true);
	persist->register_type("SphereVolume", SphereVolume::instance_func, true);
	persist->register_type("ConvexPolygonVolume", ConvexPolygonVolume::instance_func, true);
	persist->register_type("TriangleMeshVolume", TriangleMeshVolume::instance_func, true);
	persist->register_type("Mesh", make<SmallMesh>, true);
	persist->register_type("Surface", small_surface, true);
	persist->register_type("Material", Material_GL::instance_func, true);
	persist->register_type("Skeleton", Skeleton_GL::instance_func, true);
	loop = pool_new(SceneMainLoop);
	loop->set_process_flags(SceneMainLoop::MODE_FLAG_GAME);
	// The loop's steps, the broad phase's moves, a node's matrices and the
	// first load make what they keep for the process once: make it here,
	// with a stored body loaded into the world, before any input is counted.
	IRef<RigidBodyNode> warm_up = pool_new(RigidBodyNode);
	warm_up->set_volume(volume_make_ref(pool_new(SphereVolume(1))));
	std::string stored = stored_input(1, warm_up);
	StoredObjectInput input;
	input.read(reinterpret_cast<const uint8_t *>(stored.data()), stored.size());
	run(load(input));
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	StoredObjectInput input;
	if (!input.read(p_data, p_size))
		return 0;
	IRef<Node> node = load(input);
	if (!node.is_null())
		run(node);
	return 0;
}
