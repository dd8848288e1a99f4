// What the benchmark programs share beyond the pools and the ratio reporter:
// a scratch folder that is removed at the end, a standard output that the
// engine's own diagnostic lines cannot mix into the table, and the main that
// runs it all.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "bench/bench_pools.h"
#include "bench/ratio_reporter.h"

// A folder under /tmp for the program's files, made on first use and removed
// by run_benchmarks: nothing else would, since the pools and what they hold
// are never destroyed.
inline std::string *&bench_dir_made() {
	static std::string *dir = nullptr;
	return dir;
}

inline const std::string &bench_dir() {
	std::string *&dir = bench_dir_made();
	if (!dir) {
		char pattern[] = "/tmp/quindle-bench.XXXXXX";
		if (!mkdtemp(pattern)) {
			perror("mkdtemp");
			exit(1);
		}
		dir = new std::string(pattern);
	}
	return *dir;
}

inline void remove_bench_dir() {
	if (!bench_dir_made())
		return;
	std::error_code ignored;
	std::filesystem::remove_all(*bench_dir_made(), ignored);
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

// The main of a benchmark program: its command line with the default
// repetitions, the pools in their threaded mode, every benchmark run through
// a ratio reporter with the given prefixes, then p_report given the reporter
// and the stream the table went to. p_quiet sends the engine's own printing
// to /dev/null. The scratch folder goes at the end.
inline int run_benchmarks(int p_argc, char **p_argv, const char *p_engine_prefix, const char *p_baseline_prefix, bool p_quiet,
		const std::function<void(const RatioReporter &, std::ostream &)> &p_report) {
	RepeatedArgs args(p_argc, p_argv);
	benchmark::Initialize(&args.argc, args.argv);
	if (benchmark::ReportUnrecognizedArguments(args.argc, args.argv))
		return 1;
	pools();
	std::unique_ptr<QuietStdout> quiet(p_quiet ? new QuietStdout : nullptr);
	std::ostream &table = quiet ? quiet->table : std::cout;
	bool terminal = quiet ? quiet->is_terminal() : isatty(1);
	RatioReporter reporter(p_engine_prefix, p_baseline_prefix, terminal ? RatioReporter::OO_Defaults : RatioReporter::OO_Tabular);
	if (quiet) {
		reporter.SetOutputStream(&table);
		reporter.SetErrorStream(&table);
	}
	benchmark::RunSpecifiedBenchmarks(&reporter);
	p_report(reporter, table);
	benchmark::Shutdown();
	remove_bench_dir();
	return 0;
}
