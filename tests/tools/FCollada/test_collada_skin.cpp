// Controllers and skins: joints resolved to scene nodes, converted inverse
// bind poses, and influences as written.
#include "collada_test_support.h"

using namespace ColladaReader;
using collada_test::ColladaTest;
using collada_test::data_path;
using collada_test::find_node;
using collada_test::matrices_near;

namespace {

class SkinTest : public ColladaTest {
protected:
	Document document;

	void SetUp() override {
		ColladaTest::SetUp();
		ASSERT_TRUE(document.load(data_path("skinned.dae"))) << document.get_error_text();
	}
	const Node *node(const char *p_name) {
		const Node *found = find_node(document.get_visual_scene_root(), p_name);
		EXPECT_NE(found, nullptr) << p_name;
		return found;
	}
	const Instance *instance(const char *p_node) { return node(p_node)->get_instance(0); }
};

} // namespace

TEST_F(SkinTest, ControllerInstanceResolvesToItsSkin) {
	const Instance *body = instance("Body");
	EXPECT_EQ(body->get_type(), INSTANCE_CONTROLLER);
	ASSERT_NE(body->get_entity(), nullptr);
	EXPECT_EQ(body->get_entity()->get_type(), ENTITY_CONTROLLER);
	EXPECT_EQ(int(ENTITY_CONTROLLER), 9);
	EXPECT_EQ(body->get_geometry(), nullptr);
	const Controller *controller = body->get_controller();
	ASSERT_NE(controller, nullptr);
	EXPECT_EQ(controller->get_id(), "body-skin");
	EXPECT_EQ(controller->get_name(), "BodySkin");
	const Skin *skin = controller->get_skin();
	ASSERT_NE(skin, nullptr);
	EXPECT_EQ(skin->get_source_geometry()->get_id(), "body");
	EXPECT_EQ(controller->get_base_geometry(), skin->get_source_geometry());

	// Material instances bind over the skinned geometry's groups.
	ASSERT_EQ(body->get_material_instance_count(), 1u);
	EXPECT_EQ(body->get_material_instance(0)->get_target(), skin->get_source_geometry()->get_mesh()->get_polygon_group(0));
	EXPECT_EQ(body->get_material_instance(0)->get_material()->get_id(), "skin-mat");
}

TEST_F(SkinTest, JointsAndInverseBindPoses) {
	const Instance *body = instance("Body");
	const Skin *skin = body->get_controller()->get_skin();
	ASSERT_EQ(skin->get_joint_count(), 3u);
	ASSERT_EQ(body->get_joint_count(), 3u);
	const char *sids[] = { "hip", "spine", "head" };
	const char *nodes[] = { "Hip", "Spine", "Head" };
	// The skin is authored Z_UP in centimetres: joint i sits 100 i cm up,
	// so its inverse bind pose moves 1 i metres down Y once converted.
	for (size_t i = 0; i < 3; i++) {
		SCOPED_TRACE(sids[i]);
		EXPECT_EQ(skin->get_joint_name(i), sids[i]);
		const Node *joint = body->get_joint(i);
		ASSERT_NE(joint, nullptr);
		EXPECT_EQ(joint->get_sid(), sids[i]);
		EXPECT_EQ(joint->get_name(), nodes[i]); // below <skeleton>#rig: not the decoy
		EXPECT_TRUE(joint->is_joint());
		EXPECT_TRUE(matrices_near(skin->get_inverse_bind_pose(i), matrix_translation(0, -float(i), 0)));
		// Bound where it stands: world times inverse bind pose is the identity.
		EXPECT_TRUE(matrices_near(matrix_multiply(joint->get_world_transform(), skin->get_inverse_bind_pose(i)), matrix_identity()));
	}
	EXPECT_EQ(body->get_joint(3), nullptr);
	EXPECT_EQ(skin->get_joint_name(3), "");
	EXPECT_TRUE(matrices_near(skin->get_inverse_bind_pose(3), matrix_identity()));
}

