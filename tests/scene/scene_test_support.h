// Test support for the scene main loop and what runs inside it.
//
// SceneTest: the pools, an object registry (IAPI_Persist, no database) and
// the broad-phase hook, as start-up leaves them, so a loop makes a real
// physics world; the performance metrics the loop takes are emptied at the
// end.
//
// RecordingLoop: a SceneMainLoop that logs its three signals and six hooks
// into `log`, in order, as lines such as
//   "event 46"  "frame 0.0333333"  "physics 0.0333333"  "post 0.0333333"
//   "iteration_user 0.0333333"  "draw_user"  "init_user"
// and keeps the values: `frame_times`, `physics_times`, `post_times` and
// `events` (the records event_user got). A test reacts through `on_event`
// and chooses what iteration_user answers with `quit`.
//
// StepCounter: a rigid body (a sphere) that counts the steps the world
// integrated it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "physics/physics.h"
#include "physics/rigid_body.h"
#include "scene/main/scene_main_loop.h"
#include "tests/render/support/resource_fixture.h"

class SceneTest : public ResourceTest {
protected:
	void SetUp() override;
	void TearDown() override;
};

class RecordingLoop : public SceneMainLoop, public SignalTarget {
	void on_frame(float p_time);
	void on_physics(float p_time);
	void on_post(float p_time);

public:
	std::vector<std::string> log;
	std::vector<float> frame_times;
	std::vector<float> physics_times;
	std::vector<float> post_times;
	std::vector<InputEvent> events;
	std::function<void(const InputEvent &)> on_event;
	bool quit = false;

	// The lines of `log` that begin with p_prefix.
	std::vector<std::string> logged(const std::string &p_prefix) const;

	void event_user(const InputEvent &p_event) override;
	void init_user() override;
	void request_quit_user() override;
	bool iteration_user(float p_time) override;
	void draw_user() override;
	void finish_user() override;

	RecordingLoop();
};

class StepCounter : public RigidBody {
public:
	int steps = 0;

	void integrate_forces(real_t p_dt) override;

	StepCounter();
};

// A key record of the engine key p_key, pressed.
InputEvent key_event(int p_key);
