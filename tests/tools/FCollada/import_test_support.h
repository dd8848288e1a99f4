// Test support for the COLLADA importer.
//
// ImportTest: DrawingTest (pools, registry, the recording renderer with its
// indexer) whose renderer makes RecordedTextures, plus what an import
// touches outside the scene: the POSIX file and directory drivers, the
// settings with a temporary resource folder whose "textures" folder is the
// texture folder ("tex://"), a second temporary folder for documents
// (`docs`), and on request a throwaway SQLite object database
// (open_database) in which "Texture" and "IAPIData" objects can be stored.
//
// RecordedTexture is the OpenGL driver's texture, which materials take,
// without the window its storage needs: load(path, flags) records
// "path flags", and whether the file was there, in `loads`.
//
// Documents are written by the tests themselves: document() wraps library
// elements and visual-scene nodes into a whole COLLADA file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "collada_reader.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "drivers/opengl/texture_gl.h"
#include "render/surface.h"
#include "tests/scene/node_test_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"
#include "types/global_vars.h"

class RecordedTexture : public Texture_GL {
public:
	std::vector<std::string> loads; // "path flags", "+" appended when the file existed

	using Texture_GL::load;
	// Records the call; the texture stays without GL storage.
	Error load(const String &p_path, int p_flags) override;

	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);
};

class ImportRenderer : public IndexingRenderer {
public:
	IRef<Texture> create_texture() override;
};

class ImportTest : public DrawingTest {
protected:
	TempDir res; // the resource folder; res/textures is the texture folder
	TempDir docs; // where the tests' documents and images are written
	IRef<GlobalVars> vars;
	SQL_Client *client = nullptr;
	IAPI_DB_SQL *db = nullptr;

	void SetUp() override;
	void TearDown() override;

	// A throwaway SQLite object database, installed in the registry.
	void open_database();
	// Deletes the renderer: the import then runs without one.
	void go_headless();

	// Writes p_text into docs; returns the path.
	std::string write_doc(const std::string &p_name, const std::string &p_text);
	// A file of the texture folder.
	std::string texture_file(const std::string &p_name) const { return res / ("textures/" + p_name); }
};

// A COLLADA document: p_libraries (library elements), then a visual scene
// "scene" named "Scene" holding p_nodes, with the asset's up axis and unit.
std::string document(const std::string &p_libraries, const std::string &p_nodes, const std::string &p_up = "Y_UP", float p_meter = 1.0f);

// A <geometry id=p_id> of one <triangles> group bound to the material
// symbol "m", over the positions p_positions (three floats each), with
// p_inputs (extra <input> elements, offsets from 1) and p_sources (extra
// <source> elements); p_indices is the <p> text. Without p_indices, the
// group is the triangles 0 1 2, 3 4 5, ... of the positions, single input.
std::string geometry(const std::string &p_id, const std::vector<float> &p_positions, const std::string &p_indices = "",
		const std::string &p_inputs = "", const std::string &p_sources = "");
// A float <source id=p_id> of elements of p_stride values.
std::string float_source(const std::string &p_id, const std::vector<float> &p_values, int p_stride);
// <library_effects> with one effect "fx" whose profile_COMMON <phong> holds
// p_phong, <library_materials> with "mat" over it, and p_images as the
// <image> elements of <library_images>.
std::string material_libraries(const std::string &p_phong, const std::string &p_images = "", const std::string &p_profile_extra = "");
// An <instance_geometry> of p_geometry binding symbol "m" to "mat".
std::string geometry_instance(const std::string &p_geometry);

// A <controller id=p_id> whose skin deforms p_geometry over the joints
// p_joints (sids, separated by spaces), with p_binds their inverse bind
// poses (16 values each, row after row; identities when empty), the weight
// values p_weights, and per vertex of the geometry the influence count of
// p_vcount, listed in p_v as pairs of joint and weight index.
std::string skin(const std::string &p_id, const std::string &p_geometry, const std::string &p_joints, const std::string &p_binds,
		const std::string &p_weights, const std::string &p_vcount, const std::string &p_v);

// The first node named p_name of the document's scene, depth first.
const ColladaReader::Node *find_in(const ColladaReader::Document &p_document, const std::string &p_name);

// A surface's arrays as plain values.
template <class T>
std::vector<T> values_of(const DVector<T> &p_array) {
	std::vector<T> values;
	for (int i = 0; i < p_array.size(); i++)
		values.push_back(p_array.get(i));
	return values;
}
std::vector<double> reals(const IRef<Surface> &p_surface, int p_type);
std::vector<int> ints(const IRef<Surface> &p_surface, int p_type);
std::vector<int> bytes_of(const IRef<Surface> &p_surface, int p_type);
// The tree with each node's type: "Scene(a:MeshNode(b:SkeletonNode))".
std::string typed_tree(const IRef<Node> &p_node);
// The surface's triangles, each as the positions of its three corners in
// the order the index array draws them: winding and place in one value.
std::vector<std::vector<double>> triangles_of(const IRef<Surface> &p_surface);

// p_messages without the reports of polygon groups an instance binds no
// material to: for documents that leave groups unbound on purpose.
std::vector<std::string> without_unbound_groups(const std::vector<std::string> &p_messages);
