// The node tree, node transforms, and conversion to Y up and metres.
#include <cmath>

#include "collada_test_support.h"

using namespace ColladaReader;
using collada_test::ColladaTest;
using collada_test::data_path;
using collada_test::find_node;
using collada_test::matrices_near;

namespace {

struct Vec3 {
	float x, y, z;
};

std::string str(const Vec3 &p_v) {
	return std::to_string(p_v.x) + " " + std::to_string(p_v.y) + " " + std::to_string(p_v.z);
}

// One position, one normal and one node translation under an <asset>.
std::string conversion_document(const std::string &p_asset, const Vec3 &p_position, const Vec3 &p_normal, const Vec3 &p_translate) {
	return "<COLLADA><asset>" + p_asset + "</asset>"
		"<library_geometries><geometry id='g'><mesh>"
		"<source id='pos'><float_array id='pa' count='3'>" + str(p_position) + "</float_array>"
		"<technique_common><accessor source='#pa' count='1' stride='3'/></technique_common></source>"
		"<source id='nrm'><float_array id='na' count='3'>" + str(p_normal) + "</float_array>"
		"<technique_common><accessor source='#na' count='1' stride='3'/></technique_common></source>"
		"<vertices id='v'><input semantic='POSITION' source='#pos'/></vertices>"
		"<triangles count='0'><input semantic='VERTEX' source='#v' offset='0'/><input semantic='NORMAL' source='#nrm' offset='1'/></triangles>"
		"</mesh></geometry></library_geometries>"
		"<library_visual_scenes><visual_scene id='s'><node id='n' name='N'><translate>" + str(p_translate) + "</translate>"
		"<instance_geometry url='#g'/></node></visual_scene></library_visual_scenes>"
		"<scene><instance_visual_scene url='#s'/></scene></COLLADA>";
}

void expect_near(const float *p_got, const Vec3 &p_want) {
	EXPECT_NEAR(p_got[0], p_want.x, 1e-5f);
	EXPECT_NEAR(p_got[1], p_want.y, 1e-5f);
	EXPECT_NEAR(p_got[2], p_want.z, 1e-5f);
}

} // namespace

