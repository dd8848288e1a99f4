// MeshNode: the visual node that draws one Mesh, optionally skinned, at the
// node's place. Its bounds (the VisualNode's local box) are the mesh's box,
// so the spatial indexer culls it; a visible node draws with
//
//   about_to_draw_signal, then
//   render_set_matrix(MATRIX_WORLD, global x post matrix), then
//   render_mesh(mesh, skeleton, extra material)
//
// where the post matrix acts first, on the mesh's own coordinates, once a
// matrix that is not the identity was set, and the skeleton is the nearest
// SkeletonNode ancestor's while "use_skeleton_node" is on and that node
// lives, else the node's own. The ancestor is looked up when the flag is set
// inside the scene and when the node enters the scene with it; a node with
// no such ancestor turns the flag off, tells of the change and reports.
//
// Five calls edit through the node (mesh_node_edits.cpp); each does nothing
// without a mesh. Three of them change the Mesh resource itself, so every
// node that shares it shows the change:
//   "make_collision_nodes"     a collision node child per connected part of
//                              the faces: convex parts get a convex volume,
//                              the others a triangle mesh
//   "force_make_trimesh_node"  one collision node child on all the faces
//   "apply_global_matrix"      the global matrix baked into the vertices;
//                              the node then stands at the identity
//   "flip_faces"               the winding of every triangle turned
//   "merge_surfaces"           all surfaces as one non-indexed surface, when
//                              they share one format of triangles and their
//                              arrays hold what their indices ask for
// The collision nodes get the mesh node's owner when it has one, else none.
#pragma once

#include "collision/volume.h"
#include "render/mesh.h"
#include "render/skeleton.h"
#include "scene/nodes/skeleton_node.h"
#include "scene/nodes/visual_node.h"

class MeshNode : public VisualNode {
	WeakRef<SkeletonNode> skeleton_node; // found by bind_to_skeleton_node
	bool post_matrix_enabled = false; // set by the first post matrix that is not the identity, never cleared
	Matrix4 post_matrix;
	bool use_skeleton_node = false;
	IRef<Mesh> mesh;
	IRef<Skeleton> skeleton; // used while use_skeleton_node is off

	void bind_to_skeleton_node();

	// The five calls (mesh_node_edits.cpp); each needs the mesh.
	void make_collision_nodes();
	void force_make_trimesh_node();
	void apply_global_matrix();
	void flip_faces();
	void merge_surfaces();
	// A new child collision node named p_name on p_volume, owned as this
	// node is; null when the pool refused it.
	IRef<Node> add_collision_node(const String &p_name, IRef<Volume> p_volume);

	void _event(EventType p_event);
	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, PropertyHint &r_hint);
	void _get_method_list(List<MethodInfo> *p_list);
	void _call(const String &p_method, const List<Variant> &p_params, Variant &r_result);

public:
	Signal<Method> about_to_draw_signal; // at the start of every draw

	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	void draw(const SpatialRenderData &p_data) override;
	// The mesh's triangles in mesh coordinates (the post matrix left out);
	// none without a mesh.
	DVector<Face3> get_visible_geometry() const override;

	// The bounds follow: the mesh's box, or the zero box without a mesh.
	void set_mesh(IRef<Mesh> p_mesh);
	IRef<Mesh> get_mesh() const { return mesh; }
	void set_skeleton(IRef<Skeleton> p_skeleton) { skeleton = p_skeleton; }
	IRef<Skeleton> get_skeleton() const { return skeleton; }
	void set_use_skeleton_node(bool p_enable);
	void set_post_matrix(const Matrix4 &p_matrix);

	MeshNode();
};
