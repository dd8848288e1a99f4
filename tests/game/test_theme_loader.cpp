// GUI::ThemeLoader over theme folders the tests write: what each section
// does to the root window's skin, what is loaded through the painter and how
// often, and what a theme may not name.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drivers/posix/file_access_posix.h"
#include "fileio/config_file.h"
#include "game/theme_loader.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "tests/gui/support/gui_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_text.h"
#include "types/global_vars.h"

namespace {

const std::vector<GUI::Color> one_pixel = { GUI::Color(1, 2, 3) };

class ThemeLoaderTest : public GuiTest {
protected:
	TempDir themes;
	GlobalVars *vars = nullptr;
	FileAccess *file = nullptr;
	ConfigFile *config = nullptr;
	GUI::ThemeLoader *loader = nullptr;
	GUI::Skin *defaults = nullptr; // what set_default gives

	void SetUp() override {
		GuiTest::SetUp();
		FileAccessPosix::register_driver();
		vars = pool_new(GlobalVars);
		file = FileAccess::create();
		config = pool_new(ConfigFile(file));
		loader = pool_new(GUI::ThemeLoader(config, root));
		loader->set_theme_path(String::from_utf8(themes.get_path().c_str()));
		defaults = pool_new(GUI::Skin);
	}
	void TearDown() override {
		pool_delete(defaults);
		pool_delete(loader);
		pool_delete(config);
		pool_delete(file);
		pool_delete(vars);
		FileAccess::create_func = nullptr;
		GuiTest::TearDown();
	}

	// Writes a file below the theme path, making its folders.
	void write(const std::string &p_name, const std::string &p_bytes) {
		std::filesystem::create_directories(std::filesystem::path(themes / p_name).parent_path());
		themes.write_file(p_name, p_bytes);
	}
	// Writes p_name/skin.cfg and opens the theme.
	void open(const std::string &p_name, const std::string &p_skin_cfg) {
		write(p_name + "/skin.cfg", p_skin_cfg);
		loader->open(String::from_utf8(p_name.c_str()));
	}
	// The path the loader gives the painter for a file of a theme.
	std::string path(const std::string &p_theme, const std::string &p_file) { return themes / (p_theme + "/" + p_file); }
	// An image the painter can load from that file of that theme.
	void add_image(const std::string &p_theme, const std::string &p_file) { painter->add_image(path(p_theme, p_file), GUI::Point(1, 1), one_pixel); }

	int color_index(const char *p_name) { return skin->find_color(p_name); }
	const GUI::StyleBox &stylebox(const char *p_name) { return skin->get_stylebox(skin->find_stylebox(p_name)); }
};

} // namespace

TEST_F(ThemeLoaderTest, OpeningAThemeStartsFromTheDefaults) {
	open("first", "[color_list]\nLABEL_FONT=255\n[constant_list]\nLABEL_MARGIN=9\n");
	EXPECT_EQ(skin->get_color(color_index("COLOR_LABEL_FONT")), GUI::Color(255, 255, 255));
	EXPECT_EQ(skin->get_constant(skin->find_constant("C_LABEL_MARGIN")), 9);

	open("second", "[color_list]\nLABEL_FONT_SHADOW=1,2,3\n");
	EXPECT_EQ(skin->get_color(color_index("COLOR_LABEL_FONT")), defaults->get_color(color_index("COLOR_LABEL_FONT")));
	EXPECT_EQ(skin->get_constant(skin->find_constant("C_LABEL_MARGIN")), defaults->get_constant(defaults->find_constant("C_LABEL_MARGIN")));
	EXPECT_EQ(skin->get_color(color_index("COLOR_LABEL_FONT_SHADOW")), GUI::Color(1, 2, 3));

	// A theme that is not there leaves the defaults; the reader reports.
	ReportRecorder recorder;
	loader->open("missing");
	EXPECT_EQ(skin->get_color(color_index("COLOR_LABEL_FONT_SHADOW")), defaults->get_color(color_index("COLOR_LABEL_FONT_SHADOW")));
	EXPECT_GT(recorder.count(), 0u);
}

