// NarrowPair: construction, the contact store and its reduction, the
// pure-collision paths, the pair's friction and the solver's guards.

#include "tests/physics/physics_test_support.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "physics/finite.h"
#include "physics/static_body.h"
#include "tests/support/report_recorder.h"

namespace {

class NarrowPairTest : public PhysicsTest {};

// Records every call of a pair's contact callback.
class CallbackRecorder : public SignalTarget {
public:
	struct Call {
		PhysicsBody *a;
		PhysicsBody *b;
		Vector3 normal;
	};
	std::vector<Call> calls;
	void record(PhysicsBody *p_a, PhysicsBody *p_b, const Vector3 &p_normal) { calls.push_back({ p_a, p_b, p_normal }); }
	Method3<PhysicsBody *, PhysicsBody *, const Vector3 &> method() { return Method3<PhysicsBody *, PhysicsBody *, const Vector3 &>(this, &CallbackRecorder::record); }
};

class NonCollidableBody : public RigidBody {
public:
	bool is_collidable() override { return false; }
	NonCollidableBody(IRef<Volume> p_volume, real_t p_mass) :
			RigidBody(p_volume, p_mass) {}
};

// A contact of depth 0 at p: both points the same.
ContactPair at(const Vector3 &p_point) {
	return { p_point, p_point };
}

TEST_F(NarrowPairTest, ConstructionOrdersTheBodiesByAgeAndReportsWhatCannotWork) {
	BroadPhaseBasic broad_phase;
	RigidBody older(box_volume(), 1);
	RigidBody younger(sphere_volume(), 1);
	NarrowPair given_young_first(&younger, &older, broad_phase.get_separator_table());
	EXPECT_EQ(given_young_first.get_body_a(), &older);
	EXPECT_EQ(given_young_first.get_body_b(), &younger);
	EXPECT_NE(given_young_first.get_separator(), nullptr);

	ReportRecorder recorder;
	PureStandIn map_a, map_b;
	NarrowPair pure(&map_a, &map_b, broad_phase.get_separator_table());
	EXPECT_EQ(pure.get_separator(), nullptr);
	VolumeSeparatorTable empty;
	NarrowPair unseparated(&older, &younger, &empty);
	EXPECT_EQ(unseparated.get_separator(), nullptr);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "BUG: Narrow Pair of Pure Collisions!", "BUG: No Separator for NarrowPair " }));

	// A pair without a separator makes no contacts.
	older.set_transform(translated(Vector3(0, 0.2f, 0)));
	unseparated.pre_solve(1.0f / 30);
	EXPECT_EQ(unseparated.get_contact_count(), 0);
}

TEST_F(NarrowPairTest, ThePairFrictionIsTheProductOfTheBodies) {
	BroadPhaseBasic broad_phase;
	RigidBody a(box_volume(), 1);
	RigidBody b(box_volume(), 1);
	a.set_friction(0.5f);
	b.set_friction(0.4f);
	b.set_transform(translated(Vector3(0, 0.9f, 0)));
	NarrowPair pair(&a, &b, broad_phase.get_separator_table());
	pair.pre_solve(1.0f / 30);
	EXPECT_GT(pair.get_contact_count(), 0);
	EXPECT_FLOAT_EQ(pair.get_friction(), 0.2f);
}

