// SkeletonNode's reflective properties. The bone paths come from stored
// objects and scripts as text: every one is checked for its shape and its
// bone before anything is read or written, and a bad one is reported and
// changes nothing.
#include "scene/nodes/skeleton_node.h"

static const char *const BONE_PATH_PREFIX = "bones[";
// Must stay the length of BONE_PATH_PREFIX: is_bone_path compares this many characters, and
// read_bone_path starts reading the index right after them.
static const int BONE_PATH_PREFIX_LENGTH = 6;

static bool is_bone_path(const String &p_path) {
	return p_path.left(BONE_PATH_PREFIX_LENGTH) == BONE_PATH_PREFIX;
}

// Builds the text that read_bone_path takes apart again: bone 3 and "pose" give "bones[3]/pose".
static String bone_path(int p_bone, const char *p_variable) {
	return String(BONE_PATH_PREFIX) + String::num(p_bone) + "]/" + p_variable;
}

void SkeletonNode::read_bone_path(const String &p_path, int &r_bone, String &r_variable) const {
	// Set before the checks, because a failed one returns early: _set and _get leave their bone
	// uninitialised and take a negative value as the sign to stop.
	r_bone = -1;
	// The index is what lies between the first "[" (the prefix's) and the
	// first "]"; the variable is what follows the first "/".
	int closepos = p_path.find("]");
	int slash = p_path.find("/");
	String var = slash == -1 ? String() : p_path.right(slash);
	FAIL_IF(closepos==-1);
	FAIL_IF(var.empty());
	// The prefix holds no "]", so for a path that is_bone_path accepted the length cannot be
	// negative. In "bones[12]/rest" the "]" is at 8, so 8 - 6 = 2 characters, "12", are converted.
	int bone = p_path.substr(BONE_PATH_PREFIX_LENGTH, closepos - BONE_PATH_PREFIX_LENGTH).to_int();
	FAIL_INDEX(bone, get_bone_count());
	r_bone = bone;
	r_variable = var;
}

void SkeletonNode::_set(const String &p_path, const Variant &p_value) {
	if (p_path == "bone_count") {
		set_bone_count(p_value.get_int());
	} else if (p_path == "display") {
		set_display(p_value.get_bool());
	} else if (is_bone_path(p_path)) {
		int bone;
		String variable;
		read_bone_path(p_path, bone, variable);
		if (bone < 0)
			return;
		if (variable == "name")
			set_bone_name(bone, p_value.get_string());
		else if (variable == "rest")
			set_bone_rest(bone, p_value.get_matrix4());
		else if (variable == "pose")
			set_bone_pose(bone, p_value.get_matrix4());
		else if (variable == "parent_idx")
			set_bone_parent(bone, p_value.get_int());
		else if (variable == "on")
			set_bone_enabled(bone, p_value.get_bool());
	}
}

// A path that matches nothing, or names a bad bone, leaves r_value as the caller passed it.
void SkeletonNode::_get(const String &p_path, Variant &r_value) {
	if (p_path == "bone_count") {
		r_value = get_bone_count();
	} else if (p_path == "display") {
		r_value = display;
	} else if (is_bone_path(p_path)) {
		int bone;
		String variable;
		read_bone_path(p_path, bone, variable);
		if (bone < 0)
			return;
		if (variable == "name")
			r_value = get_bone_name(bone);
		else if (variable == "rest")
			r_value = get_bone_rest(bone);
		else if (variable == "pose")
			r_value = get_bone_pose(bone);
		else if (variable == "parent_idx")
			r_value = get_bone_parent(bone);
		else if (variable == "on")
			r_value = is_bone_enabled(bone);
	}
}

void SkeletonNode::_get_property_list(List<PropertyInfo> *p_list) {
	// The count comes first because read_bone_path refuses an index beyond the current bones: read
	// back in this order, it makes the bones that the later paths address.
	p_list->push_back(PropertyInfo(Variant::INT, "bone_count"));
	for (int i = 0; i < get_bone_count(); i++) {
		p_list->push_back(PropertyInfo(Variant::STRING, bone_path(i, "name")));
		p_list->push_back(PropertyInfo(Variant::MATRIX4, bone_path(i, "pose")));
		p_list->push_back(PropertyInfo(Variant::MATRIX4, bone_path(i, "rest")));
		p_list->push_back(PropertyInfo(Variant::INT, bone_path(i, "parent_idx")));
		p_list->push_back(PropertyInfo(Variant::BOOL, bone_path(i, "on")));
	}
	p_list->push_back(PropertyInfo(Variant::BOOL, "display"));
}

void SkeletonNode::_get_property_hint(const String &p_path, PropertyHint &r_hint) {
	// Matches the text anywhere in the path, so one test serves each bone. -1 stands for no
	// parent; _set does not apply this range.
	if (p_path.find("parent_idx") != -1)
		r_hint = PropertyHint(PropertyHint::HINT_RANGE, "-1,256");
}
