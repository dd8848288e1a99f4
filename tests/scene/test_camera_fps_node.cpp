// The first-person camera rig: its camera made on registration, the
// distance bounds, the orbit by yaw and pitch, the speed limit, static
// walls between the target and the eye, and running with no loop.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/nodes/camera_fps_node.h"
#include "tests/scene/effect_test_support.h"
#include "tests/support/report_recorder.h"
#include "types/math/math_funcs.h"

namespace {

const float STEP = 1.0f / 30.0f;

// Where the rig's camera looks: its -z axis.
Vector3 looking_along(const IRef<CameraNode> &p_camera) {
	return -p_camera->get_global_matrix().get_z();
}

} // namespace

class CameraFPSNodeTest : public RigTest {
protected:
	IRef<CameraFPSNode> make_rig() {
		IRef<CameraFPSNode> rig = make<CameraFPSNode>("rig");
		root->add_child(rig);
		return rig;
	}
	// A rig whose camera reaches its eye in one update.
	IRef<CameraFPSNode> make_fast_rig() {
		IRef<CameraFPSNode> rig = make_rig();
		rig->set_speed(1000);
		return rig;
	}
};

TEST_F(CameraFPSNodeTest, TheCameraComesWithTheFirstHandle) {
	CameraFPSNode *raw = pool_new(CameraFPSNode);
	EXPECT_TRUE(raw->get_camera().is_null());
	EXPECT_FLOAT_EQ(raw->get_distance(), 1.7f);
	EXPECT_FLOAT_EQ(raw->get_min_distance(), 0.5f);
	EXPECT_FLOAT_EQ(raw->get_max_distance(), 1.7f);
	EXPECT_EQ(raw->get_speed(), 0.0f);
	EXPECT_EQ(raw->get_process_flags(), Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_NORMAL);
	// Without a camera, updates and placements do nothing.
	ReportRecorder recorder;
	raw->process(STEP);
	raw->force_position(Vector3(1, 2, 3));
	EXPECT_EQ(recorder.messages(), Lines{});

	IRef<CameraFPSNode> rig(raw);
	IRef<CameraNode> camera = rig->get_camera();
	ASSERT_FALSE(camera.is_null());
	EXPECT_EQ(rig->get_child_count(), 1);
	EXPECT_EQ(rig->get_child_by_index(0).ptr(), camera.ptr());
	EXPECT_EQ(camera->get_matrix_mode(), Node::MATRIX_MODE_GLOBAL);
	EXPECT_TRUE(rig->is_type("CameraFPSNode"));
	EXPECT_FALSE(rig->is_type("CameraNode"));

	// Placed by the rig alone: moving the rig leaves the camera where it is.
	rig->set_local_matrix(translated(Vector3(5, 0, 0)));
	EXPECT_TRUE(near(RigTest::eye_of(camera), Vector3()));
}

