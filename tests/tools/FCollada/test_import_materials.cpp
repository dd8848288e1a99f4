// Materials and textures of imported polygon groups: colours, transparency
// and texture channels from the common profile, and textures taken from the
// object database or copied into the texture folder, never from or to
// anywhere else.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "tests/tools/FCollada/import_test_support.h"
#include "tools/FCollada/collada_import.h"

namespace fs = std::filesystem;

namespace {

class MaterialImportTest : public ImportTest {
protected:
	ColladaReader::Document document_read;
	std::string path;

	// Writes a document whose node "N" binds the material "mat" (an effect
	// with p_phong) to a triangle, and loads it with the reader.
	bool load(const std::string &p_phong, const std::string &p_images = "", const std::string &p_profile_extra = "",
			const std::string &p_name = "doc.dae") {
		return load_at(docs / p_name, p_phong, p_images, p_profile_extra);
	}
	// The same, written at p_path.
	bool load_at(const std::string &p_path, const std::string &p_phong, const std::string &p_images = "",
			const std::string &p_profile_extra = "") {
		std::string libraries = material_libraries(p_phong, p_images, p_profile_extra) +
				"<library_geometries>" + geometry("g", { 0, 0, 0, 1, 0, 0, 0, 1, 0 }) + "</library_geometries>";
		fs::create_directories(fs::path(p_path).parent_path());
		path = p_path;
		std::ofstream(path) << document(libraries, "<node id=\"n\" name=\"N\">" + geometry_instance("g") + "</node>");
		bool loaded = document_read.load(path);
		EXPECT_TRUE(loaded) << document_read.get_error_text();
		return loaded;
	}
	IRef<Material> import() {
		const ColladaReader::MaterialInstance *mi = find_in(document_read, "N")->get_instance(0)->get_material_instance(0);
		EXPECT_NE(mi, nullptr);
		return mi ? ColladaImport::import_material(mi, ColladaImport::document_folder(path)) : IRef<Material>();
	}
	static RecordedTexture *recorded(const Variant &p_value) {
		IObjRef object = p_value.get_IOBJ();
		return object.is_null() ? nullptr : dynamic_cast<RecordedTexture *>(object.ptr());
	}
	// Every file below p_folder, as paths relative to it.
	static std::set<std::string> files_below(const std::string &p_folder) {
		std::set<std::string> files;
		for (const fs::directory_entry &entry : fs::recursive_directory_iterator(p_folder)) {
			if (entry.is_regular_file())
				files.insert(fs::relative(entry.path(), p_folder).string());
		}
		return files;
	}
};

std::string image(const std::string &p_id, const std::string &p_file) {
	return "<image id=\"" + p_id + "\"><init_from>" + p_file + "</init_from></image>";
}

std::string texture(const char *p_slot, const std::string &p_image) {
	return std::string("<") + p_slot + "><texture texture=\"" + p_image + "\" texcoord=\"UV\"/></" + p_slot + ">";
}

std::string color_of(const Variant &p_value) {
	Color c = p_value.get_color();
	return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " + std::to_string(c.a);
}

} // namespace

TEST_F(MaterialImportTest, ColoursAreBytesOfTheirComponents) {
	struct Case {
		const char *phong;
		const char *property;
		const char *color; // r g b a as bytes
	};
	const Case cases[] = {
		{ "<diffuse><color>1 0.5 0 1</color></diffuse>", "color/diffuse", "255 127 0 255" },
		// Nothing is clamped: 1.2 x 255 = 306 keeps its low byte, -0.1 x 255 = -25 too.
		{ "<ambient><color>1.2 -0.1 0 1</color></ambient>", "color/ambient", "50 231 0 255" },
		{ "<specular><color>0.2 0.2 0.2 0.5</color></specular>", "color/specular", "51 51 51 127" },
		// Products beyond the 32-bit range give 0, as their truncation does.
		{ "<specular><color>1e10 -1e10 0.5 1</color></specular>", "color/specular", "0 0 127 255" },
		// An emission colour with the factor left at 1.
		{ "<emission><color>1 0.5 0 0.5</color></emission>", "color/emission", "255 127 0 127" },
		// An emission given as a factor is that grey, whatever colour follows.
		{ "<emission><float>0.5</float></emission><emission><color>1 0 0 1</color></emission>", "color/emission", "127 127 127 127" },
		{ "<emission><float>0.5</float></emission>", "color/emission", "127 127 127 127" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.phong);
		ASSERT_TRUE(load(c.phong));
		IRef<Material> mat = import();
		ASSERT_FALSE(mat.is_null());
		EXPECT_EQ(color_of(mat->get(c.property)), c.color);
	}
}

