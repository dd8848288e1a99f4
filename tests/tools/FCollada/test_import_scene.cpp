// Scene import: the node tree a document's visual scene becomes, where its
// nodes stand, and what a document that cannot be read gives.
#include <filesystem>
#include <functional>

#include "tests/tools/FCollada/import_test_support.h"
#include "scene/nodes/mesh_node.h"
#include "scene/nodes/skeleton_node.h"
#include "tools/FCollada/collada.h"

namespace {

// Writes small COLLADA documents to disk, imports them through Collada::import_scene and checks
// the node tree, the world transforms, the meshes and the reports that come back. The free
// functions give XML fragments, which the tests join and hand to document(). import_text() then
// writes the result and passes its path to import(), while tests that need a particular file name
// or import one file twice call write_doc() themselves. Where a test checks reports, its
// ReportRecorder is created before the import, so that it is listening when the reader and the
// importer speak.
const char *const LIGHT_LIBRARY = "<library_lights><light id=\"lamp\"><technique_common><point><color>1 1 1</color></point>"
								  "</technique_common></light></library_lights>";

// One right triangle under the id "tri", which plain_instance() and the skins refer to. Changing
// its three positions also means changing the skins' influence counts, which hold one entry per
// position.
std::string triangle_library() {
	return "<library_geometries>" + geometry("tri", { 0, 0, 0, 1, 0, 0, 0, 1, 0 }) + "</library_geometries>";
}

std::string plain_instance() {
	return "<instance_geometry url=\"#tri\"/>";
}

// The skin gives each of the three positions one influence. The last argument holds (joint,
// weight) index pairs: "0 0 0 0 1 0" puts the first two positions on joint 0, hip, and the third
// on joint 1, knee, all with the single weight "1".
std::string skinned_libraries() {
	return triangle_library() + "<library_controllers>" + skin("skin", "tri", "hip knee", "", "1", "1 1 1", "0 0 0 0 1 0") +
			"</library_controllers>";
}

// The sids match the joint names skinned_libraries() lists, which is how the skin finds its
// joints. Neither node has an instance, so they appear as bones and not in the expected trees.
std::string joints() {
	return "<node id=\"hip\" name=\"hip\" sid=\"hip\" type=\"JOINT\"><node id=\"knee\" name=\"knee\" sid=\"knee\" type=\"JOINT\"/></node>";
}

class SceneImportTest : public ImportTest {
protected:
	// A null p_root makes the importer create the root; a given one is filled instead.
	IRef<SceneNode> import(const std::string &p_path, IRef<SceneNode> p_root = IRef<SceneNode>()) {
		return Collada::import_scene(String::from_utf8(p_path.c_str()), p_root);
	}
	// Uses one file name for all calls, which works because the import has finished before the
	// next document is written.
	IRef<SceneNode> import_text(const std::string &p_document, IRef<SceneNode> p_root = IRef<SceneNode>()) {
		return import(write_doc("scene.dae", p_document), p_root);
	}

	// Every node below p_root, parents first.
	static void each_below(const IRef<Node> &p_root, const std::function<void(const IRef<Node> &)> &p_visit) {
		for (int i = 0; i < p_root->get_child_count(); i++) {
			IRef<Node> child = p_root->get_child_by_index(i);
			p_visit(child);
			each_below(child, p_visit);
		}
	}
};

} // namespace

TEST_F(SceneImportTest, AnEmptySceneGivesTheRootAlone) {
	ReportRecorder recorder;
	IRef<SceneNode> root = import_text(document("", ""));
	ASSERT_FALSE(root.is_null());
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_EQ(typed_tree(root), "Scene");
	EXPECT_TRUE(near(root->get_global_matrix(), Matrix4()));

	// A root given by the caller is the one filled and returned.
	IRef<SceneNode> given;
	given.create();
	// Moves the root away from the origin first: the identity matrix checked below then shows that
	// the import set the transform, not that it was left at its default.
	given->set_global_matrix(translated(Vector3(4, 0, 0)));
	EXPECT_EQ(import_text(document("", ""), given).ptr(), given.ptr());
	EXPECT_EQ(utf8_of(given->get_name()), "Scene");
	EXPECT_TRUE(near(given->get_global_matrix(), Matrix4()));
}