TEST_F(ColladaTest, ConvertsToYUpAndMetres) {
	struct Case {
		const char *asset;
		Vec3 position, position_read;
		Vec3 normal, normal_read;
		Vec3 translate, translation_read;
	};
	const Case cases[] = {
		{ "", { 1, 2, 3 }, { 1, 2, 3 }, { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 5 }, { 0, 0, 5 } },
		{ "<up_axis>Y_UP</up_axis><unit meter='1'/>", { 1, 2, 3 }, { 1, 2, 3 }, { 0, 0, 1 }, { 0, 0, 1 }, { 0, 0, 5 }, { 0, 0, 5 } },
		{ "<up_axis>Z_UP</up_axis><unit meter='1'/>", { 1, 2, 3 }, { 1, 3, -2 }, { 0, 0, 1 }, { 0, 1, 0 }, { 0, 0, 5 }, { 0, 5, 0 } },
		{ "<up_axis>X_UP</up_axis>", { 1, 2, 3 }, { -2, 1, 3 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 }, { 0, 1, 0 } },
		{ "<up_axis>Z_UP</up_axis><unit meter='0.01'/>", { 0, 0, 100 }, { 0, 1, 0 }, { 0, 0, 1 }, { 0, 1, 0 }, { 0, 0, 5 }, { 0, 0.05f, 0 } },
		{ "<up_axis>Y_UP</up_axis><unit meter='0.0254'/>", { 0, 10, 0 }, { 0, 0.254f, 0 }, { 0, 1, 0 }, { 0, 1, 0 }, { 0, 10, 0 }, { 0, 0.254f, 0 } },
		{ "<unit meter='2'/>", { 1, 2, 3 }, { 2, 4, 6 }, { 1, 0, 0 }, { 1, 0, 0 }, { 1, 2, 3 }, { 2, 4, 6 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.asset);
		Document document;
		ASSERT_TRUE(document.load(write("c.dae", conversion_document(c.asset, c.position, c.normal, c.translate))))
				<< document.get_error_text();
		const Node *node = document.get_visual_scene_root()->get_child(0);
		const Mesh *mesh = node->get_instance(0)->get_geometry()->get_mesh();
		expect_near(mesh->find_source_by_semantic(SEMANTIC_POSITION)->get_values().data(), c.position_read);
		expect_near(mesh->find_source_by_semantic(SEMANTIC_NORMAL)->get_values().data(), c.normal_read);
		expect_near(&node->get_world_transform()[12], c.translation_read);
	}
}

TEST_F(ColladaTest, ConvertedTransformsMoveConvertedPoints) {
	// A Z_UP centimetre node turning about the document's up axis: its
	// converted matrix must take the converted point to the converted image,
	// which holds only when the matrix became R·M·R⁻¹ with scaled translation.
	std::string doc = "<COLLADA><asset><up_axis>Z_UP</up_axis><unit meter='0.01'/></asset>"
		"<library_visual_scenes><visual_scene id='s'><node id='n'>"
		"<translate>10 20 30</translate><rotate>0 0 1 90</rotate><scale>2 2 2</scale>"
		"</node></visual_scene></library_visual_scenes><scene><instance_visual_scene url='#s'/></scene></COLLADA>";
	Document document;
	ASSERT_TRUE(document.load(write("r.dae", doc))) << document.get_error_text();
	const Matrix &world = document.get_visual_scene_root()->get_child(0)->get_world_transform();
	// Document: (1, 0, 0) scaled to (2, 0, 0), turned to (0, 2, 0), moved to
	// (10, 22, 30). Converted: (1, 0, 0) cm is (0.01, 0, 0) m, and the image
	// (10, 22, 30) cm is (0.10, 0.30, -0.22) m.
	float image[3];
	collada_test::transform(world, 0.01f, 0.0f, 0.0f, image);
	expect_near(image, { 0.10f, 0.30f, -0.22f });
}

TEST_F(ColladaTest, NodeTransforms) {
	Document document;
	ASSERT_TRUE(document.load(data_path("scene.dae"))) << document.get_error_text();
	const Node *root = document.get_visual_scene_root();

	// <matrix> text is row after row: its last column is the translation.
	const Node *matrix_node = find_node(root, "child-b");
	ASSERT_NE(matrix_node, nullptr);
	const Matrix &m = matrix_node->get_transform(0)->get_matrix();
	EXPECT_EQ(matrix_node->get_transform(0)->get_type(), TRANSFORM_MATRIX);
	EXPECT_FLOAT_EQ(m[12], 5.0f);
	EXPECT_FLOAT_EQ(m[13], 6.0f);
	EXPECT_FLOAT_EQ(m[14], 7.0f);
	EXPECT_FLOAT_EQ(m[3], 0.0f);
	EXPECT_TRUE(matrices_near(matrix_node->get_local_transform(), m));

	// Transforms apply in document order: rotate first, then translate.
	float image[3];
	collada_test::transform(find_node(root, "Turn")->get_world_transform(), 1, 0, 0, image);
	expect_near(image, { 1, 1, 0 });

	// A node's first transform is that element's own matrix.
	const Node *parent = find_node(root, "Parent");
	ASSERT_EQ(parent->get_transform_count(), 2u);
	EXPECT_EQ(parent->get_transform(0)->get_type(), TRANSFORM_TRANSLATE);
	EXPECT_TRUE(matrices_near(parent->get_transform(0)->get_matrix(), matrix_translation(1, 2, 3)));
	EXPECT_EQ(parent->get_transform(1)->get_type(), TRANSFORM_ROTATE);
	EXPECT_EQ(parent->get_transform(2), nullptr);

	// A child's world transform is its parent's times its own local one.
	for (const char *name : { "ChildA", "child-b" }) {
		SCOPED_TRACE(name);
		const Node *child = find_node(root, name);
		EXPECT_TRUE(matrices_near(child->get_world_transform(),
				matrix_multiply(parent->get_world_transform(), child->get_local_transform())));
	}
	// ChildA: scale 2 then translate (0, 0, 1) (the translation is scaled),
	// then the parent's quarter turn about Y, then (1, 2, 3).
	collada_test::transform(find_node(root, "ChildA")->get_world_transform(), 0, 0, 0, image);
	expect_near(image, { 3, 2, 3 });

	// lookat places the node at the eye with -Z towards the target.
	const Matrix &look = find_node(root, "Look")->get_world_transform();
	expect_near(&look[12], { 0, 0, 5 });
	expect_near(&look[8], { 0, 0, 1 });
}

TEST_F(ColladaTest, SceneStructure) {
	Document document;
	ASSERT_TRUE(document.load(data_path("scene.dae"))) << document.get_error_text();
	const Node *root = document.get_visual_scene_root();
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(root->get_name(), "MainScene");
	EXPECT_EQ(root->get_parent_count(), 0u);
	EXPECT_EQ(root->get_parent(0), nullptr);
	EXPECT_EQ(root->get_instance_count(), 0u);
	EXPECT_EQ(root->get_transform_count(), 0u);
	EXPECT_TRUE(matrices_near(root->get_world_transform(), matrix_identity()));

	ASSERT_EQ(root->get_child_count(), 3u);
	const char *top[] = { "Parent", "Turn", "Look" };
	for (size_t i = 0; i < 3; i++) {
		EXPECT_EQ(root->get_child(i)->get_name(), top[i]);
		EXPECT_EQ(root->get_child(i)->get_parent_count(), 1u);
		EXPECT_EQ(root->get_child(i)->get_parent(0), root);
	}
	EXPECT_EQ(root->get_child(3), nullptr);

	// Children in document order; a name is the name, else the id, else empty.
	const Node *parent = root->get_child(0);
	ASSERT_EQ(parent->get_child_count(), 3u);
	EXPECT_EQ(parent->get_child(0)->get_name(), "ChildA");
	EXPECT_EQ(parent->get_child(1)->get_name(), "child-b");
	EXPECT_EQ(parent->get_child(1)->get_sid(), "b");
	EXPECT_EQ(parent->get_child(2)->get_name(), "");
	EXPECT_EQ(parent->get_child(2)->get_parent(0), parent);

	// type="JOINT" is the joint flag.
	EXPECT_FALSE(parent->get_child(1)->is_joint());
	EXPECT_TRUE(parent->get_child(2)->is_joint());

	// Instances in document order: light, camera, geometry, node.
	const InstanceType types[] = { INSTANCE_OTHER, INSTANCE_OTHER, INSTANCE_GEOMETRY, INSTANCE_OTHER };
	ASSERT_EQ(parent->get_instance_count(), 4u);
	for (size_t i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(parent->get_instance(i)->get_type(), types[i]);
		EXPECT_EQ(parent->get_instance(i)->get_node(), parent);
	}
	EXPECT_EQ(parent->get_instance(0)->get_entity(), nullptr);
	const Instance *geometry = parent->get_instance(2);
	ASSERT_NE(geometry->get_geometry(), nullptr);
	EXPECT_EQ(geometry->get_entity()->get_type(), ENTITY_GEOMETRY);
	EXPECT_EQ(geometry->get_geometry()->get_id(), "tri");
	EXPECT_EQ(geometry->get_controller(), nullptr);
	EXPECT_EQ(parent->get_instance(4), nullptr);
}

// Nodes placed by <instance_node> (components, linked copies) are not read:
// each such instance is named by a warning, so what it would have placed
// does not vanish without a word. Lights and cameras stay silent.
TEST_F(ColladaTest, NodeInstancesAreNamedAsSkipped) {
	std::string doc = "<COLLADA><library_nodes><node id='part' name='Part'><node id='inner'/></node></library_nodes>"
		"<library_visual_scenes><visual_scene id='s'>"
		"<node id='a' name='A'><instance_light url='#l'/><instance_node url='#part'/>"
		"<node id='b' name='B'><instance_node url='#a'/></node></node>"
		"</visual_scene></library_visual_scenes><scene><instance_visual_scene url='#s'/></scene></COLLADA>";
	Document document;
	ASSERT_TRUE(document.load(write("instances.dae", doc))) << document.get_error_text();
	const std::vector<std::string> warnings = {
		"<instance_node> at line 1: node instance \"#part\" skipped: nodes placed by reference are not read",
		// An instance of its own ancestor places nothing either.
		"<instance_node> at line 1: node instance \"#a\" skipped: nodes placed by reference are not read",
	};
	EXPECT_EQ(document.get_warnings(), warnings);
	const Node *a = find_node(document.get_visual_scene_root(), "A");
	ASSERT_NE(a, nullptr);
	ASSERT_EQ(a->get_instance_count(), 2u);
	EXPECT_EQ(a->get_instance(1)->get_type(), INSTANCE_OTHER);
	EXPECT_EQ(a->get_child_count(), 1u);
	EXPECT_EQ(find_node(document.get_visual_scene_root(), "Part"), nullptr);
}
