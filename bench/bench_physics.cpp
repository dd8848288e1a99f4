// The physics world's step against Bullet's (libbullet-dev), on the same
// scenes in one run.
//
// Every scene is bodies of mass 1 over a static floor box whose top is
// y = 0, on a grid of spacing 1.5; boxes have half width 0.5, spheres
// radius 0.5:
//
//   layer/N   N boxes in one layer resting on the floor; after 30 steps
//             untimed, each iteration is one step of the resting layer
//   mixed/N   the same layer with spheres and boxes alternating (the
//             first body a sphere)
//   pile/N    N boxes in 8 layers, each 1.5 above the last and shifted by
//             0.3 in x and z every other layer, dropped from 0.5 above the
//             floor: each iteration is 60 steps from the drop (the scene is
//             built and destroyed with the timing paused)
//
// Both worlds step by 1/30 s with gravity (0, -9.8, 0), 10 solver
// iterations, friction 1, no restitution, linear and angular damping 0.1;
// Bullet's bodies never sleep (deactivation disabled), so both do the same
// work on every step. The repetitions of all the benchmarks run in a random
// order, and the engine/Bullet ratios of the median times per step (real
// and processor time) are printed after the table, with how each side's
// step grows from 1,000 to 10,000 bodies; the marks are a ratio of 2 or
// less at 1,000 and 10,000 and a growth of x15 or less.
//
// The largest prism a volume may have (ConvexPolygonVolume::MAX_PRISM_SIDES
// sides, radius 1, half height 1) has rows of its own, marked apart:
//
//   prism_build    building one (the mark is 50 ms)
//   prism_contact  one step of two resting in contact, lying on their
//                  sides, a static one and one on it, after 30 steps
//                  untimed (the mark is 5 ms)
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/second_thread.h"
#include "collision/convex_polygon_volume.h"
#include "collision/sphere_volume.h"
#include "types/math/math_funcs.h"
#include "physics/broad_phase_basic.h"
#include "physics/physics.h"
#include "physics/rigid_body.h"
#include "physics/static_body.h"
#include "types/iapi/iapi_persist.h"

namespace {

const real_t DT = 1.0f / 30;
const int ITERATIONS = 10;
const int PILE_STEPS = 60;
const int LAYER_SETTLE_STEPS = 30;
const int PILE_LAYERS = 8;
const real_t SPACING = 1.5f;

// Where the bodies of a scene start, and the floor under them.
struct Layout {
	std::vector<Vector3> boxes;
	std::vector<bool> spheres; // beside boxes: that body is a sphere
	Vector3 floor_center;
	Vector3 floor_half;

	static Layout layer(int p_count) { return make(p_count, 1, 0, false); }
	static Layout mixed(int p_count) { return make(p_count, 1, 0, true); }
	static Layout pile(int p_count) { return make(p_count, PILE_LAYERS, 0.5f, false); }

private:
	static Layout make(int p_count, int p_layers, real_t p_drop, bool p_mixed) {
		Layout layout;
		int per_layer = (p_count + p_layers - 1) / p_layers;
		int side = int(std::ceil(std::sqrt(double(per_layer))));
		for (int i = 0; i < p_count; i++) {
			int layer = i / per_layer;
			int cell = i % per_layer;
			real_t shift = layer % 2 ? 0.3f : 0;
			layout.boxes.push_back(Vector3((cell % side) * SPACING + shift, 0.5f + p_drop + layer * SPACING, (cell / side) * SPACING + shift));
			layout.spheres.push_back(p_mixed && i % 2 == 0);
		}
		real_t extent = side * SPACING;
		layout.floor_center = Vector3(extent / 2 - 0.75f, -0.5f, extent / 2 - 0.75f);
		layout.floor_half = Vector3(extent / 2 + 2, 0.5f, extent / 2 + 2);
		return layout;
	}
};

struct Shared {
	IAPI_Persist *persist = nullptr;
	IRef<Volume> box;
	IRef<Volume> sphere;

