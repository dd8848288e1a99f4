// Textures and their files: loading, "import", "make_local_files" and the
// persistent creator, over real files in a temporary resource folder and a
// folder-of-files object database.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "drivers/opengl/texture_gl.h"
#include "drivers/posix/dir_access_posix.h"
#include "drivers/posix/file_access_posix.h"
#include "fileio/iapi_db_file.h"
#include "fileio/image_loader.h"
#include "fileio/image_loader_png.h"
#include "fileio/png_mem_compress.h"
#include "tests/drivers/opengl/surface_arrays.h"
#include "tests/render/support/gl_window.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_text.h"
#include "types/global_vars.h"

namespace {

// The resource folder is the test's folder; textures go to its "textures"
// folder and stored objects to its "db" folder.
class TextureFilesTest : public GLTest {
protected:
	// Declared before the other members, so the folder outlives them.
	TempDir dir;
	// Registered with ImageLoader by address, so it has to be unregistered before the fixture
	// goes; TearDown does that.
	ImageLoader_PNG png_loader;
	// vars and db start as null so that TearDown can tell what SetUp managed to create.
	GlobalVars *vars = nullptr;
	IAPI_DB_File *db = nullptr;

	void SetUp() override {
		GLTest::SetUp();
		// A skip or fatal failure in GLTest::SetUp returns only from that function. Without this
		// test the rest would run without a context.
		if (IsSkipped() || HasFatalFailure())
			return;
		// The file and folder drivers come first: DirAccess::create below depends on a registered
		// driver.
		FileAccessPosix::register_driver();
		DirAccessPosix::register_driver();
		ImageLoader::add_image_format_loader(&png_loader);
		vars = pool_new(GlobalVars);
		vars->set("path/resources", text(dir.get_path()));
		DirAccess *d = DirAccess::create();
		d->make_dir(text(dir / "textures"));
		d->make_dir(text(dir / "db"));
		pool_delete(d);
		testing::internal::CaptureStdout(); // the database prints its folder
		db = pool_new(IAPI_DB_File(text(dir / "db")));
		testing::internal::GetCapturedStdout();
		// From here on make_local_files stores its objects in this database.
		persist->set_db(db);
	}
	void TearDown() override {
		// gtest runs TearDown even after a skipped SetUp, so each pointer is tested first. The
		// database is taken out of persist before it is deleted, otherwise persist would keep a
		// pointer to freed memory.
		if (persist)
			persist->set_db(nullptr);
		if (db)
			pool_delete(db);
		if (vars)
			pool_delete(vars);
		ImageLoader::reset_for_tests();
		FileAccess::create_func = nullptr;
		DirAccess::create_func = nullptr;
		GLTest::TearDown();
	}

	static String text(const std::string &p_utf8) { return String::from_utf8(p_utf8.c_str()); }

	// A 2 x 1 RGB picture written as a PNG file at p_name in the folder.
	void write_png(const std::string &p_name) {
		// The picture is compressed by the project's own PNG writer, so the tests need no picture
		// files beside them.
		DVector<Uint8> png = PNG_MemCompress::compress(Image(2, 1, Image::FORMAT_RGB, dvector_of<Uint8>({ 10, 20, 30, 40, 50, 60 })));
		std::string file;
		for (int i = 0; i < png.size(); i++)
			file += char(png[i]);
		dir.write_file(p_name, file);
	}

	// Gives the texture a file name without loading anything. Many tests rely on this and name
	// files that do not exist.
	static IRef<Texture_GL> make(const String &p_file) {
		IRef<Texture_GL> texture;
		texture.create();
		texture->set_storage_file(p_file);
		return texture;
	}

	// Calls a method by its name with a list of variants, the way "import" and "make_local_files"
	// are reached when no C++ method is called directly.
	static Variant call(const IRef<Texture_GL> &p_texture, const char *p_method, std::initializer_list<Variant> p_params = {}) {
		List<Variant> params;
		for (const Variant &param : p_params)
			params.push_back(param);
		return p_texture->call(p_method, params);
	}

