#include "tests/render/support/gl_window.h"

#include <GL/glew.h>
#include <SDL.h>

#include <cstdlib>

// SDL 1.2 keeps the X visual it chose and a few locale strings of X11 for
// the process's life; the leak checker of the SANITIZE build is told so.
extern "C" const char *__lsan_default_suppressions() {
	return "leak:libX11.so\n";
}

static bool window_open = false;
static std::string window_error;

// Connecting to the suite's Xvfb fails now and then while other test
// programs connect at the same moment; each step is tried again after a
// growing pause (50 ms, doubling up to 1 s, ten attempts in all, about 5 s at
// worst) before the window counts as missing.
template <typename Step>
static bool retried(Step p_step) {
	Uint32 delay = 50;
	for (int attempt = 0; attempt < 10; attempt++) {
		if (p_step())
			return true;
		SDL_Delay(delay);
		delay = delay * 2 > 1000 ? 1000 : delay * 2;
	}
	return false;
}

bool GLWindow::connect(std::string *r_error) {
	static bool tried = false;
	static bool connected = false;
	static std::string connect_error;
	if (!tried) {
		tried = true;
		connected = retried([] { return SDL_Init(SDL_INIT_VIDEO) == 0; });
		if (!connected)
			connect_error = std::string("SDL_Init: ") + SDL_GetError();
	}
	if (r_error)
		*r_error = connect_error;
	return connected;
}

bool GLWindow::open(std::string *r_error) {
	static bool tried = false;
	if (!tried) {
		tried = true;
		if (connect(&window_error)) {
			if (!retried([] { return SDL_SetVideoMode(640, 480, 0, SDL_OPENGL) != nullptr; })) {
				window_error = std::string("SDL_SetVideoMode: ") + SDL_GetError();
			} else {
				GLenum err = glewInit();
				if (err != GLEW_OK)
					window_error = std::string("glewInit: ") + reinterpret_cast<const char *>(glewGetErrorString(err));
				else
					window_open = true;
			}
		}
		// SDL_Quit is left to the process's end on purpose: it unloads the
		// GL driver, whose remaining blocks the leak checker would then
		// blame on us.
	}
	if (r_error)
		*r_error = window_error;
	return window_open;
}

void GLTest::SetUp() {
	ResourceTest::SetUp();
	std::string error;
	if (!GLWindow::open(&error)) {
		if (getenv("CI"))
			FAIL() << "no OpenGL window: " << error;
		GTEST_SKIP() << "no OpenGL window: " << error;
	}
	take_gl_errors();
}

void GLTest::TearDown() {
	if (window_open) {
		for (unsigned error : take_gl_errors())
			ADD_FAILURE() << "GL error 0x" << std::hex << error << " left by the test";
	}
	ResourceTest::TearDown();
}

std::vector<unsigned> GLTest::take_gl_errors() {
	std::vector<unsigned> errors;
	// glGetError gives one flag per call until none is left; a lost context
	// would answer forever, hence the bound.
	for (int i = 0; i < 32; i++) {
		GLenum error = glGetError();
		if (error == GL_NO_ERROR)
			break;
		errors.push_back(error);
	}
	return errors;
}
