/*
 * Draws for the toolkit by funnelling rectangles and bitmaps through one clipping step and handing
 * what is left to the engine's renderer as four corners with colours. Outlines come down to solid
 * fills, and tiled or whole-bitmap draws come down to the bitmap overload that takes a source
 * rectangle, so the cutting rules live in one place. Pictures come in from a file, an image or an
 * existing texture and end in the same slot search, which hands out the ids that drawing takes
 * later. The local, clip and screen rectangles are shared state read at the moment of each draw,
 * so they must be set before the draw they are meant for. The renderer must exist before
 * construction, because the font atlas and the arrow are uploaded there.
 */
#include "gui_bindings/painter_renderer.h"

#include <cstring>

#include "fileio/image_loader.h"
#include "gui_bindings/font_atlas.h"
#include "render/renderer.h"

// The smallest power of two not below p_value (1 for anything below 2).
// Values past 2^30 are returned as they are: no texture is that large.
static int next_power_of_two(int p_value) {
	// Without this limit the loop below would shift 1 << 30 once more and overflow a signed int.
	// Below it, 20 gives 32, and 32 stays 32.
	if (p_value > (1 << 30))
		return p_value;
	int power = 1;
	while (power < p_value)
		power <<= 1;
	return power;
}

// Saturates instead of wrapping, so a coordinate too far out stays far out on the same side. The
// lower bound is written as a subtraction because 2147483648 alone does not fit an int.
static int clamp_to_int(Sint64 p_value) {
	return p_value > 2147483647 ? 2147483647 : p_value < -2147483647 - 1 ? -2147483647 - 1 : int(p_value);
}

// The engine colour of a GUI colour, opaque.
static Color engine_color(const GUI::Color &p_color) {
	return Color(p_color.r, p_color.g, p_color.b, 255);
}

// p_image in the top-left corner of a transparent black image of
// power-of-two sizes and the same format, or p_image itself when its sizes
// are powers of two already. The picture is copied, never scaled: the
// painter's texture coordinates address the bitmap's own pixels. An empty
// image when the bytes cannot be had.
static Image pad_to_power_of_two(const Image &p_image) {
	const int width = p_image.get_width();
	const int height = p_image.get_height();
	const int padded_width = next_power_of_two(width);
	const int padded_height = next_power_of_two(height);
	if (padded_width == width && padded_height == height)
		return p_image;

	const Image::Format format = p_image.get_format();
	// Sizes are kept in 64 bits from here on, so the products cannot wrap before they are tested
	// against the int range that resize takes.
	const Uint64 pixel_size = Image::get_format_pixel_size(format);
	const Uint64 palette_size = Image::get_format_palette_size(format);
	const Uint64 row_bytes = Uint64(width) * pixel_size;
	const Uint64 padded_row_bytes = Uint64(padded_width) * pixel_size;
	// The palette, if the format has one, follows the last pixel row in the same buffer, so its
	// bytes are added once and not per row.
	const Uint64 padded_bytes = padded_row_bytes * Uint64(padded_height) + palette_size;
	DVector<Uint8> to;
	if (padded_bytes > 0x7FFFFFFF || to.resize(int(padded_bytes)) != OK)
		return Image();
	DVector<Uint8> from = p_image.get_data();
	// The image's vector may be shorter than its sizes claim: only the
	// rows (and the palette) it really holds are copied.
	const Uint64 held = Uint64(from.size());
	// The raw pointers are used only between these locks and the matching unlocks, and both
	// vectors are unlocked before the new image is built from the copy.
	from.lock();
	to.write_lock();
	const Uint8 *src = from.data();
	Uint8 *dst = to.data();
	if (dst) {
		memset(dst, 0, size_t(padded_bytes));
		// Rows are copied one by one because the two strides differ: an image 100 pixels wide at 4
		// bytes a pixel has rows of 400 bytes, while the padded one has rows of 512. The loop
		// stops at the first row the source does not hold completely, and the rows after it stay
		// zero.
		for (Uint64 y = 0; src && y < Uint64(height) && (y + 1) * row_bytes <= held; y++)
			memcpy(dst + y * padded_row_bytes, src + y * row_bytes, size_t(row_bytes));
		const Uint64 pixel_bytes = row_bytes * Uint64(height);
		// The palette moves from behind the original rows to behind the padded ones. A source too
		// short to hold all of it leaves the new palette zeroed.
		if (src && palette_size && pixel_bytes + palette_size <= held)
			memcpy(dst + padded_row_bytes * Uint64(padded_height), src + pixel_bytes, size_t(palette_size));
	}
	to.unlock();
	from.unlock();
	if (!dst)
		return Image();
	return Image(padded_width, padded_height, format, to);
}

