// Main: the platform's main object: the window and its video mode, the
// mouse, the main loop installed by the script, and the frame loop that
// drives it (run). The script makes it through create(), which asks the
// creator hook that start-up fills with the window driver; scripts may also
// derive from it.
//
// Making a Main registers the engine's persistent types (engine_types.h)
// and makes the new object the singleton.
//
// The virtual operations keep this order: scripts derive from the class.
#pragma once

#include "os/script_calls.h"
#include "os/stop_request.h"
#include "types/list.h"
#include "types/string/rstring.h"

class MainLoop;

struct VideoMode {
	int width = 640; // pixels
	int height = 480;
	bool fullscreen = false;
	bool resizable = true;

	// Width over height; 0 for a mode without height.
	float get_aspect() const;

	VideoMode(int p_width = 640, int p_height = 480, bool p_fullscreen = false, bool p_resizable = true) :
			width(p_width), height(p_height), fullscreen(p_fullscreen), resizable(p_resizable) {}
};

class Main {
	static Main *singleton;

protected:
	// Raised by a driver's run for the length of its frame loop, which goes
	// on with the object after every hook of the main loop returns. While
	// it is, a stop request from outside (StopRequest) is the frame loop's
	// to take.
	class Running {
		Main &main;
		bool outer;
		Main *outer_innermost;
		// A script subclass's override the frame loop reaches unprotected
		// ends the game in order rather than unwind the loop.
		ScriptCalls::FrameLoop frame_loop;

	public:
		explicit Running(Main &p_main) :
				main(p_main), outer(p_main.running), outer_innermost(innermost_running) {
			main.running = true;
			innermost_running = &main;
			StopRequest::frame_loop_entered();
		}
		~Running() {
			StopRequest::frame_loop_left();
			innermost_running = outer_innermost;
			main.running = outer;
		}
	};

private:
	bool running = false;
	static inline Main *innermost_running = nullptr;

public:
	typedef Main *(*CreateFunc)(const VideoMode &p_preferred);
	// The window driver's creator; null until start-up stores it.
	static CreateFunc create_func;

	// A new main object from create_func, or null (reported) without one.
	// The caller owns it.
	static Main *create(const VideoMode &p_preferred = VideoMode());
	// The Main made last, while it lives; null before.
	static Main *get_singleton();
	// The Main whose frame loop runs innermost; null while none runs.
	static Main *get_running() { return innermost_running; }

	virtual void set_mouse_show(bool p_show) = 0;
	// Grabbing holds mouse and keyboard input in the window.
	virtual void set_mouse_grab(bool p_grab) = 0;
	virtual bool is_mouse_grab() = 0;
	// In window pixels.
	virtual void get_mouse_pos(int *r_x, int *r_y) = 0;
	virtual void set_window_title(String p_title) = 0;
	// (Re)opens the window.
	virtual void set_video_mode(const VideoMode &p_mode) = 0;
	// The mode in use: its size is the window's real size.
	virtual VideoMode get_video_mode() = 0;
	// Appends the full-screen modes on offer.
	virtual void get_fullscreen_mode_list(List<VideoMode> *p_list) = 0;
	virtual String get_platform_name() = 0;
	virtual String get_OS_name() = 0;
	// The first loop set stays installed; a later one is offered to it
	// through its own set_main_loop.
	virtual void set_main_loop(MainLoop *p_main_loop) = 0;
	virtual MainLoop *get_main_loop() = 0;
	// The frame loop: returns when the main loop's iteration answers true.
	virtual void run() = 0;
	// A driver's frame loop is running (a hook of the main loop asks).
	bool is_running() const { return running; }
	// Milliseconds since the platform started.
	virtual unsigned int get_running_time() = 0;
	virtual void delay(unsigned int p_msec) = 0;
	virtual ~Main();

	Main();
	Main(const Main &) = delete;
	Main &operator=(const Main &) = delete;
};