TEST_F(SkinTest, JointLookups) {
	struct Case {
		const char *node;
		std::vector<std::string> joints;
	};
	const Case cases[] = {
		{ "Body", { "Hip", "Spine", "Head" } }, // Name_array, below the <skeleton> root
		{ "ById", { "Hip", "Spine", "Head" } }, // IDREF_array: node ids
		{ "NoSkeleton", { "Hip", "Decoy", "Head" } }, // Name_array over the whole scene, first in document order
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.node);
		const Instance *inst = instance(c.node);
		ASSERT_EQ(inst->get_joint_count(), c.joints.size());
		for (size_t i = 0; i < c.joints.size(); i++) {
			EXPECT_EQ(inst->get_joint(i)->get_name(), c.joints[i]);
		}
	}
}

TEST_F(SkinTest, InfluencesAsWritten) {
	const Skin *skin = instance("Body")->get_controller()->get_skin();
	ASSERT_EQ(skin->get_vertex_count(), 3u);
	struct Pair {
		int32_t joint;
		float weight;
	};
	const std::vector<Pair> want[] = {
		{ { 0, 0.25f }, { 1, 0.75f } },
		{ { 1, 1.0f } },
		{ { -1, 1.0f } }, // the bind shape's own influence is kept
	};
	for (size_t v = 0; v < 3; v++) {
		SCOPED_TRACE(v);
		const std::vector<Influence> &got = skin->get_influences(v);
		ASSERT_EQ(got.size(), want[v].size());
		for (size_t i = 0; i < got.size(); i++) {
			EXPECT_EQ(got[i].joint, want[v][i].joint);
			EXPECT_FLOAT_EQ(got[i].weight, want[v][i].weight);
		}
	}
	EXPECT_TRUE(skin->get_influences(3).empty());
}

TEST_F(SkinTest, SkinnedGeometryIsConverted) {
	const Mesh *mesh = instance("Body")->get_controller()->get_skin()->get_source_geometry()->get_mesh();
	EXPECT_EQ(mesh->find_source_by_semantic(SEMANTIC_POSITION)->get_values(), (std::vector<float>{ 0, 0, 0, 0, 1, 0, 0, 2, 0 }));
	const Matrix &head = node("Head")->get_world_transform();
	EXPECT_NEAR(head[13], 2.0f, 1e-5f);
	// The same controller instanced twice is one object.
	EXPECT_EQ(instance("Body")->get_controller(), instance("NoSkeleton")->get_controller());
}

