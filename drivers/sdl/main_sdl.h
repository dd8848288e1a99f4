// Main_SDL: the main object over SDL 1.2: an OpenGL window, the SDL event
// pump and the frame loop that drives the main loop and the renderer.
//
// run, once the script has installed a main loop:
//   main loop init
//   per pass:  every waiting SDL event: quit -> request_quit, a resize ->
//              the window and GL viewport follow (the loop is not told),
//              anything else -> translated (input_sdl.h) and handed to the
//              main loop's event at once;
//              iteration(seconds since the previous pass);
//              while the renderer can draw: frame_begin, the main loop's
//              draw, the buffer swap, frame_end;
//   until iteration answers true, then the main loop's finish.
// There is no frame cap: the loop runs as fast as the renderer lets it.
//
// One window exists at a time: a Main_SDL made while a renderer lives (or
// whose SDL start fails) reports and stays without window and renderer; its
// run still iterates the main loop, drawing nothing. A failed start is
// reported with SDL's reason; with no display SDL is not let fall back to
// a text-mode driver of its own choosing: that is reported as "no display".
#pragma once

#include "main/main.h"

class Renderer;
struct SDL_Surface;
struct _SDL_Joystick;

class Main_SDL : public Main {
	enum {
		MAX_JOYSTICKS = 8,
	};

	VideoMode video_mode; // its size is the window's real size
	MainLoop *main_loop = nullptr; // not owned
	int last_key = -1; // the engine key pressed last, for key echo; -1 none
	SDL_Surface *surface = nullptr; // the window, owned by SDL
	_SDL_Joystick *joysticks[MAX_JOYSTICKS] = {};
	Renderer *renderer = nullptr; // owned; null when the constructor stopped early

	void process_events();
	void resize_window(int p_width, int p_height);

public:
	// The Main creator hook: a new Main_SDL from the static pool.
	static Main *create_func(const VideoMode &p_preferred);
	// Installs create_func in Main's hook.
	static void register_driver();

	void set_mouse_show(bool p_show) override;
	void set_mouse_grab(bool p_grab) override;
	bool is_mouse_grab() override;
	void get_mouse_pos(int *r_x, int *r_y) override;
	void set_window_title(String p_title) override;
	void set_video_mode(const VideoMode &p_mode) override;
	VideoMode get_video_mode() override;
	void get_fullscreen_mode_list(List<VideoMode> *p_list) override;
	// "SDL+" and the renderer's name.
	String get_platform_name() override;
	String get_OS_name() override;
	void set_main_loop(MainLoop *p_main_loop) override;
	MainLoop *get_main_loop() override;
	void run() override;
	unsigned int get_running_time() override;
	void delay(unsigned int p_msec) override;

	explicit Main_SDL(const VideoMode &p_preferred);
	// Destroys the renderer; the window and SDL stay open for the process.
	~Main_SDL() override;
};
