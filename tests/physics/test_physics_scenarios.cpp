// Whole worlds of static, rigid and character bodies, stepped as the scene's
// main loop steps them (dt 1/30, default gravity, 10 iterations), checked
// against what a player would see: boxes rest, spheres do not bounce,
// characters slide along walls, climb low steps but not high ones, and
// ride moving platforms.

#include "tests/physics/physics_test_support.h"

#include <algorithm>
#include <cmath>

#include "physics/character_body.h"
#include "physics/static_body.h"
#include "tests/support/report_recorder.h"

namespace {

class ScenarioTest : public PhysicsTest {};

const real_t DT = 1.0f / 30;
const int STEPS_PER_SECOND = 30;

// A world and the bodies made for it, destroyed with it (bodies first).
struct Scene {
	Physics world;
	std::vector<PhysicsBody *> bodies;

	Scene() :
			world(Physics::DEFAULT_MAX_ITERATIONS) {}
	~Scene() {
		for (PhysicsBody *body : bodies)
			pool_delete(body);
	}

	template <class T>
	T *add(T *p_body) {
		bodies.push_back(p_body);
		world.register_body(p_body);
		return p_body;
	}
	StaticBody *add_static(IRef<Volume> p_volume, const Vector3 &p_at = Vector3()) {
		StaticBody *body = pool_new(StaticBody(p_volume));
		body->teleport(translated(p_at));
		return add(body);
	}
	// A sphere character of radius 0.5 and mass 1 at p_at.
	CharacterBody *add_character(const Vector3 &p_at, real_t p_walk_max_velocity, const Vector3 &p_target) {
		CharacterBody *body = pool_new(CharacterBody(sphere_volume(0.5f), 1));
		body->set_transform(translated(p_at));
		body->set_walk_max_velocity(p_walk_max_velocity);
		body->set_target_dir(p_target);
		return add(body);
	}
	void step(int p_count = 1) {
		for (int i = 0; i < p_count; i++)
			world.process(DT);
	}
};

Vector3 origin_of(PhysicsBody *p_body) {
	return p_body->get_transform().get_translation();
}

// The angle between the body's own up and the world's.
real_t tilt_of(PhysicsBody *p_body) {
	real_t c = p_body->get_transform().get_y().get_normalized().dot(Vector3(0, 1, 0));
	return std::acos(std::min(real_t(1), std::max(real_t(-1), c)));
}

TEST_F(ScenarioTest, ABoxReleasedOnAPlaneComesToRestAndStays) {
	Scene scene;
	scene.add_static(plane_volume());
	RigidBody *box = scene.add(make_body(box_volume(0.5f), 1, Vector3(0, 0.5f, 0)));

	scene.step(3 * STEPS_PER_SECOND);
	Vector3 rest = origin_of(box);
	EXPECT_NEAR(rest.y, 0.4999f, 0.001f);
	EXPECT_LT(tilt_of(box), 0.01f);
	EXPECT_LT(box->get_linear_velocity().length(), 0.01f);

	for (int i = 0; i < 10 * STEPS_PER_SECOND; i++) {
		scene.step();
		SCOPED_TRACE(i);
		ASSERT_NEAR(origin_of(box).y, 0.4999f, 0.001f);
		ASSERT_LT(tilt_of(box), 0.01f);
		ASSERT_LT(box->get_linear_velocity().length(), 0.01f);
		ASSERT_LT(origin_of(box).distance_to(rest), 0.01f);
	}
}

// Bounce is reported, never used: the solver has no restitution.
std::vector<Matrix4> drop_sphere(real_t p_bounce) {
	Scene scene;
	scene.add_static(plane_volume());
	RigidBody *sphere = make_body(sphere_volume(0.5f), 1, Vector3(0, 1.5f, 0));
	sphere->set_bounce(p_bounce);
	scene.add(sphere);
	std::vector<Matrix4> path;
	for (int i = 0; i < 3 * STEPS_PER_SECOND; i++) {
		scene.step();
		path.push_back(sphere->get_transform());
	}
	return path;
}

TEST_F(ScenarioTest, ASphereDroppedWithFullBounceDoesNotBounce) {
	std::vector<Matrix4> bouncy = drop_sphere(1.0f);
	std::vector<Matrix4> dull = drop_sphere(0.0f);
	ASSERT_EQ(bouncy.size(), dull.size());
	for (size_t i = 0; i < bouncy.size(); i++)
		ASSERT_TRUE(same_bits(bouncy[i], dull[i])) << "step " << i + 1;

	size_t contact = 0;
	while (contact < bouncy.size() && bouncy[contact].get_translation().y > 0.5f)
		contact++;
	ASSERT_LT(contact, bouncy.size()) << "it never reached the plane";
	real_t highest = 0;
	for (size_t i = contact; i < bouncy.size(); i++)
		highest = std::max(highest, bouncy[i].get_translation().y);
	EXPECT_LE(highest, 0.51f);
	EXPECT_NEAR(bouncy.back().get_translation().y, 0.4999f, 1e-4f);
}

TEST_F(ScenarioTest, ACharacterSlidesAlongAWall) {
	Scene scene;
	scene.add_static(plane_volume());
	// Its face is at z = -1.
	scene.add_static(box_volume(Vector3(20, 2, 0.5f)), Vector3(10, 2, -1.5f));
	CharacterBody *character = scene.add_character(Vector3(0, 0.5f, 0), 3, Vector3(1, 0, -1).get_normalized());

	scene.step();
	for (int i = 1; i < 3 * STEPS_PER_SECOND; i++) {
		scene.step();
		SCOPED_TRACE(i + 1);
		ASSERT_TRUE(character->is_on_floor());
		ASSERT_GE(origin_of(character).z, -0.6f);
	}
	EXPECT_GT(origin_of(character).x, 5);
}

TEST_F(ScenarioTest, ACharacterClimbsALowStepAndNotAHighOne) {
	struct Case {
		real_t top; // of the step, whose face is at x = 2
		bool climbs;
	};
	const Case cases[] = { { 0.05f, true }, { 0.45f, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.top);
		Scene scene;
		scene.add_static(plane_volume());
		scene.add_static(box_volume(Vector3(10, c.top / 2, 5)), Vector3(12, c.top / 2, 0));
		CharacterBody *character = scene.add_character(Vector3(0, 0.5f, 0), 3, Vector3(1, 0, 0));
		for (int i = 0; i < 3 * STEPS_PER_SECOND; i++) {
			scene.step();
			if (!c.climbs) {
				SCOPED_TRACE(i + 1);
				ASSERT_LT(origin_of(character).y, 0.52f);
				ASSERT_LT(origin_of(character).x, 2);
			}
		}
		if (c.climbs) {
			EXPECT_GT(origin_of(character).x, 2);
			EXPECT_NEAR(origin_of(character).y, 0.5499f, 0.005f);
		}
	}
}

TEST_F(ScenarioTest, ACharacterRidesAMovingPlatform) {
	Scene scene;
	Vector3 platform_at(0, -0.5f, 0);
	StaticBody *platform = scene.add_static(box_volume(Vector3(5, 0.5f, 5)), platform_at);
	CharacterBody *character = scene.add_character(Vector3(0, 0.5f, 0), 0, Vector3(0, 0, -1));
	scene.step(5);
	ASSERT_TRUE(character->is_on_floor());

	for (int move = 1; move <= 30; move++) {
		SCOPED_TRACE(move);
		platform_at.x += 0.05f;
		platform->set_transform(translated(platform_at));
		real_t before = origin_of(character).x;
		scene.step();
		real_t moved = origin_of(character).x - before;
		// The first move's step asks for the floor's velocity before the
		// platform has seen a dt.
		EXPECT_NEAR(moved, move == 1 ? 0 : 0.05f, 1e-4f);
		EXPECT_EQ(origin_of(platform), platform_at);
	}
	real_t before = origin_of(character).x;
	scene.step();
	EXPECT_NEAR(origin_of(character).x, before, 1e-4f);
}

} // namespace