TEST_F(ColladaTest, MorphControllerOffersItsBaseGeometry) {
	// A skin over a morph over a geometry: materials bind over the geometry
	// at the bottom of the stack.
	std::string doc = "<COLLADA><library_geometries><geometry id='g'><mesh>"
		"<source id='p'><float_array id='pa' count='3'>0 0 0</float_array>"
		"<technique_common><accessor source='#pa' count='1' stride='3'/></technique_common></source>"
		"<vertices id='v'><input semantic='POSITION' source='#p'/></vertices>"
		"<polygons material='m' count='2'><input semantic='VERTEX' source='#v' offset='0'/>"
		"<p>0 0 0</p><ph><p>0 0 0 0</p><h>0 0 0</h></ph></polygons>"
		"</mesh></geometry></library_geometries>"
		"<library_effects><effect id='e'/></library_effects>"
		"<library_materials><material id='mat'><instance_effect url='#e'/></material></library_materials>"
		"<library_controllers><controller id='morph'><morph source='#g' method='NORMALIZED'/></controller>"
		"<controller id='skin'><skin source='#morph'>"
		"<source id='j'><Name_array id='ja' count='1'>root</Name_array><technique_common><accessor source='#ja' count='1'/></technique_common></source>"
		"<source id='b'><float_array id='ba' count='16'>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</float_array><technique_common><accessor source='#ba' count='1' stride='16'/></technique_common></source>"
		"<source id='w'><float_array id='wa' count='1'>1</float_array><technique_common><accessor source='#wa' count='1'/></technique_common></source>"
		"<joints><input semantic='JOINT' source='#j'/><input semantic='INV_BIND_MATRIX' source='#b'/></joints>"
		"<vertex_weights count='1'><input semantic='JOINT' source='#j' offset='0'/><input semantic='WEIGHT' source='#w' offset='1'/>"
		"<vcount>1</vcount><v>0 0</v></vertex_weights></skin></controller></library_controllers>"
		"<library_visual_scenes><visual_scene id='s'><node id='r' sid='root'/>"
		"<node id='a'><instance_controller url='#morph'><bind_material><technique_common><instance_material symbol='m' target='#mat'/></technique_common></bind_material></instance_controller></node>"
		"<node id='b'><instance_controller url='#skin'><bind_material><technique_common><instance_material symbol='m' target='#mat'/></technique_common></bind_material></instance_controller></node>"
		"</visual_scene></library_visual_scenes><scene><instance_visual_scene url='#s'/></scene></COLLADA>";
	Document document;
	ASSERT_TRUE(document.load(write("morph.dae", doc))) << document.get_error_text();
	const Node *root = document.get_visual_scene_root();
	const Instance *morph = root->get_child(1)->get_instance(0);
	const Instance *skinned = root->get_child(2)->get_instance(0);
	ASSERT_NE(morph->get_controller(), nullptr);
	EXPECT_EQ(morph->get_controller()->get_skin(), nullptr);
	EXPECT_EQ(morph->get_joint_count(), 0u);
	EXPECT_EQ(morph->get_controller()->get_base_geometry()->get_id(), "g");
	EXPECT_EQ(skinned->get_controller()->get_skin()->get_source_geometry()->get_id(), "g");
	EXPECT_EQ(skinned->get_joint(0), root->get_child(0));
	for (const Instance *instance : { morph, skinned }) {
		ASSERT_EQ(instance->get_material_instance_count(), 1u);
		// The polygon's triangle alone: the one with a hole is left out.
		const PolygonGroup *group = instance->get_material_instance(0)->get_target();
		EXPECT_EQ(group->find_input(SEMANTIC_POSITION)->get_indices().size(), 3u);
	}
	EXPECT_EQ(document.get_warnings().size(), 1u);
	// No profile_COMMON: no standard profile.
	EXPECT_EQ(skinned->get_material_instance(0)->get_material()->get_effect()->find_profile(PROFILE_COMMON), nullptr);
}

// The bind shape matrix is read but not applied: one that would move the
// skinned mesh is named by a warning, since the mesh keeps its positions as
// written; identity (as exporters write it, or off by rounding) is not.
TEST_F(SkinTest, ABindShapeThatMovesTheMeshIsNamed) {
	const std::string identity = "<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>";
	const std::string text = collada_test::read_text(data_path("skinned.dae"));
	const std::string named = "<bind_shape_matrix> at line 28: bind shape matrix skipped: the skinned mesh keeps its positions as written";
	struct Case {
		const char *what;
		const char *matrix;
		bool warned;
	};
	const Case cases[] = {
		{ "identity off by rounding", "1.000001 0 0 0 0 0.9999999 0 0 0 0 1 -4.37114e-08 0 0 0 1", false },
		{ "a translation", "1 0 0 0 0 1 0 0 0 0 1 2 0 0 0 1", true },
		{ "a quarter turn", "0 -1 0 0 1 0 0 0 0 0 1 0 0 0 0 1", true },
		{ "not a number", "1 0 0 0 0 1 0 0 0 0 NaN 0 0 0 0 1", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Document moved;
		std::string doc = collada_test::replace_once(text, identity, std::string("<bind_shape_matrix>") + c.matrix + "</bind_shape_matrix>");
		ASSERT_TRUE(moved.load(write("moved.dae", doc))) << moved.get_error_text();
		// The document's instances also leave their groups unbound, named
		// after the skin.
		std::vector<std::string> warnings = moved.get_warnings();
		ASSERT_FALSE(warnings.empty());
		EXPECT_EQ(warnings.front() == named, c.warned) << warnings.front();
		for (size_t i = c.warned ? 1 : 0; i < warnings.size(); i++)
			EXPECT_EQ(warnings[i].find("bind shape"), std::string::npos) << warnings[i];
	}
}
