// A stored particle system or spline node coming back: the creator of its
// type, then the stored properties through set, exactly as the object
// database loads a node; then the particle system steps and draws through
// a current camera, and the spline draws its control polygon.
//
// Input: a StoredObjectInput (stored_object_input.h); an even first byte
// chooses "ParticleSystemNode", an odd one "SplineNode".
//
// Promises checked beyond "no crash":
// - no particle is drawn beyond the pool, and a step never leaves more live
//   particles than the pool holds;
// - whatever loaded is stored and loaded again unchanged (the stored
//   properties: the spline's display is an editing setting, not stored);
// - nothing is left in the pools.
//
// The pool is held at 4096 particles and the descriptors at 64 here, so an
// input of a few bytes cannot buy a run of gigabytes: the node takes larger
// ones, up to what the pools hold.
#include <string>
#include <vector>

#include "drivers/opengl/material_gl.h"
#include "fileio/iapi_data.h"
#include "render/default_indexer.h"
#include "render/renderer.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/particle_system_node.h"
#include "scene/nodes/spline_node.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stored_object_input.h"
#include "types/iapi/iapi_persist.h"

namespace {

const int MAX_PARTICLES = 4096;
const int MAX_DESCRIPTORS = 64;

// A renderer that draws nothing and counts the quads and segments it is
// given. Each input has an indexer of its own: an octree never shrinks the
// root it grew for a large box, which the pool balance would count.
class CountingRenderer : public Renderer {
	Matrix4 matrices[3];

public:
	DefaultIndexer *indexer = nullptr;
	int quads = 0;
	int segments = 0;

	IRef<Texture> create_texture() override { return IRef<Texture>(); }
	IRef<Material> create_material() override { return IRef<Material>(pool_new(Material_GL)); }
	IRef<Shader> create_shader() override { return IRef<Shader>(); }
	IRef<Light> create_light() override { return IRef<Light>(); }
	IRef<Skeleton> create_skeleton() override { return IRef<Skeleton>(); }
	IRef<Surface> create_surface() override { return IRef<Surface>(); }
	IRef<Mesh> create_mesh() override { return IRef<Mesh>(); }
	void render_set_fog(int, float, float, float, float, const Color &, int) override {}
	void render_clear(int, const Color &, float) override {}
	void render_scene_begin() override {}
	void render_set_matrix(int p_mode, const Matrix4 &p_matrix) override { matrices[p_mode] = p_matrix; }
	Matrix4 render_get_matrix(int p_mode) override { return matrices[p_mode]; }
	void render_mesh(IRef<Mesh>, IRef<Skeleton>, IRef<Material>) override {}
	void render_set_lights(const IRef<Light> *, int) override {}
	void render_primitive_set_material(IRef<Material>) override {}
	void render_primitive_change_texture(IRef<Texture>) override {}
	void render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *, const Vector3 *, const Color *p_colors, const float *) override {
		FUZZ_CHECK(p_points == 2 || p_points == 4);
		// Every vertex and colour handed over is read, as a driver would.
		for (int i = 0; i < p_points; i++) {
			volatile float x = p_vertices[i].x;
			volatile Uint8 a = p_colors[i].a;
			(void)x;
			(void)a;
		}
		(p_points == 4 ? quads : segments)++;
	}
	void render_scene_end() override {}
	void render_to_texture(IRef<Texture>) override {}
	void frame_begin() override {}
	void frame_end() override {}
	bool can_render() override { return true; }
	bool is_idle() override { return true; }
	void render_lock() override {}
	void render_unlock() override {}
	void get_viewport_size(int &r_width, int &r_height) override { r_width = r_height = 0; }
	String get_name() override { return "Counting"; }
	SpatialIndexer *get_spatial_indexer() override { return indexer; }
};

CountingRenderer *renderer = nullptr;
SceneMainLoop *loop = nullptr;
IRef<CameraNode> *camera = nullptr; // the loop's current camera, held for the run

// The renderer's indexer for the life of one input. Made after the pool
// balance and before any node, so it goes after the nodes and before the
// balance is checked.
struct InputIndexer {
	InputIndexer() { renderer->indexer = pool_new(DefaultIndexer); }
	~InputIndexer() {
		pool_delete(renderer->indexer);
		renderer->indexer = nullptr;
	}
};

