/*
 * Has each driver class install itself through its static register_driver, so code that creates
 * files, threads or sockets needs no driver header.
 */
#include "main/os_hooks.h"

#include "drivers/posix/dir_access_posix.h"
#include "drivers/posix/file_access_posix.h"
#include "drivers/posix/tcp_client_posix.h"
#include "drivers/sdl/mutex_sdl.h"
#include "drivers/sdl/semaphore_sdl.h"
#include "drivers/sdl/thread_sdl.h"

void install_os_hooks() {
	Thread_SDL::register_driver();
	Mutex_SDL::register_driver();
	Semaphore_SDL::register_driver();
	FileAccessPosix::register_driver();
	DirAccessPosix::register_driver();
	TcpClientPosix::register_driver();
}
