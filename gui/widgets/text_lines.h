// TextLines: the rows of a text area, in a gap buffer. Rows are inserted
// and removed where the cursor is, row after row as text is typed or
// pasted, so the free room is kept at the last place of change: a run of
// insertions next to each other moves nothing, and a paste of many rows
// into the middle of a long text costs what it inserts, not what follows.
// It also keeps the number of characters in all rows, which the text area
// checks against its limit at every step.
//
// Rows are Strings, so moving one costs a pointer. A pool that refuses to
// grow the buffer refuses the insertion and leaves every row as it was.
#pragma once

#include "types/string/rstring.h"

namespace GUI {

class TextLines {
	String *slots = nullptr; // capacity rows; the gap holds empty ones
	int capacity = 0;
	int gap_begin = 0; // rows 0..gap_begin - 1 are in slots[0..gap_begin)
	int gap_end = 0; // the rest are in slots[gap_end..capacity)
	Sint64 char_count = 0; // units in all rows

	// Makes p_index (0..size) the start of the gap.
	void move_gap(int p_index);
	bool grow();
	String *slot(int p_index);

	TextLines(const TextLines &) = delete;
	TextLines &operator=(const TextLines &) = delete;

public:
	int size() const { return capacity - (gap_end - gap_begin); }
	Sint64 get_char_count() const { return char_count; }

	// The row, or an empty text for an index without one.
	const String &get(int p_index) const;
	// Replaces a row; nothing for an index without one.
	void set(int p_index, const String &p_line);
	// Hands the row over and leaves it empty: change it and set it back,
	// and the change is made in place.
	String take(int p_index);
	// A new row before p_index (0..size); false when the pool refused.
	bool insert(int p_index, const String &p_line);
	// Nothing for an index without a row.
	void remove(int p_index);
	// No rows at all; the buffer is kept for the rows to come.
	void clear();

	TextLines() {}
	~TextLines();
};

} // namespace GUI