// The stand-in reports (its point, the volume's point); the pair stores
// (point on body_a, point on body_b) whichever of them is pure.
TEST_F(NarrowPairTest, ContactsOfAPureBodyAreStoredInThePairsOrder) {
	struct Case {
		bool stand_in_older;
		real_t overwrite; // below 0: the stand-in keeps the friction
		real_t want_friction;
	};
	const Case cases[] = {
		{ false, -1, 0.7f },
		{ false, 0.3f, 0.3f },
		{ true, -1, 0.7f },
		{ true, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << "stand-in older " << c.stand_in_older << ", overwrite " << c.overwrite);
		BroadPhaseBasic broad_phase;
		PureStandIn *older_map = c.stand_in_older ? pool_new(PureStandIn) : nullptr;
		RigidBody box(box_volume(), 1);
		box.set_friction(0.7f);
		PureStandIn *younger_map = c.stand_in_older ? nullptr : pool_new(PureStandIn);
		PureStandIn &map = c.stand_in_older ? *older_map : *younger_map;
		map.friction = c.overwrite;
		map.contacts = { { Vector3(1, 0, 0), Vector3(1, -0.05f, 0) } };

		NarrowPair pair(&box, &map, broad_phase.get_separator_table());
		pair.pre_solve(1.0f / 30);
		EXPECT_EQ(map.collide_calls, 1);
		ASSERT_EQ(pair.get_contact_count(), 1);
		const NarrowPair::ContactData &contact = pair.get_contact(0);
		if (c.stand_in_older) {
			EXPECT_EQ(pair.get_body_a(), &map);
			EXPECT_TRUE(near(contact.point_a, Vector3(1, 0, 0)));
			EXPECT_TRUE(near(contact.point_b, Vector3(1, -0.05f, 0)));
			EXPECT_TRUE(near(contact.normal, Vector3(0, 1, 0)));
		} else {
			EXPECT_EQ(pair.get_body_a(), &box);
			EXPECT_TRUE(near(contact.point_a, Vector3(1, -0.05f, 0)));
			EXPECT_TRUE(near(contact.point_b, Vector3(1, 0, 0)));
			EXPECT_TRUE(near(contact.normal, Vector3(0, -1, 0)));
		}
		EXPECT_FLOAT_EQ(contact.depth, 0.05f);
		EXPECT_FLOAT_EQ(pair.get_friction(), c.want_friction);
		pool_delete(&map);
	}
}

TEST_F(NarrowPairTest, AContactDeliveredAgainIsStoredOnce) {
	BroadPhaseBasic broad_phase;
	PureStandIn map;
	RigidBody box(box_volume(), 1);
	map.contacts = { at(Vector3(1, 0, 0)), at(Vector3(1.001f, 0, 0.001f)), at(Vector3(1.003f, 0, 0)) };
	NarrowPair pair(&map, &box, broad_phase.get_separator_table());
	pair.pre_solve(1.0f / 30);
	ASSERT_EQ(pair.get_contact_count(), 2);
	EXPECT_TRUE(near(pair.get_contact(1).point_a, Vector3(1.003f, 0, 0)));
	// Every step starts again from nothing.
	pair.pre_solve(1.0f / 30);
	EXPECT_EQ(pair.get_contact_count(), 2);
}

TEST_F(NarrowPairTest, ANinthContactReplacesTheOneThatCrowdsMostButNeverTheFirst) {
	// Eight midpoints around the centroid (2, 0, 2); stored contact 4 is
	// (2, 0, 0).
	const std::vector<ContactPair> eight = { at(Vector3(0, 0, 0)), at(Vector3(4, 0, 0)), at(Vector3(0, 0, 4)), at(Vector3(4, 0, 4)),
		at(Vector3(2, 0, 0)), at(Vector3(0, 0, 2)), at(Vector3(4, 0, 2)), at(Vector3(2, 0, 4)) };
	struct Case {
		const char *name;
		Vector3 ninth;
		int replaced; // -1: the ninth is dropped
	};
	const Case cases[] = {
		{ "beside contact 4, farther from the centroid: contact 4 goes", Vector3(2.1f, 0, 0), 4 },
		{ "beside contact 4, nearer the centroid: the ninth goes", Vector3(2, 0, 0.1f), -1 },
		{ "beside contact 0, which is never a candidate", Vector3(0.05f, 0, 0), 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		BroadPhaseBasic broad_phase;
		PureStandIn map;
		RigidBody box(box_volume(), 1);
		map.contacts = eight;
		map.contacts.push_back(at(c.ninth));
		NarrowPair pair(&map, &box, broad_phase.get_separator_table());
		pair.pre_solve(1.0f / 30);
		ASSERT_EQ(pair.get_contact_count(), NarrowPair::MAX_CONTACTS);
		for (int i = 0; i < NarrowPair::MAX_CONTACTS; i++) {
			Vector3 want = i == c.replaced ? c.ninth : eight[i].A;
			EXPECT_TRUE(near(pair.get_contact(i).point_a, want)) << "contact " << i;
		}
	}
}

TEST_F(NarrowPairTest, APointThatIsNotANumberIsDropped) {
	BroadPhaseBasic broad_phase;
	PureStandIn map;
	RigidBody box(box_volume(), 1);
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const real_t inf = std::numeric_limits<real_t>::infinity();
	map.contacts = { { Vector3(nan, 0, 0), Vector3() }, { Vector3(), Vector3(0, inf, 0) }, at(Vector3(1, 0, 0)) };
	NarrowPair pair(&map, &box, broad_phase.get_separator_table());
	ReportRecorder recorder;
	pair.pre_solve(1.0f / 30);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>(2, "Condition ' !is_finite(p_pair[0]) || !is_finite(p_pair[1]) ' failed."));
	ASSERT_EQ(pair.get_contact_count(), 1);
	EXPECT_TRUE(near(pair.get_contact(0).point_a, Vector3(1, 0, 0)));
}