	// An object counts as stored once the database has an ID for its path; whether a picture file
	// exists there is a separate question, asked with dir.exists.
	bool stored(const char *p_path) { return db->get_ID(p_path) != OBJ_INVALID_ID; }
};

TEST_F(TextureFilesTest, LoadingAFileMakesItTheTexturesFile) {
	write_png("a.png");
	IRef<Texture_GL> texture = make(String());
	EXPECT_EQ(texture->load(String("res://a.png"), 0), OK);
	EXPECT_EQ(utf8_of(texture->get_file()), "res://a.png");
	EXPECT_EQ(texture->get_width(), 2);
	EXPECT_EQ(texture->get_format(), Image::FORMAT_RGB);

	ReportRecorder recorder;
	EXPECT_EQ(texture->load(String("res://missing.png"), 0), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(recorder.messages().back(), "Condition ' err != OK ' failed. returned: err");
	// The report before it names the path given, the file tried and why.
	ASSERT_GE(recorder.count(), 2u);
	EXPECT_EQ(recorder.messages()[recorder.count() - 2], "image file not loaded: res://missing.png (" + dir / "missing.png" + "): missing");
	// The failed load leaves the file name and size of the first one in place, so a wrong path
	// does not empty a texture already in use.
	EXPECT_EQ(utf8_of(texture->get_file()), "res://a.png");
	EXPECT_EQ(texture->get_width(), 2);
}

TEST_F(TextureFilesTest, ImportNeedsAPathAndFlags) {
	write_png("a.png");
	IRef<Texture_GL> texture = make(String());
	{
		ReportRecorder recorder;
		// The result type tells the two outcomes apart: NIL means the import was not tried for
		// lack of parameters, INT carries the error code of the load.
		EXPECT_EQ(call(texture, "import", { Variant("res://a.png") }).get_type(), Variant::NIL);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_params.size()<2 ' failed. returned: Variant()" });
		EXPECT_FALSE(texture->is_active());
	}
	Variant result = call(texture, "import", { Variant("res://a.png"), Variant(Texture::FLAG_REPEAT) });
	EXPECT_EQ(result.get_type(), Variant::INT);
	EXPECT_EQ(result.get_int(), OK);
	EXPECT_EQ(texture->get_flags(), Texture::FLAG_REPEAT);
	EXPECT_TRUE(call(texture, "needs_presave").get_bool());
	// A method name the texture does not know gives NIL.
	EXPECT_EQ(call(texture, "other").get_type(), Variant::NIL);
}

TEST_F(TextureFilesTest, LocalFilesOfResourcesStayWhereTheyAre) {
	IRef<Texture_GL> texture = make("res://a.png");
	ReportRecorder recorder;
	EXPECT_EQ(call(texture, "make_local_files").get_type(), Variant::NIL);
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_EQ(utf8_of(texture->get_file()), "res://a.png");
	EXPECT_FALSE(stored("textures/a.png"));
}

TEST_F(TextureFilesTest, ATextureFolderFileIsOnlyStored) {
	IRef<Texture_GL> texture = make("tex://x/b.png");
	call(texture, "make_local_files");
	EXPECT_TRUE(stored("textures/b.png"));
	EXPECT_EQ(utf8_of(texture->get_file()), "tex://x/b.png");
	EXPECT_FALSE(dir.exists("textures/b.png"));
}

TEST_F(TextureFilesTest, APlainFileIsCopiedIntoTheTextureFolder) {
	struct Case {
		const char *name;
		std::string file_name; // in the test's folder
		std::string texture_name;
	};
	// Both separators end a folder name, also on POSIX, where a backslash is an ordinary
	// character. From "sub\d.png" only "d.png" is kept as the name in the texture folder.
	const Case cases[] = {
		{ "slashes", "c.png", "c.png" },
		{ "backslashes", "sub\\d.png", "d.png" }, // one file whose name holds a backslash
	};
	for (const Case &c : cases) {
		dir.write_file(c.file_name, "picture bytes");
		IRef<Texture_GL> texture = make(text(dir / c.file_name));
		ReportRecorder recorder;
		call(texture, "make_local_files");
		EXPECT_EQ(recorder.count(), 0u) << c.name;
		EXPECT_EQ(dir.read_file("textures/" + c.texture_name), "picture bytes") << c.name;
		EXPECT_EQ(utf8_of(texture->get_file()), "tex://" + c.texture_name) << c.name;
		EXPECT_TRUE(stored(("textures/" + c.texture_name).c_str())) << c.name;
	}
}

TEST_F(TextureFilesTest, RefusedLocalFilesChangeNothing) {
	dir.write_file("e.png", "picture bytes");
	struct Case {
		const char *name;
		std::string file;
		std::string report;
	};
	// The first four have no usable name: what follows the separator is empty, "..", "." or, after
	// the backslash in the fourth, "../../e.png", a path that would lead out of the texture
	// folder. The last two have a good name but no file that can be read, which is found out in a
	// second check with its own report.
	const Case cases[] = {
		{ "folder path", dir / "pictures/", "make_local_files: no file name in " + (dir / "pictures/") },
		{ "parent folder", dir / "..", "make_local_files: no file name in " + (dir / "..") },
		{ "current folder", "sub\\.", "make_local_files: no file name in sub\\." },
		{ "a path after the backslash", "x\\../../e.png", "make_local_files: no file name in x\\../../e.png" },
		{ "missing source", dir / "none.png", "make_local_files: not a readable file: " + (dir / "none.png") },
		{ "folder as source", dir.get_path() + "/textures", "make_local_files: not a readable file: " + dir.get_path() + "/textures" },
	};
	for (const Case &c : cases) {
		IRef<Texture_GL> texture = make(text(c.file));
		ReportRecorder recorder;
		// The method returns NIL when it succeeds too, so the report is the only sign of a
		// refusal.
		EXPECT_EQ(call(texture, "make_local_files").get_type(), Variant::NIL) << c.name;
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report }) << c.name;
		EXPECT_EQ(utf8_of(texture->get_file()), c.file) << c.name;
	}
	EXPECT_FALSE(stored("textures/e.png"));
	EXPECT_FALSE(dir.exists("textures/e.png"));

