// PerformanceMetrics: the process-wide timing service. No instances: static
// operations over static per-section tables, used from the main thread only
// (main loop, scene, physics step, renderer and scripts), so nothing locks.
//
// Flow: code brackets work with begin_area/end_area under a name inside one
// of SECTION_MAX sections; each end adds the elapsed time to the area's
// `current` and counts the running sum as one measurement (average, min and
// max since each was last read). end_section_frame closes a section's frame:
// every area's `current` becomes its frame_time and is added to its total.
// Scripts read the figures; average, min and max reset when read.
//
// Times are microseconds from the Time singleton's clock (0 while there is
// none); all arithmetic is unsigned 64-bit. Areas are created by their first
// begin_area and never removed. The tables allocate nothing until then.
#pragma once

#include "types/list.h"
#include "types/math/color.h"
#include "types/string/rstring.h"

class PerformanceMetrics {
public:
	enum {
		SECTION_PROCESS = 0,
		SECTION_PHYSICS = 1,
		SECTION_DRAW = 2,
		SECTION_MAX = 3,
	};

	// A second begin without an end is refused and keeps the first start.
	static void begin_area(int p_section, String p_name);
	static void end_area(int p_section, String p_name);
	// The same for a name the engine writes as text: the area is found by
	// comparing its name with the text, and no String is built from it
	// unless the area is new. The octree times every move of every body.
	static void begin_area(int p_section, const char *p_name);
	static void end_area(int p_section, const char *p_name);

	static Uint64 get_area_frame_time(int p_section, String p_name);
	// Read and reset: average and its count go to 0, min to all bits set,
	// max to 0.
	static Uint64 get_area_average(int p_section, String p_name);
	static Uint64 get_area_min(int p_section, String p_name);
	static Uint64 get_area_max(int p_section, String p_name);
	static Uint64 get_area_total_time(int p_section, String p_name);
	// From the name: r = sum of the units' low bytes, g = r + 85, b = r + 170
	// (mod 256), opaque.
	static Color get_area_color(int p_section, String p_name);
	// Appends the section's area names, in table order; p_list is not cleared.
	static void get_area_list(int p_section, List<String> &p_list);

	static void begin_section_frame(int p_section);
	// A frame never begun counts from clock reading 0.
	static void end_section_frame(int p_section);
	static Uint64 get_section_frame_time(int p_section);
	static Uint64 get_section_total_time(int p_section);

	// Scripts may call it; there is nothing to print.
	static void print() {}

	// Empties every table and section record, giving the areas' memory back
	// to the static pool. Test fixtures only, before their pools go: the
	// engine keeps its areas until exit.
	static void reset_for_tests();
};
