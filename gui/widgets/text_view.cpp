#include "gui/widgets/text_view.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/widgets/range_track.h"

namespace GUI {

void TextView::free_word_cache() {
	while (word_cache) {
		WordCache *next = word_cache->next;
		pool_delete(word_cache);
		word_cache = next;
	}
	word_cache_tail = nullptr;
}

void TextView::append_word(int p_char_pos, int p_word_len, int p_width) {
	WordCache *record = pool_new(WordCache);
	if (!record)
		return;
	record->char_pos = p_char_pos;
	record->word_len = p_word_len;
	record->width = p_width;
	if (word_cache_tail)
		word_cache_tail->next = record;
	else
		word_cache = record;
	word_cache_tail = record;
}

// One pass over the text, with a space after its end so that the last word
// ends too. A word's record is appended when the word ends, so a word that
// crosses the right edge follows the break made inside it and moves to the
// next line whole. The crossing is noticed once per line: a word wider than
// the view leaves the rest of its paragraph on its line.
bool TextView::regenerate_word_cache(Painter *p_painter) {
	free_word_cache();
	FontID view_font = font(FONT_TEXT_VIEW);
	Point size = get_size_cache();
	int space = get_char_advance(p_painter, view_font, ' ');
	Sint64 line_width = 0;
	Sint64 word_width = 0;
	Sint64 prev_line_width = 0;
	int word_start = 0;
	int lines = 1;
	int length = text.length();
	const String::CharType *chars = text.c_str();
	for (int i = 0; i <= length; i++) {
		String::CharType c = i < length ? chars[i] : String::CharType(' ');
		bool forced_break = false;
		if (c <= 32) {
			if (word_width > 0) {
				append_word(word_start, i - word_start, saturate(word_width));
				word_width = 0;
			}
			forced_break = c == '\n';
		} else {
			if (word_width == 0) {
				if (line_width > 0)
					line_width += space;
				word_start = i;
			}
			int width = get_char_advance(p_painter, view_font, c);
			word_width += width;
			line_width += width;
		}
		if ((line_width >= size.x && prev_line_width < size.x) || forced_break) {
			append_word(-1, 0, 0);
			lines++;
			line_width = word_width;
		}
		prev_line_width = line_width;
	}
	needs_regen = false;
	RangeBase *range = get_range();
	if (!range)
		return true;
	int font_height = p_painter->get_font_height(view_font);
	LifeWatch::Scope alive(life);
	GoneWatch<RangeBase> range_alive(range);
	range->set_max(lines);
	if (alive.is_dead())
		return false;
	if (range_alive)
		range->set_page(size.y / (font_height > 0 ? font_height : 1));
	return !alive.is_dead();
}

bool TextView::wrap_if_needed() {
	Painter *painter = get_window() ? get_painter() : nullptr;
	if (needs_regen && painter && get_range())
		return regenerate_word_cache(painter);
	return true;
}

void TextView::set_text(const String &p_text) {
	if (p_text == text)
		return;
	text = p_text;
	needs_regen = true;
	if (wrap_if_needed())
		update();
}

String TextView::get_text() const {
	return text;
}

void TextView::set_align(int p_align) {
	align = p_align;
	update();
}

int TextView::get_align() const {
	return align;
}

void TextView::resize(const Point &p_new_size) {
	needs_regen = true;
	wrap_if_needed();
}

void TextView::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	RangeBase *range = get_range();
	if (!painter || !range)
		return;
	// Only a view that was never laid out is still to be wrapped here.
	if (needs_regen && !regenerate_word_cache(painter))
		return;
	range = get_range(); // the range's handlers run while it is written
	if (!range)
		return;

	FontID view_font = font(FONT_TEXT_VIEW);
	int font_height = painter->get_font_height(view_font);
	if (font_height < 1)
		font_height = 1; // a font of no height still steps from line to line
	int ascent = painter->get_font_ascent(view_font);
	Sint64 first = range_to_pixels(range->get());
	Sint64 last = first + p_size.y / font_height; // the partly visible line below is drawn too
	int space = get_char_advance(painter, view_font, ' ');
	Color text_color = color(COLOR_TEXT_VIEW_FONT);
	const String::CharType *chars = text.c_str();

	const WordCache *word = word_cache;
	for (Sint64 line = 0; word && line <= last; line++) {
		if (line < first || word->char_pos < 0) {
			while (word && word->char_pos >= 0)
				word = word->next;
			if (word)
				word = word->next; // the break that ends the line
			continue;
		}
		Sint64 total = 0;
		int count = 0;
		for (const WordCache *w = word; w && w->char_pos >= 0; w = w->next) {
			total += w->width;
			count++;
		}
		int gaps = count - 1;
		Sint64 free = Sint64(p_size.x) - Sint64(gaps) * space - total;
		Sint64 x = 0;
		if (align == ALIGN_CENTER)
			x = free / 2;
		else if (align == ALIGN_RIGHT)
			x = free;
		int y = saturate(ascent + (line - first) * font_height);
		for (bool first_word = true; word && word->char_pos >= 0; word = word->next, first_word = false) {
			if (!first_word) {
				x += space;
				if (align == ALIGN_FILL && gaps > 0)
					x += free / gaps; // the remainder is not handed out
			}
			for (int k = 0; k < word->word_len; k++) {
				String::CharType c = chars[word->char_pos + k];
				painter->draw_char(view_font, Point(saturate(x), y), c, text_color);
				x += get_char_advance(painter, view_font, c);
			}
		}
		if (word)
			word = word->next;
	}
}

Point TextView::get_minimum_size_internal() {
	return Point(1, 1);
}

String TextView::get_type() {
	return "TextView";
}

TextView::TextView(const String &p_text, int p_align) :
		align(p_align),
		text(p_text) {
}

TextView::~TextView() {
	free_word_cache();
}

} // namespace GUI