TEST_F(MaterialImportTest, TransparencyIsZeroForOpaque) {
	struct Case {
		const char *phong;
		float transparency;
	};
	const Case cases[] = {
		{ "<transparent><color>0 0 0 1</color></transparent><transparency><float>1</float></transparency>", 0.0f },
		{ "<transparent><color>0 0 0 1</color></transparent><transparency><float>0.25</float></transparency>", 0.75f },
		{ "<transparent><color>0 0 0 0.5</color></transparent><transparency><float>0.5</float></transparency>", 0.75f },
		{ "<transparent opaque=\"RGB_ZERO\"><color>0.3 0.6 0.9 1</color></transparent><transparency><float>1</float></transparency>", 0.6f },
		{ "<transparent opaque=\"RGB_ZERO\"><color>0.3 0.6 0.9 1</color></transparent><transparency><float>0.5</float></transparency>", 0.3f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.phong);
		ASSERT_TRUE(load(c.phong + std::string("<shininess><float>12.5</float></shininess>")));
		IRef<Material> mat = import();
		ASSERT_FALSE(mat.is_null());
		EXPECT_NEAR(mat->get("vars/transparency").get_real(), c.transparency, 1e-5);
		EXPECT_NEAR(mat->get("vars/shininess").get_real(), 12.5, 1e-5);
	}
}

TEST_F(MaterialImportTest, WithoutTheCommonProfileThereIsNoMaterialAndNoReport) {
	std::string libraries = "<library_effects><effect id=\"fx\"><profile_GLSL><technique sid=\"t\"/></profile_GLSL></effect></library_effects>"
							"<library_materials><material id=\"mat\"><instance_effect url=\"#fx\"/></material></library_materials>"
							"<library_geometries>" + geometry("g", { 0, 0, 0, 1, 0, 0, 0, 1, 0 }) + "</library_geometries>";
	path = write_doc("glsl.dae", document(libraries, "<node id=\"n\" name=\"N\">" + geometry_instance("g") + "</node>"));
	ASSERT_TRUE(document_read.load(path)) << document_read.get_error_text();
	ReportRecorder recorder;
	EXPECT_TRUE(import().is_null());
	EXPECT_EQ(recorder.count(), 0u);
}

// A relative name is taken from the document's folder, and any file it
// leads to inside the game's resources, or below the folder of a document
// kept outside them, is copied and loaded from the copy. An image already
// in the texture folder is loaded where it lies.
TEST_F(MaterialImportTest, AnImageItMayReadIsCopiedAndLoaded) {
	struct Case {
		const char *name;
		std::string document; // where the document is written
		std::string init_from;
		std::string bare; // its name in the texture folder
		std::string copied; // the file copied there; "" for one left in place
	};
	const std::string model = res / "models/doc.dae";
	const std::string res_name = fs::path(res.get_path()).filename().string();
	const Case cases[] = {
		{ "beside a document outside", docs / "doc.dae", "wood.png", "wood.png", docs / "wood.png" },
		{ "below a document outside", docs / "doc.dae", "maps/wood.png", "wood.png", docs / "maps/wood.png" },
		{ "absolute, below a document outside", docs / "doc.dae", "file://" + docs / "wood.png", "wood.png", docs / "wood.png" },
		{ "a folder beside the models", model, "../images/wall.png", "wall.png", res / "images/wall.png" },
		{ "through a link inside the resources", model, "../shortcut/wall.png", "wall.png", res / "images/wall.png" },
		{ "the texture folder itself", model, "../textures/wall.png", "wall.png", "" },
		{ "the resources, named from a document outside", docs / "doc.dae", "../" + res_name + "/images/wall.png", "wall.png",
				res / "images/wall.png" },
	};
	fs::create_directories(docs / "maps");
	fs::create_directories(res / "images");
	fs::create_directory_symlink(res / "images", res / "shortcut");
	docs.write_file("wood.png", "beside");
	docs.write_file("maps/wood.png", "in maps");
	res.write_file("images/wall.png", "in images");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(load_at(c.document, texture("diffuse", "img"), image("img", c.init_from)));
		fs::remove(texture_file(c.bare));
		if (c.copied.empty())
			res.write_file("textures/" + c.bare, "in textures");
		ReportRecorder recorder;
		IRef<Material> mat = import();
		ASSERT_FALSE(mat.is_null());
		EXPECT_EQ(recorder.count(), 0u) << recorder.messages()[0];
		RecordedTexture *tex = recorded(mat->get("textures/diffuse"));
		ASSERT_NE(tex, nullptr);
		// Loaded from the copy, with the default flags.
		EXPECT_EQ(tex->loads, std::vector<std::string>({ "tex://" + c.bare + " 22+" }));
		std::ifstream copied(c.copied);
		std::string bytes = c.copied.empty() ? "in textures" : std::string(std::istreambuf_iterator<char>(copied), std::istreambuf_iterator<char>());
		EXPECT_EQ(res.read_file("textures/" + c.bare), bytes);
		EXPECT_FALSE(tex == recorded(mat->get("textures/reflection")));
	}
}

