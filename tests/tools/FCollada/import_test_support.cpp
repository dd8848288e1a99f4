/*
 * Sets up the surroundings of an import, writes the COLLADA text it reads and flattens the result
 * for comparison. The document builders fit together by fixed ids: geometry uses the material
 * symbol "m", geometry_instance binds that to "mat", and material_libraries defines "mat" over the
 * effect "fx". Their strings go through document and write_doc to become a file. After the import,
 * reals, ints, bytes_of, triangles_of and typed_tree turn surfaces and nodes into plain values.
 * The fixture's teardown undoes its setup in reverse, with the base class first in and last out.
 */
#include "tests/tools/FCollada/import_test_support.h"

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "drivers/posix/dir_access_posix.h"
#include "drivers/posix/file_access_posix.h"
#include "fileio/iapi_data.h"

Error RecordedTexture::load(const String &p_path, int p_flags) {
	std::string on_disk = utf8_of(GlobalVars::get_singleton()->translate_path(p_path));
	struct stat info;
	bool there = ::stat(on_disk.c_str(), &info) == 0;
	loads.push_back(utf8_of(p_path) + " " + std::to_string(p_flags) + (there ? "+" : ""));
	file = p_path;
	flags = p_flags;
	return OK;
}

IAPIRef RecordedTexture::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	return IAPIRef(pool_new(RecordedTexture));
}

// The import sees a plain Texture; a test that wants the recorded loads has to cast back to
// RecordedTexture.
IRef<Texture> ImportRenderer::create_texture() {
	return IRef<Texture>(pool_new(RecordedTexture));
}

void ImportTest::SetUp() {
	DrawingTest::SetUp();
	// The base setup has already made a renderer, which is freed here before its pointer is
	// overwritten.
	pool_delete(renderer);
	renderer = pool_new(ImportRenderer);
	ColladaReader::initialize();
	FileAccessPosix::register_driver();
	DirAccessPosix::register_driver();
	vars = IRef<GlobalVars>(pool_new(GlobalVars));
	vars->set("path/resources", Variant(String::from_utf8(res.get_path().c_str())));
	std::filesystem::create_directories(res / "textures");
}

void ImportTest::TearDown() {
	// db is null unless the test called open_database. The registry lets go of the database before
	// it is deleted, and the client goes last because the database was built on it.
	if (db) {
		persist->set_db(nullptr);
		delete db;
		delete client;
	}
	// The settings came from a pool, so this reference is dropped before the base teardown runs.
	vars = IRef<GlobalVars>();
	DirAccess::create_func = nullptr;
	FileAccess::create_func = nullptr;
	DrawingTest::TearDown();
}

void ImportTest::open_database() {
	persist->register_type("Texture", RecordedTexture::instance_func);
	persist->register_type("IAPIData", IAPIData::instance_func);
	client = new SQL_Client_SQLite(String::from_utf8((res / "objects.db").c_str()));
	db = new IAPI_DB_SQL(client);
	// If this fails, only open_database returns, not the calling test. db and client are already
	// set by then, so TearDown still frees them.
	ASSERT_EQ(db->create_schema(IAPI_DB_SQL::SCHEMA_SQLITE), OK);
	persist->set_db(db);
}

void ImportTest::go_headless() {
	pool_delete(renderer);
	// Cleared so that nothing later reaches the deleted renderer through this pointer.
	renderer = nullptr;
}

std::string ImportTest::write_doc(const std::string &p_name, const std::string &p_text) {
	docs.write_file(p_name, p_text);
	return docs / p_name;
}

// The texts are inserted as they are, without XML escaping, so callers pass well-formed markup.
// The meter is printed with the stream's default six significant digits: 0.01f becomes "0.01".
std::string document(const std::string &p_libraries, const std::string &p_nodes, const std::string &p_up, float p_meter) {
	std::ostringstream text;
	text << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
		 << "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
		 << "<asset><up_axis>" << p_up << "</up_axis><unit meter=\"" << p_meter << "\"/></asset>\n"
		 << p_libraries << "\n"
		 << "<library_visual_scenes><visual_scene id=\"scene\" name=\"Scene\">\n"
		 << p_nodes << "\n"
		 << "</visual_scene></library_visual_scenes>\n"
		 << "<scene><instance_visual_scene url=\"#scene\"/></scene>\n"
		 << "</COLLADA>\n";
	return text.str();
}

