/*
 * Measures, draws and handles the press of one title-row button, whose mode picks a row of a fixed
 * table holding a skin bitmap and a fallback letter. Measuring and drawing find the bitmap through
 * the same helper, so the room reserved matches the picture drawn. Both also count the
 * displacement, the distance the content shifts while the button is held down.
 */
#include "gui/widgets/window_button.h"

#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"

namespace GUI {

static const Color white(255, 255, 255);

// The skin bitmap of each mode, and what stands in for it.
struct WindowButtonLook {
	int bitmap;
	const char *letter;
};

// Indexed directly by mode, so the rows must stay in the order of the Mode values 0, 1 and 2.
static const WindowButtonLook looks[] = {
	{ BITMAP_WINDOWBUTTON_CLOSE, "X" }, // MODE_CLOSE
	{ BITMAP_WINDOWBUTTON_MAXIMIZE, "^" }, // MODE_FULL
	{ BITMAP_WINDOWBUTTON_MINIMIZE, "_" }, // MODE_MIN
};

// The constructor takes any int, so a mode outside the table gives null here; such a button draws
// its box with neither bitmap nor letter.
static const WindowButtonLook *look_of(int p_mode) {
	return p_mode >= WindowButton::MODE_CLOSE && p_mode <= WindowButton::MODE_MIN ? &looks[p_mode] : nullptr;
}

BitmapID WindowButton::mode_bitmap() {
	const WindowButtonLook *look = look_of(mode);
	// Only ids above 0 count as bitmaps.
	BitmapID id = look ? bitmap(look->bitmap) : INVALID_BITMAP_ID;
	return id > 0 ? id : INVALID_BITMAP_ID;
}

Point WindowButton::get_minimum_size_internal() {
	Painter *painter = get_window() ? get_painter() : nullptr;
	if (!painter)
		return Point();
	Point size = painter->get_stylebox_min_size(stylebox(SB_WINDOWBUTTON_NORMAL));
	BitmapID id = mode_bitmap();
	if (id != INVALID_BITMAP_ID) {
		size += painter->get_bitmap_size(id);
	} else {
		// Measured by the widest letter whatever the mode, so the three
		// buttons match.
		FontID letter_font = font(FONT_WINDOWBUTTON);
		size += Point(painter->get_font_char_width(letter_font, 'X'), painter->get_font_height(letter_font));
	}
	int displacement = constant(C_WINDOWBUTTON_DISPLACEMENT);
	return size + Point(displacement, displacement);
}

void WindowButton::draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed) {
	Painter *painter = get_painter();
	if (!painter)
		return;
	int draw_mode = get_draw_mode();
	if (draw_mode == DRAW_PRESSED) {
		painter->draw_stylebox(stylebox(SB_WINDOWBUTTON_PRESSED), Point(), p_size);
	} else if (draw_mode == DRAW_HOVER && stylebox(SB_WINDOWBUTTON_HOVER).mode != StyleBox::MODE_NONE) {
		painter->draw_stylebox(stylebox(SB_WINDOWBUTTON_HOVER), Point(), p_size);
	} else {
		painter->draw_stylebox(stylebox(SB_WINDOWBUTTON_NORMAL), Point(), p_size);
	}

	// The content area comes from the normal box whichever was drawn.
	const StyleBox &normal = stylebox(SB_WINDOWBUTTON_NORMAL);
	int displacement = constant(C_WINDOWBUTTON_DISPLACEMENT);
	Point origin = painter->get_stylebox_offset(normal);
	// The displacement is held back so that shifted content still fits: with a width of 30, a box
	// minimum of 6 and a displacement of 2, area.x is 22 and a bitmap 16 wide starts 3 right of
	// the origin, or 5 when pressed.
	Point area = p_size - painter->get_stylebox_min_size(normal) - Point(displacement, displacement);
	if (draw_mode == DRAW_PRESSED)
		origin += Point(displacement, displacement);

	BitmapID id = mode_bitmap();
	const WindowButtonLook *look = look_of(mode);
	if (id != INVALID_BITMAP_ID) {
		Point bitmap_size = painter->get_bitmap_size(id);
		painter->draw_bitmap(id, origin + Point((area.x - bitmap_size.x) / 2, (area.y - bitmap_size.y) / 2), white);
	} else if (look) {
		FontID letter_font = font(FONT_WINDOWBUTTON);
		// Text is placed by its baseline, hence the ascent; the letter starts at the content's top
		// left corner and is not centred as a bitmap is.
		painter->draw_text(letter_font, origin + Point(0, painter->get_font_ascent(letter_font)), look->letter, color(COLOR_WINDOWBUTTON_FONT), -1);
	}

	if (has_focus())
		painter->draw_stylebox(stylebox(SB_WINDOWBUTTON_FOCUS), Point(), p_size);
}

void WindowButton::pressed() {
	if (mode == MODE_CLOSE && get_window())
		get_window()->hide();
}

WindowButton::WindowButton(int p_mode) :
		mode(p_mode) {
	set_focus_mode(FOCUS_NONE);
}

WindowButton::~WindowButton() {
}

} // namespace GUI
