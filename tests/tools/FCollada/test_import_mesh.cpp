// Meshes of imported nodes: the vertex arrays each bound polygon group
// becomes, skin weights as bytes, and the groups that stop a build.
#include <sstream>

#include "tests/tools/FCollada/import_test_support.h"
#include "scene/nodes/mesh_node.h"
#include "scene/nodes/skeleton_node.h"
#include "tools/FCollada/collada.h"

namespace {

// A joint node named and sid'd p_name.
std::string joint(const std::string &p_name, const std::string &p_children = "") {
	return "<node id=\"" + p_name + "\" name=\"" + p_name + "\" sid=\"" + p_name + "\" type=\"JOINT\">" + p_children + "</node>";
}

std::string input(const char *p_semantic, const std::string &p_source, int p_offset) {
	return std::string("<input semantic=\"") + p_semantic + "\" source=\"#" + p_source + "\" offset=\"" + std::to_string(p_offset) + "\"/>";
}

const std::vector<float> TRIANGLE = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };

class MeshImportTest : public ImportTest {
protected:
	IRef<SceneNode> root;
	ReportRecorder recorder;

	void SetUp() override {
		ImportTest::SetUp();
		recorder.clear();
	}
	void TearDown() override {
		root = IRef<SceneNode>();
		ImportTest::TearDown();
	}

	// Imports p_libraries (beside the material "mat") with the node "N"
	// holding p_instance; the mesh of N, or of N's skinned mesh node.
	IRef<Mesh> import(const std::string &p_libraries, const std::string &p_instance, const std::string &p_nodes = "") {
		std::string text = document(material_libraries("") + p_libraries, p_nodes + "<node id=\"n\" name=\"N\">" + p_instance + "</node>");
		root = Collada::import_scene(String::from_utf8(write_doc("mesh.dae", text).c_str()));
		EXPECT_FALSE(root.is_null());
		if (root.is_null())
			return IRef<Mesh>();
		IRef<MeshNode> node = root->get_node(root->get_node("N")->is_type("SkeletonNode") ? "N/N" : "N");
		EXPECT_FALSE(node.is_null());
		return node.is_null() ? IRef<Mesh>() : node->get_mesh();
	}
	IRef<Surface> surface(const std::string &p_libraries, const std::string &p_instance, const std::string &p_nodes = "") {
		IRef<Mesh> mesh = import(p_libraries, p_instance, p_nodes);
		EXPECT_FALSE(mesh.is_null());
		if (mesh.is_null())
			return IRef<Surface>();
		EXPECT_EQ(mesh->get_surface_count(), 1);
		return mesh->get_surface_count() > 0 ? mesh->get_surface(0) : IRef<Surface>();
	}
};

std::string geometries(const std::string &p_geometry) {
	return "<library_geometries>" + p_geometry + "</library_geometries>";
}

} // namespace

