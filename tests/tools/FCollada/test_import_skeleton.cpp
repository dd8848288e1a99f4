// Skeletons of controller instances: one bone per joint, parents first, each
// at its bind pose relative to its parent bone.
#include "tests/tools/FCollada/import_test_support.h"
#include "tools/FCollada/collada_import.h"

namespace {

// hip's bind pose is T(0, 2, 0) x Rz(90 degrees), spine's T(0, 3, 0) and
// head's T(0, 4, 0); their inverses, row after row.
const char *const HIP_SPINE_HEAD_BINDS =
		"0 1 0 -2  -1 0 0 0  0 0 1 0  0 0 0 1 "
		"1 0 0 0  0 1 0 -3  0 0 1 0  0 0 0 1 "
		"1 0 0 0  0 1 0 -4  0 0 1 0  0 0 0 1";

std::string body_geometry() {
	return geometry("body", { 0, 0, 0, 1, 0, 0, 0, 1, 0 });
}

// A joint node with the sid and name p_name, translated 1 along y.
std::string joint(const std::string &p_name, const std::string &p_children = "") {
	return "<node id=\"" + p_name + "\" name=\"" + p_name + "\" sid=\"" + p_name + "\" type=\"JOINT\"><translate>0 1 0</translate>" +
			p_children + "</node>";
}

class SkeletonImportTest : public ImportTest {
protected:
	ColladaReader::Document document_read;

	// Loads a document of the body geometry, p_controllers, and p_nodes
	// followed by the node "Body" instancing the controller p_controller.
	bool load(const std::string &p_controllers, const std::string &p_nodes, const std::string &p_controller = "skin") {
		std::string libraries = "<library_geometries>" + body_geometry() + "</library_geometries>"
								"<library_controllers>" + p_controllers + "</library_controllers>";
		std::string nodes = p_nodes + "<node id=\"body-node\" name=\"Body\"><instance_controller url=\"#" + p_controller + "\"/></node>";
		bool loaded = document_read.load(write_doc("skeleton.dae", document(libraries, nodes)));
		EXPECT_TRUE(loaded) << document_read.get_error_text();
		return loaded;
	}
	const ColladaReader::Instance *body() { return find_in(document_read, "Body")->get_instance(0); }

	IRef<SkeletonNode> build() {
		IRef<SkeletonNode> skeleton;
		skeleton.create();
		ColladaImport::BindPoses poses(document_read.get_visual_scene_root());
		ColladaImport::build_skeleton(body(), skeleton, poses);
		return skeleton;
	}
	// "name(parent)" of every bone.
	static std::vector<std::string> bones_of(const IRef<SkeletonNode> &p_skeleton) {
		std::vector<std::string> bones;
		for (int i = 0; i < p_skeleton->get_bone_count(); i++)
			bones.push_back(utf8_of(p_skeleton->get_bone_name(i)) + "(" + std::to_string(p_skeleton->get_bone_parent(i)) + ")");
		return bones;
	}
};

} // namespace

TEST_F(SkeletonImportTest, BonesRestAtTheirBindPosesRelativeToTheirParents) {
	// hip sits below a plain node; the scene's own placement of the joints
	// is not their bind pose.
	ASSERT_TRUE(load(skin("skin", "body", "hip spine head", HIP_SPINE_HEAD_BINDS, "1", "1 1 1", "0 0 0 0 0 0"),
			"<node id=\"rig\" name=\"Rig\"><translate>5 0 0</translate>" + joint("hip", joint("spine", joint("head"))) + "</node>"));
	ReportRecorder recorder;
	IRef<SkeletonNode> skeleton = build();
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_EQ(bones_of(skeleton), std::vector<std::string>({ "hip(-1)", "spine(0)", "head(1)" }));
	// hip: its world bind pose, T(0, 2, 0) x Rz(90).
	EXPECT_TRUE(near(skeleton->get_bone_rest(0), Matrix4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1)));
	// spine: inverse(hip's bind) x spine's bind = Rz(-90) x T(0, 1, 0).
	EXPECT_TRUE(near(skeleton->get_bone_rest(1), Matrix4(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1)));
	EXPECT_TRUE(near(skeleton->get_bone_rest(2), translated(Vector3(0, 1, 0))));
}

