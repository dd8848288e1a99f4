// Polygon groups, their inputs and index lists, sources, and the material
// instances that bind materials to groups.
#include <array>
#include <cmath>

#include "collada_test_support.h"

using namespace ColladaReader;
using collada_test::ColladaTest;
using collada_test::data_path;
using collada_test::find_node;

namespace {

typedef std::vector<uint32_t> Indices;

class GeometryTest : public ColladaTest {
protected:
	Document document;
	const Mesh *mesh = nullptr;

	void SetUp() override {
		ColladaTest::SetUp();
		ASSERT_TRUE(document.load(data_path("geometry.dae"))) << document.get_error_text();
		mesh = instance("only-m1")->get_geometry()->get_mesh();
		ASSERT_NE(mesh, nullptr);
	}
	const Instance *instance(const char *p_node) {
		const Node *node = find_node(document.get_visual_scene_root(), p_node);
		EXPECT_NE(node, nullptr) << p_node;
		return node ? node->get_instance(0) : nullptr;
	}
};

} // namespace

TEST_F(GeometryTest, InputsGetTheIndicesOfTheirOffset) {
	ASSERT_EQ(mesh->get_polygon_group_count(), 2u);
	const PolygonGroup *triangles = mesh->get_polygon_group(0);
	EXPECT_EQ(triangles->get_mesh(), mesh);
	EXPECT_EQ(triangles->get_material_symbol(), "m1");
	ASSERT_EQ(triangles->get_input_count(), 3u);

	struct Case {
		Semantic semantic;
		const char *name;
		uint32_t offset;
		const char *source;
		Indices indices;
	};
	const Case cases[] = {
		{ SEMANTIC_POSITION, "POSITION", 0, "geo-pos", { 0, 1, 2, 0, 2, 3 } },
		{ SEMANTIC_NORMAL, "NORMAL", 1, "geo-nrm", { 0, 1, 0, 1, 1, 0 } },
		{ SEMANTIC_TEXCOORD, "TEXCOORD", 2, "geo-uv", { 0, 1, 2, 0, 1, 2 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const Input *input = triangles->find_input(c.semantic);
		ASSERT_NE(input, nullptr);
		EXPECT_EQ(input->get_semantic_name(), c.name);
		EXPECT_EQ(input->get_offset(), c.offset);
		EXPECT_EQ(input->get_source()->get_id(), c.source);
		EXPECT_EQ(input->get_indices(), c.indices);
	}
	EXPECT_EQ(triangles->find_input(SEMANTIC_TEXCOORD)->get_set(), 0);
	EXPECT_EQ(triangles->find_input(SEMANTIC_NORMAL)->get_set(), -1);
	EXPECT_EQ(triangles->find_input(SEMANTIC_COLOR), nullptr);
	EXPECT_EQ(triangles->get_input(3), nullptr);
}

TEST_F(GeometryTest, PolylistIsReadAsFansOfTriangles) {
	// A quad and a triangle: the quad's corners 0 1 2 3 give 0 1 2 and 0 2 3.
	const PolygonGroup *polylist = mesh->get_polygon_group(1);
	EXPECT_EQ(polylist->get_material_symbol(), "m2");
	EXPECT_EQ(polylist->find_input(SEMANTIC_POSITION)->get_indices(), (Indices{ 0, 1, 2, 0, 2, 3, 3, 2, 1 }));
	EXPECT_EQ(polylist->find_input(SEMANTIC_TEXCOORD)->get_indices(), (Indices{ 0, 1, 2, 0, 2, 0, 0, 1, 2 }));
	EXPECT_EQ(polylist->find_input(SEMANTIC_TEXCOORD)->get_set(), 1);
	// The document's warnings are all of instances leaving groups unbound.
	for (const std::string &warning : document.get_warnings())
		EXPECT_NE(warning.find("without a bound material"), std::string::npos) << warning;
}

TEST_F(GeometryTest, VerticesInputsShareTheVertexIndices) {
	const Mesh *vn = instance("vn")->get_geometry()->get_mesh();
	const PolygonGroup *group = vn->get_polygon_group(0);
	ASSERT_EQ(group->get_input_count(), 2u);
	const Input *position = group->find_input(SEMANTIC_POSITION);
	const Input *normal = group->find_input(SEMANTIC_NORMAL);
	ASSERT_NE(normal, nullptr);
	EXPECT_EQ(position->get_indices(), (Indices{ 2, 0, 1 }));
	EXPECT_EQ(&normal->get_indices(), &position->get_indices());
	EXPECT_EQ(normal->get_source()->get_id(), "vn-nrm");
}

TEST_F(GeometryTest, FirstSourceBySemantic) {
	const Source *position = mesh->find_source_by_semantic(SEMANTIC_POSITION);
	ASSERT_NE(position, nullptr);
	EXPECT_EQ(position->get_stride(), 3u);
	EXPECT_EQ(position->get_element_count(), 4u);
	EXPECT_EQ(position->get_values(), (std::vector<float>{ 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1 }));

	// geo-uv is read first but geo-uv2 comes first in the document.
	const Source *texcoord = mesh->find_source_by_semantic(SEMANTIC_TEXCOORD);
	ASSERT_NE(texcoord, nullptr);
	EXPECT_EQ(texcoord->get_id(), "geo-uv2");
	EXPECT_EQ(texcoord->get_stride(), 2u);
	EXPECT_EQ(texcoord->get_values(), (std::vector<float>{ 0.5f, 0.5f, 0.25f, 0.25f, 0.75f, 0.75f }));

	EXPECT_EQ(mesh->find_source_by_semantic(SEMANTIC_NORMAL)->get_id(), "geo-nrm");
	EXPECT_EQ(mesh->find_source_by_semantic(SEMANTIC_COLOR), nullptr);
	EXPECT_EQ(mesh->get_source_count(), 4u);
}

TEST_F(GeometryTest, MaterialInstancesFollowTheBoundGroups) {
	struct Case {
		const char *node;
		std::vector<std::string> symbols; // of the material instances, in order
		std::vector<std::string> materials;
	};
	const Case cases[] = {
		{ "only-m1", { "m1" }, { "mat-colors" } },
		{ "both", { "m1", "m2" }, { "mat-colors", "mat-textures" } }, // group order, not binding order
		{ "none", {}, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.node);
		const Instance *inst = instance(c.node);
		ASSERT_EQ(inst->get_material_instance_count(), c.symbols.size());
		for (size_t i = 0; i < c.symbols.size(); i++) {
			const MaterialInstance *mi = inst->get_material_instance(i);
			EXPECT_EQ(mi->get_symbol(), c.symbols[i]);
			EXPECT_EQ(mi->get_target(), mesh->get_polygon_group(i));
			EXPECT_EQ(mi->get_target()->get_material_symbol(), c.symbols[i]);
			EXPECT_EQ(mi->get_material()->get_id(), c.materials[i]);
		}
		EXPECT_EQ(inst->get_material_instance(c.symbols.size()), nullptr);
	}
	// Every instance that leaves a group with triangles unbound says how many.
	const std::vector<std::string> warnings = {
		"<instance_geometry> at line 131: 1 polygon group without a bound material skipped: only groups bound by <instance_material> are read",
		"<instance_geometry> at line 146: 2 polygon groups without a bound material skipped: only groups bound by <instance_material> are read",
		"<instance_geometry> at line 157: 1 polygon group without a bound material skipped: only groups bound by <instance_material> are read",
	};
	EXPECT_EQ(document.get_warnings(), warnings);
	// One library element is one object, however many instances use it.
	EXPECT_EQ(instance("both")->get_geometry(), instance("none")->get_geometry());
	EXPECT_EQ(instance("both")->get_material_instance(0)->get_material(),
			instance("only-m1")->get_material_instance(0)->get_material());
}

namespace {

// A mesh of four positions and four texture coordinates holding p_groups,
// on one node.
std::string mesh_document(const std::string &p_groups) {
	return R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><up_axis>Y_UP</up_axis></asset>
<library_geometries><geometry id="g"><mesh>
<source id="pos"><float_array id="pos-a" count="12">0 0 0 1 0 0 0 1 0 1 1 0</float_array>
<technique_common><accessor source="#pos-a" count="4" stride="3"/></technique_common></source>
<source id="uv"><float_array id="uv-a" count="8">0 0 1 0 0 1 1 1</float_array>
<technique_common><accessor source="#uv-a" count="4" stride="2"/></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#pos"/></vertices>
)" + p_groups + R"(
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="vs"><node id="n"><instance_geometry url="#g"/></node></visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#vs"/></scene>
</COLLADA>
)";
}

const char *const INPUTS = R"(<input semantic="VERTEX" source="#v" offset="0"/><input semantic="TEXCOORD" source="#uv" offset="1"/>)";

} // namespace

// Every group is read as the triangles it stands for, each corner with all
// its indices: polygons and fans as fans from their first corner, strips
// keeping the winding of their first triangle. What cannot become
// triangles is left out with a warning naming it.
TEST_F(ColladaTest, EveryGroupBecomesATriangleList) {
	struct Case {
		const char *what;
		std::string groups;
		std::vector<Indices> positions, texcoords; // of each group that is read
		std::vector<std::string> warnings = {};
	};
	const std::string triangles = std::string("<triangles count=\"1\">") + INPUTS + "<p>0 0 1 1 2 2</p></triangles>";
	const std::string vertex = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
	const Case cases[] = {
		{ "one strip", std::string("<tristrips count=\"1\">") + INPUTS + "<p>0 3 1 2 2 1 3 0</p></tristrips>",
				{ { 0, 1, 2, 2, 1, 3 } }, { { 3, 2, 1, 1, 2, 0 } } },
		{ "one fan", std::string("<trifans count=\"1\">") + INPUTS + "<p>0 0 1 1 3 3 2 2</p></trifans>",
				{ { 0, 1, 3, 0, 3, 2 } }, { { 0, 1, 3, 0, 3, 2 } } },
		{ "two strips, one too short for a triangle", std::string("<tristrips count=\"2\">") + INPUTS + "<p>0 0 1 1 2 2</p><p>3 3 2 2</p></tristrips>",
				{ { 0, 1, 2 } }, { { 0, 1, 2 } } },
		{ "a polylist of a quad, a triangle and a line", std::string("<polylist count=\"3\">") + INPUTS +
				"<vcount>4 3 2</vcount><p>0 3 1 2 3 1 2 0  2 0 1 1 0 2  3 3 0 0</p></polylist>",
				{ { 0, 1, 3, 0, 3, 2, 2, 1, 0 } }, { { 3, 2, 1, 3, 1, 0, 0, 1, 2 } } },
		{ "polygons of a quad and a pentagon", std::string("<polygons count=\"2\">") + INPUTS +
				"<p>0 0 1 1 3 3 2 2</p><p>0 0 1 1 3 3 2 2 0 1</p></polygons>",
				{ { 0, 1, 3, 0, 3, 2, 0, 1, 3, 0, 3, 2, 0, 2, 0 } }, { { 0, 1, 3, 0, 3, 2, 0, 1, 3, 0, 3, 2, 0, 2, 1 } } },
		{ "polygons, one with a hole", std::string("<polygons count=\"2\">") + INPUTS +
				"<ph><p>0 0 1 1 3 3 2 2</p><h>0 0 1 1 2 2</h></ph><p>0 0 1 1 2 2</p></polygons>",
				{ { 0, 1, 2 } }, { { 0, 1, 2 } }, { "<polygons> at line 10: 1 polygon with holes skipped: the rest of the group is read" } },
		{ "a line group beside triangles", triangles + "<lines count=\"1\">" + vertex + "<p>0 1</p></lines>",
				{ { 0, 1, 2 } }, { { 0, 1, 2 } },
				{ "<lines> at line 10: line group skipped: a mesh is made of triangles, polygons, strips and fans" } },
		{ "line strips alone", "<linestrips count=\"1\">" + vertex + "<p>0 1 2</p></linestrips>", {}, {},
				{ "<linestrips> at line 10: line group skipped: a mesh is made of triangles, polygons, strips and fans" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Document document;
		ASSERT_TRUE(document.load(write("groups.dae", mesh_document(c.groups)))) << document.get_error_text();
		// The node's instance binds no material, so a group that holds
		// triangles is named once more, last, as not read by it.
		std::vector<std::string> warnings = c.warnings;
		if (!c.positions.empty())
			warnings.push_back("<instance_geometry> at line 12: 1 polygon group without a bound material skipped: only groups bound by "
							   "<instance_material> are read");
		EXPECT_EQ(document.get_warnings(), warnings);
		const Mesh *mesh = find_node(document.get_visual_scene_root(), "n")->get_instance(0)->get_geometry()->get_mesh();
		ASSERT_EQ(mesh->get_polygon_group_count(), c.positions.size());
		for (size_t g = 0; g < c.positions.size(); g++) {
			const PolygonGroup *group = mesh->get_polygon_group(g);
			EXPECT_EQ(group->find_input(SEMANTIC_POSITION)->get_indices(), c.positions[g]);
			const Input *texcoord = group->find_input(SEMANTIC_TEXCOORD);
			ASSERT_NE(texcoord, nullptr);
			EXPECT_EQ(texcoord->get_indices(), c.texcoords[g]);
		}
	}
}

// Values are xs:double: those too small for a float read as the nearest
// float, 0 or a denormal, as tools computing in doubles expect.
TEST_F(ColladaTest, ValuesTooSmallForAFloatReadAsTheNearestFloat) {
	std::string doc = collada_test::replace_once(mesh_document(std::string("<triangles count=\"1\">") + INPUTS + "<p>0 0 1 1 2 2</p></triangles>"),
			">0 0 1 0 0 1 1 1<", ">1e-50 -4.2e-46 1 0 0 1 1e-40 +1e-39<");
	Document document;
	ASSERT_TRUE(document.load(write("tiny.dae", doc))) << document.get_error_text();
	const Mesh *mesh = find_node(document.get_visual_scene_root(), "n")->get_instance(0)->get_geometry()->get_mesh();
	const std::vector<float> &values = mesh->find_source_by_semantic(SEMANTIC_TEXCOORD)->get_values();
	ASSERT_EQ(values.size(), 8u);
	EXPECT_EQ(values[0], 0.0f);
	EXPECT_EQ(values[1], 0.0f);
	EXPECT_TRUE(std::signbit(values[1]));
	EXPECT_EQ(values[2], 1.0f);
	EXPECT_EQ(values[6], float(1e-40));
	EXPECT_EQ(values[7], float(1e-39));
}

// Groups whose counts disagree with what they hold fail the load by name.
TEST_F(ColladaTest, GroupsThatDoNotAddUpFailTheLoadByName) {
	struct Case {
		const char *what;
		std::string group;
		const char *error_part;
	};
	const Case cases[] = {
		{ "strip count", std::string("<tristrips count=\"2\">") + INPUTS + "<p>0 0 1 1 2 2</p></tristrips>", "count 2 but 1 strips present" },
		{ "fan count", std::string("<trifans count=\"0\">") + INPUTS + "<p>0 0 1 1 2 2</p></trifans>", "count 0 but 1 fans present" },
		{ "polygon count", std::string("<polygons count=\"3\">") + INPUTS + "<p>0 0 1 1 2 2</p><ph><p>0 0 1 1 2 2</p></ph></polygons>",
				"count 3 but 2 polygons present" },
		{ "ragged strip", std::string("<tristrips count=\"1\">") + INPUTS + "<p>0 0 1 1 2</p></tristrips>", "not a multiple of the 2 per corner" },
		{ "ragged polygon", std::string("<polygons count=\"1\">") + INPUTS + "<p>0 0 1 1 2</p></polygons>", "not a multiple of the 2 per corner" },
		{ "strip index beyond its source", std::string("<tristrips count=\"1\">") + INPUTS + "<p>0 0 1 1 4 2</p></tristrips>",
				"index 4 is beyond the 4 elements of source \"pos\"" },
		{ "polylist index beyond its source", std::string("<polylist count=\"1\">") + INPUTS + "<vcount>4</vcount><p>0 0 1 1 2 2 3 4</p></polylist>",
				"index 4 is beyond the 4 elements of source \"uv\"" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Document document;
		EXPECT_FALSE(document.load(write("groups.dae", mesh_document(c.group))));
		EXPECT_NE(document.get_error_text().find(c.error_part), std::string::npos) << document.get_error_text();
		EXPECT_EQ(document.get_visual_scene_root(), nullptr);
		EXPECT_TRUE(document.get_warnings().empty());
	}
}

namespace {

// The corners of the first group's triangles in the plane p_plane names
// ("xy", or "xz": the z of a position is then its second coordinate).
std::vector<std::array<float, 2>> plane_corners(const Document &p_document, const char *p_plane) {
	std::vector<std::array<float, 2>> corners;
	const Mesh *mesh = find_node(p_document.get_visual_scene_root(), "n")->get_instance(0)->get_geometry()->get_mesh();
	const Input *positions = mesh->get_polygon_group(0)->find_input(SEMANTIC_POSITION);
	const std::vector<float> &values = positions->get_source()->get_values();
	for (uint32_t index : positions->get_indices()) {
		float second = std::string(p_plane) == "xy" ? values[index * 3 + 1] : values[index * 3 + 2];
		corners.push_back({ values[index * 3], second });
	}
	return corners;
}

// A mesh of six positions p_positions holding p_group, on one node.
std::string l_document(const std::string &p_positions, const std::string &p_group) {
	return R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><up_axis>Y_UP</up_axis></asset>
<library_geometries><geometry id="g"><mesh>
<source id="pos"><float_array id="pos-a" count="18">)" + p_positions + R"(</float_array>
<technique_common><accessor source="#pos-a" count="6" stride="3"/></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#pos"/></vertices>
)" + p_group + R"(
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="vs"><node id="n"><instance_geometry url="#g"/></node></visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#vs"/></scene>
</COLLADA>
)";
}

} // namespace

// A polygon that turns back on itself (an L, as modelling tools export
// ngons) is cut into triangles that stay inside it and keep its winding; a
// fan from a corner that cannot see the others would reach outside.
TEST_F(ColladaTest, PolygonsThatTurnBackAreCutInsideTheirOutline) {
	// Corners 0 (0 0), 1 (2 0), 2 (2 1), 3 (1 1), 4 (1 2), 5 (0 2): the
	// notch is the square above and right of corner 3.
	const std::string xy = "0 0 0 2 0 0 2 1 0 1 1 0 1 2 0 0 2 0";
	const std::string xz = "0 0 0 2 0 0 2 0 1 1 0 1 1 0 2 0 0 2";
	const std::string vertex = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
	struct Case {
		const char *what;
		std::string positions, group;
		const char *plane;
		float winding; // the sign of each triangle's area
	};
	const Case cases[] = {
		{ "a polylist starting at the corner beside the notch", xy,
				"<polylist count=\"1\">" + vertex + "<vcount>6</vcount><p>2 3 4 5 0 1</p></polylist>", "xy", 1 },
		{ "polygons starting above the notch", xy, "<polygons count=\"1\">" + vertex + "<p>4 5 0 1 2 3</p></polygons>", "xy", 1 },
		{ "the other way round", xy, "<polylist count=\"1\">" + vertex + "<vcount>6</vcount><p>4 3 2 1 0 5</p></polylist>", "xy", -1 },
		{ "standing in the x z plane", xz, "<polylist count=\"1\">" + vertex + "<vcount>6</vcount><p>2 3 4 5 0 1</p></polylist>", "xz", 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Document document;
		ASSERT_TRUE(document.load(write("l.dae", l_document(c.positions, c.group)))) << document.get_error_text();
		std::vector<std::array<float, 2>> corners = plane_corners(document, c.plane);
		ASSERT_EQ(corners.size(), 12u); // four triangles
		float area = 0;
		for (size_t t = 0; t < corners.size(); t += 3) {
			const std::array<float, 2> &a = corners[t], &b = corners[t + 1], &d = corners[t + 2];
			float twice = (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]);
			EXPECT_GT(twice * c.winding, 0) << "triangle " << t / 3;
			area += twice * c.winding / 2;
			// Its centre lies in the L, never in the notch.
			float x = (a[0] + b[0] + d[0]) / 3, y = (a[1] + b[1] + d[1]) / 3;
			EXPECT_TRUE(x > 0 && x < 2 && y > 0 && y < 2 && !(x > 1 && y > 1)) << "triangle " << t / 3 << " centred at " << x << ", " << y;
		}
		EXPECT_FLOAT_EQ(area, 3);
	}
}