// For callers to whom an unused id is an ordinary case: draw_cursor tests the set cursor with it
// on each call, and get_bitmap_size answers (0, 0) from it. Operations that treat a bad id as an
// error use is_bitmap_valid instead.
PainterRenderer::BitmapSlot *PainterRenderer::slot_of(GUI::BitmapID p_bitmap) {
	if (p_bitmap < 0 || p_bitmap >= MAX_BITMAPS || bitmaps[p_bitmap].texture.is_null())
		return nullptr;
	return &bitmaps[p_bitmap];
}

// Writes to a given index and does not search for a free one. With a search, a failed font atlas
// would let the arrow land in slot 0, and the constants naming the two slots would be wrong.
void PainterRenderer::fill_slot(GUI::BitmapID p_bitmap, const IRef<Texture> &p_texture, int p_width, int p_height) {
	BitmapSlot &slot = bitmaps[p_bitmap];
	slot.texture = p_texture;
	slot.width = p_width;
	slot.height = p_height;
	slot.file = String();
}

PainterRenderer::Bounds PainterRenderer::get_visible_bounds() const {
	// In 64 bits: a script may place rectangles anywhere, and no sum may wrap.
	Bounds visible = { local_rect.pos.x, local_rect.pos.y, Sint64(local_rect.pos.x) + local_rect.size.x, Sint64(local_rect.pos.y) + local_rect.size.y };
	// Intersects the running bounds with one more rectangle: the larger start and the smaller end
	// win. When the two do not overlap, the end falls below the start, which clip and the tile
	// loops take as nothing to draw.
	auto cut = [&](const GUI::Rect &p_by) {
		visible.x0 = visible.x0 > p_by.pos.x ? visible.x0 : Sint64(p_by.pos.x);
		visible.y0 = visible.y0 > p_by.pos.y ? visible.y0 : Sint64(p_by.pos.y);
		Sint64 end_x = Sint64(p_by.pos.x) + p_by.size.x;
		Sint64 end_y = Sint64(p_by.pos.y) + p_by.size.y;
		visible.x1 = visible.x1 < end_x ? visible.x1 : end_x;
		visible.y1 = visible.y1 < end_y ? visible.y1 : end_y;
	};
	if (clip_enabled)
		cut(clip_rect);
	cut(GUI::Rect(GUI::Point(), screen_size));
	return visible;
}

// Moves the rectangle from local to screen coordinates, then cuts it. With a local rectangle at
// (100, 50) of size 200 by 100 and no other cut in reach, position (-10, -10) and size 50 by 50
// span x 90 to 140 and y 40 to 90, and come out as (100, 50) with size 40 by 40. A zero or
// negative size gives false, and r_rect is then left untouched.
bool PainterRenderer::clip(const GUI::Point &p_pos, const GUI::Point &p_size, GUI::Rect &r_rect) const {
	const Bounds visible = get_visible_bounds();
	Sint64 x0 = Sint64(local_rect.pos.x) + p_pos.x;
	Sint64 y0 = Sint64(local_rect.pos.y) + p_pos.y;
	Sint64 x1 = x0 + p_size.x;
	Sint64 y1 = y0 + p_size.y;
	x0 = x0 > visible.x0 ? x0 : visible.x0;
	y0 = y0 > visible.y0 ? y0 : visible.y0;
	x1 = x1 < visible.x1 ? x1 : visible.x1;
	y1 = y1 < visible.y1 ? y1 : visible.y1;
	if (x1 - x0 < 1 || y1 - y0 < 1)
		return false;
	// Inside the screen now, so every value fits an int.
	r_rect = GUI::Rect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
	return true;
}

