// The step's results over a scene large enough to run every stage at load:
// a pile of 1,000 boxes dropped onto a floor. Whatever is done to make the
// step cheaper, its bodies must end where they always have, with the same
// velocities, bit for bit.

#include "tests/physics/physics_test_support.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "physics/static_body.h"

namespace {

class StepResultsTest : public PhysicsTest {};

// data/pile_1000_after_60_steps.bin: for each box in the order made, its
// position, linear velocity and angular velocity after 60 steps, nine
// little-endian 32-bit floats, as the step gave them before it was made
// faster.
const char *const PILE_RESULTS = PHYSICS_TEST_DATA "/pile_1000_after_60_steps.bin";
const int PILE_BOXES = 1000;
const int PILE_LAYERS = 8;
const int PILE_STEPS = 60;
const int VALUES_PER_BOX = 9;
// data/mixed_scene_after_40_steps.bin: the same nine values for each rigid
// body of mixed_scene_after_steps, in the order it lists them.
const char *const MIXED_RESULTS = PHYSICS_TEST_DATA "/mixed_scene_after_40_steps.bin";
const int MIXED_BODIES = 21;

// The body's position, linear velocity and angular velocity.
void append_state(std::vector<float> &r_values, RigidBody *p_body) {
	const Vector3 state[3] = { p_body->get_transform().get_translation(), p_body->get_linear_velocity(), p_body->get_angular_velocity() };
	for (const Vector3 &v : state) {
		r_values.push_back(v.x);
		r_values.push_back(v.y);
		r_values.push_back(v.z);
	}
}

// 1,000 boxes of half width 0.5 and mass 1 in 8 layers on a grid of
// spacing 1.5, each layer 1.5 above the last and shifted by 0.3 in x and z
// every other layer, dropped from 0.5 above a static floor box whose top is
// y = 0; stepped 60 times by 1/30 with 10 iterations.
std::vector<float> pile_after_steps() {
	Physics world(Physics::DEFAULT_MAX_ITERATIONS);
	const real_t spacing = 1.5f;
	int per_layer = (PILE_BOXES + PILE_LAYERS - 1) / PILE_LAYERS;
	int side = int(std::ceil(std::sqrt(double(per_layer))));
	real_t extent = side * spacing;
	StaticBody floor(box_volume(Vector3(extent / 2 + 2, 0.5f, extent / 2 + 2)));
	floor.teleport(translated(Vector3(extent / 2 - 0.75f, -0.5f, extent / 2 - 0.75f)));
	world.register_body(&floor);
	IRef<Volume> box = box_volume(0.5f);
	std::vector<RigidBody *> bodies;
	for (int i = 0; i < PILE_BOXES; i++) {
		int layer = i / per_layer;
		int cell = i % per_layer;
		real_t shift = layer % 2 ? 0.3f : 0;
		bodies.push_back(make_body(box, 1, Vector3((cell % side) * spacing + shift, 1 + layer * spacing, (cell / side) * spacing + shift)));
		world.register_body(bodies.back());
	}
	for (int i = 0; i < PILE_STEPS; i++)
		world.process(1.0f / 30);

	std::vector<float> values;
	for (RigidBody *body : bodies) {
		append_state(values, body);
		pool_delete(body);
	}
	world.remove_body(&floor);
	return values;
}

// A scene that reaches every way the solver treats a pair's bodies: boxes
// made before the floor (so the floor is their pair's second body), turned
// boxes and spheres with mixed frictions (none at all on some), a stack, a
// kinematic platform carrying a box, a box resting on an immovable rigid
// body, and a script-like body whose pushes change its plain neighbour's
// mass in the middle of the solver's passes. Stepped 40 times by 1/30 with
// 10 iterations.
std::vector<float> mixed_scene_after_steps() {
	Physics world(Physics::DEFAULT_MAX_ITERATIONS);
	IRef<Volume> box = box_volume(0.5f);
	IRef<Volume> ball = sphere_volume(0.5f);
	std::vector<RigidBody *> bodies;
	auto add = [&](RigidBody *p_body, real_t p_friction) {
		p_body->set_friction(p_friction);
		bodies.push_back(p_body);
		return p_body;
	};

	const real_t frictions[] = { 1, 0.2f, 0, 0.6f };
	for (int i = 0; i < 9; i++) {
		RigidBody *body = add(make_body(box, 1, Vector3(-6 + (i % 3) * 1.5f, 0.6f, -6 + (i / 3) * 1.5f)), frictions[i % 4]);
		Matrix4 placement = body->get_transform();
		placement.rotate_y(0.1f * i);
		placement.rotate_x(0.02f * (i % 2));
		body->set_transform(placement);
	}
	StaticBody floor(box_volume(Vector3(20, 0.5f, 20)));
	floor.teleport(translated(Vector3(0, -0.5f, 0)));
	floor.set_friction(0.8f);
	for (int i = 0; i < 4; i++) {
		RigidBody *body = add(make_body(ball, 2, Vector3(3 + (i % 2) * 1.5f, 0.7f, 3 + (i / 2) * 1.5f)), frictions[(i + 1) % 4]);
		body->apply_impulse(Vector3(0, 0.2f, 0), Vector3(1, 0, 0.5f * i));
	}
	for (int i = 0; i < 3; i++)
		add(make_body(box, 1, Vector3(0.05f * i, 0.5f + i * 1.01f, 0)), i == 1 ? 0 : 1);

	StaticBody platform(box_volume(Vector3(1.5f, 0.25f, 1.5f)));
	platform.teleport(translated(Vector3(6, 1, -6)));
	add(make_body(box, 1, Vector3(6, 1.76f, -6)), 1);

	add(make_body(box, -1, Vector3(-6, 0.5f, 6)), 1);
	add(make_body(box, 1, Vector3(-5.8f, 1.6f, 6)), 0.5f);

	ScriptedBody::Hook hook;
	ScriptedBody *scripted = pool_new(ScriptedBody(box, 1));
	scripted->set_transform(translated(Vector3(0, 0.55f, 6)));
	scripted->hook = &hook;
	RigidBody *neighbour = add(make_body(box, 1, Vector3(1.02f, 0.55f, 6)), 1);
	int pushes = 0;
	hook = [&](ScriptedBody *, const std::string &p_slot) {
		if (p_slot == "apply_impulse")
			neighbour->set_mass(1 + 0.25f * (pushes++ % 3));
		return false;
	};
	scripted->apply_impulse(Vector3(), Vector3(2, 0, 0));

	world.register_body(&floor);
	world.register_body(&platform);
	world.register_body(scripted);
	for (RigidBody *body : bodies)
		world.register_body(body);
	for (int i = 0; i < 40; i++) {
		platform.set_transform(translated(Vector3(6 + 0.02f * i, 1, -6)));
		world.process(1.0f / 30);
	}

	std::vector<float> values;
	bodies.push_back(scripted);
	for (RigidBody *body : bodies) {
		append_state(values, body);
		world.remove_body(body);
		pool_delete(body);
	}
	world.remove_body(&floor);
	world.remove_body(&platform);
	return values;
}

std::vector<float> read_floats(const char *p_path) {
	std::ifstream file(p_path, std::ios::binary);
	std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	std::vector<float> values(bytes.size() / 4);
	for (size_t i = 0; i < values.size(); i++) {
		const unsigned char *b = reinterpret_cast<const unsigned char *>(&bytes[i * 4]);
		uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
		memcpy(&values[i], &bits, 4);
	}
	return values;
}

// Bit for bit: the count of values that differ, the largest difference
// and the first body and value that differs.
void expect_same_values(const std::vector<float> &p_got, const std::vector<float> &p_want) {
	ASSERT_EQ(p_got.size(), p_want.size());
	int differing = 0;
	float largest = 0;
	int first = -1;
	for (size_t i = 0; i < p_got.size(); i++) {
		if (memcmp(&p_got[i], &p_want[i], 4) == 0)
			continue;
		differing++;
		largest = std::max(largest, std::fabs(p_got[i] - p_want[i]));
		if (first < 0)
			first = int(i);
	}
	EXPECT_EQ(differing, 0) << "largest difference " << largest << ", first at body " << first / VALUES_PER_BOX << " value " << first % VALUES_PER_BOX;
}

TEST_F(StepResultsTest, APileOfAThousandBoxesEndsAsItAlwaysHas) {
	std::vector<float> want = read_floats(PILE_RESULTS);
	ASSERT_EQ(want.size(), size_t(PILE_BOXES * VALUES_PER_BOX)) << PILE_RESULTS;
	expect_same_values(pile_after_steps(), want);
}

TEST_F(StepResultsTest, AMixedSceneEndsAsItAlwaysHas) {
	std::vector<float> want = read_floats(MIXED_RESULTS);
	ASSERT_EQ(want.size(), size_t(MIXED_BODIES * VALUES_PER_BOX)) << MIXED_RESULTS;
	expect_same_values(mixed_scene_after_steps(), want);
}

} // namespace
