#include "drivers/sdl/main_sdl.h"

#include "drivers/sdl/input_sdl.h"
#include "os/stop_request.h"
#include "os/time.h"
#include "render/renderer.h"
#include "scene/main/main_loop.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdlib>
#include <cstring>

// A report that carries SDL's own reason for what failed, and what the user
// set for it.
static void report_sdl_failure(const char *p_file, int p_line, const String &p_what) {
	String text = p_what + ": " + SDL_GetError();
	const char *driver = getenv("SDL_VIDEODRIVER");
	if (driver)
		text += String(" (SDL_VIDEODRIVER is \"") + String::from_utf8(driver) + "\")";
	report_error(p_file, p_line, text.utf8().get_data());
}

// SDL 1.2's video drivers that show a window (or the whole screen) on this
// platform, in the order SDL itself tries them. A name SDL was built
// without simply fails.
static const char *const window_drivers[] = { "x11", "dga", "nanox", "wscons", "fbcon", "directfb", "ps3", "ggi", "svgalib" };

// SDL's X11 driver opens the display to see that it is there, closes it
// and opens it again. Xvfb, in its default configuration (as xvfb-run -a
// starts it), starts over whenever its last client leaves and refuses the
// connections that come meanwhile: on a fresh Xvfb the second opening can
// be refused. A display that refuses is asked again for a short while.
static const int DISPLAY_RETRY_MSEC = 2000;
static const int DISPLAY_RETRY_PAUSE_MSEC = 20;

// SDL_InitSubSystem(SDL_INIT_VIDEO) with the driver SDL_VIDEODRIVER names,
// tried again while the X11 driver fails on a display that is set, for at
// most DISPLAY_RETRY_MSEC.
static int init_video(bool p_x11) {
	int err = SDL_InitSubSystem(SDL_INIT_VIDEO);
	const char *display = getenv("DISPLAY");
	if (err == 0 || !p_x11 || !display || !*display)
		return err;
	for (int waited = 0; err != 0 && waited < DISPLAY_RETRY_MSEC; waited += DISPLAY_RETRY_PAUSE_MSEC) {
		SDL_Delay(DISPLAY_RETRY_PAUSE_MSEC);
		err = SDL_InitSubSystem(SDL_INIT_VIDEO);
	}
	return err;
}

// Starts SDL's video: 0, or -1 reported with SDL's reason. A driver the
// user names in SDL_VIDEODRIVER is used as SDL would use it, whatever it is. Left to
// itself, SDL takes the first driver that is available, and with no display
// that is a text-mode one (caca, aalib), which takes over the terminal to
// draw in characters and has no OpenGL. So the drivers that show windows
// are named to SDL one by one, in its own order, and when none starts,
// none is started and "no display" is reported.
//
// SDL reads the driver's name from the environment only. It is set here
// while no other thread of the engine reads the environment, and taken
// away again before this returns.
static int start_video() {
	if (const char *named = getenv("SDL_VIDEODRIVER")) {
		int err = init_video(strcmp(named, "x11") == 0);
		if (err != 0)
			report_sdl_failure(__FILE__, __LINE__, "the window cannot be opened");
		return err;
	}
	int err = -1;
	String first_reason; // the X11 driver's, which is what a display was meant for
	for (const char *driver : window_drivers) {
		setenv("SDL_VIDEODRIVER", driver, 1);
		err = init_video(strcmp(driver, "x11") == 0);
		if (err == 0)
			break;
		if (first_reason.empty())
			first_reason = String::from_utf8(SDL_GetError());
	}
	unsetenv("SDL_VIDEODRIVER");
	if (err != 0) {
		const char *display = getenv("DISPLAY");
		String where = display && *display ? String("DISPLAY \"") + String::from_utf8(display) + "\": " + first_reason : String("DISPLAY is not set");
		String text = "no display: no window can be opened here (" + where + "); SDL's text-mode video drivers are used only when SDL_VIDEODRIVER names one";
		REPORT(text.utf8().get_data());
	}
	return err;
}

Main *Main_SDL::create_func(const VideoMode &p_preferred) {
	return pool_new(Main_SDL(p_preferred));
}

void Main_SDL::register_driver() {
	Main::create_func = create_func;
}

Main_SDL::Main_SDL(const VideoMode &p_preferred) {
	FAIL_IF(Renderer::get_singleton());
	int err = start_video();
	if (err == 0) {
		err = SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_JOYSTICK);
		if (err != 0)
			report_sdl_failure(__FILE__, __LINE__, "SDL's timer and joysticks cannot be started");
	}
	FAIL_IF(err != 0);

	SDL_EnableUNICODE(1);
	SDL_EnableKeyRepeat(332, 50); // ms before the first repeat, ms between repeats
	SDL_JoystickEventState(SDL_ENABLE);
	for (int i = 0; i < SDL_NumJoysticks() && i < MAX_JOYSTICKS; i++)
		joysticks[i] = SDL_JoystickOpen(i);

	set_video_mode(p_preferred);
	renderer = Renderer::create();
}

Main_SDL::~Main_SDL() {
	if (renderer)
		pool_delete(renderer);
}