TEST_F(SkeletonImportTest, TheJointOrderOfTheInstanceOrdersRootsAndSiblings) {
	struct Case {
		const char *name;
		const char *joints;
		std::vector<std::string> bones;
	};
	const Case cases[] = {
		{ "two roots, each with a child", "b1 a a1 b", { "a(-1)", "a1(0)", "b(-1)", "b1(2)" } },
		{ "siblings against their scene order", "c2 root c1", { "root(-1)", "c2(0)", "c1(0)" } },
		{ "a child before its parent", "c1 c2 root", { "root(-1)", "c1(0)", "c2(0)" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(load(skin("skin", "body", c.joints, "", "1", "1 1 1", "0 0 0 0 0 0"),
				"<node id=\"rig\" name=\"Rig\">" + joint("a", joint("a1")) + joint("b", joint("b1")) +
						joint("root", joint("c1") + joint("c2")) + "</node>"));
		IRef<SkeletonNode> skeleton = build();
		EXPECT_EQ(bones_of(skeleton), c.bones);
	}
}

TEST_F(SkeletonImportTest, AJointNoSkinListsTakesItsWorldTransform) {
	ASSERT_TRUE(load(skin("skin", "body", "hip spine head", HIP_SPINE_HEAD_BINDS, "1", "1 1 1", "0 0 0 0 0 0"),
			"<node id=\"rig\" name=\"Rig\"><translate>5 0 0</translate>" + joint("hip", joint("spine", joint("head"))) + "</node>"));
	ColladaImport::BindPoses poses(document_read.get_visual_scene_root());
	struct Case {
		const char *node;
		bool found;
		Matrix4 bind;
	};
	const Case cases[] = {
		{ "Rig", false, translated(Vector3(5, 0, 0)) },
		{ "spine", true, translated(Vector3(0, 3, 0)) },
		{ "head", true, translated(Vector3(0, 4, 0)) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.node);
		bool found = !c.found;
		EXPECT_TRUE(near(poses.get(find_in(document_read, c.node), &found), c.bind));
		EXPECT_EQ(found, c.found);
	}
}

TEST_F(SkeletonImportTest, JointNamesThatRepeatMakeOneBoneEach) {
	// Two joints named "x", the second below the first: collecting the
	// children of "x" would otherwise find the second one forever.
	std::string nodes = "<node id=\"rig\" name=\"Rig\"><node id=\"r\" name=\"r\" sid=\"r\" type=\"JOINT\">"
						"<node id=\"x1\" name=\"x\" sid=\"x1\" type=\"JOINT\"><node id=\"x2\" name=\"x\" sid=\"x2\" type=\"JOINT\"/></node>"
						"</node></node>";
	ASSERT_TRUE(load(skin("skin", "body", "r x1 x2", "", "1", "1 1 1", "0 0 0 0 0 0"), nodes));
	ColladaImport::BindPoses poses(document_read.get_visual_scene_root());
	std::vector<ColladaImport::ColladaBone> bones = ColladaImport::collect_bones(body(), poses);
	ASSERT_EQ(bones.size(), 3u);
	EXPECT_EQ(bones[1].parent, 0);
	EXPECT_EQ(bones[2].parent, 1);

	// The skeleton refuses the second "x" by its own rule.
	ReportRecorder recorder;
	IRef<SkeletonNode> skeleton = build();
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({ "Condition ' get_bone_id(p_name) != -1 ' failed. returned: -1" }));
	EXPECT_EQ(bones_of(skeleton), std::vector<std::string>({ "r(-1)", "x(0)", "(-1)" }));
}

TEST_F(SkeletonImportTest, AMorphGivesNoBones) {
	ASSERT_TRUE(load("<controller id=\"morph\"><morph source=\"#body\"/></controller>", "", "morph"));
	ReportRecorder recorder;
	IRef<SkeletonNode> skeleton = build();
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_EQ(skeleton->get_bone_count(), 0);
}
