#include "build/sdl/setup_sdl.h"

#include <cstdio>

#include "build/sdl/cmdline.h"
#include "drivers/libc/memory_pool_dynamic_malloc.h"
#include "drivers/libc/memory_pool_static_malloc.h"
#include "drivers/posix/shell_posix.h"
#include "drivers/posix/time_posix.h"
#include "fileio/audio_format_loader_wav.h"
#include "fileio/audio_loader.h"
#include "fileio/image_loader.h"
#include "fileio/image_loader_png.h"
#include "main/os_hooks.h"
#include "os/dir_access.h"
#include "os/memory.h"
#include "os/path_translator.h"
#include "os/resolver.h"

#include <SDL.h>

void print_error(const char *p_file, int p_line, const char *p_text) {
	printf("***ERROR*** %s:%i - %s\n", p_file, p_line, p_text);
}

void print_line(String p_text) {
	printf("%s\n", p_text.utf8().get_data());
}

// The absolute resource directory that "res://" names.
static String resource_dir;

static String translate_resource_path(const String &p_path) {
	String path = p_path;
	path.replace("res://", resource_dir + "/");
	return path;
}

// The resource directory: the game directory's own, as an absolute path; the
// current one when the game directory cannot be entered. The directory
// object keeps a current directory of its own, so the process's current
// directory never changes.
static void find_resource_dir(const String &p_game_dir) {
	// Straight through the hook: the directory object of this platform.
	DirAccess *dir = DirAccess::create_func ? DirAccess::create_func() : nullptr;
	FAIL_IF(!dir);
	dir->change_dir(p_game_dir + "/" + ".");
	resource_dir = dir->get_current_dir();
	printf("current dir is %s\n", resource_dir.ascii().get_data());
	pool_delete(dir);
	// With no settings store to resolve the engine's prefixes, start-up
	// resolves "res://" itself.
	if (!path_translator_func)
		path_translator_func = translate_resource_path;
}

void setup(int p_argc, char **p_argv) {
	SDL_Init(0);

	MemoryPoolStaticMalloc *static_pool = new MemoryPoolStaticMalloc;
	static_pool->set_debug_level(MemoryPoolStatic::LEVEL_DETAIL);
	Memory::add_dynamic_pool(new MemoryPoolDynamicMalloc);

	error_sink = print_error;
	print_sink = print_line;

	ImageLoader::add_image_format_loader(pool_new(ImageLoader_PNG));

	install_os_hooks();

	pool_new(TimePosix);
	pool_new(ShellPosix);
	pool_new(Resolver); // starts its worker thread

	String game_dir = p_argc > 1 ? arg_text(p_argv[1]) : String(".");
	find_resource_dir(game_dir);

	AudioLoader::add_audio_format_loader(pool_new(AudioFormatLoaderWAV));
}
