// RigidBody: the mass rule, integration in and out of a world, impulses,
// placement, owners, and a body made without a volume.

#include "tests/physics/physics_test_support.h"

#include <cmath>
#include <limits>

#include "tests/support/report_recorder.h"
#include "types/math/finite.h"
#include "types/math/math_funcs.h"

namespace {

class RigidBodyTest : public PhysicsTest {};

// Records the masses it is asked about; its x moment is 0 at a negative
// mass, its z moment always.
class InertiaProbeVolume : public StandInVolume {
public:
	// Keeps every call in order, duplicates included, so the test sees how often the mass rule
	// asks as well as what it asks.
	std::vector<real_t> asked;
	Vector3 get_local_inertia(real_t p_mass) override {
		asked.push_back(p_mass);
		// The y moment is the mass itself, even a negative one, so at mass -1 it passes a zero
		// test that the x and z moments fail.
		return Vector3(p_mass < 0 ? 0 : p_mass, p_mass, 0);
	}
};

// Drops the off-diagonal terms, which is enough here because the bodies it is used on are
// unrotated and their axes match the world's.
Vector3 diagonal(const Matrix4 &p_m) {
	return Vector3(p_m.get(0, 0), p_m.get(1, 1), p_m.get(2, 2));
}

// Counts emissions of a body's transform_changed.
class EmissionCounter : public SignalTarget {
public:
	int emissions = 0;
	void count() { emissions++; }
};

TEST_F(RigidBodyTest, TheMassRuleGivesInverseMassAndInertia) {
	struct Case {
		real_t mass;
		real_t want_mass;
		real_t want_inv_mass;
		Vector3 want_local_inv; // from InertiaProbeVolume
		std::vector<real_t> want_asked;
	};
	// At -1 the probe answers (0, -1, 0), so x and z count as zero and stay 0, while y is inverted
	// at the replacement mass: 1 / 10000000 = 1e-7. At 20000000 the inverse mass 5e-8 is cut to 0,
	// but the inverse moments keep their 5e-8, so the cut applies to the mass alone.
	const Case cases[] = {
		{ -1, 10000000, 0, Vector3(0, 1e-7f, 0), { -1, 10000000 } }, // zero test at -1, division at 1e7
		{ 0, 0.000001f, 1000000, Vector3(1000000, 1000000, 0), { 0.000001f } },
		{ 4, 4, 0.25f, Vector3(0.25f, 0.25f, 0), { 4 } },
		{ 20000000, 20000000, 0, Vector3(5e-8f, 5e-8f, 0), { 20000000 } }, // inverse below 1e-7
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mass);
		// The raw pointer is kept only to read the record afterwards; the reference made from it
		// on the next line holds the volume for the whole pass.
		InertiaProbeVolume *probe = pool_new(InertiaProbeVolume);
		IRef<Volume> volume(probe);
		RigidBody body(volume, c.mass);
		EXPECT_FLOAT_EQ(body.get_mass(), c.want_mass);
		EXPECT_FLOAT_EQ(body.get_inv_mass(), c.want_inv_mass);
		Vector3 local_inv = diagonal(body.get_inv_inertia_tensor());
		EXPECT_FLOAT_EQ(local_inv.x, c.want_local_inv.x);
		EXPECT_FLOAT_EQ(local_inv.y, c.want_local_inv.y);
		EXPECT_FLOAT_EQ(local_inv.z, c.want_local_inv.z);
		EXPECT_EQ(probe->asked, c.want_asked);
	}
}

TEST_F(RigidBodyTest, AMassThatIsNotANumberIsRefused) {
	RigidBody body(sphere_volume(), 2);
	const real_t bad[] = { std::numeric_limits<real_t>::quiet_NaN(), std::numeric_limits<real_t>::infinity(), -std::numeric_limits<real_t>::infinity() };
	for (real_t mass : bad) {
		SCOPED_TRACE(mass);
		// A new recorder for each value, so the expected list is that one call's report and
		// nothing carried over.
		ReportRecorder recorder;
		body.set_mass(mass);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !is_finite(p_mass) ' failed." });
		// The refusal leaves the earlier mass of 2 in force, hence 1 / 2.
		EXPECT_EQ(body.get_inv_mass(), 0.5f);
	}
	// Made with one, a body is immovable and does not turn NaN in a world.
	ReportRecorder recorder;
	RigidBody infinite(sphere_volume(), std::numeric_limits<real_t>::infinity());
	EXPECT_EQ(infinite.get_inv_mass(), 0);
	Physics world(10);
	world.register_body(&infinite);
	world.process(1.0f / 30);
	EXPECT_EQ(infinite.get_linear_velocity(), Vector3());
	world.remove_body(&infinite);
}

