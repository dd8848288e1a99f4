// Physics: registration, the seven-stage step, owners' notifications, a
// world without a broad phase, refused input, and runs that must repeat
// exactly.

#include "tests/physics/physics_test_support.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

#include "physics/finite.h"
#include "physics/static_body.h"
#include "tests/support/report_recorder.h"

namespace {

class PhysicsWorldTest : public PhysicsTest {};

const real_t DT = 1.0f / 30;

// A plane floor, older, and a unit box placed 0.05 into it, both owned when
// asked; the two are registered.
struct BoxOnFloor {
	Physics world;
	RigidBody floor;
	RigidBody box;
	IRef<RecordingOwner> floor_owner;
	IRef<RecordingOwner> box_owner;

	BoxOnFloor(bool p_own_floor, bool p_own_box, int p_iterations = Physics::DEFAULT_MAX_ITERATIONS) :
			world(p_iterations), floor(plane_volume(), -1), box(box_volume(), 1) {
		box.set_transform(translated(Vector3(0, 0.45f, 0)));
		if (p_own_floor) {
			floor_owner = RecordingOwner::make();
			floor.set_owner(floor_owner);
		}
		if (p_own_box) {
			box_owner = RecordingOwner::make();
			box.set_owner(box_owner);
		}
		world.register_body(&floor);
		world.register_body(&box);
	}
	~BoxOnFloor() {
		world.remove_body(&floor);
		world.remove_body(&box);
	}
	size_t calls(const IRef<RecordingOwner> &p_owner) const { return p_owner.is_null() ? 0 : p_owner->calls.size(); }
};

TEST_F(PhysicsWorldTest, AWorldWithoutBodiesStepsWithoutChange) {
	ReportRecorder recorder;
	Physics world(Physics::DEFAULT_MAX_ITERATIONS);
	EXPECT_EQ(world.get_iterations(), 10);
	EXPECT_EQ(world.get_world_settings()->get_gravity(), Vector3(0, -9.8f, 0));
	for (int i = 0; i < 3; i++)
		world.process(DT);
	EXPECT_EQ(world.get_body_list().size(), 0);
	EXPECT_EQ(world.get_broad_phase()->get_pair_list()->size(), 0);
	EXPECT_EQ(world.get_collision_list().size(), 0);
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(PhysicsWorldTest, ABodyBelongsToOneWorldAtATime) {
	Physics world(10);
	Physics other(10);
	RigidBody body(sphere_volume(), 1);
	world.register_body(&body);
	{
		ReportRecorder recorder;
		world.register_body(&body);
		other.register_body(&body);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>(2, "Condition ' p_body->_ps ' failed."));
	}
	EXPECT_EQ(world.get_body_list().size(), 1);
	EXPECT_EQ(other.get_body_list().size(), 0);
	EXPECT_EQ(body.get_world(), &world);

	// Asked of the wrong world, the removal still takes the body out of its own.
	other.remove_body(&body);
	EXPECT_EQ(body.get_world(), nullptr);
	EXPECT_EQ(world.get_body_list().size(), 0);
	ReportRecorder recorder;
	world.remove_body(&body);
	world.register_body(nullptr);
	world.remove_body(nullptr);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !p_body->_ps ' failed.", "Condition ' !p_body ' failed.", "Condition ' !p_body ' failed." }));
}

TEST_F(PhysicsWorldTest, OnlyAPureCollisionBodyMayComeWithoutAVolume) {
	Physics world(10);
	ReportRecorder recorder;
	RigidBody hollow(IRef<Volume>(), 1);
	recorder.clear();
	world.register_body(&hollow);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !p_body->is_pure_collision() && p_body->get_volume().is_null() ' failed." });
	EXPECT_EQ(hollow.get_world(), nullptr);

	PureStandIn map;
	recorder.clear();
	world.register_body(&map);
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_EQ(map.get_world(), &world);
	world.remove_body(&map);
}

TEST_F(PhysicsWorldTest, AGravityChangeActsFromTheNextStep) {
	Physics world(10);
	RigidBody body(sphere_volume(), 1);
	world.register_body(&body);
	world.process(DT);
	real_t fallen = body.get_linear_velocity().y;
	world.get_world_settings()->set_gravity(Vector3(3, 0, 0));
	EXPECT_FLOAT_EQ(body.get_linear_velocity().y, fallen);
	world.process(DT);
	EXPECT_FLOAT_EQ(body.get_linear_velocity().y, fallen * (1 - DT * 0.1f));
	EXPECT_FLOAT_EQ(body.get_linear_velocity().x, 3 * DT * (1 - DT * 0.1f));

	ReportRecorder recorder;
	world.get_world_settings()->set_gravity(Vector3(0, std::numeric_limits<real_t>::quiet_NaN(), 0));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !is_finite(p_gravity) ' failed." });
	EXPECT_EQ(world.get_world_settings()->get_gravity(), Vector3(3, 0, 0));
	world.remove_body(&body);
}

TEST_F(PhysicsWorldTest, DestroyingTheWorldReleasesItsBodies) {
	RigidBody floor(plane_volume(), -1);
	RigidBody box(box_volume(), 1);
	box.set_transform(translated(Vector3(0, 0.45f, 0)));
	{
		Physics world(10);
		world.register_body(&floor);
		world.register_body(&box);
		world.process(DT);
		ASSERT_EQ(world.get_broad_phase()->get_pair_list()->size(), 1);
	}
	EXPECT_EQ(floor.get_world(), nullptr);
	EXPECT_EQ(box.get_world(), nullptr);
	EXPECT_EQ(box.transform_changed.get_connection_count(), 0);

	Physics next(10);
	next.register_body(&floor);
	next.register_body(&box);
	next.process(DT);
	EXPECT_EQ(next.get_broad_phase()->get_pair_list()->size(), 1);
	next.remove_body(&floor);
	next.remove_body(&box);
}

TEST_F(PhysicsWorldTest, OwnersHearOfEachContactFromTheStepAfterThePairAppears) {
	BoxOnFloor scene(true, true);
	scene.world.process(DT);
	EXPECT_EQ(scene.world.get_broad_phase()->get_pair_list()->size(), 1) << "made at the end of step 1";
	EXPECT_EQ(scene.calls(scene.floor_owner), 0u);
	EXPECT_EQ(scene.calls(scene.box_owner), 0u);

	scene.world.process(DT);
	ASSERT_EQ(scene.calls(scene.floor_owner), 4u);
	ASSERT_EQ(scene.calls(scene.box_owner), 4u);
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		// Each hears the normal from the other body toward its own, the
		// other's owner and the other's flags.
		const RecordingOwner::Call &to_floor = scene.floor_owner->calls[i];
		EXPECT_EQ(to_floor.method, "collision_notify");
		ASSERT_EQ(to_floor.arguments.size(), 3u);
		EXPECT_TRUE(near(to_floor.arguments[0].get_vector3(), Vector3(0, -1, 0)));
		EXPECT_EQ(to_floor.objects[1], static_cast<IObj *>(scene.box_owner.ptr()));
		EXPECT_EQ(to_floor.arguments[2].get_int(), PhysicsBody::FLAG_DYNAMIC);
		const RecordingOwner::Call &to_box = scene.box_owner->calls[i];
		EXPECT_TRUE(near(to_box.arguments[0].get_vector3(), Vector3(0, 1, 0)));
		EXPECT_EQ(to_box.objects[1], static_cast<IObj *>(scene.floor_owner.ptr()));
		EXPECT_EQ(to_box.arguments[2].get_int(), PhysicsBody::FLAG_DYNAMIC);
	}
	EXPECT_EQ(scene.world.get_collision_list().size(), 0) << "emptied at the end of every step";
}