void PainterRenderer::set_local_rect(const GUI::Rect &p_rect) {
	local_rect = p_rect;
}

GUI::Rect PainterRenderer::get_local_rect() {
	return local_rect;
}

void PainterRenderer::set_clip_rect(bool p_enabled, const GUI::Rect &p_rect) {
	clip_enabled = p_enabled;
	clip_rect = p_rect;
}

bool PainterRenderer::has_clip_rect() {
	return clip_enabled;
}

GUI::Rect PainterRenderer::get_clip_rect() {
	return clip_rect;
}

// The edges lie inside the rectangle: x = 10 with a width of 5 puts the right edge at 14. The
// corners are filled twice, which does not show because fills are opaque.
void PainterRenderer::draw_rect(const GUI::Point &p_from, const GUI::Point &p_size, const GUI::Color &p_color) {
	if (p_size.x < 1 || p_size.y < 1)
		return;
	const int x = p_from.x, y = p_from.y, w = p_size.x, h = p_size.y;
	// The far edges of a rectangle reaching past the int range lie off every
	// screen: they are moved to its end instead of wrapping.
	const int right = clamp_to_int(Sint64(x) + w - 1);
	const int bottom = clamp_to_int(Sint64(y) + h - 1);
	draw_fill_rect(GUI::Point(x, y), GUI::Point(w, 1), p_color);
	draw_fill_rect(GUI::Point(x, bottom), GUI::Point(w, 1), p_color);
	draw_fill_rect(GUI::Point(x, y), GUI::Point(1, h), p_color);
	draw_fill_rect(GUI::Point(right, y), GUI::Point(1, h), p_color);
}

// Takes local coordinates, as the other drawing methods do. The clipped rectangle is already in
// screen pixels, so the vertices need no further offset.
void PainterRenderer::draw_fill_rect(const GUI::Point &p_from, const GUI::Point &p_size, const GUI::Color &p_color) {
	GUI::Rect r;
	if (!clip(p_from, p_size, r))
		return;
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);
	const float x = float(r.pos.x), y = float(r.pos.y), w = float(r.size.x), h = float(r.size.y);
	const Vector3 vertices[4] = { Vector3(x, y, 0), Vector3(x, y + h, 0), Vector3(x + w, y + h, 0), Vector3(x + w, y, 0) };
	const Color color = engine_color(p_color);
	const Color colors[4] = { color, color, color, color };
	renderer->render_primitive(4, vertices, nullptr, nullptr, colors, nullptr);
}

GUI::BitmapID PainterRenderer::load_bitmap(const String &p_file) {
	if (!p_file.empty()) {
		// Reuses the texture of a slot already loaded from the same name, so the file is not read
		// again while such a slot exists. Both ids then share one texture: a pixel set through one
		// shows through the other, and removing one leaves the other usable. The empty name is
		// kept out because bitmaps that came from no file carry it too.
		for (int i = 0; i < MAX_BITMAPS; i++) {
			const BitmapSlot &loaded = bitmaps[i];
			if (loaded.texture.is_null() || loaded.file != p_file)
				continue;
			return create_bitmap_from_texture(loaded.texture, loaded.width, loaded.height, loaded.file);
		}
	}

	Image image;
	Error err = ImageLoader::load_image(p_file, &image);
	if (err != OK) {
		// The report names the file; the check below it does the leaving.
		String text = String("can't load: ") + p_file;
		REPORT(text.utf8().get_data());
	}
	FAIL_IF_V(err != OK, GUI::INVALID_BITMAP_ID);

	if (image.get_format() == Image::FORMAT_GRAYSCALE) {
		// A grey picture is a mask: white, its grey the alpha.
		const int width = image.get_width(), height = image.get_height();
		// A grey of 64 becomes white with alpha 64, so the modulating colour of a later draw sets
		// the tint. The image is no longer FORMAT_GRAYSCALE after this, so
		// create_bitmap_from_image does not apply its intensity flag to it.
		Image mask(width, height, Image::FORMAT_GRAYSCALE_ALPHA);
		for (int y = 0; y < height; y++) {
			for (int x = 0; x < width; x++)
				mask.put_pixel(x, y, Color(255, 255, 255, image.get_pixel(x, y).r));
		}
		image = mask;
	}
	return create_bitmap_from_image(image, p_file);
}

