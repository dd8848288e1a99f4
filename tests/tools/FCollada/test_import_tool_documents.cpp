// Documents laid out as common 3D tools write them (tests/tools/FCollada/data:
// blender_house.dae, blender_rig.dae, max_crate.dae, sketchup_shed.dae),
// imported whole: where the vertices land after the unit and up-axis
// conversion, how polygons become triangles, which UV set and which image a
// surface gets, where the nodes stand, and what a skin and an action become.
// Then the same documents damaged as files get damaged: each import gives
// null after its reports, and never reads past what is there (the SANITIZE
// build runs these too).
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/tools/FCollada/import_test_support.h"
#include "scene/nodes/mesh_node.h"
#include "scene/nodes/skeleton_node.h"
#include "tools/FCollada/collada.h"

namespace fs = std::filesystem;

namespace {

std::string tool_document(const std::string &p_name) {
	std::ifstream in(std::string(COLLADA_TEST_DATA) + "/" + p_name, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One corner of a drawn triangle: its vertex's position, normal and UV.
struct Corner {
	Vector3 position, normal, uv;
};

// The surface's corners in drawing order, three per triangle.
std::vector<Corner> corners_of(const IRef<Surface> &p_surface) {
	std::vector<double> positions = reals(p_surface, Surface::ARRAY_VERTEX);
	std::vector<double> normals = (p_surface->get_format() & Surface::FORMAT_ARRAY_NORMAL) ? reals(p_surface, Surface::ARRAY_NORMAL) : std::vector<double>();
	std::vector<double> uvs = (p_surface->get_format() & Surface::FORMAT_ARRAY_TEX_UV_0) ? reals(p_surface, Surface::ARRAY_TEX_UV_0) : std::vector<double>();
	std::vector<Corner> corners;
	for (int index : ints(p_surface, Surface::ARRAY_INDEX)) {
		Corner corner;
		size_t at = size_t(index) * 3;
		corner.position = Vector3(positions.at(at), positions.at(at + 1), positions.at(at + 2));
		if (!normals.empty())
			corner.normal = Vector3(normals.at(at), normals.at(at + 1), normals.at(at + 2));
		if (!uvs.empty())
			corner.uv = Vector3(uvs.at(size_t(index) * 2), uvs.at(size_t(index) * 2 + 1), 0);
		corners.push_back(corner);
	}
	return corners;
}

// The surface tool snaps positions to a 0.0001 grid, negative ones towards
// 0: positions are compared within that step.
const double SNAP = 0.0002;

::testing::AssertionResult within(const Vector3 &p_got, const Vector3 &p_want, double p_tolerance) {
	if (std::fabs(p_got.x - p_want.x) <= p_tolerance && std::fabs(p_got.y - p_want.y) <= p_tolerance &&
			std::fabs(p_got.z - p_want.z) <= p_tolerance)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << p_got.x << ", " << p_got.y << ", " << p_got.z << ") is not within " << p_tolerance
										 << " of (" << p_want.x << ", " << p_want.y << ", " << p_want.z << ")";
}

// The triangles of a surface, each as its corners' positions in drawing
// order, within a tolerance of p_want's.
::testing::AssertionResult triangles_near(const IRef<Surface> &p_surface, const std::vector<std::vector<Vector3>> &p_want) {
	std::vector<Corner> corners = corners_of(p_surface);
	if (corners.size() != p_want.size() * 3)
		return ::testing::AssertionFailure() << corners.size() / 3 << " triangles, not " << p_want.size();
	for (size_t t = 0; t < p_want.size(); t++) {
		for (size_t k = 0; k < 3; k++) {
			::testing::AssertionResult same = within(corners[t * 3 + k].position, p_want[t][k], SNAP);
			if (!same)
				return ::testing::AssertionFailure() << "triangle " << t << " corner " << k << ": " << same.message();
		}
	}
	return ::testing::AssertionSuccess();
}

RecordedTexture *recorded(const IRef<Material> &p_material, const char *p_slot) {
	IObjRef object = p_material->get(p_slot).get_IOBJ();
	return object.is_null() ? nullptr : dynamic_cast<RecordedTexture *>(object.ptr());
}

// A colour property as "r g b a" bytes.
std::string rgba_of(const IRef<Material> &p_material, const char *p_property) {
	Color c = p_material->get(p_property).get_color();
	return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " + std::to_string(c.a);
}

class ToolDocumentTest : public ImportTest {
protected:
	ReportRecorder recorder;
	IRef<SceneNode> root;

	void SetUp() override {
		ImportTest::SetUp();
		recorder.clear();
	}
	void TearDown() override {
		root = IRef<SceneNode>();
		ImportTest::TearDown();
	}

	// The data file p_name written into docs as p_as, with p_images (paths
	// relative to docs) beside it; the import of it.
	IRef<SceneNode> import(const std::string &p_name, const std::string &p_as, const std::vector<std::string> &p_images = {}) {
		for (const std::string &image : p_images) {
			fs::create_directories(fs::path(docs / image).parent_path());
			docs.write_file(image, "image bytes of " + image);
		}
		root = Collada::import_scene(String::from_utf8(write_doc(p_as, tool_document(p_name)).c_str()));
		return root;
	}
	IRef<Mesh> mesh_at(const char *p_path) {
		IRef<MeshNode> node = root->get_node(p_path);
		EXPECT_FALSE(node.is_null()) << p_path;
		return node.is_null() ? IRef<Mesh>() : node->get_mesh();
	}

};

// Y up and metres: a document point (x, y, z) in units of p_meter.
Vector3 y_up(double p_x, double p_y, double p_z, double p_meter = 1) {
	return Vector3(p_x * p_meter, p_z * p_meter, -p_y * p_meter);
}

} // namespace

// Blender: Z up; a quad, four triangles and a pentagon over two UV maps;
// the mesh object below an empty, the camera and light beside it.
TEST_F(ToolDocumentTest, BlenderSceneLandsYUpWithItsPolygonsFirstUVMapAndTexture) {
	ASSERT_FALSE(import("blender_house.dae", "blender house.dae", { "textures/wood planks.png" }).is_null());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>());
	// The empty, camera and light make no node: the house hangs below the
	// root at its world place.
	EXPECT_EQ(typed_tree(root), "Scene(House:MeshNode)");
	IRef<MeshNode> house = root->get_node("House");
	ASSERT_FALSE(house.is_null());
	// Turned a quarter about the up axis, 3 along x, on the empty 2 up: the
	// apex, (1 1 2) in the document, stands at (2 1 4) there.
	EXPECT_TRUE(near(house->get_global_matrix().transform_copy(y_up(1, 1, 2)), y_up(2, 1, 4)));

	IRef<Mesh> mesh = house->get_mesh();
	ASSERT_FALSE(mesh.is_null());
	ASSERT_EQ(mesh->get_surface_count(), 2);

	// Each polygon a fan from its first corner, each triangle turned the
	// other way; document vertex v is at p[v].
	const Vector3 p[] = { y_up(0, 0, 0), y_up(2, 0, 0), y_up(2, 2, 0), y_up(0, 2, 0), y_up(1, 1, 2), y_up(0, 0, 3), y_up(2, 0, 3),
		y_up(2.5, 1, 3), y_up(1, 2, 3), y_up(-0.5, 1, 3) };
	IRef<Surface> wood = mesh->get_surface(0);
	EXPECT_TRUE(triangles_near(wood, { { p[0], p[2], p[3] }, { p[0], p[1], p[2] }, { p[0], p[4], p[1] }, { p[1], p[4], p[2] },
										 { p[2], p[4], p[3] }, { p[3], p[4], p[0] } }));
	IRef<Surface> roof = mesh->get_surface(1);
	EXPECT_TRUE(triangles_near(roof, { { p[5], p[7], p[6] }, { p[5], p[8], p[7] }, { p[5], p[9], p[8] } }));

	// Normals turned like the positions; UVs from the first map (u is the
	// corner's vertex / 10 there, v 0.25 flipped), never from UVMap.001.
	const float s = 0.8944272f, c = 0.4472136f;
	const Vector3 face_normals[] = { y_up(0, 0, -1), y_up(0, 0, -1), y_up(0, -s, c), y_up(s, 0, c), y_up(0, s, c), y_up(-s, 0, c) };
	std::vector<Corner> corners = corners_of(wood);
	for (size_t i = 0; i < corners.size(); i++) {
		SCOPED_TRACE("wood corner " + std::to_string(i));
		EXPECT_TRUE(near(corners[i].normal, face_normals[i / 3]));
		size_t v = 0;
		while (v < 10 && !within(corners[i].position, p[v], SNAP))
			v++;
		EXPECT_TRUE(near(corners[i].uv, Vector3(v / 10.0, 0.75, 0)));
	}
	for (const Corner &corner : corners_of(roof)) {
		EXPECT_TRUE(near(corner.normal, Vector3(0, 1, 0)));
		EXPECT_NEAR(corner.uv.y, 0.75, 1e-6);
	}

	// The image named "textures/wood%20planks.png" beside the document is
	// copied into the texture folder under its bare name and loaded there.
	RecordedTexture *texture = recorded(wood->get_material(), "textures/diffuse");
	ASSERT_NE(texture, nullptr);
	EXPECT_EQ(texture->loads, std::vector<std::string>({ "tex://wood planks.png 22+" }));
	EXPECT_TRUE(fs::exists(texture_file("wood planks.png")));
	ASSERT_FALSE(roof->get_material().is_null());
	EXPECT_EQ(rgba_of(roof->get_material(), "color/diffuse"), "204 25 12 255");
	EXPECT_EQ(recorded(roof->get_material(), "textures/diffuse"), nullptr);
}

// 3ds Max: Z up in inches; separate offsets per input, translate, rotate and
// scale elements, a pivot node, a library node instance, extras everywhere,
// a bump image given as an absolute Windows path.
TEST_F(ToolDocumentTest, MaxSceneInInchesWithItsTransformElementsAndSeparateOffsets) {
	ASSERT_FALSE(import("max_crate.dae", "crates.dae", { "maps/crate.jpg" }).is_null());
	// The pivot node's parent makes no node, nor do the light and the node
	// instance, which is named; both crates land below the root.
	EXPECT_EQ(typed_tree(root), "MaxScene(Crate:MeshNode,Crate001_PIVOT:MeshNode)");
	const std::string barrel = "\"" + docs / "crates.dae" +
			"\": <instance_node> at line 342: node instance \"#node-Barrel\" skipped: nodes placed by reference are not read";
	// The bump image lies outside the game's resources: refused, once per
	// material made, and the rest of each material stands.
	const std::string refused = "image file outside the game's resources refused: C:/Users/artist/Documents/3dsMax/sceneassets/images/crate_bump.jpg";
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({ barrel, refused, refused }));

