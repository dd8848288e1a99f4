// Test support: a program started as a real child process in a folder of
// its own, the way a user starts it, and what the user sees of it: its
// output and its exit status.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Outcome {
	int status = -1; // exit status, or -1 when the program did not exit by itself
	int signal = 0; // the signal that ended it (SIGKILL after the time ran out), or 0
	std::string out; // standard output and standard error together
};

// Runs p_program with p_args in p_dir, PWD set to p_dir and the rest of the
// environment this process's; kills it after p_timeout_seconds. p_watch,
// when given, sees the output so far each time more arrives, while the
// program runs.
Outcome run_program(const std::string &p_program, const std::string &p_dir, const std::vector<std::string> &p_args, int p_timeout_seconds = 20,
		const std::function<void(const std::string &)> &p_watch = nullptr);

// True when p_out holds p_line as a whole line.
bool has_line(const std::string &p_out, const std::string &p_line);

// Sets an environment variable, which the programs started meanwhile
// inherit, for the life of the object; then it is as it was.
class ScopedEnv {
	std::string name;
	bool had = false;
	std::string old;

public:
	ScopedEnv(const std::string &p_name, const std::string &p_value);
	// Unsets p_name for the life of the object.
	explicit ScopedEnv(const std::string &p_name);
	~ScopedEnv();
	ScopedEnv(const ScopedEnv &) = delete;
	ScopedEnv &operator=(const ScopedEnv &) = delete;
};

// ASAN_OPTIONS as this process has them, plus no leak check at exit, for a
// sanitizer build of the runtime program that opens its window: the OpenGL
// driver SDL unloads at exit leaves two blocks the leak check can only
// place in code that is no longer mapped, so no suppression can name them.
// The engine's own leaks are checked by the programs that test it
// in-process.
std::string asan_options_without_leak_check();