std::string float_source(const std::string &p_id, const std::vector<float> &p_values, int p_stride) {
	std::ostringstream text;
	// The array's count is in single floats, the accessor's below in whole elements: nine values
	// with stride 3 give 9 and 3. The stride must not be zero, since it divides the size.
	text << "<source id=\"" << p_id << "\"><float_array id=\"" << p_id << "-array\" count=\"" << p_values.size() << "\">";
	for (size_t i = 0; i < p_values.size(); i++)
		text << (i ? " " : "") << p_values[i];
	text << "</float_array><technique_common><accessor source=\"#" << p_id << "-array\" count=\""
		 << p_values.size() / size_t(p_stride) << "\" stride=\"" << p_stride << "\"/></technique_common></source>";
	return text.str();
}

std::string geometry(const std::string &p_id, const std::vector<float> &p_positions, const std::string &p_indices,
		const std::string &p_inputs, const std::string &p_sources) {
	std::string indices = p_indices;
	size_t corners = p_positions.size() / 3;
	// Six positions without index text give "0 1 2 3 4 5" and a triangle count of 2.
	if (indices.empty()) {
		for (size_t i = 0; i < corners; i++)
			indices += (i ? " " : "") + std::to_string(i);
	}
	std::ostringstream text;
	text << "<geometry id=\"" << p_id << "\"><mesh>" << float_source(p_id + "-pos", p_positions, 3) << p_sources
		 << "<vertices id=\"" << p_id << "-vtx\"><input semantic=\"POSITION\" source=\"#" << p_id << "-pos\"/></vertices>"
		 << "<triangles material=\"m\" count=\"" << corners / 3 << "\">"
		 << "<input semantic=\"VERTEX\" source=\"#" << p_id << "-vtx\" offset=\"0\"/>" << p_inputs
		 << "<p>" << indices << "</p></triangles></mesh></geometry>";
	return text.str();
}

// The extra profile text lands ahead of the technique, inside profile_COMMON, which is where
// parameters that the phong part refers to by sid are declared.
std::string material_libraries(const std::string &p_phong, const std::string &p_images, const std::string &p_profile_extra) {
	return "<library_images>" + p_images + "</library_images>"
		   "<library_effects><effect id=\"fx\"><profile_COMMON>" + p_profile_extra +
		   "<technique sid=\"t\"><phong>" + p_phong + "</phong></technique></profile_COMMON></effect></library_effects>"
		   "<library_materials><material id=\"mat\"><instance_effect url=\"#fx\"/></material></library_materials>";
}

std::string geometry_instance(const std::string &p_geometry) {
	return "<instance_geometry url=\"#" + p_geometry + "\"><bind_material><technique_common>"
		   "<instance_material symbol=\"m\" target=\"#mat\"/></technique_common></bind_material></instance_geometry>";
}

// Counts runs of non-blank characters, so repeated spaces and line breaks don't matter and empty
// text gives 0. skin derives its count attributes from this, which keeps them in step with the
// lists passed in.
static size_t word_count(const std::string &p_text) {
	std::istringstream words(p_text);
	std::string word;
	size_t count = 0;
	while (words >> word)
		count++;
	return count;
}

std::string skin(const std::string &p_id, const std::string &p_geometry, const std::string &p_joints, const std::string &p_binds,
		const std::string &p_weights, const std::string &p_vcount, const std::string &p_v) {
	size_t joints = word_count(p_joints);
	std::string binds = p_binds;
	// The condition tests p_binds, not binds, because binds stops being empty after the first
	// identity is added. Two joints give two identities, 32 values, matching the joints * 16
	// written below.
	for (size_t j = 0; p_binds.empty() && j < joints; j++)
		binds += std::string(j ? " " : "") + "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";
	std::ostringstream text;
	text << "<controller id=\"" << p_id << "\"><skin source=\"#" << p_geometry << "\">"
		 << "<source id=\"" << p_id << "-joints\"><Name_array id=\"" << p_id << "-joints-array\" count=\"" << joints << "\">" << p_joints
		 << "</Name_array><technique_common><accessor source=\"#" << p_id << "-joints-array\" count=\"" << joints << "\"/></technique_common></source>"
		 << "<source id=\"" << p_id << "-binds\"><float_array id=\"" << p_id << "-binds-array\" count=\"" << joints * 16 << "\">" << binds
		 << "</float_array><technique_common><accessor source=\"#" << p_id << "-binds-array\" count=\"" << joints << "\" stride=\"16\"/></technique_common></source>"
		 << "<source id=\"" << p_id << "-weights\"><float_array id=\"" << p_id << "-weights-array\" count=\"" << word_count(p_weights) << "\">" << p_weights
		 << "</float_array><technique_common><accessor source=\"#" << p_id << "-weights-array\" count=\"" << word_count(p_weights) << "\"/></technique_common></source>"
		 << "<joints><input semantic=\"JOINT\" source=\"#" << p_id << "-joints\"/><input semantic=\"INV_BIND_MATRIX\" source=\"#" << p_id << "-binds\"/></joints>"
		 << "<vertex_weights count=\"" << word_count(p_vcount) << "\"><input semantic=\"JOINT\" source=\"#" << p_id << "-joints\" offset=\"0\"/>"
		 << "<input semantic=\"WEIGHT\" source=\"#" << p_id << "-weights\" offset=\"1\"/><vcount>" << p_vcount << "</vcount><v>" << p_v << "</v></vertex_weights>"
		 << "</skin></controller>";
	return text.str();
}

