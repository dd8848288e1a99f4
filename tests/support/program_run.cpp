#include "tests/support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

Outcome run_program(const std::string &p_program, const std::string &p_dir, const std::vector<std::string> &p_args, int p_timeout_seconds,
		const std::function<void(const std::string &)> &p_watch) {
	int pipe_fds[2];
	if (pipe(pipe_fds) != 0)
		return {};
	pid_t pid = fork();
	if (pid == 0) {
		dup2(pipe_fds[1], 1);
		dup2(pipe_fds[1], 2);
		close(pipe_fds[0]);
		close(pipe_fds[1]);
		if (chdir(p_dir.c_str()) != 0)
			_exit(120);
		setenv("PWD", p_dir.c_str(), 1);
		// A started program runs at a lower priority than the suite's tests.
		// The runtime draws frames without pause for as long as its game
		// runs (its loop has no frame cap), and a game under test runs for
		// a fixed time of its own clock: at the lower priority its spare
		// frames go to idle processor time instead of the other tests' share.
		// A test does not lean on how many frames a run draws.
		// Ctrl+C and SIGTERM as a terminal gives them, whatever this
		// process was started with (a shell script's background job
		// ignores SIGINT).
		signal(SIGINT, SIG_DFL);
		signal(SIGTERM, SIG_DFL);
		errno = 0;
		if (nice(10) == -1 && errno != 0)
			perror("nice"); // it runs on at the usual priority
		std::vector<char *> argv;
		argv.push_back(const_cast<char *>(p_program.c_str()));
		for (const std::string &arg : p_args)
			argv.push_back(const_cast<char *>(arg.c_str()));
		argv.push_back(nullptr);
		execv(p_program.c_str(), argv.data());
		_exit(121);
	}
	close(pipe_fds[1]);
	Outcome outcome;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(p_timeout_seconds);
	char buffer[4096];
	for (;;) {
		int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
		if (left <= 0) {
			kill(pid, SIGKILL);
			break;
		}
		pollfd fd = { pipe_fds[0], POLLIN, 0 };
		if (poll(&fd, 1, left) <= 0)
			continue;
		ssize_t n = read(pipe_fds[0], buffer, sizeof(buffer));
		if (n <= 0)
			break;
		outcome.out.append(buffer, size_t(n));
		if (p_watch)
			p_watch(outcome.out);
	}
	close(pipe_fds[0]);
	int status = 0;
	waitpid(pid, &status, 0);
	if (WIFEXITED(status))
		outcome.status = WEXITSTATUS(status);
	else if (WIFSIGNALED(status))
		outcome.signal = WTERMSIG(status);
	return outcome;
}

bool has_line(const std::string &p_out, const std::string &p_line) {
	return ("\n" + p_out).find("\n" + p_line + "\n") != std::string::npos;
}

ScopedEnv::ScopedEnv(const std::string &p_name, const std::string &p_value) :
		name(p_name) {
	const char *value = getenv(p_name.c_str());
	had = value != nullptr;
	old = had ? value : "";
	setenv(p_name.c_str(), p_value.c_str(), 1);
}

ScopedEnv::ScopedEnv(const std::string &p_name) :
		name(p_name) {
	const char *value = getenv(p_name.c_str());
	had = value != nullptr;
	old = had ? value : "";
	unsetenv(p_name.c_str());
}

ScopedEnv::~ScopedEnv() {
	if (had)
		setenv(name.c_str(), old.c_str(), 1);
	else
		unsetenv(name.c_str());
}

std::string asan_options_without_leak_check() {
	const char *options = getenv("ASAN_OPTIONS");
	std::string text = options ? options : "";
	return text + (text.empty() ? "" : ":") + "detect_leaks=0";
}