	// A built-in texture has no file to make local.
	IRef<Texture_GL> built_in = make(text(dir / "e.png"));
	// The file exists and its name is set, so it is the storage mode alone that prevents the copy.
	built_in->set_storage_mode(Texture::STORAGE_BUILT_IN);
	call(built_in, "make_local_files");
	EXPECT_FALSE(dir.exists("textures/e.png"));
}

TEST_F(TextureFilesTest, WithoutADatabaseNothingIsCopiedOrStored) {
	persist->set_db(nullptr);
	dir.write_file("f.png", "picture bytes");
	// One path would be copied and then stored, the other only stored. Both must stop at the
	// missing database before anything is written; a copy made first would be a file that no
	// stored object refers to.
	for (const std::string &file : { dir / "f.png", std::string("tex://f.png") }) {
		IRef<Texture_GL> texture = make(text(file));
		ReportRecorder recorder;
		EXPECT_EQ(call(texture, "make_local_files").get_type(), Variant::NIL);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !db ' failed. returned: Variant()" }) << file;
		EXPECT_EQ(utf8_of(texture->get_file()), file);
	}
	EXPECT_FALSE(dir.exists("textures/f.png"));
}

TEST_F(TextureFilesTest, TheCreatorLoadsTheStoredFileOrFormat) {
	write_png("a.png");
	// The table holds what a stored texture was saved with. A "file" entry makes the creator load
	// that file, a "format" entry makes it create empty storage of the given size.
	Table<String, Variant> params;
	params.set("file", "res://a.png");
	params.set("flags", 4);
	IRef<Texture_GL> loaded = Texture_GL::instance_func("Texture", params);
	ASSERT_FALSE(loaded.is_null());
	EXPECT_TRUE(loaded->is_active());
	EXPECT_EQ(loaded->get_width(), 2);
	EXPECT_EQ(loaded->get_flags(), 4);
	EXPECT_EQ(utf8_of(loaded->get_file()), "res://a.png");
	EXPECT_EQ(loaded->get_storage_mode(), Texture::STORAGE_FILE);

	Table<String, Variant> built;
	built.set("format", "grayscale_alpha");
	built.set("width", 3);
	built.set("height", 5);
	built.set("flags", 0);
	IRef<Texture_GL> made = Texture_GL::instance_func("Texture", built);
	EXPECT_TRUE(made->is_active());
	EXPECT_EQ(made->get_format(), Image::FORMAT_GRAYSCALE_ALPHA);
	EXPECT_EQ(made->get_height(), 5);
	EXPECT_EQ(made->get_storage_mode(), Texture::STORAGE_BUILT_IN) << "stored by its format, it is stored that way again";

	// The same table is used again, so width, height and flags keep their earlier values and only
	// the format name is unknown.
	built.set("format", "cmyk");
	IRef<Texture_GL> unknown = Texture_GL::instance_func("Texture", built);
	EXPECT_EQ(unknown->get_format(), Image::FORMAT_RGBA) << "an unknown name is RGBA";

	Table<String, Variant> empty;
	empty.set("file", "");
	empty.set("flags", 22);
	IRef<Texture_GL> inactive = Texture_GL::instance_func("Texture", empty);
	// The creator returns a texture even when there is nothing to load; is_active, not a null
	// reference, tells whether it has content.
	ASSERT_FALSE(inactive.is_null());
	EXPECT_FALSE(inactive->is_active());
}

