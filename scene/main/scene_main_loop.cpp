#include "scene/main/scene_main_loop.h"

#include "physics/physics.h"
#include "render/renderer.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/scene_node.h"
#include "types/performance_metrics.h"

SceneMainLoop *SceneMainLoop::singleton = nullptr;
void (*SceneMainLoop::made_func)(SceneMainLoop *p_loop) = nullptr;

SceneMainLoop *SceneMainLoop::get_singleton() {
	return singleton;
}

void SceneMainLoop::event(const InputEvent &p_event) {
	if (event_count >= EVENT_QUEUE_MAX)
		return;
	event_queue[event_count++] = p_event;
}

void SceneMainLoop::request_quit() {
	if (!is_ended_by_script_error())
		request_quit_user();
}

void SceneMainLoop::init() {
	init_user();
}

void SceneMainLoop::finish() {
	finish_user();
}

bool SceneMainLoop::iteration(float p_time) {
	// A hook's script error ended the game: no step, no signal, no hook
	// more, and the frame loop ends.
	if (is_ended_by_script_error())
		return true;
	// Written so that NaN fails the test: it would otherwise reach the
	// step count below as a float-to-int conversion of no number.
	if (!(p_time > 0.0f))
		p_time = 0.0f;
	if (p_time > 0.5f)
		p_time = 0.5f;

	float step = 1.0f / physics_fps;
	time_accumulator = time_accumulator + p_time;
	if (time_accumulator < step)
		return false;

	// Held until the return, however it comes: a hook's Lua error unwinds
	// through here too.
	struct Iterating {
		int &depth;
		explicit Iterating(int &p_depth) :
				depth(p_depth) { depth++; }
		~Iterating() { depth--; }
	} iterating_now(iterating);

	// Read the count again before every delivery: a hook may queue more.
	for (int i = 0; i < event_count; i++) {
		event_user(event_queue[i]);
		if (is_ended_by_script_error()) {
			event_count = 0;
			return true;
		}
	}
	event_count = 0;

	PerformanceMetrics::begin_section_frame(PerformanceMetrics::SECTION_PROCESS);

	// The quotient of the two stored floats, truncated as it is: rounded
	// to a float first, 0.1 s would make 3 steps of a step a little above
	// 1/30 and leave a negative remainder. The accumulator is at most 0.5 s
	// and one step: 15 steps at most.
	int steps = int(double(time_accumulator) / double(step));
	float processed = step * steps;

	PerformanceMetrics::begin_area(PerformanceMetrics::SECTION_PROCESS, "frame_process");
	frame_process_signal.call(processed);
	PerformanceMetrics::end_area(PerformanceMetrics::SECTION_PROCESS, "frame_process");

	for (int i = 0; i < steps; i++) {
		PerformanceMetrics::begin_section_frame(PerformanceMetrics::SECTION_PHYSICS);

		PerformanceMetrics::begin_area(PerformanceMetrics::SECTION_PHYSICS, "physics_process");
		physics_process_signal.call(step);
		PerformanceMetrics::end_area(PerformanceMetrics::SECTION_PHYSICS, "physics_process");

		PerformanceMetrics::begin_area(PerformanceMetrics::SECTION_PHYSICS, "physics");
		// A loop whose world could not be made runs its signals all the
		// same; game mode then simply has no physics.
		bool stepping = (process_flags & MODE_FLAG_GAME) && !(process_flags & MODE_FLAG_PAUSE);
		if (stepping && physics)
			physics->process(step);
		PerformanceMetrics::end_area(PerformanceMetrics::SECTION_PHYSICS, "physics");

		PerformanceMetrics::end_section_frame(PerformanceMetrics::SECTION_PHYSICS);
		// A script override's error during the step (a body's
		// notify_contact, say) ended the game: no step more, no hook.
		if (is_ended_by_script_error()) {
			PerformanceMetrics::end_section_frame(PerformanceMetrics::SECTION_PROCESS);
			return true;
		}
	}

	PerformanceMetrics::begin_area(PerformanceMetrics::SECTION_PROCESS, "post_process");
	post_frame_process_signal.call(processed);
	PerformanceMetrics::end_area(PerformanceMetrics::SECTION_PROCESS, "post_process");

	time_accumulator = time_accumulator - processed;

	if (is_ended_by_script_error()) {
		PerformanceMetrics::end_section_frame(PerformanceMetrics::SECTION_PROCESS);
		return true;
	}
	bool quit = iteration_user(processed);
	PerformanceMetrics::end_section_frame(PerformanceMetrics::SECTION_PROCESS);
	return quit || is_ended_by_script_error();
}

void SceneMainLoop::draw() {
	if (is_ended_by_script_error())
		return;
	PerformanceMetrics::begin_area(PerformanceMetrics::SECTION_PROCESS, "render");
	// A loop can run without a renderer (a script driving it by hand, a
	// window that could not open): then there is nothing to clear.
	Renderer *renderer = Renderer::get_singleton();
	if (renderer) {
		renderer->render_clear(Renderer::CLEAR_COLOR_DEPTH, Color(80, 80, 100, 255), 1.0f);
		// Held for the render: a draw may drop the camera's last handle.
		IRef<CameraNode> camera = current_camera.get();
		if (!camera.is_null())
			camera->render();
	}
	draw_user();
	PerformanceMetrics::end_area(PerformanceMetrics::SECTION_PROCESS, "render");
}

void SceneMainLoop::set_current_camera(IRef<CameraNode> p_camera) {
	current_camera = WeakRef<CameraNode>(p_camera);
}

IRef<CameraNode> SceneMainLoop::get_current_camera() const {
	return current_camera.get();
}

void SceneMainLoop::set_scene_tree(IRef<SceneNode> p_root) {
	if (p_root.get_shared() == scene_tree.get_shared())
		return;
	// Held for the walk: the root leaving may be the last thing holding it
	// once it is replaced.
	IRef<SceneNode> old_root = scene_tree;
	if (!old_root.is_null())
		old_root->set_inside_scene(false);
	scene_tree = p_root;
	if (!p_root.is_null())
		p_root->set_inside_scene(true);
}

IRef<SceneNode> SceneMainLoop::get_scene_tree() const {
	return scene_tree;
}

SceneMainLoop::SceneMainLoop() {
	FAIL_IF(singleton && singleton!=this);
	singleton = this;
	physics = pool_new(Physics(Physics::DEFAULT_MAX_ITERATIONS));
	if (made_func)
		made_func(this);
}

SceneMainLoop::~SceneMainLoop() {
	// The root goes first, without leaving the scene: its nodes may still
	// hold bodies in the world and connections to the signals.
	scene_tree = IRef<SceneNode>();
	if (physics)
		pool_delete(physics);
	// The next loop made may become the singleton: nodes look the loop up
	// through it, and none may find a loop that is gone.
	if (singleton == this)
		singleton = nullptr;
}
