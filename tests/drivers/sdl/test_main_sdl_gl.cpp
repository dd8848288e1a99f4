// Main_SDL with the engine's OpenGL renderer, as start-up installs it.

#include <gtest/gtest.h>

#include "drivers/opengl/renderer_gl14.h"
#include "tests/drivers/sdl/main_sdl_fixture.h"

#include <GL/glew.h>
#include <SDL.h>

class MainSDLGLTest : public MainSDLTest {
protected:
	Renderer::CreateFunc renderer_hook() override {
		// Registration writes the factory into Renderer::create_func, which is why it has to come
		// before that hook is read and returned.
		Renderer_GL14::register_driver();
		return Renderer::create_func;
	}
};

TEST_F(MainSDLGLTest, CreateOpensAResizableWindowOfTheDefaultSize) {
	SDL_Surface *surface = SDL_GetVideoSurface();
	ASSERT_NE(surface, nullptr);
	EXPECT_EQ(surface->w, 640);
	EXPECT_EQ(surface->h, 480);
	EXPECT_TRUE(surface->flags & SDL_OPENGL);
	EXPECT_TRUE(surface->flags & SDL_RESIZABLE);
	EXPECT_FALSE(surface->flags & SDL_FULLSCREEN);

	VideoMode mode = main->get_video_mode();
	EXPECT_EQ(mode.width, 640);
	EXPECT_EQ(mode.height, 480);
	EXPECT_FALSE(mode.fullscreen);
	EXPECT_TRUE(mode.resizable);

	EXPECT_NE(dynamic_cast<Renderer_GL14 *>(Renderer::get_singleton()), nullptr);
	EXPECT_EQ(main->get_platform_name(), "SDL+OpenGL");
	EXPECT_EQ(main->get_OS_name(), "LINUX");
	EXPECT_EQ(Main::get_singleton(), main);

	// The é takes two bytes in UTF-8, so this shows that the title survives the trip through
	// String as UTF-8, for the window and the icon alike.
	main->set_window_title(String::from_utf8("Démo"));
	char *title = nullptr;
	char *icon = nullptr;
	SDL_WM_GetCaption(&title, &icon);
	EXPECT_STREQ(title, "Démo");
	EXPECT_STREQ(icon, "Démo");

	List<VideoMode> modes;
	main->get_fullscreen_mode_list(&modes);
	// An empty mode list passes too, as the modes on offer depend on the display.
	for (const List<VideoMode>::Iterator *node = modes.begin(); node; node = node->next()) {
		EXPECT_TRUE(node->get().fullscreen);
		EXPECT_TRUE(node->get().resizable);
		EXPECT_GT(node->get().width, 0);
	}
}

TEST_F(MainSDLGLTest, AResizeFollowsTheWindowAndTellsTheLoopNothing) {
	GLuint texture = 0;
	glGenTextures(1, &texture);
	// A name from glGenTextures() becomes a texture only when first bound; without this
	// glIsTexture() would be false even with the context intact.
	glBindTexture(GL_TEXTURE_2D, texture);
	// 4 by 4 pixels of 4 bytes each, 64 bytes in all.
	const unsigned char pixels[4 * 4 * 4] = {};
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);

	SDL_Event resize = {};
	resize.type = SDL_VIDEORESIZE;
	resize.resize.w = 800;
	resize.resize.h = 600;
	push(resize);

	LoggingLoop loop;
	main->set_main_loop(&loop);
	main->run();

	VideoMode mode = main->get_video_mode();
	EXPECT_EQ(mode.width, 800);
	EXPECT_EQ(mode.height, 600);
	GLint viewport[4] = {};
	glGetIntegerv(GL_VIEWPORT, viewport);
	EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{ 0, 0, 800, 600 }));
	// No event stands between "init" and "iteration": the main object handles the resize itself.
	EXPECT_EQ(loop.own_log, (std::vector<std::string>{ "init", "iteration", "draw", "finish" }));
	// The GL context, and what lives in it, outlast the resize.
	EXPECT_TRUE(glIsTexture(texture));
	glDeleteTextures(1, &texture);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
