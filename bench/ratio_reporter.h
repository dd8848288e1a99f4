// Prints the usual benchmark table and remembers, for each benchmark, its
// time per iteration (the median when the run has repetitions) under its name
// with the engine or baseline prefix taken off; print_ratios then gives each
// engine/baseline ratio, read from the same run on the same machine.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
	std::string engine_prefix;
	std::string baseline_prefix;

public:
	std::map<std::string, double> engine, baseline; // real time
	std::map<std::string, double> engine_cpu, baseline_cpu; // the main thread's processor time

	void ReportRuns(const std::vector<Run> &p_runs) override {
		ConsoleReporter::ReportRuns(p_runs);
		for (const Run &run : p_runs) {
			// The median aggregate comes after the repetitions and replaces them.
			bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
			if (run.error_occurred || !(run.run_type == Run::RT_Iteration || median))
				continue;
			std::string name = run.run_name.str();
			if (name.compare(0, engine_prefix.size(), engine_prefix) == 0) {
				engine[name.substr(engine_prefix.size())] = run.GetAdjustedRealTime();
				engine_cpu[name.substr(engine_prefix.size())] = run.GetAdjustedCPUTime();
			} else if (name.compare(0, baseline_prefix.size(), baseline_prefix) == 0) {
				baseline[name.substr(baseline_prefix.size())] = run.GetAdjustedRealTime();
				baseline_cpu[name.substr(baseline_prefix.size())] = run.GetAdjustedCPUTime();
			}
		}
	}

	// p_cpu: from processor time rather than real time.
	void print_ratios(std::ostream &p_out, const char *p_title, bool p_cpu = false) const {
		const std::map<std::string, double> &ours = p_cpu ? engine_cpu : engine;
		const std::map<std::string, double> &theirs = p_cpu ? baseline_cpu : baseline;
		char line[160];
		p_out << "\n" << p_title << "\n";
		for (const auto &entry : ours) {
			auto base = theirs.find(entry.first);
			if (base == theirs.end() || base->second <= 0)
				continue;
			snprintf(line, sizeof(line), "  %-24s %8.3f\n", entry.first.c_str(), entry.second / base->second);
			p_out << line;
		}
	}

	// How the time per item of the engine's p_name grows from p_small items
	// to p_large (both in the benchmark's argument): 1 for a cost linear in
	// the count, p_large / p_small for a quadratic one.
	void print_growth(std::ostream &p_out, const std::string &p_name, int p_small, int p_large, const std::map<std::string, double> *p_side = nullptr) const {
		const std::map<std::string, double> &side = p_side ? *p_side : engine;
		auto small = side.find(p_name + "/" + std::to_string(p_small));
		auto large = side.find(p_name + "/" + std::to_string(p_large));
		if (small == side.end() || large == side.end() || small->second <= 0)
			return;
		char line[160];
		snprintf(line, sizeof(line), "  %-24s %8.3f  (per item, %d over %d)\n", p_name.c_str(), (large->second / p_large) / (small->second / p_small), p_large, p_small);
		p_out << line;
	}

	RatioReporter(const std::string &p_engine_prefix, const std::string &p_baseline_prefix, OutputOptions p_options = OO_Defaults) :
			ConsoleReporter(p_options), engine_prefix(p_engine_prefix), baseline_prefix(p_baseline_prefix) {}
};

// The command line a benchmark program runs with: its own, plus, unless it
// names a repetition count itself, DEFAULT repetitions of every benchmark
// with only their aggregates shown, so that each ratio is read from medians.
class RepeatedArgs {
	std::vector<std::string> texts;
	std::vector<char *> pointers;

public:
	enum { DEFAULT = 5 };
	int argc = 0;
	char **argv = nullptr;

	RepeatedArgs(int p_argc, char **p_argv) {
		bool named = false;
		for (int i = 0; i < p_argc; i++) {
			texts.push_back(p_argv[i]);
			named = named || strncmp(p_argv[i], "--benchmark_repetitions", 23) == 0;
		}
		if (!named) {
			texts.push_back("--benchmark_repetitions=" + std::to_string(int(DEFAULT)));
			texts.push_back("--benchmark_report_aggregates_only=true");
		}
		for (std::string &text : texts)
			pointers.push_back(text.data());
		pointers.push_back(nullptr);
		argc = int(texts.size());
		argv = pointers.data();
	}
	RepeatedArgs(const RepeatedArgs &) = delete;
	RepeatedArgs &operator=(const RepeatedArgs &) = delete;
};
