// CharacterBody: its slots, the walking controller on a floor (damping,
// acceleration, braking), jumping, hover, the speed cap, floor detection,
// influence, a world without gravity, refused input, and bodies destroyed
// from inside its floor detection.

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

class CharacterBodyTest : public PhysicsTest {};

const real_t DT = 1.0f / 30;
const real_t G_DT = 9.8f * DT; // the speed gravity adds in a step

Vector3 horizontal(const Vector3 &p_v) {
	return Vector3(p_v.x, 0, p_v.z);
}

// A world with a static plane y = 0 and a sphere character of radius 0.5
// resting on it at the origin, stepped until it stands on the floor (its
// pair appears at the end of the first step). With p_floor false there is
// no plane: the character hangs in the air.
struct Ground {
	Physics world;
	StaticBody plane;
	CharacterBody character;

	explicit Ground(real_t p_mass = 1, bool p_floor = true, const Vector3 &p_gravity = Vector3(0, -9.8f, 0)) :
			world(Physics::DEFAULT_MAX_ITERATIONS), plane(plane_volume()), character(sphere_volume(0.5f), p_mass) {
		world.get_world_settings()->set_gravity(p_gravity);
		plane.teleport(Matrix4());
		character.set_transform(translated(Vector3(0, 0.5f, 0)));
		if (p_floor)
			world.register_body(&plane);
		world.register_body(&character);
		step(2);
	}
	~Ground() {
		if (plane.get_world())
			world.remove_body(&plane);
		if (character.get_world())
			world.remove_body(&character);
	}
	void step(int p_count = 1) {
		for (int i = 0; i < p_count; i++)
			world.process(DT);
	}
	real_t speed() { return horizontal(character.get_linear_velocity()).length(); }
};

TEST_F(CharacterBodyTest, TheSlotsOfACharacter) {
	CharacterBody body(sphere_volume(0.5f), 2);
	EXPECT_EQ(body.get_friction(), 0);
	EXPECT_EQ(body.get_bounce(), 0);
	EXPECT_EQ(body.get_inv_mass(), 0.5f);
	Matrix4 zero;
	zero.load_zero();
	EXPECT_TRUE(same_bits(body.get_inv_inertia_tensor(), zero));
	EXPECT_EQ(body.get_flags(), PhysicsBody::FLAG_DYNAMIC);
	body.set_influence(true);
	EXPECT_EQ(body.get_flags(), PhysicsBody::FLAG_INFLUENCE);
	body.set_influence(false);
	EXPECT_TRUE(body.is_cb());
	EXPECT_FALSE(body.has_kinetic_friction());
	EXPECT_FALSE(body.is_pure_collision());
	EXPECT_FALSE(body.is_on_floor());
	EXPECT_FALSE(body.is_going_up());

	// Only the origin is taken.
	Matrix4 placement = turned_z(Vector3(1, 2, 3));
	body.set_transform(placement);
	Matrix4 want = translated(Vector3(1, 2, 3));
	EXPECT_EQ(body.get_transform(), want);

	// The point is ignored, and nothing turns.
	body.apply_impulse(Vector3(5, 0, 0), Vector3(0, 2, 0));
	EXPECT_EQ(body.get_linear_velocity(), Vector3(0, 1, 0));
	EXPECT_EQ(body.get_angular_velocity(), Vector3());
	EXPECT_EQ(body.get_velocity_at_point(Vector3(5, 0, 0)), Vector3(0, 1, 0));
	body.reset_velocity();
	EXPECT_EQ(body.get_linear_velocity(), Vector3());
}

TEST_F(CharacterBodyTest, TheMassRuleGivesTheInverseMass) {
	struct Case {
		real_t mass;
		real_t want_inv_mass;
	};
	const Case cases[] = { { -1, 0 }, { 0, 1000000 }, { 4, 0.25f }, { 20000000, 0 } };
	for (const Case &c : cases) {
		CharacterBody body(sphere_volume(), c.mass);
		EXPECT_FLOAT_EQ(body.get_inv_mass(), c.want_inv_mass) << c.mass;
	}
	// One over a mass this small passes the float range: gravity would
	// make the velocity NaN at the first step. The mass is kept.
	CharacterBody body(sphere_volume(), 4);
	ReportRecorder recorder;
	body.set_mass(1e-39f);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !is_finite(new_inv_mass) ' failed." });
	EXPECT_EQ(body.get_inv_mass(), 0.25f);
	Physics world(Physics::DEFAULT_MAX_ITERATIONS);
	world.register_body(&body);
	world.process(1.0f / 30);
	EXPECT_TRUE(is_finite(body.get_linear_velocity()));
	world.remove_body(&body);
}

