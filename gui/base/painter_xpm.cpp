// The XPM reader: an image in its array-of-lines form becomes a painter
// bitmap, through create_bitmap and set_bitmap_pixel alone.
//
// The lines come from scripts and files, so the whole image is checked
// before the bitmap is made: the four size limits first, then that every line
// the values line promises is there and long enough. A refused image leaves
// no bitmap behind, and nothing is read past the lines given or past any
// line's end.
#include "gui/base/painter.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "os/memory.h"

namespace GUI {

namespace {

enum {
	MAX_COLORS = 32766,
	MAX_CHARS_PER_PIXEL = 5,
	MAX_SIDE = 32767,
};

// One colour line. A key of up to 5 bytes is kept packed in a 64-bit value:
// with the same number of bytes per key, equal keys pack equal.
struct ColorMapEntry {
	Uint64 key = 0;
	Color color;
	Uint8 alpha = 255;
};

// The map's keys in order, for finding a pixel's colour in log time: an
// image may have tens of thousands of colours.
struct KeyIndex {
	Uint64 key;
	int entry;

	// Equal keys keep their line order, so the first line defining a key wins.
	bool operator<(const KeyIndex &p_other) const {
		return key < p_other.key || (key == p_other.key && entry < p_other.entry);
	}
};

} // namespace

static Uint64 pack_key(const char *p_chars, int p_count) {
	Uint64 key = 0;
	for (int i = 0; i < p_count; i++)
		key = (key << 8) | Uint8(p_chars[i]);
	return key;
}

// The leading integer of a field (an optional sign, then digits), held
// within the int range; an empty field reads as 0.
static int read_field(const char *p_text) {
	bool negative = *p_text == '-';
	if (*p_text == '-' || *p_text == '+')
		p_text++;
	Sint64 value = 0;
	for (; *p_text >= '0' && *p_text <= '9'; p_text++) {
		value = value * 10 + (*p_text - '0');
		if (value > INT_MAX)
			value = Sint64(INT_MAX) + 1;
	}
	if (negative)
		value = -value;
	return value > INT_MAX ? INT_MAX : int(value);
}

// Width, height, colours and characters per pixel: the fields between single
// spaces (a tab counts as a space), so two spaces in a row make an empty field.
static void read_values(const char *p_line, int r_values[4]) {
	const char *field = p_line;
	for (int n = 0; n < 4; n++) {
		r_values[n] = field ? read_field(field) : 0;
		if (!field)
			continue;
		while (*field && *field != ' ' && *field != '\t')
			field++;
		field = *field ? field + 1 : nullptr;
	}
}

static int hex_digit(char p_char) {
	if (p_char >= '0' && p_char <= '9')
		return p_char - '0';
	if (p_char >= 'A' && p_char <= 'F')
		return p_char - 'A' + 10;
	if (p_char >= 'a' && p_char <= 'f')
		return p_char - 'a' + 10;
	return -1;
}

// The colour after the key: "c #RRGGBB", digits not given staying 0. Any
// other colour (a name, None, the s, m and g keys) is opaque black;
// #FF00FF is transparent. Returns true for a transparent colour.
static bool read_color(const char *p_text, ColorMapEntry &r_entry) {
	const char *c = p_text;
	while (*c == ' ' || *c == '\t')
		c++;
	if (*c == 'c') {
		c++;
		while (*c == ' ' || *c == '\t')
			c++;
	}
	if (*c != '#')
		return false;
	c++;
	int nibbles[6] = {};
	for (int i = 0; i < 6; i++) {
		int digit = hex_digit(c[i]);
		if (digit < 0)
			break;
		nibbles[i] = digit;
	}
	r_entry.color = Color(Uint8(nibbles[0] * 16 + nibbles[1]), Uint8(nibbles[2] * 16 + nibbles[3]), Uint8(nibbles[4] * 16 + nibbles[5]));
	if (r_entry.color != Color(255, 0, 255))
		return false;
	r_entry.color = Color();
	r_entry.alpha = 0;
	return true;
}

// A report whose text holds up to three numbers.
static void report_numbers(const char *p_format, int p_a, int p_b, int p_c) {
	char message[128];
	snprintf(message, sizeof(message), p_format, p_a, p_b, p_c);
	GUI_REPORT(message);
}

// Checks that lines 1 .. p_line_count - 1 hold at least p_colors colour lines
// of p_cpp characters and then p_height rows of p_row characters each.
static bool lines_complete(const char **p_lines, int p_line_count, int p_colors, int p_cpp, int p_height, int p_row) {
	int needed = 1 + p_colors + p_height;
	if (p_line_count < needed) {
		report_numbers("XPM data truncated: %d of %d lines", p_line_count, needed, 0);
		return false;
	}
	for (int i = 1; i < needed; i++) {
		int want = i <= p_colors ? p_cpp : p_row;
		int got = p_lines[i] ? int(strnlen(p_lines[i], size_t(want))) : 0;
		if (got < want) {
			report_numbers("XPM data truncated: line %d holds %d of %d characters", i, got, want);
			return false;
		}
	}
	return true;
}

BitmapID Painter::load_xpm(const char **p_lines, int p_line_count) {
	if (!p_lines || p_line_count < 1 || !p_lines[0]) {
		report_numbers("XPM data truncated: %d of %d lines", 0, 1, 0);
		return -1;
	}
	int values[4];
	read_values(p_lines[0], values);
	int width = values[0];
	int height = values[1];
	int colors = values[2];
	int cpp = values[3];

	const struct {
		bool exceeded;
		const char *message;
	} limits[] = {
		{ colors > MAX_COLORS, "XPM data wth colors > 32766 not supported" },
		{ cpp > MAX_CHARS_PER_PIXEL, "XPM data with characters per pixel > 5 " },
		{ width > MAX_SIDE, "Image width > 32767 pixels for data\n" },
		{ height > MAX_SIDE, "Image height > 32767 pixels for data\n" },
	};
	for (const auto &limit : limits) {
		if (limit.exceeded) {
			GUI_REPORT(limit.message);
			return -1;
		}
	}
	if (colors < 1)
		return -1;
	// A pixel takes at least one character: otherwise a few bytes of input
	// could ask for a billion pixels.
	if (cpp < 1) {
		GUI_REPORT("XPM data with characters per pixel < 1");
		return -1;
	}
	if (width < 1 || height < 1) {
		report_numbers("XPM data with no pixels: %d x %d", width, height, 0);
		return -1;
	}
	if (!lines_complete(p_lines, p_line_count, colors, cpp, height, width * cpp))
		return -1;

	ColorMapEntry *map = pool_new_array(ColorMapEntry, colors);
	KeyIndex *index = pool_new_array(KeyIndex, colors);
	if (!map || !index) {
		// The pool has reported.
		if (map)
			pool_delete_array(map);
		if (index)
			pool_delete_array(index);
		return -1;
	}
	bool has_alpha = false;
	for (int i = 0; i < colors; i++) {
		const char *line = p_lines[1 + i];
		map[i].key = pack_key(line, cpp);
		if (read_color(line + cpp, map[i]))
			has_alpha = true;
		index[i] = { map[i].key, i };
	}
	std::sort(index, index + colors);

	BitmapID bitmap = create_bitmap(Point(width, height), MODE_PIXMAP, has_alpha);
	if (bitmap >= 0) {
		const ColorMapEntry undefined; // opaque black
		for (int y = 0; y < height; y++) {
			const char *row = p_lines[1 + colors + y];
			for (int x = 0; x < width; x++) {
				Uint64 key = pack_key(row + x * cpp, cpp);
				const KeyIndex *found = std::lower_bound(index, index + colors, KeyIndex{ key, 0 });
				const ColorMapEntry &entry = (found != index + colors && found->key == key) ? map[found->entry] : undefined;
				set_bitmap_pixel(bitmap, Point(x, y), entry.color, entry.alpha);
			}
		}
	}
	pool_delete_array(index);
	pool_delete_array(map);
	return bitmap;
}

} // namespace GUI
