/*
 * Stands in for a display: a painter call is logged by name and arguments, and then changes plain
 * state or pixels held in memory. What is painted first goes through visible_area(), which turns
 * local positions into screen coordinates and clips them, so the pixel loops do no bounds checks
 * of their own. Bitmap ids are indexes into one list shared by loaded and created bitmaps, and
 * lookups go through get_bitmap(), which gives null for an id that is not in use. Tests read the
 * results back through the log and through pixel() and picture().
 */
#include "tests/gui/support/recording_painter.h"

#include "tests/support/test_text.h"

using GUI::BitmapID;
using GUI::Color;
using GUI::Point;
using GUI::Rect;
using GUI::to_text;

// This overload and the next must be declared before join(): argument-dependent lookup adds
// nothing for built-in types, so the template would not find them later.
static std::string to_text(bool p_value) {
	return p_value ? "true" : "false";
}

static std::string to_text(int p_value) {
	return std::to_string(p_value);
}

// The quotes make an empty text visible in the log, as "".
static std::string quoted(const String &p_text) {
	return "\"" + utf8_of(p_text) + "\"";
}

// The arguments joined by single blanks.
template <class... T>
static std::string join(const T &...p_args) {
	std::string text;
	// A braced list is evaluated left to right, so the parts keep the order of the arguments: a
	// Point(1, 2) and true give "(1,2) true".
	for (const std::string &part : { to_text(p_args)... })
		text += (text.empty() ? "" : " ") + part;
	return text;
}

RecordingPainter::RecordingPainter() {
	set_display_size(Point(640, 480));
}

RecordingPainter::~RecordingPainter() {
}

std::vector<std::string> RecordingPainter::texts() const {
	std::vector<std::string> result;
	for (const Call &call : calls)
		result.push_back(call.text());
	return result;
}

std::vector<std::string> RecordingPainter::calls_to(const std::string &p_name) const {
	std::vector<std::string> result;
	for (const Call &call : calls) {
		if (call.name == p_name)
			result.push_back(call.args);
	}
	return result;
}

// Gives whole records where calls_to() gives only the arguments, so a test can also check the
// local and clip rectangles in force at each call.
std::vector<RecordingPainter::Call> RecordingPainter::calls_named(const std::string &p_name) const {
	std::vector<Call> result;
	for (const Call &call : calls) {
		if (call.name == p_name)
			result.push_back(call);
	}
	return result;
}

// Also resets the local rectangle to the whole display and wipes the picture to the background
// colour. The clip settings stay as they are.
void RecordingPainter::set_display_size(const Point &p_size) {
	display_size = p_size;
	local = Rect(Point(), p_size);
	// A negative side counts as 0; cast to size_t as it is, it would become a huge number.
	screen.assign(size_t(p_size.x > 0 ? p_size.x : 0) * size_t(p_size.y > 0 ? p_size.y : 0), background);
}

// The colour is remembered as well as painted, because picture() tells drawn pixels from untouched
// ones by comparing with it.
void RecordingPainter::clear_picture(const Color &p_color) {
	background = p_color;
	screen.assign(screen.size(), p_color);
}

Color RecordingPainter::pixel(int p_x, int p_y) const {
	if (p_x < 0 || p_y < 0 || p_x >= display_size.x || p_y >= display_size.y)
		return Color();
	// Rows follow one another: on a display 640 wide, (5,2) is at 2 * 640 + 5 = 1285.
	return screen[size_t(p_y) * display_size.x + p_x];
}

// One string per row, '.' for the background colour and '#' for anything else. Something drawn in
// the background colour therefore does not show. Points off the display are compared as Color().
std::vector<std::string> RecordingPainter::picture(const Rect &p_area) const {
	std::vector<std::string> rows;
	for (int y = p_area.pos.y; y < p_area.pos.y + p_area.size.y; y++) {
		std::string row;
		for (int x = p_area.pos.x; x < p_area.pos.x + p_area.size.x; x++)
			row += pixel(x, y) == background ? '.' : '#';
		rows.push_back(row);
	}
	return rows;
}