// A mass so small that one over it, or over the sphere's moments, passes
// the float range would make the first impulse's velocities infinite or
// NaN, and the body with them. A mass just large enough is kept.
TEST_F(RigidBodyTest, AMassTooSmallToInvertIsRefused) {
	struct Case {
		real_t mass;
		bool refused;
	};
	// The float range ends near 3.4e38. 1e-39 inverts to 1e39, which is past it. 1e-38 inverts to
	// 1e38, which fits, but its moment is 1e-39 and that inverts to 1e39. At 1e-30 the two
	// inverses are 1e30 and about 1e31, and both fit.
	const Case cases[] = {
		{ 1e-39f, true }, // one over the mass passes the float range
		{ 1e-38f, true }, // one over the moment (0.4 x mass x 0.25) does
		{ 1e-30f, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mass);
		Physics world(Physics::DEFAULT_MAX_ITERATIONS);
		// A negative mass makes this rigid body immovable. Half a unit thick either way and
		// centred at -0.5, it has its top at y = 0.
		RigidBody floor(box_volume(Vector3(5, 0.5f, 5)), -1);
		floor.set_transform(translated(Vector3(0, -0.5f, 0)));
		RigidBody body(sphere_volume(), 2);
		// With radius 0.5 and its centre at 0.45, the sphere starts 0.05 deep in the floor, so the
		// first step already has a contact to solve.
		body.set_transform(translated(Vector3(0.1f, 0.45f, 0)));
		// Compared bit for bit after a refusal: both new inverses have to be checked before either
		// is stored, or the body would keep a mix of old and new values.
		const Matrix4 inv_inertia = body.get_inv_inertia_tensor();
		ReportRecorder recorder;
		body.set_mass(c.mass);
		if (c.refused) {
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !is_finite(new_inv_mass) || !is_finite(new_local_inv_inertia) ' failed." });
			EXPECT_EQ(body.get_mass(), 2);
			EXPECT_EQ(body.get_inv_mass(), 0.5f);
			EXPECT_TRUE(same_bits(body.get_inv_inertia_tensor(), inv_inertia));
		} else {
			EXPECT_TRUE(recorder.messages().empty());
			EXPECT_EQ(body.get_mass(), c.mass);
		}
		// Resting in the floor, it is pushed out (and turned) at once.
		world.register_body(&floor);
		world.register_body(&body);
		for (int i = 0; i < 3; i++)
			world.process(1.0f / 30);
		// Only a refused mass is checked for finite motion; the tiny mass that was kept is stepped
		// but nothing is claimed about where it goes.
		if (c.refused) {
			EXPECT_TRUE(is_finite(body.get_transform()));
			EXPECT_TRUE(is_finite(body.get_linear_velocity()));
			EXPECT_TRUE(is_finite(body.get_angular_velocity()));
		}
		world.remove_body(&floor);
		world.remove_body(&body);
	}
}

// Taken, a NaN velocity would carry the placement and the box with it in
// the next step.
TEST_F(RigidBodyTest, AnImpulseThatIsNotANumberIsRefused) {
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const real_t inf = std::numeric_limits<real_t>::infinity();
	struct Case {
		Vector3 point;
		Vector3 impulse;
	};
	// Each case spoils one component of one argument and leaves the other argument finite, so a
	// check of the impulse alone would miss the last two.
	const Case cases[] = {
		{ Vector3(), Vector3(nan, 0, 0) },
		{ Vector3(), Vector3(0, -inf, 0) },
		{ Vector3(0, 0, inf), Vector3(1, 0, 0) },
		{ Vector3(nan, 0, 0), Vector3(0, 1, 0) },
	};
	Physics world(Physics::DEFAULT_MAX_ITERATIONS);
	RigidBody body(sphere_volume(), 2);
	world.register_body(&body);
	// A valid impulse first, so that a refusal which cleared the velocities would show as well. It
	// gives 2 / 2 = 1 along x, and with moments of 0.4 x 2 x 0.25 = 0.2 a spin of -2 / 0.2 = -10
	// about z.
	body.apply_impulse(Vector3(0, 1, 0), Vector3(2, 0, 0));
	const Vector3 linear = body.get_linear_velocity();
	const Vector3 angular = body.get_angular_velocity();
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::PrintToString(std::vector<real_t>{ c.point.x, c.point.y, c.point.z, c.impulse.x, c.impulse.y, c.impulse.z }));
		ReportRecorder recorder;
		body.apply_impulse(c.point, c.impulse);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !is_finite(p_point) || !is_finite(p_impulse) ' failed." });
		EXPECT_EQ(body.get_linear_velocity(), linear);
		EXPECT_EQ(body.get_angular_velocity(), angular);
	}
	ReportRecorder recorder;
	world.process(1.0f / 30);
	EXPECT_TRUE(recorder.messages().empty());
	EXPECT_TRUE(is_finite(body.get_aabb()));
	// The world was given the address of a local, so the body is taken out before it goes out of
	// scope.
	world.remove_body(&body);
}

