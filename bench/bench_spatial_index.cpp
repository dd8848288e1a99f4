// The spatial indexer's frustum culling against a brute-force loop, on the
// same boxes and the same six planes in one run.
//
// Scene of N objects (N = 1,000, 10,000, 100,000): unit boxes at fixed-seed
// random positions in a cube of edge 10 x cbrt(N) centred on the origin (one
// box per 1,000 cubic units), seen by a camera at the centre looking down -z
// with a 60-degree, 4:3 projection from 0.1 to 100. A few hundred boxes are
// in view at every N.
//
//   BM_indexer_cull/N    Octree::cull_convex over the boxes, filed as the
//                        indexer files its objects, into an 8192 array
//   BM_indexer_render/N  DefaultIndexer::render() of the same boxes, every
//                        object with empty visible and draw callbacks, on a
//                        renderer whose slots do nothing
//   BM_brute_cull/N      every box tested with Rect3::intersects_convex_poly
//                        against the same planes, into an 8192 array
//
// Before measuring, each N checks that everything the indexer culls in, and
// everything its render draws, the brute force also finds. After the table
// the program prints the brute/indexer ratio at each N and how each time
// grows from N to 10 N. Expected shape: the brute force grows about tenfold
// per step; the indexer grows far less and is faster from 10,000 on.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/bench_pools.h"
#include "bench/ratio_reporter.h"
#include "bench/second_thread.h"
#include "render/default_indexer.h"

namespace {

const int SIZES[] = { 1000, 10000, 100000 };

// A renderer whose slots do nothing but keep the two matrices render() reads.
class NullRenderer : public Renderer {
	Matrix4 matrices[3];

public:
	IRef<Texture> create_texture() override { return IRef<Texture>(); }
	IRef<Material> create_material() override { return IRef<Material>(); }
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
	void render_primitive(int, const Vector3 *, const Vector3 *, const Vector3 *, const Color *, const float *) override {}
	void render_scene_end() override {}
	void render_to_texture(IRef<Texture>) override {}
	void frame_begin() override {}
	void frame_end() override {}
	bool can_render() override { return true; }
	bool is_idle() override { return true; }
	void render_lock() override {}
	void render_unlock() override {}
	void get_viewport_size(int &r_width, int &r_height) override { r_width = r_height = 0; }
	String get_name() override { return "Null"; }
	SpatialIndexer *get_spatial_indexer() override { return nullptr; }
};

// The receiver of one object's callbacks, as a scene node is: empty while
// measuring; the check connects `seen`, bound to the object's number.
class Callbacks : public SignalTarget {
public:
	std::vector<int> *drawn = nullptr;

	void nothing(const SpatialRenderData &) {}
	void seen(const SpatialRenderData &, int p_index) { drawn->push_back(p_index); }
};

struct Scene {
	std::vector<Rect3> boxes;
	ConvexGroup planes;
	Plane plane_array[6];
	Octree<DefaultObject> octree = Octree<DefaultObject>(1.0, 0.5);
	std::unordered_map<const DefaultObject *, int> octree_index;
	DefaultIndexer *indexer = nullptr;
	std::vector<SpatialObject *> objects;
	std::vector<Callbacks> receivers; // one per object, never moved once connected
	std::vector<int> drawn;

	explicit Scene(int p_count) {
		static NullRenderer *renderer = (pools(), new NullRenderer); // one for the whole run
		Matrix4 projection;
		projection.set_projection(60, 4.0f / 3.0f, 0.1f, 100);
		renderer->render_set_matrix(Renderer::MATRIX_PROJECTION, projection);
		renderer->render_set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
		// As render() builds them: the camera at the origin, so P x inverse(C) = P.
		planes.create_from_projection(projection * Matrix4().inverse());
		for (int i = 0; i < 6; i++)
			plane_array[i] = planes[i];

		float edge = 10 * std::cbrt(float(p_count));
		std::mt19937 random(20240611u + p_count);
		std::uniform_real_distribution<float> coordinate(-edge / 2, edge / 2 - 1);
		indexer = pool_new(DefaultIndexer);
		receivers.resize(p_count);
		for (int i = 0; i < p_count; i++) {
			Rect3 box(Vector3(coordinate(random), coordinate(random), coordinate(random)), Vector3(1, 1, 1));
			boxes.push_back(box);
			octree_index[octree.create(box)] = i;
			SpatialObject *object = indexer->create_spatial_object();
			object->set_AABB(box);
			objects.push_back(object);
		}
		check();
		for (int i = 0; i < p_count; i++) {
			objects[i]->set_visible_callback(Method1<const SpatialRenderData &>(&receivers[i], &Callbacks::nothing));
			objects[i]->set_draw_callback(Method1<const SpatialRenderData &>(&receivers[i], &Callbacks::nothing));
		}
	}

	int brute_cull(const Rect3 **r_results, int p_capacity) const {
		int count = 0;
		for (const Rect3 &box : boxes) {
			if (count < p_capacity && box.intersects_convex_poly(plane_array, 6))
				r_results[count++] = &box;
		}
		return count;
	}

