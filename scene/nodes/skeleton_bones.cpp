/*
 * Keeps bones in index-addressed slots that resize makes and add_bone fills. Rest and parent data
 * give each bone a stored rest inverse, while update_finals turns rests and poses into finals.
 * get_skinning_matrix multiplies the two, so it is current only after a pass has followed the last
 * change.
 */
#include "scene/nodes/skeleton_bones.h"

void SkeletonBones::compute_rest_global_inverse(int p_bone) {
	Bone &bone = bones[p_bone];
	Matrix4 global = bone.rest;
	if (bone.parent != -1) {
		// Only the inverse is stored, so the parent's rest placement is recovered by inverting it
		// back. The parent's slot must therefore be filled before its children's.
		Matrix4 parent_global = bones[bone.parent].rest_global_inverse;
		parent_global.set_as_inverse();
		global = parent_global * bone.rest;
	}
	global.set_as_inverse();
	bone.rest_global_inverse = global;
}

Error SkeletonBones::resize(int p_count) {
	return bones.resize(p_count);
}

int SkeletonBones::add_bone(int p_index, const String &p_name, const Matrix4 &p_rest, int p_parent) {
	FAIL_IF_V(get_bone_id(p_name) != -1, -1);
	FAIL_IF_V(bones.size() == 0 && p_parent != -1, -1);
	if (p_parent != -1)
		FAIL_INDEX_V(p_parent, bones.size(), -1);
	// Slots are made by resize: a bone is never appended here.
	FAIL_INDEX_V(p_index, bones.size(), -1);

	Bone bone;
	bone.name = p_name;
	bone.parent = p_parent;
	bone.rest = p_rest;
	// The whole slot is replaced: an earlier pose and enabled flag return to their defaults.
	bones[p_index] = bone;
	compute_rest_global_inverse(p_index);
	changes++;
	return p_index;
}

int SkeletonBones::get_bone_id(const String &p_name) const {
	const Bone *list = bones.ptr();
	for (int i = 0; i < bones.size(); i++) {
		if (list[i].name == p_name)
			return i;
	}
	return -1;
}

String SkeletonBones::get_bone_name(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), "");
	return bones[p_bone].name;
}

void SkeletonBones::set_bone_name(int p_bone, const String &p_name) {
	FAIL_INDEX(p_bone, bones.size());
	bones[p_bone].name = p_name;
}

int SkeletonBones::get_bone_parent(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), -1);
	return bones[p_bone].parent;
}

void SkeletonBones::set_bone_parent(int p_bone, int p_parent) {
	FAIL_INDEX(p_bone, bones.size());
	if (p_parent != -1)
		FAIL_INDEX(p_parent, bones.size());
	// Bone 2 accepts -1, 0 or 1; bone 0 can only be a root.
	FAIL_IF(p_parent >= p_bone);
	bones[p_bone].parent = p_parent;
	// Only this bone's inverse is recomputed, not those of bones below it, so parents are best set
	// in ascending index order.
	compute_rest_global_inverse(p_bone);
	changes++;
}

Matrix4 SkeletonBones::get_bone_rest(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), Matrix4());
	return bones[p_bone].rest;
}

void SkeletonBones::set_bone_rest(int p_bone, const Matrix4 &p_rest) {
	FAIL_INDEX(p_bone, bones.size());
	bones[p_bone].rest = p_rest;
	changes++;
}

Matrix4 SkeletonBones::get_bone_pose(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), Matrix4());
	return bones[p_bone].pose;
}

void SkeletonBones::set_bone_pose(int p_bone, const Matrix4 &p_pose) {
	FAIL_INDEX(p_bone, bones.size());
	bones[p_bone].pose = p_pose;
	changes++;
}

bool SkeletonBones::is_bone_enabled(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), false);
	return bones[p_bone].enabled;
}

void SkeletonBones::set_bone_enabled(int p_bone, bool p_enabled) {
	FAIL_INDEX(p_bone, bones.size());
	bones[p_bone].enabled = p_enabled;
}

bool SkeletonBones::parent_in_list(int parent) const {
	FAIL_INDEX_V(parent, bones.size(), false);
	return true;
}

void SkeletonBones::update_finals() {
	computed = changes;
	int count = bones.size();
	for (int i = 0; i < count; i++) {
		Bone &bone = bones[i];
		// With a root's rest at x+1 and pose x+2, its final is x+3; a child resting at x+4 with no
		// pose ends at x+7.
		Matrix4 local = bone.enabled ? bone.rest * bone.pose : bone.rest;
		int parent = bone.parent;
		if (parent != -1 && !parent_in_list(parent))
			parent = -1;
		bone.final = parent == -1 ? local : bones[parent].final * local;
	}
}

Matrix4 SkeletonBones::get_skinning_matrix(int p_bone) const {
	FAIL_INDEX_V(p_bone, bones.size(), Matrix4());
	const Bone &bone = bones[p_bone];
	// The inverse acts first, taking the vertex into the bone's space. For a root with rest x+1
	// and pose x+2, a vertex at 1.5 goes to 0.5, then to 3.5.
	return bone.final * bone.rest_global_inverse;
}
