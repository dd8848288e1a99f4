// GUI::ThemeLoader: fills the skin of a root window from a theme folder. A
// theme is a folder holding "/skin.cfg", bitmap files and font description
// files; open(name) resets the skin to its defaults and applies the folder
// theme path + "/" + name section by section:
//
//   [stylebox]       name=N starts a named style box; mode, color_upleft,
//                    color_downright, color_center, flat_margin, margins,
//                    bitmaps and draw_center fill it (keys before the
//                    section's first name count for nothing)
//   [constant_list]  K=number    the skin constant C_K
//   [bitmap_list]    K=file      the skin bitmap BITMAP_K
//   [color_list]     K=colour    the skin colour COLOR_K ("v" or "r,g,b")
//   [font_list]      K=file      the skin font FONT_K, from a font file
//   [stylebox_list]  K=N         the skin style box SB_K, a copy of the box
//                                named N defined last before it
//
// A font file has an [info] section (height, ascent), which creates the
// font once the next section begins, and a [characters] section of glyphs:
// code = x, y, width, height[, vertical offset], bitmap file.
//
// Every number a theme gives is the theme's word and is bounded at load:
// a size lies within 0 to NUMBER_MAX pixels, an offset within plus or minus
// that. In the skin file, flat_margin and the four numbers of bitmaps are
// sizes; the four margins are offsets (a negative margin means "taken from
// the mode"); a constant is a size but for the displacements and the knob's
// angle, and the extra constants of a script's larger skin, which may lie
// either way. An entry with a number out of range is refused with a report
// naming the file and the key, and changes nothing. A font's height,
// ascent, descent (height - ascent), each glyph's place in its bitmap,
// width and height are sizes and its vertical offset an offset; one out of
// range refuses the whole font, with a report naming the file and the
// number (and the glyph), and its skin entries keep what they had. So no
// text a window can hold measures or draws past what an int holds, and the
// widgets' sums of skin numbers and text widths stay far inside 64 bits.
//
// The loader keeps the window and the settings file without owning them; a
// script may free either first. The window is watched, and the file is known
// gone when its read signal has dropped the loader's connection: open() then
// reports "!root" or "!config" and changes nothing.
//
// Bitmaps and fonts are made through the window's painter and live as long
// as it keeps them. Within one open a bitmap or font file named twice is
// loaded once (the style boxes' "bitmaps" key excepted: it loads anew).
//
// The files a theme names are content: a name that is absolute or climbs
// out with ".." is refused with a report and its entry changes nothing, so
// a theme reads files inside its own folder only. Entries the skin does not
// know and malformed values change nothing, without a report.
#pragma once

#include "gui/base/style_box.h"
#include "gui/base/types.h"
#include "types/gone_notice.h"
#include "types/signals/signal_target.h"
#include "types/string/rstring.h"
#include "types/table.h"

class ConfigFile;

namespace GUI {

class Window;

class ThemeLoader : public SignalTarget {
public:
	enum {
		NUMBER_MAX = 4096, // pixels: every size a theme gives, and its offsets either way
	};

private:
	enum SectionKind {
		SECTION_NONE = 0,
		SECTION_STYLEBOX = 1,
		SECTION_CONSTANT_LIST = 2,
		SECTION_BITMAP_LIST = 3,
		SECTION_COLOR_LIST = 4,
		SECTION_FONT_LIST = 5,
		SECTION_STYLEBOX_LIST = 6,
	};

	GoneWatch<Window> root; // not owned; null once it went
	ConfigFile *config; // not owned; reads "/skin.cfg"; see is_config_alive
	// The config's read_entry_signal, compared, never reached through: it
	// holds a connection to this loader exactly while the config lives.
	const SignalBase *config_signal = nullptr;
	int section_kind = SECTION_NONE;
	// These live for one open() each. A name defined again replaces the
	// earlier box: lookups only ever see the newest one. Tables, not
	// lists: a theme file may hold any number of entries, and each lookup
	// stays constant time.
	Table<String, StyleBox> styleboxes;
	StyleBox *current_stylebox = nullptr; // what a [stylebox] section's keys change
	String current_stylebox_name; // its name, for reports
	Table<String, BitmapID> bitmap_cache; // file name -> bitmap
	Table<String, FontID> font_cache; // file name -> font
	String theme_path;
	String theme_folder; // theme_path + "/" + the name open() was given
	String skin_path; // theme_folder + "/skin.cfg", for reports
	// The font file being read.
	String font_path; // as the painter's file access opens it
	FontID font_being_read = INVALID_FONT_ID;
	int font_height = -1;
	int font_ascent = -1;
	bool font_refused = false; // a number out of range: nothing more is read
	// A script's handler on the settings file's signals may delete the
	// loader while open() reads: open watches it, and touches nothing of it
	// again once it went.
	GoneWatchList gone_watches;

	ThemeLoader(const ThemeLoader &) = delete;
	ThemeLoader &operator=(const ThemeLoader &) = delete;

	void clear_tables();
	// False once the config went (or there was none): `config` is then
	// forgotten.
	bool is_config_alive();
	Painter *get_painter() const;
	// The theme folder + "/" + p_name once p_name has passed the content
	// path rule; empty (reported) otherwise.
	String theme_file(const String &p_name) const;
	BitmapID load_cached_bitmap(const String &p_file);
	FontID load_cached_font(const String &p_file);

	void section_begin(String p_section);
	void section_end(String p_section);
	void entry(String p_section, String p_key, String p_value);
	// The first p_count comma-separated numbers of p_value into r_numbers,
	// sizes or offsets as p_offsets says, truncated towards zero. False,
	// with a report naming the skin file and p_what, when one is out of
	// range; r_numbers may then be partly written.
	bool read_numbers(const String &p_value, int p_count, bool p_offsets, const String &p_what, int *r_numbers);
	void stylebox_entry(const String &p_key, const String &p_value);
	void font_entry(String p_section, String p_key, String p_value);
	void font_section_end(String p_section);
	// Reports why the font file is refused and drops what was built of it.
	void refuse_font(const char *p_why);

public:
	GoneWatchList &get_gone_watches() { return gone_watches; }

	void set_theme_path(String p_path);
	void open(String p_name);

	ThemeLoader(ConfigFile *p_config, Window *p_root);
	~ThemeLoader();
};

} // namespace GUI