// A particle system that takes at most MAX_PARTICLES and MAX_DESCRIPTORS.
class SmallParticleSystem : public ParticleSystemNode {
public:
	void set(String p_path, const Variant &p_value) override {
		if (p_path == "max_particles" && p_value.get_number_checked() > MAX_PARTICLES)
			return;
		if (p_path == "descriptors_number" && p_value.get_number_checked() > MAX_DESCRIPTORS)
			return;
		ParticleSystemNode::set(p_path, p_value);
	}
};

IAPIRef load(const uint8_t *p_data, size_t p_size) {
	return restore_stored(p_data, p_size, "ParticleSystemNode", "SplineNode");
}

// "path=<byte form>" of every stored property, in list order.
std::vector<std::string> stored_state(IAPIRef p_obj) {
	List<IAPI::PropertyInfo> list;
	p_obj->get_property_list(&list);
	std::vector<std::string> state;
	for (const List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next()) {
		if (!(I->get().usage_flags & IAPI::PropertyInfo::USAGE_SERIALIZE))
			continue;
		SerializerArray writer;
		writer.add_variant(p_obj->get(I->get().path));
		state.push_back(std::string(I->get().path.utf8().get_data()) + "=" + bytes_of(writer));
	}
	return state;
}

void run_particles(ParticleSystemNode *p_node) {
	for (float delta : { 1.0f / 30, 1.0f / 30, 0.5f, 0.0f, 1.0f / 30 }) {
		p_node->_process_callback(delta);
		renderer->quads = 0;
		p_node->draw(SpatialRenderData());
		FUZZ_CHECK(renderer->quads <= p_node->get_max_particles());
	}
	p_node->set_visible(false);
	p_node->_process_callback(1.0f / 30);
	p_node->set_visible(true);
	p_node->set_descriptors_number(p_node->get_descriptors_number() / 2);
	p_node->_process_callback(1.0f / 30);
	p_node->set_max_particles(p_node->get_max_particles() / 2);
	renderer->quads = 0;
	p_node->draw(SpatialRenderData());
	FUZZ_CHECK(renderer->quads <= p_node->get_max_particles());
}

void run_spline(SplineNode *p_node) {
	p_node->get_spline().get_length();
	if (p_node->get_spline().get_point_count() > 0)
		p_node->get_spline().interpolate(0.5f);
	p_node->set("display", true);
	renderer->segments = 0;
	renderer->indexer->render_scene_signal.call();
	int count = p_node->get_spline().get_point_count();
	FUZZ_CHECK(renderer->segments == (count > 1 ? count - 1 : 0));
	p_node->set("display", false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	// Never destroyed, like the pools.
	IAPI_Persist *persist = pool_new(IAPI_Persist(nullptr));
	persist->register_type("IAPIData", IAPIData::instance_func);
	persist->register_type("ParticleSystemNode", create_stored<SmallParticleSystem>);
	persist->register_type("SplineNode", create_stored<SplineNode>);
	persist->register_type("Material", Material_GL::instance_func);
	renderer = new CountingRenderer;
	renderer->get_indicator_material();
	InputIndexer warm_up;
	// Textures are not restored here: their storage needs a window. A
	// stored texture is an object of an unknown type, refused by the read.
	// The particles face the loop's current camera. The loop has no
	// physics world (no broad phase here), which these nodes never need.
	loop = new SceneMainLoop;
	camera = new IRef<CameraNode>(pool_new(CameraNode));
	(*camera)->set_as_current();
	// Setting a node's matrices makes their metrics areas, once for the
	// process: make them here, before any input is counted.
	{
		IRef<ParticleSystemNode> node = pool_new(ParticleSystemNode);
		node->set_local_matrix(Matrix4());
		node->set_global_matrix(Matrix4());
		node->set_pose_matrix(Matrix4());
	}
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	InputIndexer indexer;
	IAPIRef obj = load(p_data, p_size);
	if (obj.is_null())
		return 0;
	std::vector<std::string> state = stored_state(obj);

	IRef<ParticleSystemNode> particles = obj;
	if (!particles.is_null())
		run_particles(particles.ptr());
	IRef<SplineNode> spline = obj;
	if (!spline.is_null())
		run_spline(spline.ptr());

	// Stored as loaded, before the runs changed it.
	IAPIRef before = load(p_data, p_size);
	FUZZ_CHECK(!before.is_null());
	std::string stored = stored_input(p_data[0], before);
	IAPIRef again = load(reinterpret_cast<const uint8_t *>(stored.data()), stored.size());
	FUZZ_CHECK(!again.is_null());
	FUZZ_CHECK(stored_state(again) == state);
	return 0;
}
