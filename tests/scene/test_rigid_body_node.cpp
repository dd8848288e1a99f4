// The rigid-body node: its body made with the node's values and place, in
// the scene's physics world exactly while the node is inside the scene,
// moved with the node, and followed by the node as it falls.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "scene/nodes/rigid_body_node.h"
#include "tests/scene/body_test_support.h"
#include "tests/scene/node_test_support.h"
#include "tests/support/report_recorder.h"

// Drives a rigid-body node by hand and looks at the result from the physics side. A loop supplies
// the physics world, a root node is switched in and out of the scene, and bodies() reads back what
// the node has registered. The tests cover the values passed on to the body, the values refused,
// the times at which the body enters and leaves the world, and the way back, where a stepped body
// moves its node. A root that was put in the scene is taken out again before its test ends, while
// the loop still exists.
typedef std::vector<std::string> Lines;

class RigidBodyNodeTest : public NodeTest {
protected:
	// The world's bodies, in registration order.
	static std::vector<PhysicsBody *> bodies(Physics *p_world) {
		// The pointers are copied and not owned. A result describes the world at the time of the
		// call, so it has to be fetched again after the node gets another volume.
		std::vector<PhysicsBody *> found;
		for (const List<PhysicsBody *>::Iterator *node = p_world->get_body_list().begin(); node; node = node->next())
			found.push_back(node->get());
		return found;
	}

	static real_t height(const IRef<RigidBodyNode> &p_node) {
		return p_node->get_global_matrix().get_translation().y;
	}
};

TEST_F(RigidBodyNodeTest, ANodeIsGlobalAndFollowsThePostCallbackInGameMode) {
	IRef<RigidBodyNode> node = make<RigidBodyNode>("crate");
	EXPECT_EQ(node->get_matrix_mode(), Node::MATRIX_MODE_GLOBAL);
	EXPECT_EQ(node->get_process_flags(), 33);
	EXPECT_EQ(node->get_mass(), 1.0f);
	EXPECT_EQ(node->get_friction(), 1.0f);
	EXPECT_EQ(node->get_bounce(), 0.0f);

	List<IAPI::PropertyInfo> properties;
	node->get_property_list(&properties);
	// The list is walked to its end because volume is expected as the last property. The list must
	// not be empty, since the first entry is read without a test.
	const List<IAPI::PropertyInfo>::Iterator *last = properties.begin();
	while (last->next())
		last = last->next();
	EXPECT_EQ(utf8_of(last->get().path), "volume");
	EXPECT_EQ(last->get().type, Variant::IOBJ);
	EXPECT_EQ(last->get().usage_flags, Uint32(IAPI::PropertyInfo::USAGE_DEFAULT));
	EXPECT_EQ(node->get_property_hint("volume").type, IAPI::PropertyHint::HINT_IOBJ_TYPE);
	EXPECT_EQ(utf8_of(node->get_property_hint("volume").hint), "Volume");
	List<IAPI::MethodInfo> methods;
	node->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(utf8_of(methods.begin()->get().name), "show_collision");
	EXPECT_EQ(node->call("show_collision", List<Variant>()).get_type(), Variant::NIL);
}

