// The painter's stacks and the drawing helpers built over its pure
// operations: clipped fills, circles, tiled bitmaps, arrows and style boxes.
#include "gui/base/painter.h"

#include <cmath>

#include "gui/base/painter_private.h"
#include "os/memory.h"

namespace GUI {

Painter::Painter() {
	p = pool_new(PainterPrivate);
}

Painter::~Painter() {
	if (!p)
		return;
	// Not the virtual erase_font: the implementation is already gone, and
	// the bitmaps went with it.
	for (PainterPrivate::Font &font : p->fonts)
		erase_font_glyphs(font);
	pool_delete(p);
}

Rect Painter::current_local_rect() {
	if (p && p->local_count > 0)
		return p->local_stack[p->local_count - 1];
	return Rect(Point(), get_display_size());
}

void Painter::push_clip_rect(const Rect &p_rect) {
	if (!p)
		return;
	if (p->clip_count == PainterPrivate::STACK_MAX) {
		GUI_REPORT("Clip Rect stack is Full!");
		return;
	}
	Rect local = current_local_rect();
	Rect rect(p_rect.pos + local.pos, p_rect.size);
	rect = rect.clip(local);
	if (p->clip_count > 0)
		rect = rect.clip(p->clip_stack[p->clip_count - 1]);
	set_clip_rect(true, rect);
	p->clip_stack[p->clip_count++] = rect;
}

void Painter::pop_clip_rect() {
	if (!p)
		return;
	if (p->clip_count == 0) {
		GUI_REPORT("Clip Rect stack is Empty!");
		return;
	}
	p->clip_count--;
	if (p->clip_count > 0)
		set_clip_rect(true, p->clip_stack[p->clip_count - 1]);
	else
		set_clip_rect(false, Rect());
}

void Painter::reset_clip_rect_stack() {
	if (p)
		p->clip_count = 0;
	set_clip_rect(false, Rect());
}

void Painter::push_local_rect(const Rect &p_rect) {
	if (!p)
		return;
	if (p->local_count == PainterPrivate::STACK_MAX) {
		GUI_REPORT("Local Rect stack is Full!");
		return;
	}
	Rect rect(p_rect.pos + current_local_rect().pos, p_rect.size);
	set_local_rect(rect);
	p->local_stack[p->local_count++] = rect;
}

void Painter::pop_local_rect() {
	if (!p)
		return;
	if (p->local_count == 0) {
		GUI_REPORT("Local Rect stack is Empty!");
		return;
	}
	p->local_count--;
	set_local_rect(current_local_rect());
}

void Painter::reset_local_rect_stack() {
	if (p)
		p->local_count = 0;
	set_local_rect(current_local_rect());
}

void Painter::draw_fill_rect(const Point &p_from, const Point &p_size, const Color &p_color, const Rect &p_clip) {
	Rect rect = Rect(p_from, p_size).clip(p_clip);
	if (rect.has_no_area())
		return;
	draw_fill_rect(rect.pos, rect.size, p_color);
}

void Painter::draw_circle(const Point &p_from, const Point &p_to, const Color &p_color) {
	// In 64 bits: the corners may lie anywhere in the int range, and neither
	// the width nor the step past the last column may wrap.
	Sint64 x0 = p_from.x < p_to.x ? p_from.x : p_to.x;
	Sint64 x1 = p_from.x < p_to.x ? p_to.x : p_from.x;
	Sint64 y0 = p_from.y < p_to.y ? p_from.y : p_to.y;
	Sint64 y1 = p_from.y < p_to.y ? p_to.y : p_from.y;
	// A box of no width holds no ellipse, and each column's place on it would
	// be 0 / 0.
	if (x0 == x1)
		return;
	float w = float(x1 - x0);
	float h = float(y1 - y0);
	for (Sint64 x = x0; x <= x1; x++) {
		float t = float(x - x0) / w * 2.0f - 1.0f; // -1 at the left edge, 1 at the right
		if (t < -1.0f)
			t = -1.0f;
		if (t > 1.0f)
			t = 1.0f;
		float s = sqrtf(1.0f - t * t); // the half-height there, as a share of h
		Sint64 height = Sint64(s * h);
		Sint64 top = Sint64(h * (1.0f - s) * 0.5f + float(y0));
		draw_fill_rect(Point(int(x), saturate(top)), Point(1, saturate(height)), p_color);
	}
}

// The first tile's edge on one axis: the grid through p_origin with step
// p_tile, at or before p_dest.
static int first_tile(int p_dest, int p_origin, int p_tile) {
	if (p_origin < p_dest)
		return p_dest - ((p_dest - p_origin) % p_tile);
	if (p_origin > p_dest)
		return p_dest + ((p_origin - p_dest) % p_tile) - p_tile;
	return p_dest;
}

void Painter::draw_tiled_bitmap_region(BitmapID p_bitmap, const Rect &p_source, const Rect &p_dest, const Point &p_origin, const Color &p_modulate) {
	// A source of no width would never advance the grid.
	if (!is_bitmap_valid(p_bitmap) || p_dest.has_no_area() || p_source.has_no_area())
		return;
	Point tile = p_source.size;
	Point end = p_dest.get_end();
	Point start(first_tile(p_dest.pos.x, p_origin.x, tile.x), first_tile(p_dest.pos.y, p_origin.y, tile.y));
	for (int y = start.y; y < end.y; y += tile.y) {
		for (int x = start.x; x < end.x; x += tile.x) {
			Rect visible = Rect(Point(x, y), tile).clip(p_dest);
			if (visible.has_no_area())
				continue;
			Point cut = visible.pos - Point(x, y);
			draw_bitmap(p_bitmap, visible.pos, Rect(p_source.pos + cut, visible.size), p_modulate);
		}
	}
}

void Painter::draw_tiled_bitmap(BitmapID p_bitmap, const Rect &p_dest, const Color &p_modulate) {
	draw_tiled_bitmap(p_bitmap, p_dest, p_dest.pos, p_modulate);
}

void Painter::draw_arrow(const Point &p_pos, const Point &p_size, Direction p_dir, const Color &p_color, bool p_fit) {
	if (p_size.x <= 0 || p_size.y <= 0)
		return;
	// In 64 bits: a row's inset multiplies two sizes, which passes the int
	// range for an arrow under a hundred thousand pixels across.
	Sint64 w = p_size.x;
	Sint64 h = p_size.y;
	Sint64 origin_x = p_pos.x;
	Sint64 origin_y = p_pos.y;
	bool vertical = p_dir == UP || p_dir == DOWN;
	if (p_fit) {
		// An arrow is half as long as it is wide.
		if (vertical) {
			Sint64 e = (w + 1) / 2;
			if (e < h) {
				origin_y += (h - e) / 2;
				h = e;
			}
		} else {
			Sint64 e = (h + 1) / 2;
			if (e < w) {
				origin_x += (w - e) / 2;
				w = e;
			}
		}
	}
	if (h < 2)
		return;
	Sint64 rows = h & ~Sint64(1);
	Sint64 even_w = w & ~Sint64(1);
	Sint64 half = rows / 2;
	for (Sint64 i = 0; i < rows; i++) {
		Sint64 a = 0;
		Sint64 b = 0;
		if (vertical) {
			Sint64 step = p_dir == UP ? rows - 1 - i : i;
			a = step * (w / 2) / rows;
			b = even_w - a - 1;
		} else {
			Sint64 f = (i % half) * even_w / half;
			if (i < half)
				f = even_w - f;
			a = p_dir == LEFT ? f : 1;
			b = p_dir == LEFT ? even_w - 1 : even_w - f;
		}
		if (b > a)
			draw_fill_rect(Point(saturate(origin_x + a), saturate(origin_y + i)), Point(saturate(b - a), 1), p_color);
	}
}

int Painter::get_stylebox_margin(const StyleBox &p_style, Margin p_margin) {
	if (unsigned(p_margin) > unsigned(MARGIN_BOTTOM))
		return 0;
	int margin = p_style.margins[p_margin];
	if (margin >= 0)
		return margin;
	switch (p_style.mode) {
		case StyleBox::MODE_FLAT:
			margin = p_style.flat.margin;
			break;
		case StyleBox::MODE_FLAT_BITMAP:
		case StyleBox::MODE_BITMAP:
			margin = p_style.bitmap_margins[p_margin];
			break;
		default:
			return 0;
	}
	return margin < 0 ? 0 : margin;
}

Point Painter::get_stylebox_offset(const StyleBox &p_style) {
	return Point(get_stylebox_margin(p_style, MARGIN_LEFT), get_stylebox_margin(p_style, MARGIN_TOP));
}

// Summed in 64 bits: a theme's margins are small, but a script may give a
// box any margins and a painter any bitmap size.
Point Painter::get_stylebox_min_size(const StyleBox &p_style, bool p_include_center) {
	Sint64 x = Sint64(get_stylebox_margin(p_style, MARGIN_LEFT)) + get_stylebox_margin(p_style, MARGIN_RIGHT);
	Sint64 y = Sint64(get_stylebox_margin(p_style, MARGIN_TOP)) + get_stylebox_margin(p_style, MARGIN_BOTTOM);
	if (p_style.mode == StyleBox::MODE_BITMAP && p_include_center) {
		Point bitmap_size = get_bitmap_size(p_style.bitmap);
		const int *m = p_style.bitmap_margins;
		x += Sint64(bitmap_size.x) - m[MARGIN_LEFT] - m[MARGIN_RIGHT];
		y += Sint64(bitmap_size.y) - m[MARGIN_TOP] - m[MARGIN_BOTTOM];
	}
	return Point(saturate(x), saturate(y));
}

void Painter::draw_stylebox(const StyleBox &p_style, const Point &p_pos, const Point &p_size) {
	draw_stylebox(p_style, p_pos, p_size, Rect(p_pos, p_size));
}

// One channel of ring p_ring of p_margin: the border moved p_ring / p_margin
// of the way towards the centre. In 64 bits, as a margin may be large.
static Uint8 blend_channel(Uint8 p_border, Uint8 p_center, Sint64 p_ring, Sint64 p_margin) {
	return Uint8(p_border * (p_margin - p_ring) / p_margin + p_center * p_ring / p_margin);
}

static Color blend_ring(const Color &p_border, const Color &p_center, int p_ring, int p_margin) {
	return Color(blend_channel(p_border.r, p_center.r, p_ring, p_margin), blend_channel(p_border.g, p_center.g, p_ring, p_margin),
			blend_channel(p_border.b, p_center.b, p_ring, p_margin));
}

static void draw_flat_box(Painter *p_painter, const StyleBox::Flat &p_flat, bool p_draw_center, Rect p_rect, const Rect &p_clip) {
	for (int i = 0; i < p_flat.margin; i++) {
		// Once the box is used up on both axes no ring or centre can show.
		if (p_rect.size.x < 1 && p_rect.size.y < 1)
			return;
		Color upleft = p_flat.border_upleft;
		Color downright = p_flat.border_downright;
		if (p_flat.blend) {
			upleft = blend_ring(upleft, p_flat.center, i, p_flat.margin);
			downright = blend_ring(downright, p_flat.center, i, p_flat.margin);
		}
		const Point &pos = p_rect.pos;
		const Point &size = p_rect.size;
		// Bottom and right first, so the top and left lines own the two
		// corners they share with them.
		// In 64 bits: a box at the int's edge ends past it.
		p_painter->draw_fill_rect(Point(pos.x, saturate(Sint64(pos.y) + size.y - 1)), Point(size.x, 1), downright, p_clip);
		p_painter->draw_fill_rect(Point(saturate(Sint64(pos.x) + size.x - 1), pos.y), Point(1, size.y), downright, p_clip);
		p_painter->draw_fill_rect(pos, Point(size.x, 1), upleft, p_clip);
		p_painter->draw_fill_rect(pos, Point(1, size.y), upleft, p_clip);
		p_rect = Rect(pos + Point(1, 1), size - Point(2, 2));
	}
	if (p_draw_center)
		p_painter->draw_fill_rect(p_rect.pos, p_rect.size, p_flat.center, p_clip);
}

// The nine cells of a bitmap box: corners drawn once and never clipped,
// edges and centre tiled inside the clip.
static void draw_bitmap_box(Painter *p_painter, const StyleBox &p_style, const Rect &p_rect, const Rect &p_clip) {
	if (!p_painter->is_bitmap_valid(p_style.bitmap))
		return;
	const Color white(255, 255, 255);
	BitmapID bitmap = p_style.bitmap;
	int l = p_style.bitmap_margins[MARGIN_LEFT];
	int t = p_style.bitmap_margins[MARGIN_TOP];
	int r = p_style.bitmap_margins[MARGIN_RIGHT];
	int b = p_style.bitmap_margins[MARGIN_BOTTOM];
	Point bs = p_painter->get_bitmap_size(bitmap);
	int x = p_rect.pos.x;
	int y = p_rect.pos.y;
	int w = p_rect.size.x;
	int h = p_rect.size.y;

	struct Cell {
		Rect source;
		Rect dest; // a corner's size is its source's
	};
	const Cell corners[4] = {
		{ Rect(0, 0, l, t), Rect(x, y, l, t) },
		{ Rect(bs.x - r, 0, r, t), Rect(x + w - r, y, r, t) },
		{ Rect(0, bs.y - b, l, b), Rect(x, y + h - b, l, b) },
		{ Rect(bs.x - r, bs.y - b, r, b), Rect(x + w - r, y + h - b, r, b) },
	};
	for (const Cell &cell : corners) {
		if (!cell.source.has_no_area())
			p_painter->draw_bitmap(bitmap, cell.dest.pos, cell.source, white);
	}
	const Cell tiled[5] = {
		{ Rect(l, 0, bs.x - l - r, t), Rect(x + l, y, w - l - r, t) }, // top
		{ Rect(l, bs.y - b, bs.x - l - r, b), Rect(x + l, y + h - b, w - l - r, b) }, // bottom
		{ Rect(0, t, l, bs.y - t - b), Rect(x, y + t, l, h - t - b) }, // left
		{ Rect(bs.x - r, t, r, bs.y - t - b), Rect(x + w - r, y + t, r, h - t - b) }, // right
		{ Rect(l, t, bs.x - l - r, bs.y - t - b), Rect(x + l, y + t, w - l - r, h - t - b) }, // centre
	};
	for (const Cell &cell : tiled) {
		if (cell.source.has_no_area())
			continue;
		// Anchored where the cell starts, so a clipped edge keeps its pattern.
		p_painter->draw_tiled_bitmap_region(bitmap, cell.source, cell.dest.clip(p_clip), cell.dest.pos, white);
	}
}

void Painter::draw_stylebox(const StyleBox &p_style, const Point &p_pos, const Point &p_size, const Rect &p_clip) {
	switch (p_style.mode) {
		case StyleBox::MODE_FLAT:
			draw_flat_box(this, p_style.flat, p_style.draw_center, Rect(p_pos, p_size), p_clip);
			break;
		case StyleBox::MODE_FLAT_BITMAP:
		case StyleBox::MODE_BITMAP:
			draw_bitmap_box(this, p_style, Rect(p_pos, p_size), p_clip);
			break;
		default:
			// MODE_NONE draws nothing; a MODE_CUSTOM_METHOD box is drawn by
			// whoever owns its method.
			break;
	}
}

int get_char_advance(Painter *p_painter, FontID p_font, String::CharType p_char) {
	int width = p_painter ? p_painter->get_font_char_width(p_font, p_char) : 0;
	return width > 0 ? width : 0;
}

} // namespace GUI
