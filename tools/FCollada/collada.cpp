// Documents and the scene walk of import_scene.
#include "tools/FCollada/collada.h"

#include "render/renderer.h"
#include "tools/FCollada/collada_import.h"

bool ColladaImport::load_document(ColladaReader::Document &r_document, const String &p_path) {
	ColladaReader::initialize();
	bool loaded = r_document.load(p_path.ascii().get_data());
	if (!loaded)
		REPORT(r_document.get_error_text().c_str());
	return loaded;
}

namespace {

// The walk over the reader's nodes. Each node's geometry instances become
// mesh nodes and its controller instances skeleton nodes with a skinned
// mesh node below; the next node created, and the node's children, go below
// the last one created, or below the nearest created ancestor when the node
// made none. Every created node is placed at its node's world transform, so
// what the walk leaves out costs no position.
struct SceneWalk {
	IRef<SceneNode> owner; // the import's root
	std::string folder; // the document's folder, for its images
	ColladaImport::BindPoses poses;
	bool with_meshes; // a renderer exists to make meshes, materials and textures

	// A new node of type T named p_name, attached below p_parent and owned
	// by the root; null when the pool refused it. The name is given before
	// the node is attached, so that one its siblings have already is made
	// unique by a number, as add_child does, rather than left behind.
	template <class T>
	IRef<T> add_node(const IRef<Node> &p_parent, const String &p_name) {
		IRef<T> node;
		node.create();
		if (node.is_null())
			return node;
		node->set_name(p_name);
		p_parent->add_child(node);
		node->set_owner(owner);
		return node;
	}

	void walk(const ColladaReader::Node *p_node, IRef<Node> p_parent);

	SceneWalk(const IRef<SceneNode> &p_owner, const std::string &p_folder, const ColladaReader::Node *p_root) :
			owner(p_owner), folder(p_folder), poses(p_root), with_meshes(Renderer::get_singleton() != nullptr) {}
};

void SceneWalk::walk(const ColladaReader::Node *p_node, IRef<Node> p_parent) {
	IRef<Node> parent = p_parent;
	String name = ColladaImport::to_string(p_node->get_name());
	Matrix4 world = ColladaImport::to_matrix4(p_node->get_world_transform());
	for (size_t i = 0; i < p_node->get_instance_count(); i++) {
		const ColladaReader::Instance *instance = p_node->get_instance(i);
		if (instance->get_type() == ColladaReader::INSTANCE_GEOMETRY) {
			IRef<MeshNode> mesh_node = add_node<MeshNode>(parent, name);
			if (mesh_node.is_null())
				continue;
			mesh_node->set_global_matrix(world);
			if (with_meshes)
				ColladaImport::build_mesh(instance, nullptr, mesh_node, folder, poses);
			parent = mesh_node;
		} else if (instance->get_type() == ColladaReader::INSTANCE_CONTROLLER) {
			IRef<SkeletonNode> skeleton = add_node<SkeletonNode>(parent, name);
			if (skeleton.is_null())
				continue;
			skeleton->set_global_matrix(world);
			ColladaImport::build_skeleton(instance, skeleton, poses);
			parent = skeleton;
			// The skinned mesh keeps the identity below its skeleton, and
			// finds it as its nearest skeleton ancestor.
			IRef<MeshNode> mesh_node;
			mesh_node.create();
			if (mesh_node.is_null())
				continue;
			mesh_node->set_name(name);
			mesh_node->set_use_skeleton_node(true);
			skeleton->add_child(mesh_node);
			mesh_node->set_owner(owner);
			if (with_meshes)
				ColladaImport::build_mesh(instance, instance, mesh_node, folder, poses);
			parent = mesh_node;
		}
		// Lights, cameras and node instances make nothing.
	}
	for (size_t i = 0; i < p_node->get_child_count(); i++)
		walk(p_node->get_child(i), parent);
}

} // namespace

IRef<SceneNode> Collada::import_scene(String p_path, IRef<SceneNode> p_root) {
	if (p_root.is_null())
		p_root.create();
	FAIL_IF_V(p_root.is_null(), p_root);

	ColladaReader::Document document;
	bool load_success = ColladaImport::load_document(document, p_path);
	FAIL_IF_V(!load_success, IRef<SceneNode>());
	const ColladaReader::Node *root = document.get_visual_scene_root();
	FAIL_IF_V(!root, IRef<SceneNode>());

	// What the reader left out (line groups, polygons with holes, unbound
	// groups, node instances, bind shapes), one report each, naming the
	// document.
	for (const std::string &warning : document.get_warnings()) {
		String text = "\"" + p_path + "\": " + ColladaImport::to_string(warning);
		REPORT(text.utf8().get_data());
	}

	SceneWalk scene(p_root, ColladaImport::document_folder(p_path.ascii().get_data()), root);
	if (!scene.with_meshes)
		REPORT("COLLADA import without a renderer: the nodes get no meshes, materials or textures");
	p_root->set_name(ColladaImport::to_string(root->get_name()));
	p_root->set_global_matrix(ColladaImport::to_matrix4(root->get_world_transform()));
	// The root's own instances are not looked at.
	for (size_t i = 0; i < root->get_child_count(); i++)
		scene.walk(root->get_child(i), p_root);
	return p_root;
}
