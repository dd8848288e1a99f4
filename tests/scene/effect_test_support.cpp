/*
 * Turns drawing, scene setup and random draws into values a test can compare. Scene calls are cut
 * out of the renderer's recorded text, the rig fixture keeps a loop and a root node alive around
 * each test, and the replay class runs its own copy of the generator state.
 */
#include "tests/scene/effect_test_support.h"

#include <cstdio>

#include "tests/scene/body_test_support.h"
#include "types/math/math_funcs.h"

Lines EffectTest::scene_calls(const IRef<CameraNode> &p_camera) {
	renderer->calls.clear();
	p_camera->render();
	Lines drawn;
	bool inside = false;
	for (const std::string &call : renderer->calls) {
		// Testing for the end before the push and for the beginning after it keeps both marker
		// lines out of the result.
		if (call == "render_scene_end()")
			inside = false;
		if (inside && call.rfind("render_set_lights(", 0) != 0)
			drawn.push_back(call);
		if (call == "render_scene_begin()")
			inside = true;
	}
	return drawn;
}

MemoryPoolStaticMalloc *RigTest::make_static_pool() {
	pool = new FailingStaticPool;
	return pool;
}

void RigTest::SetUp() {
	NodeTest::SetUp();
	loop = new RecordingLoop;
	loop->set_process_flags(SceneMainLoop::MODE_FLAG_GAME);
	root = make("root");
	root->set_inside_scene(true);
}

// Undoes SetUp in reverse: the root leaves the scene and its handle is dropped while the loop
// still exists.
void RigTest::TearDown() {
	root->set_inside_scene(false);
	root = IRef<Node>();
	delete loop;
	NodeTest::TearDown();
}

IRef<CollisionNode> RigTest::add_wall(const Vector3 &p_center, const Vector3 &p_half) {
	IRef<CollisionNode> wall = make<CollisionNode>("wall");
	wall->set_local_matrix(translated(p_center));
	root->add_child(wall);
	wall->set_volume(box_volume(p_half));
	return wall;
}

RandomReplay::RandomReplay() {
	// A draw shows the state's low 31 bits; the second draw tells which of
	// the two states with those bits the generator is in.
	Uint32 first = Math::rand();
	Uint32 second = Math::rand();
	int found = 0;
	for (Uint32 top : { 0u, 0x80000000u }) {
		// The hidden top bit gives two candidates: a first draw of 5 means state 5 or 0x80000005.
		Uint32 state = first | top;
		if (Math::rand_from_seed(&state) == second) {
			// The check above has already advanced state past the second draw, so the replay
			// starts at the third.
			seed = state;
			found++;
		}
	}
	known = found == 1;
}

double RandomReplay::random(double p_from, double p_to) {
	// Scales the draw by 2^31: a draw of 2^30 between 0 and 10 gives 5.
	return p_from + Math::rand_from_seed(&seed) * (1.0 / 2147483648.0) * (p_to - p_from);
}

Lines listed_from(IAPI *p_object, const char *p_first) {
	List<IAPI::PropertyInfo> list;
	p_object->get_property_list(&list);
	Lines listed;
	bool past = false;
	for (const List<IAPI::PropertyInfo>::Iterator *info = list.begin(); info; info = info->next()) {
		// Once set, past stays set, so the first match and everything after it are listed; without
		// a match the result is empty.
		past = past || info->get().path == p_first;
		if (past)
			listed.push_back(utf8_of(info->get().path) + " " + std::to_string(info->get().type) + " " + std::to_string(info->get().usage_flags));
	}
	return listed;
}

std::string point_text(const Vector3 &p_v) {
	char text[96];
	snprintf(text, sizeof(text), "(%g, %g, %g)", p_v.x, p_v.y, p_v.z);
	return text;
}