TEST_F(ThemeLoaderTest, ColoursAreAGreyOrThreeChannelsOfEightBits) {
	struct Case {
		const char *value;
		GUI::Color want;
	};
	const Case cases[] = {
		{ "255", GUI::Color(255, 255, 255) },
		{ "10,20,30", GUI::Color(10, 20, 30) },
		{ "10,20", GUI::Color(0, 0, 0) }, // two pieces: black
		{ "1,2,3,4", GUI::Color(0, 0, 0) },
		{ "300,256,-1", GUI::Color(44, 0, 255) }, // the low 8 bits
		{ "1.9,2.5,3", GUI::Color(1, 2, 3) }, // the whole part
		{ "", GUI::Color(0, 0, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value);
		open("colours", std::string("[color_list]\nLABEL_FONT_SHADOW=") + c.value + "\n");
		EXPECT_EQ(skin->get_color(color_index("COLOR_LABEL_FONT_SHADOW")), c.want);
	}
}

TEST_F(ThemeLoaderTest, ConstantsAreTruncatedTowardsZero) {
	struct Case {
		const char *key;
		const char *value;
		int want;
	};
	const Case cases[] = {
		{ "LABEL_MARGIN", "12", 12 },
		{ "LABEL_MARGIN", "3.7", 3 },
		{ "LABEL_MARGIN", "-0.5", 0 },
		{ "BUTTON_DISPLACEMENT", "-2.5", -2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.key) + "=" + c.value);
		open("constants", std::string("[constant_list]\n") + c.key + "=" + c.value + "\nNO_SUCH_CONSTANT=5\n");
		EXPECT_EQ(skin->get_constant(skin->find_constant((std::string("C_") + c.key).c_str())), c.want);
	}
}

// A constant is a size (0 to 4096) or, for the displacements and the knob's
// angle, an offset (within plus or minus 4096). One out of range is refused
// with a report naming the file and the key and keeps its default; the
// entries around it still apply.
TEST_F(ThemeLoaderTest, AConstantOutOfRangeIsRefused) {
	struct Case {
		const char *key;
		const char *value;
		int want; // kept: the default stays
		const char *why; // empty: accepted
	};
	const int kept = -100000;
	const Case cases[] = {
		{ "LABEL_MARGIN", "0", 0, "" },
		{ "LABEL_MARGIN", "4096", 4096, "" },
		{ "LABEL_MARGIN", "4096.9", 4096, "" },
		{ "LABEL_MARGIN", "4097", kept, "4097 is outside 0 to 4096" },
		{ "LABEL_MARGIN", "-1", kept, "-1 is outside 0 to 4096" },
		{ "LABEL_MARGIN", "99999999999", kept, "99999999999 is outside 0 to 4096" }, // no int holds it
		{ "LABEL_MARGIN", "4294967299", kept, "4294967299 is outside 0 to 4096" }, // 2^32 + 3: not wrapped to 3
		{ "COMBOBOX_POPUP_MAX_HEIGHT", "2000000000", kept, "2000000000 is outside 0 to 4096" },
		{ "BUTTON_HAS_CHECKBOX", "-1", kept, "-1 is outside 0 to 4096" },
		{ "BUTTON_DISPLACEMENT", "-4096", -4096, "" },
		{ "BUTTON_DISPLACEMENT", "4096", 4096, "" },
		{ "BUTTON_DISPLACEMENT", "-4097", kept, "-4097 is outside -4096 to 4096" },
		{ "TOOLTIP_DISPLACEMENT", "5000", kept, "5000 is outside -4096 to 4096" },
		{ "WINDOWBUTTON_DISPLACEMENT", "-3", -3, "" },
		{ "KNOB_ANGLE_BEGIN", "-30", -30, "" },
	};
	const int label_margin = skin->find_constant("C_LABEL_MARGIN");
	const int separation = skin->find_constant("C_BUTTON_SEPARATION");
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.key) + "=" + c.value);
		const int index = skin->find_constant((std::string("C_") + c.key).c_str());
		ReportRecorder recorder;
		open("bounded", std::string("[constant_list]\nBUTTON_SEPARATION=7\n") + c.key + "=" + c.value + "\nLIST_SPACING=9\n");
		Lines want_reports;
		if (*c.why)
			want_reports.push_back("theme file \"" + path("bounded", "skin.cfg") + "\": constant " + c.key + " refused, " + c.why);
		EXPECT_EQ(recorder.messages(), want_reports);
		EXPECT_EQ(skin->get_constant(index), c.want == kept ? defaults->get_constant(index) : c.want);
		EXPECT_EQ(skin->get_constant(separation), 7);
		EXPECT_EQ(skin->get_constant(skin->find_constant("C_LIST_SPACING")), 9);
		if (index != label_margin) {
			EXPECT_EQ(skin->get_constant(label_margin), defaults->get_constant(label_margin));
		}
	}
}