	const double inch = 0.0254;
	// Document box vertex v is at p[v].
	const Vector3 p[] = { y_up(-10, -10, 0, inch), y_up(10, -10, 0, inch), y_up(-10, 10, 0, inch), y_up(10, 10, 0, inch),
		y_up(-10, -10, 20, inch), y_up(10, -10, 20, inch), y_up(-10, 10, 20, inch), y_up(10, 10, 20, inch) };
	// 40 along x, a quarter turn about up, twice as tall: the top corner
	// (10 10 20) stands at (30 10 40); the second crate's base centre at
	// (0 40 5).
	IRef<MeshNode> crate = root->get_node("Crate");
	IRef<MeshNode> copy = root->get_node("Crate001_PIVOT");
	ASSERT_FALSE(crate.is_null());
	ASSERT_FALSE(copy.is_null());
	EXPECT_TRUE(near(crate->get_global_matrix().transform_copy(p[7]), y_up(30, 10, 40, inch)));
	EXPECT_TRUE(near(copy->get_global_matrix().transform_copy(Vector3(0, 0, 0)), y_up(0, 40, 5, inch)));

	for (const char *name : { "Crate", "Crate001_PIVOT" }) {
		SCOPED_TRACE(name);
		IRef<Mesh> mesh = mesh_at(name);
		ASSERT_FALSE(mesh.is_null());
		ASSERT_EQ(mesh->get_surface_count(), 1);
		IRef<Surface> surface = mesh->get_surface(0);
		EXPECT_TRUE(triangles_near(surface, { { p[0], p[3], p[2] }, { p[3], p[0], p[1] }, { p[4], p[7], p[5] }, { p[7], p[4], p[6] },
													{ p[0], p[5], p[1] }, { p[5], p[0], p[4] }, { p[1], p[7], p[3] }, { p[7], p[1], p[5] },
													{ p[3], p[6], p[2] }, { p[6], p[3], p[7] }, { p[2], p[4], p[0] }, { p[4], p[2], p[6] } }));
		// Each face's normal index and UVW index come from their own offsets.
		const Vector3 face_normals[] = { y_up(0, 0, -1), y_up(0, 0, 1), y_up(0, -1, 0), y_up(1, 0, 0), y_up(0, 1, 0), y_up(-1, 0, 0) };
		const Vector3 uvs[] = { Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 0) };
		std::vector<Corner> corners = corners_of(surface);
		for (size_t i = 0; i < corners.size(); i++) {
			SCOPED_TRACE("corner " + std::to_string(i));
			EXPECT_TRUE(near(corners[i].normal, face_normals[i / 6]));
			EXPECT_TRUE(near(corners[i].uv, uvs[i % 6]));
		}
		IRef<Material> material = surface->get_material();
		ASSERT_FALSE(material.is_null());
		EXPECT_EQ(rgba_of(material, "color/ambient"), "149 149 149 255");
		EXPECT_EQ(material->get("vars/transparency").get_real(), 0.0);
		RecordedTexture *texture = recorded(material, "textures/diffuse");
		ASSERT_NE(texture, nullptr);
		EXPECT_EQ(texture->loads, std::vector<std::string>({ "tex://crate.jpg 22+" }));
		EXPECT_EQ(recorded(material, "textures/normalmap"), nullptr);
	}

	// The crate slides 40 inches along the document's x, Bezier keys read
	// as straight segments: in the crate's own frame, turned a quarter about
	// up, that is 1.016 m along z.
	testing::internal::CaptureStdout();
	IRef<Animation> animation = Collada::import_animation(String::from_utf8((docs / "crates.dae").c_str()));
	testing::internal::GetCapturedStdout();
	ASSERT_FALSE(animation.is_null());
	ASSERT_EQ(animation->get_track_count(), 1);
	EXPECT_EQ(utf8_of(animation->get_track_name(0)), "Crate");
	EXPECT_FLOAT_EQ(animation->get_length(), 1.0f);
	for (float time : { 0.0f, 0.5f, 1.0f }) {
		SCOPED_TRACE(time);
		Animation::TrackState state;
		ASSERT_EQ(animation->get_track_state(0, time, state), OK);
		EXPECT_TRUE(near(state.location, Vector3(0, 0, 1.016f * time)));
	}
}