// Two finite points further apart than a float reaches: the depth would be
// infinite and the normal zero, and the solver would push both bodies by
// 0 x infinity. A body placed with an enormous scale overlaps the box under
// it by more than any depth the separator takes: it makes no contact (and
// says so), and the box must stay a box of numbers.
TEST_F(NarrowPairTest, APointPairFurtherApartThanTheFloatRangeIsDropped) {
	const char *message = "Condition ' !is_finite((p_pair[1] - p_pair[0]).squared_length()) ' failed.";
	{
		BroadPhaseBasic broad_phase;
		PureStandIn map;
		RigidBody box(box_volume(), 1);
		map.contacts = { { Vector3(-3e38f, 0, 0), Vector3(3e38f, 0, 0) }, { Vector3(0, 2e19f, 2e19f), Vector3(0, -2e19f, -2e19f) }, at(Vector3(1, 0, 0)) };
		NarrowPair pair(&map, &box, broad_phase.get_separator_table());
		ReportRecorder recorder;
		pair.pre_solve(1.0f / 30);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>(2, message));
		ASSERT_EQ(pair.get_contact_count(), 1);
		EXPECT_TRUE(near(pair.get_contact(0).point_a, Vector3(1, 0, 0)));
	}

	Physics world(Physics::DEFAULT_MAX_ITERATIONS);
	RigidBody floor(box_volume(Vector3(20, 0.5f, 20)), -1);
	floor.set_transform(translated(Vector3(0, -0.5f, 0)));
	RigidBody under(box_volume(), 1);
	under.set_transform(translated(Vector3(0, 0.45f, 0)));
	RigidBody over(box_volume(), 1);
	over.set_transform(translated(Vector3(0, 1.45f, 0)));
	world.register_body(&floor);
	world.register_body(&under);
	world.register_body(&over);
	for (int i = 0; i < 10; i++)
		world.process(1.0f / 30);
	ASSERT_NE(static_cast<BroadPhaseBasic *>(world.get_broad_phase())->get_pair(&under, &over), nullptr);

	Matrix4 enormous;
	enormous.load_scale(1e20f, 1e20f, 1e20f);
	enormous.set_translation(Vector3(0, 1.5f, 0));
	over.set_transform(enormous);
	{
		ReportRecorder recorder;
		for (int i = 0; i < 3; i++)
			world.process(1.0f / 30);
		EXPECT_TRUE(recorder.has("Condition ' best_depth==1e15 ' failed."));
	}
	EXPECT_TRUE(is_finite(under.get_linear_velocity()));
	EXPECT_TRUE(is_finite(under.get_angular_velocity()));
	EXPECT_TRUE(is_finite(under.get_transform().get_translation()));
	world.remove_body(&floor);
	world.remove_body(&under);
	world.remove_body(&over);
}

