// Prints the usual benchmark table and remembers, for each benchmark, its
// time per iteration (the median when the run has repetitions) under its name
// with the engine or baseline prefix taken off; print_ratios then gives each
// engine/baseline ratio, read from the same run on the same machine.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>

class RatioReporter : public benchmark::ConsoleReporter {
	std::string engine_prefix;
	std::string baseline_prefix;

public:
	std::map<std::string, double> engine, baseline;

	void ReportRuns(const std::vector<Run> &p_runs) override {
		ConsoleReporter::ReportRuns(p_runs);
		for (const Run &run : p_runs) {
			// The median aggregate comes after the repetitions and replaces them.
			bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
			if (run.error_occurred || !(run.run_type == Run::RT_Iteration || median))
				continue;
			std::string name = run.run_name.str();
			if (name.compare(0, engine_prefix.size(), engine_prefix) == 0)
				engine[name.substr(engine_prefix.size())] = run.GetAdjustedRealTime();
			else if (name.compare(0, baseline_prefix.size(), baseline_prefix) == 0)
				baseline[name.substr(baseline_prefix.size())] = run.GetAdjustedRealTime();
		}
	}

	void print_ratios(std::ostream &p_out, const char *p_title) const {
		char line[160];
		p_out << "\n" << p_title << "\n";
		for (const auto &entry : engine) {
			auto base = baseline.find(entry.first);
			if (base == baseline.end() || base->second <= 0)
				continue;
			snprintf(line, sizeof(line), "  %-24s %8.3f\n", entry.first.c_str(), entry.second / base->second);
			p_out << line;
		}
	}

	RatioReporter(const std::string &p_engine_prefix, const std::string &p_baseline_prefix, OutputOptions p_options = OO_Defaults) :
			ConsoleReporter(p_options), engine_prefix(p_engine_prefix), baseline_prefix(p_baseline_prefix) {}
};
