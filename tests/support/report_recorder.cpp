#include "tests/support/report_recorder.h"

#include <mutex>

// Reports may come from any thread.
static std::mutex recorder_mutex;
static ReportRecorder *active_recorder = nullptr;

static void record_report(const char *p_file, int p_line, const char *p_message) {
	std::lock_guard<std::mutex> guard(recorder_mutex);
	if (active_recorder)
		active_recorder->reports.push_back({ p_file ? p_file : "", p_line, p_message ? p_message : "" });
}

ReportRecorder::ReportRecorder() {
	std::lock_guard<std::mutex> guard(recorder_mutex);
	previous = error_sink;
	active_recorder = this;
	error_sink = record_report;
}

ReportRecorder::~ReportRecorder() {
	std::lock_guard<std::mutex> guard(recorder_mutex);
	error_sink = previous;
	active_recorder = nullptr;
}

std::vector<std::string> ReportRecorder::messages() const {
	std::lock_guard<std::mutex> guard(recorder_mutex);
	std::vector<std::string> result;
	for (const Report &r : reports)
		result.push_back(r.message);
	return result;
}

bool ReportRecorder::has(const std::string &p_message) const {
	for (const std::string &m : messages())
		if (m == p_message)
			return true;
	return false;
}
