/*
 * Prepares the global hooks a scene loop depends on and records what the loop does. The recording
 * loop connects to its own signals on construction; those handlers and the overridden hooks write
 * to one shared log, so their relative order can be checked. Signal times are also kept as
 * numbers.
 */
#include "tests/scene/scene_test_support.h"

#include <sstream>

#include "collision/sphere_volume.h"
#include "physics/broad_phase_basic.h"
#include "types/performance_metrics.h"

void SceneTest::SetUp() {
	ResourceTest::SetUp();
	BroadPhaseBasic::register_driver();
}

void SceneTest::TearDown() {
	// The hook is global and would otherwise stay registered after this test.
	BroadPhase::create_func = nullptr;
	// The loop's sections and areas live in the metrics' static tables,
	// in blocks of this test's pool.
	PerformanceMetrics::reset_for_tests();
	ResourceTest::TearDown();
}

static std::string line(const char *p_what, float p_value) {
	std::ostringstream text;
	// The stream's default six significant digits apply, so 1/30 reads 0.0333333; compare the time
	// vectors when more precision matters.
	text << p_what << " " << p_value;
	return text.str();
}

void RecordingLoop::on_frame(float p_time) {
	frame_times.push_back(p_time);
	log.push_back(line("frame", p_time));
}

void RecordingLoop::on_physics(float p_time) {
	physics_times.push_back(p_time);
	log.push_back(line("physics", p_time));
}

void RecordingLoop::on_post(float p_time) {
	post_times.push_back(p_time);
	log.push_back(line("post", p_time));
}

std::vector<std::string> RecordingLoop::logged(const std::string &p_prefix) const {
	std::vector<std::string> lines;
	for (const std::string &l : log) {
		// A line shorter than the prefix never matches, and an empty prefix selects all lines. "p"
		// would pick both physics and post lines.
		if (l.compare(0, p_prefix.size(), p_prefix) == 0)
			lines.push_back(l);
	}
	return lines;
}

void RecordingLoop::event_user(const InputEvent &p_event) {
	events.push_back(p_event);
	log.push_back("event " + std::to_string(p_event.key.scancode));
	// Runs after the event is recorded, so the callback sees it in events and log.
	if (on_event)
		on_event(p_event);
}

void RecordingLoop::init_user() {
	log.push_back("init_user");
}

void RecordingLoop::request_quit_user() {
	log.push_back("request_quit_user");
}

bool RecordingLoop::iteration_user(float p_time) {
	log.push_back(line("iteration_user", p_time));
	return quit;
}

void RecordingLoop::draw_user() {
	log.push_back("draw_user");
}

void RecordingLoop::finish_user() {
	log.push_back("finish_user");
}

// The loop is both sender and receiver here, so logging starts with the first signal and needs no
// setup by the test.
RecordingLoop::RecordingLoop() {
	frame_process_signal.connect(Method1<float>(this, &RecordingLoop::on_frame));
	physics_process_signal.connect(Method1<float>(this, &RecordingLoop::on_physics));
	post_frame_process_signal.connect(Method1<float>(this, &RecordingLoop::on_post));
}

void StepCounter::integrate_forces(real_t p_dt) {
	// Counts, then hands on to the base class, so the body still moves as a normal rigid body.
	steps++;
	RigidBody::integrate_forces(p_dt);
}

StepCounter::StepCounter() :
		RigidBody(IRef<Volume>(pool_new(SphereVolume(0.5f))), 1.0f) {}

InputEvent key_event(int p_key) {
	InputEvent event;
	event.type = InputEvent::KEY;
	// Narrowed to 16 bits: 65537 would become 1.
	event.key.scancode = Uint16(p_key);
	event.key.pressed = true;
	return event;
}