// With walk_max_velocity 0, a speed of 5 loses walk_damp x dt per step, and
// the last bit at once; the facing vector stays.
TEST_F(CharacterBodyTest, WithoutAWalkingSpeedTheBodySlowsDownAtWalkDamp) {
	Ground ground;
	ASSERT_TRUE(ground.character.is_on_floor());
	ground.character.set_target_dir(Vector3(1, 0, 0));
	ground.character.apply_impulse(Vector3(), Vector3(5, 0, 0));
	for (int step = 1; step <= 11; step++) {
		ground.step();
		SCOPED_TRACE(step);
		real_t want = step < 11 ? 5 - step * 14.0f / 30 : 0;
		EXPECT_NEAR(ground.speed(), want, 1e-4f);
		EXPECT_EQ(ground.character.get_facing_vector(), Vector3(0, 0, -1));
	}
}

// From standing, the first push is hdir x walk_accel x dt; the speed rises
// by that much each step and snaps to walk_max_velocity.
TEST_F(CharacterBodyTest, FromStandingTheBodyAcceleratesToItsWalkingSpeed) {
	Ground ground;
	ground.character.set_walk_max_velocity(5);
	ground.character.set_target_dir(Vector3(1, 0, 1));
	for (int step = 1; step <= 18; step++) {
		ground.step();
		SCOPED_TRACE(step);
		real_t want = step <= 16 ? step * 0.3f : 5;
		EXPECT_NEAR(ground.speed(), want, 1e-4f);
		Vector3 v = ground.character.get_linear_velocity();
		EXPECT_NEAR(v.x, v.z, 1e-4f);
	}
	// The body has turned to face where it goes, to within the 0.001 rad
	// at which turning stops.
	Vector3 target = Vector3(1, 0, 1).get_normalized();
	EXPECT_GT(ground.character.get_facing_vector().dot(target), std::cos(0.002f));
	EXPECT_GT(-ground.character.get_transform().get_z().dot(target), std::cos(0.002f));
}

// At full speed, a reversal sharper than 0.8 pi brakes first; a 120 degree
// turn only turns.
TEST_F(CharacterBodyTest, ASharpReversalBrakes) {
	struct Case {
		real_t turn; // radians, about y
		real_t min_speed;
		real_t max_speed;
	};
	const Case cases[] = { { Math_PI, 0, 0.5f }, { real_t(2 * Math_PI / 3), 5 - 1e-4f, 5 + 1e-4f } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.turn);
		Ground ground;
		ground.character.set_walk_max_velocity(5);
		ground.character.set_target_dir(Vector3(1, 0, 0));
		ground.character.apply_impulse(Vector3(), Vector3(5, 0, 0));
		ground.step();
		ASSERT_NEAR(ground.speed(), 5, 1e-4f);

		ground.character.set_target_dir(Vector3(std::cos(c.turn), 0, std::sin(c.turn)));
		ground.step();
		EXPECT_GE(ground.speed(), c.min_speed);
		EXPECT_LE(ground.speed(), c.max_speed);
	}
}

TEST_F(CharacterBodyTest, AJumpStartsOnlyOnTheFloor) {
	// Unregistered: nothing happens.
	CharacterBody alone(sphere_volume(), 2);
	alone.set_jump(true);
	EXPECT_FALSE(alone.is_jump());
	EXPECT_EQ(alone.get_linear_velocity(), Vector3());

	// In the air: the request is dropped.
	Ground air(2, false);
	ASSERT_FALSE(air.character.is_on_floor());
	Vector3 before = air.character.get_linear_velocity();
	air.character.set_jump(true);
	EXPECT_FALSE(air.character.is_jump());
	EXPECT_EQ(air.character.get_linear_velocity(), before);

	// On the floor: jump_impulse / mass upward, at once.
	Ground ground(2);
	before = ground.character.get_linear_velocity();
	ground.character.set_jump(true);
	EXPECT_TRUE(ground.character.is_jump());
	EXPECT_TRUE(near(ground.character.get_linear_velocity() - before, Vector3(0, 5, 0)));
	EXPECT_TRUE(ground.character.is_going_up());
	// Asking again while jumping drops the request.
	ground.character.set_jump(false);
	ground.character.set_jump(true);
	EXPECT_FALSE(ground.character.is_jump());
}

