#include "game/theme_loader.h"

#include <cmath>
#include <cstdio>

#include "fileio/config_file.h"
#include "gui/base/painter.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "os/file_access.h"
#include "types/global_vars.h"

namespace GUI {

// A theme's colour: "v" for a grey, "r,g,b" otherwise; each number keeps
// its low 8 bits. Any other count of pieces is black.
static Color theme_color(const String &p_value) {
	int pieces = p_value.get_slice_count(",");
	auto channel = [&](int p_piece) { return Uint8(unsigned(p_value.get_slice(",", p_piece).to_int()) & 0xFF); };
	if (pieces == 1) {
		Uint8 v = channel(0);
		return Color(v, v, v);
	}
	if (pieces == 3)
		return Color(channel(0), channel(1), channel(2));
	return Color();
}

// A number as the theme writes it, truncated towards zero; read wide, so a
// number past what an int holds is seen as such rather than wrapped into
// range.
static double theme_number(const String &p_text) {
	return std::trunc(p_text.to_double());
}

static bool is_theme_size(double p_value) {
	return p_value >= 0 && p_value <= ThemeLoader::NUMBER_MAX;
}

static bool is_theme_offset(double p_value) {
	return p_value >= -ThemeLoader::NUMBER_MAX && p_value <= ThemeLoader::NUMBER_MAX;
}

// Whether skin constant p_index may lie either way of zero: a displacement
// moves a look either way, the knob's first angle turns either way. The
// other constants of the default skin are sizes, spacings and 0/1 switches.
// Entries past the default ones belong to a script's larger skin, whose
// meaning the loader cannot know: they get the wider range.
static bool is_offset_constant(int p_index) {
	switch (p_index) {
		case C_TOOLTIP_DISPLACEMENT:
		case C_BUTTON_DISPLACEMENT:
		case C_CHECKBUTTON_DISPLACEMENT:
		case C_MENUBUTTON_DISPLACEMENT:
		case C_OPTIONBUTTON_DISPLACEMENT:
		case C_OPTIONBOX_DISPLACEMENT:
		case C_MENUBOX_DISPLACEMENT:
		case C_ARROWBUTTON_DISPLACEMENT:
		case C_WINDOWBUTTON_DISPLACEMENT:
		case C_KNOB_ANGLE_BEGIN:
			return true;
		default:
			return p_index >= C_MAX;
	}
}

void ThemeLoader::clear_tables() {
	current_stylebox = nullptr;
	current_stylebox_name = String();
	styleboxes.clear();
	bitmap_cache.clear();
	font_cache.clear();
}

bool ThemeLoader::is_config_alive() {
	if (config && get_connection_count(config_signal) == 0)
		config = nullptr;
	return config != nullptr;
}

Painter *ThemeLoader::get_painter() const {
	return root ? root->get_painter() : nullptr;
}

String ThemeLoader::theme_file(const String &p_name) const {
	// The file names come from the theme, not from the game's scripts: the
	// content rule keeps them inside the theme's folder.
	GlobalVars *vars = GlobalVars::get_singleton();
	FAIL_IF_V(!vars, String());
	String checked = vars->translate_content_path(p_name);
	if (checked.empty())
		return String();
	return theme_folder + "/" + checked;
}

BitmapID ThemeLoader::load_cached_bitmap(const String &p_file) {
	if (const BitmapID *cached = bitmap_cache.getptr(p_file))
		return *cached;
	Painter *painter = get_painter();
	String path = theme_file(p_file);
	if (!painter || path.empty())
		return INVALID_BITMAP_ID;
	BitmapID bitmap = painter->load_bitmap(path);
	if (bitmap < 0)
		return INVALID_BITMAP_ID;
	bitmap_cache.set(p_file, bitmap);
	return bitmap;
}

FontID ThemeLoader::load_cached_font(const String &p_file) {
	if (const FontID *cached = font_cache.getptr(p_file))
		return *cached;
	font_being_read = INVALID_FONT_ID;
	font_height = -1;
	font_ascent = -1;
	font_refused = false;
	String path = theme_file(p_file);
	if (path.empty())
		return INVALID_FONT_ID;
	font_path = path;

	FileAccessHolder holder;
	if (!holder.get())
		return INVALID_FONT_ID;
	ConfigFile font_file(holder.get());
	font_file.set_path(path);
	font_file.read_entry_signal.connect(Method3<String, String, String>(this, &ThemeLoader::font_entry));
	font_file.read_section_end_signal.connect(Method1<String>(this, &ThemeLoader::font_section_end));
	if (font_file.load() != OK || font_refused) {
		// A font cut short or refused is no font: its slot goes back.
		Painter *painter = get_painter();
		if (painter && font_being_read != INVALID_FONT_ID)
			painter->erase_font(font_being_read);
		font_being_read = INVALID_FONT_ID;
		return INVALID_FONT_ID;
	}
	if (font_being_read == INVALID_FONT_ID)
		return INVALID_FONT_ID;

	font_cache.set(p_file, font_being_read);
	return font_being_read;
}

void ThemeLoader::section_begin(String p_section) {
	static const struct {
		const char *name;
		SectionKind kind;
	} sections[] = {
		{ "stylebox", SECTION_STYLEBOX },
		{ "constant_list", SECTION_CONSTANT_LIST },
		{ "bitmap_list", SECTION_BITMAP_LIST },
		{ "color_list", SECTION_COLOR_LIST },
		{ "font_list", SECTION_FONT_LIST },
		{ "stylebox_list", SECTION_STYLEBOX_LIST },
	};
	section_kind = SECTION_NONE;
	for (const auto &section : sections) {
		if (p_section == section.name)
			section_kind = section.kind;
	}
}

void ThemeLoader::section_end(String p_section) {
	// Each [stylebox] section starts without a box: its keys wait for a name.
	current_stylebox = nullptr;
	current_stylebox_name = String();
}

bool ThemeLoader::read_numbers(const String &p_value, int p_count, bool p_offsets, const String &p_what, int *r_numbers) {
	for (int i = 0; i < p_count; i++) {
		double number = theme_number(p_count == 1 ? p_value : p_value.get_slice(",", i));
		if (p_offsets ? is_theme_offset(number) : is_theme_size(number)) {
			r_numbers[i] = int(number);
			continue;
		}
		String::Shared path = skin_path.utf8();
		String::Shared what = p_what.utf8();
		char text[512];
		snprintf(text, sizeof(text), "theme file \"%s\": %s refused, %.0f is outside %d to %d", path.get_data(), what.get_data(), number,
				p_offsets ? -int(NUMBER_MAX) : 0, int(NUMBER_MAX));
		REPORT(text);
		return false;
	}
	return true;
}

void ThemeLoader::stylebox_entry(const String &p_key, const String &p_value) {
	if (p_key == "name") {
		styleboxes.set(p_value, StyleBox());
		current_stylebox = styleboxes.getptr(p_value); // null when the pool refused
		current_stylebox_name = p_value;
		return;
	}
	if (!current_stylebox)
		return;
	StyleBox &style = *current_stylebox;
	const String what = p_key + " of style box \"" + current_stylebox_name + "\"";

	if (p_key == "mode") {
		if (p_value == "flat")
			style.mode = StyleBox::MODE_FLAT;
		else if (p_value == "flat_bitmap")
			style.mode = StyleBox::MODE_FLAT_BITMAP;
		else if (p_value == "bitmap")
			style.mode = StyleBox::MODE_BITMAP;
		else
			style.mode = StyleBox::MODE_NONE;
	} else if (p_key == "color_upleft") {
		style.flat.border_upleft = theme_color(p_value);
	} else if (p_key == "color_downright") {
		style.flat.border_downright = theme_color(p_value);
	} else if (p_key == "color_center") {
		style.flat.center = theme_color(p_value);
	} else if (p_key == "flat_margin") {
		int margin;
		if (read_numbers(p_value, 1, false, what, &margin))
			style.flat.margin = margin;
	} else if (p_key == "margins") {
		int margins[4];
		if (p_value.get_slice_count(",") != 4 || !read_numbers(p_value, 4, true, what, margins))
			return;
		for (int side = 0; side < 4; side++)
			style.margins[side] = margins[side];
	} else if (p_key == "bitmaps") {
		// The numbers are checked first: a refused entry loads nothing.
		int margins[4];
		if (p_value.get_slice_count(",") != 5 || !read_numbers(p_value, 4, false, what, margins))
			return;
		// Loaded for this box alone, past the cache.
		Painter *painter = get_painter();
		String path = theme_file(p_value.get_slice(",", 4));
		if (!painter || path.empty())
			return;
		BitmapID bitmap = painter->load_bitmap(path);
		if (bitmap < 0)
			return;
		style.bitmap = bitmap;
		for (int side = 0; side < 4; side++)
			style.bitmap_margins[side] = margins[side];
	} else if (p_key == "draw_center") {
		style.draw_center = p_value == "true";
	}
}

void ThemeLoader::entry(String p_section, String p_key, String p_value) {
	if (section_kind == SECTION_STYLEBOX) {
		stylebox_entry(p_key, p_value);
		return;
	}
	if (section_kind == SECTION_NONE || !root)
		return;
	Skin *skin = root->get_skin();
	if (!skin)
		return;

	switch (section_kind) {
		case SECTION_CONSTANT_LIST: {
			int index = skin->find_constant("C_" + p_key);
			if (index < 0 || index >= skin->get_constant_count())
				return;
			int value;
			if (read_numbers(p_value, 1, is_offset_constant(index), "constant " + p_key, &value))
				skin->set_constant(index, value);
		} break;
		case SECTION_BITMAP_LIST: {
			int index = skin->find_bitmap("BITMAP_" + p_key);
			if (index < 0)
				return;
			BitmapID bitmap = load_cached_bitmap(p_value);
			if (bitmap >= 0 && index < skin->get_bitmap_count())
				skin->set_bitmap(index, bitmap);
		} break;
		case SECTION_COLOR_LIST: {
			int index = skin->find_color("COLOR_" + p_key);
			if (index >= 0)
				skin->set_color(index, theme_color(p_value));
		} break;
		case SECTION_FONT_LIST: {
			int index = skin->find_font("FONT_" + p_key);
			if (index < 0)
				return;
			FontID font = load_cached_font(p_value);
			if (font >= 0 && index < skin->get_font_count())
				skin->set_font(index, font);
		} break;
		case SECTION_STYLEBOX_LIST: {
			int index = skin->find_stylebox("SB_" + p_key);
			if (index < 0)
				return;
			// The newest box of that name: a later definition wins.
			if (const StyleBox *named = styleboxes.getptr(p_value))
				skin->set_stylebox(index, *named);
		} break;
		default:
			break;
	}
}

void ThemeLoader::refuse_font(const char *p_why) {
	String::Shared path = font_path.utf8();
	char text[512];
	snprintf(text, sizeof(text), "font file \"%s\" refused: %s", path.get_data(), p_why);
	REPORT(text);
	font_refused = true;
	Painter *painter = get_painter();
	if (painter && font_being_read != INVALID_FONT_ID)
		painter->erase_font(font_being_read);
	font_being_read = INVALID_FONT_ID;
}

void ThemeLoader::font_entry(String p_section, String p_key, String p_value) {
	if (font_refused)
		return;
	char why[256];
	if (p_section == "info") {
		if (p_key != "height" && p_key != "ascent")
			return;
		double value = theme_number(p_value);
		if (!is_theme_size(value)) {
			snprintf(why, sizeof(why), "%s %.0f is outside 0 to %d", p_key == "height" ? "height" : "ascent", value, int(NUMBER_MAX));
			refuse_font(why);
			return;
		}
		if (p_key == "height")
			font_height = int(value);
		else
			font_ascent = int(value);
		return;
	}
	if (p_section != "characters" || font_being_read == INVALID_FONT_ID)
		return;
	int pieces = p_value.get_slice_count(",");
	if (pieces != 5 && pieces != 6)
		return;
	// The character's code must fit the text unit of the font; read wide,
	// so a code past 2^32 does not wrap onto another character.
	double code_number = theme_number(p_key);
	if (!(code_number >= 0 && code_number <= 65535))
		return;
	int code = int(code_number);
	static const char *const names[5] = { "x", "y", "width", "height", "vertical offset" };
	double numbers[5];
	for (int i = 0; i < 5; i++) {
		numbers[i] = i < pieces - 1 ? theme_number(p_value.get_slice(",", i)) : 0;
		bool valid = i == 4 ? is_theme_offset(numbers[i]) : is_theme_size(numbers[i]);
		if (!valid) {
			snprintf(why, sizeof(why), "glyph %d has %s %.0f, outside %d to %d", code, names[i], numbers[i], i == 4 ? -int(NUMBER_MAX) : 0, int(NUMBER_MAX));
			refuse_font(why);
			return;
		}
	}
	int x = int(numbers[0]);
	int y = int(numbers[1]);
	int width = int(numbers[2]);
	int height = int(numbers[3]);
	int valign = int(numbers[4]);
	if (width <= 0 || height <= 0)
		return;
	BitmapID bitmap = load_cached_bitmap(p_value.get_slice(",", pieces - 1));
	Painter *painter = get_painter();
	if (bitmap < 0 || !painter)
		return;
	painter->font_add_char(font_being_read, String::CharType(code), bitmap, Rect(x, y, width, height), valign);
}

void ThemeLoader::font_section_end(String p_section) {
	// The font is made once its [info] section is over, and once per file.
	if (font_refused || p_section != "info" || font_being_read != INVALID_FONT_ID || font_height <= 0 || font_ascent <= 0)
		return;
	if (font_ascent > font_height) {
		char why[128];
		snprintf(why, sizeof(why), "descent %d (height %d less ascent %d) is outside 0 to %d", font_height - font_ascent, font_height, font_ascent, int(NUMBER_MAX));
		refuse_font(why);
		return;
	}
	Painter *painter = get_painter();
	if (painter)
		font_being_read = painter->create_font(font_height, font_ascent);
}

void ThemeLoader::set_theme_path(String p_path) {
	theme_path = p_path;
}

void ThemeLoader::open(String p_name) {
	clear_tables();
	section_kind = SECTION_NONE;
	FAIL_IF(!root);
	if (!is_config_alive()) {
		REPORT("Condition ' !config ' failed.");
		return;
	}
	theme_folder = theme_path + "/" + p_name;
	skin_path = theme_folder + "/skin.cfg";
	config->set_path(skin_path);
	Skin *skin = root->get_skin();
	if (!skin)
		return; // the window has reported
	skin->set_default();
	// A theme that cannot be read leaves the defaults: the reader reports.
	GoneWatch<ThemeLoader> alive(this);
	config->load();
	if (!alive)
		return;
	clear_tables();
}

ThemeLoader::ThemeLoader(ConfigFile *p_config, Window *p_root) :
		root(p_root), config(p_config) {
	if (!config)
		return;
	config->read_entry_signal.connect(Method3<String, String, String>(this, &ThemeLoader::entry));
	config_signal = &config->read_entry_signal;
	config->read_section_begin_signal.connect(Method1<String>(this, &ThemeLoader::section_begin));
	config->read_section_end_signal.connect(Method1<String>(this, &ThemeLoader::section_end));
}

ThemeLoader::~ThemeLoader() {
	gone_watches.end();
	clear_tables();
}

} // namespace GUI