// A style box's flat margin and bitmap margins are sizes, its margins
// offsets (a negative one is taken from the mode). A key with a number out
// of range is refused with a report naming the file, the key and the box,
// and leaves that part of the box as it was; the box's other keys apply.
TEST_F(ThemeLoaderTest, AStyleBoxNumberOutOfRangeIsRefused) {
	add_image("boxes", "frame.png");
	struct Case {
		const char *entry;
		std::vector<int> want; // flat margin, margins, bitmap margins
		const char *why; // empty: accepted
	};
	const Case cases[] = {
		{ "flat_margin=0", { 0, -1, -1, -1, -1, 0, 0, 0, 0 }, "" },
		{ "flat_margin=4096", { 4096, -1, -1, -1, -1, 0, 0, 0, 0 }, "" },
		{ "flat_margin=4097", { 1, -1, -1, -1, -1, 0, 0, 0, 0 }, "flat_margin of style box \"box\" refused, 4097 is outside 0 to 4096" },
		{ "flat_margin=-1", { 1, -1, -1, -1, -1, 0, 0, 0, 0 }, "flat_margin of style box \"box\" refused, -1 is outside 0 to 4096" },
		{ "margins=-4096,0,4096,-1", { 1, -4096, 0, 4096, -1, 0, 0, 0, 0 }, "" },
		{ "margins=1,2,3,4097", { 1, -1, -1, -1, -1, 0, 0, 0, 0 }, "margins of style box \"box\" refused, 4097 is outside -4096 to 4096" },
		{ "margins=-2147483649,2,3,4", { 1, -1, -1, -1, -1, 0, 0, 0, 0 }, "margins of style box \"box\" refused, -2147483649 is outside -4096 to 4096" },
		{ "bitmaps=0,4096,4096,0,frame.png", { 1, -1, -1, -1, -1, 0, 4096, 4096, 0 }, "" },
		{ "bitmaps=1,1,1,-1,frame.png", { 1, -1, -1, -1, -1, 0, 0, 0, 0 }, "bitmaps of style box \"box\" refused, -1 is outside 0 to 4096" },
		{ "bitmaps=1,5000,1,1,frame.png", { 1, -1, -1, -1, -1, 0, 0, 0, 0 }, "bitmaps of style box \"box\" refused, 5000 is outside 0 to 4096" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.entry);
		painter->calls.clear();
		ReportRecorder recorder;
		open("boxes", std::string("[stylebox]\nname=box\nmode=flat_bitmap\n") + c.entry + "\ndraw_center=false\n[stylebox_list]\nTABBAR_TAB=box\n");
		Lines want_reports;
		if (*c.why)
			want_reports.push_back("theme file \"" + path("boxes", "skin.cfg") + "\": " + c.why);
		EXPECT_EQ(recorder.messages(), want_reports);
		const GUI::StyleBox &box = stylebox("SB_TABBAR_TAB");
		std::vector<int> numbers = { box.flat.margin };
		numbers.insert(numbers.end(), box.margins, box.margins + 4);
		numbers.insert(numbers.end(), box.bitmap_margins, box.bitmap_margins + 4);
		EXPECT_EQ(numbers, c.want);
		EXPECT_EQ(box.mode, GUI::StyleBox::MODE_FLAT_BITMAP);
		EXPECT_FALSE(box.draw_center);
		// A refused bitmaps entry loads nothing.
		bool loads = std::string(c.entry).find("bitmaps=") == 0 && !*c.why;
		EXPECT_EQ(painter->calls_to("load_bitmap").size(), loads ? 1u : 0u);
		EXPECT_EQ(box.bitmap >= 0, loads);
	}
}

