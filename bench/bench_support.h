// What the benchmark programs share beyond the pools and the ratio reporter:
// a scratch folder that main removes at the end, and a standard output that
// the engine's own diagnostic lines cannot mix into the table.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A folder under /tmp for the program's files, made on first use. The
// program calls remove_bench_dir() before it returns: nothing else would,
// since the pools and what they hold are never destroyed.
inline const std::string &bench_dir() {
	static const std::string dir = [] {
		char pattern[] = "/tmp/quindle-bench.XXXXXX";
		if (!mkdtemp(pattern)) {
			perror("mkdtemp");
			exit(1);
		}
		return std::string(pattern);
	}();
	return dir;
}

inline void remove_bench_dir() {
	std::error_code ignored;
	std::filesystem::remove_all(bench_dir(), ignored);
}

// Sends standard output to /dev/null, where the lines the engine prints are
// still written (so still timed), and keeps the original for the table.
class QuietStdout {
	int table_fd;

public:
	std::ofstream table;
	bool is_terminal() const { return isatty(table_fd); }

	QuietStdout() :
			table_fd(dup(1)), table("/proc/self/fd/" + std::to_string(table_fd)) {
		fflush(stdout);
		int null_fd = open("/dev/null", O_WRONLY);
		dup2(null_fd, 1);
		close(null_fd);
	}
};
