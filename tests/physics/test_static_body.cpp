// StaticBody: placed at once by teleport, moved kinematically by
// set_transform with the move's velocities shown for one step, immovable,
// and an influence zone when not collidable. Also the body without a
// volume, for static and character bodies alike.

#include "tests/physics/physics_test_support.h"

#include <cmath>
#include <functional>
#include <limits>

#include "physics/character_body.h"
#include "physics/finite.h"
#include "physics/static_body.h"
#include "tests/support/report_recorder.h"
#include "types/math/math_funcs.h"

namespace {

class StaticBodyTest : public PhysicsTest {};

const real_t DT = 1.0f / 30;

// Counts the integrations the world asks of it, and emissions of its
// transform_changed.
class CountingStatic : public StaticBody, public SignalTarget {
public:
	int forces = 0;
	int velocities = 0;
	int emissions = 0;

	void integrate_forces(real_t p_dt) override {
		forces++;
		StaticBody::integrate_forces(p_dt);
	}
	void integrate_velocities(real_t p_dt) override {
		velocities++;
		StaticBody::integrate_velocities(p_dt);
	}
	void count() { emissions++; }

	explicit CountingStatic(IRef<Volume> p_volume) :
			StaticBody(p_volume) {
		transform_changed.connect(Method(this, &CountingStatic::count));
	}
};

Matrix4 turned_y(real_t p_angle) {
	Matrix4 m;
	m.rotate_y(p_angle);
	return m;
}

TEST_F(StaticBodyTest, ATeleportedBodyIsThereAtOnceAndNeverProcessed) {
	Physics world(Physics::DEFAULT_MAX_ITERATIONS);
	CountingStatic body(box_volume(0.5f));
	world.register_body(&body);
	body.teleport(translated(Vector3(3, 0, 0)));
	EXPECT_EQ(body.emissions, 1);
	EXPECT_FALSE(body.can_process());
	// The broad phase has already filed the box where it now is.
	Vector3 point, normal;
	EXPECT_EQ(world.intersect_segment(Vector3(3, 5, 0), Vector3(3, -5, 0), point, normal), &body);
	EXPECT_TRUE(near(point, Vector3(3, 0.5f, 0)));

	for (int i = 0; i < 3; i++) {
		world.process(DT);
		EXPECT_EQ(body.get_linear_velocity(), Vector3());
		EXPECT_EQ(body.get_angular_velocity(), Vector3());
	}
	EXPECT_EQ(body.forces + body.velocities, 0);
	EXPECT_EQ(body.get_transform(), translated(Vector3(3, 0, 0)));
	world.remove_body(&body);
}

// The world's order, by hand: integrate_forces, the solver (which reads the
// velocities), integrate_velocities.
TEST_F(StaticBodyTest, AMoveShowsItsVelocitiesOnlyBetweenTheTwoIntegrations) {
	struct Case {
		const char *name;
		bool teleported; // to the identity first, as collision nodes place bodies
		Matrix4 target;
		Vector3 want_linear;
		Vector3 want_angular;
	};
	const Case cases[] = {
		{ "a step along x", true, translated(Vector3(1, 0, 0)), Vector3(30, 0, 0), Vector3() },
		{ "a new body's first move, from the identity", false, translated(Vector3(0, 2, 0)), Vector3(0, 60, 0), Vector3() },
		// x and z each turn a quarter about y: the sum is twice the rate.
		{ "a quarter turn about y", true, turned_y(Math_PI / 2), Vector3(), Vector3(0, Math_PI / DT, 0) },
		// Every basis vector ends opposite itself or where it was.
		{ "a half turn about y", true, turned_y(Math_PI), Vector3(), Vector3() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		StaticBody body(box_volume(0.5f));
		if (c.teleported)
			body.teleport(Matrix4());
		body.set_transform(c.target);
		EXPECT_TRUE(body.can_process());
		// No dt yet: a move has no velocity before its step's forces.
		EXPECT_EQ(body.get_linear_velocity(), Vector3());

		body.integrate_forces(DT);
		EXPECT_EQ(body.get_transform(), Matrix4());
		for (int query = 0; query < 2; query++) {
			EXPECT_TRUE(near(body.get_linear_velocity(), c.want_linear));
			Vector3 angular = body.get_angular_velocity();
			EXPECT_NEAR(angular.x, c.want_angular.x, 1e-3f);
			EXPECT_NEAR(angular.y, c.want_angular.y, 1e-3f);
			EXPECT_NEAR(angular.z, c.want_angular.z, 1e-3f);
		}

		body.integrate_velocities(DT);
		EXPECT_EQ(body.get_transform(), c.target);
		EXPECT_EQ(body.get_linear_velocity(), Vector3());
		EXPECT_EQ(body.get_angular_velocity(), Vector3());
		EXPECT_FALSE(body.can_process());
	}
}

TEST_F(StaticBodyTest, ANewBodyMovesInItsFirstStepAndThenRests) {
	Physics world(Physics::DEFAULT_MAX_ITERATIONS);
	CountingStatic placed(box_volume(0.5f));
	placed.set_transform(translated(Vector3(0, 0, 4)));
	CountingStatic unplaced(box_volume(0.5f));
	world.register_body(&placed);
	world.register_body(&unplaced);
	for (int i = 0; i < 3; i++)
		world.process(DT);
	EXPECT_EQ(placed.get_transform(), translated(Vector3(0, 0, 4)));
	EXPECT_EQ(unplaced.get_transform(), Matrix4());
	CountingStatic *bodies[] = { &placed, &unplaced };
	for (CountingStatic *body : bodies) {
		EXPECT_EQ(body->forces, 1);
		EXPECT_EQ(body->velocities, 1);
		EXPECT_EQ(body->emissions, 1);
		EXPECT_FALSE(body->can_process());
		world.remove_body(body);
	}
}

// A platform lifted 0.1 in one step lifts the box resting on it: the solver
// saw the platform's velocity.
TEST_F(StaticBodyTest, AKinematicMovePushesWhatItTouches) {
	Physics world(Physics::DEFAULT_MAX_ITERATIONS);
	StaticBody platform(box_volume(Vector3(5, 0.5f, 5)));
	platform.teleport(translated(Vector3(0, -0.5f, 0)));
	RigidBody box(box_volume(0.5f), 1);
	box.set_transform(translated(Vector3(0, 0.5f, 0)));
	world.register_body(&platform);
	world.register_body(&box);
	for (int i = 0; i < 10; i++)
		world.process(DT);
	real_t rest = box.get_transform().get_translation().y;

	platform.set_transform(translated(Vector3(0, -0.4f, 0)));
	world.process(DT);
	EXPECT_GT(box.get_linear_velocity().y, 2.5f);
	EXPECT_GT(box.get_transform().get_translation().y, rest + 0.08f);
	EXPECT_EQ(platform.get_linear_velocity(), Vector3());
	world.remove_body(&platform);
	world.remove_body(&box);
}

// Sent somewhere that is not a number (twice, by a move and by a teleport),
// the platform refuses each with a report and stays; what stands on it
// stays standing, with finite numbers, and the steps report nothing.
TEST_F(StaticBodyTest, APlatformMovedToNoNumberStaysWhereItIs) {
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	Physics world(Physics::DEFAULT_MAX_ITERATIONS);
	StaticBody platform(box_volume(Vector3(5, 0.5f, 5)));
	platform.teleport(translated(Vector3(0, -0.5f, 0)));
	CharacterBody character(sphere_volume(0.5f), 1);
	character.set_transform(translated(Vector3(0, 0.5f, 0)));
	RigidBody box(box_volume(0.5f), 1);
	box.set_transform(translated(Vector3(2, 0.5f, 0)));
	world.register_body(&platform);
	world.register_body(&character);
	world.register_body(&box);
	for (int i = 0; i < 5; i++)
		world.process(DT);

	ReportRecorder recorder;
	platform.set_transform(translated(Vector3(nan, 0, 0)));
	world.process(DT);
	platform.teleport(translated(Vector3(0, nan, 0)));
	for (int i = 0; i < 10; i++)
		world.process(DT);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !is_finite(p_transform) ' failed.", "Condition ' !is_finite(p_transform) ' failed." }));
	EXPECT_EQ(platform.get_transform().get_translation(), Vector3(0, -0.5f, 0));
	PhysicsBody *carried[] = { &character, &box };
	for (PhysicsBody *body : carried) {
		EXPECT_TRUE(is_finite(body->get_linear_velocity()));
		EXPECT_TRUE(is_finite(body->get_transform().get_translation()));
		EXPECT_GT(body->get_transform().get_translation().y, 0);
	}
	world.remove_body(&platform);
	world.remove_body(&character);
	world.remove_body(&box);
}

TEST_F(StaticBodyTest, TheBodyIsImmovable) {
	StaticBody body(box_volume(0.5f));
	body.teleport(translated(Vector3(1, 2, 3)));
	EXPECT_EQ(body.get_inv_mass(), 0);
	Matrix4 zero;
	zero.load_zero();
	EXPECT_TRUE(same_bits(body.get_inv_inertia_tensor(), zero));
	body.apply_impulse(Vector3(1, 0, 0), Vector3(0, 100, 0));
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
	EXPECT_EQ(body.get_angular_velocity(), Vector3());
	EXPECT_EQ(body.get_transform(), translated(Vector3(1, 2, 3)));
	EXPECT_EQ(body.get_friction(), 1);
	EXPECT_EQ(body.get_bounce(), 0);
	EXPECT_FALSE(body.is_pure_collision());
}

TEST_F(StaticBodyTest, NotCollidableItIsAnInfluenceZone) {
	struct Case {
		bool collidable;
		int extra;
		int want;
	};
	const Case cases[] = { { true, 0, 1 }, { false, 0, 8 }, { true, 16, 17 }, { false, 16, 24 } };
	for (const Case &c : cases) {
		StaticBody body(plane_volume());
		body.set_collidable(c.collidable);
		body.set_extra_flags(c.extra);
		EXPECT_EQ(body.get_flags(), c.want) << c.collidable << " " << c.extra;
		EXPECT_EQ(body.is_collidable(), c.collidable);
	}
}

// A box released touching a plane: on the influence plane it falls through,
// while the pair keeps making contacts and the plane's owner hears of them.
TEST_F(StaticBodyTest, AnInfluenceZoneReportsContactsButPushesNothing) {
	for (bool collidable : { true, false }) {
		SCOPED_TRACE(collidable);
		Physics world(Physics::DEFAULT_MAX_ITERATIONS);
		StaticBody plane(plane_volume());
		plane.teleport(Matrix4());
		plane.set_collidable(collidable);
		IRef<RecordingOwner> owner = RecordingOwner::make();
		plane.set_owner(owner);
		RigidBody box(box_volume(0.5f), 1);
		box.set_transform(translated(Vector3(0, 0.5f, 0)));
		world.register_body(&plane);
		world.register_body(&box);
		for (int i = 0; i < 10; i++)
			world.process(DT);

		NarrowPair *pair = static_cast<BroadPhaseBasic *>(world.get_broad_phase())->get_pair(&plane, &box);
		ASSERT_NE(pair, nullptr);
		EXPECT_GT(pair->get_contact_count(), 0);
		ASSERT_FALSE(owner->calls.empty());
		EXPECT_EQ(owner->calls.back().method, "collision_notify");
		// The box's flags.
		EXPECT_EQ(owner->calls.back().arguments[2].get_int(), PhysicsBody::FLAG_DYNAMIC);
		real_t y = box.get_transform().get_translation().y;
		if (collidable)
			EXPECT_NEAR(y, 0.4999f, 0.001f);
		else
			EXPECT_LT(y, 0.1f);
		world.remove_body(&plane);
		world.remove_body(&box);
	}
}

TEST_F(StaticBodyTest, ABodyWithoutAVolumeIsRefused) {
	typedef std::function<PhysicsBody *()> Maker;
	const Maker makers[] = {
		[] { return pool_new(StaticBody(IRef<Volume>())); },
		[] { return pool_new(CharacterBody(IRef<Volume>(), 1)); },
	};
	for (const Maker &make : makers) {
		ReportRecorder recorder;
		PhysicsBody *body = make();
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_volume.is_null() ' failed." });
		EXPECT_EQ(body->get_aabb(), Rect3());

		recorder.clear();
		Physics world(Physics::DEFAULT_MAX_ITERATIONS);
		world.register_body(body);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !p_body->is_pure_collision() && p_body->get_volume().is_null() ' failed." });
		EXPECT_EQ(body->get_world(), nullptr);
		EXPECT_EQ(world.get_body_list().size(), 0);
		pool_delete(body);
	}
}

} // namespace
