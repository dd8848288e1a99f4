// Whole worlds of static, rigid and character bodies, stepped as the scene's
// main loop steps them (dt 1/30, default gravity, 10 iterations), checked
// against what a player would see: boxes rest, spheres do not bounce,
// characters slide along walls, climb low steps but not high ones, and
// ride moving platforms.

#include "tests/physics/physics_test_support.h"

#include <algorithm>
#include <cmath>

#include "collision/pill_volume.h"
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

// A body on the x axis flies at a thin static wall whose near face is at
// x = 5 and never gets past it, however fast, however thin the wall, in any
// of 60 steps: its centre stays on the near side, and in the end it has no
// speed into the wall left.
TEST_F(ScenarioTest, AFastBodyNeverPassesAThinStaticWall) {
	struct Shape {
		const char *name;
		IRef<Volume> (*make)();
		Matrix4 turn; // the body's orientation
	};
	Matrix4 corner_first; // a cube with a vertex leading along x
	corner_first.load_rotate(Vector3(0, 0, 1), 0.6f);
	corner_first = corner_first * [] { Matrix4 m; m.load_rotate(Vector3(0, 1, 0), 0.7f); return m; }();
	Matrix4 lying; // the pill's axis along the motion
	lying.load_rotate(Vector3(0, 0, 1), 1.5707964f);
	const Shape shapes[] = {
		{ "sphere", [] { return sphere_volume(0.25f); }, Matrix4() },
		{ "box", [] { return box_volume(0.25f); }, Matrix4() },
		{ "box corner first", [] { return box_volume(0.25f); }, corner_first },
		{ "prism", [] { return IRef<Volume>(pool_new(ConvexPolygonVolume(6, 0.25f, 0.25f))); }, corner_first },
		{ "standing pill", [] { return IRef<Volume>(pool_new(PillVolume(0.5f, 0.25f))); }, Matrix4() },
		{ "lying pill", [] { return IRef<Volume>(pool_new(PillVolume(0.5f, 0.25f))); }, lying },
	};
	const real_t speeds[] = { 30, 100, 300 };
	// Slabs of a box 0.1 and 0.01 thick, and a sheet of two triangles
	// facing the body, which has no thickness at all.
	const real_t thicknesses[] = { 0.1f, 0.01f, 0 };
	// How far the body's leading point starts from the wall: in the
	// middle of a step at 30 units per second, or already almost touching.
	const real_t gaps[] = { 4.5f, 0.005f };
	const Vector3 headings[] = { Vector3(1, 0, 0), Vector3(1, 0.3f, -0.2f).get_normalized() };

	for (const Shape &shape : shapes) {
		for (real_t speed : speeds) {
			for (real_t thickness : thicknesses) {
				for (real_t gap : gaps) {
					for (const Vector3 &heading : headings) {
						SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(speed) + ", wall " + std::to_string(thickness) + ", gap " + std::to_string(gap) + ", heading " + text_of(heading));
						Scene scene;
						const real_t face = 5;
						if (thickness > 0) {
							scene.add_static(box_volume(Vector3(thickness / 2, 40, 40)), Vector3(face + thickness / 2, 0, 0));
						} else {
							const Vector3 corners[4] = { Vector3(face, -40, -40), Vector3(face, 40, -40), Vector3(face, 40, 40), Vector3(face, -40, 40) };
							scene.add_static(IRef<Volume>(mesh_of({ Face3(corners[0], corners[1], corners[2]), Face3(corners[0], corners[2], corners[3]) })));
						}
						IRef<Volume> volume = shape.make();
						real_t min = 0, max = 0;
						volume->project_range(Vector3(1, 0, 0), shape.turn, min, max);
						Matrix4 placed = shape.turn;
						placed.set_translation(Vector3(face - gap - max, 0, 0));
						RigidBody *body = scene.add(pool_new(RigidBody(volume, 1)));
						body->set_transform(placed);
						body->apply_impulse(Vector3(), heading * speed);

						for (int step = 0; step < 60; step++) {
							scene.step();
							if (origin_of(body).x >= face) {
								ADD_FAILURE() << "through the wall in step " << step;
								break;
							}
						}
						EXPECT_LT(body->get_linear_velocity().x, 0.01f);
					}
				}
			}
		}
	}
}