TEST_F(RigidBodyNodeTest, TheBodyTakesTheNodesValuesAndFollowsItsMoves) {
	RecordingLoop loop;
	Physics *world = loop.get_physics();
	IRef<Node> root = make("root");
	root->set_inside_scene(true);
	IRef<RigidBodyNode> node = make<RigidBodyNode>("crate");
	root->add_child(node);
	// There is no body yet. The node has to remember these values and its place until set_volume()
	// makes a body to give them to.
	node->set_mass(3);
	node->set_friction(0.5f);
	node->set_bounce(0.25f);
	node->set_global_matrix(translated(Vector3(1, 2, 3)));
	node->set_volume(sphere_volume(0.5f));

	std::vector<PhysicsBody *> in_world = bodies(world);
	ASSERT_EQ(in_world.size(), 1u);
	RigidBody *body = static_cast<RigidBody *>(in_world[0]);
	EXPECT_EQ(body->get_mass(), 3.0f);
	// The inverse is kept beside the mass and must change with it: for mass 3 it is about 0.3333.
	EXPECT_NEAR(body->get_inv_mass(), 1.0f / 3, 1e-6);
	EXPECT_EQ(body->get_friction(), 0.5f);
	EXPECT_EQ(body->get_bounce(), 0.25f);
	EXPECT_TRUE(near(body->get_transform(), translated(Vector3(1, 2, 3))));

	// Later values and moves reach it at once, through the parent too.
	node->set_mass(2);
	node->set_friction(0.75f);
	node->set_bounce(0.125f);
	EXPECT_EQ(body->get_mass(), 2.0f);
	EXPECT_EQ(body->get_friction(), 0.75f);
	EXPECT_EQ(body->get_bounce(), 0.125f);
	// The root has not been moved, so the local place is also the global one. It replaces the
	// earlier (1, 2, 3) and is not added to it.
	node->set_local_matrix(translated(Vector3(0, 7, 0)));
	EXPECT_TRUE(near(body->get_transform(), translated(Vector3(0, 7, 0))));

	// A second volume: only the second body is in the world.
	IRef<Volume> second = sphere_volume(1);
	node->set_volume(second);
	// The first body has left the world with its volume, so the list is read again and the old
	// body pointer is not used from here on.
	in_world = bodies(world);
	ASSERT_EQ(in_world.size(), 1u);
	EXPECT_EQ(in_world[0]->get_volume().ptr(), second.ptr());
	// The new body gets the latest values, mass 2 and height 7, not those the first body was made
	// with.
	EXPECT_EQ(static_cast<RigidBody *>(in_world[0])->get_mass(), 2.0f);
	EXPECT_TRUE(near(in_world[0]->get_transform(), translated(Vector3(0, 7, 0))));
	EXPECT_EQ(node->get_volume().ptr(), second.ptr());
	root->set_inside_scene(false);
}

// The node answers the friction its body has, and hands no refused value to
// a body it makes later.
TEST_F(RigidBodyNodeTest, AFrictionTheBodyRefusesTheNodeRefusesToo) {
	RecordingLoop loop;
	IRef<Node> root = make("root");
	root->set_inside_scene(true);
	IRef<RigidBodyNode> node = make<RigidBodyNode>("crate");
	root->add_child(node);
	node->set_friction(0.5f);
	// The values fail for different reasons. The negative ones and NaN fail the test for >= 0, as
	// a comparison with NaN is false; infinity passes that test and is stopped by the finite
	// check.
	const real_t bad[] = { -1, -0.001f, std::numeric_limits<real_t>::quiet_NaN(), std::numeric_limits<real_t>::infinity() };
	// The round without a body comes first and shows that the node refuses by itself. The second
	// round then makes a body after four refused values, and that body must still get 0.5.
	for (bool with_body : { false, true }) {
		if (with_body)
			node->set_volume(sphere_volume(0.5f));
		for (real_t friction : bad) {
			SCOPED_TRACE(::testing::PrintToString(std::make_pair(with_body, friction)));
			// A new recorder for each value, so that exactly one message is expected each time.
			ReportRecorder recorder;
			node->set_friction(friction);
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !(p_friction>=0) || !is_finite(p_friction) ' failed." });
			EXPECT_EQ(node->get_friction(), 0.5f);
			std::vector<PhysicsBody *> in_world = bodies(loop.get_physics());
			ASSERT_EQ(in_world.size(), with_body ? 1u : 0u);
			if (with_body) {
				EXPECT_EQ(in_world[0]->get_friction(), 0.5f);
			}
		}
	}
	// Zero is the lowest friction allowed and must not be caught with the negative values.
	node->set_friction(0);
	EXPECT_EQ(node->get_friction(), 0);
	EXPECT_EQ(bodies(loop.get_physics())[0]->get_friction(), 0);
	root->set_inside_scene(false);
}