TEST_F(PhysicsWorldTest, WithOneOwnerOnlyThatOwnerHearsWithANullOther) {
	BoxOnFloor scene(false, true);
	scene.world.process(DT);
	scene.world.process(DT);
	ASSERT_EQ(scene.calls(scene.box_owner), 4u);
	for (const RecordingOwner::Call &call : scene.box_owner->calls) {
		EXPECT_EQ(call.types[1], Variant::IOBJ);
		EXPECT_EQ(call.objects[1], nullptr);
	}
}

// The step's records, read from inside the step once they are all made.
TEST_F(PhysicsWorldTest, ContactsOfUnownedBodiesAreNotRecorded) {
	struct Case {
		bool owned;
		int want_records;
	};
	const Case cases[] = { { false, 0 }, { true, 4 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.owned);
		Physics world(10);
		RigidBody floor(plane_volume(), -1);
		ScriptedBody box(box_volume(), 1);
		box.set_transform(translated(Vector3(0, 0.45f, 0)));
		IRef<RecordingOwner> owner = RecordingOwner::make();
		if (c.owned)
			box.set_owner(owner);
		world.register_body(&floor);
		world.register_body(&box);
		world.process(DT);

		int records = -1;
		ScriptedBody::Hook hook = [&](ScriptedBody *, const std::string &p_slot) {
			if (p_slot == "integrate_velocities")
				records = world.get_collision_list().size();
			return false;
		};
		box.hook = &hook;
		world.process(DT);
		box.hook = nullptr;
		EXPECT_EQ(records, c.want_records);
		EXPECT_EQ(owner->calls.size(), size_t(c.want_records));
		world.remove_body(&floor);
		world.remove_body(&box);
	}
}

