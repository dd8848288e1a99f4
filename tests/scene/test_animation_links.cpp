// The blend memory of a track link: what a sample at a weight writes and
// what it leaves for the next one.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/nodes/animation_links.h"
#include "tests/scene/node_test_support.h"

static Animation::TrackState sample(const Vector3 *p_location, const Quat *p_rotation, const Vector3 *p_scale) {
	Animation::TrackState state;
	if (p_location) {
		state.location = *p_location;
		state.has_location = true;
	}
	if (p_rotation) {
		state.rotation = *p_rotation;
		state.has_rotation = true;
	}
	if (p_scale) {
		state.scale = *p_scale;
		state.has_scale = true;
	}
	return state;
}

class AnimationLinksTest : public PoolTest {};

TEST_F(AnimationLinksTest, ABlendBelowWeightOneMovesTheMemoryTowardTheSample) {
	AnimationTrackLink link;
	const Vector3 two(2, 0, 0);
	Matrix4 m = link.blend(sample(&two, nullptr, nullptr), 0.5f);
	EXPECT_TRUE(near(link.location, Vector3(1, 0, 0)));
	EXPECT_TRUE(near(m.get_translation(), Vector3(1, 0, 0)));

	// Weight 1 replaces the memory outright.
	const Vector3 five(5, -1, 3);
	m = link.blend(sample(&five, nullptr, nullptr), 1);
	EXPECT_TRUE(near(link.location, five));
	EXPECT_TRUE(near(m.get_translation(), five));

	// Scale blends from its own memory, which starts at zero.
	const Vector3 four(4, 4, 4);
	link.blend(sample(nullptr, nullptr, &four), 0.25f);
	EXPECT_TRUE(near(link.scale, Vector3(1, 1, 1)));
	EXPECT_TRUE(near(link.location, five));
}

TEST_F(AnimationLinksTest, RotationsBlendAlongTheShorterArcAndStayUnitLength) {
	AnimationTrackLink link;
	const Quat quarter(Vector3(0, 0, 1), float(M_PI / 2));
	link.blend(sample(nullptr, &quarter, nullptr), 0.5f);
	Quat eighth(Vector3(0, 0, 1), float(M_PI / 4));
	EXPECT_NEAR(link.rotation.length(), 1, 1e-5f);
	EXPECT_NEAR(std::fabs(link.rotation.dot(eighth)), 1, 1e-5f);
}

TEST_F(AnimationLinksTest, OnlyTheComponentsOfTheSampleShapeTheMatrix) {
	AnimationTrackLink link;
	link.location = Vector3(3, 3, 3);
	link.scale = Vector3(2, 2, 2);
	const Quat turn(Vector3(1, 0, 0), 0.8f);
	Matrix4 m = link.blend(sample(nullptr, &turn, nullptr), 1);
	Matrix4 want;
	want.load_rotate(turn);
	EXPECT_TRUE(m == want);
	EXPECT_TRUE(near(m.get_translation(), Vector3()));
	EXPECT_TRUE(near(link.location, Vector3(3, 3, 3))); // kept for a later blend

	// All three: translation outermost, then rotation, then scale.
	const Vector3 at(1, 2, 3);
	const Vector3 size(2, 1, 0.5f);
	m = link.blend(sample(&at, &turn, &size), 1);
	Vector3 corner(1, 1, 1);
	m.transform(corner);
	Vector3 by_hand(2, 1, 0.5f);
	turn.transform(by_hand);
	EXPECT_TRUE(near(corner, by_hand + at));
}
