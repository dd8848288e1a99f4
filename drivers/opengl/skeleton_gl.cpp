#include "drivers/opengl/skeleton_gl.h"

#include "types/math/finite.h"

#include <cstdio>

// The bone index of a "bone[i]" path: the integer after the five characters.
static int bone_index_of(const String &p_path) {
	return p_path.right(4).to_int();
}

void Skeleton_GL::set(String p_path, const Variant &p_value) {
	if (p_path.find("bone[") == 0)
		set_bone_matrix(bone_index_of(p_path), p_value.get_matrix4());
}

Variant Skeleton_GL::get(String p_path) {
	if (p_path == "bone_count")
		return Variant(bone_count);
	if (p_path.find("bone[") == 0) {
		int idx = bone_index_of(p_path);
		FAIL_INDEX_V(idx, bone_count, Variant());
		return Variant(bones[idx]);
	}
	return Variant();
}

void Skeleton_GL::get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::INT, "bone_count", PropertyInfo::USAGE_CREATION_PARAM));
	for (int i = 0; i < bone_count; i++) {
		char path[32];
		snprintf(path, sizeof(path), "bone[%i]", i);
		p_list->push_back(PropertyInfo(Variant::MATRIX4, path));
	}
}

void Skeleton_GL::set_bone_matrix(int p_bone_idx, const Matrix4 &p_matrix) {
	FAIL_INDEX(p_bone_idx, bone_count);
	// Every vertex the bone moves would be skinned to NaN and vanish, with
	// no report at any draw: refused here, once.
	FAIL_IF(!is_finite(p_matrix));
	bones[p_bone_idx] = p_matrix;
}

Matrix4 Skeleton_GL::get_bone_matrix(int p_bone_idx) const {
	FAIL_INDEX_V(p_bone_idx, bone_count, Matrix4());
	return bones[p_bone_idx];
}

void Skeleton_GL::create(int p_bone_count) {
	FAIL_IF(p_bone_count<=0 || p_bone_count >0xFFF);
	// The new array is made before the old one goes: a refused allocation
	// leaves the skeleton as it was.
	Matrix4 *new_bones = pool_new_array(Matrix4, Uint32(p_bone_count));
	if (!new_bones)
		return;
	if (bones)
		pool_delete_array(bones);
	bones = new_bones;
	bone_count = p_bone_count;
}

IAPIRef Skeleton_GL::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	FAIL_IF_V(!p_params.has("bone_count"), IRef<IAPI>());
	FAIL_IF_V(p_params.get("bone_count").get_type()!=Variant::INT, IRef<IAPI>());
	IRef<Skeleton_GL> skeleton;
	skeleton.create();
	if (!skeleton.is_null())
		skeleton->create(p_params.get("bone_count").get_int());
	return skeleton;
}

Skeleton_GL::~Skeleton_GL() {
	if (bones)
		pool_delete_array(bones);
}
