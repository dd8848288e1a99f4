// Test support for the nodes that draw effects and helpers (particle
// systems, primitive lists, splines, rooms) and for the camera rigs.
//
// EffectTest: DrawingTest plus `scene_calls(camera)`: what one render of the
// camera records between render_scene_begin and render_scene_end, without
// the indexer's own render_set_lights lines, so a test sees exactly what
// the nodes drew, in order.
//
// RandomReplay: the engine's generator replayed from the seed in use. Made
// right before the code under test, it learns the generator's state (from
// two draws of its own) and then gives the numbers that the next
// Math::random calls will give, so a test can predict every random field.
#pragma once

#include <string>
#include <vector>

#include "scene/nodes/camera_node.h"
#include "tests/scene/node_test_support.h"

typedef std::vector<std::string> Lines;

class EffectTest : public DrawingTest {
protected:
	Lines scene_calls(const IRef<CameraNode> &p_camera);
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

// "(x, y, z)" with %g numbers, as the recording renderer prints vectors.
std::string point_text(const Vector3 &p_v);