TEST_F(NarrowPairTest, AnOwnedPairCallsBackOncePerContactInContactOrder) {
	BroadPhaseBasic broad_phase;
	PureStandIn map;
	RigidBody box(box_volume(), 1);
	map.contacts = { { Vector3(0, 0, 0), Vector3(0, 1, 0) }, { Vector3(1, 0, 0), Vector3(1, 0, 1) }, { Vector3(0, 0, 1), Vector3(-1, 0, 1) } };
	NarrowPair pair(&map, &box, broad_phase.get_separator_table());
	CallbackRecorder recorder;
	pair.contact_callback = recorder.method();

	pair.pre_solve(1.0f / 30);
	EXPECT_TRUE(recorder.calls.empty()) << "neither body has an owner";

	IRef<RecordingOwner> owner = RecordingOwner::make();
	box.set_owner(owner);
	pair.pre_solve(1.0f / 30);
	ASSERT_EQ(recorder.calls.size(), 3u);
	const Vector3 normals[] = { Vector3(0, -1, 0), Vector3(0, 0, -1), Vector3(1, 0, 0) };
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(recorder.calls[i].a, &map);
		EXPECT_EQ(recorder.calls[i].b, &box);
		EXPECT_TRUE(near(recorder.calls[i].normal, normals[i])) << "contact " << i;
	}
	EXPECT_TRUE(owner->calls.empty()) << "the pair tells the world, not the owner";
}

TEST_F(NarrowPairTest, ANonCollidableBodyGetsContactsButNoImpulses) {
	Physics world(10);
	RigidBody floor(box_volume(Vector3(5, 0.5f, 5)), -1);
	floor.set_transform(translated(Vector3(0, -0.5f, 0)));
	NonCollidableBody ghost(box_volume(), 1);
	ghost.set_transform(translated(Vector3(0, 0.45f, 0)));
	RigidBody falling(box_volume(), 1); // the same fall without a floor
	falling.set_transform(translated(Vector3(10, 0.45f, 0)));
	IRef<RecordingOwner> owner = RecordingOwner::make();
	ghost.set_owner(owner);
	world.register_body(&floor);
	world.register_body(&ghost);
	world.register_body(&falling);

	for (int i = 0; i < 5; i++)
		world.process(1.0f / 30);
	EXPECT_FALSE(owner->calls.empty());
	EXPECT_EQ(ghost.get_linear_velocity(), falling.get_linear_velocity());
	EXPECT_EQ(ghost.get_angular_velocity(), Vector3());
	world.remove_body(&floor);
	world.remove_body(&ghost);
	world.remove_body(&falling);
}

// The box slides on an immovable plane at 3 units per second; without
// friction only damping slows it: 3 (1 - dt / 10)^k.
TEST_F(NarrowPairTest, WithoutFrictionOnEitherBodyOnlyDampingSlowsASlide) {
	struct Case {
		real_t box_friction;
		real_t floor_friction;
		bool frictionless;
	};
	const Case cases[] = { { 0, 1, true }, { 1, 0, true }, { 1, 1, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << "box " << c.box_friction << ", floor " << c.floor_friction);
		Physics world(10);
		RigidBody floor(plane_volume(), -1);
		floor.set_friction(c.floor_friction);
		RigidBody box(box_volume(), 1);
		box.set_friction(c.box_friction);
		box.set_transform(translated(Vector3(0, 0.5f, 0)));
		box.apply_impulse(Vector3(), Vector3(3, 0, 0));
		world.register_body(&floor);
		world.register_body(&box);
		for (int i = 0; i < 30; i++)
			world.process(1.0f / 30);
		if (c.frictionless)
			EXPECT_TRUE(near_relative(box.get_linear_velocity().x, 2.7140591f));
		else
			EXPECT_LT(box.get_linear_velocity().x, 2.6f);
		EXPECT_NE(world.get_broad_phase()->get_pair_list()->size(), 0);
		world.remove_body(&floor);
		world.remove_body(&box);
	}
}