	Shared() {
		pools();
		persist = pool_new(IAPI_Persist(nullptr));
		BroadPhaseBasic::register_driver();
		box = IRef<Volume>(pool_new(ConvexPolygonVolume(Vector3(0.5f, 0.5f, 0.5f))));
		sphere = IRef<Volume>(pool_new(SphereVolume(0.5f)));
	}
};

Shared &shared() {
	static Shared *s = new Shared; // never destroyed: no exit reports in the output
	return *s;
}

Matrix4 translation(const Vector3 &p_at) {
	Matrix4 m;
	m.set_translation(p_at);
	return m;
}

// The engine's world of a layout; the bodies go before the world.
struct EngineScene {
	Physics *world = nullptr;
	StaticBody *floor = nullptr;
	std::vector<RigidBody *> bodies;

	explicit EngineScene(const Layout &p_layout) {
		world = pool_new(Physics(ITERATIONS));
		floor = pool_new(StaticBody(IRef<Volume>(pool_new(ConvexPolygonVolume(p_layout.floor_half)))));
		floor->teleport(translation(p_layout.floor_center));
		world->register_body(floor);
		for (size_t i = 0; i < p_layout.boxes.size(); i++) {
			RigidBody *body = pool_new(RigidBody(p_layout.spheres[i] ? shared().sphere : shared().box, 1));
			body->set_transform(translation(p_layout.boxes[i]));
			world->register_body(body);
			bodies.push_back(body);
		}
	}
	~EngineScene() {
		for (RigidBody *body : bodies)
			pool_delete(body);
		pool_delete(floor);
		pool_delete(world);
	}
	void step(int p_steps) {
		for (int i = 0; i < p_steps; i++)
			world->process(DT);
	}
};

// Bullet's world of the same layout, configured as the engine steps.
struct BulletScene {
	btDefaultCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher;
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world;
	btBoxShape box_shape;
	btSphereShape sphere_shape;
	std::unique_ptr<btBoxShape> floor_shape;
	std::vector<std::unique_ptr<btRigidBody>> bodies; // the floor first

	explicit BulletScene(const Layout &p_layout) :
			dispatcher(&configuration),
			world(&dispatcher, &broadphase, &solver, &configuration),
			box_shape(btVector3(0.5f, 0.5f, 0.5f)),
			sphere_shape(0.5f) {
		world.setGravity(btVector3(0, -9.8f, 0));
		world.getSolverInfo().m_numIterations = ITERATIONS;
		floor_shape.reset(new btBoxShape(btVector3(p_layout.floor_half.x, p_layout.floor_half.y, p_layout.floor_half.z)));
		add(floor_shape.get(), 0, p_layout.floor_center);
		for (size_t i = 0; i < p_layout.boxes.size(); i++)
			add(p_layout.spheres[i] ? static_cast<btCollisionShape *>(&sphere_shape) : &box_shape, 1, p_layout.boxes[i]);
	}
	~BulletScene() {
		for (std::unique_ptr<btRigidBody> &body : bodies)
			world.removeRigidBody(body.get());
	}