TEST_F(MaterialImportTest, EachChannelTakesItsFirstTexture) {
	for (const char *file : { "a.png", "b.png", "c.png", "d.png" })
		docs.write_file(file, file);
	std::string images = image("a", "a.png") + image("b", "b.png") + image("c", "c.png") + image("d", "d.png");
	// Two diffuse textures, a reflective one, and a bump map, which the
	// common profile keeps in an extra technique.
	std::string phong = texture("diffuse", "a") + texture("diffuse", "b") + texture("reflective", "c");
	std::string libraries = "<library_images>" + images + "</library_images>"
							"<library_effects><effect id=\"fx\"><profile_COMMON><technique sid=\"t\"><phong>" + phong +
							"</phong><extra><technique profile=\"X\"><bump><texture texture=\"d\" texcoord=\"UV\"/></bump></technique></extra>"
							"</technique></profile_COMMON></effect></library_effects>"
							"<library_materials><material id=\"mat\"><instance_effect url=\"#fx\"/></material></library_materials>"
							"<library_geometries>" + geometry("g", { 0, 0, 0, 1, 0, 0, 0, 1, 0 }) + "</library_geometries>";
	path = write_doc("channels.dae", document(libraries, "<node id=\"n\" name=\"N\">" + geometry_instance("g") + "</node>"));
	ASSERT_TRUE(document_read.load(path)) << document_read.get_error_text();
	IRef<Material> mat = import();
	ASSERT_FALSE(mat.is_null());
	struct Slot {
		const char *property;
		const char *load;
	};
	const Slot slots[] = {
		{ "textures/diffuse", "tex://a.png 22+" },
		{ "textures/reflection", "tex://c.png 22+" },
		{ "textures/normalmap", "tex://d.png 22+" },
	};
	for (const Slot &slot : slots) {
		SCOPED_TRACE(slot.property);
		RecordedTexture *tex = recorded(mat->get(slot.property));
		ASSERT_NE(tex, nullptr);
		EXPECT_EQ(tex->loads, std::vector<std::string>({ slot.load }));
	}
	EXPECT_FALSE(fs::exists(texture_file("b.png")));
}

TEST_F(MaterialImportTest, ATextureTheDatabaseHoldsIsUsedAsItIs) {
	open_database();
	IRef<RecordedTexture> stored = pool_new(RecordedTexture);
	ASSERT_EQ(persist->save("textures/wood.png", IAPIRef(stored)), OK);
	stored = IRef<RecordedTexture>();
	docs.write_file("wood.png", "beside");

	ASSERT_TRUE(load(texture("diffuse", "img"), image("img", "art/../wood.png")));
	ReportRecorder recorder;
	IRef<Material> mat = import();
	ASSERT_FALSE(mat.is_null());
	EXPECT_EQ(recorder.count(), 0u);
	RecordedTexture *tex = recorded(mat->get("textures/diffuse"));
	ASSERT_NE(tex, nullptr);
	EXPECT_TRUE(tex->loads.empty()); // what the database gave, not loaded from a file
	EXPECT_EQ(IAPIRef(tex)->get_ID(), db->get_ID("textures/wood.png"));
	EXPECT_FALSE(fs::exists(texture_file("wood.png"))); // nothing copied
}

TEST_F(MaterialImportTest, TexturesThatCannotBeHadAreNullAfterTheirReports) {
	struct Case {
		const char *name;
		const char *init_from;
		bool stored_data; // an object that is no texture at "textures/" + the image
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		{ "not a texture in the database", "data.png", true,
				{ "Invalid Type Assignment (safe cast failed)", "Condition ' tex.is_null() ' failed. returned: tex" } },
		{ "missing image file", "wood.png", false,
				{ "Condition ' err ' failed. returned: err", "Condition ' err ' failed. returned: IRef<Texture>()" } },
		{ "empty bare name", "maps/", false, { "Condition ' bare.empty() ' failed. returned: IRef<Texture>()" } },
	};
	open_database();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		if (c.stored_data) {
			IAPIRef data = persist->instance_type("IAPIData");
			ASSERT_EQ(persist->save(String("textures/") + c.init_from, data), OK);
		}
		ASSERT_TRUE(load(texture("diffuse", "img"), image("img", c.init_from)));
		ReportRecorder recorder;
		IRef<Material> mat = import();
		ASSERT_FALSE(mat.is_null());
		EXPECT_EQ(recorder.messages(), c.reports);
		EXPECT_EQ(mat->get("textures/diffuse").get_type(), Variant::IOBJ);
		EXPECT_TRUE(mat->get("textures/diffuse").get_IOBJ().is_null());
	}
}

