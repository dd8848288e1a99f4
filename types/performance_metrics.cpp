#include "types/performance_metrics.h"

#include "os/time.h"
#include "types/table.h"

namespace {

struct Area {
	Color color;
	Uint64 total = 0; // microseconds of all finished frames
	Uint64 frame_time = 0; // in the last finished frame
	Uint64 current = 0; // accumulated in the frame now running
	// Clock reading at the pending begin_area; 0 when idle. A begin at clock
	// reading 0 is a real start, so whether the area runs is `running`.
	Uint64 from = 0;
	Uint64 max = 0; // largest measurement since max was read
	Uint64 min = ~Uint64(0); // smallest measurement since min was read
	Uint64 average = 0; // running mean of `count` measurements, truncated
	Sint32 count = 0;
	bool running = false;
};

struct Section {
	Uint64 total = 0; // sum of the frame times
	Uint64 frame_time = 0; // length of the last frame
	Uint64 frame_begin = 0; // clock at the last begin_section_frame
};

Table<String, Area> area_tables[PerformanceMetrics::SECTION_MAX];
Section sections[PerformanceMetrics::SECTION_MAX];

Uint64 get_clock() {
	Time *time = Time::get_singleton();
	return time ? time->get_ticks_usec() : 0;
}

Area *find_area(int p_section, const String &p_name) {
	return area_tables[p_section].getptr(p_name);
}

Area *create_area(int p_section, const String &p_name) {
	Area area;
	Uint8 r = 0;
	for (int i = 0; i < p_name.length(); i++)
		r = Uint8(r + (p_name[i] & 0xFF));
	area.color = Color(r, Uint8(r + 85), Uint8(r + 170), 255);
	area_tables[p_section].set(p_name, area);
	Area *m = find_area(p_section, p_name);
	FAIL_IF_V(!m, 0);
	return m;
}

// The area named by the text, by comparing the names of the section's
// areas (a handful) with it.
Area *find_area(int p_section, const char *p_name) {
	Table<String, Area> &table = area_tables[p_section];
	for (const String *name = table.next(nullptr); name; name = table.next(name)) {
		if (*name == p_name)
			return table.getptr(*name);
	}
	return nullptr;
}

// Starts the area's measurement.
void start(Area *m) {
	if (m->running) {
		report_error(__FILE__, __LINE__, "Condition ' m->from!=0 ' failed.");
		return;
	}
	m->from = get_clock();
	m->running = true;
}

// Ends the running area's measurement.
void finish(Area *m) {
	if (!m->running) {
		report_error(__FILE__, __LINE__, "Condition ' m->from==0 ' failed.");
		return;
	}
	m->current += get_clock() - m->from;
	m->from = 0;
	m->running = false;

	// The measurement is all the area has run this frame so far.
	Uint64 measurement = m->current;
	m->average = (Uint64(m->count) * m->average + measurement) / (Uint64(m->count) + 1);
	m->count++;
	if (measurement > m->max)
		m->max = measurement;
	if (measurement < m->min)
		m->min = measurement;
}

} // namespace

void PerformanceMetrics::begin_area(int p_section, String p_name) {
	FAIL_INDEX(p_section, SECTION_MAX);
	Area *m = find_area(p_section, p_name);
	if (!m)
		m = create_area(p_section, p_name);
	if (!m)
		return;
	start(m);
}

void PerformanceMetrics::begin_area(int p_section, const char *p_name) {
	FAIL_INDEX(p_section, SECTION_MAX);
	Area *m = find_area(p_section, p_name);
	if (!m)
		m = create_area(p_section, String(p_name));
	if (!m)
		return;
	start(m);
}

void PerformanceMetrics::end_area(int p_section, String p_name) {
	FAIL_INDEX(p_section, SECTION_MAX);
	Area *m = find_area(p_section, p_name);
	FAIL_IF(!m);
	finish(m);
}

void PerformanceMetrics::end_area(int p_section, const char *p_name) {
	FAIL_INDEX(p_section, SECTION_MAX);
	Area *m = find_area(p_section, p_name);
	FAIL_IF(!m);
	finish(m);
}

Uint64 PerformanceMetrics::get_area_frame_time(int p_section, String p_name) {
	FAIL_INDEX_V(p_section, SECTION_MAX, 0);
	Area *m = find_area(p_section, p_name);
	FAIL_IF_V(!m, 0);
	return m->frame_time;
}

Uint64 PerformanceMetrics::get_area_average(int p_section, String p_name) {
	FAIL_INDEX_V(p_section, SECTION_MAX, 0);
	Area *m = find_area(p_section, p_name);
	FAIL_IF_V(!m, 0);
	Uint64 average = m->average;
	m->average = 0;
	m->count = 0;
	return average;
}

Uint64 PerformanceMetrics::get_area_min(int p_section, String p_name) {
	FAIL_INDEX_V(p_section, SECTION_MAX, 0);
	Area *m = find_area(p_section, p_name);
	FAIL_IF_V(!m, 0);
	Uint64 min = m->min;
	m->min = ~Uint64(0);
	return min;
}

Uint64 PerformanceMetrics::get_area_max(int p_section, String p_name) {
	FAIL_INDEX_V(p_section, SECTION_MAX, 0);
	Area *m = find_area(p_section, p_name);
	FAIL_IF_V(!m, 0);
	Uint64 max = m->max;
	m->max = 0;
	return max;
}

Uint64 PerformanceMetrics::get_area_total_time(int p_section, String p_name) {
	FAIL_INDEX_V(p_section, SECTION_MAX, 0);
	Area *m = find_area(p_section, p_name);
	FAIL_IF_V(!m, 0);
	return m->total;
}

Color PerformanceMetrics::get_area_color(int p_section, String p_name) {
	FAIL_INDEX_V(p_section, SECTION_MAX, Color(0,0,0));
	Area *m = find_area(p_section, p_name);
	FAIL_IF_V(!m, Color(0,0,0));
	return m->color;
}

void PerformanceMetrics::get_area_list(int p_section, List<String> &p_list) {
	FAIL_INDEX(p_section, SECTION_MAX);
	const Table<String, Area> &table = area_tables[p_section];
	for (const String *name = table.next(nullptr); name; name = table.next(name))
		p_list.push_back(*name);
}

void PerformanceMetrics::begin_section_frame(int p_section) {
	FAIL_INDEX(p_section, SECTION_MAX);
	sections[p_section].frame_begin = get_clock();
}

void PerformanceMetrics::end_section_frame(int p_section) {
	FAIL_INDEX(p_section, SECTION_MAX);
	Section &s = sections[p_section];
	s.frame_time = get_clock() - s.frame_begin;
	s.total += s.frame_time;

	Table<String, Area> &table = area_tables[p_section];
	for (const String *name = table.next(nullptr); name; name = table.next(name)) {
		Area *m = table.getptr(*name);
		m->total += m->current;
		m->frame_time = m->current;
		m->current = 0;
	}
}

Uint64 PerformanceMetrics::get_section_frame_time(int p_section) {
	FAIL_INDEX_V(p_section, SECTION_MAX, 0);
	return sections[p_section].frame_time;
}

Uint64 PerformanceMetrics::get_section_total_time(int p_section) {
	FAIL_INDEX_V(p_section, SECTION_MAX, 0);
	return sections[p_section].total;
}

void PerformanceMetrics::reset_for_tests() {
	for (int i = 0; i < SECTION_MAX; i++) {
		area_tables[i].clear();
		sections[i] = Section();
	}
}
