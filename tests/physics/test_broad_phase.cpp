// BroadPhase and BroadPhaseBasic: the creator hook, the separators, pair
// discovery and pruning, body removal, the fast-body sweep and the two
// queries.

#include "tests/physics/physics_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "collision/ellipsoid_volume.h"
#include "collision/pill_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "physics/static_body.h"
#include "tests/support/report_recorder.h"

namespace {

class BroadPhaseTest : public PhysicsTest {};

// Counts the pairs a broad phase announces.
class PairCounter : public SignalTarget {
public:
	std::vector<NarrowPair *> pairs;
	void count(NarrowPair *p_pair) { pairs.push_back(p_pair); }
	void follow(BroadPhase &p_broad_phase) { p_broad_phase.new_pair.connect(Method1<NarrowPair *>(this, &PairCounter::count)); }
};

class EmissionCounter : public SignalTarget {
public:
	int emissions = 0;
	void count() { emissions++; }
};

// Answers is_concave with true, false, true, ... so that in one dispatch
// the general separator hears "concave" and the concave one does not: no
// separator of the table takes it.
class FickleVolume : public StandInVolume {
public:
	int asked = 0;
	bool is_concave() override { return asked++ % 2 == 0; }
	FickleVolume() :
			StandInVolume(ELLIPSOID) { points = cube_corners(0.5f); }
};

// Its support feature starts with a point 2 behind the cube (+-0.5)^3, and
// its segment test is the cube's: the sweep's segment then starts behind
// the body and runs into it.
class LaggingVolume : public StandInVolume {
public:
	bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal) override {
		Rect3 cube(p_transform.get_translation() - Vector3(0.5f, 0.5f, 0.5f), Vector3(1, 1, 1));
		return cube.intersect_segment(p_from, p_to, r_point, r_normal);
	}
	LaggingVolume() {
		points = cube_corners(0.5f);
		points.insert(points.begin(), Vector3(-2, 0, 0));
	}
};

TEST_F(BroadPhaseTest, CreateNeedsTheCreatorStartUpInstalls) {
	BroadPhase::create_func = nullptr;
	{
		ReportRecorder recorder;
		EXPECT_EQ(BroadPhase::create(), nullptr);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !create_func ' failed. returned: 0" });
	}
	BroadPhaseBasic::register_driver();
	BroadPhase *made = BroadPhase::create();
	EXPECT_NE(dynamic_cast<BroadPhaseBasic *>(made), nullptr);
	pool_delete(made);
}

