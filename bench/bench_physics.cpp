// The physics world's step against Bullet's (libbullet-dev), on the same
// scenes in one run.
//
// Every scene is boxes of half width 0.5 and mass 1 over a static floor box
// whose top is y = 0, on a grid of spacing 1.5:
//
//   layer/N   N boxes in one layer resting on the floor; after 30 steps
//             untimed, each iteration is one step of the resting layer
//   pile/N    N boxes in 8 layers, each 1.5 above the last and shifted by
//             0.3 in x and z every other layer, dropped from 0.5 above the
//             floor: each iteration is 60 steps from the drop (the scene is
//             built and destroyed with the timing paused)
//
// Both worlds step by 1/30 s with gravity (0, -9.8, 0), 10 solver
// iterations, friction 1, no restitution, linear and angular damping 0.1;
// Bullet's bodies never sleep (deactivation disabled), so both do the same
// work on every step. The engine/Bullet ratios of the times per step are
// printed after the table; the done mark is 2 or less at 1,000 and 10,000.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/second_thread.h"
#include "collision/convex_polygon_volume.h"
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

// Where the boxes of a scene start, and the floor under them.
struct Layout {
	std::vector<Vector3> boxes;
	Vector3 floor_center;
	Vector3 floor_half;

	static Layout layer(int p_count) { return make(p_count, 1, 0); }
	static Layout pile(int p_count) { return make(p_count, PILE_LAYERS, 0.5f); }

private:
	static Layout make(int p_count, int p_layers, real_t p_drop) {
		Layout layout;
		int per_layer = (p_count + p_layers - 1) / p_layers;
		int side = int(std::ceil(std::sqrt(double(per_layer))));
		for (int i = 0; i < p_count; i++) {
			int layer = i / per_layer;
			int cell = i % per_layer;
			real_t shift = layer % 2 ? 0.3f : 0;
			layout.boxes.push_back(Vector3((cell % side) * SPACING + shift, 0.5f + p_drop + layer * SPACING, (cell / side) * SPACING + shift));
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

	Shared() {
		pools();
		persist = pool_new(IAPI_Persist(nullptr));
		BroadPhaseBasic::register_driver();
		box = IRef<Volume>(pool_new(ConvexPolygonVolume(Vector3(0.5f, 0.5f, 0.5f))));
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
		for (const Vector3 &at : p_layout.boxes) {
			RigidBody *body = pool_new(RigidBody(shared().box, 1));
			body->set_transform(translation(at));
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
	std::unique_ptr<btBoxShape> floor_shape;
	std::vector<std::unique_ptr<btRigidBody>> bodies; // the floor first

	explicit BulletScene(const Layout &p_layout) :
			dispatcher(&configuration),
			world(&dispatcher, &broadphase, &solver, &configuration),
			box_shape(btVector3(0.5f, 0.5f, 0.5f)) {
		world.setGravity(btVector3(0, -9.8f, 0));
		world.getSolverInfo().m_numIterations = ITERATIONS;
		floor_shape.reset(new btBoxShape(btVector3(p_layout.floor_half.x, p_layout.floor_half.y, p_layout.floor_half.z)));
		add(floor_shape.get(), 0, p_layout.floor_center);
		for (const Vector3 &at : p_layout.boxes)
			add(&box_shape, 1, at);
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

// A resting layer per count, settled once and kept for the run.
template <class Scene>
Scene &settled_layer(int p_count) {
	static std::map<int, Scene *> scenes;
	Scene *&scene = scenes[p_count];
	if (!scene) {
		scene = new Scene(Layout::layer(p_count));
		scene->step(LAYER_SETTLE_STEPS);
	}
	return *scene;
}

template <class Scene>
void run_layer(benchmark::State &p_state) {
	shared();
	Scene &scene = settled_layer<Scene>(int(p_state.range(0)));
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

void BM_engine_pile(benchmark::State &p_state) {
	run_pile<EngineScene>(p_state);
}

void BM_bullet_pile(benchmark::State &p_state) {
	run_pile<BulletScene>(p_state);
}

void print_summary(const RatioReporter &p_reporter, std::ostream &p_out) {
	p_reporter.print_ratios(p_out, "engine / Bullet time per step (median; the mark is 2 or less at 1000 and 10000)");
}

} // namespace

BENCHMARK(BM_engine_layer)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bullet_layer)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_engine_pile)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_bullet_pile)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
	shared();
	SecondThread second_thread;
	return run_benchmarks(argc, argv, "BM_engine_", "BM_bullet_", false, print_summary);
}