GUI::BitmapID PainterRenderer::create_bitmap(const GUI::Point &p_size, GUI::BitmapMode p_mode, bool p_alpha) {
	FAIL_IF_V(p_size.x < 1 || p_size.y < 1, GUI::INVALID_BITMAP_ID);
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF_V(!renderer, GUI::INVALID_BITMAP_ID);
	IRef<Texture> made = renderer->create_texture();
	Texture *texture = made.is_null() ? nullptr : made.ptr();
	FAIL_IF_V(!texture, GUI::INVALID_BITMAP_ID);
	// The texture gets the rounded sizes, while the slot below records the requested ones: 20 by
	// 30 is stored in 32 by 32 and still reports 20 by 30.
	Error err = texture->create(next_power_of_two(p_size.x), next_power_of_two(p_size.y), p_alpha ? Image::FORMAT_RGBA : Image::FORMAT_RGB, Texture::FLAGS_DEFAULT);
	FAIL_IF_V(err, GUI::INVALID_BITMAP_ID);
	return create_bitmap_from_texture(made, p_size.x, p_size.y, String());
}

GUI::Color PainterRenderer::get_bitmap_pixel(GUI::BitmapID p_bitmap, const GUI::Point &p_pos) {
	return GUI::Color(0, 0, 0);
}

void PainterRenderer::set_bitmap_pixel(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, const GUI::Color &p_color, int p_alpha) {
	FAIL_IF(!is_bitmap_valid(p_bitmap));
	BitmapSlot &slot = bitmaps[p_bitmap];
	// The texture may be larger than the bitmap, but what lies outside the
	// bitmap is not the caller's to write.
	FAIL_IF(p_pos.x < 0 || p_pos.y < 0 || p_pos.x >= slot.width || p_pos.y >= slot.height);
	// The one-pixel image takes the texture's own format, so the pasted area matches what is
	// stored. Each call is a separate texture update, which makes filling a large bitmap this way
	// costly. The alpha keeps only its low 8 bits.
	Image pixel(1, 1, slot.texture->get_format());
	pixel.put_pixel(0, 0, Color(p_color.r, p_color.g, p_color.b, Uint8(p_alpha)));
	slot.texture->paste_area(p_pos.x, p_pos.y, pixel);
}

bool PainterRenderer::is_bitmap_valid(GUI::BitmapID p_bitmap) {
	if (p_bitmap == GUI::INVALID_BITMAP_ID)
		return false;
	FAIL_INDEX_V(p_bitmap, MAX_BITMAPS, false);
	return !bitmaps[p_bitmap].texture.is_null();
}

void PainterRenderer::draw_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, const GUI::Rect &p_source, GUI::Direction p_dir, const GUI::Color &p_modulate) {
	FAIL_ALWAYS();
}

void PainterRenderer::draw_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, GUI::Direction p_dir, const GUI::Color &p_modulate) {
	FAIL_ALWAYS();
}