void RecordingPainter::add_image(const std::string &p_file, const Point &p_size, const std::vector<Color> &p_pixels) {
	Bitmap image;
	image.valid = true;
	image.size = p_size;
	image.pixels = p_pixels;
	// Missing pixels are filled with Color() and surplus ones dropped, so the array always fits
	// the size that pixel_index() relies on.
	image.pixels.resize(size_t(p_size.x) * size_t(p_size.y));
	image.alphas.assign(image.pixels.size(), 255);
	// Adding a file name again replaces the image for later loads; bitmaps already loaded from it
	// keep their pixels.
	images[p_file] = image;
}

const RecordingPainter::Bitmap *RecordingPainter::get_bitmap(BitmapID p_bitmap) const {
	if (p_bitmap < 0 || size_t(p_bitmap) >= bitmaps.size() || !bitmaps[p_bitmap].valid)
		return nullptr;
	return &bitmaps[p_bitmap];
}

RecordingPainter::Bitmap *RecordingPainter::bitmap_of(BitmapID p_bitmap) {
	// Casting const away is sound here because this method is not const, so the bitmap is not
	// reached through a const painter.
	return const_cast<Bitmap *>(get_bitmap(p_bitmap));
}

// Where the pixel sits in the bitmap's arrays, or -1 when the bitmap has no
// such pixel or there is no such bitmap.
static long pixel_index(const RecordingPainter::Bitmap *p_bitmap, const Point &p_pos) {
	if (!p_bitmap || !Rect(Point(), p_bitmap->size).contains(Rect(p_pos, Point(1, 1))))
		return -1;
	// In a bitmap 4 wide, (1,2) is at 2 * 4 + 1 = 9.
	return long(p_pos.y) * p_bitmap->size.x + p_pos.x;
}

// Reads without logging, so a test can look at a bitmap and leave the call log as it was. -1 means
// there is no such pixel.
int RecordingPainter::get_bitmap_alpha(BitmapID p_bitmap, const Point &p_pos) const {
	const Bitmap *bitmap = get_bitmap(p_bitmap);
	long at = pixel_index(bitmap, p_pos);
	return at < 0 ? -1 : bitmap->alphas[at];
}

int RecordingPainter::live_bitmap_count() const {
	int count = 0;
	for (const Bitmap &bitmap : bitmaps)
		count += bitmap.valid ? 1 : 0;
	return count;
}

// Stores the rectangles as they are at this moment. Callers log before they change anything, so
// the entry for set_local_rect carries the old local rectangle, with the new one in its arguments.
void RecordingPainter::log(const std::string &p_name, const std::string &p_args) {
	Call call;
	call.name = p_name;
	call.args = p_args;
	call.local = local;
	call.clipping = clipping;
	call.clip = clip;
	calls.push_back(call);
}

Rect RecordingPainter::visible_area(const Point &p_pos, const Point &p_size) const {
	// With a local rectangle of (100,50,200,100), a position of (-10,20) and a size of (30,10)
	// give (90,70,30,10), cut to (100,70,20,10).
	Rect area = Rect(local.pos + p_pos, p_size).clip(local);
	// The clip rectangle is taken in screen coordinates: the local position is not added to it.
	if (clipping)
		area = area.clip(clip);
	// The local rectangle may reach past the display, and the pixel loops index the screen
	// directly, so this last cut is what keeps them inside it.
	return area.clip(Rect(Point(), display_size));
}

// The area must lie within the display, as visible_area() returns it.
void RecordingPainter::paint(const Rect &p_area, const Color &p_color) {
	for (int y = p_area.pos.y; y < p_area.pos.y + p_area.size.y; y++) {
		for (int x = p_area.pos.x; x < p_area.pos.x + p_area.size.x; x++)
			screen[size_t(y) * display_size.x + x] = p_color;
	}
}