TEST_F(CameraFPSNodeTest, DistancesStayWithinTheirBounds) {
	struct Case {
		const char *what;
		std::function<void(CameraFPSNode *)> change;
		float distance, min, max;
	};
	const Case cases[] = {
		{ "a higher minimum stays under the maximum", [](CameraFPSNode *r) { r->set_min_distance(2.0f); }, 1.7f, 2.0f, 1.7f },
		{ "bounds not above 0 are ignored", [](CameraFPSNode *r) { r->set_max_distance(-1); r->set_min_distance(0); }, 1.7f, 0.5f, 1.7f },
		{ "a lower maximum pulls the distance in", [](CameraFPSNode *r) { r->set_max_distance(1.0f); }, 1.0f, 0.5f, 1.0f },
		{ "far is the maximum", [](CameraFPSNode *r) { r->set_distance(9); }, 1.7f, 0.5f, 1.7f },
		{ "near is the minimum", [](CameraFPSNode *r) { r->set_distance(0.1f); }, 0.5f, 0.5f, 1.7f },
		{ "a higher maximum lets it go", [](CameraFPSNode *r) { r->set_max_distance(4); r->set_distance(3); }, 3.0f, 0.5f, 4.0f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		IRef<CameraFPSNode> rig = make<CameraFPSNode>("rig");
		c.change(rig.ptr());
		EXPECT_FLOAT_EQ(rig->get_distance(), c.distance);
		EXPECT_FLOAT_EQ(rig->get_min_distance(), c.min);
		EXPECT_FLOAT_EQ(rig->get_max_distance(), c.max);
	}
}

TEST_F(CameraFPSNodeTest, TheEyeOrbitsByYawAndClampedPitch) {
	const float two_pi = float(2 * Math_PI);
	struct Case {
		const char *what;
		float pitch_turn, yaw_turn;
		float pitch, yaw; // as the update leaves them
	};
	const Case cases[] = {
		{ "no turn", 0, 0, 0, 0 },
		{ "yaw past a turn wraps", 0, 7, 0, 7 - two_pi },
		{ "negative yaw wraps up", 0, -1, 0, two_pi - 1 },
		{ "pitch is clamped up", 2, 0, 1.1780972f, 0 },
		{ "pitch is clamped down", -2, 0, -1.1780972f, 0 },
		{ "both", 0.5f, 1, 0.5f, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		IRef<CameraFPSNode> rig = make_fast_rig();
		rig->rotate(c.pitch_turn, c.yaw_turn);
		rig->process(STEP);
		const float d = 1.7f;
		Vector3 want(d * std::cos(c.pitch) * std::sin(c.yaw), -d * std::sin(c.pitch), d * std::cos(c.pitch) * std::cos(c.yaw));
		IRef<CameraNode> camera = rig->get_camera();
		EXPECT_TRUE(near(RigTest::eye_of(camera), want)) << point_text(RigTest::eye_of(camera));
		// It looks at the target, one unit below the origin.
		EXPECT_TRUE(near(looking_along(camera), (Vector3(0, -1, 0) - want).get_normalized()));
		root->remove_child(rig);
	}

	// The clamp holds the stored pitch: turning back starts from the bound.
	IRef<CameraFPSNode> rig = make_fast_rig();
	rig->rotate(2, 0);
	rig->process(STEP);
	rig->rotate(-0.1f, 0);
	rig->process(STEP);
	EXPECT_NEAR(RigTest::eye_of(rig->get_camera()).y, -1.7f * std::sin(1.1780972f - 0.1f), 1e-5f);
}

TEST_F(CameraFPSNodeTest, TheCameraMovesAtMostItsSpeed) {
	IRef<CameraFPSNode> rig = make_rig();
	rig->set_distance(1.2f);
	IRef<CameraNode> camera = rig->get_camera();

	// Speed 0: it only turns toward the target.
	rig->process(STEP);
	EXPECT_TRUE(near(RigTest::eye_of(camera), Vector3()));
	EXPECT_TRUE(near(looking_along(camera), Vector3(0, -1, 0)));

	rig->set_speed(2);
	Vector3 last = RigTest::eye_of(camera);
	int steps = 0;
	while (!near(last, Vector3(0, 0, 1.2f)) && steps < 40) {
		loop->iteration(STEP); // the rig updates on the loop's frame
		Vector3 now = RigTest::eye_of(camera);
		EXPECT_LE((now - last).length(), 2 * STEP + 1e-5f);
		last = now;
		steps++;
	}
	EXPECT_TRUE(near(last, Vector3(0, 0, 1.2f)));
	EXPECT_GE(steps, 18);
	EXPECT_LE(steps, 19);
	EXPECT_TRUE(near(looking_along(camera), (Vector3(0, -1, 0) - Vector3(0, 0, 1.2f)).get_normalized()));

	// Forced elsewhere, it keeps its orientation, then comes back at its speed.
	Matrix4 before = camera->get_global_matrix();
	rig->force_position(Vector3(0, 0, 2.2f));
	Matrix4 forced = camera->get_global_matrix();
	EXPECT_TRUE(near(forced.get_translation(), Vector3(0, 0, 2.2f)));
	EXPECT_TRUE(near(forced.get_z(), before.get_z()));
	EXPECT_TRUE(near(forced.get_y(), before.get_y()));
	rig->process(STEP);
	EXPECT_TRUE(near(RigTest::eye_of(camera), Vector3(0, 0, 2.2f - 2 * STEP)));
}

// A negative speed, or a step a script passes backwards, still moves the
// camera toward the eye by at most |speed x step|, never away from it.
TEST_F(CameraFPSNodeTest, TheCameraNeverMovesAwayFromTheEye) {
	struct Case {
		float speed, step;
	};
	const Case cases[] = { { 2, STEP }, { -2, STEP }, { 2, -STEP }, { -2, -STEP } };
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << "speed " << c.speed << ", step " << c.step);
		IRef<CameraFPSNode> rig = make_rig();
		rig->set_distance(1.2f);
		rig->set_speed(c.speed);
		IRef<CameraNode> camera = rig->get_camera();
		for (int i = 0; i < 60; i++)
			rig->process(c.step);
		EXPECT_TRUE(near(RigTest::eye_of(camera), Vector3(0, 0, 1.2f))) << point_text(RigTest::eye_of(camera));
		root->remove_child(rig);
	}
}