TEST_F(PhysicsWorldTest, WithoutIterationsContactsComeButNoImpulse) {
	BoxOnFloor scene(true, true, 0);
	RigidBody falling(box_volume(), 1); // the same fall with nothing below
	falling.set_transform(translated(Vector3(10, 0.45f, 0)));
	scene.world.register_body(&falling);
	for (int i = 0; i < 3; i++)
		scene.world.process(DT);
	EXPECT_EQ(scene.calls(scene.box_owner), 8u);
	EXPECT_EQ(scene.box.get_linear_velocity(), falling.get_linear_velocity());
	EXPECT_EQ(scene.box.get_angular_velocity(), Vector3());
	scene.world.remove_body(&falling);
}

TEST_F(PhysicsWorldTest, AFallingBoxComesToRestOnTheFloor) {
	Physics world(Physics::DEFAULT_MAX_ITERATIONS);
	RigidBody floor(plane_volume(), -1);
	RigidBody box(box_volume(), 1);
	box.set_transform(translated(Vector3(0, 2, 0)));
	world.register_body(&floor);
	world.register_body(&box);
	for (int i = 0; i < 150; i++)
		world.process(DT);
	EXPECT_LT(box.get_linear_velocity().length(), 0.05f);
	EXPECT_LT(box.get_angular_velocity().length(), 0.05f);
	EXPECT_NEAR(box.get_transform().get_translation().y, 0.5f, 0.02f);
	EXPECT_NEAR(box.get_transform().get_y().y, 1, 0.001f) << "still upright";
	world.remove_body(&floor);
	world.remove_body(&box);
}

TEST_F(PhysicsWorldTest, AStepOfNoLengthOrNoNumberIsRefused) {
	Physics world(10);
	RigidBody body(sphere_volume(), 1);
	body.apply_impulse(Vector3(), Vector3(1, 0, 0));
	world.register_body(&body);
	const real_t bad[] = { 0, -DT, std::numeric_limits<real_t>::quiet_NaN(), std::numeric_limits<real_t>::infinity() };
	for (real_t dt : bad) {
		SCOPED_TRACE(dt);
		ReportRecorder recorder;
		world.process(dt);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !(p_dt>0) || !is_finite(p_dt) ' failed." });
		EXPECT_EQ(body.get_linear_velocity(), Vector3(1, 0, 0));
		EXPECT_EQ(body.get_transform(), Matrix4());
	}
	world.remove_body(&body);
}

// A unit box resting 0.05 deep on a static slab, as a box placed on a floor
// starts. A plain RigidBody takes the planned solver; a ScriptedBody, whose
// operations a script could override, takes the one that asks the bodies.
struct BoxOnSlab {
	Physics world;
	StaticBody floor;
	std::unique_ptr<RigidBody> box;
	BoxOnSlab(bool p_scripted) :
			world(Physics::DEFAULT_MAX_ITERATIONS), floor(box_volume(Vector3(5, 0.5f, 5))) {
		floor.teleport(translated(Vector3(0, -0.5f, 0)));
		box.reset(p_scripted ? new ScriptedBody(box_volume(), 1) : new RigidBody(box_volume(), 1));
		box->set_transform(translated(Vector3(0, 0.45f, 0)));
		world.register_body(&floor);
		world.register_body(box.get());
	}
	~BoxOnSlab() {
		world.remove_body(box.get());
		world.remove_body(&floor);
	}
	void run(int p_steps) {
		for (int i = 0; i < p_steps; i++)
			world.process(DT);
	}
};

