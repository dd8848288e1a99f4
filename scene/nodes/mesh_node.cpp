/*
 * Hands one mesh to the renderer and answers the node's property, event and call signals. The
 * constructor connects the private handlers, so scripts and stored scenes reach the setters by
 * property name, and the edit calls by method name, through those signals. State set this way is
 * only kept until a draw, which reads mesh, post matrix and skeleton afresh. The skeleton may come
 * from an ancestor, bound on entering the scene or when the flag is switched on inside it, and
 * held weakly.
 */
#include "scene/nodes/mesh_node.h"

#include "render/renderer.h"
#include "types/math/finite.h"

String MeshNode::get_type_static() {
	return "MeshNode";
}

String MeshNode::get_type() const {
	return get_type_static();
}

bool MeshNode::is_type(const String &p_type) const {
	return p_type == get_type_static() || VisualNode::is_type(p_type);
}

/* Drawing */

void MeshNode::set_mesh(IRef<Mesh> p_mesh) {
	mesh = p_mesh;
	// The box is handed over here, not looked up at each draw, so code that moves the mesh's
	// vertices must hand it over again, as apply_global_matrix does.
	set_local_AABB(mesh.is_null() ? Rect3() : mesh->get_AABB());
}

void MeshNode::set_post_matrix(const Matrix4 &p_matrix) {
	// A matrix with a non-finite element is refused before anything is stored, so the previous
	// post matrix stays in force.
	FAIL_IF(!is_finite(p_matrix));
	post_matrix = p_matrix;
	if (!p_matrix.is_identity())
		post_matrix_enabled = true;
}

void MeshNode::draw(const SpatialRenderData &p_data) {
	// Runs before any state is read, so a handler can still change the mesh, post matrix or
	// skeleton for this very draw.
	about_to_draw_signal.call();
	// A handler may have taken the mesh away: then there is nothing to draw.
	if (mesh.is_null())
		return;
	Renderer *renderer = Renderer::get_singleton();
	if (!renderer)
		return;

	Matrix4 world = get_global_matrix();
	// With a post matrix that doubles and a global one that moves x by 10, a vertex at x = 1 lands
	// at 12, not 22.
	if (post_matrix_enabled)
		world = world * post_matrix;
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, world);

	IRef<Skeleton> skinned_by = skeleton;
	if (use_skeleton_node) {
		SkeletonNode *bound = skeleton_node.ptr();
		// Whatever the bound node returns replaces the node's own skeleton, even a null one; only
		// a dead binding falls back.
		if (bound)
			skinned_by = bound->get_skeleton();
	}
	// Anything but a material is left out, without a report at every draw.
	IRef<Material> material;
	IRef<IAPI> extra = get_extra_material();
	if (!extra.is_null() && extra->is_type(Material::get_type_static()))
		material = IRef<Material>(extra);
	renderer->render_mesh(mesh, skinned_by, material);
}

DVector<Face3> MeshNode::get_visible_geometry() const {
	return mesh.is_null() ? DVector<Face3>() : mesh->get_faces();
}

/* The skeleton */

void MeshNode::set_use_skeleton_node(bool p_enable) {
	use_skeleton_node = p_enable;
	if (p_enable && is_inside_scene_tree())
		bind_to_skeleton_node();
}

void MeshNode::bind_to_skeleton_node() {
	for (IRef<Node> up = get_parent(); !up.is_null(); up = up->get_parent()) {
		// A script's node may answer the name without being one.
		SkeletonNode *found = up->is_type(SkeletonNode::get_type_static()) ? dynamic_cast<SkeletonNode *>(up.ptr()) : nullptr;
		if (found) {
			skeleton_node = WeakRef<SkeletonNode>(found);
			return;
		}
	}
	// Cleared before the signal, so a handler that reads the property back already sees false.
	use_skeleton_node = false;
	call_changed_signal("use_skeleton_node");
	FAIL_ALWAYS();
}

void MeshNode::_event(EventType p_event) {
	// Node::attach links the parent before it passes on the scene state, so the ancestors can be
	// walked here.
	if (p_event == EVENT_ENTER_SCENE && use_skeleton_node)
		bind_to_skeleton_node();
}

/* Properties and calls */

void MeshNode::_set(const String &p_path, const Variant &p_value) {
	// Anything but an object of the type reports through the conversion or
	// the cast, and leaves no reference.
	if (p_path == "mesh")
		set_mesh(IRef<Mesh>(p_value.get_IOBJ()));
	else if (p_path == "skeleton")
		set_skeleton(IRef<Skeleton>(p_value.get_IOBJ()));
	else if (p_path == "use_skeleton_node")
		set_use_skeleton_node(p_value.get_bool());
}

// An unknown path leaves r_value untouched, which keeps an answer from another handler of the same
// signal.
void MeshNode::_get(const String &p_path, Variant &r_value) {
	if (p_path == "mesh")
		r_value = IObjRef(mesh);
	else if (p_path == "skeleton")
		r_value = IObjRef(skeleton);
	else if (p_path == "use_skeleton_node")
		r_value = use_skeleton_node;
}

void MeshNode::_get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::IOBJ, "mesh"));
	p_list->push_back(PropertyInfo(Variant::IOBJ, "skeleton", PropertyInfo::USAGE_EDITING));
	p_list->push_back(PropertyInfo(Variant::BOOL, "use_skeleton_node"));
}

void MeshNode::_get_property_hint(const String &p_path, PropertyHint &r_hint) {
	if (p_path == "mesh")
		r_hint = PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Mesh");
	else if (p_path == "skeleton")
		r_hint = PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Skeleton");
}

void MeshNode::_get_method_list(List<MethodInfo> *p_list) {
	p_list->push_back(MethodInfo("make_collision_nodes"));
	p_list->push_back(MethodInfo("apply_global_matrix"));
	p_list->push_back(MethodInfo("force_make_trimesh_node"));
	p_list->push_back(MethodInfo("flip_faces"));
	p_list->push_back(MethodInfo("merge_surfaces"));
}

void MeshNode::_call(const String &p_method, const List<Variant> &p_params, Variant &r_result) {
	// The edit methods dereference the mesh unchecked and rely on this test.
	if (mesh.is_null())
		return;
	// The children added here may run scripts that let go of this node.
	IRef<Node> keep = self_ref();
	if (p_method == "make_collision_nodes")
		make_collision_nodes();
	else if (p_method == "force_make_trimesh_node")
		force_make_trimesh_node();
	else if (p_method == "apply_global_matrix")
		apply_global_matrix();
	else if (p_method == "flip_faces")
		flip_faces();
	else if (p_method == "merge_surfaces")
		merge_surfaces();
}

// Node's constructor has already connected its own property handlers, so these add to them rather
// than replace them.
MeshNode::MeshNode() {
	event_signal.connect(Method1<EventType>(this, &MeshNode::_event));
	set_signal.connect(Method2<const String &, const Variant &>(this, &MeshNode::_set));
	get_signal.connect(Method2<const String &, Variant &>(this, &MeshNode::_get));
	get_property_list_signal.connect(Method1<List<PropertyInfo> *>(this, &MeshNode::_get_property_list));
	get_property_hint_signal.connect(Method2<const String &, PropertyHint &>(this, &MeshNode::_get_property_hint));
	get_method_list_signal.connect(Method1<List<MethodInfo> *>(this, &MeshNode::_get_method_list));
	call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &MeshNode::_call));
}