TEST_F(RigidBodyTest, ABodyWithoutAVolumeIsImmovableWithNoBox) {
	ReportRecorder recorder;
	// The constructor reports the missing volume but still leaves an object whose methods can be
	// called, which the rest of the test relies on.
	RigidBody body(IRef<Volume>(), 1);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_volume.is_null() ' failed." });
	EXPECT_EQ(body.get_inv_mass(), 0);
	EXPECT_EQ(diagonal(body.get_inv_inertia_tensor()), Vector3());
	EXPECT_EQ(body.get_aabb(), Rect3());

	recorder.clear();
	body.apply_impulse(Vector3(1, 0, 0), Vector3(0, 5, 0));
	body.set_mass(3);
	Vector3 point, normal;
	EXPECT_FALSE(body.intersect_segment(Vector3(-1, 0, 0), Vector3(1, 0, 0), point, normal));
	// Three calls leave two reports, in call order: the segment test's is the one that ends in a
	// returned value, and the impulse and the new mass give just one between them.
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' volume.is_null() ' failed.", "Condition ' v.is_null() ' failed. returned: false" }));
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
	EXPECT_EQ(body.get_angular_velocity(), Vector3());
}

// One registered sphere of mass 1, alone, default gravity, dt 1/30.
TEST_F(RigidBodyTest, AFallingBodyFollowsTheSemiImplicitSteps) {
	Physics world(Physics::DEFAULT_MAX_ITERATIONS);
	RigidBody body(sphere_volume(), 1);
	world.register_body(&body);
	struct Want {
		int steps;
		real_t velocity_y;
		real_t y;
	};
	// Gravity is added, the sum is damped by 1 - 0.1 / 30, and the position then moves by the new
	// velocity. Step one: 9.8 / 30 x 0.99667 = 0.32558, and y falls by 0.32558 / 30 = 0.01085.
	// Step two: (0.32558 + 0.32667) x 0.99667 = 0.65007.
	const Want wants[] = { { 1, -0.3255778f, -0.0108526f }, { 2, -0.6500703f, -0.0325216f }, { 30, -9.30961f, -4.88757f } };
	int done = 0;
	for (const Want &want : wants) {
		SCOPED_TRACE(want.steps);
		// The count carries on from one row to the next in the same world, so the rows must be in
		// ascending order of steps.
		for (; done < want.steps; done++)
			world.process(1.0f / 30);
		EXPECT_TRUE(near_relative(body.get_linear_velocity().y, want.velocity_y));
		EXPECT_TRUE(near_relative(body.get_transform().get_translation().y, want.y));
		EXPECT_EQ(body.get_linear_velocity().x, 0);
		EXPECT_EQ(body.get_transform().get_translation().x, 0);
	}
	world.remove_body(&body);
}

TEST_F(RigidBodyTest, AnUnregisteredBodyGainsNoGravity) {
	RigidBody body(sphere_volume(), 1);
	// Called by hand in the order a world's step uses. Gravity comes from the world's settings,
	// and this body has no world.
	body.integrate_forces(1.0f / 30);
	body.integrate_velocities(1.0f / 30);
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
	EXPECT_EQ(body.get_transform().get_translation(), Vector3());
}

