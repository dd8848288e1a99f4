/*
 * Sends each public write, rename and search through the shared Table template, while the getters
 * check the index themselves so that each can answer its own fallback. The constructor allocates
 * the tables before it calls set_default, which fills them through the same setters a theme uses.
 * A theme finds an index by name and then sets the value there.
 */
#include "gui/base/skin.h"

#include "os/memory.h"

namespace GUI {

template <class T>
void Skin::Table<T>::create(int p_count, const T &p_initial) {
	values = pool_new_array(T, p_count);
	names = pool_new_array(String, p_count);
	// One array may have come without the other; destroy frees whichever did and nulls both
	// pointers, so the destructor's later destroy finds nothing to free.
	if (!values || !names) {
		// The pool has reported; an empty table keeps every read on its
		// fallback and every write ignored.
		destroy();
		return;
	}
	for (int i = 0; i < p_count; i++)
		values[i] = p_initial;
	// Set last, so the index checks refuse every access until the values are filled.
	count = p_count;
}

template <class T>
void Skin::Table<T>::destroy() {
	if (values)
		pool_delete_array(values);
	if (names)
		pool_delete_array(names);
	values = nullptr;
	names = nullptr;
	count = 0;
}

template <class T>
void Skin::Table<T>::set(int p_index, const T &p_value) {
	FAIL_INDEX(p_index, count);
	values[p_index] = p_value;
}

template <class T>
void Skin::Table<T>::set_name(int p_index, const String &p_name) {
	FAIL_INDEX(p_index, count);
	names[p_index] = p_name;
}

template <class T>
int Skin::Table<T>::find(const String &p_name) const {
	for (int i = 0; i < count; i++) {
		if (names[i].compare_nocase(p_name) == 0)
			return i;
	}
	return -1;
}

// A request of 0 or below becomes the default size, which keeps the loops of set_default inside
// the table.
static int at_least(int p_value, int p_minimum) {
	return p_value < p_minimum ? p_minimum : p_value;
}

Skin::Skin(int p_stylebox_max, int p_constant_max, int p_bitmap_max, int p_font_max, int p_color_max) {
	styleboxes.create(at_least(p_stylebox_max, SB_MAX), StyleBox());
	constants.create(at_least(p_constant_max, C_MAX), 0);
	bitmaps.create(at_least(p_bitmap_max, BITMAP_MAX), INVALID_BITMAP_ID);
	fonts.create(at_least(p_font_max, FONT_MAX), INVALID_FONT_ID);
	colors.create(at_least(p_color_max, COLOR_MAX), Color());
	set_default();
}

Skin::~Skin() {
	styleboxes.destroy();
	constants.destroy();
	bitmaps.destroy();
	fonts.destroy();
	colors.destroy();
}

void Skin::set_default_extra() {
}

const StyleBox &Skin::get_empty_stylebox() {
	static const StyleBox empty;
	return empty;
}

const Color &Skin::get_black() {
	static const Color black;
	return black;
}

// The reference points into the table: a later set_stylebox at this index changes what it shows,
// and it dies with the skin.
const StyleBox &Skin::get_stylebox(int p_index) const {
	FAIL_INDEX_V(p_index, styleboxes.count, get_empty_stylebox());
	return styleboxes.values[p_index];
}

int Skin::get_constant(int p_index) const {
	FAIL_INDEX_V(p_index, constants.count, 0);
	return constants.values[p_index];
}

BitmapID Skin::get_bitmap(int p_index) const {
	FAIL_INDEX_V(p_index, bitmaps.count, INVALID_BITMAP_ID);
	return bitmaps.values[p_index];
}

// With p_font_max at FONT_MAX + 2, index FONT_MAX holds -1 until it is set, while index FONT_MAX +
// 2 is outside and answers 0.
FontID Skin::get_font(int p_index) const {
	FAIL_INDEX_V(p_index, fonts.count, 0);
	return fonts.values[p_index];
}

const Color &Skin::get_color(int p_index) const {
	FAIL_INDEX_V(p_index, colors.count, get_black());
	return colors.values[p_index];
}

// Only stores the box; Window::skin_changed is what tells the frames of a change.
void Skin::set_stylebox(int p_index, const StyleBox &p_style) {
	styleboxes.set(p_index, p_style);
}

void Skin::set_constant(int p_index, int p_value) {
	constants.set(p_index, p_value);
}

void Skin::set_bitmap(int p_index, BitmapID p_bitmap) {
	bitmaps.set(p_index, p_bitmap);
}

void Skin::set_font(int p_index, FontID p_font) {
	fonts.set(p_index, p_font);
}

void Skin::set_color(int p_index, const Color &p_color) {
	colors.set(p_index, p_color);
}

int Skin::find_stylebox(const String &p_name) const {
	return styleboxes.find(p_name);
}

int Skin::find_constant(const String &p_name) const {
	return constants.find(p_name);
}

int Skin::find_bitmap(const String &p_name) const {
	return bitmaps.find(p_name);
}

int Skin::find_font(const String &p_name) const {
	return fonts.find(p_name);
}

int Skin::find_color(const String &p_name) const {
	return colors.find(p_name);
}

// The entry no longer answers to its old name; for a default entry set_default brings that name
// back.
void Skin::set_stylebox_name(int p_index, const String &p_name) {
	styleboxes.set_name(p_index, p_name);
}

void Skin::set_constant_name(int p_index, const String &p_name) {
	constants.set_name(p_index, p_name);
}

void Skin::set_bitmap_name(int p_index, const String &p_name) {
	bitmaps.set_name(p_index, p_name);
}

void Skin::set_font_name(int p_index, const String &p_name) {
	fonts.set_name(p_index, p_name);
}

void Skin::set_color_name(int p_index, const String &p_name) {
	colors.set_name(p_index, p_name);
}

} // namespace GUI
