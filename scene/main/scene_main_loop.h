// SceneMainLoop: the engine's main loop, the heart of a running game. It
// queues the input events the frame loop hands it and advances the scene in
// fixed steps of 1/30 s through three process signals that nodes connect to;
// scripts install it, or a script subclass that fills in its six *_user
// hooks.
//
// iteration(elapsed), per frame:
//   elapsed (at most 0.5 s) joins the accumulator; below one step, nothing
//   else happens: events stay queued, no signal, no hook;
//   otherwise, with n whole steps due:
//     event_user for each queued event, in order (events queued meanwhile
//       are delivered in the same pass), then the queue is empty;
//     frame_process_signal(n * step)
//     n times: physics_process_signal(step), then the physics world's step
//       when the mode word has MODE_FLAG_GAME and not MODE_FLAG_PAUSE;
//     post_frame_process_signal(n * step)
//     iteration_user(n * step) answers for the frame loop.
// Once a script error in one of its hooks ended the loop (MainLoop), it
// steps, emits and calls no hook more: iteration answers true at once, draw
// and request_quit do nothing, and only finish still calls finish_user.
//
// Every value is a single-precision float, as nodes see them; the step is
// the float nearest 1/30, a little above it, so an elapsed time that is a
// multiple of 1/30 often runs one step fewer and keeps just under a step.
//
// Nodes tell the loop when they enter or leave the scene, through its two
// node signals, and connect to its process signals while they are inside.
// The loop holds the scene's root; its subtree is inside the scene. The
// destructor releases the root without taking it out of the scene.
//
// One loop exists at a time: the first one made is the singleton until it is
// destroyed. A second one, while the first lives, is refused: it stays
// without a physics world and is never the singleton. The destructor clears
// the singleton, so nodes that still change afterwards find no loop and
// never reach a dead one.
#pragma once

#include "scene/main/main_loop.h"
#include "types/iapi/iref.h"
#include "types/signals/signals.h"

class CameraNode;
class Node;
class Physics;
class SceneNode;

class SceneMainLoop : public MainLoop {
	static SceneMainLoop *singleton;

public:
	enum {
		EVENT_QUEUE_MAX = 512,
	};

	// The mode word; nodes carry the same bits.
	enum {
		MODE_FLAG_GAME = 1,
		MODE_FLAG_PAUSE = 2,
		MODE_FLAG_EDITOR = 4,
	};

private:
	InputEvent event_queue[EVENT_QUEUE_MAX]; // queuing copies a record and allocates nothing
	int event_count = 0; // 0 to EVENT_QUEUE_MAX
	WeakRef<CameraNode> current_camera; // drawn by draw() while it lives
	IRef<SceneNode> scene_tree; // the root, inside the scene while it is the root
	int process_flags = 0; // MODE_FLAG_* bits; nothing is processed until a script sets a mode
	Physics *physics = nullptr; // owned; null for a refused loop or when the pool refused it
	float physics_fps = 30.0f; // fixed steps per second
	float time_accumulator = 0.0f; // seconds not yet consumed by steps, below one step between calls
	int iterating = 0; // calls of iteration on the stack: its hooks may call it again

public:
	Signal<Method1<float>> frame_process_signal; // once per processed call: the steps' whole time
	Signal<Method1<float>> physics_process_signal; // once per step: the step
	Signal<Method1<float>> post_frame_process_signal; // once per processed call, after the steps
	Signal<Method1<IRef<Node>>> node_enter_scene_signal; // a node entered the scene (its children before it)
	Signal<Method1<IRef<Node>>> node_exit_scene_signal; // a node left the scene (its children before it)

	// The loop, or null while none exists.
	static SceneMainLoop *get_singleton();

	// Called by the constructor of a loop that has just become the
	// singleton, with its signals ready: start-up connects here what waits
	// for a loop to exist (the Ogg Vorbis streams that play, which refill on
	// frame_process_signal; the scene knows nothing of audio). Null when
	// nothing waits.
	static void (*made_func)(SceneMainLoop *p_loop);

	// Queued for the next due step; beyond EVENT_QUEUE_MAX waiting events
	// it is dropped.
	void event(const InputEvent &p_event) override;
	void request_quit() override;
	void init() override;
	// A p_time below 0 or not a number counts as 0.
	bool iteration(float p_time) override;
	// While true, the loop must not be destroyed: iteration goes on with its
	// queue, signals and world once the hook that asked returns.
	bool is_iterating() const { return iterating > 0; }
	// Clears the screen to (80, 80, 100), renders through the current camera
	// while it lives, and calls draw_user; without a renderer only draw_user
	// runs.
	void draw() override;
	void finish() override;

	virtual ~SceneMainLoop();

	virtual void event_user(const InputEvent &p_event) {}
	virtual void init_user() {}
	virtual void request_quit_user() {}
	virtual bool iteration_user(float p_time) { return false; }
	virtual void draw_user() {}
	virtual void finish_user() {}

	// Kept weakly: the camera may go first. A null handle reports and clears it.
	void set_current_camera(IRef<CameraNode> p_camera);
	// Null once the camera is gone.
	IRef<CameraNode> get_current_camera() const;

	// Replaces the whole mode word, unchecked.
	void set_process_flags(int p_flags) { process_flags = p_flags; }
	int get_process_flags() const { return process_flags; }
	// The world stepped by iteration; nodes register their bodies in it.
	Physics *get_physics() { return physics; }

	// Makes p_root the root: the old root leaves the scene with its
	// subtree, then the new one enters (both told through the nodes' events
	// and the loop's node signals). The current root again, or null for
	// none, changes nothing.
	void set_scene_tree(IRef<SceneNode> p_root);
	IRef<SceneNode> get_scene_tree() const;

	SceneMainLoop();
	SceneMainLoop(const SceneMainLoop &) = delete;
	SceneMainLoop &operator=(const SceneMainLoop &) = delete;
};