	// Everything the indexer finds must be in view by the brute force.
	void check() {
		std::vector<const Rect3 *> brute(DefaultIndexer::BUFFER_SIZE);
		int brute_count = brute_cull(brute.data(), int(brute.size()));
		std::vector<bool> in_view(boxes.size(), false);
		for (int i = 0; i < brute_count; i++)
			in_view[brute[i] - boxes.data()] = true;

		std::vector<DefaultObject *> culled(DefaultIndexer::BUFFER_SIZE);
		int count = octree.cull_convex(planes, culled.data(), int(culled.size()));
		for (int i = 0; i < count; i++)
			verify(in_view[octree_index[culled[i]]], "culled in but out of view");

		for (size_t i = 0; i < objects.size(); i++) {
			receivers[i].drawn = &drawn;
			objects[i]->set_draw_callback(Method1<const SpatialRenderData &>(Method2<const SpatialRenderData &, int>(&receivers[i], &Callbacks::seen), int(i)));
		}
		indexer->render();
		for (int index : drawn)
			verify(in_view[index], "drawn but out of view");
		verify(int(drawn.size()) == count, "the render draws what the cull finds");
		fprintf(stderr, "N = %zu: %d in view by brute force, %d culled in by the indexer\n", boxes.size(), brute_count, count);
	}

	static void verify(bool p_holds, const char *p_what) {
		if (!p_holds) {
			fprintf(stderr, "check failed: %s\n", p_what);
			exit(1);
		}
	}
};

Scene &scene(int p_count) {
	static std::map<int, Scene *> made; // never freed: no exit reports in the output
	Scene *&s = made[p_count];
	if (!s)
		s = new Scene(p_count);
	return *s;
}

void BM_indexer_cull(benchmark::State &p_state) {
	Scene &s = scene(int(p_state.range(0)));
	std::vector<DefaultObject *> results(DefaultIndexer::BUFFER_SIZE);
	for (auto _ : p_state) {
		int count = s.octree.cull_convex(s.planes, results.data(), int(results.size()));
		benchmark::DoNotOptimize(count);
		benchmark::ClobberMemory();
	}
}

void BM_indexer_render(benchmark::State &p_state) {
	Scene &s = scene(int(p_state.range(0)));
	for (auto _ : p_state) {
		s.indexer->render();
		benchmark::ClobberMemory();
	}
}

void BM_brute_cull(benchmark::State &p_state) {
	Scene &s = scene(int(p_state.range(0)));
	std::vector<const Rect3 *> results(DefaultIndexer::BUFFER_SIZE);
	for (auto _ : p_state) {
		int count = s.brute_cull(results.data(), int(results.size()));
		benchmark::DoNotOptimize(count);
		benchmark::ClobberMemory();
	}
}

void sizes(benchmark::internal::Benchmark *p_benchmark) {
	for (int n : SIZES)
		p_benchmark->Arg(n);
	p_benchmark->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_indexer_cull)->Apply(sizes);
BENCHMARK(BM_indexer_render)->Apply(sizes);
BENCHMARK(BM_brute_cull)->Apply(sizes);

// Per N: the brute force's time over each indexer time; per step from N to
// 10 N: how much each time grew.
static void print_summary(const RatioReporter &p_reporter, std::ostream &p_out) {
	// Names carry the repetitions after the size: "cull/1000/repeats:5".
	auto time_of = [](const std::map<std::string, double> &p_side, const std::string &p_name, int p_n) {
		std::string key = p_name + "/" + std::to_string(p_n);
		for (const auto &entry : p_side) {
			if (entry.first == key || entry.first.compare(0, key.size() + 1, key + "/") == 0)
				return entry.second;
		}
		return 0.0;
	};
	char line[200];
	p_out << "\nbrute/indexer time ratios (above 1: the indexer is faster)\n";
	for (int n : SIZES) {
		double brute = time_of(p_reporter.baseline, "cull", n);
		double cull = time_of(p_reporter.engine, "cull", n);
		double render = time_of(p_reporter.engine, "render", n);
		if (brute <= 0 || cull <= 0 || render <= 0)
			continue;
		snprintf(line, sizeof(line), "  N = %-7d  brute/cull %8.2f   brute/render %8.2f\n", n, brute / cull, brute / render);
		p_out << line;
	}
	p_out << "\ngrowth of each time from N to 10 N (the brute force: about 10)\n";
	for (size_t i = 0; i + 1 < sizeof(SIZES) / sizeof(SIZES[0]); i++) {
		int n = SIZES[i], next = SIZES[i + 1];
		double brute = time_of(p_reporter.baseline, "cull", n), brute_next = time_of(p_reporter.baseline, "cull", next);
		double cull = time_of(p_reporter.engine, "cull", n), cull_next = time_of(p_reporter.engine, "cull", next);
		double render = time_of(p_reporter.engine, "render", n), render_next = time_of(p_reporter.engine, "render", next);
		if (brute <= 0 || cull <= 0 || render <= 0)
			continue;
		snprintf(line, sizeof(line), "  %d -> %-7d  brute %6.2f   cull %6.2f   render %6.2f\n", n, next, brute_next / brute, cull_next / cull, render_next / render);
		p_out << line;
	}
}

int main(int argc, char **argv) {
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	pools();
	SecondThread second_thread;

	RatioReporter reporter("BM_indexer_", "BM_brute_", isatty(1) ? RatioReporter::OO_Defaults : RatioReporter::OO_Tabular);
	benchmark::RunSpecifiedBenchmarks(&reporter);
	print_summary(reporter, std::cout);

	benchmark::Shutdown();
	return 0;
}
