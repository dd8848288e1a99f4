// The physics world against a brute-force broad phase, on the same scenes in
// one run.
//
// The scene of N bodies (mass 1; spheres of radius 0.5 and boxes of half
// width 0.5, alternating) stands on a grid of spacing 1.5 in four layers: a
// quarter rests on a large immovable floor box, the rest fall from 1.5, 3
// and 4.5 above it.
//
//   BM_engine_process/N        60 steps of Physics::process(1/30) from the
//                              start; the world is rebuilt with the timing
//                              paused
//   BM_engine_update_pairs/N   BroadPhaseBasic::update_pairs alone, on the
//                              scene after 30 steps
//   BM_allpairs_update_pairs/N the same scene with no broad phase: every pair
//                              of bodies i < j through the separator table's
//                              separate into a counting handler (a single
//                              iteration at N = 5,000)
//
// Before timing update_pairs for an N, the program checks that every pair
// the brute force finds in contact has a narrow pair, and fails otherwise.
// After the table it prints the time of one step of each and how it grows
// from 100 to 1,000 and from 1,000 to 5,000 bodies: N log N growth would be
// x15 and x6.2, all pairs x100 and x25. The engine aims at most about x20
// and x8, and at 1,000 bodies its update_pairs at least 10 times faster than
// the brute force.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/second_thread.h"
#include "collision/convex_polygon_volume.h"
#include "collision/sphere_volume.h"
#include "physics/broad_phase_basic.h"
#include "physics/physics.h"
#include "physics/rigid_body.h"
#include "types/iapi/iapi_persist.h"

namespace {

const real_t DT = 1.0f / 30;
const int STEPS_TIMED = 60;
const int STEPS_BEFORE_PAIRS = 30;

struct Shared {
	IAPI_Persist *persist = nullptr;
	IRef<Volume> sphere;
	IRef<Volume> box;

	Shared() {
		pools();
		persist = pool_new(IAPI_Persist(nullptr));
		BroadPhaseBasic::register_driver();
		sphere = IRef<Volume>(pool_new(SphereVolume(0.5f)));
		box = IRef<Volume>(pool_new(ConvexPolygonVolume(Vector3(0.5f, 0.5f, 0.5f))));
	}
};

Shared &shared() {
	static Shared *s = new Shared; // never destroyed: no exit reports in the output
	return *s;
}

// One world with its floor and N bodies; the bodies go before the world.
struct Scene {
	Physics *world = nullptr;
	std::vector<RigidBody *> bodies; // the floor first

	explicit Scene(int p_count) {
		Shared &s = shared();
		world = pool_new(Physics(Physics::DEFAULT_MAX_ITERATIONS));
		int per_layer = (p_count + 3) / 4;
		int side = int(std::ceil(std::sqrt(double(per_layer))));
		real_t extent = side * 1.5f;
		RigidBody *floor = pool_new(RigidBody(IRef<Volume>(pool_new(ConvexPolygonVolume(Vector3(extent / 2 + 2, 0.5f, extent / 2 + 2)))), -1));
		floor->set_transform(translate(Vector3(extent / 2 - 0.75f, -0.5f, extent / 2 - 0.75f)));
		world->register_body(floor);
		bodies.push_back(floor);
		for (int i = 0; i < p_count; i++) {
			int layer = i / per_layer;
			int cell = i % per_layer;
			RigidBody *body = pool_new(RigidBody(i % 2 ? s.box : s.sphere, 1));
			body->set_transform(translate(Vector3((cell % side) * 1.5f, 0.5f + layer * 1.5f, (cell / side) * 1.5f)));
			world->register_body(body);
			bodies.push_back(body);
		}
	}
	~Scene() {
		for (RigidBody *body : bodies)
			pool_delete(body);
		pool_delete(world);
	}

	static Matrix4 translate(const Vector3 &p_at) {
		Matrix4 m;
		m.set_translation(p_at);
		return m;
	}

	void step(int p_steps) {
		for (int i = 0; i < p_steps; i++)
			world->process(DT);
	}
};

class CountingHandler : public VolumeContactHandler {
public:
	int contacts = 0;
	void add_contact(const Vector3 *p_pair, int p_count) override {
		if (p_count > 0)
			contacts++;
	}
};

// The brute force over the scene's current placements.
struct AllPairs {
	std::vector<Volume *> volumes;
	std::vector<Matrix4> transforms;
	VolumeSeparatorTable *table;

	explicit AllPairs(Scene &p_scene) :
			table(p_scene.world->get_broad_phase()->get_separator_table()) {
		for (RigidBody *body : p_scene.bodies) {
			volumes.push_back(body->get_volume().ptr());
			transforms.push_back(body->get_transform());
		}
	}

	int run(CountingHandler &r_handler) {
		int n = int(volumes.size());
		for (int i = 0; i < n; i++) {
			for (int j = i + 1; j < n; j++)
				table->separate(*volumes[i], transforms[i], *volumes[j], transforms[j], &r_handler);
		}
		return r_handler.contacts;
	}