TEST_F(ThemeLoaderTest, StyleBoxesAreNamedDefinedAndBoundToSkinEntries) {
	add_image("boxes", "frame.png");
	open("boxes",
			"[stylebox]\n"
			"mode=flat\n" // before the first name: nothing to change yet
			"name=plain\n"
			"mode=flat\n"
			"color_upleft=1,2,3\n"
			"color_downright=4\n"
			"color_center=300,0,0\n"
			"flat_margin=3\n"
			"margins=1,2,3,4\n"
			"draw_center=false\n"
			"blend=true\n"
			"[stylebox]\n"
			"flat_margin=7\n" // a new section starts without a box again
			"name=framed\n"
			"mode=bitmap\n"
			"margins=1,2,3\n" // three numbers: unchanged
			"bitmaps=5,6,7,8,frame.png\n"
			"draw_center=yes\n"
			"[stylebox]\n"
			"name=twice\n"
			"mode=flat\n"
			"[stylebox]\n"
			"name=twice\n"
			"mode=flat_bitmap\n"
			"[stylebox_list]\n"
			"TABBAR_TAB=plain\n"
			"TABBAR_RAISED=framed\n"
			"BUTTON_NORMAL=twice\n"
			"BUTTON_PRESSED=nobody\n"
			"NO_SUCH_BOX=plain\n");

	const GUI::StyleBox &plain = stylebox("SB_TABBAR_TAB");
	EXPECT_EQ(plain.mode, GUI::StyleBox::MODE_FLAT);
	EXPECT_EQ(plain.flat.border_upleft, GUI::Color(1, 2, 3));
	EXPECT_EQ(plain.flat.border_downright, GUI::Color(4, 4, 4));
	EXPECT_EQ(plain.flat.center, GUI::Color(44, 0, 0));
	EXPECT_EQ(plain.flat.margin, 3);
	EXPECT_FALSE(plain.flat.blend);
	EXPECT_EQ(std::vector<int>(plain.margins, plain.margins + 4), std::vector<int>({ 1, 2, 3, 4 }));
	EXPECT_FALSE(plain.draw_center);
	EXPECT_EQ(plain.bitmap, GUI::INVALID_BITMAP_ID);

	const GUI::StyleBox &framed = stylebox("SB_TABBAR_RAISED");
	EXPECT_EQ(framed.mode, GUI::StyleBox::MODE_BITMAP);
	EXPECT_EQ(framed.flat.margin, 1);
	EXPECT_EQ(std::vector<int>(framed.margins, framed.margins + 4), std::vector<int>({ -1, -1, -1, -1 }));
	EXPECT_GE(framed.bitmap, 0);
	EXPECT_EQ(std::vector<int>(framed.bitmap_margins, framed.bitmap_margins + 4), std::vector<int>({ 5, 6, 7, 8 }));
	EXPECT_FALSE(framed.draw_center); // only "true" is true

	// Of two boxes of one name, the one defined last.
	EXPECT_EQ(stylebox("SB_BUTTON_NORMAL").mode, GUI::StyleBox::MODE_FLAT_BITMAP);
	// A name no box bears changes nothing.
	EXPECT_EQ(stylebox("SB_BUTTON_PRESSED").mode, defaults->get_stylebox(defaults->find_stylebox("SB_BUTTON_PRESSED")).mode);
	EXPECT_EQ(stylebox("SB_BUTTON_PRESSED").flat.margin, defaults->get_stylebox(defaults->find_stylebox("SB_BUTTON_PRESSED")).flat.margin);

	// Boxes live for one open: a later theme cannot bind them.
	open("later", "[stylebox_list]\nTABBAR_TAB=plain\n");
	EXPECT_EQ(stylebox("SB_TABBAR_TAB").mode, defaults->get_stylebox(defaults->find_stylebox("SB_TABBAR_TAB")).mode);
}

