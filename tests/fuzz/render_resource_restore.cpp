// A stored rendering resource coming back: the creator of its type gets the
// creation parameters of the stored object, then the stored properties go
// through set, exactly as the object database loads it; then the renderer's
// questions are asked. Materials, lights, skeletons, meshes and surfaces
// (kept in memory: no GL context here); the objects embedded in the values
// (a mesh's surfaces, a surface's material) come back through the same
// registered creators.
//
// Input: a StoredObjectInput (stored_object_input.h), its first byte choosing
// the type.
//
// Promises: no crash, no leak, nothing left in the pools; a surface that
// says its indices are in range has none past its vertices; every array a
// surface gives back has the length its format says.
//
// Sizes are held small here (arrays of at most 65536 entries, 1024 mesh
// entries), so an input of a few bytes cannot buy a run of gigabytes: the
// resources take larger ones, up to what the pools can hold.
#include "drivers/opengl/light_gl.h"
#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/skeleton_gl.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stored_object_input.h"
#include "types/iapi/iapi_persist.h"

namespace {

const int MAX_ENTRIES = 65536;

bool small_enough(const Table<String, Variant> &p_params) {
	const Variant *len = p_params.getptr("format/array_len");
	const Variant *index_len = p_params.getptr("format/index_array_len");
	return (!len || len->get_int() <= MAX_ENTRIES) && (!index_len || index_len->get_int() <= MAX_ENTRIES);
}

IAPIRef small_surface(const String &p_type, const Table<String, Variant> &p_params) {
	return small_enough(p_params) ? Surface_GL14::instance_func(p_type, p_params) : IAPIRef();
}

// A mesh that takes at most 1024 entries.
class SmallMesh : public Mesh_GL14 {
public:
	void set(String p_path, const Variant &p_value) override {
		if (p_path == "surface_count" && p_value.get_type() == Variant::INT && p_value.get_int() > 1024)
			return;
		Mesh_GL14::set(p_path, p_value);
	}
};

IAPIRef small_mesh(const String &p_type, const Table<String, Variant> &p_params) {
	IRef<SmallMesh> mesh;
	mesh.create();
	return mesh;
}

struct Kind {
	const char *type;
	IAPI_InstanceFunc creator;
};

const Kind kinds[] = {
	{ "Material", Material_GL::instance_func },
	{ "Light", Light_GL::instance_func },
	{ "Skeleton", Skeleton_GL::instance_func },
	{ "Mesh", small_mesh },
	{ "Surface", small_surface },
};

void ask_surface(Surface_GL14 *p_surface) {
	p_surface->has_alpha();
	p_surface->get_AABB();
	for (int type = -1; type <= Surface::ARRAY_TYPE_COUNT; type++) {
		Variant array = p_surface->get_array(type);
		if (array.get_type() == Variant::NIL)
			continue;
		int per_vertex = type == Surface::ARRAY_COLOR ? 1 : type == Surface::ARRAY_WEIGHTS ? 8 : (type >= Surface::ARRAY_TEX_UV_0 && type <= Surface::ARRAY_TEX_UV_7) ? 2 : 3;
		int want = type == Surface::ARRAY_INDEX ? p_surface->get_index_array_len() : p_surface->get_array_len() * per_vertex;
		FUZZ_CHECK(array.size() == want);
		if (type == Surface::ARRAY_INDEX && p_surface->indices_in_range) {
			for (int i = 0; i < array.size(); i++)
				FUZZ_CHECK(Uint32(array.array_get_int(i)) < Uint32(p_surface->get_array_len()));
		}
	}
}

void ask(IAPI *p_object) {
	List<IAPI::PropertyInfo> list;
	p_object->get_property_list(&list);
	for (const List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next()) {
		p_object->get(I->get().path);
		p_object->get_property_hint(I->get().path);
	}
	if (Material_GL *material = dynamic_cast<Material_GL *>(p_object)) {
		material->has_alpha();
	} else if (Skeleton_GL *skeleton = dynamic_cast<Skeleton_GL *>(p_object)) {
		for (int i = 0; i < skeleton->get_bone_count(); i++)
			skeleton->get_bone_matrix(i);
	} else if (Mesh_GL14 *mesh = dynamic_cast<Mesh_GL14 *>(p_object)) {
		mesh->get_AABB();
		mesh->get_faces();
		for (int i = 0; i < mesh->get_surface_count(); i++) {
			IRef<Surface_GL14> surface = mesh->surfaces.get(i);
			if (!surface.is_null())
				ask_surface(surface.ptr());
		}
	} else if (Surface_GL14 *surface = dynamic_cast<Surface_GL14 *>(p_object)) {
		ask_surface(surface);
	}
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	// The handles' slot owner and the registry the embedded objects are
	// made through; never destroyed, like the pools.
	IAPI_Persist *persist = pool_new(IAPI_Persist(nullptr));
	for (const Kind &kind : kinds)
		persist->register_type(kind.type, kind.creator, true);
	persist->register_type("Light_GL", Light_GL::instance_func, true);
	persist->register_type("Skeleton_GL", Skeleton_GL::instance_func, true);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	StoredObjectInput input;
	if (!input.read(p_data, p_size))
		return 0;
	const Kind &kind = kinds[input.kind % (sizeof(kinds) / sizeof(kinds[0]))];

	{
		IAPIRef made = kind.creator(kind.type, input.params);
		if (!made.is_null()) {
			input.read_properties(made.ptr());
			ask(made.ptr());
		}
	}
	return 0;
}
