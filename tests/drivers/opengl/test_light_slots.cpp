/*
 * Holds the spreading of a light table over the fixed slots to its rules, from one assign call to
 * the next. Each call takes raw light pointers, a view matrix and an array with one change per
 * slot; slots_of then shows which light each slot holds, and actions_of what is to be switched.
 * Slots carry over between calls, so a later table is judged against the one before it. Each test
 * ends with release_all, while the fixture still holds its lights.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drivers/opengl/light_slots.h"
#include "types/math/math_funcs.h"
#include "tests/render/support/resource_fixture.h"

namespace {

class LightSlotsTest : public ResourceTest {
protected:
	// Owns the lights: the tests work with raw pointers, which stay valid only as long as a
	// reference is held here.
	std::vector<IRef<Light_GL>> made;

	// p_count new lights, kept for the test.
	std::vector<Light_GL *> make_lights(int p_count) {
		std::vector<Light_GL *> lights;
		for (int i = 0; i < p_count; i++) {
			IRef<Light_GL> light;
			light.create();
			made.push_back(light);
			lights.push_back(light.ptr());
		}
		return lights;
	}
	void TearDown() override {
		// Dropped before the base teardown, so that these references are gone while the base
		// fixture is still set up.
		made.clear();
		ResourceTest::TearDown();
	}
};

typedef LightSlots::SlotChange Changes[LightSlots::MAX_GL_LIGHTS];

// The light of each slot, as an index into p_lights (-1 when empty, -2 when
// another light).
std::vector<int> slots_of(const LightSlots &p_slots, const std::vector<Light_GL *> &p_lights) {
	std::vector<int> held;
	for (const IRef<Light_GL> &slot : p_slots.gl_lights) {
		if (slot.is_null()) {
			held.push_back(-1);
			continue;
		}
		int found = -2;
		for (size_t i = 0; i < p_lights.size(); i++) {
			if (p_lights[i] == slot.ptr())
				found = int(i);
		}
		held.push_back(found);
	}
	return held;
}

// Gives one letter per slot: R is switched off and configured, C configured without that, D
// switched off, and - left alone. "R-DDDDDD" thus means that slot 0 changes its light, slot 1
// keeps its own and the other six are off.
std::string actions_of(const Changes &p_changes) {
	std::string actions;
	for (const LightSlots::SlotChange &change : p_changes)
		actions += change.configure ? (change.disable ? 'R' : 'C') : (change.disable ? 'D' : '-');
	return actions;
}

TEST_F(LightSlotsTest, TenLightsFillTheEightSlotsInOrder) {
	std::vector<Light_GL *> lights = make_lights(10);
	LightSlots slots;
	Changes changes;
	slots.assign(lights.data(), 10, Matrix4(), changes);
	EXPECT_EQ(slots_of(slots, lights), (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7 }));
	// Every slot was empty: switched off, then on with its light.
	EXPECT_EQ(actions_of(changes), "RRRRRRRR");
	// The table is longer than the slots, so its last two lights are left out and must not be
	// marked as assigned.
	EXPECT_FALSE(lights[8]->assigned);
	EXPECT_FALSE(lights[9]->assigned);
	slots.release_all();
}

TEST_F(LightSlotsTest, ALightInTheNextTableKeepsItsSlot) {
	std::vector<Light_GL *> lights = make_lights(3);
	Light_GL *l1_l2[2] = { lights[0], lights[1] };
	Light_GL *l2_l3[2] = { lights[1], lights[2] };
	LightSlots slots;
	Changes changes;
	slots.assign(l1_l2, 2, Matrix4(), changes);
	EXPECT_EQ(slots_of(slots, lights), (std::vector<int>{ 0, 1, -1, -1, -1, -1, -1, -1 }));
	slots.assign(l2_l3, 2, Matrix4(), changes);
	// L1's slot is released and switched off, then taken by L3; L2 is left
	// alone.
	EXPECT_EQ(slots_of(slots, lights), (std::vector<int>{ 2, 1, -1, -1, -1, -1, -1, -1 }));
	EXPECT_EQ(actions_of(changes), "R-DDDDDD");
	slots.assign(l2_l3, 2, Matrix4(), changes);
	// Empty slots ask to be switched off at each assignment, even when they were empty before, so
	// an unchanged table gives D for them and not a dash.
	EXPECT_EQ(actions_of(changes), "--DDDDDD") << "the same table configures nothing again";
	slots.release_all();
	EXPECT_EQ(slots_of(slots, lights), std::vector<int>(8, -1));
}

TEST_F(LightSlotsTest, NullEntriesAndRepeatsTakeNoSlot) {
	std::vector<Light_GL *> lights = make_lights(2);
	// Four entries but two different lights: the null is passed over and the repeat finds its
	// light already placed, so the second light gets slot 1 and not slot 3.
	Light_GL *table[4] = { nullptr, lights[0], lights[0], lights[1] };
	LightSlots slots;
	Changes changes;
	slots.assign(table, 4, Matrix4(), changes);
	EXPECT_EQ(slots_of(slots, lights), (std::vector<int>{ 0, 1, -1, -1, -1, -1, -1, -1 }));
	slots.release_all();
}

TEST_F(LightSlotsTest, OnlyDirectionalLightsGetAPosition) {
	std::vector<Light_GL *> lights = make_lights(3);
	lights[0]->mode = Light::MODE_POINT;
	lights[0]->ambient = Color(255, 0, 51, 255);
	lights[0]->diffuse = Color(0, 255, 0, 102);
	lights[1]->mode = Light::MODE_SPOT;
	// A scaled light turned a quarter about x: +y becomes +z.
	lights[2]->matrix.rotate_x(real_t(Math_PI / 2));
	// The scale must not reach the position: the light's y axis has length 2 here, yet the z
	// checked below is 1.
	lights[2]->matrix.scale(2, 2, 2);
	LightSlots slots;
	Changes changes;
	slots.assign(lights.data(), 3, Matrix4(), changes);

	EXPECT_TRUE(changes[0].configure);
	EXPECT_FALSE(changes[0].positioned);
	// Colour bytes are divided by 255, so 51 becomes 0.2 and, in the diffuse colour below, 102
	// becomes 0.4. Alpha is converted like the other channels.
	EXPECT_EQ(std::vector<float>(changes[0].ambient, changes[0].ambient + 4), (std::vector<float>{ 1, 0, 0.2f, 1 }));
	EXPECT_EQ(std::vector<float>(changes[0].diffuse, changes[0].diffuse + 4), (std::vector<float>{ 0, 1, 0, 0.4f }));
	EXPECT_FALSE(changes[1].positioned);
	ASSERT_TRUE(changes[2].positioned);
	EXPECT_NEAR(changes[2].position[0], 0, 1e-6);
	EXPECT_NEAR(changes[2].position[1], 0, 1e-6);
	EXPECT_NEAR(changes[2].position[2], 1, 1e-6);
	// A fourth component of 0 makes OpenGL take the position as a direction towards a light
	// infinitely far away.
	EXPECT_EQ(changes[2].position[3], 0);

	// In eye space: a camera turned half about y sees +z as -z.
	Matrix4 view;
	view.rotate_y(real_t(Math_PI));
	// Emptied first, so the single light passed next lands in slot 0 and is configured afresh,
	// which is why the check reads changes[0].
	slots.release_all();
	slots.assign(lights.data() + 2, 1, view, changes);
	EXPECT_NEAR(changes[0].position[2], -1, 1e-6);
	slots.release_all();
}

} // namespace