TEST_F(ThemeLoaderTest, ABoxIsBoundOnlyOnceItIsDefined) {
	open("order", "[stylebox_list]\nTABBAR_TAB=late\n[stylebox]\nname=late\nmode=flat\n");
	EXPECT_EQ(stylebox("SB_TABBAR_TAB").mode, defaults->get_stylebox(defaults->find_stylebox("SB_TABBAR_TAB")).mode);
}

// A bitmap file named by several entries of the lists is loaded once per
// open; a style box's own "bitmaps" key loads its file every time.
TEST_F(ThemeLoaderTest, BitmapsAreLoadedOncePerOpenThroughTheCache) {
	add_image("icons", "check.png");
	const std::string theme =
			"[bitmap_list]\n"
			"BUTTON_CHECKED=check.png\n"
			"CHECKBUTTON_CHECKED=check.png\n"
			"BUTTON_UNCHECKED=missing.png\n"
			"NO_SUCH_BITMAP=check.png\n"
			"[stylebox]\n"
			"name=a\n"
			"bitmaps=1,1,1,1,check.png\n"
			"[stylebox]\n"
			"name=b\n"
			"bitmaps=1,1,1,1,check.png\n";
	open("icons", theme);
	const std::string check = "\"" + path("icons", "check.png") + "\"";
	EXPECT_EQ(painter->calls_to("load_bitmap"), Lines({ check, "\"" + path("icons", "missing.png") + "\"", check, check }));
	GUI::BitmapID checked = skin->get_bitmap(skin->find_bitmap("BITMAP_BUTTON_CHECKED"));
	EXPECT_GE(checked, 0);
	EXPECT_EQ(skin->get_bitmap(skin->find_bitmap("BITMAP_CHECKBUTTON_CHECKED")), checked);
	EXPECT_EQ(skin->get_bitmap(skin->find_bitmap("BITMAP_BUTTON_UNCHECKED")), GUI::INVALID_BITMAP_ID);

	painter->calls.clear();
	loader->open("icons");
	EXPECT_EQ(painter->calls_to("load_bitmap").size(), 4u);
}

TEST_F(ThemeLoaderTest, FontsAreBuiltFromTheirDescriptionFiles) {
	add_image("fonts", "glyphs.png");
	write("fonts/label.fnt",
			"[info]\n"
			"height=16\n"
			"ascent=12\n"
			"other=3\n"
			"[characters]\n"
			"65=0,0,8,12,2,glyphs.png\n"
			"66=8,0,7,12,glyphs.png\n" // no offset: 0
			"67=0,0,0,12,glyphs.png\n" // no width: no glyph
			"68=0,0,8,0,glyphs.png\n" // no height: no glyph
			"69=1,2,3\n" // too few pieces
			"70=0,0,8,12,missing.png\n"
			"70000=0,0,8,12,glyphs.png\n" // no character of the font has that code
			"-5=0,0,8,12,glyphs.png\n");
	open("fonts", "[font_list]\nLABEL=label.fnt\nBUTTON=label.fnt\nNO_SUCH_FONT=label.fnt\n");

	GUI::FontID font = skin->get_font(skin->find_font("FONT_LABEL"));
	ASSERT_GE(font, 0);
	EXPECT_EQ(skin->get_font(skin->find_font("FONT_BUTTON")), font); // one file, one font
	EXPECT_EQ(painter->get_font_height(font), 16);
	EXPECT_EQ(painter->get_font_ascent(font), 12);
	EXPECT_EQ(painter->get_font_char_width(font, 'A'), 8);
	EXPECT_EQ(painter->get_font_char_width(font, 'B'), 7);
	int glyphs = 0;
	for (int code = 0; code < 65536; code++) {
		if (painter->get_font_char_width(font, String::CharType(code)) > 0)
			glyphs++;
	}
	EXPECT_EQ(glyphs, 2);
	// The vertical offsets: A sits 2 pixels lower than B.
	painter->calls.clear();
	painter->draw_char(font, GUI::Point(0, 12), 'A', GUI::Color());
	painter->draw_char(font, GUI::Point(0, 12), 'B', GUI::Color());
	std::vector<std::string> drawn = painter->calls_to("draw_bitmap");
	ASSERT_EQ(drawn.size(), 2u);
	EXPECT_NE(drawn[0].find("(0,2) (0,0,8,12)"), std::string::npos) << drawn[0];
	EXPECT_NE(drawn[1].find("(0,0) (8,0,7,12)"), std::string::npos) << drawn[1];
}