// SketchUp: Z up in inches; a polygon with a hole beside a plain one, edges
// as lines in a geometry of their own, front and back faces, a component
// placed by <instance_node>.
TEST_F(ToolDocumentTest, SketchUpModelKeepsItsFacesAndLeavesOutHolesEdgesAndComponentsWithAReportEach) {
	std::string path = docs / "shed.dae";
	ASSERT_FALSE(import("sketchup_shed.dae", "shed.dae", { "shed/Brick_Antique.jpg" }).is_null());
	std::vector<std::string> reports = recorder.messages();
	ASSERT_EQ(reports.size(), 3u);
	// The component placed by reference (a barrel) is named, not imported.
	EXPECT_EQ(reports[0], "\"" + path + "\": <instance_node> at line 61: node instance \"#ID21\" skipped: nodes placed by reference are not read");
	EXPECT_EQ(reports[1].find("\"" + path + "\": <polygons> at line "), 0u) << reports[1];
	EXPECT_NE(reports[1].find(": 1 polygon with holes skipped"), std::string::npos) << reports[1];
	EXPECT_EQ(reports[2].find("\"" + path + "\": <lines> at line "), 0u) << reports[2];
	// The visual scene has no name: the root takes its id. The edges are the
	// node's second instance, a mesh node below the first, without surfaces.
	EXPECT_EQ(typed_tree(root), "ID2(SketchUp:MeshNode(SketchUp:MeshNode))");
	IRef<Mesh> edges = mesh_at("SketchUp/SketchUp");
	ASSERT_FALSE(edges.is_null());
	EXPECT_EQ(edges->get_surface_count(), 0);

	IRef<Mesh> mesh = mesh_at("SketchUp");
	ASSERT_FALSE(mesh.is_null());
	ASSERT_EQ(mesh->get_surface_count(), 3);
	const double inch = 0.0254;
	// The side wall, from the plain polygon: its normals and UVs come
	// through <vertices> and the TEXCOORD offset.
	IRef<Surface> wall = mesh->get_surface(0);
	const Vector3 w[] = { y_up(100, 0, 0, inch), y_up(100, 60, 0, inch), y_up(100, 60, 80, inch), y_up(100, 0, 80, inch) };
	EXPECT_TRUE(triangles_near(wall, { { w[0], w[2], w[1] }, { w[0], w[3], w[2] } }));
	const Vector3 wall_uvs[] = { Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(1, 0, 0) };
	std::vector<Corner> corners = corners_of(wall);
	ASSERT_EQ(corners.size(), 6u);
	for (size_t i = 0; i < corners.size(); i++) {
		SCOPED_TRACE("wall corner " + std::to_string(i));
		EXPECT_TRUE(near(corners[i].normal, Vector3(1, 0, 0)));
		EXPECT_TRUE(near(corners[i].uv, wall_uvs[i]));
	}
	RecordedTexture *brick = recorded(wall->get_material(), "textures/diffuse");
	ASSERT_NE(brick, nullptr);
	EXPECT_EQ(brick->loads, std::vector<std::string>({ "tex://Brick_Antique.jpg 22+" }));

	// Both sides of the roof, each with its own material and its own normal.
	const Vector3 r[] = { y_up(0, 0, 80, inch), y_up(100, 0, 80, inch), y_up(50, 30, 120, inch) };
	IRef<Surface> front = mesh->get_surface(1);
	IRef<Surface> back = mesh->get_surface(2);
	EXPECT_TRUE(triangles_near(front, { { r[0], r[2], r[1] } }));
	EXPECT_TRUE(triangles_near(back, { { r[2], r[0], r[1] } }));
	for (const Corner &corner : corners_of(front))
		EXPECT_TRUE(near(corner.normal, y_up(0, -0.8, 0.6)));
	for (const Corner &corner : corners_of(back))
		EXPECT_TRUE(near(corner.normal, y_up(0, 0.8, -0.6)));
	EXPECT_EQ(rgba_of(front->get_material(), "color/diffuse"), "153 51 51 255");
	EXPECT_EQ(rgba_of(back->get_material(), "color/diffuse"), "102 102 102 255");
}

