// The step's results over a scene large enough to run every stage at load:
// a pile of 1,000 boxes dropped onto a floor. Whatever is done to make the
// step cheaper, its bodies must end where they always have, with the same
// velocities, bit for bit.

#include "tests/physics/physics_test_support.h"

#include <cmath>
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
		const Vector3 state[3] = { body->get_transform().get_translation(), body->get_linear_velocity(), body->get_angular_velocity() };
		for (const Vector3 &v : state) {
			values.push_back(v.x);
			values.push_back(v.y);
			values.push_back(v.z);
		}
		pool_delete(body);
	}
	world.remove_body(&floor);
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

TEST_F(StepResultsTest, APileOfAThousandBoxesEndsAsItAlwaysHas) {
	std::vector<float> want = read_floats(PILE_RESULTS);
	ASSERT_EQ(want.size(), size_t(PILE_BOXES * VALUES_PER_BOX)) << PILE_RESULTS;
	std::vector<float> got = pile_after_steps();
	ASSERT_EQ(got.size(), want.size());
	int differing = 0;
	float largest = 0;
	int first = -1;
	for (size_t i = 0; i < got.size(); i++) {
		if (memcmp(&got[i], &want[i], 4) == 0)
			continue;
		differing++;
		largest = std::max(largest, std::fabs(got[i] - want[i]));
		if (first < 0)
			first = int(i);
	}
	EXPECT_EQ(differing, 0) << "largest difference " << largest << ", first at box " << first / VALUES_PER_BOX << " value " << first % VALUES_PER_BOX;
}

} // namespace
