/*
 * Maps row numbers onto an array with a hole in it: rows before the gap sit at their own index,
 * later ones are shifted by the gap's length. An insertion or removal first brings the gap to the
 * row with move_gap(), then takes one slot from it or gives one back. Whatever changes a slot's
 * text must change char_count by the same amount.
 */
#include "gui/widgets/text_lines.h"

#include "os/memory.h"

namespace GUI {

static const String no_line;

enum {
	FIRST_CAPACITY = 8,
};

String *TextLines::slot(int p_index) {
	if (p_index < 0 || p_index >= size())
		return nullptr;
	// With a capacity of 8 and the gap over slots 2 to 4 (gap_end is 5), row 1 is slot 1 and row 3
	// is slot 6.
	return &slots[p_index < gap_begin ? p_index : p_index + (gap_end - gap_begin)];
}

const String &TextLines::get(int p_index) const {
	if (p_index < 0 || p_index >= size())
		return no_line;
	return slots[p_index < gap_begin ? p_index : p_index + (gap_end - gap_begin)];
}

void TextLines::set(int p_index, const String &p_line) {
	String *line = slot(p_index);
	if (!line)
		return;
	char_count += p_line.length() - line->length();
	*line = p_line;
}

String TextLines::take(int p_index) {
	String *line = slot(p_index);
	if (!line)
		return String();
	String taken = *line;
	*line = String();
	char_count -= taken.length();
	return taken;
}

void TextLines::move_gap(int p_index) {
	if (gap_begin == gap_end) {
		// A full buffer has no gap to move: it is empty anywhere.
		gap_begin = p_index;
		gap_end = p_index;
		return;
	}
	// Rows cross the gap one by one; the slots they leave become gap.
	while (gap_begin > p_index) {
		gap_begin--;
		gap_end--;
		slots[gap_end] = slots[gap_begin];
		slots[gap_begin] = String();
	}
	while (gap_begin < p_index) {
		slots[gap_begin] = slots[gap_end];
		slots[gap_end] = String();
		gap_begin++;
		gap_end++;
	}
}

bool TextLines::grow() {
	Sint64 wanted = capacity ? Sint64(capacity) * 2 : Sint64(FIRST_CAPACITY);
	if (wanted > 0x7FFFFFFF / Sint64(sizeof(String)))
		return false;
	String *bigger = pool_new_array(String, Uint32(wanted));
	if (!bigger)
		return false; // the pool has reported
	// The rows after the gap go to the very end of the new array, so that all new room becomes
	// gap: 8 full slots with the gap at 3 grow to 16, the last five rows land in 11 to 15 and the
	// gap is 3 to 10.
	int after = capacity - gap_end;
	int new_capacity = int(wanted);
	for (int i = 0; i < gap_begin; i++)
		bigger[i] = slots[i];
	for (int i = 0; i < after; i++)
		bigger[new_capacity - after + i] = slots[gap_end + i];
	if (slots)
		pool_delete_array(slots);
	slots = bigger;
	gap_end = new_capacity - after;
	capacity = new_capacity;
	return true;
}

bool TextLines::insert(int p_index, const String &p_line) {
	if (p_index < 0 || p_index > size())
		return false;
	if (gap_begin == gap_end && !grow())
		return false;
	move_gap(p_index);
	slots[gap_begin++] = p_line;
	char_count += p_line.length();
	return true;
}

void TextLines::remove(int p_index) {
	if (p_index < 0 || p_index >= size())
		return;
	move_gap(p_index);
	char_count -= slots[gap_end].length();
	// Emptied before it joins the gap, whose slots hold no text.
	slots[gap_end++] = String();
}

void TextLines::clear() {
	// The buffer stays, so that the first row after a clear needs no block.
	for (int i = 0; i < capacity; i++)
		slots[i] = String();
	gap_begin = 0;
	gap_end = capacity;
	char_count = 0;
}

TextLines::~TextLines() {
	if (slots)
		pool_delete_array(slots);
}

} // namespace GUI
