// The COLLADA importer: Collada::import_scene and Collada::import_animation
// of the input written as a file in the "models" folder of a resource folder
// of the process's own, with a renderer whose resources live in memory (no
// GL context here). The resource folder's "textures" folder receives the
// images the document names; beside it lie "images/wall.png", and in
// "models" a link "link.png" to a file outside the resources.
//
// Promises: no crash, no leak, nothing left in the pools once the results
// are released; a scene comes back whole or not at all, every node below the
// root owned by it, every mesh's surfaces with the arrays their format
// promises; an animation's length is no less than 0; no import writes a file
// anywhere but into the texture folder, and none copies a file from outside
// the resources into it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/mesh_gl14.h"
#include "drivers/opengl/skeleton_gl.h"
#include "drivers/opengl/surface_gl14.h"
#include "drivers/opengl/texture_gl.h"
#include "render/renderer.h"
#include "scene/nodes/mesh_node.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/FCollada/collada.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_persist.h"

namespace fs = std::filesystem;

namespace {

// A texture that is never given GL storage: loading only remembers the path.
class MemoryTexture : public Texture_GL {
public:
	using Texture_GL::load;
	Error load(const String &p_path, int p_flags) override {
		file = p_path;
		flags = p_flags;
		return OK;
	}
};

template <class Interface, class Driver>
IRef<Interface> make() {
	IRef<Driver> made;
	made.create();
	return IRef<Interface>(made);
}

// The resources an import asks for, in memory; it draws nothing.
class MemoryRenderer : public Renderer {
public:
	IRef<Texture> create_texture() override { return make<Texture, MemoryTexture>(); }
	IRef<Material> create_material() override { return make<Material, Material_GL>(); }
	IRef<Shader> create_shader() override { return IRef<Shader>(); }
	IRef<Light> create_light() override { return IRef<Light>(); }
	IRef<Skeleton> create_skeleton() override { return make<Skeleton, Skeleton_GL>(); }
	IRef<Surface> create_surface() override { return make<Surface, Surface_GL14>(); }
	IRef<Mesh> create_mesh() override { return make<Mesh, Mesh_GL14>(); }

	void render_set_fog(int, float, float, float, float, const Color &, int) override {}
	void render_clear(int, const Color &, float) override {}
	void render_scene_begin() override {}
	void render_set_matrix(int, const Matrix4 &) override {}
	Matrix4 render_get_matrix(int) override { return Matrix4(); }
	void render_mesh(IRef<Mesh>, IRef<Skeleton>, IRef<Material>) override {}
	void render_set_lights(const IRef<Light> *, int) override {}
	void render_primitive_set_material(IRef<Material>) override {}
	void render_primitive_change_texture(IRef<Texture>) override {}
	void render_primitive(int, const Vector3 *, const Vector3 *, const Vector3 *, const Color *, const float *) override {}
	void render_scene_end() override {}
	void render_to_texture(IRef<Texture>) override {}
	void frame_begin() override {}
	void frame_end() override {}
	bool can_render() override { return false; }
	bool is_idle() override { return true; }
	void render_lock() override {}
	void render_unlock() override {}
	void get_viewport_size(int &r_width, int &r_height) override { r_width = r_height = 0; }
	String get_name() override { return "memory"; }
	SpatialIndexer *get_spatial_indexer() override { return nullptr; }
};

const char *const OUTSIDE_BYTES = "outside the resources";

// Whether some file of the texture folder holds what lies outside.
bool outside_bytes_copied() {
	for (const fs::directory_entry &entry : fs::recursive_directory_iterator(scratch_dir() / "res/textures")) {
		if (!entry.is_regular_file() || entry.is_symlink())
			continue;
		std::ifstream in(entry.path(), std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		if (bytes == OUTSIDE_BYTES)
			return true;
	}
	return false;
}

// Every file below the scratch folder but those of the texture folder.
std::set<std::string> files_outside_textures() {
	std::set<std::string> files;
	std::string textures = (scratch_dir() / "res/textures") + "/";
	for (const fs::directory_entry &entry : fs::recursive_directory_iterator(scratch_dir().get_path())) {
		std::string path = entry.path().string();
		if (path.compare(0, textures.size(), textures) != 0 && !entry.is_directory())
			files.insert(path);
	}
	return files;
}

void check_surface(const IRef<Surface> &p_surface) {
	FUZZ_CHECK(!p_surface.is_null());
	int format = p_surface->get_format();
	int vertices = p_surface->get_array_len();
	FUZZ_CHECK(p_surface->get_array(Surface::ARRAY_VERTEX).size() == vertices * 3);
	if (format & Surface::FORMAT_ARRAY_WEIGHTS)
		FUZZ_CHECK(p_surface->get_array(Surface::ARRAY_WEIGHTS).size() == vertices * Surface::MAX_WEIGHT_BYTES);
	if (format & Surface::FORMAT_ARRAY_INDEX) {
		DVector<int> indices = p_surface->get_array(Surface::ARRAY_INDEX).get_int_array();
		for (int i = 0; i < indices.size(); i++)
			FUZZ_CHECK(indices.get(i) >= 0 && indices.get(i) < vertices);
	}
}

void check_tree(const IRef<Node> &p_node, const IRef<SceneNode> &p_root) {
	for (int i = 0; i < p_node->get_child_count(); i++) {
		IRef<Node> child = p_node->get_child_by_index(i);
		FUZZ_CHECK(child->get_owner().ptr() == p_root.ptr());
		MeshNode *mesh_node = dynamic_cast<MeshNode *>(child.ptr());
		IRef<Mesh> mesh = mesh_node ? mesh_node->get_mesh() : IRef<Mesh>();
		for (int s = 0; !mesh.is_null() && s < mesh->get_surface_count(); s++)
			check_surface(mesh->get_surface(s));
		check_tree(child, p_root);
	}
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	// Never destroyed, like the pools: the registry, the settings (whose
	// "tex://" is the scratch folder's res/textures) and the renderer.
	pool_new(IAPI_Persist(nullptr));
	GlobalVars *vars = pool_new(GlobalVars);
	vars->set("path/resources", Variant(scratch_path("res")));
	pool_new(MemoryRenderer);
	fail_on_report("*CRITICAL*");
	fail_on_report("No more iapi slots left.");
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	clear_scratch_dir();
	fs::create_directories(scratch_dir() / "res/textures");
	fs::create_directories(scratch_dir() / "res/images");
	fs::create_directories(scratch_dir() / "res/models");
	std::ofstream(scratch_dir() / "outside.png") << OUTSIDE_BYTES;
	std::ofstream(scratch_dir() / "res/images/wall.png") << "wall";
	fs::create_symlink(scratch_dir() / "outside.png", scratch_dir() / "res/models/link.png");
	String path = write_scratch_file("res/models/input.dae", p_data, p_size);
	std::set<std::string> before = files_outside_textures();
	{
		PoolBalance balance;
		IRef<SceneNode> root = Collada::import_scene(path);
		if (!root.is_null())
			check_tree(root, root);
	}
	{
		PoolBalance balance;
		IRef<Animation> animation = Collada::import_animation(path);
		if (!animation.is_null())
			FUZZ_CHECK(animation->get_length() >= 0);
	}
	FUZZ_CHECK(files_outside_textures() == before);
	FUZZ_CHECK(!outside_bytes_copied());
	return 0;
}