// The overload that the other working bitmap draws end in. p_source is in the bitmap's pixels and
// its size is also the size on screen, so pictures are never stretched.
void PainterRenderer::draw_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, const GUI::Rect &p_source, const GUI::Color &p_modulate) {
	FAIL_IF(!is_bitmap_valid(p_bitmap));
	GUI::Rect r;
	if (!clip(p_pos, p_source.size, r))
		return;
	const BitmapSlot &slot = bitmaps[p_bitmap];
	const int texture_width = slot.texture->get_width();
	const int texture_height = slot.texture->get_height();
	if (texture_width < 1 || texture_height < 1)
		return; // a texture without storage shows nothing
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);

	// The source moves with whatever clipping cut off the destination.
	const Sint64 sx = Sint64(p_source.pos.x) + (r.pos.x - (Sint64(local_rect.pos.x) + p_pos.x));
	const Sint64 sy = Sint64(p_source.pos.y) + (r.pos.y - (Sint64(local_rect.pos.y) + p_pos.y));
	// Divided by the texture's size, not the slot's: the right edge of a 20-pixel bitmap in a
	// 32-pixel texture is 20 / 32 = 0.625. Dividing by the bitmap's size would stretch the padding
	// into view.
	const float left = float(sx) / texture_width;
	const float top = float(sy) / texture_height;
	const float right = float(sx + r.size.x) / texture_width;
	const float bottom = float(sy + r.size.y) / texture_height;

	const float x = float(r.pos.x), y = float(r.pos.y), w = float(r.size.x), h = float(r.size.y);
	const Vector3 vertices[4] = { Vector3(x, y, 0), Vector3(x + w, y, 0), Vector3(x + w, y + h, 0), Vector3(x, y + h, 0) };
	// Listed in the same corner order as the vertices: top left, top right, bottom right, bottom
	// left. This order runs the other way round from draw_fill_rect, so the two arrays must be
	// changed together.
	const float uvs[8] = { left, top, right, top, right, bottom, left, bottom };
	const Color color = engine_color(p_modulate);
	const Color colors[4] = { color, color, color, color };
	// Must come before the primitive, which takes its texture from this call.
	renderer->render_primitive_change_texture(slot.texture);
	renderer->render_primitive(4, vertices, nullptr, nullptr, colors, uvs);
}

void PainterRenderer::draw_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_pos, const GUI::Color &p_modulate) {
	// An invalid id gives a size of (0, 0) here without a report; the overload called next checks
	// the id again and makes the report.
	draw_bitmap(p_bitmap, p_pos, GUI::Rect(GUI::Point(), get_bitmap_size(p_bitmap)), p_modulate);
}

void PainterRenderer::draw_line(const GUI::Point &p_from, const GUI::Point &p_to, const GUI::Color &p_color, int p_width, int p_alpha) {
}

// Works in local coordinates: finds the first tile of the grid, jumps over those before the
// visible area, then draws the rest one by one through draw_bitmap. The step is the bitmap's own
// size, not the texture's, so padding never appears between tiles.
void PainterRenderer::draw_tiled_bitmap(GUI::BitmapID p_bitmap, const GUI::Rect &p_dest, const GUI::Point &p_origin, const GUI::Color &p_modulate) {
	FAIL_IF(!is_bitmap_valid(p_bitmap));
	if (p_dest.size.x < 1 || p_dest.size.y < 1)
		return;
	// Held in 64 bits so that the grid sums below cannot wrap. A size below 1 would divide by zero
	// in the grid calculation and keep the loops from advancing.
	const Sint64 bw = bitmaps[p_bitmap].width;
	const Sint64 bh = bitmaps[p_bitmap].height;
	if (bw < 1 || bh < 1)
		return;

	// The grid is anchored at the origin: the first tile is the one that
	// covers the rectangle's corner.
	auto first = [](Sint64 p_from, Sint64 p_origin, Sint64 p_step) {
		if (p_origin < p_from)
			return p_from - (p_from - p_origin) % p_step;
		if (p_origin > p_from)
			return p_from + (p_origin - p_from) % p_step - p_step;
		return p_from;
	};
	const Sint64 left = p_dest.pos.x, top = p_dest.pos.y;
	const Sint64 right = left + p_dest.size.x, bottom = top + p_dest.size.y;
	Sint64 x0 = first(left, p_origin.x, bw);
	Sint64 y0 = first(top, p_origin.y, bh);

	// Tiles that could only be clipped away are skipped whole, so the work
	// is bounded by what shows, however large the rectangle.
	Bounds visible = get_visible_bounds();
	// The bounds come in screen pixels and the grid is local, so the offset is taken off before
	// they are compared.
	visible.x0 -= local_rect.pos.x;
	visible.x1 -= local_rect.pos.x;
	visible.y0 -= local_rect.pos.y;
	visible.y1 -= local_rect.pos.y;
	// Jumps by whole tiles only, so the pattern keeps its phase. With x0 = 0, bw = 16 and the
	// visible area starting at 100, the jump is 100 / 16 * 16 = 96, and the tile from 96 to 112 is
	// the first one drawn.
	if (visible.x0 > x0 + bw)
		x0 += (visible.x0 - x0) / bw * bw;
	if (visible.y0 > y0 + bh)
		y0 += (visible.y0 - y0) / bh * bh;
	const Sint64 end_x = right < visible.x1 ? right : visible.x1;
	const Sint64 end_y = bottom < visible.y1 ? bottom : visible.y1;

	for (Sint64 y = y0; y < end_y; y += bh) {
		for (Sint64 x = x0; x < end_x; x += bw) {
			// The tile cut to the rectangle; the source follows the cut.
			Sint64 tx0 = x > left ? x : left;
			Sint64 ty0 = y > top ? y : top;
			Sint64 tx1 = x + bw < right ? x + bw : right;
			Sint64 ty1 = y + bh < bottom ? y + bh : bottom;
			// Only the cut to p_dest is made here, since draw_bitmap does not know that rectangle;
			// the clip and screen cuts follow there. A tile at 0, 16 wide, in a destination
			// starting at 10 gives a source starting at 10 and 6 wide.
			GUI::Rect source(int(tx0 - x), int(ty0 - y), int(tx1 - tx0), int(ty1 - ty0));
			draw_bitmap(p_bitmap, GUI::Point(clamp_to_int(tx0), clamp_to_int(ty0)), source, p_modulate);
		}
	}
}

