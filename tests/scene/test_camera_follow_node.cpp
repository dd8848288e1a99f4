// The follow camera rig: its "follower" camera from construction, the
// follow point's horizontal bounds and settling height, the swing of
// rotate, static walls that hold the camera for a frame only, and a camera
// a script takes away.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/nodes/camera_follow_node.h"
#include "tests/scene/effect_test_support.h"
#include "tests/support/report_recorder.h"
#include "types/math/math_funcs.h"

namespace {

const float STEP = 1.0f / 30.0f;

} // namespace

class CameraFollowNodeTest : public RigTest {
protected:
	IRef<CameraFollowNode> make_rig() {
		IRef<CameraFollowNode> rig = make<CameraFollowNode>("rig");
		root->add_child(rig);
		return rig;
	}
	static Vector3 eye_of(const IRef<CameraFollowNode> &p_rig) { return RigTest::eye_of(p_rig->get_camera()); }
};

TEST_F(CameraFollowNodeTest, TheFollowerIsTheRigsFromTheStart) {
	CameraFollowNode *raw = pool_new(CameraFollowNode);
	IRef<CameraNode> camera = raw->get_camera();
	ASSERT_FALSE(camera.is_null()) << "made by the constructor";
	EXPECT_EQ(name_of(camera), "follower");
	EXPECT_EQ(raw->get_child_count(), 0) << "a node without a handle takes no children";
	EXPECT_FLOAT_EQ(raw->get_min_distance(), 4.0f);
	EXPECT_FLOAT_EQ(raw->get_max_distance(), 7.0f);
	EXPECT_FLOAT_EQ(raw->get_vadjust_speed(), 1.0f);
	EXPECT_TRUE(near(raw->get_up_vector(), Vector3(0, 1, 0)));
	EXPECT_TRUE(near(raw->get_lookat_adjust(), Vector3()));
	EXPECT_EQ(raw->get_process_flags(), Node::MODE_FLAG_GAME | Node::CALLBACK_FLAG_NORMAL);

	IRef<CameraFollowNode> rig(raw);
	EXPECT_EQ(rig->get_child_count(), 1);
	EXPECT_EQ(rig->get_child("follower").ptr(), camera.ptr());
	EXPECT_EQ(camera->get_matrix_mode(), Node::MATRIX_MODE_LOCAL);

	// The first update at the world origin: the follow point goes out to
	// the minimum, and the camera there looks at the origin, y up.
	root->add_child(rig);
	rig->process(STEP);
	Matrix4 want;
	want.set_lookat(Vector3(0, 0, 4), Vector3(), Vector3(0, 1, 0));
	EXPECT_TRUE(near(camera->get_global_matrix(), want));

	// Placed in the rig's space: the rig moves it until the next update.
	rig->set_local_matrix(translated(Vector3(0, 2, 0)));
	EXPECT_TRUE(near(eye_of(rig), Vector3(0, 2, 4)));
}

TEST_F(CameraFollowNodeTest, TheFollowPointTrailsWithinItsBounds) {
	IRef<CameraFollowNode> rig = make_rig();
	rig->process(STEP);
	ASSERT_TRUE(near(eye_of(rig), Vector3(0, 0, 4)));

	// A jump of 10 along x: the horizontal offset is cut to the maximum,
	// along the line toward the old follow point.
	rig->set_local_matrix(translated(Vector3(10, 0, 0)));
	rig->process(STEP);
	EXPECT_TRUE(near(eye_of(rig), Vector3(10, 0, 0) + Vector3(-10, 0, 4).get_normalized() * 7)) << point_text(eye_of(rig));

	// Three units below the follow point: the height settles by 1/30 of
	// itself in a step.
	IRef<CameraFollowNode> low = make_rig();
	low->process(STEP);
	low->set_local_matrix(translated(Vector3(0, -3, 0)));
	low->process(STEP);
	EXPECT_TRUE(near(eye_of(low), Vector3(0, -3 + 3 * 29.0f / 30, 4))) << point_text(eye_of(low));
	Vector3 height = eye_of(low);
	low->set_vadjust_speed(0);
	low->process(STEP);
	EXPECT_TRUE(near(eye_of(low), height)) << "no settling at speed 0";
}