TEST_F(RigidBodyTest, DampingNeverReversesAVelocity) {
	// Damping 0.1 per second: dt 10 stops the body exactly, dt 25 too.
	const real_t steps[] = { 10, 25 };
	// The plain factor 1 - 0.1 x dt is 0 at dt 10 but -1.5 at dt 25, which would send the body
	// backwards if it were not held at 0.
	for (real_t dt : steps) {
		SCOPED_TRACE(dt);
		RigidBody body(sphere_volume(), 1);
		// Applied off the centre so that it gives both a linear and an angular velocity to damp;
		// the assertion after it keeps the test from passing on a body that never turned.
		body.apply_impulse(Vector3(1, 0, 0), Vector3(0, 0, -0.1f));
		ASSERT_FALSE(body.get_angular_velocity() == Vector3());
		body.integrate_forces(dt);
		EXPECT_EQ(body.get_linear_velocity(), Vector3());
		EXPECT_EQ(body.get_angular_velocity(), Vector3());
	}
}

TEST_F(RigidBodyTest, AnImpulseTurnsAndPushesTheBody) {
	// Sphere of radius 0.5 and mass 1: principal moments 0.1.
	RigidBody body(sphere_volume(), 1);
	// The turning part is (1, 0, 0) x (0, 0, -0.1) = (0, 0.1, 0); divided by the moment 0.1, it is
	// 1 rad/s about y.
	body.apply_impulse(Vector3(1, 0, 0), Vector3(0, 0, -0.1f));
	EXPECT_TRUE(near(body.get_linear_velocity(), Vector3(0, 0, -0.1f)));
	EXPECT_TRUE(near(body.get_angular_velocity(), Vector3(0, 1, 0)));
	EXPECT_EQ(body.get_velocity_at_point(Vector3()), body.get_linear_velocity());
	// Linear velocity plus spin x offset: (0, 1, 0) x (0, 0, 1) = (1, 0, 0), added to (0, 0,
	// -0.1).
	EXPECT_TRUE(near(body.get_velocity_at_point(Vector3(0, 0, 1)), Vector3(1, 0, -0.1f)));

	// An immovable body takes none.
	RigidBody fixed(sphere_volume(), -1);
	fixed.apply_impulse(Vector3(1, 0, 0), Vector3(0, 0, -0.1f));
	EXPECT_EQ(fixed.get_linear_velocity(), Vector3());
	EXPECT_EQ(fixed.get_angular_velocity(), Vector3());
}

TEST_F(RigidBodyTest, IntegrationTurnsAboutTheWorldAxisAfterTheOrientation) {
	RigidBody body(sphere_volume(), 1);
	Matrix4 start;
	// A quarter turn about x takes the body's own y axis away from the world's, so turning about
	// the wrong one of the two gives a different basis.
	start.load_rotate(Vector3(1, 0, 0), real_t(Math_PI / 2));
	start.set_translation(Vector3(1, 2, 3));
	body.set_transform(start);
	body.apply_impulse(Vector3(1, 0, 0), Vector3(0, 0, -0.1f)); // spin 1 rad/s about world y
	body.integrate_velocities(0.5f);

	Matrix4 turn;
	turn.load_rotate(Vector3(0, 1, 0), 0.5f);
	// The turn goes on the left to act about the world axis. The product also swings the
	// translation about the origin, so only its basis is used; the position is checked on its own
	// as 3 - 0.1 x 0.5.
	Matrix4 want_basis = turn * start;
	Matrix4 got = body.get_transform();
	EXPECT_TRUE(near(got.get_x(), want_basis.get_x()));
	EXPECT_TRUE(near(got.get_y(), want_basis.get_y()));
	EXPECT_TRUE(near(got.get_z(), want_basis.get_z()));
	EXPECT_TRUE(near(got.get_translation(), Vector3(1, 2, 3 - 0.05f)));
}