	void add(btCollisionShape *p_shape, btScalar p_mass, const Vector3 &p_at) {
		btVector3 inertia(0, 0, 0);
		if (p_mass > 0)
			p_shape->calculateLocalInertia(p_mass, inertia);
		btRigidBody::btRigidBodyConstructionInfo info(p_mass, nullptr, p_shape, inertia);
		info.m_startWorldTransform.setIdentity();
		info.m_startWorldTransform.setOrigin(btVector3(p_at.x, p_at.y, p_at.z));
		info.m_friction = 1;
		info.m_restitution = 0;
		info.m_linearDamping = 0.1f;
		info.m_angularDamping = 0.1f;
		bodies.emplace_back(new btRigidBody(info));
		bodies.back()->setActivationState(DISABLE_DEACTIVATION);
		world.addRigidBody(bodies.back().get());
	}
	void step(int p_steps) {
		for (int i = 0; i < p_steps; i++)
			world.stepSimulation(DT, 0);
	}
};

void set_per_step(benchmark::State &p_state, int p_steps) {
	p_state.counters["per_step"] = benchmark::Counter(p_steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A resting layer per count and kind, settled once and kept for the run.
template <class Scene>
Scene &settled_layer(int p_count, bool p_mixed) {
	static std::map<std::pair<int, bool>, Scene *> scenes;
	Scene *&scene = scenes[std::make_pair(p_count, p_mixed)];
	if (!scene) {
		scene = new Scene(p_mixed ? Layout::mixed(p_count) : Layout::layer(p_count));
		scene->step(LAYER_SETTLE_STEPS);
	}
	return *scene;
}

template <class Scene>
void run_layer(benchmark::State &p_state, bool p_mixed = false) {
	shared();
	Scene &scene = settled_layer<Scene>(int(p_state.range(0)), p_mixed);
	for (auto _ : p_state)
		scene.step(1);
	set_per_step(p_state, 1);
}

template <class Scene>
void run_pile(benchmark::State &p_state) {
	shared();
	Layout layout = Layout::pile(int(p_state.range(0)));
	for (auto _ : p_state) {
		p_state.PauseTiming();
		Scene *scene = new Scene(layout);
		p_state.ResumeTiming();
		scene->step(PILE_STEPS);
		p_state.PauseTiming();
		delete scene;
		p_state.ResumeTiming();
	}
	set_per_step(p_state, PILE_STEPS);
}

void BM_engine_layer(benchmark::State &p_state) {
	run_layer<EngineScene>(p_state);
}

void BM_bullet_layer(benchmark::State &p_state) {
	run_layer<BulletScene>(p_state);
}

void BM_engine_mixed(benchmark::State &p_state) {
	run_layer<EngineScene>(p_state, true);
}

void BM_bullet_mixed(benchmark::State &p_state) {
	run_layer<BulletScene>(p_state, true);
}

void BM_engine_pile(benchmark::State &p_state) {
	run_pile<EngineScene>(p_state);
}

void BM_bullet_pile(benchmark::State &p_state) {
	run_pile<BulletScene>(p_state);
}

// The largest prism a volume may have.
ConvexPolygonVolume *largest_prism() {
	return pool_new(ConvexPolygonVolume(int(ConvexPolygonVolume::MAX_PRISM_SIDES), 1.0f, 1.0f));
}

// Two largest prisms in contact, lying on their sides (axes along Z) with
// a side face up and one down: a static one at the origin and a rigid one
// resting on it, face on face.
struct EnginePrisms {
	Physics *world = nullptr;
	StaticBody *below = nullptr;
	RigidBody *above = nullptr;

	EnginePrisms() {
		IRef<Volume> prism(largest_prism());
		world = pool_new(Physics(ITERATIONS));
		below = pool_new(StaticBody(prism));
		Matrix4 lying_below;
		lying_below.rotate_x(Math_PI / 2);
		below->teleport(lying_below);
		world->register_body(below);
		above = pool_new(RigidBody(prism, 1));
		Matrix4 lying = translation(Vector3(0, 2, 0));
		lying.rotate_x(Math_PI / 2);
		above->set_transform(lying);
		world->register_body(above);
	}
	~EnginePrisms() {
		pool_delete(above);
		pool_delete(below);
		pool_delete(world);
	}
	void step(int p_steps) {
		for (int i = 0; i < p_steps; i++)
			world->process(DT);
	}
};

struct BulletPrisms {
	btDefaultCollisionConfiguration configuration;
	btCollisionDispatcher dispatcher;
	btDbvtBroadphase broadphase;
	btSequentialImpulseConstraintSolver solver;
	btDiscreteDynamicsWorld world;
	btConvexHullShape shape;
	std::vector<std::unique_ptr<btRigidBody>> bodies;

	BulletPrisms() :
			dispatcher(&configuration),
			world(&dispatcher, &broadphase, &solver, &configuration) {
		world.setGravity(btVector3(0, -9.8f, 0));
		world.getSolverInfo().m_numIterations = ITERATIONS;
		ConvexPolygonVolume *prism = largest_prism();
		for (int i = 0; i < prism->get_vertex_count(); i++) {
			Vector3 v = prism->get_vertex(i);
			shape.addPoint(btVector3(v.x, v.y, v.z), false);
		}
		shape.recalcLocalAabb();
		pool_delete(prism);
		add(0, 0);
		add(1, 2);
	}
	~BulletPrisms() {
		for (std::unique_ptr<btRigidBody> &body : bodies)
			world.removeRigidBody(body.get());
	}
	void add(btScalar p_mass, btScalar p_y) {
		btVector3 inertia(0, 0, 0);
		if (p_mass > 0)
			shape.calculateLocalInertia(p_mass, inertia);
		btRigidBody::btRigidBodyConstructionInfo info(p_mass, nullptr, &shape, inertia);
		info.m_startWorldTransform.setIdentity();
		info.m_startWorldTransform.setOrigin(btVector3(0, p_y, 0));
		info.m_startWorldTransform.setRotation(btQuaternion(btVector3(1, 0, 0), SIMD_HALF_PI));
		info.m_friction = 1;
		info.m_restitution = 0;
		info.m_linearDamping = 0.1f;
		info.m_angularDamping = 0.1f;
		bodies.emplace_back(new btRigidBody(info));
		bodies.back()->setActivationState(DISABLE_DEACTIVATION);
		world.addRigidBody(bodies.back().get());
	}
	void step(int p_steps) {
		for (int i = 0; i < p_steps; i++)
			world.stepSimulation(DT, 0);
	}
};

void BM_engine_prism_build(benchmark::State &p_state) {
	shared();
	for (auto _ : p_state) {
		ConvexPolygonVolume *prism = largest_prism();
		benchmark::DoNotOptimize(prism);
		pool_delete(prism);
	}
}

template <class Scene>
void run_prism_contact(benchmark::State &p_state) {
	shared();
	Scene scene;
	scene.step(LAYER_SETTLE_STEPS);
	for (auto _ : p_state)
		scene.step(1);
}

void BM_engine_prism_contact(benchmark::State &p_state) {
	run_prism_contact<EnginePrisms>(p_state);
}

void BM_bullet_prism_contact(benchmark::State &p_state) {
	run_prism_contact<BulletPrisms>(p_state);
}

// Each side's step at 10,000 bodies over its step at 1,000: x10 for a cost
// linear in the bodies.
void print_growth(const RatioReporter &p_reporter, std::ostream &p_out) {
	p_out << "\ntime per step at 10000 over 1000 (the mark is x15 or less)\n";
	char line[160];
	for (const char *scene : { "layer", "mixed", "pile" }) {
		std::string small = std::string(scene) + "/1000/real_time";
		std::string large = std::string(scene) + "/10000/real_time";
		auto growth = [&](const std::map<std::string, double> &p_side) {
			auto a = p_side.find(small);
			auto b = p_side.find(large);
			return a == p_side.end() || b == p_side.end() || a->second <= 0 ? 0.0 : b->second / a->second;
		};
		snprintf(line, sizeof(line), "  %-24s engine x%-8.2f Bullet x%.2f\n", scene, growth(p_reporter.engine), growth(p_reporter.baseline));
		p_out << line;
	}
}

void print_summary(const RatioReporter &p_reporter, std::ostream &p_out) {
	p_reporter.print_ratios(p_out, "engine / Bullet time per step (median; the mark is 2 or less at 1000 and 10000)");
	// On a machine busy with other work the processor time shows what the
	// step itself took.
	p_reporter.print_ratios(p_out, "engine / Bullet processor time per step (median)", true);
	print_growth(p_reporter, p_out);
	char line[160];
	auto build = p_reporter.engine.find("prism_build");
	auto contact = p_reporter.engine.find("prism_contact");
	p_out << "\nthe largest prism (" << int(ConvexPolygonVolume::MAX_PRISM_SIDES) << " sides)\n";
	if (build != p_reporter.engine.end()) {
		snprintf(line, sizeof(line), "  build                    %8.3f ms (the mark is 50 ms)\n", build->second);
		p_out << line;
	}
	if (contact != p_reporter.engine.end()) {
		snprintf(line, sizeof(line), "  step of two in contact   %8.3f ms (the mark is 5 ms)\n", contact->second);
		p_out << line;
	}
}

} // namespace

BENCHMARK(BM_engine_layer)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bullet_layer)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_engine_mixed)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bullet_mixed)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_engine_pile)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bullet_pile)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_engine_prism_build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_engine_prism_contact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bullet_prism_contact)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
	shared();
	SecondThread second_thread;
	// The repetitions of every benchmark run in a random order among the
	// others', so that a stretch of load from other programs falls on both
	// sides of a ratio rather than on one.
	std::vector<char *> args(argv, argv + argc);
	bool named = false;
	for (char *arg : args)
		named = named || strncmp(arg, "--benchmark_enable_random_interleaving", 38) == 0;
	char interleave[] = "--benchmark_enable_random_interleaving=true";
	if (!named)
		args.push_back(interleave);
	return run_benchmarks(int(args.size()), args.data(), "BM_engine_", "BM_bullet_", false, print_summary);
}