	// Every pair in contact has its narrow pair; the first that has not, or
	// -1.
	int first_missing_pair(Scene &p_scene) {
		BroadPhaseBasic *broad_phase = static_cast<BroadPhaseBasic *>(p_scene.world->get_broad_phase());
		int n = int(volumes.size());
		for (int i = 0; i < n; i++) {
			for (int j = i + 1; j < n; j++) {
				CountingHandler handler;
				table->separate(*volumes[i], transforms[i], *volumes[j], transforms[j], &handler);
				if (handler.contacts > 0 && !broad_phase->get_pair(p_scene.bodies[i], p_scene.bodies[j]))
					return i * n + j;
			}
		}
		return -1;
	}
};

// The scene after STEPS_BEFORE_PAIRS steps, made and checked once per N.
struct SettledScene {
	Scene scene;
	AllPairs all_pairs;
	bool complete;

	explicit SettledScene(int p_count) :
			scene(p_count), all_pairs((scene.step(STEPS_BEFORE_PAIRS), scene)) {
		complete = all_pairs.first_missing_pair(scene) < 0;
	}
};

SettledScene &settled(int p_count) {
	static std::map<int, SettledScene *> scenes;
	SettledScene *&scene = scenes[p_count];
	if (!scene)
		scene = new SettledScene(p_count); // kept for the run
	return *scene;
}

void set_per_step(benchmark::State &p_state, int p_steps) {
	p_state.counters["per_step"] = benchmark::Counter(p_steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_engine_process(benchmark::State &p_state) {
	shared();
	int count = int(p_state.range(0));
	for (auto _ : p_state) {
		p_state.PauseTiming();
		Scene *scene = new Scene(count);
		p_state.ResumeTiming();
		scene->step(STEPS_TIMED);
		p_state.PauseTiming();
		delete scene;
		p_state.ResumeTiming();
	}
	set_per_step(p_state, STEPS_TIMED);
}

void BM_engine_update_pairs(benchmark::State &p_state) {
	SettledScene &s = settled(int(p_state.range(0)));
	if (!s.complete) {
		p_state.SkipWithError("a pair in contact has no narrow pair");
		return;
	}
	BroadPhase *broad_phase = s.scene.world->get_broad_phase();
	for (auto _ : p_state)
		broad_phase->update_pairs();
	p_state.counters["pairs"] = broad_phase->get_pair_list()->size();
	set_per_step(p_state, 1);
}

void BM_allpairs_update_pairs(benchmark::State &p_state) {
	SettledScene &s = settled(int(p_state.range(0)));
	int contacts = 0;
	for (auto _ : p_state) {
		CountingHandler handler;
		contacts = s.all_pairs.run(handler);
		benchmark::DoNotOptimize(contacts);
	}
	p_state.counters["contacts"] = contacts;
	set_per_step(p_state, 1);
}

// The time of a benchmark of this name and size, whatever settings its
// name carries after the size; 0 when it did not run.
double time_of(const std::map<std::string, double> &p_side, const std::string &p_name, int p_count) {
	std::string key = p_name + "/" + std::to_string(p_count);
	for (const auto &entry : p_side) {
		if (entry.first == key || entry.first.compare(0, key.size() + 1, key + "/") == 0)
			return entry.second;
	}
	return 0;
}

void print_summary(const RatioReporter &p_reporter, std::ostream &p_out) {
	struct Row {
		const char *title;
		const std::map<std::string, double> *side;
		const char *name;
		int steps;
	};
	const Row rows[] = {
		{ "process (engine)", &p_reporter.engine, "process", STEPS_TIMED },
		{ "update_pairs (engine)", &p_reporter.engine, "update_pairs", 1 },
		{ "update_pairs (all pairs)", &p_reporter.baseline, "update_pairs", 1 },
	};
	const int counts[] = { 100, 1000, 5000 };
	char line[200];
	p_out << "\ntime of one step, in ms, and its growth (N log N: x15 then x6.2; all pairs: x100 then x25)\n";
	snprintf(line, sizeof(line), "  %-26s %10s %10s %10s %10s %10s\n", "", "100", "1000", "5000", "x100->1k", "x1k->5k");
	p_out << line;
	for (const Row &row : rows) {
		double times[3];
		for (int i = 0; i < 3; i++)
			times[i] = time_of(*row.side, row.name, counts[i]) / row.steps; // in the benchmarks' unit, ms
		snprintf(line, sizeof(line), "  %-26s %10.4f %10.4f %10.4f %10.1f %10.1f\n", row.title, times[0], times[1], times[2],
				times[0] > 0 ? times[1] / times[0] : 0.0, times[1] > 0 ? times[2] / times[1] : 0.0);
		p_out << line;
	}
	p_out << "\nengine / all-pairs update_pairs time ratios (below 0.1: ten times faster)\n";
	for (int count : counts) {
		double engine = time_of(p_reporter.engine, "update_pairs", count);
		double all_pairs = time_of(p_reporter.baseline, "update_pairs", count);
		snprintf(line, sizeof(line), "  %-26d %10.4f\n", count, all_pairs > 0 ? engine / all_pairs : 0.0);
		p_out << line;
	}
}

} // namespace

BENCHMARK(BM_engine_process)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_engine_update_pairs)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_allpairs_update_pairs)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_allpairs_update_pairs)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
	shared();
	SecondThread second_thread;
	return run_benchmarks(argc, argv, "BM_engine_", "BM_allpairs_", false, print_summary);
}