// Held, the jump rises under plain gravity; released while rising, each
// rising step adds three times gravity more; once falling, plain gravity.
TEST_F(CharacterBodyTest, ReleasingAJumpWhileRisingCutsItShort) {
	Ground ground(2);
	ground.character.set_jump(true);
	for (int i = 0; i < 5; i++) {
		real_t before = ground.character.get_linear_velocity().y;
		ground.step();
		if (i > 0) {
			EXPECT_NEAR(ground.character.get_linear_velocity().y, before - G_DT, 1e-4f);
		}
	}
	ASSERT_FALSE(ground.character.is_on_floor());
	ground.character.set_jump(false);
	EXPECT_FALSE(ground.character.is_jump());

	int shortened = 0;
	for (int i = 0; i < 8; i++) {
		real_t before = ground.character.get_linear_velocity().y;
		real_t want = before - G_DT;
		if (want > 0) {
			want -= 3 * G_DT;
			shortened++;
		}
		ground.step();
		EXPECT_NEAR(ground.character.get_linear_velocity().y, want, 1e-4f) << i;
	}
	EXPECT_GE(shortened, 2);
}

TEST_F(CharacterBodyTest, NoSpeedPassesThirtyFour) {
	Ground air(1, false);
	air.character.apply_impulse(Vector3(), Vector3(50, 0, 0));
	air.step();
	EXPECT_NEAR(air.character.get_linear_velocity().length(), 34, 1e-4f);
}

// Hover, with the request held: above jump_impulse + 4 nothing; falling
// faster than 4, the fall speed loses 40 percent; between, a lift.
TEST_F(CharacterBodyTest, HoverHoldsTheBodyUp) {
	struct Case {
		real_t vertical; // the speed the step starts with
		real_t want; // after the step
	};
	const real_t in_band = -G_DT; // after the forces, from rest
	const Case cases[] = {
		{ 15, 15 - G_DT },
		{ -10, 0.6f * (-10 - G_DT) },
		{ 0, in_band + (4 - in_band + 2 * 10) * DT + G_DT },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.vertical);
		Ground air(1, false);
		air.character.set_hover(true);
		air.character.set_jump(true);
		EXPECT_TRUE(air.character.is_jump());
		air.character.reset_velocity();
		air.character.apply_impulse(Vector3(), Vector3(0, c.vertical, 0));
		air.step();
		EXPECT_NEAR(air.character.get_linear_velocity().y, c.want, 1e-4f);
	}
}