// A fast settling loses at most the whole height in a step: the follow
// point comes down to the rig's level and stays there, rather than swinging
// to the other side further at each step until it is nowhere.
TEST_F(CameraFollowNodeTest, AStepLosesAtMostTheWholeHeight) {
	for (float speed : { 60.0f, 100.0f, 3e38f }) {
		SCOPED_TRACE(speed);
		IRef<CameraFollowNode> rig = make_rig();
		rig->process(STEP);
		rig->set_local_matrix(translated(Vector3(0, -3, 0)));
		rig->set_vadjust_speed(speed);
		ReportRecorder recorder;
		for (int i = 0; i < 200; i++)
			rig->process(STEP);
		EXPECT_TRUE(near(eye_of(rig), Vector3(0, -3, 4))) << point_text(eye_of(rig));
		EXPECT_EQ(recorder.messages(), Lines{});
		root->remove_child(rig);
	}
}

// Settings a newcomer may well give that still leave the camera somewhere
// near the rig, frame after frame: a negative settling speed or step holds
// the height rather than raising it further at every step, and an up
// vector of another length measures, and turns about, its direction only.
TEST_F(CameraFollowNodeTest, NoSettingMakesTheFollowPointRunAway) {
	struct Case {
		const char *what;
		float speed;
		Vector3 up;
		float step;
		float turn; // radians, before every step
		Vector3 want; // the eye after the steps, the rig 3 below the follow point
	};
	const Case cases[] = {
		{ "negative speed", -5, Vector3(0, 1, 0), STEP, 0, Vector3(0, -3, 4) + Vector3(0, 3, 0) },
		{ "negative step", 1, Vector3(0, 1, 0), -STEP, 0, Vector3(0, -3, 4) + Vector3(0, 3, 0) },
		{ "up of length 2", 1, Vector3(0, 2, 0), STEP, 0, Vector3(0, -3, 4) + Vector3(0, 3 * std::pow(29.0f / 30, 200), 0) },
		{ "up of length 1/4", 1, Vector3(0, 0.25f, 0), STEP, 0, Vector3(0, -3, 4) + Vector3(0, 3 * std::pow(29.0f / 30, 200), 0) },
		{ "turned about an up of length 3", 0, Vector3(0, 3, 0), STEP, float(Math_PI), Vector3(0, 0, 4) }, // 200 half turns
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		IRef<CameraFollowNode> rig = make_rig();
		rig->process(STEP);
		rig->set_vadjust_speed(c.speed);
		rig->set_up_vector(c.up);
		rig->set_local_matrix(translated(Vector3(0, -3, 0)));
		ReportRecorder recorder;
		for (int i = 0; i < 200; i++) {
			rig->rotate(c.turn);
			rig->process(c.step);
		}
		EXPECT_TRUE(near(eye_of(rig), c.want)) << point_text(eye_of(rig));
		EXPECT_TRUE(near(rig->get_up_vector(), c.up)) << "stored as given";
		EXPECT_EQ(recorder.messages(), Lines{});
		root->remove_child(rig);
	}
}

// A step that is not a number is refused: the follow point and the camera
// stay, and the next real step goes on from them.
TEST_F(CameraFollowNodeTest, AStepThatIsNotANumberIsRefused) {
	IRef<CameraFollowNode> rig = make_rig();
	rig->process(STEP);
	ASSERT_TRUE(near(eye_of(rig), Vector3(0, 0, 4)));
	ReportRecorder recorder;
	rig->process(std::nanf(""));
	rig->process(INFINITY);
	EXPECT_EQ(recorder.messages(), Lines(2, "Condition ' !is_finite(p_delta) ' failed."));
	EXPECT_TRUE(near(eye_of(rig), Vector3(0, 0, 4)));
	recorder.clear();
	rig->set_local_matrix(translated(Vector3(0, -3, 0)));
	rig->process(STEP);
	EXPECT_TRUE(near(eye_of(rig), Vector3(0, -3 + 3 * 29.0f / 30, 4))) << point_text(eye_of(rig));
	EXPECT_EQ(recorder.messages(), Lines{});
}