GUI::Point PainterRenderer::get_bitmap_size(GUI::BitmapID p_bitmap) {
	const BitmapSlot *slot = slot_of(p_bitmap);
	return slot ? GUI::Point(slot->width, slot->height) : GUI::Point();
}

// Frees the slot for reuse: the next bitmap made may get the same id, so the caller must forget
// it. The texture itself lives on while another slot or holder still refers to it.
void PainterRenderer::remove_bitmap(GUI::BitmapID p_bitmap) {
	FAIL_IF(!is_bitmap_valid( p_bitmap ));
	BitmapSlot &slot = bitmaps[p_bitmap];
	slot.texture.unref();
	slot.width = -1;
	slot.height = -1;
	slot.file = String();
}

void PainterRenderer::update_screen() {
}

void PainterRenderer::update_screen_rect(const GUI::Rect &p_rect) {
}

GUI::Point PainterRenderer::get_display_size() {
	return screen_size;
}

void PainterRenderer::set_cursor_pos(const GUI::Point &p_pos, bool p_flag) {
}

int PainterRenderer::get_fullscreen_mode_count() {
	return 0;
}

GUI::Point PainterRenderer::get_fullscreen_mode(int p_mode) {
	return GUI::Point();
}

void PainterRenderer::set_fullscreen(bool p_fullscreen, int p_mode) {
}

bool PainterRenderer::is_fullscreen() {
	return true;
}

void PainterRenderer::set_key_repeat(int p_first, int p_second) {
}

int PainterRenderer::get_key_repeat_rate() {
	return 0;
}

int PainterRenderer::get_key_repeat_delay() {
	return 0;
}

void PainterRenderer::set_window_icon(GUI::BitmapID p_bitmap) {
}

void PainterRenderer::set_cursor_visible(bool p_visible) {
	cursor_visible = p_visible;
}

void PainterRenderer::set_default_cursor_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_hotspot) {
	if (p_bitmap == GUI::INVALID_BITMAP_ID) {
		default_cursor_bitmap = DEFAULT_CURSOR_BITMAP;
		default_cursor_hotspot = GUI::Point();
		return;
	}
	default_cursor_bitmap = p_bitmap;
	default_cursor_hotspot = p_hotspot;
}

