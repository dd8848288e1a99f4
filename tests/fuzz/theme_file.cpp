// Theme folders: GUI::ThemeLoader::open of a theme whose "/skin.cfg" is the
// input up to its first NUL byte and whose "font.fnt" is the rest, which the
// skin file may name in its font_list (and "glyphs.png" in its glyph lines).
// The painter makes a bitmap of every file it is asked for, up to a table
// of its own.
//
// Every file the loader hands the painter lies inside the theme folder (no
// ".." segment below it); every skin font and bitmap is the default one or
// one the painter made; the pools end as they began.
#include <cstring>
#include <filesystem>
#include <string>

#include "fileio/config_file.h"
#include "game/theme_loader.h"
#include "gui/base/skin.h"
#include "gui/base/window.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/null_painter.h"
#include "types/global_vars.h"

using namespace GUI;

namespace {

const int PAINTER_BITMAPS = 256;

class ThemePainter : public NullPainter {
public:
	std::string folder; // the theme folder, with its trailing "/"
	int bitmaps = 0;

	BitmapID load_bitmap(const String &p_file) override {
		std::string path = p_file.utf8().get_data();
		FUZZ_CHECK(path.compare(0, folder.size(), folder) == 0);
		std::string rest = "/" + path.substr(folder.size()) + "/";
		FUZZ_CHECK(rest.find("/../") == std::string::npos);
		return bitmaps < PAINTER_BITMAPS ? bitmaps++ : INVALID_BITMAP_ID;
	}
	bool is_bitmap_valid(BitmapID p_bitmap) override { return p_bitmap >= 0 && p_bitmap < bitmaps; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	std::filesystem::create_directories(scratch_dir() / "theme");
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	const uint8_t *nul = static_cast<const uint8_t *>(memchr(p_data, 0, p_size));
	size_t skin_size = nul ? size_t(nul - p_data) : p_size;
	write_scratch_file("theme/skin.cfg", p_data, skin_size);
	write_scratch_file("theme/font.fnt", nul ? nul + 1 : p_data, nul ? p_size - skin_size - 1 : 0);

	PoolBalance balance;
	{
		GlobalVars *vars = pool_new(GlobalVars);
		FileAccess *file = FileAccess::create();
		ConfigFile *config = pool_new(ConfigFile(file));
		ThemePainter *painter = new ThemePainter;
		painter->folder = scratch_dir().get_path() + "/theme/";
		Skin *skin = pool_new(Skin);
		Skin *defaults = pool_new(Skin);
		Window *root = pool_new(Window(painter, nullptr, skin));
		ThemeLoader *loader = pool_new(ThemeLoader(config, root));
		loader->set_theme_path(String::from_utf8(scratch_dir().get_path().c_str()));
		loader->open("theme");

		for (int i = 0; i < skin->get_font_count(); i++)
			FUZZ_CHECK(skin->get_font(i) == defaults->get_font(i) || painter->is_font_valid(skin->get_font(i)));
		for (int i = 0; i < skin->get_bitmap_count(); i++)
			FUZZ_CHECK(skin->get_bitmap(i) == defaults->get_bitmap(i) || painter->is_bitmap_valid(skin->get_bitmap(i)));
		for (int i = 0; i < skin->get_stylebox_count(); i++) {
			BitmapID bitmap = skin->get_stylebox(i).bitmap;
			FUZZ_CHECK(bitmap == defaults->get_stylebox(i).bitmap || painter->is_bitmap_valid(bitmap));
		}

		pool_delete(loader);
		pool_delete(root);
		pool_delete(defaults);
		pool_delete(skin);
		delete painter;
		pool_delete(config);
		pool_delete(file);
		pool_delete(vars);
	}
	return 0;
}