TEST_F(PhysicsWorldTest, AStepTooShortOrNotAStepLeavesARestingBoxAtRest) {
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const real_t inf = std::numeric_limits<real_t>::infinity();
	const real_t refused[] = { 0, -0.0f, -DT, -inf, inf, nan };
	// Each of these once pushed the box apart at 0.35 x 0.05 / dt and left
	// it there (the smallest at an infinite speed, and then NaN).
	const real_t tiny[] = { std::numeric_limits<real_t>::denorm_min(), 1e-30f, 1e-12f, 1e-6f, 0.0002f, 0.0009f };
	struct Case {
		real_t dt;
		bool refused;
	};
	std::vector<Case> cases;
	for (real_t dt : refused)
		cases.push_back({ dt, true });
	for (real_t dt : tiny)
		cases.push_back({ dt, false });

	for (bool scripted : { false, true }) {
		for (const Case &c : cases) {
			for (int settled : { 0, 30 }) {
				SCOPED_TRACE(::testing::Message() << (scripted ? "scripted box, dt " : "box, dt ") << c.dt << " after " << settled << " steps");
				BoxOnSlab scene(scripted), reference(scripted);
				scene.run(settled);
				reference.run(settled);
				{
					ReportRecorder recorder;
					for (int i = 0; i < 3; i++)
						scene.world.process(c.dt);
					if (c.refused) {
						EXPECT_EQ(recorder.messages(), std::vector<std::string>(3, "Condition ' !(p_dt>0) || !is_finite(p_dt) ' failed."));
					} else {
						EXPECT_EQ(recorder.messages(), std::vector<std::string>());
					}
				}
				if (c.refused) {
					EXPECT_TRUE(same_bits(scene.box->get_transform(), reference.box->get_transform()));
					EXPECT_EQ(scene.box->get_linear_velocity(), reference.box->get_linear_velocity());
					EXPECT_EQ(scene.box->get_angular_velocity(), reference.box->get_angular_velocity());
				} else {
					// A step this short moves nothing that can be seen, and
					// the contact may only take speed away.
					Vector3 moved = scene.box->get_transform().get_translation() - reference.box->get_transform().get_translation();
					EXPECT_LT(moved.length(), 1e-5f);
					EXPECT_LE(scene.box->get_linear_velocity().length(), reference.box->get_linear_velocity().length() + 1e-5f);
					EXPECT_LE(scene.box->get_angular_velocity().length(), reference.box->get_angular_velocity().length() + 1e-5f);
				}

				// Ordinary steps after it play as they would have.
				scene.run(60);
				reference.run(60);
				Vector3 apart = scene.box->get_transform().get_translation() - reference.box->get_transform().get_translation();
				EXPECT_LT(apart.length(), 0.002f);
				EXPECT_LT(scene.box->get_linear_velocity().length(), 0.05f);
				EXPECT_NEAR(scene.box->get_transform().get_translation().y, 0.5f, 0.02f);
			}
		}
	}
}

TEST_F(PhysicsWorldTest, AStepFromInsideAStepIsRefused) {
	Physics world(10);
	ScriptedBody body(sphere_volume(), 1);
	world.register_body(&body);
	ReportRecorder recorder;
	ScriptedBody::Hook hook = [&](ScriptedBody *, const std::string &p_slot) {
		if (p_slot == "integrate_forces")
			world.process(DT);
		return false;
	};
	body.hook = &hook;
	world.process(DT);
	body.hook = nullptr;
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' processing ' failed." });
	EXPECT_TRUE(near_relative(body.get_linear_velocity().y, -0.3255778f));
	world.remove_body(&body);
}