// Both bodies immovable and without rotational response: the contact has
// no effective mass, and dividing by it would give the probe (which adds
// inv_mass x impulse without testing for 0) a NaN velocity.
TEST_F(NarrowPairTest, AContactWithoutEffectiveMassAppliesNothing) {
	Physics world(10);
	ProbeBody floor(box_volume(Vector3(5, 0.5f, 5)));
	floor.inv_mass = 0;
	floor.processes = false;
	floor.transform = translated(Vector3(0, -0.5f, 0));
	ProbeBody probe(box_volume());
	probe.transform = translated(Vector3(0, 0.5f, 0));
	world.register_body(&floor);
	world.register_body(&probe);

	// Resting: the floor holds it up.
	for (int i = 0; i < 60; i++)
		world.process(1.0f / 30);
	EXPECT_GT(probe.transform.get_translation().y, 0.4f);
	EXPECT_LT(std::fabs(probe.linear_velocity.y), 0.5f);

	probe.inv_mass = 0;
	int checked = 0;
	for (int i = 0; i < 5; i++) {
		SCOPED_TRACE(i);
		world.process(1.0f / 30);
		// The pair of two immovable bodies lasts while their boxes touch.
		List<NarrowPair *> *pairs = world.get_broad_phase()->get_pair_list();
		if (pairs->size()) {
			NarrowPair *pair = pairs->begin()->get();
			ASSERT_GT(pair->get_contact_count(), 0);
			for (int k = 0; k < pair->get_contact_count(); k++)
				EXPECT_EQ(pair->get_contact(k).normal_mass, 0);
			checked++;
		}
		EXPECT_TRUE(std::isfinite(probe.linear_velocity.x) && std::isfinite(probe.linear_velocity.y) && std::isfinite(probe.linear_velocity.z));
	}
	EXPECT_GT(checked, 0);
	world.remove_body(&floor);
	world.remove_body(&probe);
}

// Pairs of the three kinds a pass runs four at a time (a still floor older
// than the box, a box older than the floor, two moving boxes), in groups
// whose pairs differ in their number of contacts, friction (none, too
// little to count, some, full), sliding and depth, in groups of four and
// three of one kind and two of different kinds, with a pair without
// contacts inside a group. Made the same way twice, the scene is
// solved once by solve_pass and once by solve() on each pair in turn.
struct SolverScene {
	std::vector<std::unique_ptr<StaticBody>> floors;
	std::vector<RigidBody *> boxes;
	std::vector<std::unique_ptr<NarrowPair>> pairs;
	ScriptedBody *scripted = nullptr;

	RigidBody *box(const Vector3 &p_at, real_t p_tilt, real_t p_friction, const Vector3 &p_push) {
		RigidBody *body = make_body(box_volume(), 1, p_at);
		Matrix4 placement = body->get_transform();
		placement.rotate_x(p_tilt);
		placement.rotate_z(p_tilt * 0.5f);
		body->set_transform(placement);
		body->set_friction(p_friction);
		body->apply_impulse(Vector3(0.1f, 0.2f, 0), p_push);
		boxes.push_back(body);
		return body;
	}
	StaticBody *floor(real_t p_friction) {
		floors.push_back(std::unique_ptr<StaticBody>(new StaticBody(box_volume(Vector3(4, 0.5f, 4)))));
		StaticBody *body = floors.back().get();
		body->teleport(translated(Vector3(0, -0.5f, 0)));
		body->set_friction(p_friction);
		return body;
	}
	void pair(PhysicsBody *p_a, PhysicsBody *p_b, BroadPhaseBasic &p_broad_phase) {
		pairs.push_back(std::unique_ptr<NarrowPair>(new NarrowPair(p_a, p_b, p_broad_phase.get_separator_table())));
	}

