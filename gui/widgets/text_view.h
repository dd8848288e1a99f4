// TextView: a read-only block of text, wrapped at word boundaries to the
// view's width and drawn in one font and colour, aligned left, centred,
// right or justified (ALIGN_FILL spreads the words of a line over its
// width). Runs of blanks between words collapse to one space; a line feed
// breaks the line.
//
// Wrapping turns the text into a chain of word records (where a word starts
// in the text, its length and width) with break records between the lines,
// and runs only after the text changed or the view was resized. The view is
// a RangeOwner: wrapping sets the range's max to the number of lines and its
// page to the lines that fit, and the range's value is the first line drawn,
// so a scroll bar sharing the range scrolls it line by line. It takes no
// input.
//
// Wrapping writes the range, whose users then ask to be redrawn, and the
// window refuses that while it draws: so the view wraps as soon as it has a
// window, a size and a text (set_text, the layout pass), and drawing wraps
// only a view that was never laid out.
//
// Without a range the view draws nothing.
//
// A handler of the range's signals may destroy the view, or a range it
// does not own: wrapping stops at once, touching neither.
#pragma once

#include "gui/base/life_watch.h"
#include "gui/widgets/range_owner.h"

namespace GUI {

class TextView : public RangeOwner {
	// A word, or with char_pos -1 a line break.
	struct WordCache {
		int char_pos = -1; // the word's first character in the text
		int word_len = 0;
		int width = 0; // pixels; 0 for a break
		WordCache *next = nullptr;
	};

	int align;
	String text;
	bool needs_regen = true;
	WordCache *word_cache = nullptr; // the chain, first record
	WordCache *word_cache_tail = nullptr;
	LifeWatch life; // over each write of the range

	void free_word_cache();
	// Appends a record; a refused one is left out (the pool has reported).
	void append_word(int p_char_pos, int p_word_len, int p_width);
	// Writes the range, whose handlers may destroy the view: false when
	// they did, and the caller then touches nothing of it.
	bool regenerate_word_cache(Painter *p_painter);
	// Wraps a changed text when there is something to measure with; false
	// when the view did not survive it.
	bool wrap_if_needed();

public:
	enum Align {
		ALIGN_LEFT = 0,
		ALIGN_CENTER = 1,
		ALIGN_RIGHT = 2,
		ALIGN_FILL = 3,
	};

	// The same text again changes nothing; another one is wrapped at the
	// next drawing.
	void set_text(const String &p_text);
	String get_text() const;
	void set_align(int p_align);
	int get_align() const;

	// Wraps the text again to the new width.
	void resize(const Point &p_new_size) override;
	void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) override;
	Point get_minimum_size_internal() override;
	String get_type() override;

	TextView(const String &p_text, int p_align);
	~TextView() override;
};

} // namespace GUI