// Copies the source region, each pixel multiplied by the modulate colour;
// pixels of alpha 0 are left out.
void RecordingPainter::paint_bitmap(BitmapID p_bitmap, const Point &p_pos, const Rect &p_source, const Color &p_modulate) {
	const Bitmap *bitmap = get_bitmap(p_bitmap);
	if (!bitmap)
		return;
	Rect source = p_source.clip(Rect(Point(), bitmap->size));
	// When clipping cuts the source at its left or top, the target moves by the same amount. A
	// source starting at x = -2 is cut to start at 0, and its pixels land 2 further right.
	Rect area = visible_area(p_pos + (source.pos - p_source.pos), source.size);
	for (int y = area.pos.y; y < area.pos.y + area.size.y; y++) {
		for (int x = area.pos.x; x < area.pos.x + area.size.x; x++) {
			// Maps the screen pixel back to the source. With local x 100, position 10 and source x
			// 4, screen x 113 reads column 113 - 110 + 4 = 7.
			int sx = x - (local.pos.x + p_pos.x) + p_source.pos.x;
			int sy = y - (local.pos.y + p_pos.y) + p_source.pos.y;
			size_t at = size_t(sy) * bitmap->size.x + sx;
			// Alpha works as a switch here: 0 skips the pixel, and any other value copies it
			// without blending.
			if (bitmap->alphas[at] == 0)
				continue;
			const Color &c = bitmap->pixels[at];
			// A modulate channel of 255 leaves the colour unchanged; 128 turns 200 into 200 * 128
			// / 255 = 100.
			screen[size_t(y) * display_size.x + x] = Color(Uint8(c.r * p_modulate.r / 255), Uint8(c.g * p_modulate.g / 255), Uint8(c.b * p_modulate.b / 255));
		}
	}
}

void RecordingPainter::set_local_rect(const Rect &p_rect) {
	log("set_local_rect", join(p_rect));
	local = p_rect;
}

Rect RecordingPainter::get_local_rect() {
	log("get_local_rect", "");
	return local;
}

void RecordingPainter::set_clip_rect(bool p_enabled, const Rect &p_rect) {
	log("set_clip_rect", join(p_enabled, p_rect));
	clipping = p_enabled;
	// The rectangle is stored even when clipping is switched off, and get_clip_rect() gives it
	// back either way.
	clip = p_rect;
}

bool RecordingPainter::has_clip_rect() {
	log("has_clip_rect", "");
	return clipping;
}

Rect RecordingPainter::get_clip_rect() {
	log("get_clip_rect", "");
	return clip;
}

void RecordingPainter::draw_rect(const Point &p_from, const Point &p_size, const Color &p_color) {
	log("draw_rect", join(p_from, p_size, p_color));
	// Without this, a height of 0 would put the lower edge one row above p_from.
	if (p_size.x < 1 || p_size.y < 1)
		return;
	// Each edge is clipped on its own, so a frame that is partly hidden loses its hidden edges and
	// gets no new ones at the border of the clip. Corners are painted twice in the same colour.
	paint(visible_area(p_from, Point(p_size.x, 1)), p_color);
	paint(visible_area(Point(p_from.x, p_from.y + p_size.y - 1), Point(p_size.x, 1)), p_color);
	paint(visible_area(p_from, Point(1, p_size.y)), p_color);
	paint(visible_area(Point(p_from.x + p_size.x - 1, p_from.y), Point(1, p_size.y)), p_color);
}

void RecordingPainter::draw_fill_rect(const Point &p_from, const Point &p_size, const Color &p_color) {
	log("draw_fill_rect", join(p_from, p_size, p_color));
	paint(visible_area(p_from, p_size), p_color);
}

BitmapID RecordingPainter::load_bitmap(const String &p_file) {
	log("load_bitmap", quoted(p_file));
	auto found = images.find(utf8_of(p_file));
	if (found == images.end())
		return GUI::INVALID_BITMAP_ID;
	// Each load adds its own copy under a new id, so set_bitmap_pixel() on one leaves the image
	// and other loads of it unchanged.
	bitmaps.push_back(found->second);
	return BitmapID(bitmaps.size() - 1);
}