// A mass the body refuses (too small to invert) is not kept by the node
// either: it answers its body's mass, and a later volume's body gets it.
TEST_F(RigidBodyNodeTest, AMassTheBodyRefusesTheNodeKeepsNot) {
	RecordingLoop loop;
	IRef<Node> root = make("root");
	root->set_inside_scene(true);
	IRef<RigidBodyNode> node = make<RigidBodyNode>("crate");
	root->add_child(node);
	node->set_mass(3);
	node->set_volume(sphere_volume(0.5f));
	{
		ReportRecorder recorder;
		// The inverse of 1e-39 would be 1e39, past the largest float of about 3.4e38, so it would
		// become infinite.
		node->set_mass(1e-39f);
		EXPECT_EQ(recorder.messages().size(), 1u);
	}
	EXPECT_EQ(node->get_mass(), 3.0f);
	RigidBody *body = static_cast<RigidBody *>(bodies(loop.get_physics())[0]);
	EXPECT_EQ(body->get_mass(), 3.0f);

	// Another volume means another body. If the node had kept the refused mass, it would show up
	// here, so the body is fetched again and its mass and inverse are both checked.
	node->set_volume(sphere_volume(1));
	body = static_cast<RigidBody *>(bodies(loop.get_physics())[0]);
	EXPECT_EQ(body->get_mass(), 3.0f);
	EXPECT_NEAR(body->get_inv_mass(), 1.0f / 3, 1e-6);

	// A mass the body takes is kept as before.
	node->set_mass(-1);
	// A negative mass is accepted and read back unchanged, but the body's inverse mass becomes 0,
	// not -1.
	EXPECT_EQ(node->get_mass(), -1.0f);
	EXPECT_EQ(body->get_inv_mass(), 0.0f);
	root->set_inside_scene(false);
}

TEST_F(RigidBodyNodeTest, TheBodyIsInTheWorldExactlyWhileTheNodeIsInTheScene) {
	RecordingLoop loop;
	Physics *world = loop.get_physics();
	IRef<Node> root = make("root");
	IRef<RigidBodyNode> node = make<RigidBodyNode>("crate");
	// The volume is set while the node has no parent. The world must stay empty through
	// add_child() too, because the root is not in the scene yet.
	node->set_volume(sphere_volume(0.5f));
	root->add_child(node);
	EXPECT_EQ(world->get_body_list().size(), 0);

	root->set_inside_scene(true);
	EXPECT_EQ(world->get_body_list().size(), 1);
	// Here the node leaves the scene by losing its parent, while the root stays inside. The body
	// has to go just as it does when the root leaves, and come back once, not twice.
	root->take_child(node);
	EXPECT_EQ(world->get_body_list().size(), 0);
	root->add_child(node);
	EXPECT_EQ(world->get_body_list().size(), 1);

	// No volume, no body; nothing is reported, in the scene or out of it.
	ReportRecorder recorder;
	node->set_volume(IRef<Volume>());
	EXPECT_EQ(world->get_body_list().size(), 0);
	// With no body to pass the move on to, this must still go through without a report.
	node->set_global_matrix(translated(Vector3(0, 1, 0)));
	root->set_inside_scene(false);
	root->set_inside_scene(true);
	EXPECT_EQ(world->get_body_list().size(), 0);
	EXPECT_EQ(recorder.messages(), Lines{});
	root->set_inside_scene(false);
}

TEST_F(RigidBodyNodeTest, WithoutALoopABodyIsMadeAndWaits) {
	IRef<Node> root = make("root");
	root->set_inside_scene(true);
	IRef<RigidBodyNode> node = make<RigidBodyNode>("crate");
	root->add_child(node);
	ReportRecorder recorder;
	// The node is in the scene but there is no world to register with. Making a body, dropping it
	// and making another must all pass without a report.
	node->set_volume(sphere_volume(0.5f));
	node->set_volume(IRef<Volume>());
	node->set_volume(sphere_volume(0.5f));
	EXPECT_EQ(recorder.messages(), Lines{});

	// The loop comes; the node's next entry registers the body.
	RecordingLoop loop;
	// Entering the scene is the moment of registration, so the root is taken out and put back.
	// Only the body of the last volume is then in the world.
	root->set_inside_scene(false);
	root->set_inside_scene(true);
	EXPECT_EQ(loop.get_physics()->get_body_list().size(), 1);
	// The loop was declared after the nodes and is destroyed before them, so the node has to leave
	// the scene while the loop's world still exists.
	root->set_inside_scene(false);
}