TEST_F(BroadPhaseTest, TheTableDispatchesToTheSevenSeparators) {
	BroadPhaseBasic broad_phase;
	VolumeSeparatorTable *table = broad_phase.get_separator_table();
	EXPECT_EQ(table->get_separator_count(), 7);
	IRef<Volume> box = box_volume();
	IRef<Volume> sphere = sphere_volume();
	IRef<Volume> plane = plane_volume();
	IRef<Volume> pill(pool_new(PillVolume(1, 0.25f)));
	IRef<Volume> ellipsoid(pool_new(EllipsoidVolume(Vector3(1, 0.5f, 0.5f))));
	IRef<Volume> mesh = mesh_of({ floor_triangle() });
	struct Case {
		Volume *a;
		Volume *b;
		bool (*is_expected)(VolumeSeparator *);
		const char *name;
	};
	const Case cases[] = {
		{ plane.ptr(), box.ptr(), [](VolumeSeparator *s) { return dynamic_cast<PlaneSeparator *>(s) != nullptr; }, "plane" },
		{ box.ptr(), pill.ptr(), [](VolumeSeparator *s) { return dynamic_cast<PillConvexSeparator *>(s) != nullptr; }, "pill and polyhedron" },
		{ box.ptr(), box.ptr(), [](VolumeSeparator *s) { return dynamic_cast<ConvexSeparator *>(s) != nullptr; }, "polyhedra" },
		{ sphere.ptr(), sphere.ptr(), [](VolumeSeparator *s) { return dynamic_cast<SphereSeparator *>(s) != nullptr; }, "spheres" },
		{ sphere.ptr(), box.ptr(), [](VolumeSeparator *s) { return dynamic_cast<SphereConvexSeparator *>(s) != nullptr; }, "sphere and polyhedron" },
		{ ellipsoid.ptr(), box.ptr(), [](VolumeSeparator *s) { return dynamic_cast<GJK_Separator *>(s) != nullptr; }, "anything convex" },
		{ sphere.ptr(), mesh.ptr(), [](VolumeSeparator *s) { return dynamic_cast<ConcaveSeparator *>(s) != nullptr; }, "a mesh" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_TRUE(c.is_expected(table->find_separator(*c.a, *c.b)));
	}
}

enum Kind {
	MOVABLE,
	IMMOVABLE,
	PURE,
};

PhysicsBody *make_kind(Kind p_kind, const Vector3 &p_at) {
	if (p_kind == PURE) {
		PureStandIn *map = pool_new(PureStandIn);
		map->aabb = Rect3(p_at - Vector3(1, 1, 1), Vector3(2, 2, 2));
		return map;
	}
	return make_body(box_volume(), p_kind == MOVABLE ? 1 : -1, p_at);
}

// Bodies made in order (the first is older), all touching, handed to a
// broad phase used on its own.
TEST_F(BroadPhaseTest, OnlyABodyThatCanMoveFindsPartners) {
	struct Case {
		Kind first;
		Kind second;
		bool pairs;
	};
	const Case cases[] = {
		{ IMMOVABLE, IMMOVABLE, false },
		{ MOVABLE, IMMOVABLE, true },
		{ IMMOVABLE, MOVABLE, true },
		{ MOVABLE, MOVABLE, true }, // found from both, made once
		{ MOVABLE, PURE, true }, // without a separator
		{ PURE, MOVABLE, true },
		{ PURE, PURE, false },
		{ IMMOVABLE, PURE, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.first << " with " << c.second);
		BroadPhaseBasic broad_phase;
		PairCounter counter;
		counter.follow(broad_phase);
		PhysicsBody *first = make_kind(c.first, Vector3());
		PhysicsBody *second = make_kind(c.second, Vector3(0.5f, 0.2f, 0));
		broad_phase.add_body(second);
		broad_phase.add_body(first);
		broad_phase.update_pairs();
		broad_phase.update_pairs();

		ASSERT_EQ(broad_phase.get_pair_list()->size(), c.pairs ? 1 : 0);
		EXPECT_EQ(counter.pairs.size(), c.pairs ? 1u : 0u);
		if (c.pairs) {
			NarrowPair *pair = broad_phase.get_pair_list()->begin()->get();
			EXPECT_EQ(counter.pairs[0], pair);
			EXPECT_EQ(broad_phase.get_pair(second, first), pair);
			EXPECT_EQ(pair->get_body_a(), first);
			EXPECT_EQ(pair->get_body_b(), second);
			EXPECT_EQ(pair->get_separator() == nullptr, c.first == PURE || c.second == PURE);
		}
		broad_phase.remove_body(first);
		broad_phase.remove_body(second);
		pool_delete(first);
		pool_delete(second);
	}
}

TEST_F(BroadPhaseTest, APairGoesInTheFirstPassAfterItsBoxesPart) {
	BroadPhaseBasic broad_phase;
	RigidBody *a = make_body(box_volume(), 1);
	RigidBody *b = make_body(box_volume(), 1, Vector3(1, 0, 0)); // touching faces: boxes that touch intersect
	broad_phase.add_body(a);
	broad_phase.add_body(b);
	broad_phase.update_pairs();
	ASSERT_NE(broad_phase.get_pair(a, b), nullptr);

	// Neither can move, so nobody confirms the pair: it stays while the
	// boxes still touch.
	a->set_mass(-1);
	b->set_mass(-1);
	broad_phase.update_pairs();
	EXPECT_NE(broad_phase.get_pair(a, b), nullptr);

	b->set_transform(translated(Vector3(1.01f, 0, 0)));
	b->integrate_velocities(1.0f / 30); // at rest: only tells the broad phase
	broad_phase.update_pairs();
	EXPECT_EQ(broad_phase.get_pair(a, b), nullptr);
	EXPECT_EQ(broad_phase.get_pair_list()->size(), 0);

	broad_phase.remove_body(a);
	broad_phase.remove_body(b);
	pool_delete(a);
	pool_delete(b);
}

// The pairs one body's query makes come in the order its results do: the
// order the boxes were last filed or moved, not the order their cell lists
// them in. B and D share one cell (B listed first) and never leave it; X
// already has a pair with K when it comes down onto both.
TEST_F(BroadPhaseTest, NewPairsComeInTheOrderTheBoxesLastMoved) {
	const real_t DT = 1.0f / 30;
	struct Case {
		bool d_moves_first;
		const char *name;
	};
	const Case cases[] = {
		{ true, "D moved, then B" },
		{ false, "B moved, then D" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		BroadPhaseBasic broad_phase;
		RigidBody *b = make_body(box_volume(0.2f), -1, Vector3(2.25f, 2.25f, 2.25f));
		RigidBody *d = make_body(box_volume(0.2f), -1, Vector3(2.28f, 2.25f, 2.25f));
		RigidBody *k = make_body(box_volume(0.2f), -1, Vector3(2.25f, 2.75f, 2.25f));
		RigidBody *x = make_body(box_volume(0.2f), 1, Vector3(2.25f, 3.1f, 2.25f));
		for (RigidBody *body : { b, d, k, x })
			broad_phase.add_body(body);
		broad_phase.update_pairs();
		ASSERT_EQ(broad_phase.get_pair_list()->size(), 1);
		ASSERT_NE(broad_phase.get_pair(x, k), nullptr);

		RigidBody *first = c.d_moves_first ? d : b;
		RigidBody *second = c.d_moves_first ? b : d;
		for (RigidBody *body : { first, second }) {
			body->set_transform(translated(body->get_transform().get_translation() + Vector3(0.0001f, 0, 0)));
			body->integrate_velocities(DT); // at rest: only tells the broad phase
		}
		x->set_transform(translated(Vector3(2.25f, 2.45f, 2.25f)));
		x->integrate_velocities(DT);
		broad_phase.update_pairs();

		std::vector<NarrowPair *> want = { broad_phase.get_pair(x, k), broad_phase.get_pair(x, first), broad_phase.get_pair(x, second) };
		std::vector<NarrowPair *> got;
		for (List<NarrowPair *>::Iterator *node = broad_phase.get_pair_list()->begin(); node; node = node->next())
			got.push_back(node->get());
		EXPECT_NE(want[1], nullptr);
		EXPECT_NE(want[2], nullptr);
		EXPECT_EQ(got, want);

		for (RigidBody *body : { b, d, k, x }) {
			broad_phase.remove_body(body);
			pool_delete(body);
		}
	}
}

// A pass that confirmed a pair whose body then goes (a script removes it
// while the pass asks another body) must still drop a pair whose boxes
// parted in the same pass.
TEST_F(BroadPhaseTest, APairThatGoesMidPassLeavesNoPartedPairBehind) {
	BroadPhaseBasic broad_phase;
	RigidBody *r = make_body(box_volume(), 1);
	ScriptedBody *s = pool_new(ScriptedBody(box_volume(), 1));
	s->set_transform(translated(Vector3(0.9f, 0, 0)));
	RigidBody *a = make_body(box_volume(), 1, Vector3(10, 0, 0));
	RigidBody *b = make_body(box_volume(), -1, Vector3(10.9f, 0, 0));
	bool armed = false;
	ScriptedBody::Hook hook = [&](ScriptedBody *, const std::string &p_slot) {
		if (armed && p_slot == "get_aabb") {
			armed = false;
			broad_phase.remove_body(r); // r's pair with s was confirmed a moment ago
		}
		return false;
	};
	s->hook = &hook;
	for (PhysicsBody *body : std::vector<PhysicsBody *>{ r, s, a, b })
		broad_phase.add_body(body);
	broad_phase.update_pairs();
	ASSERT_NE(broad_phase.get_pair(r, s), nullptr);
	ASSERT_NE(broad_phase.get_pair(a, b), nullptr);

	a->set_transform(translated(Vector3(20, 0, 0)));
	a->integrate_velocities(1.0f / 30); // at rest: only tells the broad phase
	armed = true;
	broad_phase.update_pairs();
	EXPECT_FALSE(armed);
	EXPECT_EQ(broad_phase.get_pair(a, b), nullptr);
	EXPECT_EQ(broad_phase.get_pair_list()->size(), 0);

	s->hook = nullptr;
	for (PhysicsBody *body : std::vector<PhysicsBody *>{ s, a, b })
		broad_phase.remove_body(body);
	for (PhysicsBody *body : std::vector<PhysicsBody *>{ r, s, a, b })
		pool_delete(body);
}

// A body with more pairs than its record lists its partners for, and then
// fewer again, pairs by leaving and coming back, in every order: each pass
// must confirm exactly the pairs its query finds. The partners are flat
// (filed a little thick) and hover 0.0004 over the body's top, so their
// boxes as the bodies give them do not touch: only the confirmation keeps
// a pair.
TEST_F(BroadPhaseTest, ABodyWithManyPairsConfirmsEachItFinds) {
	BroadPhaseBasic broad_phase;
	RigidBody *big = make_body(box_volume(Vector3(3, 0.5f, 3)), 1);
	broad_phase.add_body(big);
	std::vector<PureStandIn *> small;
	std::vector<Rect3> home;
	for (int i = 0; i < 25; i++) {
		home.push_back(Rect3(Vector3(real_t(i % 5) * 1.2f - 2.9f, 0.5004f, real_t(i / 5) * 1.2f - 2.9f), Vector3(0.9f, 0, 0.9f)));
		small.push_back(pool_new(PureStandIn));
		small.back()->aabb = home.back();
		broad_phase.add_body(small.back());
	}
	std::mt19937 random(5);
	std::vector<bool> near(small.size(), true);
	for (int pass = 0; pass < 60; pass++) {
		broad_phase.update_pairs();
		for (size_t i = 0; i < small.size(); i++) {
			SCOPED_TRACE(::testing::Message() << "pass " << pass << " stand-in " << i);
			EXPECT_EQ(broad_phase.get_pair(big, small[i]) != nullptr, bool(near[i]));
		}
		// Most passes send a few away or back; some send many, so the count
		// crosses what the record lists both ways.
		int changes = pass % 10 == 0 ? 12 : 3;
		for (int c = 0; c < changes; c++) {
			size_t i = random() % small.size();
			near[i] = !near[i];
			small[i]->aabb = home[i];
			if (!near[i])
				small[i]->aabb.pos.y += 5;
			small[i]->transform_changed.call();
		}
	}
	broad_phase.remove_body(big);
	pool_delete(big);
	for (PureStandIn *stand_in : small) {
		broad_phase.remove_body(stand_in);
		pool_delete(stand_in);
	}
}

TEST_F(BroadPhaseTest, RemovingABodyDropsItsPairsAndEveryReceiverAtOnce) {
	BroadPhaseBasic broad_phase;
	RigidBody *a = make_body(box_volume(), 1);
	RigidBody *b = make_body(box_volume(), 1, Vector3(0.5f, 0, 0));
	RigidBody *c = make_body(box_volume(), 1, Vector3(-0.5f, 0, 0));
	broad_phase.add_body(a);
	broad_phase.add_body(b);
	broad_phase.add_body(c);
	EmissionCounter counter;
	a->transform_changed.connect(Method(&counter, &EmissionCounter::count));
	broad_phase.update_pairs();
	ASSERT_EQ(broad_phase.get_pair_list()->size(), 3);

	int blocks_before = pool->get_block_count();
	broad_phase.remove_body(a);
	EXPECT_EQ(broad_phase.get_pair_list()->size(), 1);
	EXPECT_EQ(broad_phase.get_pair(a, b), nullptr);
	EXPECT_EQ(broad_phase.get_pair(a, c), nullptr);
	EXPECT_NE(broad_phase.get_pair(b, c), nullptr);
	EXPECT_LT(pool->get_block_count(), blocks_before);
	EXPECT_EQ(a->transform_changed.get_connection_count(), 0);
	a->integrate_velocities(1.0f / 30);
	EXPECT_EQ(counter.emissions, 0);
	EXPECT_EQ(broad_phase.get_body_count(), 2);

	// A body added twice keeps one record.
	{
		ReportRecorder recorder;
		broad_phase.add_body(b);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' body_index.has(p_body) ' failed." });
	}
	broad_phase.remove_body(b);
	broad_phase.remove_body(c);
	EXPECT_EQ(broad_phase.get_body_count(), 0);
	pool_delete(a);
	pool_delete(b);
	pool_delete(c);
}

TEST_F(BroadPhaseTest, TheSegmentQueryGivesTheNearestMatchingHit) {
	Physics world(10);
	RigidBody near_box(box_volume(), 1);
	RigidBody far_box(box_volume(), 1);
	near_box.set_transform(translated(Vector3(0, 0, 2)));
	far_box.set_transform(translated(Vector3(0, 0, 5)));
	world.register_body(&far_box);
	world.register_body(&near_box);

	struct Case {
		const char *name;
		Vector3 from;
		Vector3 to;
		int mask;
		PhysicsBody *want;
		Vector3 want_point;
	};
	const Case cases[] = {
		{ "the nearest of two", Vector3(0, 0, 0), Vector3(0, 0, 10), PhysicsBody::FLAGS_ALL, &near_box, Vector3(0, 0, 1.5f) },
		{ "from the other side", Vector3(0, 0, 10), Vector3(0, 0, 0), PhysicsBody::FLAGS_ALL, &far_box, Vector3(0, 0, 5.5f) },
		{ "the dynamic flag", Vector3(0, 0, 0), Vector3(0, 0, 10), PhysicsBody::FLAG_DYNAMIC, &near_box, Vector3(0, 0, 1.5f) },
		{ "mask 0", Vector3(0, 0, 0), Vector3(0, 0, 10), 0, nullptr, Vector3(0, 0, 10) },
		{ "only static bodies", Vector3(0, 0, 0), Vector3(0, 0, 10), PhysicsBody::FLAG_STATIC, nullptr, Vector3(0, 0, 10) },
		{ "nothing on the way", Vector3(3, 0, 0), Vector3(3, 0, 10), PhysicsBody::FLAGS_ALL, nullptr, Vector3(3, 0, 10) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Vector3 point(7, 7, 7), normal(7, 7, 7);
		EXPECT_EQ(world.intersect_segment(c.from, c.to, point, normal, c.mask), c.want);
		EXPECT_TRUE(near(point, c.want_point));
		if (c.want)
			EXPECT_TRUE(near(normal, (c.from - c.to).get_normalized()));
		else
			EXPECT_EQ(normal, Vector3(7, 7, 7)) << "the normal is only written for a hit";
	}
	world.remove_body(&far_box);
	world.remove_body(&near_box);
}

// A sphere of radius 0.25 leaves x = 0 toward a thin wall whose face is at
// x = 0.75; gravity is off.
TEST_F(BroadPhaseTest, AFastBodyEndsItsStepJustBeforeAThinWall) {
	struct Case {
		real_t speed;
		real_t want_x;
	};
	const Case cases[] = {
		{ 30, 0.499f }, // its leading point stops 0.001 before the face
		{ 4, 4 * (1 - 0.1f / 30) / 30 }, // covers less than a third of its extent: not swept
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.speed);
		Physics world(10);
		world.get_world_settings()->set_gravity(Vector3());
		RigidBody wall(box_volume(Vector3(0.05f, 2, 2)), -1);
		wall.set_transform(translated(Vector3(0.8f, 0, 0)));
		RigidBody ball(sphere_volume(0.25f), 1);
		ball.apply_impulse(Vector3(), Vector3(c.speed, 0, 0));
		world.register_body(&wall);
		world.register_body(&ball);
		world.process(1.0f / 30);
		EXPECT_TRUE(near_relative(ball.get_transform().get_translation().x, c.want_x));
		world.remove_body(&wall);
		world.remove_body(&ball);
	}
}

// A volume with no shape (a convex polygon whose building was refused, a
// mesh given no triangles) has the box of no size: its body meets nothing,
// so neither a pair nor the sweep asks the volume for points it reports it
// lacks, step after step. Only the mesh's own box query still reports.
TEST_F(BroadPhaseTest, ABodyOfNoShapeMeetsNothing) {
	struct Case {
		const char *name;
		std::function<Volume *()> make;
	};
	const Case cases[] = {
		{ "a prism of two sides", [] { return pool_new(ConvexPolygonVolume(2, 1.0f, 1.0f)); } },
		{ "a prism of no radius", [] { return pool_new(ConvexPolygonVolume(4, NAN, 1.0f)); } },
		{ "a mesh without triangles", [] { return pool_new(TriangleMeshVolume()); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Physics world(10);
		RigidBody floor(plane_volume(), -1);
		RigidBody block(box_volume(), -1);
		IRef<Volume> shapeless;
		{
			ReportRecorder building;
			shapeless = IRef<Volume>(c.make());
		}
		RigidBody body(shapeless, 1);
		// Falling fast enough to be swept.
		body.apply_impulse(Vector3(), Vector3(0, -30, 0));
		world.register_body(&floor);
		world.register_body(&block);
		world.register_body(&body);

		ReportRecorder recorder;
		for (int i = 0; i < 5; i++)
			world.process(1.0f / 30);
		BroadPhaseBasic *broad_phase = static_cast<BroadPhaseBasic *>(world.get_broad_phase());
		EXPECT_EQ(broad_phase->get_pair(&floor, &body), nullptr);
		EXPECT_EQ(broad_phase->get_pair(&block, &body), nullptr);
		std::vector<std::string> others;
		for (const std::string &message : recorder.messages()) {
			if (message != "Condition ' !configured ' failed. returned: AABB()")
				others.push_back(message);
		}
		EXPECT_EQ(others, std::vector<std::string>());
		world.remove_body(&floor);
		world.remove_body(&block);
		world.remove_body(&body);
	}
}

// The same sphere at 30 per second toward a wall 0.1 thick: the first step
// stops it 0.001 before the face with 15 per second left, with nothing in
// contact; the next step's leading-point cast starts inside the wall, and
// the sphere still keeps out of it, its speed into the face gone.
TEST_F(BroadPhaseTest, AFastBodyStoppedBeforeAWallStaysOutOfIt) {
	struct Case {
		const char *name;
		bool static_body; // else an immovable rigid body
	};
	const Case cases[] = {
		{ "static body", true },
		{ "immovable rigid body", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Physics world(10);
		world.get_world_settings()->set_gravity(Vector3());
		IRef<Volume> slab = box_volume(Vector3(0.05f, 2, 2));
		PhysicsBody *wall;
		if (c.static_body) {
			StaticBody *body = pool_new(StaticBody(slab));
			body->teleport(translated(Vector3(0.8f, 0, 0)));
			wall = body;
		} else {
			wall = make_body(slab, -1, Vector3(0.8f, 0, 0));
		}
		RigidBody ball(sphere_volume(0.25f), 1);
		ball.apply_impulse(Vector3(), Vector3(30, 0, 0));
		world.register_body(wall);
		world.register_body(&ball);
		world.process(1.0f / 30);
		EXPECT_TRUE(near_relative(ball.get_transform().get_translation().x, 0.499f));
		// What takes the leading point from 0.25 to 0.749 in one step.
		EXPECT_TRUE(near_relative(ball.get_linear_velocity().x, 0.499f * 30));
		for (int step = 1; step < 5; step++) {
			SCOPED_TRACE(step);
			world.process(1.0f / 30);
			EXPECT_TRUE(near_relative(ball.get_transform().get_translation().x, 0.499f));
			EXPECT_TRUE(near_relative(ball.get_linear_velocity().x, 0));
		}
		world.remove_body(wall);
		world.remove_body(&ball);
		pool_delete(wall);
	}
}

TEST_F(BroadPhaseTest, ASweepThatMeetsItsOwnBodyIsSkipped) {
	Physics world(10);
	world.get_world_settings()->set_gravity(Vector3());
	IRef<Volume> lagging(pool_new(LaggingVolume));
	RigidBody body(lagging, 1);
	body.apply_impulse(Vector3(), Vector3(90, 0, 0));
	world.register_body(&body);
	ReportRecorder recorder;
	world.process(1.0f / 30);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' res == io ' failed. Continuing..:" });
	EXPECT_TRUE(near_relative(body.get_linear_velocity().x, 90 * (1 - 0.1f / 30)));
	world.remove_body(&body);
}

TEST_F(BroadPhaseTest, TheVolumeQueryCollectsSeparations) {
	Physics world(10);
	RigidBody box(box_volume(), -1);
	PureStandIn map;
	map.contacts = { { Vector3(3, 0.5f, 0), Vector3(3, 0.4f, 0) } };
	map.aabb = Rect3(Vector3(2, -1, -1), Vector3(2, 2, 2));
	world.register_body(&box);
	world.register_body(&map);
	IRef<Volume> query = box_volume();
	BroadPhase::ContactData contacts[8];
	int count = -1;

	// 0.1 into the top of the box: four corners, each separated by -0.1 in y.
	world.intersect_volume_and_fetch_contacts(query, translated(Vector3(0, 0.9f, 0)), Vector3(), contacts, &count, 8);
	ASSERT_EQ(count, 4);
	for (int i = 0; i < count; i++) {
		EXPECT_EQ(contacts[i].body, &box);
		EXPECT_TRUE(near(contacts[i].separation, Vector3(0, -0.1f, 0)));
	}
	EXPECT_TRUE(near(world.intersect_volume_and_fetch_separation(query, translated(Vector3(0, 0.9f, 0)), Vector3()), Vector3(0, -0.4f, 0)));

	// A pure body reports its own point first: the separation keeps its sign.
	world.intersect_volume_and_fetch_contacts(query, translated(Vector3(3, 0.9f, 0)), Vector3(), contacts, &count, 8);
	ASSERT_EQ(count, 1);
	EXPECT_EQ(contacts[0].body, &map);
	EXPECT_TRUE(near(contacts[0].separation, Vector3(0, -0.1f, 0)));

	struct Case {
		const char *name;
		IRef<Volume> volume;
		int max;
		int mask;
		int want;
	};
	const Case cases[] = {
		{ "no room", query, 0, PhysicsBody::FLAGS_ALL, 0 },
		{ "room for two", query, 2, PhysicsBody::FLAGS_ALL, 2 },
		{ "mask 0", query, 8, 0, 0 },
		{ "the body's own volume", box.get_volume(), 8, PhysicsBody::FLAGS_ALL, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		count = -1;
		world.intersect_volume_and_fetch_contacts(c.volume, translated(Vector3(0, 0.9f, 0)), Vector3(), contacts, &count, c.max, c.mask);
		EXPECT_EQ(count, c.want);
	}
	world.remove_body(&box);
	world.remove_body(&map);
}

TEST_F(BroadPhaseTest, TheVolumeQueryRefusesWhatItCannotUse) {
	Physics world(10);
	RigidBody box(box_volume(), -1);
	world.register_body(&box);
	BroadPhase::ContactData contacts[4];
	int count = -1;
	struct Case {
		const char *name;
		IRef<Volume> volume;
		BroadPhase::ContactData *contacts;
		int *count;
		std::string report;
		int want_count;
	};
	const Case cases[] = {
		{ "no array", box_volume(), nullptr, &count, "Condition ' !p_contacts || !p_count ' failed.", -1 },
		{ "no count", box_volume(), contacts, nullptr, "Condition ' !p_contacts || !p_count ' failed.", -1 },
		{ "no volume", IRef<Volume>(), contacts, &count, "Condition ' p_volume.is_null() ' failed.", 0 },
		{ "a volume no separator takes", IRef<Volume>(pool_new(FickleVolume)), contacts, &count, "No Separator Found", 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		count = -1;
		ReportRecorder recorder;
		world.intersect_volume_and_fetch_contacts(c.volume, Matrix4(), Vector3(), c.contacts, c.count, 4);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		EXPECT_EQ(count, c.want_count);
	}
	world.remove_body(&box);
}

} // namespace

namespace {

// Two rows of boxes (or spheres) without gravity, one just over the other,
// pressed together and sliding past each other in opposite directions:
// each body meets, leaves and meets again those of the other row. Stepped
// 90 times in the world.
// Each step's positions and velocities, bit for bit; p_each_step runs
// after every step. The bodies leave the world and go at the end.
std::vector<real_t> passing_rows(Physics &p_world, IRef<Volume> p_volume, const std::function<void()> &p_each_step) {
	p_world.get_world_settings()->set_gravity(Vector3());
	std::vector<RigidBody *> bodies;
	for (int i = 0; i < 12; i++) {
		bool upper = i % 2;
		RigidBody *body = make_body(p_volume, 1, Vector3(real_t(i) * 1.1f + (upper ? 3 : 0), upper ? 0.97f : 0, real_t(i % 3) * 0.1f));
		body->set_friction(0.2f);
		body->apply_impulse(Vector3(), Vector3(upper ? -2.0f : 2.0f, upper ? -0.1f : 0.1f, 0));
		p_world.register_body(body);
		bodies.push_back(body);
	}
	std::vector<real_t> states;
	for (int step = 0; step < 90; step++) {
		p_world.process(1.0f / 30);
		for (RigidBody *body : bodies) {
			const Vector3 state[3] = { body->get_transform().get_translation(), body->get_linear_velocity(), body->get_angular_velocity() };
			for (const Vector3 &v : state)
				states.insert(states.end(), { v.x, v.y, v.z });
		}
		p_each_step();
	}
	for (RigidBody *body : bodies) {
		p_world.remove_body(body);
		pool_delete(body);
	}
	return states;
}

} // namespace

// Pairs that go leave their blocks (and their solver plans) for the next
// pairs. A pair made in such a block, whatever pair and plan it held,
// must step exactly as one the pool made: the same run in a fresh world
// and in a world full of kept blocks gives the same numbers.
TEST_F(BroadPhaseTest, APairMadeInAKeptBlockStepsAsANewOne) {
	auto nothing = []() {};
	Physics fresh(Physics::DEFAULT_MAX_ITERATIONS);
	PairCounter made;
	made.follow(*fresh.get_broad_phase());
	int most_pairs = 0;
	std::vector<real_t> want = passing_rows(fresh, box_volume(0.5f), [&]() {
		most_pairs = std::max(most_pairs, fresh.get_broad_phase()->get_pair_list()->size());
	});
	// The run parts pairs and makes them again.
	ASSERT_GT(int(made.pairs.size()), most_pairs + 4);

	Physics reused(Physics::DEFAULT_MAX_ITERATIONS);
	BroadPhase *broad_phase = reused.get_broad_phase();
	passing_rows(reused, sphere_volume(0.6f), nothing);
	int kept = broad_phase->get_spare_pair_count();
	ASSERT_GT(kept, 8);
	int fewest_kept = kept;
	std::vector<real_t> got = passing_rows(reused, box_volume(0.5f), [&]() {
		fewest_kept = std::min(fewest_kept, broad_phase->get_spare_pair_count());
	});
	EXPECT_LT(fewest_kept, kept - 4) << "the second run made its pairs in kept blocks";
	ASSERT_EQ(got.size(), want.size());
	EXPECT_EQ(memcmp(got.data(), want.data(), want.size() * sizeof(real_t)), 0);
}

// A pair dropped during a step stays readable, marked removed, until the
// step ends, even when the same pass makes new pairs: no new pair is made
// in its block before then. The blocks kept go back to the pool with the
// world.
TEST_F(BroadPhaseTest, APairDroppedMidStepKeepsItsBlockUntilTheStepEnds) {
	// The first round also registers what the types use for good; the
	// second must give back every block it took.
	int blocks_before = 0;
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		blocks_before = pool->get_block_count();
		Physics *world = pool_new(Physics(Physics::DEFAULT_MAX_ITERATIONS));
		BroadPhase *broad_phase = world->get_broad_phase();
		RigidBody *a = make_body(box_volume(), 1);
		RigidBody *b = make_body(box_volume(), 1, Vector3(0.9f, 0, 0));
		ScriptedBody *s = pool_new(ScriptedBody(box_volume(), 1));
		s->set_transform(translated(Vector3(10, 0, 0)));
		RigidBody *c = make_body(box_volume(), 1, Vector3(10.9f, 0, 0));
		world->get_world_settings()->set_gravity(Vector3());
		for (PhysicsBody *body : std::vector<PhysicsBody *>{ a, b, s, c })
			world->register_body(body);
		world->process(1.0f / 30); // makes a-b and s-c
		NarrowPair *dropped = static_cast<BroadPhaseBasic *>(broad_phase)->get_pair(a, b);
		ASSERT_NE(dropped, nullptr);
		world->remove_body(b); // outside a step: its block is kept at once
		EXPECT_EQ(broad_phase->get_spare_pair_count(), 1);
		world->register_body(b);

		world->process(1.0f / 30); // makes a-b again, in the kept block
		EXPECT_EQ(broad_phase->get_spare_pair_count(), 0);
		EXPECT_EQ(static_cast<BroadPhaseBasic *>(broad_phase)->get_pair(a, b), dropped);

		// In the next step, s drops the a-b pair (b goes) and moves a next to
		// itself: the step makes the a-s pair while it holds the a-b one.
		PairCounter made;
		made.follow(*broad_phase);
		NarrowPair *held = nullptr;
		bool armed = true;
		ScriptedBody::Hook hook = [&](ScriptedBody *, const std::string &p_slot) {
			if (armed && p_slot == "get_aabb") {
				armed = false;
				held = static_cast<BroadPhaseBasic *>(broad_phase)->get_pair(a, b);
				world->remove_body(b);
				a->set_transform(translated(Vector3(9.1f, 0, 0)));
				a->integrate_velocities(1.0f / 30); // at rest: only tells the broad phase
			}
			return false;
		};
		s->hook = &hook;
		world->process(1.0f / 30);
		s->hook = nullptr;
		ASSERT_FALSE(armed);
		ASSERT_NE(held, nullptr);
		ASSERT_EQ(made.pairs.size(), 1u);
		EXPECT_NE(made.pairs[0], held) << "a pair held by the step is not reused before the step ends";
		EXPECT_EQ(static_cast<BroadPhaseBasic *>(broad_phase)->get_pair(a, s), made.pairs[0]);
		EXPECT_EQ(broad_phase->get_spare_pair_count(), 1) << "the held pair's block is kept once the step ends";

		world->process(1.0f / 30);
		for (PhysicsBody *body : std::vector<PhysicsBody *>{ a, s, c })
			world->remove_body(body);
		EXPECT_GT(broad_phase->get_spare_pair_count(), 1);
		pool_delete(world);
		for (PhysicsBody *body : std::vector<PhysicsBody *>{ a, b, s, c })
			pool_delete(body);
	}
	EXPECT_EQ(pool->get_block_count(), blocks_before) << "the kept blocks went with the world";
}

// However many blocks the pool gives before it refuses, a pass either
// makes the pair whole or leaves no trace of it (reported), and the next
// pass makes it.
TEST_F(BroadPhaseTest, APairThePoolRefusesLeavesNoTrace) {
	for (int allowed = 0; allowed < 12; allowed++) {
		SCOPED_TRACE(::testing::Message() << allowed << " blocks allowed");
		BroadPhaseBasic broad_phase;
		PairCounter made;
		made.follow(broad_phase);
		RigidBody *a = make_body(box_volume(), 1);
		RigidBody *b = make_body(box_volume(), 1, Vector3(0.9f, 0, 0));
		broad_phase.add_body(a);
		broad_phase.add_body(b);
		{
			ReportRecorder recorder;
			pool->fail_from = pool->allocations + allowed;
			broad_phase.update_pairs();
			pool->fail_from = -1;
		}
		NarrowPair *pair = broad_phase.get_pair(a, b);
		EXPECT_EQ(broad_phase.get_pair_list()->size(), pair ? 1 : 0);
		EXPECT_EQ(made.pairs.size(), pair ? 1u : 0u);
		broad_phase.update_pairs();
		ASSERT_NE(broad_phase.get_pair(a, b), nullptr);
		EXPECT_EQ(broad_phase.get_pair_list()->size(), 1);
		EXPECT_EQ(made.pairs.size(), 1u);
		broad_phase.update_pairs(); // confirmed, not made again
		EXPECT_EQ(made.pairs.size(), 1u);
		broad_phase.remove_body(a);
		broad_phase.remove_body(b);
		EXPECT_EQ(broad_phase.get_pair_list()->size(), 0);
		pool_delete(a);
		pool_delete(b);
	}
}

// The array a step reads its pairs from holds the list's pairs in the
// list's order while pairs come and go anywhere in it.
TEST_F(BroadPhaseTest, ThePairOrderCopiedIsTheListsOrder) {
	Physics world(Physics::DEFAULT_MAX_ITERATIONS);
	BroadPhase *broad_phase = world.get_broad_phase();
	auto list_order = [broad_phase]() {
		std::vector<NarrowPair *> pairs;
		for (List<NarrowPair *>::Iterator *node = broad_phase->get_pair_list()->begin(); node; node = node->next())
			pairs.push_back(node->get());
		return pairs;
	};
	int changes = 0;
	std::vector<NarrowPair *> last;
	passing_rows(world, box_volume(0.5f), [&]() {
		ScratchArray<NarrowPair *> copied;
		ASSERT_TRUE(broad_phase->copy_pair_order(copied));
		std::vector<NarrowPair *> got(copied.begin(), copied.end());
		std::vector<NarrowPair *> want = list_order();
		EXPECT_EQ(got, want);
		changes += want != last;
		last = want;
	});
	EXPECT_GT(changes, 10);
	ScratchArray<NarrowPair *> copied;
	ASSERT_TRUE(broad_phase->copy_pair_order(copied));
	EXPECT_EQ(copied.size(), 0) << "every body left";
}

// A step the pool refuses room to list its pairs in still solves every
// pair: it walks the pair list itself, and the bodies end the step exactly
// as in a world whose pool gave the room.
TEST_F(BroadPhaseTest, AStepThePoolRefusesStillSolvesEveryPair) {
	struct World {
		Physics physics{ Physics::DEFAULT_MAX_ITERATIONS };
		std::vector<RigidBody *> bodies;
		World() {
			physics.get_world_settings()->set_gravity(Vector3());
			for (int i = 0; i < 6; i++) {
				RigidBody *body = make_body(box_volume(0.5f), 1, Vector3(real_t(i) * 0.95f, real_t(i % 2) * 0.05f, 0));
				body->apply_impulse(Vector3(), Vector3(i % 2 ? -1.0f : 1.0f, 0, 0));
				physics.register_body(body);
				bodies.push_back(body);
			}
		}
		~World() {
			for (RigidBody *body : bodies) {
				physics.remove_body(body);
				pool_delete(body);
			}
		}
		std::vector<real_t> state() {
			std::vector<real_t> states;
			for (RigidBody *body : bodies) {
				const Vector3 state[3] = { body->get_transform().get_translation(), body->get_linear_velocity(), body->get_angular_velocity() };
				for (const Vector3 &v : state)
					states.insert(states.end(), { v.x, v.y, v.z });
			}
			return states;
		}
	};
	World given, refused;
	given.physics.process(1.0f / 30); // makes the pairs
	refused.physics.process(1.0f / 30);
	ASSERT_GE(refused.physics.get_broad_phase()->get_pair_list()->size(), 3);
	std::vector<real_t> before = given.state();
	ASSERT_EQ(before, refused.state());

	given.physics.process(1.0f / 30);
	{
		ReportRecorder recorder;
		pool->fail_from = pool->allocations;
		refused.physics.process(1.0f / 30);
		pool->fail_from = -1;
		EXPECT_FALSE(recorder.messages().empty()) << "the pool refused";
	}
	std::vector<real_t> want = given.state();
	ASSERT_NE(want, before) << "the contacts pushed the boxes apart";
	std::vector<real_t> got = refused.state();
	ASSERT_EQ(got.size(), want.size());
	EXPECT_EQ(memcmp(got.data(), want.data(), want.size() * sizeof(real_t)), 0);
}