// A script's error raised out of a body's hook (as a Lua error unwinds)
// ends the step where it is, and the step leaves nothing behind: the
// contacts it had recorded were told in the next step beside that step's
// own, piling up while the steps kept failing, and the entry of a body that
// left during it stayed in the world's list.
TEST_F(PhysicsWorldTest, AStepEndedByAnErrorLeavesNothingForTheNext) {
	BoxOnFloor scene(true, true);
	ScriptedBody faulty(box_volume(), 1);
	faulty.set_transform(translated(Vector3(4, 0.45f, 0)));
	RigidBody leaving(box_volume(), 1);
	leaving.set_transform(translated(Vector3(-4, 0.45f, 0)));
	scene.world.register_body(&faulty);
	scene.world.register_body(&leaving);
	scene.world.process(DT);

	// The hook fails at the faulty box's second contact, when the first is
	// recorded already, whichever pair comes first.
	int contacts = 0;
	ScriptedBody::Hook hook = [&](ScriptedBody *, const std::string &p_slot) {
		if (p_slot == "notify_contact" && ++contacts == 2) {
			if (leaving.get_world())
				scene.world.remove_body(&leaving);
			throw std::runtime_error("hook fault");
		}
		return false;
	};
	faulty.hook = &hook;
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		contacts = 0;
		EXPECT_THROW(scene.world.process(DT), std::runtime_error);
		EXPECT_FALSE(scene.world.is_processing());
		EXPECT_EQ(scene.world.get_collision_list().size(), 0);
		EXPECT_EQ(scene.world.get_body_list().size(), 3);
		for (const List<PhysicsBody *>::Iterator *node = scene.world.get_body_list().begin(); node; node = node->next())
			EXPECT_NE(node->get(), nullptr);
	}
	faulty.hook = nullptr;

	// Two good steps: each owner hears each step's contacts once.
	scene.floor_owner->calls.clear();
	scene.box_owner->calls.clear();
	scene.world.process(DT);
	size_t first_floor = scene.calls(scene.floor_owner);
	size_t first_box = scene.calls(scene.box_owner);
	scene.world.process(DT);
	EXPECT_EQ(first_box, 4u);
	EXPECT_EQ(scene.calls(scene.box_owner), 2 * first_box);
	EXPECT_EQ(scene.calls(scene.floor_owner), 2 * first_floor);
	scene.world.remove_body(&faulty);
}

TEST_F(PhysicsWorldTest, WithoutABroadPhaseEveryOperationReportsAndDoesNothing) {
	BroadPhase::create_func = nullptr;
	std::unique_ptr<Physics> world;
	{
		ReportRecorder recorder;
		world.reset(new Physics(10));
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !create_func ' failed. returned: 0", "Condition ' !broad_phase ' failed." }));
	}
	EXPECT_EQ(world->get_broad_phase(), nullptr);
	RigidBody body(sphere_volume(), 1);
	BroadPhase::ContactData contacts[4];
	int count = -1;
	Vector3 point(7, 7, 7), normal(7, 7, 7);
	ReportRecorder recorder;
	world->register_body(&body);
	world->remove_body(&body);
	world->process(DT);
	EXPECT_EQ(world->intersect_segment(Vector3(), Vector3(1, 0, 0), point, normal), nullptr);
	world->intersect_volume_and_fetch_contacts(sphere_volume(), Matrix4(), Vector3(), contacts, &count, 4);
	EXPECT_EQ(world->intersect_volume_and_fetch_separation(sphere_volume(), Matrix4(), Vector3()), Vector3());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>(6, "Condition ' !broad_phase ' failed."));
	EXPECT_EQ(body.get_world(), nullptr);
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
	EXPECT_EQ(count, 0);
	EXPECT_EQ(point, Vector3(7, 7, 7));
	world.reset();
}