// Blender's armature: bones as joint nodes, the skinned mesh object beside
// them, and an action baked as one matrix channel per bone.
TEST_F(ToolDocumentTest, BlenderArmatureBecomesASkeletonWithWeightsAndItsActionTracks) {
	ASSERT_FALSE(import("blender_rig.dae", "rig.dae").is_null());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>());
	// The armature object and the bones make no node of their own.
	EXPECT_EQ(typed_tree(root), "Scene(Body:SkeletonNode(Body:MeshNode))");
	IRef<SkeletonNode> skeleton = root->get_node("Body");
	ASSERT_FALSE(skeleton.is_null());
	ASSERT_EQ(skeleton->get_bone_count(), 2);
	EXPECT_EQ(utf8_of(skeleton->get_bone_name(0)), "Bone");
	EXPECT_EQ(utf8_of(skeleton->get_bone_name(1)), "Bone.001");
	EXPECT_EQ(skeleton->get_bone_parent(0), -1);
	EXPECT_EQ(skeleton->get_bone_parent(1), 0);
	// Rests: Bone half a metre up in the world, Bone.001 one above Bone.
	EXPECT_TRUE(near(skeleton->get_bone_rest(0).get_translation(), Vector3(0, 0.5, 0)));
	EXPECT_TRUE(near(skeleton->get_bone_rest(1).get_translation(), Vector3(0, 1, 0)));

	IRef<Mesh> mesh = mesh_at("Body/Body");
	ASSERT_FALSE(mesh.is_null());
	ASSERT_EQ(mesh->get_surface_count(), 1);
	IRef<Surface> body = mesh->get_surface(0);
	const Vector3 p[] = { y_up(-0.5, 0, 0), y_up(0.5, 0, 0), y_up(0.5, 0, 1), y_up(-0.5, 0, 1), y_up(0.5, 0, 2), y_up(-0.5, 0, 2) };
	EXPECT_TRUE(triangles_near(body, { { p[0], p[2], p[1] }, { p[0], p[3], p[2] }, { p[3], p[4], p[2] }, { p[3], p[5], p[4] } }));
	// Each vertex's (bone, weight) bytes by its height: the foot on Bone,
	// the middle half and half, the top on Bone.001.
	std::vector<double> positions = reals(body, Surface::ARRAY_VERTEX);
	std::vector<int> weights = bytes_of(body, Surface::ARRAY_WEIGHTS);
	ASSERT_EQ(weights.size(), positions.size() / 3 * 8);
	for (size_t v = 0; v < positions.size() / 3; v++) {
		double height = positions[v * 3 + 1];
		SCOPED_TRACE("vertex at height " + std::to_string(height));
		std::vector<int> bytes(weights.begin() + v * 8, weights.begin() + v * 8 + 8);
		std::vector<int> want = height < 0.5 ? std::vector<int>({ 0, 255, 0, 0, 0, 0, 0, 0 }) :
				height < 1.5 ? std::vector<int>({ 0, 127, 1, 127, 0, 0, 0, 0 }) : std::vector<int>({ 1, 255, 0, 0, 0, 0, 0, 0 });
		EXPECT_EQ(bytes, want);
	}

	// The action: a track per joint of the skin, named by the skinned node's
	// path; keys relative to each bone's rest.
	testing::internal::CaptureStdout();
	IRef<Animation> animation = Collada::import_animation(String::from_utf8((docs / "rig.dae").c_str()));
	testing::internal::GetCapturedStdout();
	ASSERT_FALSE(animation.is_null());
	ASSERT_EQ(animation->get_track_count(), 2);
	EXPECT_EQ(utf8_of(animation->get_track_name(0)), "Armature/Body:Bone");
	EXPECT_EQ(utf8_of(animation->get_track_name(1)), "Armature/Body:Bone.001");
	EXPECT_FLOAT_EQ(animation->get_length(), 1.0f);
	struct Case {
		int track;
		float time;
		Vector3 up; // where the bone's up axis points then
	};
	const Case cases[] = {
		{ 0, 0.5f, Vector3(0, 1, 0) },
		{ 0, 1.0f, Vector3(0, 1, 0) },
		{ 1, 0.04166662f, Vector3(0, 1, 0) },
		// Bent about x: a quarter turn at the end, half of it at 0.5 s.
		{ 1, 0.5f, Vector3(0, 0.7071068f, 0.7071068f) },
		{ 1, 1.0f, Vector3(0, 0, 1) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE("track " + std::to_string(c.track) + " at " + std::to_string(c.time));
		Animation::TrackState state;
		ASSERT_EQ(animation->get_track_state(c.track, c.time, state), OK);
		EXPECT_TRUE(state.has_location);
		EXPECT_TRUE(near(state.location, Vector3(0, 0, 0)));
		ASSERT_TRUE(state.has_rotation);
		Vector3 up(0, 1, 0);
		state.rotation.transform(up);
		EXPECT_TRUE(near(up, c.up));
	}
}