// Only a contact from below with a body that is not an influence body puts
// the character on the floor.
TEST_F(CharacterBodyTest, OnlyWhatIsBelowAndNotAnInfluenceIsAFloor) {
	enum Floor {
		PLANE,
		INFLUENCE_PLANE,
		INFLUENCE_CHARACTER,
		WALL,
	};
	struct Case {
		const char *name;
		Floor floor;
		bool on_floor;
	};
	const Case cases[] = {
		{ "a plane", PLANE, true },
		{ "an influence plane", INFLUENCE_PLANE, false },
		{ "an influence character below", INFLUENCE_CHARACTER, false },
		{ "a wall beside", WALL, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Physics world(Physics::DEFAULT_MAX_ITERATIONS);
		CharacterBody character(sphere_volume(0.5f), 1);
		character.set_transform(translated(Vector3(0, 0.5f, 0)));
		StaticBody plane(plane_volume());
		StaticBody wall(box_volume(Vector3(0.5f, 10, 10)));
		CharacterBody below(sphere_volume(0.5f), 1);
		PhysicsBody *other = &plane;
		plane.teleport(Matrix4());
		if (c.floor == INFLUENCE_PLANE)
			plane.set_collidable(false);
		if (c.floor == INFLUENCE_CHARACTER) {
			below.set_transform(translated(Vector3(0, -0.5f, 0)));
			below.set_influence(true);
			other = &below;
		}
		if (c.floor == WALL) {
			// Its face at x = 0.5, touching the character's side.
			wall.teleport(translated(Vector3(1, 0, 0)));
			other = &wall;
		}
		world.register_body(other);
		world.register_body(&character);

		int contact_steps = 0;
		for (int i = 0; i < 10; i++) {
			world.process(DT);
			if (i > 0) {
				EXPECT_EQ(character.is_on_floor(), c.on_floor) << i;
			}
			NarrowPair *pair = static_cast<BroadPhaseBasic *>(world.get_broad_phase())->get_pair(&character, other);
			if (pair && pair->get_contact_count() > 0)
				contact_steps++;
		}
		EXPECT_GT(contact_steps, 3);
		world.remove_body(other);
		world.remove_body(&character);
	}
}

// Neither gravity nor its velocity moves it.
TEST_F(CharacterBodyTest, AnInfluenceCharacterIsFrozen) {
	Ground air(1, false);
	air.character.set_influence(true);
	air.character.apply_impulse(Vector3(), Vector3(3, 4, 0));
	Matrix4 placed = air.character.get_transform();
	Vector3 velocity = air.character.get_linear_velocity();
	air.step(5);
	EXPECT_EQ(air.character.get_transform(), placed);
	EXPECT_EQ(air.character.get_linear_velocity(), velocity);
	EXPECT_TRUE(air.character.is_influence());
}

// Without gravity `down` is zero: the body keeps world down to orient
// itself, so its box never collapses.
TEST_F(CharacterBodyTest, WithoutGravityTheBoxKeepsItsSize) {
	Physics world(Physics::DEFAULT_MAX_ITERATIONS);
	world.get_world_settings()->set_gravity(Vector3());
	CharacterBody character(box_volume(Vector3(0.5f, 1, 0.25f)), 1);
	character.set_walk_max_velocity(3);
	character.set_target_dir(Vector3(1, 0, 0));
	world.register_body(&character);
	for (int i = 0; i < 5; i++)
		world.process(DT);
	EXPECT_TRUE(near(character.get_aabb().size, Vector3(1, 2, 0.5f)));
	EXPECT_FALSE(character.is_on_floor());
	EXPECT_EQ(character.get_linear_velocity(), Vector3());

	character.set_facing_vector(Vector3(1, 0, 0));
	EXPECT_TRUE(near(character.get_aabb().size, Vector3(0.5f, 2, 1)));
	world.process(DT);
	EXPECT_TRUE(near(character.get_aabb().size, Vector3(0.5f, 2, 1)));
	world.remove_body(&character);
}

// A facing vector along up (or none at all) has no side to build a basis
// from: the rotation stays as it was.
TEST_F(CharacterBodyTest, AFacingVectorAlongUpKeepsTheRotation) {
	const Vector3 degenerate[] = { Vector3(0, 1, 0), Vector3(0, -3, 0), Vector3() };
	for (const Vector3 &facing : degenerate) {
		SCOPED_TRACE(text_of(facing));
		Ground ground;
		ground.character.set_facing_vector(Vector3(1, 0, 0));
		Matrix4 turned = ground.character.get_transform();
		ground.character.set_facing_vector(facing);
		EXPECT_TRUE(same_bits(ground.character.get_transform(), turned));
		ground.step();
		EXPECT_TRUE(near(ground.character.get_transform().get_x(), turned.get_x()));
		EXPECT_TRUE(near(ground.character.get_transform().get_y(), turned.get_y()));
		EXPECT_TRUE(near(ground.character.get_aabb().size, Vector3(1, 1, 1)));
	}
}

// Before the first step (and without gravity) spin turns about world down.
TEST_F(CharacterBodyTest, SpinTurnsTheTargetAboutDown) {
	CharacterBody fresh(sphere_volume(), 1);
	fresh.spin(Math_PI / 2);
	EXPECT_TRUE(near(fresh.get_target_dir(), Vector3(1, 0, 0)));

	Ground ground;
	ground.character.spin(Math_PI / 2);
	EXPECT_TRUE(near(ground.character.get_target_dir(), Vector3(1, 0, 0)));
}

TEST_F(CharacterBodyTest, ValuesThatAreNotNumbersAreRefused) {
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const real_t inf = std::numeric_limits<real_t>::infinity();
	struct Case {
		std::function<void(CharacterBody &)> act;
		const char *message;
	};
	const Case cases[] = {
		{ [&](CharacterBody &p_body) { p_body.set_target_dir(Vector3(nan, 0, 0)); }, "Condition ' !is_finite(p_dir) ' failed." },
		{ [&](CharacterBody &p_body) { p_body.set_facing_vector(Vector3(0, 0, inf)); }, "Condition ' !is_finite(p_facing) ' failed." },
		{ [&](CharacterBody &p_body) { p_body.apply_impulse(Vector3(), Vector3(0, nan, 0)); }, "Condition ' !is_finite(p_impulse) ' failed." },
		{ [&](CharacterBody &p_body) { p_body.apply_impulse(Vector3(), Vector3(-inf, 0, 0)); }, "Condition ' !is_finite(p_impulse) ' failed." },
		{ [&](CharacterBody &p_body) { p_body.spin(nan); }, "Condition ' !is_finite(p_angle) ' failed." },
		{ [&](CharacterBody &p_body) { p_body.set_mass(inf); }, "Condition ' !is_finite(p_mass) ' failed." },
		{ [&](CharacterBody &p_body) { p_body.set_walk_max_velocity(nan); }, "Condition ' !is_finite(p_velocity) ' failed." },
		{ [&](CharacterBody &p_body) { p_body.set_walk_accel(inf); }, "Condition ' !is_finite(p_accel) ' failed." },
		{ [&](CharacterBody &p_body) { p_body.set_walk_damp(nan); }, "Condition ' !is_finite(p_damp) ' failed." },
		{ [&](CharacterBody &p_body) { p_body.set_turn_speed(-inf); }, "Condition ' !is_finite(p_speed) ' failed." },
		{ [&](CharacterBody &p_body) { p_body.set_jump_impulse(nan); }, "Condition ' !is_finite(p_impulse) ' failed." },
		{ [&](CharacterBody &p_body) { p_body.set_jump_damp(inf); }, "Condition ' !is_finite(p_damp) ' failed." },
		{ [&](CharacterBody &p_body) { p_body.set_jump_accel_dump(nan); }, "Condition ' !is_finite(p_dump) ' failed." },
		{ [&](CharacterBody &p_body) { p_body.set_gravity_factor(nan); }, "Condition ' !is_finite(p_factor) ' failed." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		Ground ground;
		ground.character.set_walk_max_velocity(3);
		ReportRecorder recorder;
		c.act(ground.character);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.message });
		// Walking and jumping use every setting.
		ground.character.set_target_dir(Vector3(1, 0, 0));
		ground.character.set_jump(true);
		ground.step(3);
		ground.character.set_jump(false);
		ground.character.set_target_dir(Vector3(0, 0, -1));
		ground.step(60);
		EXPECT_TRUE(is_finite(ground.character.get_transform().get_translation()));
		EXPECT_TRUE(is_finite(ground.character.get_linear_velocity()));
		EXPECT_EQ(ground.character.get_target_dir(), Vector3(0, 0, -1));
		EXPECT_EQ(ground.character.get_inv_mass(), 1);
		EXPECT_NEAR(ground.character.get_transform().get_translation().y, 0.5f, 0.01f);
		EXPECT_TRUE(ground.character.is_on_floor());
	}
}

