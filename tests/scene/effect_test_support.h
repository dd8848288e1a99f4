// Test support for the nodes that draw effects and helpers (particle
// systems, primitive lists, splines, rooms) and for the camera rigs.
//
// EffectTest: DrawingTest plus `scene_calls(camera)`: what one render of the
// camera records between render_scene_begin and render_scene_end, without
// the indexer's own render_set_lights lines, so a test sees exactly what
// the nodes drew, in order.
//
// RigTest: NodeTest with a running loop (`loop`, in game mode, with its
// physics world) and a root inside the scene, for the camera rigs;
// `add_wall` puts a static box into the scene (a collision node under the
// root), which the rigs' rays meet. Its static pool refuses allocations on
// demand (`pool`), for a loop that gets no physics world.
//
// RandomReplay: the engine's generator replayed from the seed in use. Made
// right before the code under test, it learns the generator's state (from
// two draws of its own) and then gives the numbers that the next
// Math::random calls will give, so a test can predict every random field.
#pragma once

#include <string>
#include <vector>

#include "scene/nodes/camera_node.h"
#include "scene/nodes/collision_node.h"
#include "tests/scene/node_test_support.h"

typedef std::vector<std::string> Lines;

class EffectTest : public DrawingTest {
protected:
	Lines scene_calls(const IRef<CameraNode> &p_camera);
};

class RigTest : public NodeTest {
protected:
	FailingStaticPool *pool = nullptr;
	RecordingLoop *loop = nullptr;
	IRef<Node> root;

	MemoryPoolStaticMalloc *make_static_pool() override;
	void SetUp() override;
	void TearDown() override;
	// A box of half widths p_half at p_center, under the root.
	IRef<CollisionNode> add_wall(const Vector3 &p_center, const Vector3 &p_half);
	// Where the camera stands.
	static Vector3 eye_of(const IRef<CameraNode> &p_camera) { return p_camera->get_global_matrix().get_translation(); }
};

class RandomReplay {
	Uint32 seed = 0;

public:
	// False when the two draws left the state ambiguous (then nothing can
	// be replayed).
	bool known = false;

	// What Math::random(p_from, p_to) gives next.
	double random(double p_from, double p_to);

	RandomReplay();
};

// "path type usage" of each property p_object lists, from p_first on: what a
// class adds after its bases.
Lines listed_from(IAPI *p_object, const char *p_first);

// "(x, y, z)" with %g numbers, as the recording renderer prints vectors.
std::string point_text(const Vector3 &p_v);