TEST_F(ThemeLoaderTest, AFontFileThatMakesNoFontChangesNothing) {
	add_image("fonts", "glyphs.png");
	struct Case {
		const char *name;
		const char *file;
	};
	const Case cases[] = {
		{ "no height", "[info]\nheight=0\nascent=12\n[characters]\n65=0,0,8,12,glyphs.png\n" },
		{ "no ascent", "[info]\nheight=16\n[characters]\n65=0,0,8,12,glyphs.png\n" },
		{ "info ends the file", "[characters]\n65=0,0,8,12,glyphs.png\n[info]\nheight=16\nascent=12\n" },
		{ "no info", "[characters]\n65=0,0,8,12,glyphs.png\n" },
		{ "empty", "" },
	};
	const int label = skin->find_font("FONT_LABEL");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write("fonts/label.fnt", c.file);
		open("fonts", "[font_list]\nLABEL=label.fnt\n");
		EXPECT_EQ(skin->get_font(label), defaults->get_font(label));
		EXPECT_EQ(painter->calls_to("load_bitmap"), Lines());
		painter->calls.clear();
	}
	// A font file that is not there.
	ReportRecorder recorder;
	open("fonts", "[font_list]\nLABEL=nothing.fnt\n");
	EXPECT_EQ(skin->get_font(label), defaults->get_font(label));
}

// A font's numbers are bounded: one out of range refuses the whole font with
// a report naming the file, the number and the glyph, frees what was built
// of it and leaves the skin's font as it was.
TEST_F(ThemeLoaderTest, AFontWithANumberOutOfRangeIsRefused) {
	add_image("fonts", "glyphs.png");
	const std::string info = "[info]\nheight=16\nascent=12\n[characters]\n";
	struct Case {
		const char *name;
		std::string file;
		std::string why;
	};
	const Case cases[] = {
		{ "two glyphs 2000000000 wide", info + "65=0,0,2000000000,12,glyphs.png\n66=0,0,2000000000,12,glyphs.png\n",
				"glyph 65 has width 2000000000, outside 0 to 4096" },
		{ "ascent 2000000000, offset -2000000000", "[info]\nheight=16\nascent=2000000000\n[characters]\n65=0,0,8,12,-2000000000,glyphs.png\n",
				"ascent 2000000000 is outside 0 to 4096" },
		{ "a late glyph's offset", info + "65=0,0,8,12,glyphs.png\n66=0,0,8,12,-4097,glyphs.png\n", "glyph 66 has vertical offset -4097, outside -4096 to 4096" },
		{ "height 4097", "[info]\nheight=4097\nascent=12\n", "height 4097 is outside 0 to 4096" },
		{ "negative ascent", "[info]\nheight=16\nascent=-1\n", "ascent -1 is outside 0 to 4096" },
		{ "ascent above the height", "[info]\nheight=8\nascent=12\n[characters]\n65=0,0,8,12,glyphs.png\n",
				"descent -4 (height 8 less ascent 12) is outside 0 to 4096" },
		{ "negative width", info + "65=0,0,-1,12,glyphs.png\n", "glyph 65 has width -1, outside 0 to 4096" },
		{ "glyph height 5000", info + "65=0,0,8,5000,glyphs.png\n", "glyph 65 has height 5000, outside 0 to 4096" },
		{ "x past any bitmap", info + "65=4097,0,8,12,glyphs.png\n", "glyph 65 has x 4097, outside 0 to 4096" },
		{ "negative y", info + "65=0,-2,8,12,glyphs.png\n", "glyph 65 has y -2, outside 0 to 4096" },
		// A number no int holds is not wrapped into range.
		{ "width 2^32 + 8", info + "65=0,0,4294967304,12,glyphs.png\n", "glyph 65 has width 4294967304, outside 0 to 4096" },
	};
	const int label = skin->find_font("FONT_LABEL");
	auto fonts_in_use = [&]() {
		int count = 0;
		for (GUI::FontID id = 0; id < 32; id++)
			count += painter->is_font_valid(id);
		return count;
	};
	const int fonts_before = fonts_in_use();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write("fonts/label.fnt", c.file);
		ReportRecorder recorder;
		open("fonts", "[font_list]\nLABEL=label.fnt\n");
		EXPECT_EQ(recorder.messages(), Lines({ "font file \"" + path("fonts", "label.fnt") + "\" refused: " + c.why }));
		EXPECT_EQ(skin->get_font(label), defaults->get_font(label));
		EXPECT_EQ(fonts_in_use(), fonts_before);
	}

	// The edges themselves are sound.
	write("fonts/label.fnt", "[info]\nheight=4096\nascent=4096\n[characters]\n65=4096,4096,4096,4096,-4096,glyphs.png\n66=0,0,1,1,4096,glyphs.png\n");
	ReportRecorder recorder;
	open("fonts", "[font_list]\nLABEL=label.fnt\n");
	EXPECT_EQ(recorder.messages(), Lines());
	GUI::FontID font = skin->get_font(label);
	ASSERT_TRUE(painter->is_font_valid(font));
	EXPECT_EQ(painter->get_font_height(font), 4096);
	EXPECT_EQ(painter->get_font_descent(font), 0);
	EXPECT_EQ(painter->get_font_string_width(font, "ABBA"), 2 * 4096 + 2);
}