	// p_scripted: a box standing for a script's subclass on the first
	// floor, after the first p_floor_boxes pairs.
	explicit SolverScene(BroadPhaseBasic &p_broad_phase, bool p_scripted = false, int p_floor_boxes = 5) {
		const real_t frictions[] = { 1, 0, 0.4f, 1e-6f, 0.7f };
		const real_t tilts[] = { 0, 0.3f, 0.05f, 0.6f, 0.15f };
		const Vector3 pushes[] = { Vector3(), Vector3(2, -1, 0), Vector3(0, -3, 1), Vector3(-1, 0.5f, -2), Vector3(0.5f, 4, 0) };
		StaticBody *older_floor = floor(1);
		for (int i = 0; i < p_floor_boxes; i++) // still, moving: four side by side, then one more
			pair(older_floor, box(Vector3(0.01f * (i / 5), 0.4f + 0.02f * (i % 5), 0), tilts[i % 5], frictions[i % 5], pushes[i % 5]), p_broad_phase);
		if (p_scripted) {
			scripted = pool_new(ScriptedBody(box_volume(), 1));
			scripted->set_transform(translated(Vector3(0, 0.45f, 0)));
			scripted->apply_impulse(Vector3(0.1f, 0, 0.1f), pushes[2]);
			boxes.push_back(scripted);
			pair(older_floor, scripted, p_broad_phase);
		}
		RigidBody *first_boxes[5];
		for (int i = 0; i < 5; i++)
			first_boxes[i] = box(Vector3(0, 0.45f - 0.03f * i, 0), tilts[4 - i], frictions[(i + 2) % 5], pushes[(i + 1) % 5]);
		StaticBody *younger_floor = floor(0.9f);
		for (int i = 0; i < 5; i++) // moving, still
			pair(first_boxes[i], younger_floor, p_broad_phase);
		for (int i = 0; i < 7; i++) { // moving, moving: four, then three
			RigidBody *lower = box(Vector3(0, 0.5f, 0), 0, frictions[i % 5], pushes[i % 5]);
			RigidBody *upper = box(Vector3(0.1f * i, 1.4f + 0.01f * i, 0.05f * i), tilts[(i + 1) % 5], frictions[(i + 3) % 5], pushes[(i + 2) % 5]);
			pair(lower, upper, p_broad_phase);
			if (i == 1) // apart: no contacts, nothing to solve
				pair(box(Vector3(20, 0.5f, 0), 0, 1, pushes[1]), box(Vector3(-20, 0.5f, 0), 0, 1, pushes[2]), p_broad_phase);
		}
	}
	enum {
		EMPTY_PAIR = 12,
	};
	~SolverScene() {
		pairs.clear();
		for (RigidBody *body : boxes)
			pool_delete(body);
	}
};

// Every velocity and every accumulated impulse, bit for bit.
void expect_same_solution(const SolverScene &p_got, const SolverScene &p_want) {
	for (size_t i = 0; i < p_got.boxes.size(); i++) {
		SCOPED_TRACE(i);
		const Vector3 got[2] = { p_got.boxes[i]->get_linear_velocity(), p_got.boxes[i]->get_angular_velocity() };
		const Vector3 want[2] = { p_want.boxes[i]->get_linear_velocity(), p_want.boxes[i]->get_angular_velocity() };
		EXPECT_EQ(memcmp(got, want, sizeof(got)), 0) << "velocity y " << got[0].y << " / " << want[0].y;
	}
	for (size_t i = 0; i < p_got.pairs.size(); i++) {
		for (int k = 0; k < p_got.pairs[i]->get_contact_count(); k++) {
			const NarrowPair::ContactData &got = p_got.pairs[i]->get_contact(k);
			const NarrowPair::ContactData &want = p_want.pairs[i]->get_contact(k);
			EXPECT_EQ(memcmp(&got.normal_impulse, &want.normal_impulse, sizeof(real_t)), 0) << "pair " << i << " contact " << k;
			EXPECT_EQ(memcmp(&got.tangent_impulse, &want.tangent_impulse, sizeof(real_t)), 0) << "pair " << i << " contact " << k;
		}
	}
}

// Also when the pool refuses the plans: the pass then asks the bodies.
TEST_F(NarrowPairTest, APassOverManyPairsGivesWhatEachPairsSolveGives) {
	for (bool refused : { false, true }) {
		SCOPED_TRACE(refused ? "plans refused" : "planned");
		BroadPhaseBasic broad_phase;
		SolverScene by_pass(broad_phase);
		SolverScene by_pair(broad_phase);
		std::vector<NarrowPair *> pass_pairs;
		for (auto &pair : by_pass.pairs) {
			pair->pre_solve(1.0f / 30);
			pass_pairs.push_back(pair.get());
		}
		for (auto &pair : by_pair.pairs)
			pair->pre_solve(1.0f / 30);
		std::vector<int> counts;
		for (NarrowPair *pair : pass_pairs)
			counts.push_back(pair->get_contact_count());
		// The groups of four differ in their counts, and every pair but one
		// has some.
		EXPECT_NE(counts[0], counts[1]);
		EXPECT_NE(counts[5], counts[6]);
		EXPECT_NE(counts[10], counts[11]);
		for (size_t i = 0; i < counts.size(); i++)
			ASSERT_EQ(counts[i] > 0, i != SolverScene::EMPTY_PAIR) << "pair " << i;

		for (int pass = 0; pass < 10; pass++) {
			for (auto &pair : by_pair.pairs)
				pair->solve();
		}
		if (refused)
			pool->fail_from = pool->allocations;
		for (int pass = 0; pass < 10; pass++)
			NarrowPair::solve_pass(pass_pairs.data(), int(pass_pairs.size()));
		pool->fail_from = -1;
		expect_same_solution(by_pass, by_pair);
	}
}

