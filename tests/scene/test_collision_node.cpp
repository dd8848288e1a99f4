// The collision node: its properties, its static body in the scene's
// physics world (made, placed, moved, registered and removed with the
// node), contacts told to the node's owner, and the debug display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "collision/triangle_mesh_volume.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/collision_node.h"
#include "scene/nodes/rigid_body_node.h"
#include "scene/nodes/scene_node.h"
#include "tests/scene/body_test_support.h"
#include "tests/scene/node_test_support.h"
#include "tests/support/report_recorder.h"

typedef std::vector<std::string> Lines;

class CollisionNodeTest : public NodeTest {
protected:
	// The body the segment from (x, 10, z) straight down meets, or null.
	static PhysicsBody *hit_from_above(Physics *p_world, real_t p_x, real_t p_z) {
		Vector3 point, normal;
		return p_world->intersect_segment(Vector3(p_x, 10, p_z), Vector3(p_x, -10, p_z), point, normal);
	}
};

TEST_F(CollisionNodeTest, PropertiesAreListedWithTheirHints) {
	IRef<CollisionNode> node = make<CollisionNode>("wall");
	List<IAPI::PropertyInfo> list;
	node->get_property_list(&list);
	std::vector<std::string> mine;
	std::vector<Uint32> usage;
	bool past_node = false;
	for (const List<IAPI::PropertyInfo>::Iterator *info = list.begin(); info; info = info->next()) {
		past_node = past_node || info->get().path == "volume";
		if (past_node) {
			mine.push_back(utf8_of(info->get().path));
			usage.push_back(info->get().usage_flags);
		}
	}
	EXPECT_EQ(mine, (Lines{ "volume", "flags", "friction", "collidable", "teleports", "display" }));
	EXPECT_EQ(usage, (std::vector<Uint32>{ 7, 7, 7, 7, 7, 4 }));

	IAPI::PropertyHint flags = node->get_property_hint("flags");
	EXPECT_EQ(flags.type, IAPI::PropertyHint::HINT_FLAGS);
	EXPECT_EQ(utf8_of(flags.hint), "Static,,Dynamic,Influence");
	IAPI::PropertyHint volume = node->get_property_hint("volume");
	EXPECT_EQ(volume.type, IAPI::PropertyHint::HINT_IOBJ_TYPE);
	EXPECT_EQ(utf8_of(volume.hint), "Volume");

	// The defaults, as the getters and the properties read them.
	EXPECT_EQ(node->get_friction(), 1.0f);
	EXPECT_EQ(node->get_bounce(), 0.0f);
	EXPECT_EQ(node->get("flags").get_int(), 1);
	EXPECT_TRUE(node->get("collidable").get_bool());
	EXPECT_FALSE(node->get("teleports").get_bool());
	EXPECT_FALSE(node->get("display").get_bool());
	EXPECT_EQ(node->get("volume").get_type(), Variant::IOBJ);
	EXPECT_EQ(node->get_static_body(), nullptr);
}