// A theme names files inside its own folder only: a name that is absolute or
// climbs out is refused with a report, and nothing outside is opened.
TEST_F(ThemeLoaderTest, FilesOutsideTheThemeAreRefused) {
	add_image("outside", "ok.png");
	write("outside/../x.png", "");
	const int checked = skin->find_bitmap("BITMAP_BUTTON_CHECKED");
	struct Case {
		const char *entry;
		const char *report;
	};
	const Case cases[] = {
		{ "[bitmap_list]\nBUTTON_CHECKED=../x.png\n", "content path refused (parent folder): ../x.png" },
		{ "[bitmap_list]\nBUTTON_CHECKED=/etc/x.png\n", "content path refused (absolute): /etc/x.png" },
		{ "[bitmap_list]\nBUTTON_CHECKED=a/../../x.png\n", "content path refused (parent folder): a/../../x.png" },
		{ "[bitmap_list]\nBUTTON_CHECKED=..\\x.png\n", "content path refused (backslash): ..\\x.png" },
		{ "[stylebox]\nname=box\nbitmaps=1,1,1,1,../x.png\n[stylebox_list]\nTABBAR_TAB=box\n", "content path refused (parent folder): ../x.png" },
		{ "[font_list]\nLABEL=../label.fnt\n", "content path refused (parent folder): ../label.fnt" },
	};
	write("label.fnt", "[info]\nheight=16\nascent=12\n[characters]\n65=0,0,8,12,ok.png\n");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.entry);
		painter->calls.clear();
		ReportRecorder recorder;
		open("outside", c.entry);
		EXPECT_EQ(recorder.messages(), Lines({ c.report }));
		EXPECT_EQ(painter->calls_to("load_bitmap"), Lines());
		EXPECT_EQ(painter->calls_to("create_font"), Lines());
		EXPECT_EQ(skin->get_bitmap(checked), defaults->get_bitmap(checked));
		EXPECT_EQ(stylebox("SB_TABBAR_TAB").bitmap, GUI::INVALID_BITMAP_ID);
	}

	// A glyph's bitmap outside the theme is refused too; the font is made
	// without it.
	write("outside/label.fnt", "[info]\nheight=16\nascent=12\n[characters]\n65=0,0,8,12,../ok.png\n66=0,0,8,12,ok.png\n");
	painter->calls.clear();
	ReportRecorder recorder;
	open("outside", "[font_list]\nLABEL=label.fnt\n");
	EXPECT_EQ(recorder.messages(), Lines({ "content path refused (parent folder): ../ok.png" }));
	GUI::FontID font = skin->get_font(skin->find_font("FONT_LABEL"));
	EXPECT_EQ(painter->get_font_char_width(font, 'A'), 0);
	EXPECT_EQ(painter->get_font_char_width(font, 'B'), 8);
}

