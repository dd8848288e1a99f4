// Test support for the GUI: its value types written out the way the
// RecordingPainter logs them (and gtest prints them), and the GUI's reports
// with their "GUI: file:line - " prefix taken off.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "gui/base/types.h"
#include "tests/support/report_recorder.h"

namespace GUI {

// "(x,y)", "(x,y,w,h)" and "(r,g,b)".
std::string to_text(const Point &p_point);
std::string to_text(const Rect &p_rect);
std::string to_text(const Color &p_color);
// "UP", "LEFT", "DOWN", "RIGHT", or the number.
std::string to_text(Direction p_dir);

inline void PrintTo(const Point &p_point, std::ostream *p_out) { *p_out << to_text(p_point); }
inline void PrintTo(const Rect &p_rect, std::ostream *p_out) { *p_out << to_text(p_rect); }
inline void PrintTo(const Color &p_color, std::ostream *p_out) { *p_out << to_text(p_color); }

} // namespace GUI

// The texts of the GUI's reports among those recorded, in order, each
// without its prefix: "Clip Rect stack is Full!". Other reports are left out.
std::vector<std::string> gui_messages(const ReportRecorder &p_recorder);