BitmapID RecordingPainter::create_bitmap(const Point &p_size, GUI::BitmapMode p_mode, bool p_alpha) {
	log("create_bitmap", join(p_size, int(p_mode), p_alpha));
	if (p_size.x < 1 || p_size.y < 1)
		return GUI::INVALID_BITMAP_ID;
	Bitmap bitmap;
	bitmap.valid = true;
	bitmap.size = p_size;
	bitmap.mode = p_mode;
	bitmap.alpha = p_alpha;
	// A new bitmap starts out opaque, with alpha 255 everywhere, whatever p_alpha says; the flag
	// is only recorded.
	bitmap.pixels.assign(size_t(p_size.x) * size_t(p_size.y), Color());
	bitmap.alphas.assign(bitmap.pixels.size(), 255);
	bitmaps.push_back(bitmap);
	return BitmapID(bitmaps.size() - 1);
}

Color RecordingPainter::get_bitmap_pixel(BitmapID p_bitmap, const Point &p_pos) {
	log("get_bitmap_pixel", join(int(p_bitmap), p_pos));
	const Bitmap *bitmap = get_bitmap(p_bitmap);
	long at = pixel_index(bitmap, p_pos);
	return at < 0 ? Color() : bitmap->pixels[at];
}

void RecordingPainter::set_bitmap_pixel(BitmapID p_bitmap, const Point &p_pos, const Color &p_color, int p_alpha) {
	log("set_bitmap_pixel", join(int(p_bitmap), p_pos, p_color, p_alpha));
	Bitmap *bitmap = bitmap_of(p_bitmap);
	long at = pixel_index(bitmap, p_pos);
	// A call that misses the bitmap is still in the log, but changes nothing.
	if (at < 0)
		return;
	bitmap->pixels[at] = p_color;
	bitmap->alphas[at] = p_alpha;
}

bool RecordingPainter::is_bitmap_valid(BitmapID p_bitmap) {
	log("is_bitmap_valid", join(int(p_bitmap)));
	return get_bitmap(p_bitmap) != nullptr;
}

// The forms that take a direction are only logged, as are draw_line() and draw_tiled_bitmap().
// Tests find them among the calls, not in picture().
void RecordingPainter::draw_bitmap(BitmapID p_bitmap, const Point &p_pos, const Rect &p_source, GUI::Direction p_dir, const Color &p_modulate) {
	log("draw_bitmap", join(int(p_bitmap), p_pos, p_source, p_dir, p_modulate));
}

void RecordingPainter::draw_bitmap(BitmapID p_bitmap, const Point &p_pos, GUI::Direction p_dir, const Color &p_modulate) {
	log("draw_bitmap", join(int(p_bitmap), p_pos, p_dir, p_modulate));
}

void RecordingPainter::draw_bitmap(BitmapID p_bitmap, const Point &p_pos, const Rect &p_source, const Color &p_modulate) {
	log("draw_bitmap", join(int(p_bitmap), p_pos, p_source, p_modulate));
	paint_bitmap(p_bitmap, p_pos, p_source, p_modulate);
}

void RecordingPainter::draw_bitmap(BitmapID p_bitmap, const Point &p_pos, const Color &p_modulate) {
	log("draw_bitmap", join(int(p_bitmap), p_pos, p_modulate));
	const Bitmap *bitmap = get_bitmap(p_bitmap);
	// Draws the whole bitmap. The log entry has no source rectangle, which tells this form from
	// the one above.
	if (bitmap)
		paint_bitmap(p_bitmap, p_pos, Rect(Point(), bitmap->size), p_modulate);
}

void RecordingPainter::draw_line(const Point &p_from, const Point &p_to, const Color &p_color, int p_width, int p_alpha) {
	log("draw_line", join(p_from, p_to, p_color, p_width, p_alpha));
}