// One box is broken (a velocity or a placement that is not a number, from
// impulses that are numbers but add up past the float range); a second box,
// far from it, must fall exactly as it does in a world without the first,
// and every step must finish.
TEST_F(PhysicsWorldTest, ABodyThatIsNotANumberLosesItsPairsAndTheRestStepsOn) {
	struct Case {
		const char *name;
		std::function<void(RigidBody &)> breaks;
	};
	const Case cases[] = {
		{ "an infinite velocity", [&](RigidBody &p_body) {
			 p_body.apply_impulse(Vector3(), Vector3(0, -3e38f, 0));
			 p_body.apply_impulse(Vector3(), Vector3(0, -3e38f, 0));
		 } },
		// An infinite turn makes the rotation's axis, and so the placement, NaN.
		{ "an infinite turn", [&](RigidBody &p_body) { p_body.apply_impulse(Vector3(1e30f, 0, 0), Vector3(0, 1e30f, 0)); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Physics world(10);
		Physics reference(10);
		RigidBody floor(box_volume(Vector3(20, 0.5f, 20)), -1);
		RigidBody reference_floor(box_volume(Vector3(20, 0.5f, 20)), -1);
		floor.set_transform(translated(Vector3(0, -0.5f, 0)));
		reference_floor.set_transform(translated(Vector3(0, -0.5f, 0)));
		RigidBody broken(box_volume(), 1);
		broken.set_transform(translated(Vector3(-5, 0.45f, 0)));
		RigidBody good(box_volume(), 1);
		RigidBody reference_good(box_volume(), 1);
		good.set_transform(translated(Vector3(5, 0.45f, 0)));
		reference_good.set_transform(translated(Vector3(5, 0.45f, 0)));
		world.register_body(&floor);
		world.register_body(&broken);
		world.register_body(&good);
		reference.register_body(&reference_floor);
		reference.register_body(&reference_good);
		for (int i = 0; i < 3; i++) {
			world.process(DT);
			reference.process(DT);
		}
		BroadPhaseBasic *broad_phase = static_cast<BroadPhaseBasic *>(world.get_broad_phase());
		ASSERT_NE(broad_phase->get_pair(&floor, &broken), nullptr);

		c.breaks(broken);
		{
			ReportRecorder recorder;
			for (int i = 0; i < 30; i++) {
				world.process(DT);
				reference.process(DT);
			}
			EXPECT_TRUE(recorder.has("Condition ' !is_finite(p_aabb) ' failed.")) << "the octree refuses the box";
		}
		EXPECT_EQ(broad_phase->get_pair(&floor, &broken), nullptr);
		EXPECT_NE(broad_phase->get_pair(&floor, &good), nullptr);
		EXPECT_TRUE(same_bits(good.get_transform(), reference_good.get_transform()));
		EXPECT_EQ(good.get_linear_velocity(), reference_good.get_linear_velocity());
		world.remove_body(&floor);
		world.remove_body(&broken);
		world.remove_body(&good);
		reference.remove_body(&reference_floor);
		reference.remove_body(&reference_good);
	}
}

// A placement that is not finite never reaches a body: each is refused
// with one report and the body stays where it was, so nothing in the steps
// after reports it.
TEST_F(PhysicsWorldTest, APlacementThatIsNotANumberIsRefused) {
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const real_t inf = std::numeric_limits<real_t>::infinity();
	Matrix4 basis = translated(Vector3(-5, 0.45f, 0));
	basis.set(0, 0, nan);
	const Matrix4 bad[] = { translated(Vector3(nan, 0.45f, 0)), translated(Vector3(-5, inf, 0)), basis };
	Physics world(10);
	RigidBody floor(box_volume(Vector3(20, 0.5f, 20)), -1);
	floor.set_transform(translated(Vector3(0, -0.5f, 0)));
	RigidBody body(box_volume(), 1);
	body.set_transform(translated(Vector3(5, 0.45f, 0)));
	world.register_body(&floor);
	world.register_body(&body);
	ReportRecorder recorder;
	for (const Matrix4 &placement : bad) {
		body.set_transform(placement);
		world.process(DT);
	}
	EXPECT_EQ(recorder.messages(), std::vector<std::string>(3, "Condition ' !is_finite(p_transform) ' failed."));
	EXPECT_TRUE(is_finite(body.get_transform()));
	EXPECT_NEAR(body.get_transform().get_translation().x, 5, 0.01f);
	world.remove_body(&floor);
	world.remove_body(&body);
}

// A tower of three boxes stands on a static floor. A friction below 0 turns
// the friction impulse around, and a large one flings the boxes it touches
// off with numbers that soon stop being numbers; one that is not a number
// at all means nothing. Each is refused with a report, on the top box or on
// the floor, and the tower stands exactly as in a world where nobody asked.
TEST_F(PhysicsWorldTest, AFrictionBelowZeroOrNotANumberIsRefused) {
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const real_t inf = std::numeric_limits<real_t>::infinity();
	const real_t bad[] = { -1e30f, -1, nan, inf, -inf };
	const char *message = "Condition ' !(p_friction>=0) || !is_finite(p_friction) ' failed.";
	for (bool on_floor : { false, true }) {
		for (real_t friction : bad) {
			SCOPED_TRACE(::testing::Message() << (on_floor ? "floor " : "top box ") << friction);
			struct Tower {
				Physics world;
				StaticBody floor;
				RigidBody *boxes[3];
				Tower() :
						world(Physics::DEFAULT_MAX_ITERATIONS), floor(box_volume(Vector3(5, 0.5f, 5))) {
					floor.teleport(translated(Vector3(0, -0.5f, 0)));
					world.register_body(&floor);
					for (int i = 0; i < 3; i++) {
						boxes[i] = make_body(box_volume(), 1, Vector3(0.02f * i, 0.45f + i, 0));
						boxes[i]->set_friction(0.5f);
						world.register_body(boxes[i]);
					}
				}
				~Tower() {
					for (RigidBody *box : boxes)
						pool_delete(box);
					world.remove_body(&floor);
				}
				void run(int p_steps) {
					for (int i = 0; i < p_steps; i++)
						world.process(DT);
				}
			};
			Tower tower, reference;
			tower.run(20);
			reference.run(20);
			{
				ReportRecorder recorder;
				if (on_floor)
					tower.floor.set_friction(friction);
				else
					tower.boxes[2]->set_friction(friction);
				EXPECT_EQ(recorder.messages(), std::vector<std::string>{ message });
			}
			EXPECT_EQ(on_floor ? tower.floor.get_friction() : tower.boxes[2]->get_friction(), on_floor ? 1.0f : 0.5f);
			tower.run(40);
			reference.run(40);
			for (int i = 0; i < 3; i++) {
				EXPECT_TRUE(is_finite(tower.boxes[i]->get_transform().get_translation())) << "box " << i;
				EXPECT_TRUE(same_bits(tower.boxes[i]->get_transform(), reference.boxes[i]->get_transform())) << "box " << i;
			}
		}
	}
}

// Twenty boxes and spheres fall onto a floor and onto each other. The scene
// is built twice, its bodies made in the same order, the second time at
// addresses that run the other way; the runs must not differ in one bit.
std::vector<Matrix4> run_falling_scene(bool p_addresses_descend) {
	const int COUNT = 20;
	const size_t SLOT = (sizeof(RigidBody) + 63) / 64 * 64;
	std::vector<unsigned char> buffer(SLOT * (COUNT + 1) + 64);
	unsigned char *base = reinterpret_cast<unsigned char *>((reinterpret_cast<uintptr_t>(buffer.data()) + 63) / 64 * 64);

	IRef<Volume> box = box_volume(0.5f);
	IRef<Volume> sphere = sphere_volume(0.5f);
	Physics world(Physics::DEFAULT_MAX_ITERATIONS);
	std::vector<RigidBody *> bodies;
	for (int i = 0; i <= COUNT; i++) {
		size_t slot = p_addresses_descend ? COUNT - i : i;
		bool is_floor = i == 0;
		RigidBody *body = new (base + slot * SLOT) RigidBody(is_floor ? box_volume(Vector3(10, 0.5f, 10)) : (i % 2 ? box : sphere), is_floor ? -1 : 1);
		Matrix4 placement;
		if (!is_floor) {
			placement.load_rotate(Vector3(1, 2, 3).get_normalized(), 0.1f * i);
			placement.set_translation(Vector3(0.3f * (i % 3) - 0.3f, 0.8f + 1.1f * i, 0.25f * (i % 4) - 0.4f));
		} else {
			placement.set_translation(Vector3(0, -0.5f, 0));
		}
		body->set_transform(placement);
		world.register_body(body);
		bodies.push_back(body);
	}
	EXPECT_EQ(bodies[1] < bodies[2], !p_addresses_descend);
	for (int step = 0; step < 90; step++)
		world.process(1.0f / 30);
	EXPECT_GT(world.get_broad_phase()->get_pair_list()->size(), COUNT / 2);

	std::vector<Matrix4> transforms;
	for (RigidBody *body : bodies) {
		transforms.push_back(body->get_transform());
		body->~RigidBody();
	}
	return transforms;
}

TEST_F(PhysicsWorldTest, AScenePlaysTheSameWhereverItsBodiesLie) {
	std::vector<Matrix4> ascending = run_falling_scene(false);
	std::vector<Matrix4> descending = run_falling_scene(true);
	ASSERT_EQ(ascending.size(), descending.size());
	for (size_t i = 0; i < ascending.size(); i++)
		EXPECT_TRUE(same_bits(ascending[i], descending[i])) << "body " << i;
	// The pile moved: the run is no trivial one.
	EXPECT_FALSE(same_bits(ascending[5], translated(Vector3(0.3f * (5 % 3) - 0.3f, 0.8f + 1.1f * 5, 0.25f * (5 % 4) - 0.4f))));
}

} // namespace
