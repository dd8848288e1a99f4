#include "scene/nodes/skeleton_node.h"

#include "render/renderer.h"
#include "types/math/finite.h"

String SkeletonNode::get_type_static() {
	return "SkeletonNode";
}

String SkeletonNode::get_type() const {
	return get_type_static();
}

bool SkeletonNode::is_type(const String &p_type) const {
	return p_type == get_type_static() || Node::is_type(p_type);
}

IRef<Skeleton> SkeletonNode::get_skeleton() const {
	return skeleton;
}

void SkeletonNode::set_bone_count(int p_count) {
	FAIL_IF(p_count<0);
	if (bones.resize(p_count) != OK)
		return;
	Renderer *renderer = Renderer::get_singleton();
	if (renderer)
		skeleton = renderer->create_skeleton();
	// The new resource holds no bones until a pass sizes and fills it, and
	// skinned meshes draw with it from now on: the count alone makes one.
	bones.set_dirty();
}

int SkeletonNode::get_bone_count() const {
	return bones.size();
}

int SkeletonNode::add_bone(int p_index, String p_name, const Matrix4 &p_rest, int p_parent) {
	FAIL_IF_V(!is_finite(p_rest), -1);
	return bones.add_bone(p_index, p_name, p_rest, p_parent);
}

int SkeletonNode::get_bone_id(String p_name) const {
	return bones.get_bone_id(p_name);
}

String SkeletonNode::get_bone_name(int p_bone) const {
	return bones.get_bone_name(p_bone);
}

void SkeletonNode::set_bone_name(int p_bone, String p_name) {
	bones.set_bone_name(p_bone, p_name);
}

int SkeletonNode::get_bone_parent(int p_bone) const {
	return bones.get_bone_parent(p_bone);
}

void SkeletonNode::set_bone_parent(int p_bone, int p_parent) {
	bones.set_bone_parent(p_bone, p_parent);
}

Matrix4 SkeletonNode::get_bone_rest(int p_bone) const {
	return bones.get_bone_rest(p_bone);
}

void SkeletonNode::set_bone_rest(int p_bone, const Matrix4 &p_rest) {
	FAIL_IF(!is_finite(p_rest));
	bones.set_bone_rest(p_bone, p_rest);
}

Matrix4 SkeletonNode::get_bone_pose(int p_bone) const {
	return bones.get_bone_pose(p_bone);
}

void SkeletonNode::set_bone_pose(int p_bone, const Matrix4 &p_pose) {
	FAIL_IF(!is_finite(p_pose));
	bones.set_bone_pose(p_bone, p_pose);
}

Matrix4 SkeletonNode::get_bone_final(int p_bone) {
	FAIL_INDEX_V(p_bone, bones.size(), Matrix4());
	return get_global_matrix() * bones.ptr()[p_bone].final;
}

bool SkeletonNode::is_bone_enabled(int p_bone) const {
	return bones.is_bone_enabled(p_bone);
}

void SkeletonNode::set_bone_enabled(int p_bone, bool p_enabled) {
	bones.set_bone_enabled(p_bone, p_enabled);
}

void SkeletonNode::bind_child_to_bone(IRef<Node> p_child, int p_bone) {
	FAIL_INDEX(p_bone, bones.size());
	FAIL_IF(p_child.is_null());
	FAIL_IF(!has_child(p_child->get_name()));
	BoundChild bound;
	bound.child = p_child;
	bound.bone = p_bone;
	if (bound_childs.push_back(bound))
		return;
	bones.set_dirty();
}

void SkeletonNode::bind_child_to_bone(String p_child_name, String p_bone_name) {
	IRef<Node> child = get_child(p_child_name);
	Node *node = child.is_null() ? nullptr : child.ptr();
	FAIL_IF(!node);
	int bone = get_bone_id(p_bone_name);
	FAIL_IF(bone == -1);
	bind_child_to_bone(child, bone);
}

void SkeletonNode::process() {
	if (!bones.is_dirty())
		return;

	Renderer *renderer = Renderer::get_singleton();
	if (renderer && skeleton.is_null())
		skeleton = renderer->create_skeleton();
	int count = bones.size();
	if (renderer && !skeleton.is_null() && count != skeleton->get_bone_count() && count != 0)
		skeleton->create(count);

	bones.update_finals();
	if (renderer && !skeleton.is_null()) {
		// A resource that refused the count (more bones than the driver
		// holds) keeps the bones it had: only those are sent, and its
		// refusal is the pass's one report, not one more for every bone.
		int held = skeleton->get_bone_count();
		for (int i = 0; i < count && i < held; i++)
			skeleton->set_bone_matrix(i, bones.get_skinning_matrix(i));
	}

	// Moving a child runs its handlers, which may bind, unbind or change
	// bones: every round reads the lists afresh.
	for (int i = 0; i < bound_childs.size(); i++) {
		int bone = bound_childs[i].bone;
		int bone_count = bones.size();
		IRef<Node> child = bound_childs[i].child.get();
		if (bone < 0 || bone >= bone_count || child.is_null())
			bones.set_dirty(); // the pass repeats, with its report, until the binding holds again
		FAIL_INDEX(bone, bone_count);
		FAIL_IF(bound_childs[i].child.is_null());
		child->set_pose_matrix(bones.ptr()[bone].final);
	}
}

void SkeletonNode::_process(Uint32 p_callback, float p_delta) {
	process();
}

SkeletonNode::SkeletonNode() {
	set_process_flags(MODE_FLAG_GAME | MODE_FLAG_PAUSE | MODE_FLAG_EDITOR | CALLBACK_FLAG_POST);
	set_signal.connect(Method2<const String &, const Variant &>(this, &SkeletonNode::_set));
	get_signal.connect(Method2<const String &, Variant &>(this, &SkeletonNode::_get));
	get_property_list_signal.connect(Method1<List<PropertyInfo> *>(this, &SkeletonNode::_get_property_list));
	get_property_hint_signal.connect(Method2<const String &, PropertyHint &>(this, &SkeletonNode::_get_property_hint));
	event_signal.connect(Method1<EventType>(this, &SkeletonNode::_event));
	process_signal.connect(Method2<Uint32, float>(this, &SkeletonNode::_process));
}

SkeletonNode::~SkeletonNode() {
	debug_object.remove();
}