// The floor's operations run while the character detects its floor; a
// script behind them may destroy the floor or the character. The step must
// go on without touching either again.
TEST_F(CharacterBodyTest, ABodyDestroyedDuringFloorDetectionIsLeftAlone) {
	// Arms the floor's hook only while the character detects its floor.
	class ArmingCharacter : public CharacterBody {
	public:
		bool *armed;
		void notify_contact(PhysicsBody *p_other, const Vector3 &p_point, const Vector3 &p_normal) override {
			bool *flag = armed; // the body may be gone when the call returns
			*flag = true;
			CharacterBody::notify_contact(p_other, p_point, p_normal);
			*flag = false;
		}
		ArmingCharacter(bool *p_armed) :
				CharacterBody(sphere_volume(0.5f), 1), armed(p_armed) {}
	};

	const char *slots[] = { "get_flags", "get_inv_mass", "get_velocity_at_point" };
	for (const char *slot : slots) {
		for (bool destroy_floor : { true, false }) {
			SCOPED_TRACE(::testing::Message() << slot << (destroy_floor ? ", the floor" : ", the character"));
			ReportRecorder recorder;
			bool armed = false;
			Physics world(Physics::DEFAULT_MAX_ITERATIONS);
			// Immovable, so the character asks for its velocity too.
			ScriptedBody *floor = pool_new(ScriptedBody(box_volume(Vector3(5, 0.5f, 5)), -1));
			floor->set_transform(translated(Vector3(0, -0.5f, 0)));
			ArmingCharacter *character = pool_new(ArmingCharacter(&armed));
			character->set_transform(translated(Vector3(0, 0.5f, 0)));
			world.register_body(floor);
			world.register_body(character);
			world.process(DT);
			world.process(DT);
			ASSERT_TRUE(character->is_on_floor());

			bool struck = false;
			ScriptedBody::Hook hook = [&](ScriptedBody *p_self, const std::string &p_slot) {
				if (!armed || struck || p_slot != slot)
					return false;
				struck = true;
				if (destroy_floor) {
					pool_delete(floor);
					floor = nullptr;
					return true;
				}
				pool_delete(character);
				character = nullptr;
				return false;
			};
			floor->hook = &hook;
			for (int i = 0; i < 3; i++)
				world.process(DT);
			EXPECT_TRUE(struck);
			PhysicsBody *left = floor ? static_cast<PhysicsBody *>(floor) : character;
			ASSERT_NE(left, nullptr);
			EXPECT_EQ(world.get_body_list().size(), 1);
			EXPECT_EQ(world.get_body_list().begin()->get(), left);
			EXPECT_EQ(world.get_broad_phase()->get_pair_list()->size(), 0);
			pool_delete(left);
		}
	}
}

} // namespace
