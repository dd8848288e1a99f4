// Skin: the whole look of the toolkit in one object. Five tables - style
// boxes, integer constants, bitmaps, fonts and colours - each entry with a
// name. Widgets read entries by index (the constants of skin_entries.h)
// through their frame, which asks the skin of its root window; a theme
// changes the whole toolkit by calling set_default and then overwriting the
// entries it finds by name.
//
// The table sizes are fixed when the skin is made and never below the
// default sizes. Reads outside a table give a fixed fallback, writes and
// renames outside it are ignored, and nothing here reports: widgets read
// entries while drawing, and a theme may name entries a skin does not have.
#pragma once

#include "gui/base/skin_entries.h"
#include "gui/base/style_box.h"
#include "types/string/rstring.h"

namespace GUI {

class Skin {
	// One table: its values and names from the static pool, `count` of each.
	template <class T>
	struct Table {
		T *values = nullptr;
		String *names = nullptr;
		int count = 0; // 0 when the pool could not give the arrays

		void create(int p_count, const T &p_initial);
		void destroy();
		// Compared unsigned, so a negative index is outside too.
		bool has(int p_index) const { return unsigned(p_index) < unsigned(count); }
		void set(int p_index, const T &p_value);
		void set_name(int p_index, const String &p_name);
		int find(const String &p_name) const;
	};

	Table<StyleBox> styleboxes;
	Table<int> constants;
	Table<BitmapID> bitmaps;
	Table<FontID> fonts;
	Table<Color> colors;

	Skin(const Skin &) = delete;
	Skin &operator=(const Skin &) = delete;

public:
	// Runs after set_default has written every default entry; empty here. A
	// subclass adds its own entries in it. The constructor's own set_default
	// reaches only this empty one (the subclass is not built yet): a subclass
	// that needs its extras from the start calls set_default again.
	virtual void set_default_extra();

	// Each size is raised to its default (SB_MAX, C_MAX, BITMAP_MAX,
	// FONT_MAX, COLOR_MAX), never lowered. Entries past the defaults stay
	// unnamed and at their initial values: an empty style box, 0, -1, -1,
	// black. Then set_default runs.
	Skin(int p_stylebox_max = SB_MAX, int p_constant_max = C_MAX, int p_bitmap_max = BITMAP_MAX,
			int p_font_max = FONT_MAX, int p_color_max = COLOR_MAX);
	virtual ~Skin();

	// Outside the table: an empty MODE_NONE style box, 0, -1, 0 (font 0, the
	// default font, not -1) and black.
	// An index outside a table is reported, and answers the fallback: the
	// empty style box, constant and font 0, no bitmap, black.
	const StyleBox &get_stylebox(int p_index) const;
	int get_constant(int p_index) const;
	BitmapID get_bitmap(int p_index) const;
	FontID get_font(int p_index) const;
	const Color &get_color(int p_index) const;
	// The fallbacks themselves, for readers that check the index first.
	static const StyleBox &get_empty_stylebox();
	static const Color &get_black();

	// A style box is copied whole, its custom method cloned.
	void set_stylebox(int p_index, const StyleBox &p_style);
	void set_constant(int p_index, int p_value);
	void set_bitmap(int p_index, BitmapID p_bitmap);
	void set_font(int p_index, FontID p_font);
	void set_color(int p_index, const Color &p_color);

	// The lowest index whose name equals p_name with ASCII letters compared
	// without case, or -1. Linear: meant for loading themes, not for drawing.
	int find_stylebox(const String &p_name) const;
	int find_constant(const String &p_name) const;
	int find_bitmap(const String &p_name) const;
	int find_font(const String &p_name) const;
	int find_color(const String &p_name) const;

	void set_stylebox_name(int p_index, const String &p_name);
	void set_constant_name(int p_index, const String &p_name);
	void set_bitmap_name(int p_index, const String &p_name);
	void set_font_name(int p_index, const String &p_name);
	void set_color_name(int p_index, const String &p_name);

	int get_stylebox_count() const { return styleboxes.count; }
	int get_constant_count() const { return constants.count; }
	int get_bitmap_count() const { return bitmaps.count; }
	int get_font_count() const { return fonts.count; }
	int get_color_count() const { return colors.count; }

	// Names every default entry after its constant and gives it its default
	// value; entries past the defaults keep their names and values. Then
	// calls set_default_extra.
	void set_default();
};

} // namespace GUI