TEST_F(RigidBodyNodeTest, ABodyFallsAndTheNodeFollows) {
	struct Case {
		const char *what;
		bool through_property;
		bool volume_first; // set before the node joins the scene
	};
	const Case cases[] = {
		{ "set_volume in the scene", false, false },
		{ "set_volume before the scene", false, true },
		{ "the volume property, as a stored node is loaded", true, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		RecordingLoop loop;
		// The node follows its body only in game mode; the next test runs the same kind of step in
		// editor mode.
		loop.set_process_flags(SceneMainLoop::MODE_FLAG_GAME);
		IRef<Node> root = make("root");
		root->set_inside_scene(true);
		IRef<RigidBodyNode> node = make<RigidBodyNode>("ball");
		// The place is set before there is a volume in all three cases, so the body has to be made
		// at (2, 5, 0), whichever way and whenever the volume arrives.
		node->set_global_matrix(translated(Vector3(2, 5, 0)));
		auto give_volume = [&] {
			if (c.through_property)
				node->set("volume", IObjRef(sphere_volume(0.5f)));
			else
				node->set_volume(sphere_volume(0.5f));
		};
		if (c.volume_first)
			give_volume();
		root->add_child(node);
		if (!c.volume_first)
			give_volume();
		EXPECT_EQ(loop.get_physics()->get_body_list().size(), 1);

		// One step: it has only begun to fall, and was not pulled to the origin.
		loop.iteration(1.0f / 29);
		// The two checks work together: the first fails if the node jumped to the origin, the
		// second if it did not move at all.
		EXPECT_NEAR(height(node), 5.0f, 0.05f);
		EXPECT_LT(height(node), 5.0f);

		loop.iteration(0.5f);
		PhysicsBody *body = loop.get_physics()->get_body_list().begin()->get();
		EXPECT_LT(height(node), 4.0f);
		// The node must stand where its body stands, not merely somewhere lower. The x check after
		// it shows that the fall is straight down from 2.
		EXPECT_TRUE(near(node->get_global_matrix(), body->get_transform()));
		EXPECT_NEAR(node->get_global_matrix().get_translation().x, 2.0f, 1e-4);
		root->set_inside_scene(false);
	}
}

TEST_F(RigidBodyNodeTest, OutsideGameModeTheNodeStaysWhereItIs) {
	RecordingLoop loop;
	loop.set_process_flags(SceneMainLoop::MODE_FLAG_EDITOR);
	IRef<Node> root = make("root");
	root->set_inside_scene(true);
	IRef<RigidBodyNode> node = make<RigidBodyNode>("ball");
	root->add_child(node);
	node->set_global_matrix(translated(Vector3(0, 5, 0)));
	node->set_volume(sphere_volume(0.5f));
	// The same half second that takes the node below 4 in game mode must leave it at 5 here.
	loop.iteration(0.5f);
	EXPECT_TRUE(near(node->get_global_matrix(), translated(Vector3(0, 5, 0))));
	root->set_inside_scene(false);
}

TEST_F(RigidBodyNodeTest, TheVolumePropertyTakesOnlyObjects) {
	IRef<RigidBodyNode> node = make<RigidBodyNode>("ball");
	ReportRecorder recorder;
	// A number and a string are passed over in silence, unlike a wrong object, which is reported
	// further down.
	node->set("volume", Variant(2));
	node->set("volume", Variant(String("sphere")));
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_TRUE(node->get_volume().is_null());

	// A real volume goes in first, so that the failed cast below has something to clear.
	IRef<Volume> sphere = sphere_volume(1);
	node->set("volume", IObjRef(sphere));
	EXPECT_EQ(IRef<Volume>(node->get("volume").get_IOBJ()).ptr(), sphere.ptr());

	// An object that is no volume: the cast reports, and the body goes.
	node->set("volume", IObjRef(make("stray")));
	EXPECT_EQ(recorder.messages(), Lines{ "Invalid Type Assignment (safe cast failed)" });
	EXPECT_TRUE(node->get_volume().is_null());
}