// The step's passes keep what the first finds for the other nine. Cases:
// a body standing for a script's subclass whose impulses make the first box
// heavier, which must reach every later pass over that box; the pool
// refusing from the n-th allocation on, so that it refuses the plans and
// the first of what the passes keep; and, in a world of eight scenes, the
// pool refusing to grow what the passes keep once groups are kept (their
// impulses go back to the pairs); and two groups of one kind in a row,
// which the later passes run side by side. The first cases share one Passes, as a world's steps do: what it
// kept for one scene never reaches the next.
TEST_F(NarrowPairTest, TheStepsPassesGiveWhatEachPairsSolveGives) {
	struct Case {
		bool scripted;
		int copies; // of the scene, one after the other in the pass
		int refused_from; // allocations after the start of the passes; -1: none
		bool growth_refused;
		int floor_boxes = 5; // 9: two groups of four, then one
	};
	std::vector<Case> cases = { { false, 1, -1, false }, { true, 1, -1, false }, { false, 8, -1, false }, { true, 1, 1, false }, { false, 8, -1, true }, { false, 1, -1, false, 9 }, { true, 2, -1, false, 13 } };
	for (int n = 0; n < 12; n++)
		cases.push_back({ false, 1, n, false });
	NarrowPair::Passes shared;
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << (c.scripted ? "scripted" : "plain") << " x" << c.copies << ", refused from " << c.refused_from << (c.growth_refused ? ", growth refused" : "") << ", boxes on the floor " << c.floor_boxes);
		BroadPhaseBasic broad_phase;
		std::vector<std::unique_ptr<SolverScene>> by_pass, by_pair;
		std::vector<NarrowPair *> pass_pairs;
		for (int k = 0; k < c.copies; k++) {
			by_pass.emplace_back(new SolverScene(broad_phase, c.scripted, c.floor_boxes));
			by_pair.emplace_back(new SolverScene(broad_phase, c.scripted, c.floor_boxes));
			for (auto &pair : by_pass.back()->pairs) {
				pair->pre_solve(1.0f / 30);
				pass_pairs.push_back(pair.get());
			}
			for (auto &pair : by_pair.back()->pairs)
				pair->pre_solve(1.0f / 30);
		}
		ScriptedBody::Hook heavier[2];
		SolverScene *scenes[2] = { by_pass[0].get(), by_pair[0].get() };
		for (int k = 0; k < 2 && c.scripted; k++) {
			RigidBody *first = scenes[k]->boxes[0];
			heavier[k] = [first](ScriptedBody *, const std::string &p_slot) {
				if (p_slot == "apply_impulse")
					first->set_mass(2);
				return false;
			};
			scenes[k]->scripted->hook = &heavier[k];
		}

		for (int pass = 0; pass < 10; pass++) {
			for (auto &scene : by_pair) {
				for (auto &pair : scene->pairs)
					pair->solve();
			}
		}
		NarrowPair::Passes fresh;
		bool refusing = c.refused_from >= 0 || c.growth_refused;
		NarrowPair::Passes &passes = refusing ? fresh : shared;
		if (c.refused_from >= 0)
			pool->fail_from = pool->allocations + c.refused_from;
		pool->fail_realloc = c.growth_refused;
		passes.solve(pass_pairs.data(), int(pass_pairs.size()), 10);
		pool->fail_from = -1;
		pool->fail_realloc = false;
		for (int k = 0; k < c.copies; k++)
			expect_same_solution(*by_pass[k], *by_pair[k]);
	}
}

} // namespace
