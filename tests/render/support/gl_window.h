// Test support for code that needs a real OpenGL context: one 640 x 480
// SDL 1.2 OpenGL window per test program, opened by the first GLTest and kept
// until the program exits, with GLEW's entry points loaded. Window tests run
// under the suite's one Xvfb and hold the CTest resource lock "x11" (see
// tests/render/CMakeLists.txt for the line to copy).
//
// Without a display a GLTest fails when CI is set and is skipped otherwise.
// GL errors are part of a test's result: TearDown fails a test that left
// any; a test that provokes one on purpose collects it with take_gl_errors.
#pragma once

#include <string>
#include <vector>

#include "tests/render/support/resource_fixture.h"

class GLWindow {
public:
	// Opens the window on the first call (SDL_Init and SDL_SetVideoMode
	// each retried up to ten times with a growing pause: connecting to Xvfb
	// can fail once in a while) and answers whether it is open; r_error
	// says why not.
	static bool open(std::string *r_error);
	// Only the first step of open: SDL's video started, with the same
	// retries, for tests whose window the code under test opens itself.
	static bool connect(std::string *r_error);
};

class GLTest : public ResourceTest {
protected:
	void SetUp() override;
	void TearDown() override;

	// The GL errors raised since the last call (or the test's start), as
	// glGetError gives them, oldest first; clears them.
	static std::vector<unsigned> take_gl_errors();
};