TEST_F(SceneImportTest, NodesBecomeMeshAndSkeletonNodesWhereTheyStand) {
	struct Case {
		const char *name;
		std::string libraries;
		std::string nodes;
		// Written as Name:Type(children), with siblings separated by commas; the root shows its
		// name alone.
		std::string tree;
	};
	const Case cases[] = {
		{ "a light's node makes nothing; its child hangs below the nearest created node",
				LIGHT_LIBRARY + triangle_library(),
				"<node id=\"lamp-node\" name=\"Lamp\"><translate>1 0 0</translate><instance_light url=\"#lamp\"/>"
				"<node id=\"shade\" name=\"Shade\"><translate>0 2 0</translate>" + plain_instance() + "</node></node>",
				"Scene(Shade:MeshNode)" },
		{ "two geometry instances make a chain; the children hang below its end",
				triangle_library(),
				"<node id=\"two\" name=\"Two\"><translate>0 0 3</translate>" + plain_instance() + plain_instance() +
						"<node id=\"kid\" name=\"Kid\">" + plain_instance() + "</node></node>",
				"Scene(Two:MeshNode(Two:MeshNode(Kid:MeshNode)))" },
		{ "a controller instance makes a skeleton over its skinned mesh, which takes the children",
				skinned_libraries(),
				joints() + "<node id=\"body\" name=\"Body\"><translate>0 5 0</translate><instance_controller url=\"#skin\"/>"
						   "<node id=\"hat\" name=\"Hat\">" + plain_instance() + "</node></node>",
				"Scene(Body:SkeletonNode(Body:MeshNode(Hat:MeshNode)))" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		IRef<SceneNode> root = import_text(document(c.libraries, c.nodes));
		ASSERT_FALSE(root.is_null());
		// The instances bind no material: only their groups are named.
		EXPECT_EQ(without_unbound_groups(recorder.messages()), std::vector<std::string>());
		EXPECT_EQ(typed_tree(root), c.tree);
	}

	// The transforms are checked on fresh imports, since the loop's roots are gone. Lamp makes no
	// node, yet its translation must survive: (1, 0, 0) and Shade's own (0, 2, 0) give (1, 2, 0).
	IRef<SceneNode> root = import_text(document(LIGHT_LIBRARY + triangle_library(), cases[0].nodes));
	EXPECT_TRUE(near(root->get_node("Shade")->get_global_matrix(), translated(Vector3(1, 2, 0))));

	root = import_text(document(triangle_library(), cases[1].nodes));
	EXPECT_TRUE(near(root->get_node("Two")->get_global_matrix(), translated(Vector3(0, 0, 3))));
	// The second instance hangs below the first but stands at the same place. Applying the COLLADA
	// node's translation to both links of the chain would put it at z = 6.
	EXPECT_TRUE(near(root->get_node("Two/Two")->get_global_matrix(), translated(Vector3(0, 0, 3))));
	// Kid is a COLLADA child of Two: its world transform includes Two's.
	EXPECT_TRUE(near(root->get_node("Two/Two/Kid")->get_global_matrix(), translated(Vector3(0, 0, 3))));

	root = import_text(document(skinned_libraries(), cases[2].nodes));
	IRef<SkeletonNode> skeleton = root->get_node("Body");
	ASSERT_FALSE(skeleton.is_null());
	EXPECT_TRUE(near(skeleton->get_global_matrix(), translated(Vector3(0, 5, 0))));
	// Hip and knee, though neither has a node in the tree.
	EXPECT_EQ(skeleton->get_bone_count(), 2);
	IRef<MeshNode> skinned = root->get_node("Body/Body");
	ASSERT_FALSE(skinned.is_null());
	EXPECT_TRUE(skinned->get("use_skeleton_node").get_bool());
	// The skeleton alone carries Body's translation; repeated on the mesh below it, the skin would
	// stand 10 up instead of 5.
	EXPECT_TRUE(near(skinned->get_local_matrix(), Matrix4()));
	EXPECT_FALSE(skinned->get_mesh().is_null());
}

TEST_F(SceneImportTest, ImportingTwiceAddsASecondSetOwnedByTheRoot) {
	std::string nodes = "<node id=\"two\" name=\"Two\">" + plain_instance() + plain_instance() + "</node>" + joints() +
			"<node id=\"body\" name=\"Body\"><instance_controller url=\"#skin\"/></node>";
	std::string path = write_doc("twice.dae", document(skinned_libraries(), nodes));
	IRef<SceneNode> root = import(path);
	ASSERT_FALSE(root.is_null());
	EXPECT_EQ(import(path, root).ptr(), root.ptr());
	// The second set's top nodes meet siblings of the same name and get the suffix ".0". The nodes
	// inside them keep their names, because each has a new parent with no such child yet.
	EXPECT_EQ(typed_tree(root), "Scene(Two:MeshNode(Two:MeshNode),Body:SkeletonNode(Body:MeshNode),"
								"Two.0:MeshNode(Two:MeshNode),Body.0:SkeletonNode(Body:MeshNode))");
	int nodes_seen = 0;
	each_below(root, [&](const IRef<Node> &p_node) {
		nodes_seen++;
		// The owner is the root even for nodes two levels down, not their direct parent.
		EXPECT_EQ(p_node->get_owner().ptr(), root.ptr()) << utf8_of(p_node->get_name());
	});
	// Two imports of four nodes: two for Two's instances, and a skeleton and a mesh for Body. The
	// joints add none.
	EXPECT_EQ(nodes_seen, 8);
}

TEST_F(SceneImportTest, AZUpDocumentInCentimetresIsReadYUpInMetres) {
	// The third corner lies 100 along z, the document's up axis, so that both the axis change and
	// the unit show in one point.
	std::string libraries = "<library_geometries>" + geometry("tri", { 0, 0, 0, 100, 0, 0, 0, 0, 100 }) + "</library_geometries>";
	IRef<SceneNode> root = import_text(document(libraries, "<node id=\"n\" name=\"N\">" + plain_instance() + "</node>", "Z_UP", 0.01f));
	ASSERT_FALSE(root.is_null());
	IRef<MeshNode> node = root->get_node("N");
	ASSERT_FALSE(node.is_null());
	// The instance binds no material: the mesh has no surface to look into.
	ASSERT_FALSE(node->get_mesh().is_null());
	EXPECT_EQ(node->get_mesh()->get_surface_count(), 0);

	// The same triangle again, now with a bound material, because vertices can be read only from a
	// surface.
	std::string bound = material_libraries("") + "<library_geometries>" + geometry("tri", { 0, 0, 0, 100, 0, 0, 0, 0, 100 }) +
			"</library_geometries>";
	root = import_text(document(bound, "<node id=\"n\" name=\"N\">" + geometry_instance("tri") + "</node>", "Z_UP", 0.01f));
	node = root->get_node("N");
	ASSERT_EQ(node->get_mesh()->get_surface_count(), 1);
	DVector<double> vertices = node->get_mesh()->get_surface(0)->get_array(Surface::ARRAY_VERTEX).get_real_array();
	// Corners are taken first, third, second: the point 100 up comes second.
	ASSERT_EQ(vertices.size(), 9);
	// Values 3 to 5 are the second vertex's x, y and z. The document's (0, 0, 100), z up at 0.01
	// metres a unit, becomes (0, 1, 0): 100 x 0.01 = 1 on y.
	EXPECT_NEAR(vertices.get(3), 0.0, 1e-6);
	EXPECT_NEAR(vertices.get(4), 1.0, 1e-6);
	EXPECT_NEAR(vertices.get(5), 0.0, 1e-6);
}

TEST_F(SceneImportTest, DocumentsThatCannotBeReadGiveNullAfterTwoReports) {
	// Three positions but two influence counts, "1 1". The four indices do fit those two counts,
	// so the mismatch with the geometry is what remains to be reported.
	std::string one_weight_short = document(triangle_library() + "<library_controllers>" +
					skin("skin", "tri", "hip knee", "", "1", "1 1", "0 0 0 0") + "</library_controllers>",
			joints() + "<node id=\"body\" name=\"Body\"><instance_controller url=\"#skin\"/></node>");
	// The url does resolve, but to an element of the wrong kind.
	std::string controller_over_geometry = document(triangle_library(), "<node id=\"n\" name=\"N\"><instance_controller url=\"#tri\"/></node>");
	std::string unresolved_material = document(triangle_library(),
			"<node id=\"n\" name=\"N\"><instance_geometry url=\"#tri\"><bind_material><technique_common>"
			"<instance_material symbol=\"m\" target=\"#nowhere\"/></technique_common></bind_material></instance_geometry></node>");
	struct Case {
		const char *name;
		std::string path;
		std::string in_text; // the reader's error text names it
	};
	// The documents are written while this array is built, before the first import, so each needs
	// a file name of its own. The missing file is just a path.
	const Case cases[] = {
		{ "missing file", docs / "missing.dae", "missing.dae" },
		{ "a skin with fewer weight entries than positions", write_doc("short.dae", one_weight_short), "count 2" },
		{ "a controller instance naming a geometry", write_doc("wrong.dae", controller_over_geometry), "#tri" },
		{ "a material that resolves to nothing", write_doc("unresolved.dae", unresolved_material), "#nowhere" },
		{ "not XML", write_doc("broken.dae", "<COLLADA><library_"), "XML error" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		IRef<SceneNode> root = import(c.path);
		EXPECT_TRUE(root.is_null());
		std::vector<std::string> reports = recorder.messages();
		// Stops the test before the two reports are indexed. The reader's own error comes first,
		// then the importer's failed condition.
		ASSERT_EQ(reports.size(), 2u);
		EXPECT_NE(reports[0].find(c.in_text), std::string::npos) << reports[0];
		// The report quotes the importer's condition and return expression as source text, so
		// renaming the variable there changes this string.
		EXPECT_EQ(reports[1], "Condition ' !load_success ' failed. returned: IRef<SceneNode>()");
	}

	ReportRecorder recorder;
	// Well-formed and readable, but without a visual scene. Loading succeeds, so the reader adds
	// no report and the importer's check for a scene root gives the single one.
	std::string library_only = "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">" +
			triangle_library() + "</COLLADA>";
	EXPECT_TRUE(import_text(library_only).is_null());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({ "Condition ' !root ' failed. returned: IRef<SceneNode>()" }));
}

TEST_F(SceneImportTest, APathReachesTheReaderAsEightBitText) {
	// The file exists under its UTF-8 name; the reader is asked for "x?.dae".
	std::string path = write_doc("x\xc3\xa9.dae", document("", ""));
	ReportRecorder recorder;
	EXPECT_TRUE(import(path).is_null());
	std::vector<std::string> reports = recorder.messages();
	ASSERT_EQ(reports.size(), 2u);
	EXPECT_NE(reports[0].find(docs / "x?.dae"), std::string::npos) << reports[0];
	EXPECT_EQ(reports[1], "Condition ' !load_success ' failed. returned: IRef<SceneNode>()");
}

TEST_F(SceneImportTest, WithoutARendererTheTreeIsBuiltWithoutMeshes) {
	// Must come before the import, which is where the lack of a renderer is noticed.
	go_headless();
	// The material is complete and N's instance binds it, so the null meshes below come from the
	// missing renderer and not from an unbound group.
	std::string libraries = material_libraries("<diffuse><color>1 0 0 1</color></diffuse>") + "<library_geometries>" +
			geometry("tri", { 0, 0, 0, 1, 0, 0, 0, 1, 0 }) + "</library_geometries><library_controllers>" +
			skin("skin", "tri", "hip knee", "", "1", "1 1 1", "0 0 0 0 1 0") + "</library_controllers>";
	std::string nodes = joints() + "<node id=\"n\" name=\"N\">" + geometry_instance("tri") + "</node>"
								   "<node id=\"body\" name=\"Body\"><instance_controller url=\"#skin\"/></node>";
	ReportRecorder recorder;
	IRef<SceneNode> root = import_text(document(libraries, nodes));
	ASSERT_FALSE(root.is_null());
	// One report for the whole import, although two mesh nodes go without a mesh.
	EXPECT_EQ(without_unbound_groups(recorder.messages()),
			std::vector<std::string>({ "COLLADA import without a renderer: the nodes get no meshes, materials or textures" }));
	EXPECT_EQ(typed_tree(root), "Scene(N:MeshNode,Body:SkeletonNode(Body:MeshNode))");
	// Null here, unlike an instance without a bound material, which still gets a mesh with no
	// surfaces.
	EXPECT_TRUE(IRef<MeshNode>(root->get_node("N"))->get_mesh().is_null());
	EXPECT_TRUE(IRef<MeshNode>(root->get_node("Body/Body"))->get_mesh().is_null());
	// Bones need no renderer: the skeleton is as complete as it would be with one.
	EXPECT_EQ(IRef<SkeletonNode>(root->get_node("Body"))->get_bone_count(), 2);
	EXPECT_EQ(utf8_of(IRef<SkeletonNode>(root->get_node("Body"))->get_bone_name(1)), "knee");
}

// Exporters write helper lines and polygons with holes beside the faces: the
// faces load as they would alone, and each part left out is one report
// naming the document and the element.
TEST_F(SceneImportTest, WhatCannotBecomeTrianglesIsLeftOutWithOneReport) {
	// The sole input, at offset 0, so each number in a <p> or <h> is one vertex index. The source
	// must match the id of the <vertices> element built in the loop.
	const std::string vertex = "<input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/>";
	struct Case {
		const char *name;
		std::string groups; // beside the triangle 0 1 2 bound to "m"
		int triangles;
		std::string report; // after the document's path
	};
	const Case cases[] = {
		{ "a line group", "<lines count=\"2\">" + vertex + "<p>0 1 2 3</p></lines>", 1,
				"<lines> at line 4: line group skipped: a mesh is made of triangles, polygons, strips and fans" },
		{ "a line strip group", "<linestrips count=\"1\">" + vertex + "<p>0 1 2 3</p></linestrips>", 1,
				"<linestrips> at line 4: line group skipped: a mesh is made of triangles, polygons, strips and fans" },
		{ "a bound polygon group with a hole", "<polygons material=\"m\" count=\"2\">" + vertex +
				"<p>0 1 2 3</p><ph><p>0 1 2 3</p><h>1 2 3</h></ph></polygons>", 3,
				"<polygons> at line 4: 1 polygon with holes skipped: the rest of the group is read" },
		{ "a bound polygon group of a hole alone", "<polygons material=\"m\" count=\"1\">" + vertex +
				"<ph><p>0 1 2 3</p><h>1 2 3</h></ph></polygons>", 1,
				"<polygons> at line 4: 1 polygon with holes skipped: the rest of the group is read" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The four positions are a unit square's corners, enough for the quads and lines of all
		// cases. This local hides the geometry() helper inside the loop; the mesh is spelled out
		// here because the extra group has to sit beside the triangle.
		std::string geometry = "<geometry id=\"g\"><mesh>" + float_source("g-pos", { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 }, 3) +
				"<vertices id=\"g-vtx\"><input semantic=\"POSITION\" source=\"#g-pos\"/></vertices>"
				"<triangles material=\"m\" count=\"1\">" + vertex + "<p>0 1 2</p></triangles>" + c.groups + "</mesh></geometry>";
		std::string path = write_doc("helpers.dae", document(material_libraries("") + "<library_geometries>" + geometry + "</library_geometries>",
				"<node id=\"n\" name=\"N\">" + geometry_instance("g") + "</node>"));
		ReportRecorder recorder;
		IRef<SceneNode> root = import(path);
		ASSERT_FALSE(root.is_null());
		// Compares the whole list, so a second report for the same element would fail the test
		// too.
		EXPECT_EQ(recorder.messages(), std::vector<std::string>({ "\"" + path + "\": " + c.report }));
		IRef<Mesh> mesh = IRef<MeshNode>(root->get_node("N"))->get_mesh();
		ASSERT_FALSE(mesh.is_null());
		// Sums over all surfaces, so the count does not depend on whether the two groups bound to
		// "m" share a surface. Three indices make a triangle: 9 indices count as 3.
		int triangles = 0;
		for (int s = 0; s < mesh->get_surface_count(); s++)
			triangles += mesh->get_surface(s)->get_array(Surface::ARRAY_INDEX).size() / 3;
		EXPECT_EQ(triangles, c.triangles);
	}
}