// Turns a script adds up between frames, however large, leave the camera
// on its orbit: the yaw is kept within a turn as they come.
TEST_F(CameraFPSNodeTest, HugeTurnsLeaveTheCameraOnItsOrbit) {
	IRef<CameraFPSNode> rig = make_fast_rig();
	ReportRecorder recorder;
	for (int i = 0; i < 4; i++)
		rig->rotate(3e38f, 3e38f);
	rig->process(STEP);
	Vector3 eye = RigTest::eye_of(rig->get_camera());
	EXPECT_NEAR(eye.length(), 1.7f, 1e-4f) << point_text(eye);
	EXPECT_NEAR(eye.y, -1.7f * std::sin(1.1780972f), 1e-4f) << "pitch at its bound";
	EXPECT_EQ(recorder.messages(), Lines{});
}

TEST_F(CameraFPSNodeTest, AWallKeepsTheEyeOnTheTargetsSide) {
	// The target is (0, -1, 0); the desired eye straight behind along +z.
	struct Case {
		const char *what;
		float distance;
		float wall_z; // the wall's face toward the target
		Vector3 eye;
	};
	const Vector3 target(0, -1, 0);
	const Case cases[] = {
		{ "0.2 before the wall", 5, 3, Vector3(0, -0.4f, 3) + (target - Vector3(0, -0.4f, 3)).get_normalized() * 0.2f },
		{ "never nearer than one unit", 1.7f, 1, target + Vector3(0, 1, 1.7f).get_normalized() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		IRef<CameraFPSNode> rig = make_fast_rig();
		rig->set_max_distance(c.distance);
		rig->set_distance(c.distance);
		IRef<CollisionNode> wall = add_wall(Vector3(0, 0, c.wall_z + 0.5f), Vector3(4, 4, 0.5f));
		rig->process(STEP);
		EXPECT_TRUE(near(RigTest::eye_of(rig->get_camera()), c.eye)) << point_text(RigTest::eye_of(rig->get_camera()));
		// The ray only meets static bodies inside the scene.
		root->remove_child(wall);
		rig->process(STEP);
		EXPECT_TRUE(near(RigTest::eye_of(rig->get_camera()), Vector3(0, 0, c.distance)));
		root->remove_child(rig);
	}
}

TEST_F(CameraFPSNodeTest, TheRigUpdatesOnTheLoopsFrameInGameModeOnly) {
	IRef<CameraFPSNode> rig = make_fast_rig();
	IRef<CameraNode> camera = rig->get_camera();
	loop->set_process_flags(SceneMainLoop::MODE_FLAG_EDITOR);
	loop->iteration(STEP);
	EXPECT_TRUE(near(RigTest::eye_of(camera), Vector3())) << "not in the editor";
	loop->set_process_flags(SceneMainLoop::MODE_FLAG_GAME | SceneMainLoop::MODE_FLAG_PAUSE);
	loop->iteration(STEP);
	EXPECT_TRUE(near(RigTest::eye_of(camera), Vector3(0, 0, 1.7f))) << "paused games too";
}

TEST_F(CameraFPSNodeTest, WithoutALoopNothingIsInTheWay) {
	root->set_inside_scene(false);
	delete loop;
	loop = nullptr;
	ReportRecorder recorder;
	IRef<CameraFPSNode> rig = make<CameraFPSNode>("rig");
	rig->set_speed(1000);
	rig->process(STEP);
	EXPECT_TRUE(near(RigTest::eye_of(rig->get_camera()), Vector3(0, 0, 1.7f)));
	EXPECT_EQ(recorder.messages(), Lines{});
	loop = new RecordingLoop; // for the fixture to take down
	root->set_inside_scene(true);
}

TEST_F(CameraFPSNodeTest, ALoopWithoutAWorldHasNothingInTheWay) {
	root->set_inside_scene(false);
	delete loop;
	loop = nullptr;
	pool->fail_from = pool->allocations; // the world's block
	SceneMainLoop *bare = new SceneMainLoop;
	pool->fail_from = -1;
	ASSERT_EQ(bare->get_physics(), nullptr);

	ReportRecorder recorder;
	IRef<CameraFPSNode> rig = make<CameraFPSNode>("rig");
	rig->set_speed(1000);
	rig->process(STEP);
	EXPECT_TRUE(near(RigTest::eye_of(rig->get_camera()), Vector3(0, 0, 1.7f)));
	EXPECT_EQ(recorder.messages(), Lines{});
	delete bare;
	loop = new RecordingLoop; // for the fixture to take down
	root->set_inside_scene(true);
}