// Any id is accepted, valid or not, because draw_cursor checks it at drawing time. A cursor bitmap
// removed later therefore needs no call here to fall back to the default.
void PainterRenderer::set_cursor_bitmap(GUI::BitmapID p_bitmap, const GUI::Point &p_hotspot) {
	cursor_bitmap = p_bitmap;
	cursor_hotspot = p_hotspot;
}

void PainterRenderer::set_display_title(const String &p_first, const String &p_second) {
}

// Gives out the lowest free index, and a slot counts as free exactly when its texture is null.
// Only negative sizes are replaced by the texture's; a size of 0 is stored as it is.
GUI::BitmapID PainterRenderer::create_bitmap_from_texture(IRef<Texture> p_texture, int p_width, int p_height, const String &p_file) {
	FAIL_IF_V(p_texture.is_null(), GUI::INVALID_BITMAP_ID);
	for (int i = 0; i < MAX_BITMAPS; i++) {
		BitmapSlot &slot = bitmaps[i];
		if (!slot.texture.is_null())
			continue;
		slot.texture = p_texture;
		slot.width = p_width < 0 ? p_texture->get_width() : p_width;
		slot.height = p_height < 0 ? p_texture->get_height() : p_height;
		slot.file = p_file;
		return i;
	}
	return GUI::INVALID_BITMAP_ID;
}

GUI::BitmapID PainterRenderer::create_bitmap_from_image(const Image &p_image, const String &p_file) {
	FAIL_IF_V(p_image.get_width() < 1 || p_image.get_height() < 1, GUI::INVALID_BITMAP_ID);
	Image padded = pad_to_power_of_two(p_image);
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF_V(!renderer, GUI::INVALID_BITMAP_ID);
	IRef<Texture> made = renderer->create_texture();
	Texture *texture = made.is_null() ? nullptr : made.ptr();
	FAIL_IF_V(!texture, GUI::INVALID_BITMAP_ID);
	// The flag follows the caller's image format. load_bitmap has already turned its grey pictures
	// into masks, so this concerns grey images handed in directly.
	const int flags = p_image.get_format() == Image::FORMAT_GRAYSCALE ? Texture::FLAG_USE_GRAYSCALE_AS_INTENSITY : 0;
	Error err = texture->load(padded, flags);
	FAIL_IF_V(err != OK, GUI::INVALID_BITMAP_ID);
	// The slot keeps the unpadded size, so get_bitmap_size and whole-bitmap draws leave the
	// padding out.
	return create_bitmap_from_texture(made, p_image.get_width(), p_image.get_height(), p_file);
}

void PainterRenderer::set_screen_size(const GUI::Size &p_size) {
	screen_size = p_size;
}

// The position passes through draw_bitmap, so it is offset by the local rectangle and cut by the
// clip rectangle like any widget's picture. Whoever calls this must first set those to suit the
// cursor, or the last widget's values will shift and crop it. With a hot spot of (5, 5), a
// position of (100, 100) puts the top-left corner at (95, 95).
void PainterRenderer::draw_cursor(const GUI::Point &p_pos) {
	if (!cursor_visible)
		return;
	const GUI::Color white(255, 255, 255);
	if (slot_of(cursor_bitmap))
		draw_bitmap(cursor_bitmap, p_pos - cursor_hotspot, white);
	else
		draw_bitmap(default_cursor_bitmap, p_pos - default_cursor_hotspot, white);
}