// Resting on a floor, a body stands a little into it, and so does the
// leading point of its motion along the floor: a wall ahead must still stop
// it, whatever the floor's faces say about that point.
TEST_F(ScenarioTest, AFastBodySlidingAlongAFloorNeverPassesAThinWall) {
	struct Shape {
		const char *name;
		IRef<Volume> (*make)();
	};
	const Shape shapes[] = {
		{ "box", [] { return box_volume(0.25f); } },
		{ "sphere", [] { return sphere_volume(0.25f); } },
	};
	const real_t speeds[] = { 30, 100, 300 };
	for (const Shape &shape : shapes) {
		for (real_t speed : speeds) {
			SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(speed));
			Scene scene;
			const real_t face = 5;
			scene.add_static(box_volume(Vector3(100, 0.5f, 100)), Vector3(0, -0.5f, 0));
			scene.add_static(box_volume(Vector3(0.005f, 40, 40)), Vector3(face + 0.005f, 0, 0));
			RigidBody *body = scene.add(make_body(shape.make(), 1, Vector3(0, 0.25f, 0)));
			scene.step(STEPS_PER_SECOND);
			ASSERT_LT(origin_of(body).y, 0.25f) << "resting a little in the floor";
			body->apply_impulse(Vector3(), Vector3(speed, 0, 0));
			for (int step = 0; step < 60; step++) {
				scene.step();
				if (origin_of(body).x >= face) {
					ADD_FAILURE() << "through the wall in step " << step;
					break;
				}
			}
		}
	}
}

// A floor of two triangles lying in the plane y = 0 has a box of no height;
// it still holds a box and a sphere dropped on it, as a floor of a static
// box does.
TEST_F(ScenarioTest, ABodyDroppedOnAFlatMeshFloorRestsOnIt) {
	struct Case {
		const char *name;
		IRef<Volume> volume; // half as high as it is: at rest, its centre is 0.5 up
	};
	const Case cases[] = {
		{ "box", box_volume(0.5f) },
		{ "sphere", sphere_volume(0.5f) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Scene scene;
		const Vector3 corners[4] = { Vector3(-10, 0, -10), Vector3(10, 0, -10), Vector3(10, 0, 10), Vector3(-10, 0, 10) };
		scene.add_static(IRef<Volume>(mesh_of({ Face3(corners[0], corners[1], corners[2]), Face3(corners[0], corners[2], corners[3]) })));
		RigidBody *body = scene.add(make_body(c.volume, 1, Vector3(0, 2, 0)));
		scene.step(3 * STEPS_PER_SECOND);
		EXPECT_NEAR(origin_of(body).y, 0.5f, 0.01f);
		EXPECT_LT(body->get_linear_velocity().length(), 0.01f);
	}
}

// The wall's guard acts only on speed into a face that could take a body past
// it in one step: a box sliding fast along a floor of a static box keeps the
// solver's contacts, and with them its friction.
TEST_F(ScenarioTest, AFastBoxSlidingAlongAFloorIsStoppedByFriction) {
	Scene scene;
	scene.add_static(box_volume(Vector3(100, 0.5f, 100)), Vector3(0, -0.5f, 0));
	RigidBody *box = scene.add(make_body(box_volume(0.5f), 1, Vector3(0, 0.4999f, 0)));
	box->apply_impulse(Vector3(), Vector3(12, 0, 0));
	scene.step(40);
	EXPECT_NEAR(origin_of(box).x, 6.6107f, 0.001f);
	EXPECT_LT(box->get_linear_velocity().length(), 0.01f);
}

} // namespace