TEST_F(ThemeLoaderTest, WithoutAWindowNothingIsApplied) {
	GUI::ThemeLoader *lost = pool_new(GUI::ThemeLoader(config, nullptr));
	write("t/skin.cfg", "[color_list]\nLABEL_FONT_SHADOW=1\n");
	ReportRecorder recorder;
	lost->set_theme_path(String::from_utf8(themes.get_path().c_str()));
	lost->open("t");
	EXPECT_EQ(recorder.messages(), Lines({ "Condition ' !root ' failed." }));
	pool_delete(lost);
}

// The loader owns neither its window nor its settings file, and a script
// may free either before it: an open afterwards is refused with a report
// and touches neither.
TEST_F(ThemeLoaderTest, AWindowOrSettingsFileFreedFirstIsNotUsed) {
	write("t/skin.cfg", "[color_list]\nLABEL_FONT_SHADOW=1\n");
	GUI::Skin *other_skin = pool_new(GUI::Skin);
	GUI::Window *window = pool_new(GUI::Window(painter, timer, other_skin));
	FileAccess *other_file = FileAccess::create();
	ConfigFile *settings = pool_new(ConfigFile(other_file));
	GUI::ThemeLoader *window_gone = pool_new(GUI::ThemeLoader(settings, window));
	GUI::ThemeLoader *settings_gone = pool_new(GUI::ThemeLoader(settings, root));
	window_gone->set_theme_path(String::from_utf8(themes.get_path().c_str()));
	settings_gone->set_theme_path(String::from_utf8(themes.get_path().c_str()));

	pool_delete(window);
	ReportRecorder recorder;
	window_gone->open("t");
	EXPECT_EQ(recorder.messages(), Lines({ "Condition ' !root ' failed." }));

	pool_delete(settings);
	settings_gone->open("t");
	EXPECT_EQ(recorder.messages(), Lines({ "Condition ' !root ' failed.", "Condition ' !config ' failed." }));
	EXPECT_EQ(skin->get_color(color_index("COLOR_LABEL_FONT_SHADOW")), defaults->get_color(color_index("COLOR_LABEL_FONT_SHADOW")));

	pool_delete(window_gone);
	pool_delete(settings_gone);
	pool_delete(other_file);
	pool_delete(other_skin);
}

// A handler of the settings file's own (a script's) may delete the loader
// while its open reads: what was read before stays applied, and the open
// ends without touching the loader again.
class LoaderDeleter : public SignalTarget {
public:
	GUI::ThemeLoader *loader = nullptr;
	void on_entry(String p_section, String p_key, String p_value) {
		if (!loader)
			return;
		pool_delete(loader);
		loader = nullptr;
	}
};

TEST_F(ThemeLoaderTest, ALoaderDeletedWhileItOpensStopsThere) {
	write("t/skin.cfg", "[constant_list]\nLABEL_MARGIN=9\nLIST_SPACING=7\n");
	FileAccess *own_file = FileAccess::create();
	ConfigFile *own_config = pool_new(ConfigFile(own_file)); // the fixture's loader hears the fixture's
	LoaderDeleter deleter;
	deleter.loader = pool_new(GUI::ThemeLoader(own_config, root));
	deleter.loader->set_theme_path(String::from_utf8(themes.get_path().c_str()));
	own_config->read_entry_signal.connect(Method3<String, String, String>(&deleter, &LoaderDeleter::on_entry));
	ReportRecorder recorder;
	deleter.loader->open("t");
	EXPECT_EQ(deleter.loader, nullptr);
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_EQ(skin->get_constant(skin->find_constant("C_LABEL_MARGIN")), 9);
	EXPECT_EQ(skin->get_constant(skin->find_constant("C_LIST_SPACING")), defaults->get_constant(defaults->find_constant("C_LIST_SPACING")));
	pool_delete(own_config);
	pool_delete(own_file);
}