namespace {

// p_text with its one occurrence of p_from replaced by p_to; empty, failing
// the test, when p_from is not there exactly once.
std::string edited(const std::string &p_text, const std::string &p_from, const std::string &p_to) {
	size_t at = p_text.find(p_from);
	EXPECT_NE(at, std::string::npos) << p_from;
	EXPECT_EQ(p_text.find(p_from, at + 1), std::string::npos) << p_from;
	if (at == std::string::npos)
		return std::string();
	return p_text.substr(0, at) + p_to + p_text.substr(at + p_from.size());
}

} // namespace

// The tools' documents damaged as files get damaged: cut short anywhere, a
// reference left dangling, a count that disagrees with its array, an
// accessor reaching past its array. Each import gives null after the
// reader's error, naming what is wrong, and the importer's own report; the
// sanitizer build checks that nothing is read out of bounds on the way.
TEST_F(ToolDocumentTest, DamagedDocumentsGiveNullAfterTheirReports) {
	const std::string load_failed = "Condition ' !load_success ' failed. returned: IRef<SceneNode>()";
	for (const char *name : { "blender_house.dae", "blender_rig.dae", "max_crate.dae", "sketchup_shed.dae" }) {
		std::string text = tool_document(name);
		size_t end = text.find("</COLLADA>");
		ASSERT_NE(end, std::string::npos);
		for (size_t cut = 0; cut < end; cut += 97) {
			SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
			recorder.clear();
			std::string path = write_doc("cut.dae", text.substr(0, cut));
			EXPECT_TRUE(Collada::import_scene(String::from_utf8(path.c_str())).is_null());
			std::vector<std::string> reports = recorder.messages();
			ASSERT_EQ(reports.size(), 2u);
			EXPECT_EQ(reports[1], load_failed);
		}
	}

	struct Case {
		const char *what;
		const char *document;
		std::string from, to;
		const char *error_part; // the reader's error names it
	};
	const Case cases[] = {
		{ "a material instance naming no material", "blender_house.dae", "target=\"#Roof-material\"", "target=\"#Roof-materia\"",
				"unresolved reference \"#Roof-materia\"" },
		{ "a skin over a geometry that is not there", "blender_rig.dae", "<skin source=\"#Body-mesh\">", "<skin source=\"#Body\">",
				"\"#Body\" names a <node>, not a <geometry> or <controller>" },
		{ "a skeleton root that is not there", "blender_rig.dae", "<skeleton>#Armature_Bone</skeleton>", "<skeleton>#Armature_Bon</skeleton>",
				"\"#Armature_Bon\" is not a node of the visual scene" },
		{ "a channel whose sampler is not there", "max_crate.dae", "<channel source=\"#node-Crate_translate.X-sampler\"",
				"<channel source=\"#node-Crate_translate.X-sample\"", "unresolved reference \"#node-Crate_translate.X-sample\"" },
		{ "polygon sizes adding up to more corners", "blender_house.dae", "<vcount>4 3 3 3 3 </vcount>", "<vcount>4 3 3 3 4 </vcount>",
				"polygon sizes add up to more than the 16 corners present" },
		{ "a position array shorter than its count", "max_crate.dae", "count=\"24\">-10 -10 0", "count=\"25\">-10 -10 0",
				"count 25 but 24 values present" },
		{ "a UV accessor striding past its array", "blender_house.dae",
				"<accessor source=\"#House-mesh-map-1-array\" count=\"21\" stride=\"2\">",
				"<accessor source=\"#House-mesh-map-1-array\" count=\"21\" stride=\"3\">",
				"count 21 with stride 3 from offset 0 needs more than the 42 values present" },
		{ "more triangles than indices", "max_crate.dae", "<triangles material=\"CrateMat\" count=\"12\">",
				"<triangles material=\"CrateMat\" count=\"13\">", "holds 36 corners but 39 are declared" },
		{ "weights for fewer vertices than the mesh has", "blender_rig.dae", "<vertex_weights count=\"6\">", "<vertex_weights count=\"5\">",
				"holds 6 influence counts but count is 5" },
		{ "a weight index past the weights", "blender_rig.dae", "<v>0 0 0 0 0 1 1 1", "<v>0 0 0 2 0 1 1 1",
				"weight index 2 of vertex 1 is beyond the 2 weights" },
		{ "key times out of order", "blender_rig.dae", ">0.04166662 0.5 1</float_array>\n          <technique_common>\n            <accessor source=\"#Armature_ArmatureAction___Bone___transform-input-array\"",
				">0.04166662 1 0.5</float_array>\n          <technique_common>\n            <accessor source=\"#Armature_ArmatureAction___Bone___transform-input-array\"",
				"key times are not finite and in order" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::string text = edited(tool_document(c.document), c.from, c.to);
		ASSERT_FALSE(text.empty());
		recorder.clear();
		std::string path = write_doc("damaged.dae", text);
		EXPECT_TRUE(Collada::import_scene(String::from_utf8(path.c_str())).is_null());
		std::vector<std::string> reports = recorder.messages();
		ASSERT_EQ(reports.size(), 2u);
		EXPECT_NE(reports[0].find(c.error_part), std::string::npos) << reports[0];
		EXPECT_NE(reports[0].find(" at line "), std::string::npos) << reports[0];
		EXPECT_EQ(reports[1], load_failed);
	}
}

// An image the document names but that is not there costs its texture
// alone: the copy reports, the slot holds null, and the rest is imported.
TEST_F(ToolDocumentTest, AMissingImageLeavesItsSlotEmptyAndTheRestImported) {
	ASSERT_FALSE(import("blender_house.dae", "house.dae").is_null());
	std::vector<std::string> reports = recorder.messages();
	EXPECT_EQ(reports.back(), "Condition ' err ' failed. returned: IRef<Texture>()");
	IRef<Mesh> mesh = mesh_at("House");
	ASSERT_FALSE(mesh.is_null());
	ASSERT_EQ(mesh->get_surface_count(), 2);
	IRef<Material> wood = mesh->get_surface(0)->get_material();
	ASSERT_FALSE(wood.is_null());
	EXPECT_EQ(wood->get("textures/diffuse").get_type(), Variant::IOBJ);
	EXPECT_TRUE(wood->get("textures/diffuse").get_IOBJ().is_null());
	EXPECT_EQ(corners_of(mesh->get_surface(0)).size(), 18u);
	EXPECT_FALSE(fs::exists(texture_file("wood planks.png")));
}
