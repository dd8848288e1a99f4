/*
 * Writes GUI values as short texts that tests can compare, and picks the GUI's own reports out of
 * a recorder's messages.
 */
#include "tests/gui/support/gui_test_text.h"

namespace GUI {

std::string to_text(const Point &p_point) {
	return "(" + std::to_string(p_point.x) + "," + std::to_string(p_point.y) + ")";
}

std::string to_text(const Rect &p_rect) {
	return "(" + std::to_string(p_rect.pos.x) + "," + std::to_string(p_rect.pos.y) + "," + std::to_string(p_rect.size.x) + "," +
			std::to_string(p_rect.size.y) + ")";
}

std::string to_text(const Color &p_color) {
	return "(" + std::to_string(p_color.r) + "," + std::to_string(p_color.g) + "," + std::to_string(p_color.b) + ")";
}

std::string to_text(Direction p_dir) {
	switch (p_dir) {
		case UP:
			return "UP";
		case LEFT:
			return "LEFT";
		case DOWN:
			return "DOWN";
		case RIGHT:
			return "RIGHT";
	}
	// Reached only by a value outside the four directions, as each case returns.
	return std::to_string(int(p_dir));
}

} // namespace GUI

std::vector<std::string> gui_messages(const ReportRecorder &p_recorder) {
	static const std::string prefix = "GUI: ";
	static const std::string separator = " - ";
	std::vector<std::string> result;
	for (const std::string &message : p_recorder.messages()) {
		if (message.compare(0, prefix.size(), prefix) != 0)
			continue;
		size_t at = message.find(separator);
		// The cut is at the first separator, so "GUI: a.cpp:5 - x - y" gives "x - y". A message
		// without a separator is kept whole, prefix included.
		result.push_back(at == std::string::npos ? message : message.substr(at + separator.size()));
	}
	return result;
}
