#include "drivers/posix/shell_posix.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

void ShellPosix::execute(String p_path) {
	String::Shared path = p_path.utf8();
	// Everything the children need is prepared before fork: after it, only
	// async-signal-safe calls.
	char program[] = "xdg-open";
	char *argv[] = { program, const_cast<char *>(path.get_data()), nullptr };

	pid_t child = fork();
	if (child < 0)
		return;
	if (child == 0) {
		// The middle process exits at once, so the handler is adopted by
		// init and never becomes our zombie.
		pid_t grandchild = fork();
		if (grandchild == 0) {
			execvp(program, argv);
			_exit(127);
		}
		_exit(0);
	}
	int status;
	while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
	}
}