// Bitmap 0 and font 0: the glyphs' inked pixels opaque white, everything
// else of the atlas transparent.
void PainterRenderer::make_font_atlas() {
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);
	DVector<Uint8> bytes;
	// Two bytes per pixel, grey then alpha, which is why the indices below are doubled.
	FAIL_IF(bytes.resize(FONT_ATLAS_SIZE * FONT_ATLAS_SIZE * 2) != OK);
	bytes.write_lock();
	Uint8 *grey_alpha = bytes.data();
	if (grey_alpha) {
		for (int i = 0; i < FONT_ATLAS_SIZE * FONT_ATLAS_SIZE; i++) {
			// The grey is white even where nothing is inked, so blending between neighbouring
			// pixels changes only the alpha and brings no dark rim around the glyphs.
			grey_alpha[i * 2] = 255;
			grey_alpha[i * 2 + 1] = 0;
		}
		for (const FontAtlasGlyph &g : font_atlas_glyphs) {
			for (int row = 0; row < g.height; row++) {
				for (int col = 0; col < g.width; col++) {
					// The highest bit of a row is its leftmost pixel: 0x80 >> 0 tests column 0 and
					// 0x80 >> 7 tests column 7. The offset then picks the atlas pixel at (g.x +
					// col, g.y + row), and the + 1 picks its alpha byte.
					if (g.rows[row] & (0x80 >> col))
						grey_alpha[((g.y + row) * FONT_ATLAS_SIZE + g.x + col) * 2 + 1] = 255;
				}
			}
		}
	}
	bytes.unlock();
	FAIL_IF(!grey_alpha);

	IRef<Texture> texture = renderer->create_texture();
	FAIL_IF(texture.is_null());
	Error err = texture->load(Image(FONT_ATLAS_SIZE, FONT_ATLAS_SIZE, Image::FORMAT_GRAYSCALE_ALPHA, bytes), Texture::FLAGS_DEFAULT);
	FAIL_IF(err != OK);
	fill_slot(FONT_ATLAS_BITMAP, texture, FONT_ATLAS_SIZE, FONT_ATLAS_SIZE);

	// Reached only after the atlas is in its slot, so no font is made when the texture failed. It
	// has to be the first font created, since the built-in font is expected under id 0.
	GUI::FontID font = create_font(FONT_ATLAS_HEIGHT, FONT_ATLAS_ASCENT);
	FAIL_IF(font < 0);
	for (const FontAtlasGlyph &g : font_atlas_glyphs)
		font_add_char(font, g.code, FONT_ATLAS_BITMAP, GUI::Rect(g.x, g.y, g.width, g.height), g.valign);
}

// Bitmap 1: the arrow, its tip at the hot spot (0, 0).
void PainterRenderer::make_default_cursor() {
	// Rows differ in length, each ending at its terminating NUL, which the inner loop tests for. X
	// is the black outline, a dot the white inside, and a space leaves the pixel transparent. A
	// changed shape must still fit the 32 by 32 image; this one is 11 wide and 19 high.
	static const char *const rows[] = {
		"X",
		"XX",
		"X.X",
		"X..X",
		"X...X",
		"X....X",
		"X.....X",
		"X......X",
		"X.......X",
		"X........X",
		"X.....XXXXX",
		"X..X..X",
		"X.X X..X",
		"XX  X..X",
		"X    X..X",
		"     X..X",
		"      X..X",
		"      X..X",
		"       XX",
	};
	// Already a power of two, as it must be here: this image goes straight to the texture and does
	// not pass through the padding step.
	enum { SIZE = 32 };
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);
	Image arrow(SIZE, SIZE, Image::FORMAT_RGBA); // transparent black
	for (int y = 0; y < int(sizeof(rows) / sizeof(rows[0])); y++) {
		for (int x = 0; rows[y][x]; x++) {
			if (rows[y][x] == 'X')
				arrow.put_pixel(x, y, Color(0, 0, 0, 255));
			else if (rows[y][x] == '.')
				arrow.put_pixel(x, y, Color(255, 255, 255, 255));
		}
	}
	IRef<Texture> texture = renderer->create_texture();
	FAIL_IF(texture.is_null());
	Error err = texture->load(arrow, Texture::FLAGS_DEFAULT);
	FAIL_IF(err != OK);
	fill_slot(DEFAULT_CURSOR_BITMAP, texture, SIZE, SIZE);
}

// Each of the two steps gives up by itself, so a failed atlas still leaves the arrow to be made.
// Without a renderer both return early and the table starts empty.
PainterRenderer::PainterRenderer() {
	make_font_atlas();
	make_default_cursor();
}

// Several slots may share one texture, so each gives up its own reference, and the texture goes
// with the last one held.
PainterRenderer::~PainterRenderer() {
	for (BitmapSlot &slot : bitmaps)
		slot.texture.unref();
}