TEST_F(RigidBodyTest, TheSameImpulseAtTwoOrientationsTurnsRotatedCopies) {
	// Three different half sizes give three different moments. A cube or sphere has equal ones,
	// and its orientation would make no difference to the spin.
	IRef<Volume> brick = box_volume(Vector3(1, 0.5f, 0.25f));
	Matrix4 orientation;
	orientation.load_rotate(Vector3(1, 1, 0).get_normalized(), 0.7f);

	RigidBody upright(brick, 2);
	RigidBody turned(brick, 2);
	turned.set_transform(orientation);
	// Without this call the impulse would still be applied with the inertia of the unrotated
	// brick, because placing the body does not update it.
	turned.integrate_velocities(1.0f / 30); // at rest: only refreshes the world inertia

	Vector3 point(0.9f, 0.3f, -0.2f);
	Vector3 impulse(0.1f, -0.4f, 0.25f);
	upright.apply_impulse(point, impulse);
	// The orientation has no translation, so the same call rotates a point and a direction alike.
	turned.apply_impulse(orientation.transform_copy(point), orientation.transform_copy(impulse));
	Vector3 want = orientation.transform_copy(upright.get_angular_velocity());
	EXPECT_TRUE(near(turned.get_angular_velocity(), want));
	// And not the same vector: the orientation matters.
	EXPECT_FALSE(near(turned.get_angular_velocity(), upright.get_angular_velocity()));
}

TEST_F(RigidBodyTest, SetTransformMovesTheBoxOnlyAtTheNextIntegration) {
	Physics world(10);
	// Without gravity the step leaves the body at height 0, so the later hit is on its top face at
	// y = 0.5.
	world.get_world_settings()->set_gravity(Vector3());
	RigidBody body(box_volume(0.5f), 1);
	EmissionCounter counter;
	body.transform_changed.connect(Method(&counter, &EmissionCounter::count));
	world.register_body(&body);

	body.set_transform(translated(Vector3(10, 0, 0)));
	EXPECT_EQ(counter.emissions, 0);
	Vector3 point, normal;
	// The broad phase still files the body where it was.
	EXPECT_EQ(world.intersect_segment(Vector3(10, 5, 0), Vector3(10, -5, 0), point, normal), nullptr);
	world.process(1.0f / 30);
	EXPECT_EQ(counter.emissions, 1);
	EXPECT_EQ(world.intersect_segment(Vector3(10, 5, 0), Vector3(10, -5, 0), point, normal), &body);
	EXPECT_TRUE(near(point, Vector3(10, 0.5f, 0)));
	world.remove_body(&body);
}

TEST_F(RigidBodyTest, TheBaseSegmentTestNeedsAVolumeAndNoPureCollision) {
	RigidBody body(box_volume(0.5f), 1);
	body.set_transform(translated(Vector3(0, 0, 2)));
	Vector3 point, normal;
	// The body's own test uses the new placement at once, with no integration in between, unlike a
	// query through the world. The near face is at 2 - 0.5 = 1.5.
	ASSERT_TRUE(body.intersect_segment(Vector3(0, 0, 0), Vector3(0, 0, 4), point, normal));
	EXPECT_TRUE(near(point, Vector3(0, 0, 1.5f)));
	EXPECT_TRUE(near(normal, Vector3(0, 0, -1)));

	PureStandIn map;
	ReportRecorder recorder;
	EXPECT_FALSE(map.PhysicsBody::intersect_segment(Vector3(0, 0, 0), Vector3(0, 0, 4), point, normal));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' is_pure_collision() ' failed. returned: false" });
}

TEST_F(RigidBodyTest, TheOwnerIsHeldWeakly) {
	RigidBody body(sphere_volume(), 1);
	EXPECT_TRUE(body.get_owner().is_null());
	{
		// The only lasting reference to this owner ends with the block, and the body's link must
		// then read as null.
		IRef<RecordingOwner> owner = RecordingOwner::make();
		body.set_owner(owner);
		EXPECT_EQ(body.get_owner().ptr(), owner.ptr());
	}
	EXPECT_TRUE(body.get_owner().is_null());

	// This owner stays alive to the end, so the null read below can only come from clearing the
	// link, not from the owner's death.
	IRef<RecordingOwner> owner = RecordingOwner::make();
	body.set_owner(owner);
	ReportRecorder recorder;
	body.set_owner(IRef<IAPI>());
	EXPECT_TRUE(body.get_owner().is_null());
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(RigidBodyTest, EachBodyIsYoungerThanTheOneMadeBefore) {
	RigidBody first(sphere_volume(), 1);
	// A different kind of body in the middle shows that the serials come from one sequence shared
	// across body types.
	PureStandIn second;
	RigidBody third(sphere_volume(), 1);
	EXPECT_LT(first.get_serial(), second.get_serial());
	EXPECT_LT(second.get_serial(), third.get_serial());
}

} // namespace