TEST_F(CollisionNodeTest, PropertiesTakeOnlyTheirTypesAndReachTheBody) {
	struct Case {
		const char *what;
		const char *path;
		Variant value;
		real_t friction; // the node's and the body's
		int flags; // the node's extra flags
		int body_flags; // the body's get_flags
		bool teleports;
	};
	const Case cases[] = {
		{ "an integer friction is ignored", "friction", Variant(1), 1.0f, 1, 1, false },
		{ "a real friction reaches the body", "friction", Variant(0.25), 0.25f, 1, 1, false },
		{ "real flags are truncated", "flags", Variant(4.9), 1.0f, 4, 5, false },
		{ "a text for flags is ignored", "flags", Variant(String("4")), 1.0f, 1, 1, false },
		{ "not collidable makes an influence body", "collidable", Variant(false), 1.0f, 1, 9, false },
		{ "an integer for collidable is ignored", "collidable", Variant(0), 1.0f, 1, 1, false },
		{ "an integer for teleports is ignored", "teleports", Variant(1), 1.0f, 1, 1, false },
		{ "teleports takes a boolean", "teleports", Variant(true), 1.0f, 1, 1, true },
		{ "an integer for the volume is ignored", "volume", Variant(3), 1.0f, 1, 1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		IRef<CollisionNode> node = make<CollisionNode>("wall");
		IRef<Volume> box = box_volume(Vector3(1, 1, 1));
		node->set_volume(box);
		ReportRecorder recorder;
		node->set(c.path, c.value);
		EXPECT_EQ(recorder.messages(), Lines{});
		EXPECT_EQ(node->get_friction(), c.friction);
		EXPECT_EQ(node->get("friction").get_real(), c.friction);
		EXPECT_EQ(node->get("flags").get_int(), c.flags);
		EXPECT_EQ(node->get("teleports").get_bool(), c.teleports);
		ASSERT_NE(node->get_static_body(), nullptr);
		EXPECT_EQ(node->get_static_body()->get_friction(), c.friction);
		EXPECT_EQ(node->get_static_body()->get_flags(), c.body_flags);
		EXPECT_EQ(node->get_volume().ptr(), box.ptr());
	}
}

// A friction the body refuses (below 0, not a number) the node refuses
// too, body or not: it answers what its body has, and hands no refused
// value to the next body it makes.
TEST_F(CollisionNodeTest, AFrictionTheBodyRefusesTheNodeRefusesToo) {
	IRef<CollisionNode> node = make<CollisionNode>("wall");
	node->set_friction(0.5f);
	const real_t bad[] = { -1, -0.001f, std::numeric_limits<real_t>::quiet_NaN(), std::numeric_limits<real_t>::infinity() };
	for (bool with_body : { false, true }) {
		if (with_body)
			node->set_volume(box_volume(Vector3(1, 1, 1)));
		for (real_t friction : bad) {
			SCOPED_TRACE(::testing::PrintToString(std::make_pair(with_body, friction)));
			ReportRecorder recorder;
			node->set_friction(friction);
			EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !(p_friction>=0) || !is_finite(p_friction) ' failed." });
			EXPECT_EQ(node->get_friction(), 0.5f);
			if (with_body) {
				ASSERT_NE(node->get_static_body(), nullptr);
				EXPECT_EQ(node->get_static_body()->get_friction(), 0.5f);
			}
		}
	}
	node->set_friction(0);
	EXPECT_EQ(node->get_friction(), 0);
	EXPECT_EQ(node->get_static_body()->get_friction(), 0);
}

TEST_F(CollisionNodeTest, ANewBodyTakesTheNodesValuesAndPlace) {
	IRef<CollisionNode> node = make<CollisionNode>("ledge");
	node->set_global_matrix(translated(Vector3(0, 3, 0)));
	node->set_friction(0.5f);
	node->set_bounce(0.75f);
	node->set("collidable", false);
	node->set("flags", 4);
	node->set_volume(box_volume(Vector3(1, 1, 1)));

	StaticBody *body = node->get_static_body();
	ASSERT_NE(body, nullptr);
	EXPECT_EQ(body->get_friction(), 0.5f);
	EXPECT_EQ(body->get_bounce(), 0.75f);
	EXPECT_EQ(body->get_flags(), PhysicsBody::FLAG_INFLUENCE | PhysicsBody::FLAG_DYNAMIC);
	// Placed at once, not left at the origin until the node next moves.
	EXPECT_TRUE(near(body->get_transform(), translated(Vector3(0, 3, 0))));
	EXPECT_TRUE(near(body->get_aabb().pos, Vector3(-1, 2, -1)));

	// Later values reach the same body.
	node->set_bounce(0.125f);
	node->set_friction(2.0f);
	EXPECT_EQ(node->get_static_body(), body);
	EXPECT_EQ(body->get_bounce(), 0.125f);
	EXPECT_EQ(body->get_friction(), 2.0f);
	EXPECT_EQ(node->get_bounce(), 0.125f);
}

TEST_F(CollisionNodeTest, TheBodyIsInTheWorldExactlyWhileTheNodeIsInTheScene) {
	RecordingLoop loop;
	Physics *world = loop.get_physics();
	IRef<Node> root = make("root");
	IRef<CollisionNode> node = make<CollisionNode>("floor");
	node->set_volume(box_volume(Vector3(1, 1, 1)));
	StaticBody *body = node->get_static_body();
	root->add_child(node);
	EXPECT_EQ(hit_from_above(world, 0, 0), nullptr);
	EXPECT_EQ(body->get_world(), nullptr);

	root->set_inside_scene(true);
	EXPECT_EQ(hit_from_above(world, 0, 0), body);
	EXPECT_EQ(world->get_body_list().size(), 1);

	root->take_child(node);
	EXPECT_EQ(hit_from_above(world, 0, 0), nullptr);
	EXPECT_EQ(world->get_body_list().size(), 0);

	// A volume set inside the scene joins at once; the old body leaves.
	root->add_child(node);
	node->set_volume(box_volume(Vector3(2, 1, 2)));
	EXPECT_NE(node->get_static_body(), nullptr);
	EXPECT_EQ(world->get_body_list().size(), 1);
	EXPECT_EQ(hit_from_above(world, 1.5f, 0), node->get_static_body());

	// Without a volume there is no body, and moves touch no physics.
	ReportRecorder recorder;
	node->set_volume(IRef<Volume>());
	EXPECT_EQ(node->get_static_body(), nullptr);
	EXPECT_EQ(world->get_body_list().size(), 0);
	node->set_global_matrix(translated(Vector3(4, 0, 0)));
	root->take_child(node);
	root->add_child(node);
	EXPECT_EQ(world->get_body_list().size(), 0);
	EXPECT_EQ(recorder.messages(), Lines{});
	root->set_inside_scene(false);
}

TEST_F(CollisionNodeTest, MovesWaitForTheStepUnlessTheNodeTeleports) {
	RecordingLoop loop;
	loop.set_process_flags(SceneMainLoop::MODE_FLAG_GAME);
	IRef<Node> root = make("root");
	root->set_inside_scene(true);
	IRef<CollisionNode> node = make<CollisionNode>("platform");
	root->add_child(node);
	node->set_volume(box_volume(Vector3(1, 1, 1)));
	StaticBody *body = node->get_static_body();

	// A target for the next step: the body is still where it was.
	node->set_global_matrix(translated(Vector3(5, 0, 0)));
	EXPECT_TRUE(near(body->get_transform(), Matrix4()));
	loop.iteration(0.04f);
	EXPECT_TRUE(near(body->get_transform(), translated(Vector3(5, 0, 0))));

	// Teleported: there at once, without velocity.
	node->set("teleports", true);
	node->set_global_matrix(translated(Vector3(-3, 2, 0)));
	EXPECT_TRUE(near(body->get_transform(), translated(Vector3(-3, 2, 0))));
	EXPECT_TRUE(near(body->get_linear_velocity(), Vector3()));
	EXPECT_TRUE(near(body->get_angular_velocity(), Vector3()));
	EXPECT_FALSE(body->can_process());

	// Moving the parent moves the body too.
	root->set_local_matrix(translated(Vector3(0, 10, 0)));
	EXPECT_TRUE(near(body->get_transform(), translated(Vector3(-3, 12, 0))));
	root->set_inside_scene(false);
}

TEST_F(CollisionNodeTest, AVolumePropertyThatIsNoVolumeRemovesTheBody) {
	IRef<CollisionNode> node = make<CollisionNode>("wall");
	node->set("volume", IObjRef(box_volume(Vector3(1, 1, 1))));
	ASSERT_NE(node->get_static_body(), nullptr);
	EXPECT_EQ(utf8_of(IRef<Volume>(node->get("volume").get_IOBJ())->get_type()), "ConvexPolygonVolume");

	ReportRecorder recorder;
	IRef<Node> not_a_volume = make("stray");
	node->set("volume", IObjRef(not_a_volume));
	EXPECT_EQ(recorder.messages(), Lines{ "Invalid Type Assignment (safe cast failed)" });
	EXPECT_EQ(node->get_static_body(), nullptr);
	EXPECT_TRUE(node->get_volume().is_null());
}

namespace {

// A sphere dropped from 3 units above a box of top height 0.5, in a scene
// stepped in game mode, until the box's owner hears of the contact.
struct Drop {
	RecordingLoop loop;
	IRef<Node> root;
	IRef<CollisionNode> floor;
	IRef<RigidBodyNode> ball;

	Drop() {
		loop.set_process_flags(SceneMainLoop::MODE_FLAG_GAME);
		root = pool_new(SceneNode);
		root->set_name("root");
		root->set_inside_scene(true);
		floor = pool_new(CollisionNode);
		floor->set_name("floor");
	}

	void start() {
		floor->set_volume(box_volume(Vector3(2, 0.5f, 2)));
		root->add_child(floor);
		ball = pool_new(RigidBodyNode);
		ball->set_name("ball");
		root->add_child(ball);
		ball->set_global_matrix(translated(Vector3(0, 3.5f, 0)));
		ball->set_volume(sphere_volume(0.5f));
	}

	// Up to 60 steps (two seconds), until p_done holds.
	template <class F>
	int run(F p_done) {
		int steps = 0;
		while (steps < 60 && !p_done()) {
			loop.iteration(1.0f / 29);
			steps++;
		}
		return steps;
	}

	~Drop() { root->set_inside_scene(false); }
};

} // namespace

TEST_F(CollisionNodeTest, TheOwnerHearsOfContactsAndTheNodeDoesNot) {
	Drop drop;
	drop.floor->set_owner(drop.root);
	CallLog owner_log, node_log;
	owner_log.watch(drop.root.ptr());
	node_log.watch(drop.floor.ptr());
	drop.start();
	EXPECT_EQ(drop.floor->get_static_body()->get_owner().ptr(), static_cast<IAPI *>(drop.root.ptr()));

	drop.run([&] { return !owner_log.named("collision_notify").empty(); });
	std::vector<HeardCall> heard = owner_log.named("collision_notify");
	ASSERT_FALSE(heard.empty());
	const std::vector<Variant> &params = heard[0].params;
	ASSERT_EQ(params.size(), 3u);
	ASSERT_EQ(params[0].get_type(), Variant::VECTOR3);
	EXPECT_NEAR(params[0].get_vector3().length(), 1.0f, 1e-4);
	// The ball has no owner, and is dynamic.
	EXPECT_TRUE(params[1].get_IOBJ().is_null());
	EXPECT_EQ(params[2].get_int(), PhysicsBody::FLAG_DYNAMIC);
	EXPECT_TRUE(node_log.calls.empty());
	// The ball came to rest on the box, and the node shows where.
	EXPECT_LT(drop.ball->get_global_matrix().get_translation().y, 3.0f);
}

TEST_F(CollisionNodeTest, AFloorWithoutAnOwnerTakesContactsSilently) {
	Drop drop;
	CallLog node_log;
	node_log.watch(drop.floor.ptr());
	ReportRecorder recorder;
	drop.start();
	EXPECT_TRUE(drop.floor->get_static_body()->get_owner().is_null());
	drop.run([] { return false; });
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_TRUE(node_log.calls.empty());
	// It stopped the ball: resting on the top at 0.5, radius 0.5.
	EXPECT_NEAR(drop.ball->get_global_matrix().get_translation().y, 1.0f, 0.05f);
}

TEST_F(CollisionNodeTest, AnOwnerGivenAfterTheVolumeDoesNotReachTheBody) {
	IRef<Node> scene = pool_new(SceneNode);
	IRef<CollisionNode> node = make<CollisionNode>("wall");
	node->set_volume(box_volume(Vector3(1, 1, 1)));
	node->set_owner(scene);
	EXPECT_TRUE(node->get_static_body()->get_owner().is_null());
	node->set_volume(box_volume(Vector3(1, 1, 1)));
	EXPECT_EQ(node->get_static_body()->get_owner().ptr(), static_cast<IAPI *>(scene.ptr()));
}

class CollisionDisplayTest : public DrawingTest {
protected:
	// Renders through a camera at the origin looking down -z.
	static void render() {
		IRef<CameraNode> camera = pool_new(CameraNode);
		camera->render();
	}

	// What the draw callbacks did inside the scene, without the lights the
	// indexer sets and the material the renderer makes on first use.
	static Lines scene_calls(const RecordingRenderer &p_renderer) {
		Lines names = p_renderer.names();
		Lines inside;
		auto at = std::find(names.begin(), names.end(), "render_scene_begin");
		if (at == names.end())
			return inside;
		for (++at; at != names.end() && *at != "render_scene_end"; ++at) {
			if (*at != "render_set_lights" && *at != "create_material")
				inside.push_back(*at);
		}
		return inside;
	}
};

TEST_F(CollisionDisplayTest, WithoutARendererTheDisplayStaysOff) {
	pool_delete(renderer);
	renderer = nullptr;
	IRef<CollisionNode> node = make<CollisionNode>("wall");
	node->set_volume(box_volume(Vector3(1, 1, 1)));
	ReportRecorder recorder;
	node->set("display", true);
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !visual_debug ' failed." });
	EXPECT_FALSE(node->get("display").get_bool());
	recorder.clear();
	node->set("display", false);
	EXPECT_EQ(recorder.messages(), Lines{});
}

TEST_F(CollisionDisplayTest, AConvexVolumeIsDrawnAsFansOfItsFaces) {
	IRef<Node> root = make("root");
	root->set_inside_scene(true);
	IRef<CollisionNode> node = make<CollisionNode>("crate");

	// Shown before it has a volume: nothing is pushed, nothing drawn.
	ReportRecorder recorder;
	node->set("display", true);
	root->add_child(node);
	EXPECT_TRUE(node->get("display").get_bool());
	renderer->calls.clear();
	render();
	EXPECT_EQ(scene_calls(*renderer), Lines{});

	node->set_global_matrix(translated(Vector3(0, 0, -5)));
	node->set_volume(box_volume(Vector3(1, 1, 1)));
	renderer->calls.clear();
	render();
	Lines want = { "render_set_matrix", "render_primitive_set_material" };
	want.insert(want.end(), 12, "render_primitive"); // six faces of two triangles
	EXPECT_EQ(scene_calls(*renderer), want);
	EXPECT_NE(std::find(renderer->calls.begin(), renderer->calls.end(),
					  "render_set_matrix(2, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 -5 1])"),
			renderer->calls.end());
	// Each corner carries the face's normal and the display colour.
	std::string first;
	for (const std::string &call : renderer->calls) {
		if (call.compare(0, 17, "render_primitive(") == 0) {
			first = call;
			break;
		}
	}
	EXPECT_NE(first.find("(60, 100, 150, 100) (60, 100, 150, 100) (60, 100, 150, 100)"), std::string::npos) << first;

	// A triangle mesh volume sets the matrix and draws nothing.
	DVector<Face3> faces;
	faces.push_back(Face3(Vector3(-1, 0, -1), Vector3(1, 0, -1), Vector3(0, 1, 0)));
	node->set_volume(IRef<Volume>(volume_make_ref(pool_new(TriangleMeshVolume(faces)))));
	renderer->calls.clear();
	render();
	EXPECT_EQ(std::count(renderer->calls.begin(), renderer->calls.end(), std::string("render_primitive_set_material(Material_GL)")), 0);
	EXPECT_EQ(scene_calls(*renderer), Lines{ "render_set_matrix" });

	// Out of the scene the box is empty; off, the object goes.
	root->take_child(node);
	renderer->calls.clear();
	render();
	EXPECT_EQ(scene_calls(*renderer), Lines{});
	node->set("display", false);
	EXPECT_FALSE(node->get("display").get_bool());
	EXPECT_EQ(recorder.messages(), Lines{});
	root->set_inside_scene(false);
}

namespace {

// An indexer that remembers the objects it made.
class KeepingIndexer : public DefaultIndexer {
public:
	std::vector<SpatialObject *> made;
	SpatialObject *create_spatial_object() override {
		made.push_back(DefaultIndexer::create_spatial_object());
		return made.back();
	}
};

} // namespace

// A renderer that goes takes the debug object with it: the node forgets it
// and never touches it again.
TEST_F(CollisionDisplayTest, TheDisplayGoesWithItsRenderer) {
	IRef<CollisionNode> node = make<CollisionNode>("wall");
	node->set_volume(box_volume(Vector3(1, 1, 1)));
	KeepingIndexer *first = pool_new(KeepingIndexer);
	pool_delete(renderer->indexer);
	renderer->indexer = first;
	node->set("display", true);
	EXPECT_TRUE(node->get("display").get_bool());
	ASSERT_EQ(first->made.size(), 1u);

	// The next indexer is made first, so that it cannot take the address of
	// the one that goes; the old one is freed whole, so that any later touch
	// of its object is a use after free.
	DefaultIndexer *next = pool_new(DefaultIndexer);
	first->remove_spatial_object(first->made[0]);
	pool_delete(first);
	renderer->indexer = next;
	ReportRecorder recorder;
	EXPECT_FALSE(node->get("display").get_bool());
	node->set_global_matrix(translated(Vector3(1, 0, 0)));
	node->set_volume(box_volume(Vector3(2, 1, 1)));
	EXPECT_EQ(recorder.messages(), Lines{});
	node.unref();
}