void Main_SDL::set_video_mode(const VideoMode &p_mode) {
	const SDL_VideoInfo *info = SDL_GetVideoInfo();
	FAIL_IF(!info);
	Uint32 flags = SDL_OPENGL;
	int width = p_mode.width;
	int height = p_mode.height;
	if (p_mode.fullscreen) {
		flags |= SDL_FULLSCREEN;
		width = info->current_w;
		height = info->current_h;
	} else if (p_mode.resizable) {
		flags |= SDL_RESIZABLE;
	}
	surface = SDL_SetVideoMode(width, height, info->vfmt->BitsPerPixel, flags);
	if (!surface)
		report_sdl_failure(__FILE__, __LINE__, String("the window (") + String::num(width) + "x" + String::num(height) + ", OpenGL) cannot be opened");
	// Takes effect at the next mode change, as SDL reads it when it opens
	// a window.
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	video_mode = p_mode;
	video_mode.width = width;
	video_mode.height = height;
}

void Main_SDL::resize_window(int p_width, int p_height) {
	const SDL_VideoInfo *info = SDL_GetVideoInfo();
	FAIL_IF(!info || !surface);
	surface = SDL_SetVideoMode(p_width, p_height, info->vfmt->BitsPerPixel, surface->flags);
	FAIL_IF(!surface);
	glViewport(0, 0, surface->w, surface->h);
	video_mode.width = surface->w;
	video_mode.height = surface->h;
}

void Main_SDL::process_events() {
	// Ctrl+C or SIGTERM is a quit request, as the window's close button is.
	if (main_loop && !main_loop->is_ended_by_script_error() && StopRequest::take())
		main_loop->request_quit();
	SDL_Event event;
	// A loop a script error ended gets no event more: the frame loop ends
	// once this returns.
	while (!(main_loop && main_loop->is_ended_by_script_error()) && SDL_PollEvent(&event)) {
		switch (event.type) {
			case SDL_QUIT:
				if (main_loop)
					main_loop->request_quit();
				break;
			case SDL_VIDEORESIZE:
				resize_window(event.resize.w, event.resize.h);
				break;
			default: {
				if (is_memory_dump_key(event))
					print_all_memory();
				InputEvent input;
				if (translate_sdl_event(event, input, last_key) && main_loop)
					main_loop->event(input);
			}
		}
	}
}

void Main_SDL::run() {
	FAIL_IF(!main_loop);
	Time *time = Time::get_singleton();
	FAIL_IF(!time);

	// Held until the return, however it comes: a hook's Lua error unwinds
	// through here too.
	Running running_now(*this);
	main_loop->init();
	Uint64 last = time->get_ticks_usec();
	// A Lua error in a hook of a script loop (reported where the hook was
	// called) ends the game in order: no call more but finish.
	while (!main_loop->is_ended_by_script_error()) {
		process_events();
		if (main_loop->is_ended_by_script_error())
			break;

		Uint64 now = time->get_ticks_usec();
		float dt = float(double(now - last) / 1000000.0);
		last = now;

		bool quit = main_loop->iteration(dt);
		if (main_loop->is_ended_by_script_error())
			break;
		// A Main_SDL that could not open its window has no renderer: the
		// loop still iterates, with nothing to draw on.
		if (renderer && renderer->can_render()) {
			renderer->frame_begin();
			main_loop->draw();
			SDL_GL_SwapBuffers();
			renderer->frame_end();
		}
		if (quit)
			break;
	}
	main_loop->finish();
}

void Main_SDL::set_main_loop(MainLoop *p_main_loop) {
	if (main_loop)
		main_loop->set_main_loop(p_main_loop);
	else
		main_loop = p_main_loop;
}

MainLoop *Main_SDL::get_main_loop() {
	return main_loop;
}

VideoMode Main_SDL::get_video_mode() {
	return video_mode;
}

void Main_SDL::get_fullscreen_mode_list(List<VideoMode> *p_list) {
	FAIL_IF(!p_list);
	SDL_Rect **modes = SDL_ListModes(nullptr, SDL_FULLSCREEN | SDL_OPENGL);
	// Null: no mode at all; -1: any size will do, which is no list either.
	if (!modes || modes == reinterpret_cast<SDL_Rect **>(-1))
		return;
	for (int i = 0; modes[i]; i++)
		p_list->push_back(VideoMode(modes[i]->w, modes[i]->h, true, true));
}

String Main_SDL::get_platform_name() {
	Renderer *current = Renderer::get_singleton();
	return String("SDL+") + (current ? current->get_name() : String());
}

String Main_SDL::get_OS_name() {
	return "LINUX";
}

void Main_SDL::set_window_title(String p_title) {
	String::Shared title = p_title.utf8();
	SDL_WM_SetCaption(title.get_data(), title.get_data());
}

void Main_SDL::set_mouse_show(bool p_show) {
	SDL_ShowCursor(p_show ? SDL_ENABLE : SDL_DISABLE);
}

void Main_SDL::set_mouse_grab(bool p_grab) {
	SDL_WM_GrabInput(p_grab ? SDL_GRAB_ON : SDL_GRAB_OFF);
}

bool Main_SDL::is_mouse_grab() {
	return SDL_WM_GrabInput(SDL_GRAB_QUERY) != SDL_GRAB_OFF;
}

void Main_SDL::get_mouse_pos(int *r_x, int *r_y) {
	SDL_GetMouseState(r_x, r_y);
}

unsigned int Main_SDL::get_running_time() {
	return SDL_GetTicks();
}

void Main_SDL::delay(unsigned int p_msec) {
	SDL_Delay(p_msec);
}
