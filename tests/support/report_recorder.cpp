/*
 * Swaps the two global error sinks for functions that append to the active recorder, and puts the
 * saved ones back on destruction. The sinks are plain functions with no recorder argument, so they
 * find it through a static pointer. One mutex guards that pointer and the appends made through it.
 */
#include "tests/support/report_recorder.h"

#include <mutex>

// Reports may come from any thread.
static std::mutex recorder_mutex;
static ReportRecorder *active_recorder = nullptr;

static void record_report(const char *p_file, int p_line, const char *p_message) {
	std::lock_guard<std::mutex> guard(recorder_mutex);
	if (active_recorder)
		active_recorder->reports.push_back({ p_file ? p_file : "", p_line, p_message ? p_message : "", "" });
}

// The origin line comes on the reporting thread right after its report.
static void record_origin(const char *p_text) {
	std::lock_guard<std::mutex> guard(recorder_mutex);
	// An origin that comes before any report is dropped.
	if (active_recorder && !active_recorder->reports.empty())
		active_recorder->reports.back().origin = p_text ? p_text : "";
}

ReportRecorder::ReportRecorder() {
	std::lock_guard<std::mutex> guard(recorder_mutex);
	previous = error_sink;
	previous_origin = error_origin_sink;
	active_recorder = this;
	error_sink = record_report;
	error_origin_sink = record_origin;
}

ReportRecorder::~ReportRecorder() {
	std::lock_guard<std::mutex> guard(recorder_mutex);
	error_sink = previous;
	error_origin_sink = previous_origin;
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
	// messages() takes the mutex itself, so locking it here as well would deadlock.
	for (const std::string &m : messages())
		if (m == p_message)
			return true;
	return false;
}