TEST_F(MaterialImportTest, BareNames) {
	struct Case {
		const char *file;
		const char *bare;
	};
	const Case cases[] = {
		{ "C:\\art\\maps/wood.png", "maps/wood.png" }, // a backslash wins over a later "/"
		{ "../maps/wood.png", "wood.png" },
		{ "/docs/maps/wood.png", "wood.png" },
		{ "wood.png", "wood.png" },
		{ "maps/", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		EXPECT_EQ(utf8_of(ColladaImport::bare_name(c.file)), c.bare);
	}
}

// Image names are content, checked where they really lead: a copy may read
// only files inside the game's resources or below the document's folder,
// and write only into the texture folder.
TEST_F(MaterialImportTest, CopiesStayInsideTheirFolders) {
	struct Case {
		const char *name;
		std::string document; // where the document is written
		std::string init_from;
		std::string report;
	};
	const std::string model = res / "models/doc.dae";
	const std::string inner = docs / "inner/doc.dae"; // outside the resources
	const Case cases[] = {
		// The bare name, after the backslash, climbs out of the texture folder.
		{ "bare name holding ..", model, "x%5C../../../evil.png", "content path refused (parent folder): tex://../../../evil.png" },
		{ "bare name from the root", model, "x%5C/evil.png", "content path refused (absolute): tex:///evil.png" },
		// The source leaves the resources.
		{ "absolute source outside", model, "/etc/passwd", "image file outside the game's resources refused: /etc/passwd" },
		{ "file URI outside", model, "file:///etc/passwd", "image file outside the game's resources refused: /etc/passwd" },
		{ "drive letter", model, "C:/art/wood.png", "image file outside the game's resources refused: C:/art/wood.png" },
		{ "\"..\" past the resources", model, "../../outside.png",
				"image file outside the game's resources refused: " + res / "models/../../outside.png" },
		{ "a link out of the resources", model, "link.png", "image file outside the game's resources refused: " + res / "models/link.png" },
		{ "a folder link out of the resources", model, "linked/outside.png",
				"image file outside the game's resources refused: " + res / "models/linked/outside.png" },
		{ "another scheme", model, "http://host/wood.png", "image file refused (scheme): http://host/wood.png" },
		{ "source with a backslash", model, "maps%5Cwood.png", "image file refused (backslash): maps\\wood.png" },
		// A document outside the resources reads only below its own folder.
		{ "source above a document outside", inner, "../outside.png",
				"image file outside the game's resources refused: " + docs / "inner/../outside.png" },
		{ "absolute source beside a document outside", inner, docs / "outside.png",
				"image file outside the game's resources refused: " + docs / "outside.png" },
		// The copy would replace a link in the texture folder, and write
		// through it outside.
		{ "a link in the texture folder", model, "evil.png", "texture copy outside the texture folder refused: tex://evil.png" },
	};
	fs::create_directories(docs / "inner/maps");
	fs::create_directories(res / "models");
	docs.write_file("outside.png", "outside");
	docs.write_file("victim.png", "victim");
	docs.write_file("inner/maps/wood.png", "wood");
	res.write_file("models/evil.png", "evil");
	fs::create_symlink(docs / "outside.png", res / "models/link.png");
	fs::create_directory_symlink(docs.get_path(), res / "models/linked");
	fs::create_symlink(docs / "victim.png", res / "textures/evil.png");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(load_at(c.document, texture("diffuse", "img"), image("img", c.init_from)));
		std::set<std::string> res_before = files_below(res.get_path());
		std::set<std::string> docs_before = files_below(docs.get_path());
		ReportRecorder recorder;
		IRef<Material> mat = import();
		ASSERT_FALSE(mat.is_null());
		EXPECT_EQ(recorder.messages(), std::vector<std::string>({ c.report }));
		EXPECT_TRUE(mat->get("textures/diffuse").get_IOBJ().is_null());
		EXPECT_EQ(files_below(res.get_path()), res_before);
		EXPECT_EQ(files_below(docs.get_path()), docs_before);
		EXPECT_EQ(docs.read_file("victim.png"), "victim");
	}
}