TEST_F(TextureFilesTest, TheCreatorRefusesWhatStoredObjectsMayNotAsk) {
	write_png("a.png");
	dir.write_file("../outside.png", "x");
	struct Case {
		const char *name;
		std::vector<std::pair<const char *, Variant>> params;
		std::vector<std::string> reports;
		bool active;
		int flags;
	};
	// a.png exists, so the absolute path is refused for its form and not because the file is
	// missing. Missing flags do not stop the load: they are reported and 22 is used. Missing sizes
	// do, and both are checked, so leaving out width and height gives two reports. Flags given as
	// text cannot be converted; they are reported and count as 0, and the texture is still
	// created.
	const Case cases[] = {
		{ "no flags", { { "file", "res://a.png" } }, { "Condition ' !p_params.has(\"flags\") ' failed." }, true, 22 },
		{ "absolute file", { { "file", Variant(text(dir / "a.png")) }, { "flags", 0 } }, { "content path refused (absolute): " + (dir / "a.png") }, false, 0 },
		{ "file in the parent folder", { { "file", "res://../outside.png" }, { "flags", 0 } }, { "content path refused (parent folder): res://../outside.png" }, false, 0 },
		{ "another scheme", { { "file", "http://host/a.png" }, { "flags", 0 } }, { "content path refused (scheme): http://host/a.png" }, false, 0 },
		{ "format without width", { { "format", "rgb" }, { "height", 2 }, { "flags", 0 } }, { "Condition ' !p_params.has(\"width\") ' failed." }, false, 0 },
		{ "format without sizes", { { "format", "rgb" }, { "flags", 0 } }, { "Condition ' !p_params.has(\"width\") ' failed.", "Condition ' !p_params.has(\"height\") ' failed." }, false, 0 },
		{ "negative width", { { "format", "rgb" }, { "width", -4 }, { "height", 2 }, { "flags", 0 } }, { "Condition ' p_width<0 || p_height<0 ' failed. returned: ERR_INVALID_PARAMETER" }, false, 0 },
		{ "flags as text", { { "format", "rgb" }, { "width", 1 }, { "height", 1 }, { "flags", "repeat" } }, { "Incompatible Types" }, true, 0 },
	};
	for (const Case &c : cases) {
		Table<String, Variant> params;
		for (const auto &param : c.params)
			params.set(param.first, param.second);
		// Created after the table is filled, so the reports compared come from the creator alone.
		ReportRecorder recorder;
		IRef<Texture_GL> texture = Texture_GL::instance_func("Texture", params);
		ASSERT_FALSE(texture.is_null()) << c.name;
		EXPECT_EQ(recorder.messages(), c.reports) << c.name;
		EXPECT_EQ(texture->is_active(), c.active) << c.name;
		// An inactive texture has no flags worth comparing; those rows carry a 0 that is not
		// looked at.
		if (c.active) {
			EXPECT_EQ(texture->get_flags(), c.flags) << c.name;
		}
	}

	// Without the settings no stored path can be checked, so none is loaded.
	pool_delete(vars);
	// Cleared so that TearDown does not delete the settings a second time.
	vars = nullptr;
	Table<String, Variant> params;
	params.set("file", "res://a.png");
	params.set("flags", 0);
	ReportRecorder recorder;
	IRef<Texture_GL> texture = Texture_GL::instance_func("Texture", params);
	EXPECT_FALSE(texture->is_active());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !vars ' failed. returned: false" });
}

} // namespace