void RecordingPainter::draw_tiled_bitmap(BitmapID p_bitmap, const Rect &p_dest, const Point &p_origin, const Color &p_modulate) {
	log("draw_tiled_bitmap", join(int(p_bitmap), p_dest, p_origin, p_modulate));
}

Point RecordingPainter::get_bitmap_size(BitmapID p_bitmap) {
	log("get_bitmap_size", join(int(p_bitmap)));
	const Bitmap *bitmap = get_bitmap(p_bitmap);
	return bitmap ? bitmap->size : Point();
}

// The slot is reset, not erased: erasing it would shift every later bitmap to another id.
void RecordingPainter::remove_bitmap(BitmapID p_bitmap) {
	log("remove_bitmap", join(int(p_bitmap)));
	Bitmap *bitmap = bitmap_of(p_bitmap);
	if (bitmap)
		*bitmap = Bitmap();
}

void RecordingPainter::update_screen() {
	log("update_screen", "");
}

// GuiTest::dirty_rects() reads these entries, so their text, "(x,y,w,h)", is what tests compare
// with.
void RecordingPainter::update_screen_rect(const Rect &p_rect) {
	log("update_screen_rect", join(p_rect));
}

Point RecordingPainter::get_display_size() {
	log("get_display_size", "");
	return display_size;
}

void RecordingPainter::set_cursor_pos(const Point &p_pos, bool p_flag) {
	log("set_cursor_pos", join(p_pos, p_flag));
}

int RecordingPainter::get_fullscreen_mode_count() {
	log("get_fullscreen_mode_count", "");
	return int(fullscreen_modes.size());
}

Point RecordingPainter::get_fullscreen_mode(int p_mode) {
	log("get_fullscreen_mode", join(p_mode));
	// A mode outside the list gives Point(), where indexing would read past its end.
	if (p_mode < 0 || size_t(p_mode) >= fullscreen_modes.size())
		return Point();
	return fullscreen_modes[p_mode];
}

void RecordingPainter::set_fullscreen(bool p_fullscreen, int p_mode) {
	log("set_fullscreen", join(p_fullscreen, p_mode));
	// The mode is only logged; is_fullscreen() reports just the flag.
	fullscreen = p_fullscreen;
}

bool RecordingPainter::is_fullscreen() {
	log("is_fullscreen", "");
	return fullscreen;
}

void RecordingPainter::set_key_repeat(int p_first, int p_second) {
	log("set_key_repeat", join(p_first, p_second));
	// The first value is the delay and the second the rate, which is the order to keep in mind
	// when reading the log.
	key_repeat_delay = p_first;
	key_repeat_rate = p_second;
}

int RecordingPainter::get_key_repeat_rate() {
	log("get_key_repeat_rate", "");
	return key_repeat_rate;
}

int RecordingPainter::get_key_repeat_delay() {
	log("get_key_repeat_delay", "");
	return key_repeat_delay;
}

void RecordingPainter::set_window_icon(BitmapID p_bitmap) {
	log("set_window_icon", join(int(p_bitmap)));
	window_icon = p_bitmap;
}

void RecordingPainter::set_cursor_visible(bool p_visible) {
	log("set_cursor_visible", join(p_visible));
	cursor_visible = p_visible;
}

void RecordingPainter::set_default_cursor_bitmap(BitmapID p_bitmap, const Point &p_hotspot) {
	log("set_default_cursor_bitmap", join(int(p_bitmap), p_hotspot));
	// The hotspot goes into the log only, whereas set_cursor_bitmap() also stores it.
	default_cursor_bitmap = p_bitmap;
}

void RecordingPainter::set_cursor_bitmap(BitmapID p_bitmap, const Point &p_hotspot) {
	log("set_cursor_bitmap", join(int(p_bitmap), p_hotspot));
	cursor_bitmap = p_bitmap;
	cursor_hotspot = p_hotspot;
}

void RecordingPainter::set_display_title(const String &p_first, const String &p_second) {
	// Quoted one by one, so the log shows where the first title ends even when it contains blanks.
	log("set_display_title", quoted(p_first) + " " + quoted(p_second));
}