// A child is compared before its own descendants, and a whole branch is searched before the next
// sibling. The starting node itself is not compared, and a null start gives null.
static const ColladaReader::Node *find_below(const ColladaReader::Node *p_from, const std::string &p_name) {
	for (size_t i = 0; p_from && i < p_from->get_child_count(); i++) {
		const ColladaReader::Node *child = p_from->get_child(i);
		if (child->get_name() == p_name)
			return child;
		if (const ColladaReader::Node *found = find_below(child, p_name))
			return found;
	}
	return nullptr;
}

const ColladaReader::Node *find_in(const ColladaReader::Document &p_document, const std::string &p_name) {
	return find_below(p_document.get_visual_scene_root(), p_name);
}

std::vector<double> reals(const IRef<Surface> &p_surface, int p_type) {
	return values_of(p_surface->get_array(p_type).get_real_array());
}

std::vector<int> ints(const IRef<Surface> &p_surface, int p_type) {
	return values_of(p_surface->get_array(p_type).get_int_array());
}

// Widened to int because gtest would print Uint8 values as characters.
std::vector<int> bytes_of(const IRef<Surface> &p_surface, int p_type) {
	std::vector<Uint8> bytes = values_of(p_surface->get_array(p_type).get_byte_array());
	return std::vector<int>(bytes.begin(), bytes.end());
}

std::string typed_tree(const IRef<Node> &p_node) {
	std::string text = utf8_of(p_node->get_name());
	// Plain scene nodes show just their name, so the types that stand out are the special ones. A
	// leaf returns before any parentheses are added.
	if (!p_node->is_type("SceneNode"))
		text += ":" + utf8_of(p_node->get_type());
	if (p_node->get_child_count() == 0)
		return text;
	text += "(";
	for (int i = 0; i < p_node->get_child_count(); i++)
		text += (i ? "," : "") + typed_tree(p_node->get_child_by_index(i));
	return text + ")";
}

std::vector<std::vector<double>> triangles_of(const IRef<Surface> &p_surface) {
	std::vector<double> positions = reals(p_surface, Surface::ARRAY_VERTEX);
	std::vector<int> indices = ints(p_surface, Surface::ARRAY_INDEX);
	std::vector<std::vector<double>> triangles;
	// Writing the test as i + 2 < size avoids unsigned wraparound on an empty array and leaves out
	// an incomplete last triangle.
	for (size_t i = 0; i + 2 < indices.size(); i += 3) {
		std::vector<double> triangle;
		// Each index selects three consecutive values: index 2 copies positions 6 to 8. Indices
		// must lie within the position array, as nothing checks them here.
		for (size_t k = 0; k < 3; k++)
			triangle.insert(triangle.end(), positions.begin() + indices[i + k] * 3, positions.begin() + indices[i + k] * 3 + 3);
		triangles.push_back(triangle);
	}
	return triangles;
}

std::vector<std::string> without_unbound_groups(const std::vector<std::string> &p_messages) {
	std::vector<std::string> kept;
	for (const std::string &message : p_messages) {
		// The phrase may stand anywhere in the message, since the text around it varies. The
		// messages kept stay in their order.
		if (message.find(" without a bound material skipped: ") == std::string::npos)
			kept.push_back(message);
	}
	return kept;
}