TEST_F(MeshImportTest, CornersAreTakenFirstThirdSecond) {
	IRef<Surface> surf = surface(geometries(geometry("g", { 0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 0, 0, 6, 0, 0, 5, 1, 0 })), geometry_instance("g"));
	ASSERT_FALSE(surf.is_null());
	EXPECT_EQ(surf->get_format(), Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_INDEX);
	EXPECT_EQ(surf->get_primitive_type(), Surface::PRIMITIVE_TRIANGLES);
	EXPECT_EQ(reals(surf, Surface::ARRAY_VERTEX), std::vector<double>({ 0, 0, 0, 0, 1, 0, 1, 0, 0, 5, 0, 0, 5, 1, 0, 6, 0, 0 }));
	EXPECT_EQ(ints(surf, Surface::ARRAY_INDEX), std::vector<int>({ 0, 1, 2, 3, 4, 5 }));
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(MeshImportTest, TextureCoordinatesAreFlippedAndColoursBecomeBytes) {
	std::string uvs = float_source("g-uv", { 0.25f, 0.1f, 1, 0, 0, 1 }, 2);
	IRef<Surface> surf = surface(geometries(geometry("g", TRIANGLE, "0 0 1 1 2 2", input("TEXCOORD", "g-uv", 1), uvs)), geometry_instance("g"));
	ASSERT_FALSE(surf.is_null());
	EXPECT_EQ(surf->get_format() & ~Surface::FORMAT_ARRAY_INDEX, 257);
	std::vector<double> got = reals(surf, Surface::ARRAY_TEX_UV_0);
	ASSERT_EQ(got.size(), 6u);
	EXPECT_NEAR(got[0], 0.25, 1e-6);
	EXPECT_NEAR(got[1], 0.9, 1e-6);

	struct Case {
		const char *name;
		std::vector<float> colours;
		int stride;
		unsigned argb; // the first vertex's
	};
	const Case cases[] = {
		{ "stride 3", { 1, 0.5f, 0, 0, 0, 0, 0, 0, 0 }, 3, 0xFFFF7F00u },
		{ "stride 4", { 1, 1, 1, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0 }, 4, 0x7FFFFFFFu },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string colours = float_source("g-col", c.colours, c.stride);
		surf = surface(geometries(geometry("g", TRIANGLE, "0 0 1 1 2 2", input("COLOR", "g-col", 1), colours)), geometry_instance("g"));
		ASSERT_FALSE(surf.is_null());
		EXPECT_EQ(surf->get_format() & ~Surface::FORMAT_ARRAY_INDEX, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_COLOR);
		ASSERT_FALSE(ints(surf, Surface::ARRAY_COLOR).empty());
		EXPECT_EQ(unsigned(ints(surf, Surface::ARRAY_COLOR)[0]), c.argb);
	}
}

TEST_F(MeshImportTest, NormalsComeOnlyFromANormalSource) {
	std::string normals = float_source("g-nrm", { 0, 0, 2, 0, 1, 0, 1, 0, 0 }, 3);
	IRef<Surface> surf = surface(geometries(geometry("g", TRIANGLE, "0 0 1 1 2 2", input("NORMAL", "g-nrm", 1), normals)), geometry_instance("g"));
	ASSERT_FALSE(surf.is_null());
	EXPECT_EQ(surf->get_format() & ~Surface::FORMAT_ARRAY_INDEX, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL);
	// As given, not normalised; corners first, third, second.
	EXPECT_EQ(reals(surf, Surface::ARRAY_NORMAL), std::vector<double>({ 0, 0, 2, 1, 0, 0, 0, 1, 0 }));

	// The source the NORMAL input reads was first read as texture
	// coordinates: the mesh has no normal source, and the surface no normals.
	std::string shared = float_source("g-two", { 0, 0, 1, 0, 1, 0, 1, 0, 0 }, 3);
	surf = surface(geometries(geometry("g", TRIANGLE, "0 0 1 1 2 2", input("TEXCOORD", "g-two", 1) + input("NORMAL", "g-two", 1), shared)),
			geometry_instance("g"));
	ASSERT_FALSE(surf.is_null());
	EXPECT_EQ(surf->get_format() & ~Surface::FORMAT_ARRAY_INDEX, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_TEX_UV_0);
}

// Polygons are cut into fans from their first corner, and each triangle of
// a fan is turned as a triangle of a <triangles> group is.
TEST_F(MeshImportTest, PolygonsBecomeTrianglesWoundAsTrianglesAre) {
	const std::vector<float> two_quads = { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 0, 0, 6, 0, 0, 6, 1, 0, 5, 1, 0 };
	const std::vector<std::vector<double>> quad_triangles = {
		{ 0, 0, 0, 1, 1, 0, 1, 0, 0 },
		{ 0, 0, 0, 0, 1, 0, 1, 1, 0 },
		{ 5, 0, 0, 6, 1, 0, 6, 0, 0 },
		{ 5, 0, 0, 5, 1, 0, 6, 1, 0 },
	};
	auto mesh_of = [&](const std::string &p_group) {
		return "<geometry id=\"g\"><mesh>" + float_source("g-pos", two_quads, 3) +
				"<vertices id=\"g-vtx\"><input semantic=\"POSITION\" source=\"#g-pos\"/></vertices>" + p_group + "</mesh></geometry>";
	};
	const std::string vertex = "<input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/>";
	struct Case {
		const char *name;
		std::string group;
		std::vector<std::vector<double>> triangles;
	};
	const Case cases[] = {
		{ "a polylist of two quads", "<polylist material=\"m\" count=\"2\">" + vertex + "<vcount>4 4</vcount><p>0 1 2 3 4 5 6 7</p></polylist>",
				quad_triangles },
		{ "polygons of two quads", "<polygons material=\"m\" count=\"2\">" + vertex + "<p>0 1 2 3</p><p>4 5 6 7</p></polygons>", quad_triangles },
		{ "a triangle list of the same triangles", "<triangles material=\"m\" count=\"4\">" + vertex + "<p>0 1 2 0 2 3 4 5 6 4 6 7</p></triangles>",
				quad_triangles },
		// The pentagon turns back at (1 1 0): its corner (6 1 0) is a spike
		// along y = 1, which a fan from (0 0 0) would cover with a triangle
		// outside it. It is cut inside its outline: the square, and the
		// spike as a triangle without area.
		{ "a pentagon and a polygon of two corners", "<polylist material=\"m\" count=\"2\">" + vertex +
				"<vcount>5 2</vcount><p>0 1 2 6 3 4 5</p></polylist>",
				{ { 0, 1, 0, 1, 0, 0, 0, 0, 0 }, { 0, 1, 0, 1, 1, 0, 1, 0, 0 }, { 1, 1, 0, 0, 1, 0, 6, 1, 0 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		recorder.clear();
		IRef<Surface> surf = surface(geometries(mesh_of(c.group)), geometry_instance("g"));
		ASSERT_FALSE(surf.is_null());
		EXPECT_EQ(triangles_of(surf), c.triangles);
		EXPECT_EQ(recorder.count(), 0u);
	}
}

TEST_F(MeshImportTest, GroupsThatCannotBeReadLeaveTheNodeWithoutAMesh) {
	std::string normals2 = float_source("g-nrm", { 0, 1, 0, 1, 0, 1 }, 2);
	std::string colours2 = float_source("g-col", { 1, 0, 1, 0, 1, 0 }, 2);
	std::string uvs1 = float_source("g-uv", { 0, 1, 0 }, 1);
	// Two normal sources: the mesh's first (read by a group no material is
	// bound to) has one element, and the bound group reads the second at 2.
	std::string two_normals = "<geometry id=\"g\"><mesh>" + float_source("g-pos", TRIANGLE, 3) +
			float_source("g-n1", { 0, 1, 0 }, 3) + float_source("g-n2", { 0, 1, 0, 0, 1, 0, 0, 1, 0 }, 3) +
			"<vertices id=\"g-vtx\"><input semantic=\"POSITION\" source=\"#g-pos\"/></vertices>"
			"<triangles material=\"x\" count=\"1\">" + input("VERTEX", "g-vtx", 0) + input("NORMAL", "g-n1", 1) + "<p>0 0 1 0 2 0</p></triangles>"
			"<triangles material=\"m\" count=\"1\">" + input("VERTEX", "g-vtx", 0) + input("NORMAL", "g-n2", 1) + "<p>0 2 1 2 2 2</p></triangles>"
			"</mesh></geometry>";
	std::string position4 = "<geometry id=\"g\"><mesh>" + float_source("g-pos", { 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1 }, 4) +
			"<vertices id=\"g-vtx\"><input semantic=\"POSITION\" source=\"#g-pos\"/></vertices>"
			"<triangles material=\"m\" count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/><p>0 1 2</p></triangles></mesh></geometry>";
	struct Case {
		const char *name;
		std::string geometry;
		std::string report;
	};
	const Case cases[] = {
		{ "positions of stride 4", position4, "Condition ' stride != 3 ' failed." },
		{ "normals of stride 2", geometry("g", TRIANGLE, "0 0 1 1 2 2", input("NORMAL", "g-nrm", 1), normals2), "Condition ' stride < 3 ' failed." },
		{ "colours of stride 2", geometry("g", TRIANGLE, "0 0 1 1 2 2", input("COLOR", "g-col", 1), colours2), "Condition ' color_stride< 3 ' failed." },
		{ "texture coordinates of stride 1", geometry("g", TRIANGLE, "0 0 1 1 2 2", input("TEXCOORD", "g-uv", 1), uvs1), "Condition ' stride < 2 ' failed." },
		{ "an index past the mesh's first normal source", two_normals,
				"Condition ' index >= p_source->get_element_count() ' failed. returned: nullptr" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		recorder.clear();
		IRef<Mesh> mesh = import(geometries(c.geometry), geometry_instance("g"));
		EXPECT_TRUE(mesh.is_null());
		EXPECT_EQ(without_unbound_groups(recorder.messages()), std::vector<std::string>({ c.report }));
		EXPECT_FALSE(root->get_node("N").is_null());
	}
}

TEST_F(MeshImportTest, AStopLosesTheSurfacesBuiltBefore) {
	// The second group reads texture coordinates of one value each.
	std::string groups = "<geometry id=\"g\"><mesh>" + float_source("g-pos", { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 }, 3) +
			float_source("g-uv", { 0, 1, 0 }, 1) +
			"<vertices id=\"g-vtx\"><input semantic=\"POSITION\" source=\"#g-pos\"/></vertices>"
			"<triangles material=\"m\" count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/><p>0 1 2</p></triangles>"
			"<triangles material=\"q\" count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/>" +
			input("TEXCOORD", "g-uv", 1) + "<p>0 0 2 1 3 2</p></triangles></mesh></geometry>";
	std::string instance = "<instance_geometry url=\"#g\"><bind_material><technique_common>"
						   "<instance_material symbol=\"m\" target=\"#mat\"/><instance_material symbol=\"q\" target=\"#mat\"/>"
						   "</technique_common></bind_material></instance_geometry>";
	EXPECT_TRUE(import(geometries(groups), instance).is_null());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({ "Condition ' stride < 2 ' failed." }));

	// Without binding the second group, the triangle's surface is the mesh,
	// and the group left out is named.
	recorder.clear();
	IRef<Mesh> mesh = import(geometries(groups), geometry_instance("g"));
	ASSERT_FALSE(mesh.is_null());
	EXPECT_EQ(mesh->get_surface_count(), 1);
	ASSERT_EQ(recorder.count(), 1u);
	EXPECT_NE(recorder.messages()[0].find(": 1 polygon group without a bound material skipped: only groups bound by <instance_material> are read"),
			std::string::npos) << recorder.messages()[0];
}

TEST_F(MeshImportTest, MaterialsOfTheSurfaces) {
	// An unbound instance gives a mesh without surfaces.
	IRef<Mesh> mesh = import(geometries(geometry("g", TRIANGLE)), "<instance_geometry url=\"#g\"/>");
	ASSERT_FALSE(mesh.is_null());
	EXPECT_EQ(mesh->get_surface_count(), 0);

	// Each group gets a material of its own, even of one COLLADA material.
	std::string groups = "<geometry id=\"g\"><mesh>" + float_source("g-pos", TRIANGLE, 3) +
			"<vertices id=\"g-vtx\"><input semantic=\"POSITION\" source=\"#g-pos\"/></vertices>"
			"<triangles material=\"m\" count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/><p>0 1 2</p></triangles>"
			"<triangles material=\"m2\" count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/><p>2 1 0</p></triangles>"
			"</mesh></geometry>";
	std::string both = "<instance_geometry url=\"#g\"><bind_material><technique_common>"
					   "<instance_material symbol=\"m\" target=\"#mat\"/><instance_material symbol=\"m2\" target=\"#mat\"/>"
					   "</technique_common></bind_material></instance_geometry>";
	mesh = import(geometries(groups), both);
	ASSERT_FALSE(mesh.is_null());
	ASSERT_EQ(mesh->get_surface_count(), 2);
	ASSERT_FALSE(mesh->get_surface(0)->get_material().is_null());
	ASSERT_FALSE(mesh->get_surface(1)->get_material().is_null());
	EXPECT_NE(mesh->get_surface(0)->get_material().ptr(), mesh->get_surface(1)->get_material().ptr());

	// A material without the common profile leaves the surface without one.
	std::string glsl = "<library_effects><effect id=\"glsl\"><profile_GLSL><technique sid=\"t\"/></profile_GLSL></effect></library_effects>"
					   "<library_materials><material id=\"glsl-mat\"><instance_effect url=\"#glsl\"/></material></library_materials>";
	std::string instance = "<instance_geometry url=\"#g\"><bind_material><technique_common>"
						   "<instance_material symbol=\"m\" target=\"#glsl-mat\"/></technique_common></bind_material></instance_geometry>";
	IRef<Surface> surf = surface(glsl + geometries(geometry("g", TRIANGLE)), instance);
	ASSERT_FALSE(surf.is_null());
	EXPECT_TRUE(surf->get_material().is_null());
}

namespace {

// A row of the weight table: a skinned triangle whose vertex 0 has v0_count
// influences, listed in v0 as pairs of joint and index into weights, the
// other vertices one influence on joint 0; bytes are vertex 0's.
struct WeightCase {
	const char *name;
	std::string joints; // the skin's joints, in order
	std::string weights;
	std::string v0_count;
	std::string v0;
	std::vector<int> bytes;
};

} // namespace

TEST_F(MeshImportTest, SkinWeightsAreTheFourStrongestAsBytes) {
	// c below b below a: in bone order a (0), b (1), c (2).
	std::string chain = joint("a", joint("b", joint("c"))) + joint("d") + joint("e") + joint("f");
	const WeightCase cases[] = {
		{ "joints mapped to their bones", "c a b", "1 0.5 0.3 0.2", "3", "0 1 1 2 2 3", { 2, 127, 0, 76, 1, 51, 0, 0 } },
		// 0.3 + 0.3 + 0.2 + 0.1 is 0.9: scaled to 1/3, 1/3, 2/9, 1/9.
		{ "six keep the four strongest", "a b c d e f", "1 0.1 0.3 0.05 0.2", "6", "0 1 1 2 2 3 3 2 4 4 5 3",
				{ 1, 85, 3, 85, 4, 56, 0, 28 } },
		{ "a sum above one is kept", "a b", "1 0.8", "2", "0 1 1 1", { 0, 204, 1, 204, 0, 0, 0, 0 } },
		{ "the bind shape's joint -1 is bone 0", "a b", "1 0.6 0.4", "2", "-1 1 1 2", { 0, 153, 1, 102, 0, 0, 0, 0 } },
		{ "weights beyond 0..1 are clamped", "a b", "1 1.5 -0.5", "2", "0 1 1 2", { 0, 255, 1, 0, 0, 0, 0, 0 } },
	};
	for (const WeightCase &c : cases) {
		SCOPED_TRACE(c.name);
		std::string libraries = geometries(geometry("g", TRIANGLE)) + "<library_controllers>" +
				skin("skin", "g", c.joints, "", c.weights, c.v0_count + " 1 1", c.v0 + " 0 0 0 0") + "</library_controllers>";
		recorder.clear();
		IRef<Surface> surf = surface(libraries, "<instance_controller url=\"#skin\"><bind_material><technique_common>"
												"<instance_material symbol=\"m\" target=\"#mat\"/></technique_common></bind_material></instance_controller>",
				"<node id=\"rig\" name=\"Rig\">" + chain + "</node>");
		ASSERT_FALSE(surf.is_null());
		EXPECT_EQ(recorder.count(), 0u);
		EXPECT_EQ(surf->get_format() & ~Surface::FORMAT_ARRAY_INDEX, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_WEIGHTS);
		std::vector<int> got = bytes_of(surf, Surface::ARRAY_WEIGHTS);
		ASSERT_EQ(got.size(), 24u);
		got.resize(8);
		for (size_t i = 0; i < 8; i++)
			EXPECT_NEAR(got[i], c.bytes[i], i % 2 ? 1 : 0) << "byte " << i;
	}
}

TEST_F(MeshImportTest, BoneIndicesKeepTheirLowByte) {
	std::string joints, nodes, v0;
	for (int j = 0; j <= 300; j++) {
		std::string name = "j" + std::to_string(j);
		joints += (j ? " " : "") + name;
		nodes += "<node id=\"" + name + "\" name=\"" + name + "\" sid=\"" + name + "\" type=\"JOINT\"/>";
	}
	std::string libraries = geometries(geometry("g", TRIANGLE)) + "<library_controllers>" +
			skin("skin", "g", joints, "", "1", "1 1 1", "300 0 0 0 0 0") + "</library_controllers>";
	IRef<Surface> surf = surface(libraries, "<instance_controller url=\"#skin\"><bind_material><technique_common>"
											"<instance_material symbol=\"m\" target=\"#mat\"/></technique_common></bind_material></instance_controller>",
			nodes);
	ASSERT_FALSE(surf.is_null());
	std::vector<int> got = bytes_of(surf, Surface::ARRAY_WEIGHTS);
	ASSERT_EQ(got.size(), 24u);
	EXPECT_EQ(got[0], 300 & 0xFF);
	EXPECT_EQ(got[1], 255);
}

TEST_F(MeshImportTest, VerticesWithoutInfluencesGetZeroWeights) {
	const char *const bind = "<bind_material><technique_common><instance_material symbol=\"m\" target=\"#mat\"/></technique_common></bind_material>";
	struct Case {
		const char *name;
		std::string controller;
		int bones;
		int reports; // one per corner without weights
	};
	const Case cases[] = {
		// Vertex 1 has no influence; it is one corner of the triangle.
		{ "a skin vertex without influences", skin("skin", "g", "a", "", "1", "1 0 1", "0 0 0 0"), 1, 1 },
		// A morph has no skin: no bones, and no corner has weights.
		{ "a morph", "<controller id=\"skin\"><morph source=\"#g\"/></controller>", 0, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		recorder.clear();
		IRef<Surface> surf = surface(geometries(geometry("g", TRIANGLE)) + "<library_controllers>" + c.controller + "</library_controllers>",
				std::string("<instance_controller url=\"#skin\">") + bind + "</instance_controller>", joint("a"));
		ASSERT_FALSE(surf.is_null());
		EXPECT_EQ(recorder.messages(), std::vector<std::string>(size_t(c.reports), "vertex without weights\n"));
		EXPECT_EQ(IRef<SkeletonNode>(root->get_node("N"))->get_bone_count(), c.bones);
		std::vector<int> got = bytes_of(surf, Surface::ARRAY_WEIGHTS);
		ASSERT_EQ(got.size(), 24u);
		// Vertex 1 is the third of the surface (corners first, third, second).
		EXPECT_EQ(std::vector<int>(got.begin() + 16, got.end()), std::vector<int>(8, 0));
	}
}