TEST_F(CameraFollowNodeTest, RotateSwingsTheFollowPointAboutTheUpVector) {
	IRef<CameraFollowNode> rig = make_rig();
	rig->set_min_distance(5);
	rig->process(STEP);
	ASSERT_TRUE(near(eye_of(rig), Vector3(0, 0, 5)));
	rig->rotate(float(Math_PI / 2));
	rig->process(STEP);
	EXPECT_TRUE(near(eye_of(rig), Vector3(5, 0, 0))) << point_text(eye_of(rig));

	// About the rig's origin, wherever it stands.
	rig->set_local_matrix(translated(Vector3(0, 0, 10)));
	rig->process(STEP); // (5, 0, 0) is 11.2 away: cut to 7
	Vector3 before = eye_of(rig) - Vector3(0, 0, 10);
	rig->rotate(float(Math_PI));
	rig->process(STEP);
	EXPECT_TRUE(near(eye_of(rig) - Vector3(0, 0, 10), -before));
}

TEST_F(CameraFollowNodeTest, BoundsThatCrossLetTheMaximumWinWhenExceeded) {
	IRef<CameraFollowNode> rig = make_rig();
	rig->set_min_distance(8);
	rig->process(STEP);
	EXPECT_NEAR(eye_of(rig).length(), 8, 1e-4) << "below both: the minimum";
	rig->process(STEP);
	EXPECT_NEAR(eye_of(rig).length(), 7, 1e-4) << "above the maximum: the maximum";
}

TEST_F(CameraFollowNodeTest, AWallHoldsTheCameraForOneFrame) {
	IRef<CameraFollowNode> rig = make_rig();
	rig->set_lookat_adjust(Vector3(0, 1, 0));
	rig->process(STEP);
	ASSERT_TRUE(near(eye_of(rig), Vector3(0, 0, 4)));

	// Between the target (0, 1, 0) and the follow point: the face at z = 2.
	IRef<CollisionNode> wall = add_wall(Vector3(0, 0, 2.5f), Vector3(4, 4, 0.5f));
	rig->process(STEP);
	EXPECT_TRUE(near(eye_of(rig), Vector3(0, 0.5f, 2))) << point_text(eye_of(rig));

	// The follow point kept its place: with the wall gone the camera is
	// back on it, at no height.
	root->remove_child(wall);
	rig->process(STEP);
	EXPECT_TRUE(near(eye_of(rig), Vector3(0, 0, 4))) << point_text(eye_of(rig));
}

TEST_F(CameraFollowNodeTest, ACameraTakenAwayIsStillPlacedAndGoesOnce) {
	WeakRef<CameraNode> watch;
	{
		IRef<CameraFollowNode> rig = make_rig();
		IRef<Node> taken = rig->take_child(String("follower"));
		ASSERT_FALSE(taken.is_null());
		watch = WeakRef<CameraNode>(rig->get_camera());
		EXPECT_EQ(rig->get_child_count(), 0);
		rig->process(STEP);
		EXPECT_TRUE(near(eye_of(rig), Vector3(0, 0, 4))) << "placed all the same";
		root->remove_child(rig);
		rig = IRef<CameraFollowNode>();
		EXPECT_FALSE(watch.is_null()) << "the script still holds it";
	}
	EXPECT_TRUE(watch.is_null());

	// Left as the child, it goes with the rig.
	{
		IRef<CameraFollowNode> rig = make_rig();
		watch = WeakRef<CameraNode>(rig->get_camera());
		root->remove_child(rig);
	}
	EXPECT_TRUE(watch.is_null());
}

TEST_F(CameraFollowNodeTest, RigsMadeBeforeTheLoopUpdateOnceInsideTheScene) {
	root->set_inside_scene(false);
	delete loop;
	loop = nullptr;
	IRef<CameraFollowNode> rig = make<CameraFollowNode>("rig");
	root->add_child(rig);
	ReportRecorder recorder;
	rig->process(STEP); // no loop: nothing is in the way
	EXPECT_TRUE(near(eye_of(rig), Vector3(0, 0, 4)));

	loop = new RecordingLoop;
	loop->set_process_flags(SceneMainLoop::MODE_FLAG_GAME);
	root->set_inside_scene(true);
	rig->rotate(float(Math_PI / 2));
	loop->iteration(STEP);
	EXPECT_TRUE(near(eye_of(rig), Vector3(4, 0, 0)));
	EXPECT_EQ(recorder.messages(), Lines{});
}
