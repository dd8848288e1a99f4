// Test support: replaces the error sink with one that records every report,
// so a test can assert "this call reported X". Restores the previous sink
// when it goes out of scope. Tests compare messages, not files and lines.
#pragma once

#include <string>
#include <vector>

#include "types/typedefs.h"

struct Report {
	std::string file;
	int line;
	std::string message;
	// The line that followed the report naming the script behind it
	// ("  called from res://main.lua:42"), or empty.
	std::string origin;
};

class ReportRecorder {
	ErrorSinkFunc previous;
	ErrorOriginSinkFunc previous_origin;

public:
	std::vector<Report> reports;

	// The messages alone, in order: what most tests compare.
	std::vector<std::string> messages() const;
	bool has(const std::string &p_message) const;
	void clear() { reports.clear(); }
	size_t count() const { return reports.size(); }

	ReportRecorder();
	~ReportRecorder();
};
