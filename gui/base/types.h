// The toolkit's value types: integer points and rectangles, colours without
// alpha, the handles of painter bitmaps and fonts, and the small enumerations
// every widget speaks. All coordinates are whole pixels; a frame's are local
// to the rectangle its drawer pushed on the painter (see painter.h).
#pragma once

#include "types/typedefs.h"

// The toolkit's report: the text with "GUI: ", this file and line in front,
// to the error sink; the caller goes on as its own code says.
#define GUI_REPORT(m_text) print_gui_error(__FILE__, __LINE__, (m_text))

namespace GUI {

// Pixel and row arithmetic that can leave the int range (a script's far
// index, the rows of a long list) is done in 64 bits and brought back here,
// held within -(2^31 - 1)..2^31 - 1.
inline int saturate(Sint64 p_value) {
	if (p_value > 0x7FFFFFFF)
		return 0x7FFFFFFF;
	if (p_value < -0x7FFFFFFF)
		return -0x7FFFFFFF;
	return int(p_value);
}

// Sums and differences of points are held to the int's range too: a
// window or frame a script placed at the far end of it (a pop-up at
// 2^31 - 1) is still drawn and hit-tested without wrapping round.
struct Point {
	int x = 0;
	int y = 0;

	constexpr Point() {}
	constexpr Point(int p_x, int p_y) :
			x(p_x), y(p_y) {}

	Point operator+(const Point &p_other) const { return Point(saturate(Sint64(x) + p_other.x), saturate(Sint64(y) + p_other.y)); }
	Point operator-(const Point &p_other) const { return Point(saturate(Sint64(x) - p_other.x), saturate(Sint64(y) - p_other.y)); }
	Point &operator+=(const Point &p_other) { return *this = *this + p_other; }
	Point &operator-=(const Point &p_other) { return *this = *this - p_other; }
	bool operator==(const Point &p_other) const { return x == p_other.x && y == p_other.y; }
	bool operator!=(const Point &p_other) const { return !(*this == p_other); }
};

// A point used as a width and a height.
typedef Point Size;

// A position and a size. Edges count inclusively when two rectangles are
// compared: rectangles that share only an edge still touch.
struct Rect {
	Point pos;
	Point size;

	constexpr Rect() {}
	constexpr explicit Rect(const Point &p_pos) :
			pos(p_pos) {}
	constexpr Rect(const Point &p_pos, const Point &p_size) :
			pos(p_pos), size(p_size) {}
	constexpr Rect(int p_x, int p_y, int p_width, int p_height) :
			pos(p_x, p_y), size(p_width, p_height) {}

	// The corner past the far edges; a rectangle reaching past the int's
	// range (a frame of a long text) ends at its edge. The tests below work
	// in 64 bits for the same reason.
	Point get_end() const { return Point(saturate(Sint64(pos.x) + size.x), saturate(Sint64(pos.y) + size.y)); }

	// True when the two overlap or touch.
	bool intersects_with(const Rect &p_other) const {
		return p_other.pos.x <= Sint64(pos.x) + size.x && Sint64(p_other.pos.x) + p_other.size.x >= pos.x &&
				p_other.pos.y <= Sint64(pos.y) + size.y && Sint64(p_other.pos.y) + p_other.size.y >= pos.y;
	}
	// True when p_other lies wholly inside this rectangle, edges included.
	bool contains(const Rect &p_other) const {
		return p_other.pos.x >= pos.x && p_other.pos.y >= pos.y &&
				Sint64(p_other.pos.x) + p_other.size.x <= Sint64(pos.x) + size.x &&
				Sint64(p_other.pos.y) + p_other.size.y <= Sint64(pos.y) + size.y;
	}
	// True when nothing would be drawn in it: a width or height below 1.
	bool has_no_area() const { return size.x < 1 || size.y < 1; }

	// The intersection. Rectangles that only touch give the shared edge (a
	// size of 0 across it); rectangles that do not even touch give Rect().
	Rect clip(const Rect &p_other) const {
		if (!intersects_with(p_other))
			return Rect();
		Point from(pos.x > p_other.pos.x ? pos.x : p_other.pos.x, pos.y > p_other.pos.y ? pos.y : p_other.pos.y);
		Point end = get_end();
		Point other_end = p_other.get_end();
		Point to(end.x < other_end.x ? end.x : other_end.x, end.y < other_end.y ? end.y : other_end.y);
		return between(from, to);
	}
	// The bounding box of both.
	Rect merge(const Rect &p_other) const {
		Point from(pos.x < p_other.pos.x ? pos.x : p_other.pos.x, pos.y < p_other.pos.y ? pos.y : p_other.pos.y);
		Point end = get_end();
		Point other_end = p_other.get_end();
		Point to(end.x > other_end.x ? end.x : other_end.x, end.y > other_end.y ? end.y : other_end.y);
		return between(from, to);
	}

	bool operator==(const Rect &p_other) const { return pos == p_other.pos && size == p_other.size; }
	bool operator!=(const Rect &p_other) const { return !(*this == p_other); }

private:
	// From p_from to p_to, the size held to the int's range.
	static Rect between(const Point &p_from, const Point &p_to) {
		return Rect(p_from, Point(saturate(Sint64(p_to.x) - p_from.x), saturate(Sint64(p_to.y) - p_from.y)));
	}
};

// An opaque colour; black by default.
struct Color {
	Uint8 r = 0;
	Uint8 g = 0;
	Uint8 b = 0;

	constexpr Color() {}
	// A grey: every component p_mono.
	constexpr explicit Color(Uint8 p_mono) :
			r(p_mono), g(p_mono), b(p_mono) {}
	constexpr Color(Uint8 p_r, Uint8 p_g, Uint8 p_b) :
			r(p_r), g(p_g), b(p_b) {}

	bool operator==(const Color &p_other) const { return r == p_other.r && g == p_other.g && b == p_other.b; }
	bool operator!=(const Color &p_other) const { return !(*this == p_other); }
};

// Handles the painter gives out; -1 names nothing.
typedef int BitmapID;
typedef int FontID;

enum {
	INVALID_BITMAP_ID = -1,
	INVALID_FONT_ID = -1,
};

enum Direction {
	UP = 0,
	LEFT = 1,
	DOWN = 2,
	RIGHT = 3,
};

// Sides of a rectangle, as style boxes index their margins. Its type is int:
// a side may come from a number (a script, a skin file), and the readers
// that take one refuse any other than the four; without a fixed type, a
// number past the four would not even be a value of it.
enum Margin : int {
	MARGIN_LEFT = 0,
	MARGIN_TOP = 1,
	MARGIN_RIGHT = 2,
	MARGIN_BOTTOM = 3,
};

enum Orientation {
	VERTICAL = 0,
	HORIZONTAL = 1,
};

} // namespace GUI
